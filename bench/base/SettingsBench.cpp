// Run: bench_settings [--benchmark_filter=...]. Files are written to a temporary folder once
// per shape and removed at exit. Loading should take time in proportion to the file's size:
// compare 2,000 groups with 20,000 groups (ten times the lines, about ten times the time),
// and one group of 2,000 items with one of 20,000.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/BenchmarkMain.h"
#include "tools/base/IniSettings.h"

namespace {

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

// A settings file of the given shape, written once; its host path.
std::wstring File(int groups, int itemsPerGroup) {
  static std::map<std::pair<int, int>, std::wstring> made;
  auto& path = made[{groups, itemsPerGroup}];
  if (path.empty()) {
    const std::string name = Folder() + "/s" + std::to_string(groups) + "x" + std::to_string(itemsPerGroup) + ".ini";
    std::ofstream out(name, std::ios::binary);
    for (int g = 0; g < groups; ++g) {
      out << "[GROUP" << g << "]\r\n";
      for (int i = 0; i < itemsPerGroup; ++i) out << "Item" << i << "=value " << g << ' ' << i << "\r\n";
      out << "\r\n";
    }
    path.assign(name.begin(), name.end());
  }
  return path;
}

void Load(benchmark::State& state, int groups, int itemsPerGroup) {
  const std::wstring path = File(groups, itemsPerGroup);
  for (auto _ : state) {
    config_freeAll();
    config_setIniFileName(path.c_str());
    if (config_openIniFile() != 1 || config_loadAllGroups() != 1) state.SkipWithError("cannot load");
    config_closeFile();
  }
  config_freeAll();
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(groups) * (itemsPerGroup + 1));
}

void BM_LoadGroups(benchmark::State& state) { Load(state, static_cast<int>(state.range(0)), 3); }
void BM_LoadItemsOfOneGroup(benchmark::State& state) { Load(state, 1, static_cast<int>(state.range(0))); }

}  // namespace

BENCHMARK(BM_LoadGroups)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadItemsOfOneGroup)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
TW_BENCHMARK_MAIN();
