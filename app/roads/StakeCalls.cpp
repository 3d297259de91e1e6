/*
 * Passes the road screens' requests on to the stake-out manager, which is looked up again on each
 * call rather than cached. When the lookup gives null, calls with an answer return 0 and the
 * others do nothing. The two kept screens live in one shared holder and may be empty, so they are
 * tested before use.
 */
#include "app/roads/StakeCalls.h"

#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/stakeout/StkManager.h"

namespace tw::roads {

StakeScreens::StakeScreens() = default;
StakeScreens::~StakeScreens() = default;

void StakeScreens::Free() {
  settings.reset();
  list.reset();
}

StakeScreens& TheStakeScreens() {
  // Kept to the very end of the process, past the application object that uses them.
  static auto& screens = *new StakeScreens;
  return screens;
}

namespace stake {

StkManager* Manager() {
  CLindquayApp* app = GetLindquayApp();
  // The cast yields null when the services are of another type, which callers handle just like a
  // missing application.
  return app ? dynamic_cast<StkManager*>(&app->GetStakeoutServices()) : nullptr;
}

int AlignmentSettings(AlignmentLQ* alignment, const CString& fileName) {
  StkManager* mgr = Manager();
  return mgr ? mgr->AlignmentSettings(alignment, fileName) : 0;
}

int CheckAlignment(AlignmentLQ* alignment) {
  StkManager* mgr = Manager();
  return mgr ? mgr->CheckAlignment(alignment) : 0;
}

int StakeAlignmentStation(AlignmentLQ* alignment, int arg) {
  StkManager* mgr = Manager();
  return mgr ? mgr->StakeAlignmentStation(alignment, arg) : 0;
}

void OpenStakeSettings() {
  if (StkManager* mgr = Manager()) mgr->OpenStakeSettings();
}

void AlignmentDeleted(AlignmentLQ* alignment) {
  if (StkManager* mgr = Manager()) mgr->ForgetAlignment(alignment);
  // The settings screen is told even when there is no manager, because it can hold the alignment
  // on its own account.
  if (CAlignSettings* settings = TheStakeScreens().settings.get()) settings->ForgetAlignment(alignment);
}

int ShowAlignmentList() {
  CAlignmentDlg* list = TheStakeScreens().list.get();
  if (!list) return 0;
  list->ShowModeless(1);
  return 1;
}

}  // namespace stake
}  // namespace tw::roads
