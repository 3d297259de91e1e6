/*
 * Runs the background map and DXF export screens with or without an application object. The
 * background manager is built on first request, then owned and reused by its ProgramMapScreens.
 */
#include "app/mapview/MapScreensProgram.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/DlgExportDXF.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/NDCDxf.h"
#include "app/shell/LindquayApp.h"

namespace tw::mapview {
namespace {

ProgramMapScreens* gScreens = nullptr;

}  // namespace

CBackGndMgrDlg* ProgramBackgroundMgr() {
  CLindquayApp* app = GetLindquayApp();
  // With an application its answer stands, even a null one; gScreens counts only without one, and
  // is set by the first BackgroundMgr call.
  return app ? app->GetBackgroundMgrDlg() : gScreens ? gScreens->BackgroundMgr() : nullptr;
}

CBackGndMgrDlg* ProgramMapScreens::BackgroundMgr() {
  gScreens = this;
  if (!manager_) {
    CLindquayApp* app = GetLindquayApp();
    manager_ = std::make_unique<CBackGndMgrDlg>(app ? app->GetMainWnd() : nullptr);
  }
  return manager_.get();
}

bool ProgramMapScreens::RunBackgroundMaps(int activate, int thenAdd) {
  BackgroundMgr()->Run(activate, thenAdd);
  return true;
}

bool ProgramMapScreens::ExportDXF() {
  // Without the program's source (installed at start-up) the export still writes the points.
  static JobDxfSource points;
  // The source stays registered after this call returns, which is why points is static. One
  // already installed is kept.
  if (!HasDxfJobSource()) SetDxfJobSource(&points);
  CLindquayApp* app = GetLindquayApp();
  CDlgExportDXF dlg(app ? app->GetMainWnd() : nullptr);
  dlg.DoModal();
  return true;
}

}  // namespace tw::mapview
