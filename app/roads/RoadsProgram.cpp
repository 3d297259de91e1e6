#include "app/roads/RoadsProgram.h"

#include <memory>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/StakeCalls.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/stakeout/StkManager.h"

namespace {

// The road screens the stake-out manager opens: the alignment list and the road settings,
// each made on first use and kept (TheStakeScreens()); the other road entries go to the seam
// installed before.
class RoadScreensProgram : public StakeRoadsSeam {
 public:
  RoadScreensProgram(CLindquayApp& app, StakeRoadsSeam& before) : app_(app), before_(before) {}

  int OpenAlignmentList(int owner, const CString& fileName) override {
    (void)owner;
    std::unique_ptr<CAlignmentDlg>& list = tw::roads::TheStakeScreens().list;
    if (!list) list = std::make_unique<CAlignmentDlg>(app_.GetMainFrame());
    list->ShowModeless(1);
    list->Open(&theLXDoc().alignments(), nullptr, fileName);
    return 1;
  }
  int OpenAlignSettings(AlignmentLQ* alignment, const CString& fileName) override {
    std::unique_ptr<CAlignSettings>& settings = tw::roads::TheStakeScreens().settings;
    if (!settings) settings = std::make_unique<CAlignSettings>(app_.GetMainFrame(), app_.IsLandscape());
    settings->ShowModeless(1);
    settings->SetAlignment(alignment, fileName);
    return 1;
  }
  int StartAlignmentStake(AlignmentLQ* alignment, int arg) override {
    return before_.StartAlignmentStake(alignment, arg);
  }
  int StakeLine(int mode, figure_rec* line) override { return before_.StakeLine(mode, line); }

 private:
  CLindquayApp& app_;
  StakeRoadsSeam& before_;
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
    parts.screens = std::make_unique<RoadScreensProgram>(app, mgr->Roads());
    mgr->SetRoads(parts.screens.get());
  }
}
