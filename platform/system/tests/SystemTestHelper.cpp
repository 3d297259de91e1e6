// A second program for the tests: a process to start, wait for and kill.
//   exit <n>          ends with exit code n
//   hold <root>       takes the single-instance mutex on device root <root>, then writes
//                     <root>/ready and waits to be killed
//   check <root>      ends with 183 when the single-instance mutex exists on <root>, else 0
//   play <file>       starts a wave of 20000 samples (8-bit, 11025 Hz) through the file device
//                     writing <file>, and ends at once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/DevicePath.h"
#include "platform/system/Sound.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"
#include "platform/system/Threads.h"
#include "platform/system/WaveAudio.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (std::strcmp(argv[1], "play") == 0) {
    tw::WaveDeviceSetting file;
    file.kind = tw::WaveDeviceSetting::Kind::File;
    file.outputFile = tw::Utf8ToWide(argv[2]);
    tw::SetWaveDevice(file);
    const auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string samples(20000, '\x90');
    const std::string wave = "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) +
                             std::string("\x01\x00\x01\x00", 4) + le32(11025) + le32(11025) +
                             std::string("\x01\x00\x08\x00", 4) + "data" + le32(samples.size()) + samples;
    tw::PlayWave(1, &wave);
    return 0;
  }
  tw::SetDeviceRoot(argv[2]);
  HANDLE mutex = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  const DWORD error = GetLastError();
  if (std::strcmp(argv[1], "check") == 0) return error == ERROR_ALREADY_EXISTS ? 183 : 0;
  if (std::strcmp(argv[1], "hold") == 0) {
    if (!mutex || error == ERROR_ALREADY_EXISTS) return 3;
    if (FILE* f = std::fopen((std::string(argv[2]) + "/ready").c_str(), "w")) std::fclose(f);
    for (;;) Sleep(1000);
  }
  return 2;
}
