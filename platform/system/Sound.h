#pragma once
// The program's sounds: a wave (the bytes of a RIFF/WAVE file, 8 or 16-bit PCM) played
// asynchronously through the wave output, without waiting for a sound already playing. A
// missing wave plays nothing; a wave that cannot be read or a machine without a sound device
// stays silent and leaves a line in the trace (SoundTrace). A test or a program may install its
// own player in place of the wave output.

#include <functional>
#include <string>

#include "platform/framework/values/WinTypes.h"

namespace tw {

// A player of waves: the wave's number (for the trace and for recording players) and its bytes
// (null for a missing wave). Null puts the wave output back.
using WavePlayer = std::function<void(UINT id, const std::string* bytes)>;
void SetWavePlayer(WavePlayer player);

// Plays the wave; returns at once. The program's end waits for the waves still playing.
void PlayWave(UINT id, const std::string* bytes);

// The last lines of the sound trace (newest last), for tests and the trace log.
std::string SoundTrace();

}  // namespace tw
