// tw_tssim: serves one instrument protocol family on a pseudo-terminal it creates and prints the
// slave's path on the first line of its output; it answers until its standard input closes (or
// it is ended). Benchmarks and screen walks run it as a child process and open the printed path
// (TW_COM<n> or tw::SetComPortPath).
//
//   tw_tssim --protocol NAME [--aim HZ,ZENITH,DISTANCE]
//   NAME: geocom, 5600-robot, mzq, kzr-advanced, kzr-basic, rts, gsi-online, gsi8, trigger,
//         5600, non-robotic, 300r, nts, robotic, new-series, old-series, disto, impulse, elta,
//         all-models
// The 5600 Robot is served without a remote-control handshake: it answers its registers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/instruments/Robot5600Simulator.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using Family = LineInstrumentSimulator::Family;

struct Named {
  const char* name;
  Family family;
};
constexpr Named kFamilies[] = {
    {"mzq", Family::Mzq},
    {"kzr-advanced", Family::KzrAdvanced},
    {"kzr-basic", Family::KzrBasic},
    {"rts", Family::Rts},
    {"gsi-online", Family::GsiOnline},
    {"gsi8", Family::Gsi8},
    {"trigger", Family::TriggerSeries},
    {"5600", Family::Register5600},
    {"non-robotic", Family::NonRobotic},
    {"300r", Family::Etx300R},
    {"nts", Family::Nts},
    {"robotic", Family::Robotic},
    {"new-series", Family::NewSeries},
    {"old-series", Family::OldSeries},
    {"disto", Family::Disto},
    {"impulse", Family::Impulse},
    {"elta", Family::Elta},
    {"all-models", Family::AllModels},
};

int Usage() {
  std::fprintf(stderr, "usage: tw_tssim --protocol NAME [--aim HZ,ZENITH,DISTANCE]\nNAME: geocom, 5600-robot");
  for (const Named& n : kFamilies) std::fprintf(stderr, ", %s", n.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string protocol;
  double hz = 123.5, zenith = 87.25, distance = 42.123;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--protocol") && i + 1 < argc) {
      protocol = argv[++i];
    } else if (!std::strcmp(argv[i], "--aim") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%lf,%lf,%lf", &hz, &zenith, &distance) != 3) return Usage();
    } else {
      return Usage();
    }
  }
  tw::testing::PseudoTerminal pty;
  if (!pty.ok()) {
    std::fprintf(stderr, "tw_tssim: no pseudo-terminal\n");
    return 1;
  }
  std::unique_ptr<tw::testing::GeoComSimulator> geocom;
  std::unique_ptr<LineInstrumentSimulator> line;
  std::unique_ptr<tw::testing::Robot5600Simulator> robot;
  if (protocol == "geocom") {
    geocom = std::make_unique<tw::testing::GeoComSimulator>(pty);
    geocom->Aim(hz, zenith, distance);
  } else if (protocol == "5600-robot") {
    robot = std::make_unique<tw::testing::Robot5600Simulator>(pty, 40213u, nullptr);
    robot->Aim(hz, zenith, distance);
  } else {
    for (const Named& n : kFamilies)
      if (protocol == n.name) line = std::make_unique<LineInstrumentSimulator>(pty, n.family);
    if (!line) return Usage();
    line->Aim(hz, zenith, distance);
  }
  std::printf("%s\n", pty.slavePath().c_str());
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {}
  return 0;
}
