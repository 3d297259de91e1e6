#pragma once
// For the harnesses that read a job's files as the program does: the framework started once, a
// job folder in a temporary device root, the job's points and the default feature, and every
// prompt the job data shows answered by a timer as a surveyor taps (a message by its one key, a
// question by its first key, yes). One per harness process.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/shell/Prompt.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "testing/FrameworkSession.h"
#include "testing/FuzzInputFile.h"
#include "testing/ScriptedDialog.h"
#include "testing/JobPoints.h"

namespace tw::rawdata::fuzz {

class FuzzJob {
 public:
  static FuzzJob& Get() {
    static FuzzJob* job = new FuzzJob;  // lives as long as the harness process
    return *job;
  }

  // The job folder's host path (ends with '/').
  const std::string& Folder() const { return folder_; }
  // Writes bytes to a file of the job folder; its host path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = folder_ + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return path;
  }
  void Remove(const std::string& name) const { std::remove((folder_ + name).c_str()); }

  // Fresh job points on the table (controller path), opened and loaded as opening a job does;
  // the collection's answers (1 each when the table was taken).
  std::pair<int, int> OpenPoints(const wchar_t* table) {
    const int opened = tw::testing::OpenJobPoints(*points_, code_, table);
    const int loaded = opened ? points_->GetPoints()->LoadPoints() : 0;
    return {opened, loaded};
  }
  CSvPnts& Points() { return *points_; }
  Code4& Code() { return code_; }

 private:
  FuzzJob() : input_("") {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display: the windows are drawn off screen
    std::string error;
    if (!tw::testing::StartFramework(&error)) std::abort();
    tw::SetDeviceRoot(input_.folder() + "/device");
    tw::CreateFolders(L"\\Job");
    folder_ = tw::DeviceRoot() + "/Job/";
    tw::jobdata::SetAlphaNumericSetting(0);
    tw::jobdata::SetPrefixCodeSetting(0);
    points_ = std::make_unique<CSvPnts>();
    tw::jobdata::SetCurrentPointAccess(points_.get());
    features_.OnOpenDocument(L"\\Job\\no_automap.csv");  // the default feature only
    answers_ = new CFrameWnd;
    answers_->Create(nullptr, L"Prompt keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    handler_ = [](CPrompt& p) {
      if (CButton* b = p.GetKey(p.GetKeyLayout() == 1 ? 0 : 1)) b->SendMessage(BM_CLICK, 0, 0);
      else p.EndDialog(IDCANCEL);
    };
    ScreenAnswers<CPrompt>::handler = &handler_;
    answers_->SetTimer(0x9A08, 2, ScreenAnswers<CPrompt>::Answer);
  }

  tw::testing::FuzzInputFile input_;
  std::string folder_;
  Code4 code_;
  std::unique_ptr<CSvPnts> points_;
  CEdFcfDoc features_;
  CFrameWnd* answers_ = nullptr;
  std::function<void(CPrompt&)> handler_;
};

}  // namespace tw::rawdata::fuzz
