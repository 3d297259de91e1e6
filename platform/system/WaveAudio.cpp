#include "platform/system/WaveAudio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"
#include "platform/system/LibraryByName.h"
#include "platform/system/Threads.h"

#ifndef TW_ALSA_LIBRARY
#define TW_ALSA_LIBRARY "libasound.so"
#endif

namespace {
// ALSA, loaded when a sound device is first opened: the program's start has no use for it.
TW_LIBRARY_BY_NAME(AlsaLibrary, TW_ALSA_LIBRARY, "sound (ALSA)")
// Set once the library could not be loaded: the error text then says why there is no device.
std::atomic<bool> gAlsaMissing{false};
}  // namespace

TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_open,
                      (snd_pcm_t * *pcm, const char* name, snd_pcm_stream_t stream, int mode),
                      (pcm, name, stream, mode))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_close, (snd_pcm_t * pcm), (pcm))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_prepare, (snd_pcm_t * pcm), (pcm))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_drop, (snd_pcm_t * pcm), (pcm))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), snd_pcm_sframes_t, snd_pcm_writei,
                      (snd_pcm_t * pcm, const void* buffer, snd_pcm_uframes_t size), (pcm, buffer, size))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), snd_pcm_sframes_t, snd_pcm_readi,
                      (snd_pcm_t * pcm, void* buffer, snd_pcm_uframes_t size), (pcm, buffer, size))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_recover, (snd_pcm_t * pcm, int err, int silent), (pcm, err, silent))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_pcm_set_params,
                      (snd_pcm_t * pcm, snd_pcm_format_t format, snd_pcm_access_t access, unsigned int channels,
                       unsigned int rate, int resample, unsigned int latency),
                      (pcm, format, access, channels, rate, resample, latency))
TW_FORWARD_TO_LIBRARY(AlsaLibrary(), int, snd_lib_error_set_handler, (snd_lib_error_handler_t handler), (handler))

namespace {

// ALSA writes its complaints to stderr; the caller reports the error number instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::mutex gSettingLock;
tw::WaveDeviceSetting gSetting;

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLe16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

std::FILE* OpenHostFile(const std::wstring& path, const char* mode) {
  if (path.empty()) return nullptr;
  std::string host;
  if (!tw::DevicePathToHost(path, host)) return nullptr;
  return std::fopen(host.c_str(), mode);
}

bool FormatSupported(const WAVEFORMATEX* f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 1000 &&
         f->nSamplesPerSec <= 192000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// Where the samples come from or go to.
class Backend {
 public:
  virtual ~Backend() = default;
  // Input: fills up to size bytes; answers the count, 0 at the end of the source. Output:
  // writes size bytes; answers false on failure. Either may be interrupted through stop.
  virtual std::size_t Read(char* data, std::size_t size, const std::atomic<bool>& stop) = 0;
  virtual bool Write(const char* data, std::size_t size, const std::atomic<bool>& stop) = 0;
  virtual void Drop() {}
};

// A WAV file read from its data chunk or written with a canonical 44-byte header.
class FileBackend : public Backend {
 public:
  ~FileBackend() override {
    if (!file_) return;
    if (writing_) {
      unsigned char size[4];
      PutLe32(size, static_cast<std::uint32_t>(written_));
      std::fseek(file_, 40, SEEK_SET);
      std::fwrite(size, 1, 4, file_);
      PutLe32(size, static_cast<std::uint32_t>(written_ + 36));
      std::fseek(file_, 4, SEEK_SET);
      std::fwrite(size, 1, 4, file_);
    }
    std::fclose(file_);
  }

  MMRESULT OpenInput(const std::wstring& path, const WAVEFORMATEX& want) {
    file_ = OpenHostFile(path, "rb");
    if (!file_) return MMSYSERR_BADDEVICEID;
    unsigned char head[12];
    if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4))
      return WAVERR_BADFORMAT;
    // The file's length: a chunk other than the samples must end within it.
    if (std::fseek(file_, 0, SEEK_END) != 0) return WAVERR_BADFORMAT;
    const long end = std::ftell(file_);
    if (end < 12 || std::fseek(file_, 12, SEEK_SET) != 0) return WAVERR_BADFORMAT;
    // Skips the rest of a chunk, its pad byte included (reckoned in 64 bits: a size of
    // 0xFFFFFFFF does not wrap to nothing); false when it would end past the file's end.
    auto skip = [&](std::uint64_t bytes) {
      const long at = std::ftell(file_);
      return at >= 0 && bytes <= static_cast<std::uint64_t>(end - at) &&
             std::fseek(file_, static_cast<long>(bytes), SEEK_CUR) == 0;
    };
    bool haveFormat = false;
    for (;;) {
      unsigned char chunk[8];
      if (std::fread(chunk, 1, 8, file_) != 8) return WAVERR_BADFORMAT;
      const std::uint32_t size = Le32(chunk + 4);
      const std::uint64_t padded = std::uint64_t{size} + (size & 1);
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        unsigned char fmt[16];
        if (size < 16 || std::fread(fmt, 1, 16, file_) != 16) return WAVERR_BADFORMAT;
        if (Le16(fmt) != want.wFormatTag || Le16(fmt + 2) != want.nChannels || Le32(fmt + 4) != want.nSamplesPerSec ||
            Le16(fmt + 14) != want.wBitsPerSample)
          return WAVERR_BADFORMAT;
        haveFormat = true;
        if (!skip(padded - 16)) return WAVERR_BADFORMAT;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        // The samples may claim more than the file holds (a recording whose length was never
        // written): they are read up to the file's end.
        if (!haveFormat) return WAVERR_BADFORMAT;
        left_ = size;
        return MMSYSERR_NOERROR;
      } else if (!skip(padded)) {
        return WAVERR_BADFORMAT;
      }
    }
  }

  MMRESULT OpenOutput(const std::wstring& path, const WAVEFORMATEX& f) {
    file_ = OpenHostFile(path, "wb");
    if (!file_) return MMSYSERR_BADDEVICEID;
    writing_ = true;
    unsigned char h[44] = {};
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, WAVE_FORMAT_PCM);
    PutLe16(h + 22, f.nChannels);
    PutLe32(h + 24, f.nSamplesPerSec);
    PutLe32(h + 28, f.nSamplesPerSec * f.nBlockAlign);
    PutLe16(h + 32, f.nBlockAlign);
    PutLe16(h + 34, f.wBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    return std::fwrite(h, 1, 44, file_) == 44 ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }

  std::size_t Read(char* data, std::size_t size, const std::atomic<bool>&) override {
    const std::size_t n = std::fread(data, 1, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)), file_);
    left_ -= n;
    return n;
  }
  bool Write(const char* data, std::size_t size, const std::atomic<bool>&) override {
    if (std::fwrite(data, 1, size, file_) != size) return false;
    written_ += size;
    std::fflush(file_);
    return true;
  }

 private:
  std::FILE* file_ = nullptr;
  bool writing_ = false;
  std::uint64_t left_ = 0;
  std::uint64_t written_ = 0;
};

class AlsaBackend : public Backend {
 public:
  ~AlsaBackend() override {
    if (pcm_) snd_pcm_close(pcm_);
  }
  MMRESULT Open(const std::string& name, bool capture, const WAVEFORMATEX& f) {
    if (snd_pcm_open(&pcm_, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm_ = nullptr;
      return MMSYSERR_BADDEVICEID;
    }
    const snd_pcm_format_t format = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // Half a second of latency: the device runs in periods of about 1/8 s, so a reset is
    // answered within that.
    if (snd_pcm_set_params(pcm_, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSamplesPerSec, 1, 500000) < 0)
      return WAVERR_BADFORMAT;
    frame_ = f.nBlockAlign;
    chunk_ = std::max<std::size_t>(f.nSamplesPerSec / 16, 64);
    capture_ = capture;
    if (capture) snd_pcm_prepare(pcm_);
    return MMSYSERR_NOERROR;
  }
  std::size_t Read(char* data, std::size_t size, const std::atomic<bool>& stop) override {
    std::size_t done = 0;
    while (done + frame_ <= size && !stop) {
      const snd_pcm_uframes_t want = std::min<snd_pcm_uframes_t>(chunk_, (size - done) / frame_);
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, data + done, want);
      if (got < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) break;
        continue;
      }
      done += static_cast<std::size_t>(got) * frame_;
    }
    // A capture device never ends; a short answer means it failed or was stopped.
    return done;
  }
  bool Write(const char* data, std::size_t size, const std::atomic<bool>& stop) override {
    std::size_t done = 0;
    while (done + frame_ <= size && !stop) {
      const snd_pcm_uframes_t want = std::min<snd_pcm_uframes_t>(chunk_, (size - done) / frame_);
      const snd_pcm_sframes_t put = snd_pcm_writei(pcm_, data + done, want);
      if (put < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(put), 1) < 0) return false;
        continue;
      }
      done += static_cast<std::size_t>(put) * frame_;
    }
    return true;
  }
  void Drop() override {
    if (!pcm_) return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
  }
  bool capture() const { return capture_; }

 private:
  snd_pcm_t* pcm_ = nullptr;
  std::size_t frame_ = 1;
  std::size_t chunk_ = 512;
  bool capture_ = false;
};

// One open device: the buffers queued to it and the pump thread that moves them.
struct WaveDevice {
  bool input = false;
  std::unique_ptr<Backend> backend;
  DWORD thread = 0;  // reporting thread, 0 for none
  bool alsa = false;

  std::mutex lock;
  std::condition_variable changed;
  std::deque<WAVEHDR*> queue;
  WAVEHDR* current = nullptr;  // the buffer the pump works on, outside the lock
  bool started = false;        // input: the device takes samples
  bool exhausted = false;      // input: the source has ended
  bool closing = false;
  std::atomic<bool> interrupt{false};
  std::thread pump;

  void Return(WAVEHDR* h) {
    // The caller may poll WHDR_DONE from its own thread while the buffer is played.
    __atomic_store_n(&h->dwFlags, (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
    if (thread)
      PostThreadMessage(thread, input ? MM_WIM_DATA : MM_WOM_DONE, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(h));
  }

  void Run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      // No buffer is taken while a reset is waiting for the pump to let go.
      changed.wait(hold,
                   [&] { return closing || (!interrupt && !queue.empty() && (!input || (started && !exhausted))); });
      if (closing) return;
      current = queue.front();
      queue.pop_front();
      hold.unlock();
      if (input) {
        // Fill the buffer; a short fill means the source ended or a reset came.
        DWORD& got = current->dwBytesRecorded;
        while (got < current->dwBufferLength && !interrupt) {
          const std::size_t n = backend->Read(current->lpData + got, current->dwBufferLength - got, interrupt);
          if (n == 0) break;
          got += static_cast<DWORD>(n);
        }
        hold.lock();
        if (got < current->dwBufferLength && !interrupt) exhausted = true;
        // A buffer interrupted with nothing in it goes back with the rest at the reset.
        if (got == 0 && interrupt) {
          queue.push_front(current);
        } else {
          Return(current);
        }
      } else {
        backend->Write(current->lpData, current->dwBufferLength, interrupt);
        hold.lock();
        Return(current);
      }
      current = nullptr;
      changed.notify_all();
    }
  }

  MMRESULT Reset() {
    interrupt = true;
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return current == nullptr; });
    if (input) started = false;
    if (backend) backend->Drop();
    while (!queue.empty()) {
      WAVEHDR* h = queue.front();
      queue.pop_front();
      Return(h);
    }
    interrupt = false;
    changed.notify_all();
    return MMSYSERR_NOERROR;
  }

  MMRESULT Close() {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (current || !queue.empty()) return WAVERR_STILLPLAYING;
      closing = true;
    }
    changed.notify_all();
    if (pump.joinable()) pump.join();
    return MMSYSERR_NOERROR;
  }
};

std::mutex gDevicesLock;
std::vector<WaveDevice*> gDevices;

WaveDevice* Find(void* handle, bool input) {
  std::lock_guard<std::mutex> hold(gDevicesLock);
  for (WaveDevice* d : gDevices)
    if (d == handle && d->input == input) return d;
  return nullptr;
}

MMRESULT Open(WaveDevice** out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags,
              bool input) {
  if (!out) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if ((flags & ~CALLBACK_THREAD) != 0) return MMSYSERR_INVALFLAG;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  const tw::WaveDeviceSetting setting = tw::GetWaveDevice();
  auto device = std::make_unique<WaveDevice>();
  device->input = input;
  device->thread = (flags & CALLBACK_THREAD) ? static_cast<DWORD>(callback) : 0;
  switch (setting.kind) {
    case tw::WaveDeviceSetting::Kind::None: return MMSYSERR_NODRIVER;
    case tw::WaveDeviceSetting::Kind::File: {
      auto file = std::make_unique<FileBackend>();
      const MMRESULT r =
          input ? file->OpenInput(setting.inputFile, *format) : file->OpenOutput(setting.outputFile, *format);
      if (r != MMSYSERR_NOERROR) return r;
      device->backend = std::move(file);
      break;
    }
    case tw::WaveDeviceSetting::Kind::Alsa: {
      if (!AlsaLibrary().Load()) {
        gAlsaMissing = true;
        return MMSYSERR_NODRIVER;
      }
      snd_lib_error_set_handler(QuietAlsa);
      auto alsa = std::make_unique<AlsaBackend>();
      const MMRESULT r = alsa->Open(setting.alsaName, input, *format);
      if (r != MMSYSERR_NOERROR) return r;
      device->backend = std::move(alsa);
      device->alsa = true;
      break;
    }
  }
  WaveDevice* d = device.release();
  d->pump = std::thread([d] { d->Run(); });
  {
    std::lock_guard<std::mutex> hold(gDevicesLock);
    gDevices.push_back(d);
  }
  *out = d;
  return MMSYSERR_NOERROR;
}

MMRESULT CloseDevice(WaveDevice* d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  const MMRESULT r = d->Close();
  if (r != MMSYSERR_NOERROR) return r;
  {
    std::lock_guard<std::mutex> hold(gDevicesLock);
    gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), d), gDevices.end());
  }
  delete d;
  return MMSYSERR_NOERROR;
}

MMRESULT Prepare(WaveDevice* d, WAVEHDR* h, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR) || !h->lpData) return MMSYSERR_INVALPARAM;
  h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(WaveDevice* d, WAVEHDR* h, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  h->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Queue(WaveDevice* d, WAVEHDR* h, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  {
    std::lock_guard<std::mutex> hold(d->lock);
    if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (d->input) h->dwBytesRecorded = 0;
    d->queue.push_back(h);
  }
  d->changed.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT ErrorText(MMRESULT error, LPWSTR text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const wchar_t* words = L"An undefined error occurred.";
  switch (error) {
    case MMSYSERR_NOERROR: words = L"The command completed successfully."; break;
    case MMSYSERR_BADDEVICEID:
      words = L"The sound device cannot be opened: no such device, or the device is not available.";
      break;
    case MMSYSERR_ALLOCATED: words = L"The sound device is already in use."; break;
    case MMSYSERR_INVALHANDLE: words = L"The sound device handle is not valid."; break;
    case MMSYSERR_NODRIVER:
      words = gAlsaMissing ? L"There is no sound device: the sound library (ALSA) cannot be loaded."
                           : L"There is no sound device.";
      break;
    case MMSYSERR_NOMEM: words = L"Not enough memory for the sound device."; break;
    case MMSYSERR_INVALFLAG:
    case MMSYSERR_INVALPARAM: words = L"A parameter passed to the sound device is not valid."; break;
    case WAVERR_BADFORMAT: words = L"The sound device does not support this sound format."; break;
    case WAVERR_STILLPLAYING: words = L"The sound device still holds buffers."; break;
    case WAVERR_UNPREPARED: words = L"The sound buffer was not prepared."; break;
    default: break;
  }
  const std::size_t n = std::min<std::size_t>(std::wcslen(words), size - 1);
  std::wmemcpy(text, words, n);
  text[n] = L'\0';
  return MMSYSERR_NOERROR;
}

WaveDevice* In(HWAVEIN h) { return Find(h, true); }
WaveDevice* Out(HWAVEOUT h) { return Find(h, false); }

}  // namespace

namespace tw {

void SetWaveDevice(const WaveDeviceSetting& setting) {
  std::lock_guard<std::mutex> hold(gSettingLock);
  gSetting = setting;
}

WaveDeviceSetting GetWaveDevice() {
  std::lock_guard<std::mutex> hold(gSettingLock);
  return gSetting;
}

}  // namespace tw

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags) {
  WaveDevice* d = nullptr;
  const MMRESULT r = Open(&d, deviceId, format, callback, flags, true);
  if (device) *device = reinterpret_cast<HWAVEIN>(d);
  return r;
}
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) { return Prepare(In(device), header, size); }
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return Unprepare(In(device), header, size);
}
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) { return Queue(In(device), header, size); }
MMRESULT waveInStart(HWAVEIN device) {
  WaveDevice* d = In(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(d->lock);
    d->started = true;
  }
  d->changed.notify_all();
  return MMSYSERR_NOERROR;
}
MMRESULT waveInReset(HWAVEIN device) {
  WaveDevice* d = In(device);
  return d ? d->Reset() : MMSYSERR_INVALHANDLE;
}
MMRESULT waveInClose(HWAVEIN device) { return CloseDevice(In(device)); }
MMRESULT waveInGetErrorText(MMRESULT error, LPWSTR text, UINT size) { return ErrorText(error, text, size); }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
  WaveDevice* d = nullptr;
  const MMRESULT r = Open(&d, deviceId, format, callback, flags, false);
  if (device) *device = reinterpret_cast<HWAVEOUT>(d);
  return r;
}
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return Prepare(Out(device), header, size);
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return Unprepare(Out(device), header, size);
}
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) { return Queue(Out(device), header, size); }
MMRESULT waveOutReset(HWAVEOUT device) {
  WaveDevice* d = Out(device);
  return d ? d->Reset() : MMSYSERR_INVALHANDLE;
}
MMRESULT waveOutClose(HWAVEOUT device) { return CloseDevice(Out(device)); }
MMRESULT waveOutGetErrorText(MMRESULT error, LPWSTR text, UINT size) { return ErrorText(error, text, size); }
