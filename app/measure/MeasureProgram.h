#pragma once
// Station setup and measuring in the program: the survey manager made with the application, the
// measure tool bar's state, and the seams that reach the real neighbours (the total-station
// object, the job's points and store dialog, the raw file, the figures and the map). Installed
// by the program's main file:
//
//   static CMeasureProgram measuring;
//   measuring.Install(theApp);
//
// The shell reaches it through CSurveyServices; the job data's and the raw file's questions
// about the next point ID and the current setup are answered here too.

#include <memory>

class CLindquayApp;
class CTopoToolbar1;
class SurveyManager;

class CMeasureProgram {
 public:
  CMeasureProgram();
  ~CMeasureProgram();
  void Install(CLindquayApp& app);
  SurveyManager& Manager();
  CTopoToolbar1& TopoBar();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};
