#pragma once
// Runs a command-line tool of a peer library (PROJ's cs2cs, cct, proj; GDAL's gdallocationinfo)
// on lines of input and gives back its standard output, so tests can compare against it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace tw::testing
