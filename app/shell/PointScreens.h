#pragma once
// The screens of the job's points the shell opens: the coordinate database (kept by the main
// frame and shown modeless) and the pick of one job point from it. The program installs one
// object of a subclass (CLindquayApp::SetPointScreens); without it there are none.

#include <memory>

#include "app/shell/XGDialog.h"

class CgPoint;

class CPointScreens {
 public:
  virtual ~CPointScreens() = default;
  // The coordinate database for the frame, made once; the frame owns it. Null when none.
  virtual std::unique_ptr<CXGDialog> MakeCoordinateDatabase(CWnd* /*frame*/) { return nullptr; }
  // Shows it modeless, over the open job's points.
  virtual void ShowCoordinateDatabase(CXGDialog* /*dialog*/) {}
  // Lets the surveyor pick one job point; null when cancelled or when there is none.
  virtual CgPoint* BrowseSelectPoint(CWnd* /*parent*/) { return nullptr; }
};
