#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"
#include "testing/TempDeviceRoot.h"
#include "testing/WaitFor.h"

namespace {

// A clock that moves on when it is waited on: a recording replays at once, and the second at
// which each line arrives is the clock's own. A wait first gives the event a short real
// moment (a consumer that reads at once frees its slot without moving the clock). With a
// consumer that reports its idle rounds, the wait lasts until the consumer has found its queue
// empty after the wait began (what was posted has been taken), within a generous deadline.
class SteppingClock : public CPortClock {
 public:
  int64_t SteadyMs() override { return ms_.load(); }
  int64_t NowSeconds() override { return 1700000000 + ms_.load() / 1000; }
  DWORD WaitAny(DWORD count, const HANDLE* handles, DWORD ms) override {
    const HANDLE stop = count ? handles[0] : nullptr;
    if (stop && WaitForSingleObject(stop, 20) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    if (stop && idleRounds_) {
      // Two rounds: the first may have looked at the queue before the message was posted.
      const int64_t from = idleRounds_->load();
      for (int i = 0; i < 20000 && idleRounds_->load() < from + 2; ++i)
        if (WaitForSingleObject(stop, 1) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
      if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    }
    ms_ += ms;
    return WAIT_TIMEOUT;
  }
  std::atomic<int64_t> ms_{0};
  std::atomic<int64_t>* idleRounds_ = nullptr;
};

struct Delivered {
  std::string text;
  int64_t second;
};

// Collects what the replay delivers until it has brought at least `expected` lines and then
// nothing for half a second (or a minute has passed): a busy machine may hold the replay's
// thread back for longer than that between lines.
std::vector<Delivered> Replay(const std::wstring& path, SteppingClock& clock, size_t expected = 0) {
  CGPSSerial port;
  port.SetClock(&clock);
  std::vector<Delivered> out;
  if (!port.OpenReplayFile(GetCurrentThreadId(), path, 5)) return out;
  const UINT id = CGPSSerial::MessageId();
  const DWORD start = GetTickCount();
  std::atomic<int64_t> idleRounds{0};
  clock.idleRounds_ = &idleRounds;
  int idle = 0;
  while ((idle < 50 || out.size() < expected) && GetTickCount() - start < 60000) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      idle = 0;
      if (msg.message != id) continue;
      EXPECT_EQ(msg.lParam, 5);
      char text[CGPSSerial::kSlotSize];
      int n = 0;
      if (port.ReadMessage(text, &n, static_cast<int>(msg.wParam)))
        out.push_back({std::string(text, n), clock.NowSeconds()});
    } else {
      ++idle;
      ++idleRounds;
      Sleep(10);
    }
  }
  EXPECT_EQ(port.Close(), 1);
  clock.idleRounds_ = nullptr;
  return out;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

bool IsZda(const std::string& l) { return l.rfind("$GPZDA", 0) == 0 || l.rfind("$GNZDA", 0) == 0; }

// Recorded receiver logs: one batch a second, nothing before the first ZDA, the last batch too.
TEST(Replay, RecordedLogsArriveOneBatchASecond) {
  for (const char* name : {"gr8013-w", "isync", "polarx2", "rst39"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name + ".log";
    const std::vector<std::string> lines = Lines(file);
    // The expected delivery: from the first ZDA on, each ZDA with at most 16 lines after it.
    std::vector<std::string> expected;
    size_t inBatch = 0;
    bool started = false;
    for (const std::string& l : lines) {
      if (IsZda(l)) {
        started = true;
        inBatch = 0;
        expected.push_back(l);
      } else if (started && !l.empty() && inBatch < 16) {
        ++inBatch;
        expected.push_back(l);
      }
    }
    SteppingClock clock;
    const auto got = Replay(std::wstring(file.begin(), file.end()), clock, expected.size());
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(IsZda(got.front().text));
    std::vector<std::string> texts;
    for (const auto& d : got) texts.push_back(d.text);
    EXPECT_EQ(texts, expected);  // the last batch included, every line whole
    int64_t first = -1, k = 0;
    for (const auto& d : got) {
      if (!IsZda(d.text)) continue;
      if (first < 0) first = d.second;
      EXPECT_EQ(d.second, first + k) << d.text;  // one batch a second
      ++k;
    }
  }
}

class ReplayFile : public tw::testing::TempDeviceRoot {};

TEST_F(ReplayFile, ALastLineWithoutLineEndKeepsItsLastCharacter) {
  Write("r.log",
        "junk "
        "before\r\n$GPZDA,120000.00,01,01,2020,00,00*00\r\n$GPGGA,1\r\n$GPZDA,120001.00,01,01,2020,00,00*00\n$GPGGA,2");
  SteppingClock clock;
  const auto got = Replay(L"\\r.log", clock, 4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].text, "$GPGGA,1");
  EXPECT_EQ(got[3].text, "$GPGGA,2");
  EXPECT_EQ(got[2].second - got[0].second, 1);
  CGPSSerial port;
  EXPECT_EQ(port.OpenReplayFile(GetCurrentThreadId(), L"\\missing.log", 0), 0);
}

}  // namespace

namespace {

// A consumer that does not read: the ring of 150 slots is never blocked; a slot still full
// when its turn comes again carries "COM_OVERRUN_BUFFER", a message too long for a slot
// "COM_OVERRUN_MESSAGE".
TEST_F(ReplayFile, TheRingOverrunsWithoutBlockingTheReader) {
  // 171 messages: ZDA sentences a second apart, the 32nd message a line too long for a slot.
  std::string file;
  for (int i = 0; i < 170; ++i) {
    char zda[64];
    std::snprintf(zda, sizeof zda, "$GPZDA,12%02d%02d.00,01,01,2020,00,00*00\n", i / 60, i % 60);
    file += zda;
    if (i == 30) file += std::string(2100, 'X') + "\n";
  }
  Write("ring.log", file);
  SteppingClock clock;
  CGPSSerial port;
  port.SetClock(&clock);
  ASSERT_EQ(port.OpenReplayFile(GetCurrentThreadId(), L"\\ring.log", 0), 1);
  // 171 messages, none read: the replay ends on its own.
  const UINT id = CGPSSerial::MessageId();
  std::vector<int> slots;
  ASSERT_TRUE(tw::testing::WaitUntil("the replay's 171 messages queued",
                                     [] { return tw::QueuedMessageCount(GetCurrentThreadId()) >= 171; }));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == id) slots.push_back(static_cast<int>(msg.wParam));
  ASSERT_EQ(slots.size(), 171u);
  char text[CGPSSerial::kSlotSize];
  int n = 0;
  ASSERT_EQ(port.ReadMessage(text, &n, 0), 1);
  EXPECT_STREQ(text, "COM_OVERRUN_BUFFER");  // message 151 found slot 0 full
  ASSERT_EQ(port.ReadMessage(text, &n, 20), 1);
  EXPECT_STREQ(text, "COM_OVERRUN_BUFFER");  // ... and 171 found slot 20 full
  ASSERT_EQ(port.ReadMessage(text, &n, 21), 1);
  EXPECT_STREQ(text, "$GPZDA,120021.00,01,01,2020,00,00*00");  // untouched
  ASSERT_EQ(port.ReadMessage(text, &n, 31), 1);
  EXPECT_STREQ(text, "COM_OVERRUN_MESSAGE");
  EXPECT_EQ(port.Close(), 1);
}

}  // namespace
