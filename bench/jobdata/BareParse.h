#pragma once
// The floor a LandXML import stands on: expat parsing the file in the reader's blocks with
// handlers that do nothing.
#include <expat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/jobdata/LandXML.h"

namespace jobdatabench {

inline void Nothing(void*, const XML_Char*, const XML_Char**) {}
inline void NothingEnd(void*, const XML_Char*) {}
inline void NothingText(void*, const XML_Char*, int) {}

// Parses the file to its end; false if it cannot be opened or is not well formed.
inline bool ParseBare(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetElementHandler(p, Nothing, NothingEnd);
  XML_SetCharacterDataHandler(p, NothingText);
  std::vector<char> block(tw::jobdata::LandXML::kBlockSize);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), f);
    const bool last = n < block.size();
    if (XML_Parse(p, block.data(), static_cast<int>(n), last) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    if (last) break;
  }
  std::fclose(f);
  XML_ParserFree(p);
  return ok;
}

}  // namespace jobdatabench
