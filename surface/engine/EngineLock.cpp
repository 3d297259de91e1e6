/*
 * Keeps a lock depth for each thread and one shared message queue, which together decide when the
 * host's hooks run. While a thread holds the lock, engine_post only queues; the destructor of its
 * outermost EngineLock empties the queue and runs the hooks after unlocking, so a hook may call
 * into the engine again. A thread without the lock delivers its message at once.
 */
#include "surface/engine/EngineLock.h"

#include "surface/engine/SurfaceEngine.h"

#include <new>
#include <utility>
#include <vector>

namespace {

// EngineLocks this thread holds.
thread_local int t_depth = 0;

// Messages raised under the lock, waiting for its release; guarded by the lock.
std::vector<EngineMessage>& pending() {
  static std::vector<EngineMessage> queue;
  return queue;
}

void deliver(const EngineMessage& m, const SurfaceEngineHooks& hooks) {
  switch (m.kind) {
    case EngineMessage::Console:
      if (hooks.console) hooks.console(m.text);
      break;
    case EngineMessage::Status:
      if (hooks.status) hooks.status(m.text);
      break;
    case EngineMessage::Prompt:
      if (hooks.prompt) hooks.prompt(m.text);
      break;
    case EngineMessage::MessageBox:
      if (hooks.message_box) hooks.message_box(m.text, m.caption);
      break;
    case EngineMessage::Vector:
      if (hooks.vector) hooks.vector(m.from, m.to, m.colour);
      break;
  }
}

}  // namespace

std::recursive_mutex& engine_mutex() {
  static std::recursive_mutex m;
  return m;
}

EngineLock::EngineLock() {
  engine_mutex().lock();
  ++t_depth;
  surface_engine_ensure_started();
}

EngineLock::~EngineLock() {
  // An inner lock, say depth 2 going to 1, gives back its own level and leaves the queue to the
  // outermost one.
  if (--t_depth > 0) {
    engine_mutex().unlock();
    return;
  }
  std::vector<EngineMessage> messages;
  SurfaceEngineHooks hooks;
  if (!pending().empty()) {
    messages.swap(pending());
    // Copying the hooks can run out of memory; the messages are then dropped, since no exception
    // may leave a destructor.
    try {
      hooks = g_engine_hooks;  // read while the lock still guards them
    } catch (const std::bad_alloc&) { messages.clear(); }
  }
  engine_mutex().unlock();
  for (const EngineMessage& m : messages) deliver(m, hooks);
}

bool engine_lock_held() { return t_depth > 0; }

void engine_post(EngineMessage message) {
  if (t_depth == 0) {
    deliver(message, g_engine_hooks);
    return;
  }
  try {
    pending().push_back(std::move(message));
  } catch (const std::bad_alloc&) {}  // a message is not worth failing the engine call
}
