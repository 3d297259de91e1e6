#pragma once
// Wave audio: recording from and playing to a sound device in buffers, as the controller's
// wave interface does it.
//
// A device is opened for input or output with a PCM format and a thread to report to
// (CALLBACK_THREAD with the thread's id; CALLBACK_NULL reports nothing). The caller prepares
// buffer headers and queues them: input buffers with waveInAddBuffer (filled once the input is
// started), output buffers with waveOutWrite (played at once, in order). Each buffer comes back
// to the reporting thread as a posted message, MM_WIM_DATA or MM_WOM_DONE, with the device
// handle as wParam and the buffer header as lParam, its WHDR_DONE flag set and, for input,
// dwBytesRecorded telling how much it holds. A reset ends the running transfer and returns
// every pending buffer (an input buffer with what it has taken so far) before it answers; a
// device can be closed only when none of its buffers is pending (else WAVERR_STILLPLAYING).
//
// Which device lies behind WAVE_MAPPER is a setting (tw::SetWaveDevice):
//   - ALSA (the default, PCM "default"), which also reaches PipeWire and PulseAudio through
//     ALSA's plugins;
//   - a file device: input reads the samples of a WAV file (its format must be the one asked
//     for) and then keeps the remaining buffers until a reset, output captures everything
//     played into a canonical WAV file. It moves buffers as fast as the program queues them,
//     so tests and machines without a sound card need no real time;
//   - none: every open fails with MMSYSERR_NODRIVER.
// Opening fails with an error number whose text (waveInGetErrorText) can be shown.

#include <string>

#include "platform/framework/values/WinTypes.h"

using MMRESULT = UINT;
struct HWAVEIN__;
struct HWAVEOUT__;
using HWAVEIN = HWAVEIN__*;
using HWAVEOUT = HWAVEOUT__*;
using LPHWAVEIN = HWAVEIN*;
using LPHWAVEOUT = HWAVEOUT*;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr UINT MAXERRORLENGTH = 128;

// Messages posted to the reporting thread.
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_DATA = 0x3C0;

// Buffer header flags.
constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
  LPSTR lpData = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBytesRecorded = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwFlags = 0;
  DWORD dwLoops = 0;
  WAVEHDR* lpNext = nullptr;
  DWORD_PTR reserved = 0;
};
using LPWAVEHDR = WAVEHDR*;

// PCM formats only: 1 or 2 channels, 8 (unsigned) or 16 (signed little-endian) bits.
MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInGetErrorText(MMRESULT error, LPWSTR text, UINT size);

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutGetErrorText(MMRESULT error, LPWSTR text, UINT size);

namespace tw {

struct WaveDeviceSetting {
  enum class Kind { None, Alsa, File };
  Kind kind = Kind::Alsa;
  std::string alsaName = "default";  // the ALSA PCM name
  std::wstring inputFile;            // File: the WAV file recordings read (controller or host path)
  std::wstring outputFile;           // File: the WAV file playback writes (replaced at each open)
};

// The device behind WAVE_MAPPER for opens from now on (open devices keep theirs).
void SetWaveDevice(const WaveDeviceSetting& setting);
WaveDeviceSetting GetWaveDevice();

}  // namespace tw
