#pragma once
// The one engine-wide lock. The engine keeps its state in globals and works on one current
// surface, so no two engine calls may overlap; elevation queries come from the instruments'
// threads while the user-interface thread draws or edits surfaces. Every exported call and
// engine command takes this lock for its whole duration. It is recursive because exported
// calls use each other.
//
// No host code is called back while it is held: messages raised under it are queued and,
// when the outermost lock of a thread is released, handed to the message hooks on that
// thread after the release (see SurfaceEngineHooks for the two answering hooks).
#include <mutex>

std::recursive_mutex& engine_mutex();

// Takes the engine lock and starts the engine when nothing has started it yet; on release,
// delivers the messages queued meanwhile.
class EngineLock {
 public:
  EngineLock();
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

// True when this thread holds the engine lock through an EngineLock.
bool engine_lock_held();
