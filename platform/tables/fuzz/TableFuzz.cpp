// dBASE tables and their tag files under fuzzing, through the table engine: each input is a
// table followed by its tag file (the input is cut at the last "TWTAGS 1", the tag file's first
// line; without one the table has no tag file). The table is opened, every record read field by
// field, each tag the tag file names walked and sought, the tags rebuilt, and a record appended,
// which puts right a header that a crash left behind (or is refused for a table that must not
// be written).
// Seeds (fuzz/tables): the points and figures tables as the program makes them, with their tag
// files, and tables written by shapelib's dbfcreate/dbfadd and GDAL's ogr2ogr.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tables/Tables.h"
#include "testing/FuzzInputFile.h"

namespace {

// The names of the tags the tag file names ("TAG <name>" lines).
std::vector<std::string> TagNames(const std::string& tags) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < tags.size() && names.size() < 64) {
    std::size_t end = tags.find('\n', at);
    if (end == std::string::npos) end = tags.size();
    std::string line = tags.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("TAG ", 0) == 0) names.push_back(line.substr(4));
    at = end + 1;
  }
  return names;
}

void ReadRecords(Data4& data, long most) {
  const int fields = data.numFields();
  for (long n = 0; n < most && !data.eof(); ++n) {
    for (int i = 1; i <= fields; ++i) {
      Field4 f(data, i);
      (void)f.str();
      (void)f.getDouble();
      (void)f.getLong();
      (void)f.getLogical();
      (void)f.isBlank();
    }
    (void)data.deleted();
    if (data.skip() != 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input("");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.rfind("TWTAGS 1");
  const std::string table = cut == std::string::npos ? bytes : bytes.substr(0, cut);
  const std::string tags = cut == std::string::npos ? std::string() : bytes.substr(cut);
  const std::string path = input.folder() + "/table.dbf", tagPath = input.folder() + "/table.tix";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << table;
  std::remove(tagPath.c_str());
  if (cut != std::string::npos) std::ofstream(tagPath, std::ios::binary | std::ios::trunc) << tags;

  Code4 code;
  code.errOpen = 0;
  code.lockAttempts = 1;
  Data4 t;
  if (t.open(code, path.c_str()) != 0 || !t.isValid()) {
    // Without its tag file a table that fits it may still open.
    std::remove(tagPath.c_str());
    if (t.open(code, path.c_str()) != 0 || !t.isValid()) {
      code.closeAll();
      return 0;
    }
  }
  t.top();
  ReadRecords(t, 2000);
  for (const std::string& name : TagNames(tags)) {
    Tag4 tag(t, name.c_str());
    if (!tag.isValid()) continue;
    t.select(tag);
    t.top();
    ReadRecords(t, 500);
    t.bottom();
    t.skip(-1);
    t.seek("A");
    t.seek("      1");
    t.seek(1.0);
    t.seekNext("A");
  }
  t.select();
  t.reindex();
  t.go(1);
  if (t.appendStart() == 0) {
    t.blank();
    t.append();
  }
  t.flush();
  t.close();
  code.closeAll();
  return 0;
}
