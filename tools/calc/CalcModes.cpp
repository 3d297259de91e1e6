#include "tools/calc/CalcModes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

std::mutex g_lock;
CalcModes g_published;  // under g_lock
// Raised under g_lock with every change, so that a thread can tell without the lock whether
// its copy is still current.
std::atomic<std::uint64_t> g_version{1};

struct ThreadCopy {
  CalcModes modes;
  std::uint64_t version = 0;  // 0: never taken
  int holds = 0;              // CalcModesScope depth
};
thread_local ThreadCopy t_copy;

void takeCopy(ThreadCopy& copy) {
  if (copy.version == g_version.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(g_lock);
  copy.modes = g_published;
  copy.version = g_version.load(std::memory_order_relaxed);
}

// Under g_lock. The publishing thread computes with its change at once.
void publish(CalcModes m, ThreadCopy& copy) {
  if (m.scaleFactor < 0.001) m.scaleFactor = 1.0;
  g_published = m;
  copy.modes = m;
  copy.version = g_version.fetch_add(1, std::memory_order_release) + 1;
}

}  // namespace

CalcModes calc_getModes() {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_published;
}

void calc_setModes(const CalcModes& modes) {
  ThreadCopy& copy = t_copy;
  const std::lock_guard<std::mutex> lock(g_lock);
  publish(modes, copy);
}

void calc_changeModes(void (*change)(CalcModes& modes, double value), double value) {
  if (!change) return;
  ThreadCopy& copy = t_copy;
  const std::lock_guard<std::mutex> lock(g_lock);
  CalcModes m = g_published;
  change(m, value);
  publish(m, copy);
}

const CalcModes& calc_modes() {
  ThreadCopy& copy = t_copy;
  if (copy.holds == 0) takeCopy(copy);
  return copy.modes;
}

CalcModesScope::CalcModesScope() {
  ThreadCopy& copy = t_copy;
  if (copy.holds++ == 0) takeCopy(copy);
}

CalcModesScope::~CalcModesScope() { --t_copy.holds; }
