// Point and figure template files under fuzzing: the reader takes the bytes from a file, the
// template read is written back out.
#include <cstddef>
#include <cstdint>

#include "app/cogo/TemplateFile.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".tpl");
  static tw::testing::FuzzInputFile output(".tpl");
  const CString path(input.Write(data, size).c_str());
  CTemplateFile file(1);
  if (!file.Read(path)) return 0;
  double n = 0, e = 0, z = 0;
  file.GetBasePoint(&n, &e, &z);
  file.Write(CString(output.Write(nullptr, 0).c_str()));
  return 0;
}
