#pragma once
// The published worked data set's files (test1.geo/test1.coo): {code value} groups per line;
// 2 station, 5 point, 7 direction and 8 zenith in radians, 11 horizontal distance, 37/38
// northing/easting, 39 elevation.

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace mt {

inline std::vector<std::map<int, std::string>> ReadGroups(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::map<int, std::string>> lines;
  std::string line;
  const std::regex group(R"(\{(\d+) ([^}]*)\})");
  while (std::getline(in, line)) {
    std::map<int, std::string> g;
    for (std::sregex_iterator it(line.begin(), line.end(), group), end; it != end; ++it)
      g[std::stoi((*it)[1])] = (*it)[2];
    if (!g.empty()) lines.push_back(g);
  }
  return lines;
}

}  // namespace mt
