#include "app/jobdata/Sound.h"

#include <cstring>
#include <new>
#include <string>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PointAttachments.h"
#include "app/jobdata/PromptCalls.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"
#include "platform/system/WaveAudio.h"
#include "tools/base/LoadStr.h"

namespace tw::jobdata {

namespace {

// Posted by the worker to itself after the device reset: every buffer the reset returned is
// queued before it.
constexpr UINT kDrained = WM_USER + 0x155;
// Posted to a playback's worker once its buffers are filled: the worker hands them to the
// device itself, so that a buffer the device returns is refilled only after every buffer
// before it has been queued (the samples reach the device in the file's order).
constexpr UINT kStartPlaying = WM_USER + 0x156;

void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLe16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

CString DeviceErrorText(MMRESULT error, bool input) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (input) waveInGetErrorText(error, text, MAXERRORLENGTH);
  else waveOutGetErrorText(error, text, MAXERRORLENGTH);
  return CString(text);
}

}  // namespace

// One recording or playback. The user-interface thread fills it before the device starts;
// from then on only the worker touches the device, the file and the buffer headers.
struct CSound::Worker {
  CSound* owner = nullptr;
  bool input = false;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  HANDLE stop = nullptr;  // unnamed, this recording's or playback's own
  std::atomic<bool> armed{false};
  HWAVEIN in = nullptr;
  HWAVEOUT out = nullptr;
  std::FILE* file = nullptr;
  WAVEHDR headers[2];
  std::atomic<int> outstanding{0};  // buffers the device holds
  bool stopping = false;

  bool Ours(const WAVEHDR* h) const {
    return (h == &headers[0] || h == &headers[1]) && h->dwUser == reinterpret_cast<DWORD_PTR>(h);
  }

  // Ends the transfer: the device closed, the header rewritten, the file closed.
  void Finish() {
    for (WAVEHDR& h : headers) {
      if (input) waveInUnprepareHeader(in, &h, sizeof h);
      else waveOutUnprepareHeader(out, &h, sizeof h);
    }
    if (input) waveInClose(in);
    else waveOutClose(out);
    in = nullptr;
    out = nullptr;
    if (file) {
      if (input) {
        unsigned char header[44];
        MakeHeader(header, owner->dataSize_);
        std::fflush(file);
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof header, file);
      }
      std::fclose(file);
      file = nullptr;
    }
    if (input) owner->recording_ = false;
    else owner->playing_ = false;
  }

  void BeginStop() {
    if (stopping) return;
    stopping = true;
    if (input) waveInReset(in);
    else waveOutReset(out);
    PostThreadMessage(threadId, kDrained, 0, 0);
  }

  // Answers false when the worker has finished.
  bool Handle(const MSG& msg) {
    if (msg.message == kDrained) {
      Finish();
      return false;
    }
    if (msg.message == kStartPlaying && !input) {
      if (stopping) return true;  // stopped before it started: the drain ends it
      const int queued = outstanding;
      for (int i = 0; i < queued; ++i)
        if (waveOutWrite(out, &headers[i], sizeof headers[i]) != MMSYSERR_NOERROR && --outstanding == 0) {
          Finish();
          return false;
        }
      return true;
    }
    if (msg.message == MM_WIM_DATA && input) {
      auto* h = reinterpret_cast<WAVEHDR*>(msg.lParam);
      if (!Ours(h)) return true;
      --outstanding;
      if (h->dwBytesRecorded > 0 && file) {
        const std::size_t n = std::fwrite(h->lpData, 1, h->dwBytesRecorded, file);
        owner->dataSize_ += static_cast<std::uint32_t>(n);
      }
      if (!stopping && h->dwBytesRecorded > 0 && waveInAddBuffer(in, h, sizeof *h) == MMSYSERR_NOERROR) ++outstanding;
      return true;
    }
    if (msg.message == MM_WOM_DONE && !input) {
      auto* h = reinterpret_cast<WAVEHDR*>(msg.lParam);
      if (!Ours(h)) return true;
      --outstanding;
      if (!stopping) {
        const std::size_t n = std::fread(h->lpData, 1, kBufferSize, file);
        h->dwBufferLength = static_cast<DWORD>(n);
        if (n > 0 && waveOutWrite(out, h, sizeof *h) == MMSYSERR_NOERROR) ++outstanding;
      }
      // The end of the file: done once the other buffer has played too.
      if (!stopping && outstanding == 0) {
        Finish();
        return false;
      }
    }
    return true;
  }

  void Run() {
    for (;;) {
      const DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLPOSTMESSAGE);
      if (r == WAIT_OBJECT_0) {
        if (!armed) return;  // the device never opened: nothing to finish
        BeginStop();
        continue;
      }
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!Handle(msg)) return;
    }
  }
};

DWORD CSound::RunWorker(void* arg) {
  static_cast<Worker*>(arg)->Run();
  return 0;
}

CSound::CSound() {
  for (char*& b : buffers_) b = new (std::nothrow) char[kBufferSize];
}

CSound::~CSound() {
  Stop();
  if (worker_) {
    // Stop timed out: the buffers stay until the worker has let them go.
    tw::JoinThread(worker_->thread, INFINITE);
    CloseHandle(worker_->thread);
    CloseHandle(worker_->stop);
    delete worker_;
    worker_ = nullptr;
  }
  for (char*& b : buffers_) {
    delete[] b;
    b = nullptr;
  }
}

void CSound::MakeHeader(unsigned char* h, std::uint32_t dataBytes) {
  std::memset(h, 0, 44);
  std::memcpy(h, "RIFF", 4);
  PutLe32(h + 4, dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, WAVE_FORMAT_PCM);
  PutLe16(h + 22, 1);
  PutLe32(h + 24, kSampleRate);
  PutLe32(h + 28, kSampleRate);
  PutLe16(h + 32, 1);
  PutLe16(h + 34, 8);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataBytes);
}

std::size_t CSound::SampleOffset(const unsigned char* b, std::size_t size, WORD& channels, DWORD& rate, WORD& bits) {
  if (size < 44 || std::memcmp(b, "RIFF", 4) != 0) return 0;
  // The older layout: "RIFF\0" + pad, size, "WAVE\0", "fmt \0" + pad, 16, format, "data\0" + pad, size.
  if (size >= 56 && b[4] == 0 && std::memcmp(b + 12, "WAVE", 4) == 0 && b[16] == 0 &&
      std::memcmp(b + 17, "fmt ", 4) == 0 && std::memcmp(b + 44, "data", 4) == 0) {
    if (Le16(b + 28) != WAVE_FORMAT_PCM) return 0;
    channels = Le16(b + 30);
    rate = Le32(b + 32);
    bits = Le16(b + 42);
    return 56;
  }
  if (std::memcmp(b + 8, "WAVE", 4) != 0) return 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint32_t chunk = Le32(b + at + 4);
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      if (chunk < 16 || at + 24 > size || Le16(b + at + 8) != WAVE_FORMAT_PCM) return 0;
      channels = Le16(b + at + 10);
      rate = Le32(b + at + 12);
      bits = Le16(b + at + 22);
      haveFormat = true;
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      return haveFormat ? at + 8 : 0;
    }
    at += 8 + static_cast<std::size_t>(chunk) + (chunk & 1);
  }
  return 0;
}

void CSound::ShowError(int title, const CString& text) { tw::jobdata::prompts::ShowNotice(CLoadStr(title), text); }

void CSound::SetFolder(const CString& folder) {
  folder_ = folder;
  path_.Empty();
}

void CSound::SetFile(const CString& fileName) {
  std::wstring joined;
  CString path;
  if (!folder_.IsEmpty() && tw::SafeJoin(folder_.GetString(), fileName.GetString(), joined)) path = joined.c_str();
  if (path == path_) return;
  Stop();
  path_ = path;
  exists_ = (!path_.IsEmpty() && tw::FileExists(path_.GetString())) ? 1 : 0;
}

int CSound::SetPointFile(const CString& pointName) {
  CString path;
  if (folder_.IsEmpty() || pointName.IsEmpty()) return 0;
  if (!AttachmentPath(folder_, pointName, Attachment::VoiceNote, path)) return 0;
  if (path != path_) {
    Stop();
    path_ = path;
    exists_ = tw::FileExists(path_.GetString()) ? 1 : 0;
  }
  return exists_;
}

int CSound::FileExists() const { return (!path_.IsEmpty() && tw::FileExists(path_.GetString())) ? 1 : 0; }

int CSound::DeleteFile() {
  Stop();
  const BOOL done = path_.IsEmpty() ? FALSE : ::DeleteFile(path_.GetString());
  exists_ = 0;
  return done ? 1 : 0;
}

bool CSound::Busy() {
  if (!worker_) return false;
  // A worker that Stop gave up on, or a playback that ended by itself, is collected here.
  if (!tw::JoinThread(worker_->thread, 0)) return true;
  CloseHandle(worker_->thread);
  CloseHandle(worker_->stop);
  delete worker_;
  worker_ = nullptr;
  return false;
}

int CSound::Record() {
  if (recording_) return 1;
  if (playing_) Stop();
  if (!buffers_[0] || !buffers_[1] || Busy()) {
    ShowError(24434, CLoadStr(24435));
    return 0;
  }
  if (path_.IsEmpty()) {
    CString text;
    text.Format(L"%s %s", CLoadStr(24437).GetString(), path_.GetString());
    ShowError(24436, text);
    return 0;
  }
  // The device is opened before the file is created, so a device that cannot record leaves
  // the point's earlier note as it was.
  auto* w = new Worker;
  w->owner = this;
  w->input = true;
  w->stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  w->thread = CreateThread(nullptr, 0, RunWorker, w, 0, &w->threadId);
  worker_ = w;
  auto endWorker = [&] {
    SetEvent(w->stop);
    tw::JoinThread(w->thread, INFINITE);
    Busy();
  };
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.nAvgBytesPerSec = kSampleRate;
  format.nBlockAlign = 1;
  format.wBitsPerSample = 8;
  const MMRESULT r = waveInOpen(&w->in, WAVE_MAPPER, &format, w->threadId, 0, CALLBACK_THREAD);
  if (r != MMSYSERR_NOERROR) {
    endWorker();
    ShowError(24438, DeviceErrorText(r, true));
    return 0;
  }
  std::FILE* file = _wfopen(path_.GetString(), L"wb");
  unsigned char header[44];
  MakeHeader(header, 0);
  if (!file || std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    if (file) std::fclose(file);
    waveInClose(w->in);
    endWorker();
    CString text;
    text.Format(L"%s %s", CLoadStr(24437).GetString(), path_.GetString());
    ShowError(24436, text);
    return 0;
  }
  dataSize_ = 0;
  w->file = file;
  for (int i = 0; i < 2; ++i) {
    WAVEHDR& h = w->headers[i];
    h.lpData = buffers_[i];
    h.dwBufferLength = kBufferSize;
    h.dwBytesRecorded = 0;
    h.dwUser = reinterpret_cast<DWORD_PTR>(&h);
    h.dwFlags = 0;
    h.dwLoops = 1;
    waveInPrepareHeader(w->in, &h, sizeof h);
    if (waveInAddBuffer(w->in, &h, sizeof h) == MMSYSERR_NOERROR) ++w->outstanding;
  }
  recording_ = true;
  w->armed = true;
  waveInStart(w->in);
  return 1;
}

int CSound::Play() {
  if (playing_) return 1;
  if (recording_) Stop();
  if (!buffers_[0] || !buffers_[1] || Busy()) {
    ShowError(24429, CLoadStr(24430));
    return 0;
  }
  std::FILE* file = path_.IsEmpty() ? nullptr : _wfopen(path_.GetString(), L"rb");
  unsigned char head[4096];
  const std::size_t got = file ? std::fread(head, 1, sizeof head, file) : 0;
  WORD channels = 0, bits = 0;
  DWORD rate = 0;
  const std::size_t offset = SampleOffset(head, got, channels, rate, bits);
  if (!file || offset == 0 || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    if (file) std::fclose(file);
    CString text;
    text.Format(L"%s %s", CLoadStr(24432).GetString(), path_.GetString());
    ShowError(24431, text);
    return 0;
  }
  auto* w = new Worker;
  w->owner = this;
  w->input = false;
  w->file = file;
  w->stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  w->thread = CreateThread(nullptr, 0, RunWorker, w, 0, &w->threadId);
  worker_ = w;
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  const MMRESULT r = waveOutOpen(&w->out, WAVE_MAPPER, &format, w->threadId, 0, CALLBACK_THREAD);
  if (r != MMSYSERR_NOERROR) {
    SetEvent(w->stop);
    tw::JoinThread(w->thread, INFINITE);
    Busy();
    std::fclose(file);
    ShowError(24433, DeviceErrorText(r, false));
    return 0;
  }
  // Both buffers are filled before the first goes to the device: from then on only the
  // worker reads the file, and the worker queues them.
  int queued = 0;
  for (int i = 0; i < 2; ++i) {
    WAVEHDR& h = w->headers[i];
    h.lpData = buffers_[i];
    h.dwBufferLength = static_cast<DWORD>(std::fread(buffers_[i], 1, kBufferSize, file));
    h.dwUser = reinterpret_cast<DWORD_PTR>(&h);
    h.dwFlags = 0;
    h.dwLoops = 1;
    waveOutPrepareHeader(w->out, &h, sizeof h);
    // The first buffer always goes (an empty note ends when it returns); the second when it holds data.
    if (i == 0 || h.dwBufferLength > 0) ++queued;
  }
  w->outstanding = queued;
  w->armed = true;
  playing_ = true;
  PostThreadMessage(w->threadId, kStartPlaying, 0, 0);
  return 1;
}

void CSound::Stop() {
  if (!worker_) return;
  const bool wasRecording = worker_->input;
  SetEvent(worker_->stop);
  if (!tw::JoinThread(worker_->thread, kStopTimeoutMs)) {
    // The worker still holds the file: it finishes it on its own; the object keeps the
    // buffers until it has.
    ShowError(wasRecording ? 24440 : 24443, CLoadStr(wasRecording ? 24441 : 24444));
    return;
  }
  Busy();
  if (wasRecording) exists_ = 1;
}

}  // namespace tw::jobdata
