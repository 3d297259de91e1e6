// The receiver terminal under fuzzing: the bytes played as a script file (every line sent as
// a command) and shown as a block the receiver sent.
#include <cstddef>
#include <cstdint>

#include "app/gnssui/GPSDlgTerminal.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".txt");
  const CString path(input.Write(data, size).c_str());
  gnssui::CGPSDlgTerminal terminal;
  if (terminal.PlayScript(path))
    while (terminal.ScriptStep()) {}
  terminal.Receive(reinterpret_cast<const char*>(data), static_cast<int>(size));
  terminal.TakeReceived();
  terminal.ConsoleText();
  return 0;
}
