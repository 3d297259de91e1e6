// Feature-code files (".FCF") under fuzzing: each input is a feature-code file, loaded as the
// process-wide feature list, written back and loaded again; a list that loaded must load again
// with as many features (texts with blanks or quotes are written quoted so that they read back
// whole). Every look-up of a code the file named finds a feature.
// Seeds (fuzz/fcf): the current form and the older one (six lines, "eof"), from the format and
// the feature-code file tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/FuzzInputFile.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/calc/CalcHooks.h"

namespace {
// A format error is shown through the application's hooks: here it goes nowhere.
class QuietHooks : public CalcAppHooks {
 public:
  void ErrorBox(const CString&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".fcf");
  static QuietHooks hooks;
  calc_setAppHooks(&hooks);
  const CString path = CString::FromUtf8(input.Write(data, size));
  const int count = fcf_load(path);
  for (FEATURE_CONTROL* f = fcf_getFirstFeat(); f; f = f->next)
    if (!fcf_findFeatNotDefault(f->code)) __builtin_trap();
  if (count > 0) {
    const CString copy = path + L".copy";
    if (fcf_writefcf(copy) && fcf_load(copy) != count) __builtin_trap();  // what was written reads back
  }
  fcf_done();
  return 0;
}
