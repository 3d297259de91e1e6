// The demo receiver's recording under fuzzing: the replay reads the file and plays one pass
// of its lines, paced by their times (a millionth of real time), to this thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/gnss/G2Replay.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".txt");
  // The messages of one pass: one per line that is not empty.
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] != '\r' && data[i] != '\n' && (i + 1 == size || data[i + 1] == '\r' || data[i + 1] == '\n')) ++lines;
  G2Replay replay;
  replay.SetSpeed(1e-6);
  const CString path(input.Write(data, size).c_str());
  if (!replay.Open(GetCurrentThreadId(), path)) return 0;
  const UINT id = CGPSSerial::MessageId();
  std::vector<char> line(CGPSSerial::kSlotSize + 1);
  for (size_t got = 0; got < lines; ++got) {
    MSG m;
    GetMessage(&m, nullptr, id, id);
    int length = 0;
    replay.ReadMessage(line.data(), &length, static_cast<int>(m.wParam));
  }
  replay.Close();
  MSG m;
  while (PeekMessage(&m, nullptr, id, id, PM_REMOVE)) {}
  return 0;
}
