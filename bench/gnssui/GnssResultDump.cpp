// Every result of the averaging and the auto-record test on a fixed run of fixes, printed in full
// (numbers in hexadecimal floating point, texts as they are), so that two builds can be compared
// byte for byte after a change meant to make them faster:
//   bench_gnssui_results > before.txt   ... change, build ...   bench_gnssui_results | diff before.txt -
// The run: 1,200 epochs into averagings of several tolerances (refusals of every kind, σ of 0,
// a σ whose weight is not finite, precision not met, least time and least epochs, another job
// system mid-run, single observations), then 600 fixes through the auto-record test by
// distance and by time, with and without the message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/gnssui/GPSPosition.h"
#include "app/shell/LindquayApp.h"
#include "bench/gnssui/BenchSupport.h"
#include "platform/framework/values/CString.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"

namespace {

uint32_t g_tick = 5000;
int64_t g_clock = 1'700'000'000;

// A small generator of its own: the same numbers on every build and library.
uint64_t g_state = 0x9e3779b97f4a7c15ull;
double Uniform() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return static_cast<double>(g_state >> 11) * (1.0 / 9007199254740992.0);
}

std::string Narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) {
    const wchar_t c = s[i];
    if (c < 0x80) out += static_cast<char>(c);
    else {
      char u[16];
      std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
      out += u;
    }
  }
  return out;
}

void Print(const char* what, int i, int r, const GnssPositionRecord& g) {
  std::printf("%s %d r=%d n=%d llh=%a %a %a s=%a %a %a neu=%a %a %a job=%a %a %a ant=%a %d dop=%a %a sat=%d sol=%d",
              what, i, r, g.Epochs, g.Latitude, g.Longitude, g.Height, g.SigmaNorth, g.SigmaEast, g.SigmaUp, g.Northing,
              g.Easting, g.Elevation, g.JobNorthing, g.JobEasting, g.JobElevation, g.AntennaHeight, g.AntennaApplied,
              g.WorstHdop, g.WorstVdop, g.FewestSatellites, g.LowestSolution);
  const G2DataCorrection& c = g.Correction;
  std::printf(" corr=[%s] %a %a %a [%s] %a %d %d [%s] t=%lld %lld", Narrow(c.StationId).c_str(), c.RefLatitude,
              c.RefLongitude, c.RefHeight, Narrow(c.Format).c_str(), c.Age, c.MessageCount, c.LinkQuality,
              Narrow(c.LinkStatus).c_str(), static_cast<long long>(g.StartTime), static_cast<long long>(g.EndTime));
  for (const CString& t : g.Text) std::printf(" [%s]", Narrow(t).c_str());
  std::printf("\n");
}

G2Data RandomFix(int i, double step) {
  G2Data f;
  f.Kind = 1;
  G2DataPosition& p = f.Position;
  p.Latitude = 52.5 + step * i * 1e-6 + (Uniform() - 0.5) * 2e-7;
  p.Longitude = 13.4 + step * i * 0.7e-6 + (Uniform() - 0.5) * 2e-7;
  p.Height = 80.0 + (Uniform() - 0.5) * 0.05;
  p.SigmaNorth = 0.005 + Uniform() * 0.03;
  p.SigmaEast = 0.005 + Uniform() * 0.03;
  p.SigmaHeight = 0.01 + Uniform() * 0.05;
  p.SolutionType = gnss::kSolRtkFixed;
  p.AntennaHeight = 1.5 + (i % 5) * 0.1;
  p.AntennaApplied = i % 2;
  f.Satellites.SatellitesUsed = 7 + i % 9;
  f.Satellites.PDOP = 1.2 + Uniform() * 2;
  f.Satellites.HDOP = 0.6 + Uniform();
  f.Satellites.VDOP = 0.9 + Uniform();
  f.Correction.StationId = (i % 17 == 0) ? L"8" : L"7";
  f.Correction.Age = 0.5 + Uniform() * 3;
  f.Correction.RefLatitude = 52.4;
  f.Correction.RefLongitude = 13.3;
  f.Correction.RefHeight = 60.0 + i % 3;
  f.Correction.Format = (i % 2) ? L"RTCM3" : L"CMR+";
  f.Correction.MessageCount = i;
  f.Correction.LinkQuality = 50 + i % 50;
  f.Correction.LinkStatus = L"ok";
  // Each kind of refusal and each odd case now and then.
  switch (i % 23) {
    case 1: p.SigmaNorth = 1e-200; break;  // its weight is not finite: the mean refuses it
    case 3: f.Satellites.SatellitesUsed = 3; break;
    case 5: f.Correction.Age = 12.0; break;
    case 7: p.SolutionType = gnss::kSolOldCorrections; break;
    case 9: f.Satellites.PDOP = 9.0; break;
    case 11: p.SigmaNorth = 2.5; break;
    case 13: p.SigmaHeight = 3.0; break;
    case 15: p.SigmaEast = 0.0; break;
    case 17: p.SigmaNorth = p.SigmaEast = p.SigmaHeight = 0.0; break;
    case 19: p.SolutionType = gnss::kSolRtkFloat; break;
    case 21: p.SigmaNorth = p.SigmaEast = 0.4; break;
    default: break;
  }
  return f;
}

}  // namespace

int main() {
  gnssbench::StartApp("tw-bench-gnssui-results", true);

  CGPSPosition::SetTickSource([] { return g_tick; });
  CGPSPosition::SetClockSource([] { return g_clock; });
  CGPSPosition conv;
  conv.SetMappingDirectory(L"GNSS");
  CString none;
  none.LoadString(27030);
  const std::string noGeoid(Narrow(none));
  if (conv.SetJobSystem("EPSG:32633", noGeoid.c_str()) != 1) {
    std::fprintf(stderr, "no job system\n");
    return 1;
  }

  // --- Averaging: 1,200 epochs over five averagings of different tolerances.
  struct Rule {
    int solution, satellites;
    double pdop;
    int reference;
    double horizontal, vertical;
    int time, epochs;
  };
  const Rule rules[] = {
      {2048, 5, 4.0, -1, 1.0, 1.0, 0, 20},      {0x8000, 8, 3.0, 7, 0.5, 1.0, 0, 10},
      {8, 0, 99.0, -1, 0.02, 0.05, 0, 5},       {2048, 5, 4.0, -1, 1.0, 1.0, 30, 10},
      {2048, 5, 4.0, -1, 1.0, 1.0, 0, 1000000},
  };
  int epoch = 0;
  for (const Rule& r : rules) {
    conv.BeginAveraging(r.solution, r.satellites, r.pdop, r.reference, r.horizontal, r.vertical, r.time, r.epochs);
    for (int k = 0; k < 240; ++k, ++epoch) {
      g_tick += 1000;
      g_clock += 1;
      // Another zone mid-run: the window is converted again.
      if (epoch == 700) conv.SetJobSystem("EPSG:32632", noGeoid.c_str());
      GnssPositionRecord record;
      const int result = conv.AddEpoch(RandomFix(epoch, 0.01), k % 3 == 0 ? &record : nullptr);
      Print("epoch", epoch, result, k % 3 == 0 ? record : conv.GetAverage());
      if (k % 40 == 39) {
        const structObservation o = conv.GetEpoch(conv.GetEpochCount() - 1);
        std::printf("window %d %a %a %a %a %a %a\n", conv.GetEpochCount(), o.Latitude, o.Longitude, o.Height,
                    o.SigmaNorth, o.SigmaEast, o.SigmaUp);
        const double sn = k % 120 == 39 ? 0.0 : k % 120 == 79 ? 1e-200 : 0.02;
        const structObservation single{52.5, 13.4, 80.0, sn, 0.02, 0.03};
        std::printf("single %d\n", conv.AddToAverage(single));
        Print("after", epoch, 0, conv.GetAverage());
      }
    }
  }

  // --- Auto-record: 600 fixes, by distance (two thresholds) and by time.
  struct AutoRule {
    int solution, satellites;
    double pdop;
    int reference, mode;
    double threshold;
  };
  const AutoRule autoRules[] = {{2048, 5, 4.0, -1, 1, 5.0}, {0x8000, 8, 3.0, 7, 1, 0.3}, {2048, 5, 4.0, -1, 0, 2.5}};
  int fix = 0;
  for (const AutoRule& a : autoRules) {
    conv.SetAutoRecordRule(a.solution, a.satellites, a.pdop, a.reference, a.mode, a.threshold);
    for (int k = 0; k < 200; ++k, ++fix) {
      g_tick += 700;
      const G2Data f = RandomFix(fix, 1.3);
      double n = -1, e = -1, u = -1;
      CString message = L"old";
      const bool withMessage = fix % 2 == 0;
      const int result = conv.CheckAutoRecord(f, &n, &e, &u, withMessage ? &message : nullptr);
      std::printf("auto %d r=%d %a %a %a [%s]\n", fix, result, n, e, u, Narrow(message).c_str());
    }
  }
  CGPSPosition::SetTickSource(nullptr);
  CGPSPosition::SetClockSource(nullptr);
  return 0;
}
