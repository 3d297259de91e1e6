#include "app/mapview/MapScreensProgram.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/mapview/DlgExportDXF.h"
#include "app/mapview/NDCDxf.h"
#include "app/shell/LindquayApp.h"

namespace tw::mapview {
namespace {

ProgramMapScreens* gScreens = nullptr;

// The job's points as the export reads them (figures, features and contours come with their
// own parts of the program).
class JobPointsSource : public DxfJobSource {
 public:
  std::vector<DxfPoint> Points() override {
    std::vector<DxfPoint> out;
    CgPointsLQ* points = tw::jobdata::theJobPoints();
    if (!points) return out;
    points->pointMap().ForEach([&](CgPointLQ* p) {
      out.push_back({p->getName().GetString(), p->getCode().GetString(), p->getNote().GetString(), p->getEasting(),
                     p->getNorthing(), p->getElevation()});
      return true;
    });
    return out;
  }
};

}  // namespace

CBackGndMgrDlg* ProgramBackgroundMgr() {
  CLindquayApp* app = GetLindquayApp();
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
  static JobPointsSource source;
  if (&GetDxfJobSource() != &source) SetDxfJobSource(&source);
  CLindquayApp* app = GetLindquayApp();
  CDlgExportDXF dlg(app ? app->GetMainWnd() : nullptr);
  dlg.DoModal();
  return true;
}

}  // namespace tw::mapview
