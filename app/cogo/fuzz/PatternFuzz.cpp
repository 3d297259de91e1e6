// Point pattern files under fuzzing: each input is a pattern file, read, written back and read
// again.
// Seeds (fuzz/patterns): written by hand from the format (CR LF and LF, blanks and commas, a
// header that is not the usual one, numbers that are no decimals).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/cogo/PatternFile.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".pattern");
  const CString path = CString::FromUtf8(input.Write(data, size));
  std::vector<Pattern> entries;
  if (!pattern_read(path, entries)) return 0;
  const CString copy = path + L".copy";
  if (pattern_write(copy, entries)) {
    std::vector<Pattern> again;
    if (!pattern_read(copy, again)) __builtin_trap();  // what was written reads
  }
  return 0;
}
