#pragma once
// The stake-out manager as the road screens use it: the program's StkManager (app/stakeout,
// below this module), found as the application's stake-out services. Without an application,
// or with stake-out services that are not the manager, nothing opens or is staked and the
// answers are 0. Also the two road screens the manager opens, which the road screens show again
// or tell of an alignment that goes.
//
// User-interface thread only.

#include <memory>

#include "platform/framework/values/CString.h"

class AlignmentLQ;
class CAlignSettings;
class CAlignmentDlg;
class StkManager;

namespace tw::roads {

// The alignment list and the road settings the stake-out manager opens, each made by the
// program's road screens (RoadsProgram.cpp) on first use and kept.
struct StakeScreens {
  StakeScreens();
  ~StakeScreens();
  StakeScreens(const StakeScreens&) = delete;
  StakeScreens& operator=(const StakeScreens&) = delete;
  // Both go (the end of the program, or of a test's application).
  void Free();
  std::unique_ptr<CAlignmentDlg> list;
  std::unique_ptr<CAlignSettings> settings;
};
StakeScreens& TheStakeScreens();

namespace stake {

// The application's stake-out manager; null without one.
StkManager* Manager();
// Opens the road settings of the alignment (the manager's road screens); 0 without a manager.
int AlignmentSettings(AlignmentLQ* alignment, const CString& fileName);
// 1 when the alignment can be staked (the manager shows its own message otherwise).
int CheckAlignment(AlignmentLQ* alignment);
// Starts alignment stake-out at the alignment (the manager checks its design first).
int StakeAlignmentStation(AlignmentLQ* alignment, int arg);
// The program settings' stake-out page.
void OpenStakeSettings();
// An alignment is deleted: the manager and the road settings drop what they hold of it.
void AlignmentDeleted(AlignmentLQ* alignment);
// The alignment list is shown again (the settings were left); 0 when there is none.
int ShowAlignmentList();

}  // namespace stake
}  // namespace tw::roads
