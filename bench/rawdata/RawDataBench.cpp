// Times re-processing of raw files with a realistic record mix, and the writers.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/rawdata/TDSRaw.h"
#include "bench/BenchShort.h"
#include "platform/system/DevicePath.h"
#include "tools/calc/Crds.h"

namespace {

// A job kept in a map: what mode 3 stores into.
class BenchHost : public tw::rawdata::RawHost {
 public:
  BenchHost() { svstate_init(&state); }
  TSC_STAT* State() override { return &state; }
  // A miss returns false and leaves out as the caller passed it; a hit copies the whole stored
  // point.
  bool GetPoint(const CString& name, PNT& out) override {
    auto it = points.find(name);
    if (it == points.end()) return false;
    out = it->second;
    return true;
  }
  // A second store under the same name replaces the first, so the point count printed at the end
  // counts distinct names.
  bool StorePoint(const PNT& p) override {
    points[CString(p.name)] = p;
    return true;
  }
  bool DeletePoint(const CString& name) override { return points.erase(name) > 0; }
  // Plain scaling stands in for a projection, so projection cost stays out of the timing. Latitude
  // 45 gives 45 * 111000 = 4995000 and longitude 8 gives 640000, which agrees with the GS record
  // that MakeFile writes.
  bool GeodeticToGrid(double lat, double lon, double h, double& n, double& e, double& z) override {
    n = lat * 111000.0, e = lon * 80000.0, z = h;
    return true;
  }
  TSC_STAT state{};
  std::map<CString, PNT> points;
};

// About one record in ten is a setup line, the rest shots, traverse legs, stakes and GNSS.
std::string MakeFile(int records) {
  std::ostringstream out;
  out << "MO,AD0,UN1,SF1.000000,EC0,EO0.0,AU0\n";
  out << "SP,PN1,N 5000.0000,E 1000.0000,EL100.0000,--CP\nSP,PN2,N 5100.0000,E 1000.0000,EL101.0000,--CP\n";
  // Points 1 and 2 come from the SP lines above, so new names start at 3. The count of written
  // lines also starts at 3, for the MO line and the two SP lines.
  int n = 3, written = 3;
  std::string occ = "1", bs = "2";
  // A full block is 32 lines: 4 of setup, then two rounds of ten items at 14 lines a round. The
  // limit is tested only before a block or an item, so the file can run up to 3 lines past the
  // requested count.
  while (written < records) {
    out << "OC,OP" << occ << ",N 5000.0000,E 1000.0000,EL100.0000,--CP\nLS,HI1.550,HR1.800\nBK,OP" << occ << ",BP" << bs
        << ",BS,BC0.00000\nBR,OP" << occ << ",BP" << bs << ",AR0.00000,ZE90.00000,SD100.0000\n";
    written += 4;
    for (int i = 0; i < 20 && written < records; ++i, ++n) {
      // n advances for each item, even the note of kind 9, so point names have gaps: in the first
      // block i = 9 uses up 12 without writing it.
      const int kind = i % 10;
      if (kind < 6) {
        out << "SS,OP" << occ << ",FP" << n << ",AR" << (i * 17 % 360) << ".15230,ZE91.05120,SD" << 10 + i
            << ".1234,--TREE, OAK\n";
        written += 1;
      } else if (kind == 6) {
        // The stake shot lands on its design point: from 5000, 1000 at 45 degrees off a backsight
        // due north, a distance of 14.1421 adds 10 to both north and east.
        out << "DE,PND" << n << ",N 5010.000,E 1010.000,EL100.000,--PEG\nSD,ND0.010,ED-0.005,LD0.020\n"
            << "SK,OP" << occ << ",FP" << n << ",AR45.00000,ZE90.00000,SD14.1421,--PEG\n";
        written += 3;
      } else if (kind == 7) {
        out << "EP,TM10:00:00,LA45.0000001234,LN8.0000004321,HT400.1234,RH0.0100,RV0.0200,DH0.8,DV1.2,GM4,CL1\n"
            << "GS,PN" << n << ",N 4995000.0000,E 640000.0000,EL400.1234,--GPS\n--GNSS Status: SVs=12\n";
        written += 3;
      } else if (kind == 8) {
        out << "TR,OP" << occ << ",FP" << n << ",AR90.00000,ZE90.00000,SD50.0000,--TRAV\n";
        written += 1;
      } else {
        out << "--a note, with a comma\n";
        written += 1;
      }
    }
  }
  return out.str();
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = tw::bench::Pick<std::vector<int>>({10000, 100000}, {2000});
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "bench_rawdata";
  std::filesystem::create_directories(root);
  tw::SetDeviceRoot(root.string());
  std::printf("%10s %12s %10s %10s %10s\n", "records", "read+split", "mode 1", "mode 3", "skipped");
  for (int records : sizes) {
    const std::string bytes = MakeFile(records);
    {
      // The inner scope closes the stream, so all bytes are handed over before the file is opened
      // for reading.
      std::ofstream f(root / "bench.raw", std::ios::binary | std::ios::trunc);
      f << bytes;
    }
    auto t0 = std::chrono::steady_clock::now();
    std::ifstream in(root / "bench.raw", std::ios::binary);
    std::string line;
    std::size_t fields = 0;
    // The baseline reads lines and counts commas only. The total is printed later, so the loop has
    // a visible result.
    while (std::getline(in, line))
      for (char c : line) fields += c == ',';
    const double split = Seconds(t0);
    BenchHost host;
    CTDSRaw raw(&host);
    raw.SetFilePath(L"\\bench.raw");
    t0 = std::chrono::steady_clock::now();
    raw.ProcessFile(1, L"", 1);
    const double mode1 = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    // Mode 3 runs on the same host and reader as mode 1, so it starts from whatever that run left
    // there. The skipped count printed below belongs to this second run.
    raw.ProcessFile(3, L"", 1);
    const double mode3 = Seconds(t0);
    std::printf("%10d %11.3fs %9.3fs %9.3fs %10d   (%zu fields, %zu points)\n", records, split, mode1, mode3,
                raw.LastReport().skipped, fields, host.points.size());
  }
  // Writers: side shots with their heights, each group flushed to the disk.
  BenchHost host;
  CTDSRaw raw(&host);
  // The folder name is the same for each run, so a file left by an interrupted run is removed
  // first. It is no error if there is none.
  std::filesystem::remove(root / "write.raw");
  raw.SetFilePath(L"\\write.raw");
  PNT occ, p;
  crds_initPnt(&occ), crds_initPnt(&p);
  wcscpy(occ.name, L"1"), wcscpy(p.name, L"2");
  occ.N = occ.E = occ.Z = p.N = p.E = p.Z = 0;
  const int groups = 2000;
  auto t0 = std::chrono::steady_clock::now();
  // The last value alternates between 1.6 and 1.5, so no group has the same height as the one
  // before it.
  for (int i = 0; i < groups; ++i) raw.WriteSideShot(occ, p, TSObservation{1.0 * i, 90, 10, (i % 2) ? 1.5 : 1.6});
  const double w = Seconds(t0);
  std::printf("writers: %d side-shot groups (LS + SS) in %.3fs, %.0f groups/s with the commit flush\n", groups, w,
              groups / w);
  std::filesystem::remove_all(root);
  return 0;
}
