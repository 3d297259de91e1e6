// Run: bench_settings [--benchmark_filter=...]. Files are written to a temporary folder once
// per shape and removed at exit. Reading and writing a settings file should take time in
// proportion to its items: each operation runs on 20,000 and on 200,000 items, in one group
// and in groups of four items (as the profiles are), five times over, and the end of the run
// prints the median processor time per item of the larger file against the smaller one's
// (1.0 is linear; processor time, since on a busy machine the time that passes also holds
// other programs' turns). Reading is what the program does at start-up: the whole file
// loaded, each group taken by its name, each item read by its name (the groups taken in the
// opposite order to the file's, so that none is found by reading on to it); writing sets
// every item and saves the file.
//
// TW_BENCH_SHORT=1 runs one pass each on 2,000 and 20,000 items (a check that it still runs,
// not a measurement).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchmarkMain.h"
#include "tools/base/IniSettings.h"

namespace {

using tw::bench::Short;

std::string Folder() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twbenchXXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return tmpl;
  }();
  return dir;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The names of a shape: groups "GROUP<g>" of items "Item<i>".
struct Shape {
  int groups = 1, items = 1;
  std::vector<std::wstring> groupNames, itemNames;
  Shape(int g, int i) : groups(g), items(i) {
    for (int k = 0; k < g; ++k) groupNames.push_back(L"GROUP" + std::to_wstring(k));
    for (int k = 0; k < i; ++k) itemNames.push_back(L"Item" + std::to_wstring(k));
  }
};

// A settings file of the given shape as the program writes it, written once; its host path.
std::wstring File(const Shape& shape) {
  static std::map<std::pair<int, int>, std::wstring> made;
  auto& path = made[{shape.groups, shape.items}];
  if (path.empty()) {
    const std::string name =
        Folder() + "/s" + std::to_string(shape.groups) + "x" + std::to_string(shape.items) + ".ini";
    std::ofstream out(name, std::ios::binary);
    for (int g = 0; g < shape.groups; ++g) {
      out << "[GROUP" << g << "]\n";
      for (int i = 0; i < shape.items; ++i) out << "Item" << i << "=value " << g << ' ' << i << "\n";
      out << "\n";
    }
    path = Wide(name);
  }
  return path;
}

void Read(benchmark::State& state, const Shape& shape) {
  const std::wstring path = File(shape);
  for (auto _ : state) {
    config_freeAll();
    config_setIniFileName(path.c_str());
    if (config_openIniFile() != 1 || config_loadAllGroups() != 1) state.SkipWithError("cannot load");
    size_t length = 0;
    // The groups from the last to the first: each is found by its name wherever it lies.
    for (auto g = shape.groupNames.rbegin(); g != shape.groupNames.rend(); ++g) {
      if (config_loadGroupTest(g->c_str()) != 1) state.SkipWithError("a group is missing");
      for (const std::wstring& i : shape.itemNames) length += std::wcslen(config_getItemValue(g->c_str(), i.c_str()));
    }
    benchmark::DoNotOptimize(length);
    config_freeAll();
  }
}

void Write(benchmark::State& state, const Shape& shape) {
  const std::wstring path = Wide(Folder() + "/written.ini");
  for (auto _ : state) {
    config_freeAll();
    config_setIniFileName(path.c_str());
    for (const std::wstring& g : shape.groupNames)
      for (const std::wstring& i : shape.itemNames) config_setItemValue(g.c_str(), i.c_str(), L"value 1 2");
    if (config_openIniFileForWrite() != 1 || config_wrtAllGroupsToIniFile() != 1 || config_freeAll() != 1)
      state.SkipWithError("cannot save");
  }
}

// Prints the runs as the console does, then the scaling of each operation: the time per item
// at the larger size over that at the smaller.
class ScalingReporter : public tw::bench::ErrorNotingReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ErrorNotingReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions, the median of each.
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (r.error_occurred || r.iterations == 0 || (aggregate && r.aggregate_name != "median")) continue;
      if (!aggregate && runs.size() > 1 && runs.back().run_type == Run::RT_Aggregate) continue;
      const std::string name = r.run_name.function_name;
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const double items = std::atof(name.c_str() + slash + 1);
      times_[name.substr(0, slash)].push_back({items, r.GetAdjustedCPUTime() / items});
    }
  }
  void Finalize() override {
    ErrorNotingReporter::Finalize();
    for (const auto& [name, points] : times_) {
      if (points.size() < 2) continue;
      std::printf("%-24s %8.0f -> %8.0f items: time per item x%.2f\n", name.c_str(), points.front().first,
                  points.back().first, points.back().second / points.front().second);
    }
  }

 private:
  std::map<std::string, std::vector<std::pair<double, double>>> times_;
};

void Register() {
  const std::vector<int> sizes = Short() ? std::vector<int>{2000, 20000} : std::vector<int>{20000, 200000};
  for (int n : sizes) {
    // Shapes live as long as the run.
    static std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Shape>(1, n));
    const Shape* one = shapes.back().get();
    shapes.push_back(std::make_unique<Shape>(n / 4, 4));
    const Shape* many = shapes.back().get();
    const std::string size = "/" + std::to_string(n);
    std::vector<benchmark::internal::Benchmark*> marks = {
        benchmark::RegisterBenchmark(("Read/OneGroup" + size).c_str(), [one](benchmark::State& s) { Read(s, *one); }),
        benchmark::RegisterBenchmark(("Read/ManyGroups" + size).c_str(),
                                     [many](benchmark::State& s) { Read(s, *many); }),
        benchmark::RegisterBenchmark(("Write/OneGroup" + size).c_str(), [one](benchmark::State& s) { Write(s, *one); }),
        benchmark::RegisterBenchmark(("Write/ManyGroups" + size).c_str(),
                                     [many](benchmark::State& s) { Write(s, *many); }),
    };
    for (auto* m : marks) {
      m->Unit(benchmark::kMillisecond);
      if (Short()) m->Iterations(1);
      else m->Repetitions(5)->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  if (!tw::bench::InitializeBenchmarks(argc, argv)) return 1;
  ScalingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return Short() && reporter.Errors() ? 1 : 0;
}
