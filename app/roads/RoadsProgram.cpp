#include "app/roads/RoadsProgram.h"

#include <memory>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/stakeout/StkManager.h"

namespace {

// The road screens the stake-out manager opens: the alignment list and the road settings,
// each made on first use and kept; the other road entries go to the seam installed before.
class RoadScreensProgram : public StakeRoadsSeam, public tw::roads::RoadStakeSeam {
 public:
  RoadScreensProgram(CLindquayApp& app, StkManager& mgr, StakeRoadsSeam& before)
      : app_(app), mgr_(mgr), before_(before) {}

  // --- the stake-out manager's side ---
  int OpenAlignmentList(int owner, const CString& fileName) override {
    (void)owner;
    if (!list_) list_ = std::make_unique<CAlignmentDlg>(app_.GetMainFrame());
    list_->ShowModeless(1);
    list_->Open(&theLXDoc().alignments(), nullptr, fileName);
    return 1;
  }
  int OpenAlignSettings(AlignmentLQ* alignment, const CString& fileName) override {
    if (!settings_) settings_ = std::make_unique<CAlignSettings>(app_.GetMainFrame(), app_.IsLandscape());
    settings_->ShowModeless(1);
    settings_->SetAlignment(alignment, fileName);
    return 1;
  }
  int StartAlignmentStake(AlignmentLQ* alignment, int arg) override {
    return before_.StartAlignmentStake(alignment, arg);
  }
  int StakeLine(int mode, figure_rec* line) override { return before_.StakeLine(mode, line); }

  // --- the road screens' side ---
  int AlignmentSettings(AlignmentLQ* alignment, const CString& fileName) override {
    return mgr_.AlignmentSettings(alignment, fileName);
  }
  int CheckAlignment(AlignmentLQ* alignment) override { return mgr_.CheckAlignment(alignment); }
  int StakeAlignmentStation(AlignmentLQ* alignment, int arg) override {
    return mgr_.StakeAlignmentStation(alignment, arg);
  }
  void OpenStakeSettings() override { mgr_.OpenStakeSettings(); }
  void AlignmentDeleted(AlignmentLQ* alignment) override {
    mgr_.ForgetAlignment(alignment);
    if (settings_) settings_->ForgetAlignment(alignment);
  }
  int ShowAlignmentList() override {
    if (!list_) return 0;
    list_->ShowModeless(1);
    return 1;
  }

  void Free() {
    settings_.reset();
    list_.reset();
  }

 private:
  CLindquayApp& app_;
  StkManager& mgr_;
  StakeRoadsSeam& before_;
  std::unique_ptr<CAlignmentDlg> list_;
  std::unique_ptr<CAlignSettings> settings_;
};

// The job model's peers: a reset or new document makes the surface tree be built anew and
// drops the current surface; everything else goes to the peers installed before.
class RoadsPeers : public tw::jobdata::ModelPeersSeam {
 public:
  explicit RoadsPeers(tw::jobdata::ModelPeersSeam* next) : next_(next) {}
  Alignment* StakeoutAlignment() override { return next_ ? next_->StakeoutAlignment() : nullptr; }
  void SetStakeoutAlignment(Alignment* alignment) override {
    if (next_) next_->SetStakeoutAlignment(alignment);
  }
  void InvalidateSurfaceTree() override {
    tw::roads::SurfaceScreens().ModelReset();
    if (next_) next_->InvalidateSurfaceTree();
  }
  void WriteFigures(FStream& stream) override {
    if (next_) next_->WriteFigures(stream);
  }
  int FigureCount() override { return next_ ? next_->FigureCount() : 0; }
  bool AddFigureBreakLines(const std::function<bool(int walked)>& step) override {
    return next_ ? next_->AddFigureBreakLines(step) : true;
  }

 private:
  tw::jobdata::ModelPeersSeam* next_;
};

struct RoadsParts {
  std::unique_ptr<RoadScreensProgram> screens;
  std::unique_ptr<RoadsPeers> peers;
};

}  // namespace

void InstallRoads(CLindquayApp& app) {
  // Kept to the very end of the process, past the application object that uses them.
  static auto& parts = *new RoadsParts;
  tw::roads::InstallSurfaceEngineMessages();
  app.SetSurfaceScreens(std::make_unique<tw::roads::RoadsSurfaceScreens>());
  parts.peers = std::make_unique<RoadsPeers>(tw::jobdata::GetModelSeams().peers);
  tw::jobdata::SetModelPeersSeam(parts.peers.get());
  if (auto* mgr = dynamic_cast<StkManager*>(&app.GetStakeoutServices())) {
    parts.screens = std::make_unique<RoadScreensProgram>(app, *mgr, mgr->Roads());
    mgr->SetRoads(parts.screens.get());
    tw::roads::SetRoadStakeSeam(parts.screens.get());
  }
}
