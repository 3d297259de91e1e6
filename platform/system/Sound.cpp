#include "platform/system/Sound.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/system/WaveAudio.h"

namespace tw {
namespace {

// Never destroyed: a sound still playing at the program's end may trace after static
// destruction has begun.
struct SoundState {
  std::mutex lock;
  WavePlayer player;
  std::deque<std::string> trace;
};
SoundState& State() {
  static SoundState* state = new SoundState;
  return *state;
}

void Trace(const std::string& line) {
  SoundState& s = State();
  std::lock_guard<std::mutex> l(s.lock);
  s.trace.push_back(line);
  while (s.trace.size() > 50) s.trace.pop_front();
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The format and the samples of a PCM wave; false for anything else.
bool ReadWave(const std::string& b, WAVEFORMATEX& fmt, std::string& samples) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  bool haveFmt = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    if (size > b.size() - body) return false;
    if (id == "fmt " && size >= 16) {
      fmt.wFormatTag = Le16(b, body);
      fmt.nChannels = Le16(b, body + 2);
      fmt.nSamplesPerSec = Le32(b, body + 4);
      fmt.nAvgBytesPerSec = Le32(b, body + 8);
      fmt.nBlockAlign = Le16(b, body + 12);
      fmt.wBitsPerSample = Le16(b, body + 14);
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt || fmt.wFormatTag != WAVE_FORMAT_PCM || fmt.nChannels == 0 || fmt.nChannels > 2 ||
          (fmt.wBitsPerSample != 8 && fmt.wBitsPerSample != 16) || fmt.nSamplesPerSec == 0 || fmt.nBlockAlign == 0)
        return false;
      samples = b.substr(body, size - size % fmt.nBlockAlign);
      return !samples.empty();
    }
    at = body + size + (size & 1);
  }
  return false;
}

// Runs on a thread of its own: reading, opening the device and playing never hold up the
// caller.
void PlayOnDevice(UINT id, const std::string& wave) {
  WAVEFORMATEX fmt;
  std::string samples;
  if (!ReadWave(wave, fmt, samples)) {
    Trace("wave " + std::to_string(id) + ": not a PCM wave, not played");
    return;
  }
  HWAVEOUT device = nullptr;
  const MMRESULT r = waveOutOpen(&device, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    Trace("wave " + std::to_string(id) + ": no sound device (" + std::to_string(r) + "), not played");
    return;
  }
  WAVEHDR header;
  header.lpData = samples.data();
  header.dwBufferLength = static_cast<DWORD>(samples.size());
  const bool ok = waveOutPrepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR &&
                  waveOutWrite(device, &header, sizeof header) == MMSYSERR_NOERROR;
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(2000 + 1000ull * samples.size() / fmt.nAvgBytesPerSec);
  while (ok && !(__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  if (!ok) Trace("wave " + std::to_string(id) + ": the device refused it");
}

// The sounds playing, each on a thread of its own that ends by itself within its sound's limit.
// The program's end waits for them: a sound started just before it is heard whole, and none
// reaches the wave output after the output's own tables are gone. Made at the first sound, so
// it goes before the wave output's tables (which are made before the program starts).
class Playing {
 public:
  ~Playing() {
    std::unique_lock<std::mutex> l(lock_);
    // A process forked from the program has none of its threads.
    if (owner_ != getpid()) return;
    ended_.wait(l, [&] { return count_ == 0; });
  }
  void Start(UINT id, std::string wave) {
    {
      std::lock_guard<std::mutex> l(lock_);
      ++count_;
    }
    std::thread([this, id, wave = std::move(wave)] {
      PlayOnDevice(id, wave);
      // Notified under the lock: the waiting end cannot go on before this thread lets go.
      std::lock_guard<std::mutex> l(lock_);
      --count_;
      ended_.notify_all();
    }).detach();
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  int count_ = 0;
  const pid_t owner_ = getpid();
};

Playing& Players() {
  static Playing playing;
  return playing;
}

}  // namespace

void SetWavePlayer(WavePlayer player) {
  SoundState& s = State();
  std::lock_guard<std::mutex> l(s.lock);
  s.player = std::move(player);
}

void PlayWave(UINT id, const std::string* bytes) {
  WavePlayer player;
  {
    SoundState& s = State();
    std::lock_guard<std::mutex> l(s.lock);
    player = s.player;
  }
  if (player) {
    player(id, bytes);
    return;
  }
  if (!bytes) {
    Trace("wave " + std::to_string(id) + ": missing, not played");
    return;
  }
  Players().Start(id, *bytes);
}

std::string SoundTrace() {
  SoundState& s = State();
  std::lock_guard<std::mutex> l(s.lock);
  std::string out;
  for (const std::string& line : s.trace) out += line + "\n";
  return out;
}

}  // namespace tw
