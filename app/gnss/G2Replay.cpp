/*
 * Loads a recorded NMEA file into memory and feeds it line by line to another thread through
 * posted messages. Open fills the line list and starts a thread on Run, which copies each line
 * into the next ring slot and posts the slot number; the receiving thread passes that number to
 * ReadMessage to get the text. The line list is complete before the thread starts and is not
 * changed while it runs, so only the ring needs the lock. Slots are reused in turn, so a message
 * has to be read before the ring comes round to its slot again.
 */
#include "app/gnss/G2Replay.h"

#include <cstdio>
#include <cstring>

#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Files.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"

namespace {
// Seconds of day of an NMEA time field (hhmmss...), -1 when it is none: six digits of a time
// of day (a leap second allowed).
int SecondsOfDay(const std::string& line, int field) {
  // Fields count from 1 with the sentence name as the first, so field 2 starts after one comma.
  size_t pos = 0;
  for (int i = 1; i < field && pos != std::string::npos; ++i) {
    pos = line.find(',', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos || pos + 6 > line.size()) return -1;
  int d[6];
  for (int i = 0; i < 6; ++i) {
    const char c = line[pos + static_cast<size_t>(i)];
    if (c < '0' || c > '9') return -1;
    d[i] = c - '0';
  }
  const int h = d[0] * 10 + d[1], m = d[2] * 10 + d[3], s = d[4] * 10 + d[5];
  if (h > 23 || m > 59 || s > 60) return -1;
  return h * 3600 + m * 60 + s;
}
}  // namespace

G2Replay::~G2Replay() { Close(); }

int G2Replay::Open(DWORD consumerThread, const CString& path) {
  Close();
  FILE* f = _wfopen(path, L"rb");
  if (!f) return 0;
  m_lines.clear();
  std::string line;
  int c = 0;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) m_lines.push_back(line);
      line.clear();
    } else if (line.size() < CGPSSerial::kSlotSize - 1) {
      // Longer lines are cut here, which leaves room for the terminating zero that ReadMessage
      // adds in a slot-sized buffer.
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) m_lines.push_back(line);
  std::fclose(f);
  if (m_lines.empty()) return 0;
  m_consumer = consumerThread;
  m_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_thread = CreateThread(nullptr, 0, &G2Replay::Entry, this, 0, nullptr);
  return m_thread ? 1 : 0;
}

// Stop is signalled and the thread joined before either handle is closed, because Run still waits
// on m_stop.
void G2Replay::Close() {
  if (m_thread) {
    SetEvent(m_stop);
    tw::JoinThread(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  if (m_stop) CloseHandle(m_stop);
  m_stop = nullptr;
}

int G2Replay::ReadMessage(char* buffer, int* length, int slot) {
  if (slot < 0 || slot >= static_cast<int>(m_ring.size())) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  const std::string& text = m_ring[static_cast<size_t>(slot)];
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  *length = static_cast<int>(text.size());
  return 1;
}

DWORD G2Replay::Entry(LPVOID self) {
  static_cast<G2Replay*>(self)->Run();
  return 0;
}

void G2Replay::Run() {
  bool hasZda = false;
  for (const auto& l : m_lines) hasZda = hasZda || l.compare(0, 6, "$GPZDA") == 0;
  const char* pacer = hasZda ? "$GPZDA" : "$GPGGA";
  int lastTime = -1;
  for (;;) {
    for (const auto& line : m_lines) {
      if (line.compare(0, 6, pacer) == 0) {
        const int t = SecondsOfDay(line, 2);
        if (t >= 0 && lastTime >= 0) {
          int delta = t - lastTime;
          // Past midnight, 23:59:59 to 00:00:00 gives -86399, which becomes 1 second; gaps above 5
          // seconds are shortened to 1.
          if (delta < 0) delta += 86400;
          if (delta > 5) delta = 1;
          if (CPortClock::Current().Wait(m_stop, static_cast<DWORD>(delta * 1000 * m_speed))) return;
        }
        if (t >= 0) lastTime = t;
      }
      // Lines that do not set the pace never reach the wait above, so stop is tested here for each
      // line.
      if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0) return;
      int slot = 0;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        slot = m_next;
        m_ring[static_cast<size_t>(slot)] = line;
        m_next = (m_next + 1) % static_cast<int>(m_ring.size());
      }
      PostThreadMessage(m_consumer, CGPSSerial::MessageId(), static_cast<WPARAM>(slot), kTag);
    }
    // The recording starts again after a second's pause.
    if (CPortClock::Current().Wait(m_stop, static_cast<DWORD>(1000 * m_speed))) return;
    // Forgetting the last time keeps the jump back to the first time from being paced as a gap.
    lastTime = -1;
  }
}
