#pragma once
// Runs a command-line tool of a peer library (PROJ's cs2cs, cct, proj; GDAL's gdallocationinfo;
// RTKLIB's convbin) on input and gives back what it wrote, so tests can compare against it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tw::testing {

// The command's standard output with `input` as its standard input; empty when it cannot run.
inline std::string RunPeerTool(const std::string& command, const std::string& input = std::string()) {
  std::string inPath = (std::filesystem::temp_directory_path() / "twpeerXXXXXX").string();
  int fd = mkstemp(inPath.data());
  if (fd < 0) return {};
  {
    std::ofstream in(inPath);
    in << input;
  }
  std::string out;
  if (FILE* p = popen((command + " < '" + inPath + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  close(fd);
  std::filesystem::remove(inPath);
  return out;
}

// The command's standard output and error together (a peer's complaint shows in a failed
// expectation); its exit status in *status when asked. Empty when it cannot run.
inline std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// The numbers of each output line, splitting at white space and tabs.
inline std::vector<std::vector<double>> PeerNumbers(const std::string& output) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<double> row;
    std::string f;
    while (fields >> f) {
      char* end = nullptr;
      double v = std::strtod(f.c_str(), &end);
      if (end && *end == '\0') row.push_back(v);
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// RTKLIB's convbin on a receiver stream (`format` as its -r takes it: "nov", "sbf", "rt17"):
// the lines it traced at `level` while it scanned the stream, its first pass, which reads every
// frame. The conversion pass after the scan reads the stream again and may end abnormally on a
// stream without observations, before or after any given frame, so what it traced is left out:
// the lines end with the station list, which comes between the two. Empty when convbin did not
// run.
inline std::vector<std::string> ConvbinScanTrace(const std::string& bytes, const std::string& format, int level) {
  std::vector<std::string> lines;
  std::string dir = (std::filesystem::temp_directory_path() / "twconvbinXXXXXX").string();
  if (!mkdtemp(dir.data())) return lines;
  std::ofstream(dir + "/in.bin", std::ios::binary) << bytes;
  const std::string cmd = "cd '" + dir + "' && convbin -r " + format + " -trace " + std::to_string(level) +
                          " -o out.obs in.bin >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  std::ifstream in(dir + "/convbin.trace");
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (line.find("# STATION LIST") != std::string::npos) break;
  }
  in.close();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return lines;
}

}  // namespace tw::testing
