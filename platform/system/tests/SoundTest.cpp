// The program's sounds: a wave plays through the wave output (captured by the file device),
// without waiting; a missing or unreadable wave, or no device, stays silent with a trace line;
// an installed player takes every wave; the program's end waits for a wave still playing.

#include "platform/system/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/Process.h"
#include "platform/system/TextCodec.h"
#include "platform/system/WaveAudio.h"
#include "testing/TempDeviceRoot.h"

namespace {

std::string Wav(const std::string& samples) {
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(11025) +
         le32(11025) + std::string("\x01\x00\x08\x00", 4) + "data" + le32(samples.size()) + samples;
}

class Sound : public tw::testing::TempDir {
 protected:
  void TearDown() override {
    tw::SetWaveDevice({});
    tw::SetWavePlayer(nullptr);
    TempDir::TearDown();
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

}  // namespace

TEST_F(Sound, AWavePlaysThroughTheWaveOutput) {
  tw::WaveDeviceSetting file;
  file.kind = tw::WaveDeviceSetting::Kind::File;
  const std::string path = Host("out.wav");
  file.outputFile = std::wstring(path.begin(), path.end());
  tw::SetWaveDevice(file);
  std::string samples(1200, '\x90');
  const std::string wave = Wav(samples);
  tw::PlayWave(76, &wave);
  std::string out;
  for (int i = 0; i < 300 && out.find(samples) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    out = ReadFile(Host("out.wav"));
  }
  EXPECT_NE(out.find(samples), std::string::npos);
}

TEST_F(Sound, MissingBrokenAndDevicelessWavesAreSilentAndTraced) {
  tw::WaveDeviceSetting none;
  none.kind = tw::WaveDeviceSetting::Kind::None;
  tw::SetWaveDevice(none);
  const std::string wave = Wav(std::string(100, '\x80'));
  const std::string broken = "RIFF\x10\x00\x00\x00WAVEdata\xff\xff\xff\x7f";
  tw::PlayWave(65, nullptr);
  tw::PlayWave(66, &broken);
  tw::PlayWave(67, &wave);
  std::string trace;
  for (int i = 0; i < 300 && trace.find("wave 67") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    trace = tw::SoundTrace();
  }
  for (int i = 0; i < 300 && trace.find("wave 66") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    trace = tw::SoundTrace();
  }
  EXPECT_NE(trace.find("wave 65: missing"), std::string::npos);
  EXPECT_NE(trace.find("wave 66: not a PCM wave"), std::string::npos);
  EXPECT_NE(trace.find("wave 67: no sound device"), std::string::npos);
}

TEST_F(Sound, AnInstalledPlayerTakesEveryWave) {
  std::vector<UINT> played;
  tw::SetWavePlayer([&](UINT id, const std::string*) { played.push_back(id); });
  tw::PlayWave(76, nullptr);
  tw::PlayWave(65, nullptr);
  EXPECT_EQ(played, (std::vector<UINT>{76, 65}));
}

// A second program starts a wave through the file device and ends at once: the wave is written
// whole and its device closed (the file's sizes filled in) before the program has ended.
TEST_F(Sound, TheProgramsEndWaitsForAWaveStillPlaying) {
  HANDLE p = tw::StartProcess(tw::Utf8ToWide(TW_SYSTEM_TEST_HELPER), {L"play", tw::Utf8ToWide(Host("end.wav"))});
  ASSERT_NE(p, nullptr);
  DWORD code = 1;
  EXPECT_TRUE(tw::WaitForProcess(p, 30000, &code));
  CloseHandle(p);
  EXPECT_EQ(code, 0u);
  const std::string out = ReadFile(Host("end.wav"));
  const std::size_t samples = 20000;
  ASSERT_EQ(out.size(), 44 + samples);
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(out[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(out[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(out[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(out[at + 3])) << 24;
  };
  EXPECT_EQ(le32(4), 36 + samples);
  EXPECT_EQ(le32(40), samples);
  EXPECT_EQ(out.substr(44), std::string(samples, '\x90'));
}
