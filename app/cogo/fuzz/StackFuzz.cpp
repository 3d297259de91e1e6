// The calculator's stack file under fuzzing: the slots it fills are shown as the calculator
// shows them and go through the keys that take one or two values.
#include <cstddef>
#include <cstdint>

#include "app/cogo/CalcEngine.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".stk");
  const CString path(input.Write(data, size).c_str());
  CalcEngine engine;
  if (!engine.LoadStack(path)) return 0;
  for (const CalcSlot& s : engine.slot) {
    CalcEngine::FormatValue(s.value);
    CalcEngine::DegreesToDms(s.value);
    CalcEngine::DmsToDegrees(s.value);
  }
  engine.ResultText();
  // Every key, plain and shifted, on a copy of the stack read.
  for (int shift = 0; shift <= 1; ++shift)
    for (int code = 1; code <= 41; ++code) {
      CalcEngine copy = engine;
      copy.shift = shift;
      copy.RunKey(code, -1);
      copy.ResultText();
    }
  return 0;
}
