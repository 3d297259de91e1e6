#pragma once
// A caster's sourcetable file read with the receiver interface's own line parser (tests and the
// screenshot demo): the "STR" lines it takes, in file order.

#include <fstream>
#include <string>

#include "app/gnss/G2Internet.h"
#include "platform/system/TextCodec.h"

inline G2DataNTRIPSourcetable ReadSourcetableFile(const std::string& path) {
  G2DataNTRIPSourcetable table;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    G2DataNTRIPMountpoint entry;
    if (line.rfind("STR;", 0) == 0 && G2Internet::ParseSourcetableLine(tw::AnsiToWide(line).c_str(), &entry) == 1)
      table.Add(entry);
  }
  return table;
}
