/*
 * Drives CSound through recording, playing, stopping and deleting a point's wave note, with files
 * standing in for the sound hardware. The fixture sends the device's input to in.wav and its
 * output to out.wav under a temporary root, so a test can write one side and compare the other
 * byte for byte. A test names the folder, then the point, and only then records or plays.
 * Recording and playing go on while the test thread polls, so a test that needs every sample waits
 * before it calls Stop. Failure messages are collected by the prompts member and checked there.
 */
#include "app/jobdata/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "platform/system/WaveAudio.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/FrameworkSession.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"

namespace {

using tw::jobdata::CSound;

// Builds the value from the highest byte down: the bytes 22 56 00 00 (hex) give 0x5622, which is
// 22050. The unsigned char cast keeps bytes from 0x80 up from being sign-extended into the higher
// bits. The string must hold at least at + 4 bytes.
std::uint32_t Le32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The braces list the characters one by one, so zero bytes stay in the string instead of ending
// it.
std::string Le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(std::uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A note in the older 56-byte layout, laid out field by field as the controller program wrote it.
std::string OldLayoutNote(const std::string& samples, bool sizesFilled) {
  // With sizesFilled false both size fields stay 0 while the samples still follow, as after a
  // recording that was cut off.
  const std::uint32_t data = sizesFilled ? static_cast<std::uint32_t>(samples.size()) : 0;
  std::string h;
  // The explicit lengths keep the embedded zero bytes, at which a plain literal would end. The
  // RIFF size counts everything except 8 bytes: 1000 samples make a file of 1056 bytes and a size
  // field of 1048.
  h += std::string("RIFF\0\0\0\0", 8);
  h += Le32(sizesFilled ? data + 48 : 0);
  h += std::string("WAVE\0", 5) + std::string("fmt \0", 5) + std::string(2, '\0');
  h += Le32(16) + Le16(1) + Le16(1) + Le32(11025) + Le32(11025) + Le16(1) + Le16(8);
  h += std::string("data\0\0\0\0", 8) + Le32(data);
  EXPECT_EQ(h.size(), 56u);
  return h + samples;
}

// Tests the condition before the deadline, so one that already holds succeeds at once. A timeout
// answers false, which lets the caller's assertion fail instead of hanging the run.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class VoiceNotes : public tw::testing::TempDeviceRoot {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
    TestApp();  // texts come through the application's resource library
  }
  void SetUp() override {
    TempDeviceRoot::SetUp();
    prompts.otherwise = 1;
    prompts.Start();
    Write("Job/.keep", "");
    UseFiles("in.wav", "out.wav");
  }
  // The wave device is set through a free function and would outlast the fixture, so it goes back
  // to a default setting before the temporary root is torn down.
  void TearDown() override {
    tw::SetWaveDevice({});
    prompts.Stop();
    TempDeviceRoot::TearDown();
  }
  // Only names the files; in.wav need not exist yet, and the tests that record write it
  // afterwards.
  void UseFiles(const std::string& in, const std::string& out) {
    tw::WaveDeviceSetting s;
    s.kind = tw::WaveDeviceSetting::Kind::File;
    s.inputFile = Wide(Host(in));
    s.outputFile = Wide(Host(out));
    tw::SetWaveDevice(s);
  }
  // Widens byte by byte, which is right for ASCII paths only.
  static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
  // Fits the 44-byte header only, not the 56-byte layout; substr throws if the file is shorter
  // than 44 bytes.
  std::string Samples(const std::string& wav) { return wav.substr(44); }
  // Plays the sound's file through the file device and answers the samples captured.
  std::string PlayBack(CSound& sound) {
    EXPECT_EQ(sound.Play(), 1);
    // Playing has to end by itself first, as an early Stop could cut the captured samples short.
    EXPECT_TRUE(WaitUntil([&] { return !sound.IsPlaying(); }));
    sound.Stop();
    return Samples(Read("out.wav"));
  }

  tw::testing::PromptKeys prompts;
};

TEST_F(VoiceNotes, TwoSecondNoteFromASoxToneIsAValidWaveFilePeersReadAndPlaysBackTheSameSamples) {
  int status = -1;
  tw::testing::RunTool("sox -n -r 11025 -c 1 -b 8 -e unsigned-integer '" + Host("in.wav") + "' synth 2 sine 440",
                       &status);
  ASSERT_EQ(status, 0);
  const std::string tone = Samples(Read("in.wav"));
  // Two seconds at 11025 one-byte samples each make 22050. The check also proves that sox wrote a
  // 44-byte header, which Samples takes for granted.
  ASSERT_EQ(tone.size(), 22050u);

  CSound sound;
  sound.SetFolder(L"\\Job");
  // Answers 0 because the point has no note yet; the tests that write the file first expect 1.
  EXPECT_EQ(sound.SetPointFile(L"1001"), 0);
  ASSERT_EQ(sound.Record(), 1);
  EXPECT_EQ(sound.Record(), 1);  // already recording
  // The input holds exactly 22050 samples, so the count comes to rest there and the equality
  // cannot be overshot.
  ASSERT_TRUE(WaitUntil([&] { return sound.RecordedBytes() == 22050; }));
  sound.Stop();
  EXPECT_FALSE(sound.IsRecording());
  EXPECT_EQ(sound.Exists(), 1);

  const std::string note = Read("Job/1001.wav");
  // 44 header bytes and 22050 samples; the RIFF size at offset 4 leaves out the first 8 bytes,
  // hence 22086.
  ASSERT_EQ(note.size(), 22094u);
  EXPECT_EQ(Le32At(note, 4), 22086u);
  EXPECT_EQ(Le32At(note, 40), 22050u);
  EXPECT_EQ(note.substr(8, 4), "WAVE");
  EXPECT_EQ(Samples(note), tone);

  const std::string soxi = tw::testing::RunTool("soxi '" + Host("Job/1001.wav") + "'", &status);
  EXPECT_EQ(status, 0) << soxi;
  EXPECT_NE(soxi.find("Channels       : 1"), std::string::npos) << soxi;
  EXPECT_NE(soxi.find("Sample Rate    : 11025"), std::string::npos) << soxi;
  EXPECT_NE(soxi.find("Precision      : 8-bit"), std::string::npos) << soxi;
  EXPECT_NE(soxi.find("22050 samples"), std::string::npos) << soxi;
  EXPECT_NE(soxi.find("8-bit Unsigned Integer PCM"), std::string::npos) << soxi;
  const std::string py = tw::testing::RunTool(
      "/usr/bin/python3 -c \"import wave,sys,hashlib; w=wave.open(sys.argv[1]); "
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), "
      "hashlib.sha1(w.readframes(w.getnframes())).hexdigest())\" '" +
          Host("Job/1001.wav") + "'",
      &status);
  EXPECT_EQ(status, 0) << py;
  // The four numbers and their spaces take 16 characters; what follows is the hash, printed the
  // same way as the one it is compared with below.
  EXPECT_EQ(py.substr(0, 16), "1 1 11025 22050 ") << py;
  const std::string toneSha = tw::testing::RunPeerTool(
      "/usr/bin/python3 -c \"import sys,hashlib; print(hashlib.sha1(sys.stdin.buffer.read()).hexdigest())\"", tone);
  EXPECT_EQ(py.substr(16), toneSha);

  EXPECT_EQ(PlayBack(sound), tone);
  EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(VoiceNotes, NotesInTheOlderLayoutAndCutOffRecordingsPlayEverySample) {
  struct Case {
    std::size_t samples;
    bool sizesFilled;
  };
  // One buffer, exactly two buffers, more than two; a recording cut off with its sizes still 0.
  for (const Case c : {Case{1000, true}, Case{2 * CSound::kBufferSize, true}, Case{40000, true}, Case{5000, false}}) {
    std::string samples;
    // 7 and 251 share no factor, so the values run through all of 0 to 250 before repeating (0, 7,
    // ... 245, then 1). Neighbouring samples differ, which makes a dropped or doubled one show up.
    for (std::size_t i = 0; i < c.samples; ++i) samples.push_back(static_cast<char>(i * 7 % 251));
    Write("Job/7.wav", OldLayoutNote(samples, c.sizesFilled));
    CSound sound;
    sound.SetFolder(L"\\Job");
    EXPECT_EQ(sound.SetPointFile(L"7"), 1);
    EXPECT_EQ(PlayBack(sound), samples) << c.samples;
  }
  // A canonical note cut off before its sizes were written plays to the end too.
  unsigned char header[44];
  // A data length of 0 in the header, with 3000 samples behind it: playback must go by the file's
  // real length.
  CSound::MakeHeader(header, 0);
  Write("Job/8.wav", std::string(reinterpret_cast<char*>(header), 44) + std::string(3000, 'x'));
  CSound sound;
  sound.SetFolder(L"\\Job");
  EXPECT_EQ(sound.SetPointFile(L"8"), 1);
  EXPECT_EQ(PlayBack(sound), std::string(3000, 'x'));
}

TEST_F(VoiceNotes, WithoutASoundDeviceRecordAndPlayFailWithTheirMessagesAndLeaveNothingRunning) {
  tw::WaveDeviceSetting none;
  none.kind = tw::WaveDeviceSetting::Kind::None;
  tw::SetWaveDevice(none);
  CSound sound;
  sound.SetFolder(L"\\Job");
  sound.SetPointFile(L"12");
  EXPECT_EQ(sound.Record(), 0);
  EXPECT_FALSE(sound.IsRecording());
  EXPECT_FALSE(Exists("Job/12.wav"));
  // A recording that cannot start leaves the point's earlier note as it was.
  Write("Job/11.wav", OldLayoutNote("earlier", true));
  sound.SetPointFile(L"11");
  EXPECT_EQ(sound.Record(), 0);
  EXPECT_EQ(Read("Job/11.wav"), OldLayoutNote("earlier", true));
  EXPECT_EQ(sound.Exists(), 1);
  sound.SetPointFile(L"12");
  Write("Job/12.wav", OldLayoutNote("abc", true));
  EXPECT_EQ(sound.Play(), 0);
  EXPECT_FALSE(sound.IsPlaying());
  // Two refused recordings and one refused playback, one message each.
  ASSERT_EQ(prompts.Messages().size(), 3u);
  for (const CString& notice : prompts.Messages()) EXPECT_EQ(notice, CString(L"There is no sound device."));
  // A file that is no note.
  Write("Job/13.wav", "not a sound");
  sound.SetPointFile(L"13");
  // The device is back, so the next failure can only come from the file's content.
  UseFiles("in.wav", "out.wav");
  EXPECT_EQ(sound.Play(), 0);
  ASSERT_EQ(prompts.Messages().size(), 4u);
  EXPECT_NE(std::wstring(prompts.Messages()[3].GetString()).find(L"cannot be played"), std::wstring::npos)
      << prompts.Messages()[3].GetString();
}

TEST_F(VoiceNotes, StopWaitsForEveryReturnedBufferAndAnotherPointStopsTheRecording) {
  std::string samples(50000, '\x90');
  // The size field is the 44-byte header less 8, plus the data: 50036 for a file of 50044 bytes.
  Write("in.wav", std::string("RIFF") + Le32(36 + 50000) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(11025) +
                      Le32(11025) + Le16(1) + Le16(8) + "data" + Le32(50000) + samples);
  CSound sound;
  sound.SetFolder(L"\\Job");
  // Stopped at once, again and again: the header always matches what was written.
  for (int i = 0; i < 40; ++i) {
    sound.SetPointFile(L"5");
    ASSERT_EQ(sound.Record(), 1);
    sound.Stop();
    const std::string note = Read("Job/5.wav");
    // Stop may come before any buffer has been filled, so a bare header is a valid result.
    ASSERT_GE(note.size(), 44u);
    EXPECT_EQ(Le32At(note, 40), note.size() - 44) << i;
    EXPECT_EQ(Le32At(note, 4), note.size() - 8) << i;
    // Whatever was captured must be the beginning of the input, however early the stop came.
    EXPECT_EQ(note.substr(44), samples.substr(0, note.size() - 44));
  }
  // The same point again keeps the recording; another point ends it.
  sound.SetPointFile(L"5");
  ASSERT_EQ(sound.Record(), 1);
  sound.SetPointFile(L"5");
  EXPECT_TRUE(sound.IsRecording());
  ASSERT_TRUE(WaitUntil([&] { return sound.RecordedBytes() == 50000; }));
  // No Stop is called here: changing the point must itself finish the header of note 5, which the
  // sizes below confirm.
  sound.SetPointFile(L"6");
  EXPECT_FALSE(sound.IsRecording());
  EXPECT_EQ(Read("Job/5.wav").size(), 50044u);
  EXPECT_EQ(Le32At(Read("Job/5.wav"), 40), 50000u);
  // Deleting the note.
  sound.SetPointFile(L"5");
  EXPECT_EQ(sound.Exists(), 1);
  EXPECT_EQ(sound.DeleteFile(), 1);
  EXPECT_EQ(sound.Exists(), 0);
  EXPECT_FALSE(Exists("Job/5.wav"));
}

}  // namespace
