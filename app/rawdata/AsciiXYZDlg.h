#pragma once
// The ASCII coordinate import and export as the surveyor runs them: a file chosen in the
// program's file dialog (text and comma-separated files), then the work and a report. The
// import shows its progress in the program's progress window, whose Cancel key (or a close
// request to the program) stops it with what it stored kept. Run modally. User-interface
// thread only.

#include <functional>

#include "app/rawdata/AsciiXYZ.h"
#include "platform/framework/values/CString.h"

class CSvPnts;

class CDlgImportXYZ {
 public:
  explicit CDlgImportXYZ(CSvPnts& points) : m_points(points) {}
  void SetFolder(const CString& folder) { m_folder = folder; }
  void SetCoordinateOrder(int order) { m_order = order; }
  void SetLoadJobSystem(std::function<void()> load) { m_hooks.loadJobSystem = std::move(load); }
  // The job's import marker (tw::rawdata::ImportMarkerPath); none when not set.
  void SetMarkerPath(const CString& path) { m_hooks.markerPath = path; }
  // IDOK when a file was imported.
  int DoModal();
  const tw::rawdata::AsciiImportResult& Result() const { return m_result; }

  // How the file is chosen and the question asked (the program's dialogs; tests answer).
  std::function<bool(const CString& folder, CString& path)> m_chooseFile;
  std::function<bool(int count)> m_askOverwrite;

 private:
  CSvPnts& m_points;
  CString m_folder;
  int m_order = 1;
  tw::rawdata::AsciiHooks m_hooks;
  tw::rawdata::AsciiImportResult m_result;
};

class CDlgExportXYZ {
 public:
  explicit CDlgExportXYZ(CSvPnts& points) : m_points(points) {}
  void SetFolder(const CString& folder) { m_folder = folder; }
  void SetCoordinateOrder(int order) { m_order = order; }
  // IDOK when the file was written.
  int DoModal();
  int Written() const { return m_written; }

  std::function<bool(const CString& folder, CString& path)> m_chooseFile;

 private:
  CSvPnts& m_points;
  CString m_folder;
  int m_order = 1;
  int m_written = 0;
};
