#pragma once
// Reading a scene back in tests: a segment's path and the items of some kinds in a segment and
// all the segments below it.

#include <string>
#include <vector>

#include "platform/graphics/db/HC.h"

namespace gk::scene {

inline std::string PathOf(HC_KEY key) {
  char path[1024] = "";
  HC_Show_Segment(key, path);
  return path;
}

// Items of the kinds ("lines,polylines", "text", "images", ...) in the segment itself; -1 when
// the segment does not exist.
inline int Count(const std::string& path, const char* kinds) {
  if (!HC_QShow_Existence(path.c_str(), "self")) return -1;
  int n = 0;
  char type[64];
  HC_KEY key;
  HC_Begin_Contents_Search(path.c_str(), kinds);
  while (HC_Find_Contents(type, &key)) ++n;
  HC_End_Contents_Search();
  return n;
}

// The texts in the segment itself, in order; none when the segment does not exist.
inline std::vector<std::string> Texts(const std::string& path) {
  std::vector<std::string> out;
  if (!HC_QShow_Existence(path.c_str(), "self")) return out;
  char type[64];
  HC_KEY key;
  HC_Begin_Contents_Search(path.c_str(), "text");
  while (HC_Find_Contents(type, &key)) {
    double x, y, z;
    char text[256] = "";
    HC_Show_Text(key, &x, &y, &z, text, sizeof text);
    out.push_back(text);
  }
  HC_End_Contents_Search();
  return out;
}

// Items of the kinds in the segment and all below it; -1 when the segment does not exist.
inline int CountDeep(const std::string& path, const char* kinds) {
  int n = Count(path, kinds);
  if (n < 0) return -1;
  char type[64];
  HC_KEY key;
  std::vector<std::string> subs;
  HC_Begin_Contents_Search(path.c_str(), "segments");
  while (HC_Find_Contents(type, &key)) subs.push_back(PathOf(key));
  HC_End_Contents_Search();
  for (const std::string& sub : subs) n += CountDeep(sub, kinds);
  return n;
}

}  // namespace gk::scene
