#pragma once
// The job points' screens as the shell opens them: the coordinate database and the pick of
// one job point. Installed by the program's main file (CLindquayApp::SetPointScreens).

#include "app/shell/PointScreens.h"

class CJobDataScreens : public CPointScreens {
 public:
  std::unique_ptr<CXGDialog> MakeCoordinateDatabase(CWnd* frame) override;
  void ShowCoordinateDatabase(CXGDialog* dialog) override;
  CgPoint* BrowseSelectPoint(CWnd* parent) override;
};
