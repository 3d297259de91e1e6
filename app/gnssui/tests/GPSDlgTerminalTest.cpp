// The receiver terminal on a fake port: received blocks from another thread (non-printing bytes
// as blanks, the console capped at 10,000 lines), commands with their line ends and history,
// and a script played from the timer, its lines 500 ms apart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/gnssui/GPSDlgTerminal.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the dialog's receive callback so that a test can deliver bytes as a port would, and logs
// what the dialog sends and when it takes and returns the port.
class FakePort : public GnssSeam {
 public:
  std::function<void(const char*, int)> receive;
  std::vector<std::string> sent;
  // Filled together with sent, so the same index gives a command and its time.
  std::vector<Clock::time_point> sentAt;
  std::vector<std::string> calls;
  int BeginTerminal(std::function<void(const char*, int)> r) override {
    calls.push_back("begin");
    receive = std::move(r);
    return 1;
  }
  void EndTerminal() override {
    calls.push_back("end");
    // Dropping the callback means nothing can be delivered to a dialog that has given the port
    // back.
    receive = nullptr;
  }
  int SendData(const char* bytes, int length) override {
    // Built from a pointer range, so exactly length bytes are kept and no terminator is needed.
    sent.emplace_back(bytes, bytes + length);
    sentAt.push_back(Clock::now());
    return 1;
  }
};

// Runs the steps from a first timer tick, when OnInitDialog has finished and the modal loop is
// running.
class Terminal : public CGPSDlgTerminal {
 public:
  CString script;
  std::function<void(Terminal&)> steps;
  // With 0 the dialog closes right after the steps; another value keeps the loop alive that long,
  // so the dialog's own timers can fire.
  UINT endAfterMs = 0;
  BOOL OnInitDialog() override {
    const BOOL r = CGPSDlgTerminal::OnInitDialog();
    SetTimer(kStart, 1);
    return r;
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kStart) {
      // Timers repeat, so it is stopped before the steps run; otherwise they could run again.
      KillTimer(kStart);
      if (steps) steps(*this);
      if (endAfterMs) SetTimer(kEnd, endAfterMs);
      else OnCancel();
      return;
    }
    if (id == kEnd) {
      KillTimer(kEnd);
      OnCancel();
      return;
    }
    // Other timers belong to the dialog itself, and script playing depends on their reaching it.
    CGPSDlgTerminal::OnTimer(id);
  }

 protected:
  // An empty path answers 0, as if no script had been chosen.
  int ChooseScript(CString& path) override { return path = script, script.IsEmpty() ? 0 : 1; }

 private:
  static constexpr UINT_PTR kStart = 0x71, kEnd = 0x72;
};

class TerminalTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&port);
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  FakePort port;
};

TEST(TerminalText, NonPrintingBytesBecomeBlanks) {
  const char bytes[] = {'A', 0x09, 'B', 0x7F, 'C', '\r', '~', static_cast<char>(0xE9)};
  // One character out for each byte in: the carriage return becomes a blank too, and 0x7E is the
  // last byte kept as it is.
  EXPECT_EQ(CGPSDlgTerminal::Printable(bytes, sizeof bytes), "A B C ~ ");
}

TEST_F(TerminalTest, ReceivedBlocksAndCommands) {
  Terminal t;
  CString console;
  t.steps = [&](Terminal& d) {
    // Stops the steps if no callback was handed over: calling an empty function in the thread
    // below would throw there and end the whole test program.
    ASSERT_TRUE(port.receive);
    std::thread reader([&] {
      port.receive("$PASHR,POS", 10);
      const char tabbed[] = {'O', 'K', 0x09, '1', 0x7F};
      port.receive(tabbed, sizeof tabbed);
    });
    // Joined before the blocks are taken, so both are waiting and the result does not depend on
    // thread timing.
    reader.join();
    d.TakeReceived();
    console = d.ConsoleText();
    d.SendCommand(L"$PASHQ,PRT\r\n");
    d.SendCommand(L"$pashq,prt");
    d.SendCommand(L"\r\n");  // an empty line sends nothing
    d.SendCommand(L"$PASHQ,RID");
  };
  t.DoModal();
  // Each block starts a line of its own, with a line end between the two and none after the last.
  EXPECT_EQ(console, CString(L"$PASHR,POS\r\nOK 1 "));
  // A command that already ends in CR LF does not get a second one, and letter case is sent as
  // typed.
  EXPECT_EQ(port.sent, (std::vector<std::string>{"$PASHQ,PRT\r\n", "$pashq,prt\r\n", "$PASHQ,RID\r\n"}));
  // One history entry per command whatever its letter case, newest first; kept for the next run.
  EXPECT_EQ(t.History(), (std::vector<CString>{L"$PASHQ,RID", L"$pashq,prt"}));
  EXPECT_EQ(port.calls, (std::vector<std::string>{"begin", "end"})) << "the port goes back to the driver";
  t.steps = nullptr;
  t.DoModal();
  EXPECT_EQ(t.History().size(), 2u);
}

TEST_F(TerminalTest, ConsoleKeepsTheLastLines) {
  Terminal t;
  int lines = 0;
  CString first;
  t.steps = [&](Terminal& d) {
    // One block past the limit and its step: the oldest go down to the last 10,000.
    for (int i = 0; i < CGPSDlgTerminal::kMaxLines + CGPSDlgTerminal::kTrimStep + 1; ++i) {
      const std::string block = "line " + std::to_string(i);
      d.Receive(block.c_str(), static_cast<int>(block.size()));
      // Taken in batches, so the console grows past the limit step by step instead of in one large
      // update.
      if (i % 500 == 0) d.TakeReceived();
    }
    d.TakeReceived();
    lines = d.ConsoleLines();
    const CString text = d.ConsoleText();
    first = text.Left(text.Find(L"\r\n"));
  };
  t.DoModal();
  EXPECT_EQ(lines, CGPSDlgTerminal::kMaxLines);
  // Numbers 0 to 10,500 make 10,501 lines; keeping 10,000 drops the first 501, numbered 0 to 500.
  EXPECT_EQ(first, CString(L"line 501"));
}

TEST_F(TerminalTest, ScriptPlaysFromTheTimer) {
  const auto path = Host("script.txt");
  {
    // The inner scope closes the stream, so the script is fully written before the dialog reads
    // it.
    std::ofstream out(path);
    out << "$JASC,GPGGA,1\n\n$JSHOW\r\n$JI\n";
  }
  Terminal t;
  t.script = CString(std::filesystem::path(path).wstring().c_str());
  // The last line is due at 1500 ms, which leaves 800 ms to spare on a slow machine.
  t.endAfterMs = 2300;
  t.steps = [&](Terminal& d) { d.OnOK(); };
  const auto start = Clock::now();
  t.DoModal();
  // Fatal on a mismatch, because the timing checks below index three entries.
  ASSERT_EQ(port.sent, (std::vector<std::string>{"$JASC,GPGGA,1\r\n", "$JSHOW\r\n", "$JI\r\n"}));
  // The empty line waits its turn: 0, (500), 1000, 1500 ms.
  const auto ms = [&](size_t i) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(port.sentAt[i] - port.sentAt[0]).count();
  };
  // Well over 500 ms, which shows that the empty line used up a turn; the 50 ms below 1000 allow
  // for timer jitter.
  EXPECT_GE(ms(1), 950);
  EXPECT_GE(ms(2) - ms(1), 450);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(port.sentAt[0] - start).count(), 1000);
  EXPECT_FALSE(t.IsPlaying());
  // A script that cannot be opened plays nothing.
  EXPECT_EQ(t.PlayScript(L"/no/such/script"), 0);
}

}  // namespace
