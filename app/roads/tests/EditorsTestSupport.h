#pragma once
// The road editors on a job: the job model's fixture (real alignments and job points), the
// questions, messages and map picks answered by the test, and the grid's taps and ends of
// edit sent to a screen as its grid would send them.

#include <gtest/gtest.h>

#include <vector>

#include "app/jobdata/JobDataServices.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/roads/RoadEditorOwner.h"
#include "app/roads/EditorSeams.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"

// Readable failures: CStrings print as their text.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }

namespace editors_test {

class FakeUi : public tw::roads::EditorUi {
 public:
  // Metres to four decimals, angles in degrees, minutes and seconds to hundredths.
  FakeUi() {
    unit.SetLengthUnit(1, 0);
    unit.m_nLengthPrecision = 4;
    unit.m_nAnglePrecision = 2;
  }
  int AskYesNo(const CString& title, const CString& text, CWnd*) override {
    questions.push_back(title + L"|" + text);
    return yesNo;
  }
  int AskOkCancel(const CString& title, const CString& text, CWnd*) override {
    questions.push_back(title + L"|" + text);
    return okCancel;
  }
  void ShowMessage(const CString& title, const CString& text, CWnd*) override {
    messages.push_back(title + L"|" + text);
  }
  int AskText(const CString&, const CString&, CString& inOut, CWnd*) override {
    proposals.push_back(inOut);
    if (texts.empty()) return 0;
    inOut = texts.front();
    texts.erase(texts.begin());
    return 1;
  }
  void PickPoint(int on, const CString& prompt, void (*callback)(int, CgPointLQ*)) override {
    picks.push_back(on);
    if (on) {
      pickPrompt = prompt;
      pickCallback = callback;
    }
  }
  void PickLine(CWnd* requester) override { lineRequester = requester; }
  void ShowMapView(CXGDialog* caller) override { mapCaller = caller; }
  void DrawConstructionLine(const PNT& a, const PNT& b, int lineType, int group) override {
    construction.push_back({a, b, lineType, group});
  }
  void ClearConstructionLines(int group) override { clearedGroups.push_back(group); }
  void SetLineWeight(double) override {}
  CSurveyUtility& Unit() override { return unit; }
  int IsLandscape() override { return landscape; }

  struct Construction {
    PNT a, b;
    int type, group;
  };
  int yesNo = 1, okCancel = IDOK, landscape = 0;  // yesNo as the prompt answers: 1 yes, 0 no
  std::vector<CString> questions, messages, proposals, texts;
  std::vector<int> picks;
  CString pickPrompt;
  void (*pickCallback)(int, CgPointLQ*) = nullptr;
  CWnd* lineRequester = nullptr;
  CXGDialog* mapCaller = nullptr;
  std::vector<Construction> construction;
  std::vector<int> clearedGroups;
  CSurveyUtility unit;
};

class FakeOwner : public CRoadEditorOwner {
 public:
  CXGDialog* OwnerDialog() override { return nullptr; }
  void Reload(int result) override { results.push_back(result); }
  std::vector<int> results;
};

class RoadsTest : public jobdata_test::JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
    tw::roads::SetEditorUi(&ui);
    host = std::make_unique<tw::jobdata::JobModelHost>(*points);
    tw::model::SetModelHost(host.get());
  }
  void TearDown() override {
    tw::model::SetModelHost(nullptr);
    host.reset();
    tw::roads::SetEditorUi(nullptr);
    JobModelTest::TearDown();
  }

  static void Notify(CWnd& screen, UINT code, int row, int col, const wchar_t* text = nullptr) {
    GV_DISPINFO info;
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = 1150;
    info.hdr.code = code;
    info.item.row = row;
    info.item.col = col;
    if (text) info.item.strText = text;
    screen.SendMessage(WM_NOTIFY, 1150, reinterpret_cast<LPARAM>(&info));
  }
  static void Click(CWnd& screen, int row, int col) { Notify(screen, static_cast<UINT>(NM_CLICK), row, col); }
  static void DoubleClick(CWnd& screen, int row, int col) { Notify(screen, static_cast<UINT>(NM_DBLCLK), row, col); }
  // An in-place edit of a cell ended with the text.
  static void Edit(CWnd& screen, int row, int col, const wchar_t* text) {
    Notify(screen, GVN_ENDLABELEDIT, row, col, text);
  }
  static void Command(CWnd& screen, UINT id) { screen.SendMessage(WM_COMMAND, id, 0); }
  double Number(const CString& text) { return ui.unit.ParseDistance(text); }

  FakeUi ui;
  FakeOwner owner;
  std::unique_ptr<tw::jobdata::JobModelHost> host;
};

}  // namespace editors_test
