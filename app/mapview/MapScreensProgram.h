#pragma once
// The map's background and DXF exchange screens as the program installs them, and the job
// services' background-layer members answered by the background map manager.

#include <memory>
#include <utility>
#include <vector>

#include "app/mapview/BackGndMgrDlg.h"
#include "app/shell/MapScreens.h"
#include "platform/framework/values/CString.h"

namespace tw::mapview {

class ProgramMapScreens : public CMapScreens {
 public:
  CBackGndMgrDlg* BackgroundMgr() override;
  bool RunBackgroundMaps(int activate, int thenAdd) override;
  bool ExportDXF() override;

 private:
  std::unique_ptr<CBackGndMgrDlg> manager_;
};

// The job services of the program with the background layers answered by the manager.
CBackGndMgrDlg* ProgramBackgroundMgr();

template <class Base>
class WithBackgroundMaps : public Base {
 public:
  void LoadBackgroundLayer(const CString& path, const CString& conf) override {
    if (CBackGndMgrDlg* m = ProgramBackgroundMgr()) m->LoadLayer(path.GetString(), conf.GetString());
  }
  std::vector<std::pair<CString, CString>> BackgroundLayers() override {
    std::vector<std::pair<CString, CString>> out;
    CBackGndMgrDlg* m = ProgramBackgroundMgr();
    for (int n = 0; m && n < 50; ++n) {
      const std::wstring path = m->GetLayerPath(n);
      if (path.empty()) break;
      out.emplace_back(CString(path.c_str()), CString(m->GetLayerConf(n).c_str()));
    }
    return out;
  }
  void RemoveAllBackgroundLayers() override {
    if (CBackGndMgrDlg* m = ProgramBackgroundMgr()) m->RemoveAllLayers();
  }
};

}  // namespace tw::mapview
