#include "app/stakeout/StakeProgram.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/Prompt.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StkLineDlg.h"
#include "app/stakeout/StkManager.h"
#include "app/rawdata/Figures.h"

namespace {

// Until the program installs the survey manager's station: no station, and only a GNSS stake-out
// needs none.
class StakeStationProgram : public StakeStationSeam {
 public:
  explicit StakeStationProgram(CLindquayApp& app) : app_(app) {}
  int RequireStationSetup() override {
    const UINT t = app_.GetInstType();
    return t == 4 || t == 16 || t == 32 ? 1 : 0;
  }
  CString NextPointId() override { return tw::jobdata::GetSeams().survey->GetNextPointId(); }

 private:
  CLindquayApp& app_;
};

// The job model hands the stake-out manager the first alignment its LandXML reader finishes.
// The job model's questions to its peers: the stake-out manager answers for its alignment; the
// rest (the job's figures in the saved file and in surfaces, the surface tree) go on to the
// peers installed before, so that installing stake-out loses none of them.
class StakePeers : public tw::jobdata::ModelPeersSeam {
 public:
  StakePeers(StkManager& mgr, tw::jobdata::ModelPeersSeam* next) : mgr_(mgr), next_(next) {}
  Alignment* StakeoutAlignment() override { return mgr_.DefaultAlignment(); }
  void SetStakeoutAlignment(Alignment* alignment) override {
    mgr_.SetDefaultAlignment(dynamic_cast<AlignmentLQ*>(alignment));
  }
  void InvalidateSurfaceTree() override {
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
  StkManager& mgr_;
  tw::jobdata::ModelPeersSeam* next_;
};

}  // namespace

std::unique_ptr<tw::jobdata::ModelPeersSeam> MakeStakePeers(StkManager& manager, tw::jobdata::ModelPeersSeam* next) {
  return std::make_unique<StakePeers>(manager, next);
}

namespace {

// Line stake-out: the stake line screen, made on first use and kept, on the job's current figure.
class StakeRoadsProgram : public StakeRoadsSeam {
 public:
  StakeRoadsProgram(CLindquayApp& app, StkManager& mgr) : app_(app), mgr_(mgr) {}
  int StartAlignmentStake(AlignmentLQ* alignment, int arg) override {
    return mgr_.OpenAlignStakeScreen(alignment, arg);
  }
  int StakeLine(int mode, figure_rec* line) override {
    if (!line_) line_ = std::make_unique<CStkLineDlg>(mgr_, app_.GetMainFrame(), app_.IsLandscape());
    CFigures* figures = app_.GetFigures();
    // Without a line the staking menu's start asks for a pick; the other starts take the
    // job's current figure.
    if (!line && mode != 1 && figures) line = figures->GetCurrentFigure();
    line_->ShowModeless(1);
    line_->Start(line, mode);
    return 1;
  }

 private:
  CLindquayApp& app_;
  StkManager& mgr_;
  std::unique_ptr<CStkLineDlg> line_;
};

struct StakeoutParts {
  std::unique_ptr<StakeRoadsProgram> roads;
  std::unique_ptr<tw::jobdata::ModelPeersSeam> peers;
  std::unique_ptr<StakeStationProgram> station;
};

}  // namespace

StkManager& InstallStakeout(CLindquayApp& app) {
  auto manager = std::make_unique<StkManager>();
  StkManager& m = *manager;
  // Kept to the very end of the process, past the application object that uses them.
  static auto& parts = *new StakeoutParts;
  parts.station = std::make_unique<StakeStationProgram>(app);
  m.SetStation(parts.station.get());
  parts.roads = std::make_unique<StakeRoadsProgram>(app, m);
  m.SetRoads(parts.roads.get());
  parts.peers = MakeStakePeers(m, tw::jobdata::GetModelSeams().peers);
  tw::jobdata::SetModelPeersSeam(parts.peers.get());
  app.SetStakeoutServices(std::move(manager));
  return m;
}
