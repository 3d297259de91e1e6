#pragma once
// The one engine-wide lock. The engine keeps its state in globals and works on one current
// surface, so no two engine calls may overlap; elevation queries come from the instruments'
// threads while the user-interface thread draws or edits surfaces. Every exported call takes
// this lock for its whole duration. It is recursive because exported calls use each other.
// No host code is called back while it is held, except the engine's message hooks.
#include <mutex>

std::recursive_mutex& engine_mutex();

// Takes the engine lock and starts the engine when nothing has started it yet.
class EngineLock {
 public:
  EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> guard_;
};
