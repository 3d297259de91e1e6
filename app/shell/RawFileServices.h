#pragma once
// What the shell asks of the raw observation file: the records of job opening, units and job
// information, the viewer and a comment. The program installs one object
// (CLindquayApp::SetRawFileServices) that forwards to the raw file it makes at start-up; until
// then these defaults write nothing.

#include "platform/framework/values/CString.h"

class CTDSRaw;

class CRawFileServices {
 public:
  virtual ~CRawFileServices() = default;
  // The raw file object; null without one.
  virtual CTDSRaw* RawFile() { return nullptr; }
  virtual void WriteJobHeader(int withProgramNote) { (void)withProgramNote; }
  virtual void WriteMode(int dirFmt, int lenUnit, int angUnit, double scale, int curvature) {
    (void)dirFmt, (void)lenUnit, (void)angUnit, (void)scale, (void)curvature;
  }
  virtual void WriteNote(const CString& text) { (void)text; }
  // The raw file viewer (made on first use, shown modeless) and a comment asked for and written.
  virtual void ShowRawFileEditor() {}
  virtual void AddComment() {}
};
