#include "platform/deviceport/GPSSerial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"
#include "testing/TempDeviceRoot.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

using tw::testing::PseudoTerminal;

class PortTest : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    ASSERT_TRUE(pty_.ok());
    pty_.MapTo(L"COM7:");
    // Messages an earlier test's port posted to this thread belong to no slot of this port.
    MSG stale;
    while (PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {}
  }
  void TearDown() override {
    port_.Close();
    TempDeviceRoot::TearDown();
  }
  int OpenPort(int userValue = 0) { return port_.Open(GetCurrentThreadId(), 7, 9600, 8, 1, 0, 0, 0, userValue); }

  // The next "CGPSSerial_Message" for this thread within timeoutMs, read out of its slot.
  bool Next(std::string& text, int timeoutMs = 3000, LPARAM* user = nullptr) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMs);
    MSG msg;
    while (GetTickCount() < end) {
      if (PeekMessage(&msg, nullptr, CGPSSerial::MessageId(), CGPSSerial::MessageId(), PM_REMOVE)) {
        char buffer[CGPSSerial::kSlotSize];
        int length = -1;
        if (!port_.ReadMessage(buffer, &length, static_cast<int>(msg.wParam))) return false;
        text.assign(buffer, static_cast<size_t>(length));
        if (user) *user = msg.lParam;
        return true;
      }
      Sleep(2);
    }
    return false;
  }

  PseudoTerminal pty_;
  CGPSSerial port_;
};

TEST_F(PortTest, MessagesArriveFramedAndWritesReachTheInstrument) {
  ASSERT_EQ(OpenPort(1), CGPSSerial::kOpened);
  std::string text;
  LPARAM user = 0;
  // The second write follows at once: a pause of 500 ms would end "C" as a message of its own.
  ASSERT_TRUE(pty_.Send("AB\rC"));
  ASSERT_TRUE(pty_.Send("D\r"));
  ASSERT_TRUE(Next(text, 3000, &user));
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(user, 1);
  ASSERT_TRUE(Next(text));
  EXPECT_EQ(text, "CD");

  // Raw mode with the instrument's terminators: a lone ACK is a message.
  port_.SetReadMode(2);
  port_.SetTerminator("\r\x06\x15");
  ASSERT_TRUE(pty_.Send("\x06"));
  ASSERT_TRUE(Next(text));
  EXPECT_EQ(text, "\x06");

  EXPECT_EQ(port_.Write("%R1Q,5004,5004:\r\n"), 1);
  EXPECT_EQ(pty_.ReceiveUntil("\r\n", 2000), "%R1Q,5004,5004:\r\n");
}

TEST_F(PortTest, OpenFailuresAndSecondOpen) {
  CGPSSerial other;
  EXPECT_EQ(other.Open(GetCurrentThreadId(), 31, 9600, 8, 1, 0), CGPSSerial::kCannotOpen);  // no such device
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  EXPECT_EQ(other.Open(GetCurrentThreadId(), 7, 9600, 8, 1, 0), CGPSSerial::kCannotOpen);  // held exclusively
  char buffer[CGPSSerial::kSlotSize];
  EXPECT_EQ(other.ReadMessage(buffer, nullptr, 0), 0);
  EXPECT_EQ(port_.ReadMessage(buffer, nullptr, CGPSSerial::kSlotCount), 0);
  EXPECT_EQ(other.Write("x"), 0);
}

TEST_F(PortTest, SilenceIsReportedAndAVanishedInstrumentIsDead) {
  port_.SetInactivityReport(1, 1);
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  std::string text;
  ASSERT_TRUE(Next(text, 3000));
  EXPECT_EQ(text, "COM_INACTIVE 1");
  ASSERT_TRUE(Next(text, 3000));
  EXPECT_EQ(text, "COM_INACTIVE 2");

  // The port knows of the end at once, before its reader has handed it on, and the waits on it
  // end: nothing more can come.
  EXPECT_FALSE(port_.DeviceGone());
  pty_.CloseMaster();
  EXPECT_TRUE(port_.DeviceGone());
  EXPECT_EQ(port_.WaitFor(nullptr, 60000), CGPSSerial::kWaitDeviceGone);
  ASSERT_TRUE(Next(text, 3000));
  EXPECT_EQ(text, "COM_DEAD");
  EXPECT_EQ(port_.Close(), 1);
}

// A command that waits longer than the watch's limit switches the watch off meanwhile: a reader
// already waiting for the old deadline reports nothing when it comes.
TEST_F(PortTest, AWatchSwitchedOffWhileTheReaderWaitsReportsNothing) {
  port_.SetInactivityReport(1, 1);
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  Sleep(400);
  port_.SetInactivityReport(0, 1);
  std::string text;
  EXPECT_FALSE(Next(text, 1500)) << text;
}

TEST_F(PortTest, WithoutTerminatorSilenceCompletesAMessage) {
  // Set before opening: a change while the reader gathers drops what it gathered.
  port_.SetReadMode(2);
  port_.SetTerminator("");
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  ASSERT_TRUE(pty_.Send("12345"));
  std::string text;
  const DWORD start = GetTickCount();
  ASSERT_TRUE(Next(text, 3000));
  EXPECT_EQ(text, "12345");
  EXPECT_GE(GetTickCount() - start, 450u);
}

TEST_F(PortTest, CloseReturnsPromptlyWhileTheConsumerNeverReads) {
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  ASSERT_TRUE(pty_.Send("A\rB\rC\r"));
  Sleep(100);  // the reader now waits for its hand-off
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_.Close(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(port_.IsOpen(), 0);
  // The port is reused for the next connection.
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
}

// A link waits for its instrument's answer on the port; a second thread (a Cancel key, a close
// request) ends the wait at once, and every later one until the owner clears the cancel. Then
// the answer ends the wait as usual.
TEST_F(PortTest, ACancelFromAnotherThreadEndsAWaitForTheInstrument) {
  const HANDLE answered = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> consumer{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before its id is known
    consumer = GetCurrentThreadId();
    while (!stop) {
      if (PeekMessage(&msg, nullptr, CGPSSerial::MessageId(), CGPSSerial::MessageId(), PM_REMOVE)) {
        char buffer[CGPSSerial::kSlotSize];
        int length = 0;
        if (port_.ReadMessage(buffer, &length, static_cast<int>(msg.wParam)) && std::string(buffer) == "ANSWER")
          SetEvent(answered);
      } else {
        Sleep(2);
      }
    }
  });
  while (!consumer) Sleep(1);
  ASSERT_EQ(port_.Open(consumer, 7, 9600, 8, 1, 0, 0, 0, 0), CGPSSerial::kOpened);

  std::thread canceller([this] {
    Sleep(200);
    port_.CancelWaits();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_.WaitFor(answered, 30000), CGPSSerial::kWaitCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  canceller.join();
  // Still cancelled: a wait begun after the cancel (the next try of a wake-up) ends at once.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_.WaitFor(nullptr, 30000), CGPSSerial::kWaitCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  port_.ClearCancel();
  EXPECT_FALSE(port_.WaitsCancelled());
  EXPECT_EQ(port_.WaitFor(answered, 100), CGPSSerial::kWaitTimedOut);
  ASSERT_TRUE(pty_.Send("ANSWER\r"));
  EXPECT_EQ(port_.WaitFor(answered, 10000), CGPSSerial::kWaitDone);

  stop = true;
  reader.join();
  port_.Close();
  CloseHandle(answered);
}

TEST_F(PortTest, TraceLogsBothDirectionsAndMasksSecrets) {
  port_.SetTraceFile(L"\\TraceTS.txt");
  port_.SetTraceOn(true);
  port_.AddTraceSecret("s3cret");
  ASSERT_EQ(OpenPort(), CGPSSerial::kOpened);
  port_.SetReadMode(2);
  port_.SetTerminator("\n");
  port_.Write("GET s3cret\r\n");
  ASSERT_TRUE(pty_.Send("OK\r\n"));
  std::string text;
  ASSERT_TRUE(Next(text));
  EXPECT_EQ(text, "OK\r\n");
  port_.Close();

  std::ifstream in(Host("TraceTS.txt"));
  std::stringstream all;
  all << in.rdbuf();
  const std::string trace = all.str();
  EXPECT_TRUE(
      std::regex_search(trace, std::regex(R"(^\*\* TRACE STARTED \d{4}-\d\d-\d\d \d\d:\d\d \*\* )"
                                          R"(COM7-9600-8-N-1 \*\* Varnel Layout v2\.1\.3\.4 \(2011-05-12\) \*\*\n)")))
      << trace;
  EXPECT_NE(trace.find(":GET ****[0x0D][0x0A]\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("s3cret"), std::string::npos);
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(\nTX:\d\d\.\d{3}:GET)"))) << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(\nRX:\d\d\.\d{3}:OK\[0x0D\]\[0x0A\]\n)"))) << trace;
}

}  // namespace
