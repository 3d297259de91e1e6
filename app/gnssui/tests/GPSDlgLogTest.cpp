// Receiver logging on a fake receiver: the file name rules, starting and stopping for receivers
// that report their recording and for those the profile remembers, the memory lines, and the
// file list (dates, the recorded file, deleting).
#include <gtest/gtest.h>

#include <algorithm>

#include "app/gnss/GnssTime.h"
#include "app/gnssui/GPSDlgLog.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/TextCodec.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Runs the logging dialog and the file list against a scripted receiver, with no device and no
// user. LogTest installs FakeReceiver as the GNSS seam before each test; a test fills its data and
// answers, runs a dialog through Open, then checks the recorded calls, the collected messages and
// the profile in cfg. Ctrl and View override the functions that would show a message, ask a
// question or open the file list, so a script runs through without waiting. LogNames needs none of
// this, because it calls a static check.
class FakeReceiver : public GnssSeam {
 public:
  G2Data data;
  int fileListAnswer = 1, queryAnswer = 1, deleteAnswer = 1;
  // Name of the file being recorded, empty when there is none: a start sets it, a stop clears it,
  // and QueryLogFile reports it.
  std::string recording;
  // Requests and commands in order. GetLatestData and QueryLogFile add nothing, so reading the
  // state does not disturb a check of the last entry.
  std::vector<std::string> calls;
  int GetLatestData(G2Data& out) override { return out = data, 1; }
  int RequestFileList() override { return calls.push_back("files"), fileListAnswer; }
  int RequestMemoryInfo() override { return calls.push_back("memory"), 1; }
  int QueryLogFile(char* buffer, int size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", recording.c_str());
    return queryAnswer;
  }
  // Only notes the call: data.Files keeps the entry, so a list read after a delete still shows the
  // file.
  int DeleteFile(const char* name) override { return calls.push_back(std::string("delete ") + name), deleteAnswer; }
  int StartRawLogging(const CString& name, int ms) override {
    recording = tw::WideToAnsi(name.GetString());
    calls.push_back("start " + recording + " " + std::to_string(ms));
    return 1;
  }
  int StopRawLogging(const CString& name) override {
    calls.push_back("stop " + tw::WideToAnsi(name.GetString()));
    recording.clear();
    return 1;
  }
};

// With reports 1 the dialog takes the recording state from the receiver, with 0 from the profile.
G2ReceiverModel LoggingModel(int reports) {
  G2ReceiverModel m;
  m.Code = 0x10001;
  m.LogNameLength = 8;
  m.LogIntervals = "00001111001";  // 1 s, 2 s, 5 s, 10 s, 60 s
  m.FileList = 1;
  m.DeleteOneFile = 1;
  m.DeleteAllFiles = 1;
  m.ReportsLogFile = static_cast<uint32_t>(reports);
  return m;
}

class Ctrl : public CGPSDlgLogCtrl {
 public:
  Ctrl(CGPSConfig* c, G2ReceiverModel m) : CGPSDlgLogCtrl(c), model(m) {}
  G2ReceiverModel model;
  std::vector<UINT> messages;

 protected:
  // The model is a member of this class, so it is set only after the base constructor has run;
  // that constructor cannot reach this override.
  const G2ReceiverModel& Model() const override { return model; }
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void RunFileList() override {}
};

class View : public CGPSDlgLogView {
 public:
  using CGPSDlgLogView::CGPSDlgLogView;
  // 1 answers yes, which lets the deletes go through.
  int answer = 1;
  std::vector<CString> messages, questions;

 protected:
  int AskYesNo(const CString& q) override { return questions.push_back(q), answer; }
  void ShowMessage(const CString& m) override { messages.push_back(m); }
};

class LogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The file list test expects a fixed clock time, 14:05:06, so the zone must not depend on the
    // machine; tzset makes the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    SetGnssSeam(&rx);
    cfg.SetSaver([] {});
    rx.data.Kind = 1;
  }
  void TearDown() override {
    // The seam holds a pointer to rx, a member of this fixture, so it is taken out before rx is
    // destroyed.
    SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  template <class D>
  void Open(Scripted<D>& s, std::function<void(D&)> steps) {
    s.script = [&](Scripted<D>& self) {
      steps(self);
      // A result of -1 means the steps left the dialog open; it is closed here, since DoModal
      // would otherwise not return. A failed ASSERT in the steps leaves only their lambda, so this
      // still runs.
      if (self.GetModalResult() == -1) self.EndDialog(IDCANCEL);
    };
    s.DoModal();
  }
  void AddFile(const wchar_t* name, int64_t time, int size, int current) {
    G2DataFile f;
    f.Name = name;
    f.Time = time;
    f.SizeKB = size;
    f.Current = current;
    rx.data.Files.Add(f);
  }
  CGPSConfig cfg;
  FakeReceiver rx;
};

TEST(LogNames, Rules) {
  struct Case {
    const wchar_t* name;
    int longest;
    UINT message;
    int bad;
  } cases[] = {
      {L"SITE_01", 8, 0, -1},         {L"SITE-012", 8, 0, -1},  // exactly the longest
      {L"SITE-0123", 8, 26823, -1},   {L"", 8, 26805, -1},
      {L"SITE 01", 8, 26826, 4},                                       // the blank is selected
      {L"M\u00fcnster", 8, 26826, 1}, {L"anything at all", 0, 0, -1},  // the receiver names its files
  };
  for (const Case& c : cases) {
    // Starts at -1, so a name without a bad character passes whether or not the check writes to
    // it.
    int bad = -1;
    EXPECT_EQ(CGPSDlgLogCtrl::CheckNameText(c.name, c.longest, &bad), c.message) << tw::WideToAnsi(c.name);
    EXPECT_EQ(bad, c.bad) << tw::WideToAnsi(c.name);
  }
}

TEST_F(LogTest, ReportingReceiverStartsAndStops) {
  AddFile(L"day017.jps", gnss::UtcFromFields(2024, 1, 17, 8, 0, 0), 120, 0);
  rx.data.Files.MemoryTotal = 65536;
  rx.data.Files.MemoryFree = -1;
  using S = Scripted<Ctrl>;
  S d(&cfg, LoggingModel(1));
  Open<Ctrl>(d, [&](Ctrl& c) {
    c.ShowMemory();
    EXPECT_EQ(c.MemoryText(0), CString(L"Total 65536 KB"));
    EXPECT_EQ(c.MemoryText(1), Text(26821)) << "-1 is not known";
    // A file of the same name in other letter case, with an extension: refused.
    c.SetDlgItemText(CGPSDlgLogCtrl::kName, L"DAY017");
    c.Start();
    // Compares the whole list, so exactly one message may have come up to this point.
    EXPECT_EQ(c.messages, std::vector<UINT>{26806});
    c.SetDlgItemText(CGPSDlgLogCtrl::kName, L"day018");
    c.SelectInterval(5000);
    c.Start();
    c.ReadState();  // the second after the change
    EXPECT_EQ(c.IsRecording(), 1);
    EXPECT_EQ(c.Name(), CString(L"day018"));
    c.Stop();
    c.ReadState();
    EXPECT_EQ(c.IsRecording(), 0);
    c.OnCancel();
  });
  EXPECT_NE(std::find(rx.calls.begin(), rx.calls.end(), "start day018 5000"), rx.calls.end());
  EXPECT_NE(std::find(rx.calls.begin(), rx.calls.end(), "stop day018"), rx.calls.end());
  EXPECT_EQ(cfg.Current().RawLoggingActive, 0) << "the receiver reports its state: the profile is not used";
}

TEST_F(LogTest, ProfileRemembersTheRecording) {
  using S = Scripted<Ctrl>;
  S d(&cfg, LoggingModel(0));
  // The rate is in seconds, the interval in milliseconds. Of 1, 2, 5, 10 and 60 s, 10 is nearest
  // to 9 (1 away, against 4 for 5 s), hence 10000.
  cfg.Edit([](structProfileG2& p) { p.RawLoggingRate = 9.0; });
  Open<Ctrl>(d, [&](Ctrl& c) {
    EXPECT_EQ(c.SelectedInterval(), 10000) << "the item nearest the profile's rate";
    c.SetDlgItemText(CGPSDlgLogCtrl::kName, L"BASE1");
    c.Start();
    EXPECT_EQ(c.IsRecording(), 1);
    // Closing the dialog does not stop the recording: the profile still has it as active
    // afterwards.
    c.OnCancel();
  });
  EXPECT_EQ(cfg.Current().RawLoggingActive, 1);
  EXPECT_STREQ(cfg.Current().RawLoggingFilename, "BASE1");
  // The next opening shows the recording from the profile.
  S again(&cfg, LoggingModel(0));
  Open<Ctrl>(again, [&](Ctrl& c) {
    EXPECT_EQ(c.IsRecording(), 1);
    EXPECT_EQ(c.Name(), CString(L"BASE1"));
    c.Stop();
    EXPECT_EQ(c.IsRecording(), 0);
  });
  EXPECT_EQ(cfg.Current().RawLoggingActive, 0);
  EXPECT_STREQ(cfg.Current().RawLoggingFilename, "");
}

TEST_F(LogTest, FileListAndDeleting) {
  // One hour before 1981 begins, so still inside the years shown without a date; the size -1
  // stands for not reported.
  AddFile(L"old.dat", gnss::UtcFromFields(1980, 12, 31, 23, 0, 0), -1, 0);
  AddFile(L"now.dat", gnss::UtcFromFields(2025, 3, 2, 14, 5, 6), 2048, 1);
  using S = Scripted<View>;
  S v(&cfg, LoggingModel(1));
  Open<View>(v, [&](View& view) {
    CGridCtrl& g = view.List();
    // A heading row and the two files, in the order they were added: old.dat is row 1, now.dat row
    // 2.
    ASSERT_EQ(g.GetRowCount(), 3);
    EXPECT_EQ(g.GetItemText(1, 1), CString()) << "size not reported";
    EXPECT_EQ(g.GetItemText(1, 2), CString()) << "1980 or earlier: no date";
    EXPECT_EQ(g.GetItemText(1, 3), CString());
    EXPECT_EQ(g.GetItemText(2, 1), CString(L"2048 KB"));
    EXPECT_FALSE(g.GetItemText(2, 2).IsEmpty());
    EXPECT_EQ(g.GetItemText(2, 3), CString(L"14:05:06"));
    EXPECT_EQ(g.GetItemBkColour(2, 0), CGPSDlgLogView::kMarked) << "the recorded file";
    // Nothing selected: a message; one row: a question, then the delete.
    view.OnOK();
    EXPECT_EQ(view.messages.back(), Text(26868));
    g.SetSelectedRange(1, 0, 1, 3);
    view.OnOK();
    // One question in all, so the earlier OnOK with nothing selected asked none.
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(rx.calls.back(), "files") << "deleted, then listed again";
    // Delete all while the profile records: refused.
    cfg.Edit([](structProfileG2& p) { p.RawLoggingActive = 1; });
    view.DeleteAll();
    EXPECT_EQ(view.messages.back(), Text(26827));
    // With the flag cleared the same call goes through and sends "delete *", checked below.
    cfg.Edit([](structProfileG2& p) { p.RawLoggingActive = 0; });
    view.DeleteAll();
  });
  EXPECT_NE(std::find(rx.calls.begin(), rx.calls.end(), "delete old.dat"), rx.calls.end());
  EXPECT_NE(std::find(rx.calls.begin(), rx.calls.end(), "delete *"), rx.calls.end());
  // A receiver that does not answer: a message and the list closes.
  rx.fileListAnswer = 0;
  S none(&cfg, LoggingModel(1));
  // Had the script decided the result it would be 99; IDCANCEL shows that the view closed itself.
  none.script = [](Scripted<View>& self) { self.EndDialog(99); };
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  EXPECT_EQ(none.messages.back(), Text(26858));
}

}  // namespace
