#include "platform/system/WaveAudio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/Threads.h"
#include "testing/TempDeviceRoot.h"

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

WAVEFORMATEX Mono8() {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.nAvgBytesPerSec = 11025;
  f.nBlockAlign = 1;
  f.wBitsPerSample = 8;
  return f;
}

std::string CanonicalWav(const std::string& samples) {
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(11025) +
         le32(11025) + std::string("\x01\x00\x08\x00", 4) + "data" + le32(samples.size()) + samples;
}

// Collects the buffers a device posts to this thread until `count` came back.
std::vector<WAVEHDR*> TakeReturned(UINT message, size_t count) {
  std::vector<WAVEHDR*> out;
  MSG msg;
  while (out.size() < count && GetMessage(&msg, nullptr, message, message))
    out.push_back(reinterpret_cast<WAVEHDR*>(msg.lParam));
  return out;
}

class WaveAudio : public tw::testing::TempDir {
 protected:
  void TearDown() override {
    tw::SetWaveDevice({});
    TempDir::TearDown();
  }
};

TEST_F(WaveAudio, FileDeviceRecordsTheInputFileAndCapturesPlaybackAsCanonicalWav) {
  std::string samples;
  for (int i = 0; i < 5000; ++i) samples.push_back(static_cast<char>(128 + (i % 50) - 25));
  std::ofstream(Host("in.wav"), std::ios::binary) << CanonicalWav(samples);
  tw::WaveDeviceSetting setting;
  setting.kind = tw::WaveDeviceSetting::Kind::File;
  setting.inputFile = Wide(Host("in.wav"));
  setting.outputFile = Wide(Host("out.wav"));
  tw::SetWaveDevice(setting);

  const WAVEFORMATEX f = Mono8();
  HWAVEIN in = nullptr;
  ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::vector<char> a(4096), b(4096);
  WAVEHDR ha, hb;
  ha.lpData = a.data();
  ha.dwBufferLength = 4096;
  hb.lpData = b.data();
  hb.dwBufferLength = 4096;
  ASSERT_EQ(waveInAddBuffer(in, &ha, sizeof ha), WAVERR_UNPREPARED);
  waveInPrepareHeader(in, &ha, sizeof ha);
  waveInPrepareHeader(in, &hb, sizeof hb);
  waveInAddBuffer(in, &ha, sizeof ha);
  waveInAddBuffer(in, &hb, sizeof hb);
  EXPECT_EQ(waveInClose(in), WAVERR_STILLPLAYING);
  waveInStart(in);
  // 5000 samples: one full buffer and one of 904; then the source has ended.
  std::vector<WAVEHDR*> back = TakeReturned(MM_WIM_DATA, 2);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], &ha);
  EXPECT_EQ(ha.dwBytesRecorded, 4096u);
  EXPECT_EQ(hb.dwBytesRecorded, 904u);
  EXPECT_TRUE(ha.dwFlags & WHDR_DONE);
  EXPECT_EQ(std::string(a.data(), 4096) + std::string(b.data(), 904), samples);
  // A buffer queued after the end stays until the reset returns it empty.
  waveInAddBuffer(in, &ha, sizeof ha);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  back = TakeReturned(MM_WIM_DATA, 1);
  EXPECT_EQ(ha.dwBytesRecorded, 0u);
  EXPECT_EQ(waveInUnprepareHeader(in, &ha, sizeof ha), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);

  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::memcpy(a.data(), samples.data(), 4096);
  ha.dwBufferLength = 4096;
  waveOutPrepareHeader(out, &ha, sizeof ha);
  ASSERT_EQ(waveOutWrite(out, &ha, sizeof ha), MMSYSERR_NOERROR);
  EXPECT_EQ(TakeReturned(MM_WOM_DONE, 1).front(), &ha);
  waveOutReset(out);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  std::ifstream written(Host("out.wav"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, CanonicalWav(samples.substr(0, 4096)));
}

TEST_F(WaveAudio, OpeningFailsWithATextWhenThereIsNoDeviceOrTheFormatDoesNotFit) {
  const WAVEFORMATEX f = Mono8();
  tw::WaveDeviceSetting none;
  none.kind = tw::WaveDeviceSetting::Kind::None;
  tw::SetWaveDevice(none);
  HWAVEIN in = reinterpret_cast<HWAVEIN>(1);
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NODRIVER);
  EXPECT_EQ(in, nullptr);
  wchar_t text[MAXERRORLENGTH];
  waveInGetErrorText(MMSYSERR_NODRIVER, text, MAXERRORLENGTH);
  EXPECT_EQ(std::wstring(text), L"There is no sound device.");

  // A file device whose input file is of another rate, or missing.
  std::string wav = CanonicalWav("abc");
  wav[24] = '\x22';  // 11042 Hz
  std::ofstream(Host("odd.wav"), std::ios::binary) << wav;
  tw::WaveDeviceSetting file;
  file.kind = tw::WaveDeviceSetting::Kind::File;
  file.inputFile = Wide(Host("odd.wav"));
  tw::SetWaveDevice(file);
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  // A chunk that runs past the file's end is refused, 0xFFFFFFFF bytes among them (padded it
  // once wrapped to nothing, and its body was read as the next chunk); samples that claim more
  // than the file holds (a recording whose length was never written) still open.
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const std::string canonical = CanonicalWav("abcd");
  const std::string head = canonical.substr(0, 36), data = canonical.substr(36);
  const struct {
    const char* name;
    std::string bytes;
    MMRESULT result;
  } chunks[] = {
      {"list-ffffffff.wav", head + "LIST" + le32(0xFFFFFFFFu) + data, WAVERR_BADFORMAT},
      {"list-past-end.wav", head + "LIST" + le32(100) + data, WAVERR_BADFORMAT},
      {"list.wav", head + "LIST" + le32(3) + "xyz" + std::string(1, '\0') + data, MMSYSERR_NOERROR},
      {"long-data.wav", head + "data" + le32(0xFFFFFFFFu) + "abcd", MMSYSERR_NOERROR},
  };
  for (const auto& c : chunks) {
    std::ofstream(Host(c.name), std::ios::binary) << c.bytes;
    file.inputFile = Wide(Host(c.name));
    tw::SetWaveDevice(file);
    in = nullptr;
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), c.result) << c.name;
    if (in) waveInClose(in);
  }
  file.inputFile = L"/nonexistent/x.wav";
  tw::SetWaveDevice(file);
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // ALSA with a PCM that does not exist.
  tw::WaveDeviceSetting alsa;
  alsa.alsaName = "no_such_pcm_device";
  tw::SetWaveDevice(alsa);
  HWAVEOUT out = nullptr;
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  WAVEFORMATEX bad = f;
  bad.wBitsPerSample = 12;
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
}

}  // namespace
