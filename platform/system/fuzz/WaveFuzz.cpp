// WAV bytes under fuzzing, through both readers of the audio back end: the file device's input
// (a recording read from the file, asked for 16-bit mono at 8 kHz) and the program's sounds
// (the wave's format and samples found in its bytes; no device is behind the output, so each
// sound ends with a line in the sound trace, which the harness waits for).
// Findings kept in the corpus (fuzz/waves):
// - list-size-ffffffff.wav: a chunk of 0xFFFFFFFF bytes, whose padded size wrapped to nothing so
//   that its body was read as the next chunk; the file is now refused.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/system/Sound.h"
#include "platform/system/WaveAudio.h"
#include "testing/FuzzInputFile.h"

namespace {

void Record(const std::string& path) {
  tw::WaveDeviceSetting file;
  file.kind = tw::WaveDeviceSetting::Kind::File;
  file.inputFile = std::wstring(path.begin(), path.end());
  file.outputFile = file.inputFile + L".out.wav";
  tw::SetWaveDevice(file);
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 8000;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = 16000;
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return;
  char samples[2][512];
  WAVEHDR headers[2];
  for (int i = 0; i < 2; ++i) {
    headers[i].lpData = samples[i];
    headers[i].dwBufferLength = sizeof samples[i];
    waveInPrepareHeader(device, &headers[i], sizeof headers[i]);
    waveInAddBuffer(device, &headers[i], sizeof headers[i]);
  }
  waveInStart(device);
  waveInReset(device);
  for (WAVEHDR& h : headers) waveInUnprepareHeader(device, &h, sizeof h);
  waveInClose(device);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".wav");
  static UINT id = 0;
  Record(input.Write(data, size));

  tw::WaveDeviceSetting none;
  none.kind = tw::WaveDeviceSetting::Kind::None;
  tw::SetWaveDevice(none);
  const std::string wave(reinterpret_cast<const char*>(data), size);
  const std::string mark = "wave " + std::to_string(++id) + ":";
  tw::PlayWave(id, &wave);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (tw::SoundTrace().find(mark) == std::string::npos) {
    if (std::chrono::steady_clock::now() > limit) std::abort();  // the sound never ended
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return 0;
}
