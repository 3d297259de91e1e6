#pragma once
// The voice note of a job point: one sound file per point in the job folder, recorded from the
// sound device as 8-bit mono PCM at 11025 samples per second and played back, on a worker
// thread of the object so that the user interface stays responsive.
//
// Notes are written as canonical 44-byte RIFF/WAVE files. Playback also reads the 56-byte
// layout older controller programs wrote (each tag followed by a zero byte and padding to four
// bytes), and plays everything after the header to the end of the file, so a note whose
// recording was cut off (size fields 0) still plays.
//
// Each recording or playback has its own worker and its own unnamed stop event. The worker
// alone moves buffers between the device and the file, and alone closes the device and the
// file: Stop asks it to end and waits until it has written every buffer the device returned
// and rewritten the header; only atomics are shared between the threads.

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

namespace tw::jobdata {

class CSound {
 public:
  static constexpr DWORD kBufferSize = 16384;
  static constexpr DWORD kSampleRate = 11025;
  // How long Stop waits for the worker to finish the file before it reports.
  static constexpr DWORD kStopTimeoutMs = 5000;

  CSound();
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  void SetFolder(const CString& folder);
  void SetFile(const CString& fileName);
  int SetPointFile(const CString& pointName);
  int FileExists() const;
  int DeleteFile();
  int Record();
  int Play();
  void Stop();

  const CString& GetPath() const { return path_; }
  int Exists() const { return exists_; }
  bool IsRecording() const { return recording_; }
  bool IsPlaying() const { return playing_; }
  // Sample bytes written to the running (or last) recording.
  std::uint32_t RecordedBytes() const { return dataSize_; }

  // The header of a stopped note of `dataBytes` samples (44 bytes).
  static void MakeHeader(unsigned char* header, std::uint32_t dataBytes);
  // Where the samples of a note file begin (44, 56 or past further chunks); 0 when the bytes
  // are not a note this program can play. The format is returned through the arguments.
  static std::size_t SampleOffset(const unsigned char* bytes, std::size_t size, WORD& channels, DWORD& rate,
                                  WORD& bits);

 private:
  struct Worker;
  static DWORD RunWorker(void* arg);
  bool Busy();
  void ShowError(int title, const CString& text);

  CString path_;
  CString folder_;
  int exists_ = 0;
  char* buffers_[2] = {nullptr, nullptr};
  Worker* worker_ = nullptr;  // the running (or not yet joined) recording or playback
  std::atomic<bool> recording_{false};
  std::atomic<bool> playing_{false};
  std::atomic<std::uint32_t> dataSize_{0};
};

}  // namespace tw::jobdata
