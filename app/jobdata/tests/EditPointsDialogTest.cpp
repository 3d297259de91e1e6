// The store/edit point dialog and the advanced point options, driven inside their own modal
// loops as a surveyor's taps would: the flag word, the name rule and its messages, the store
// rules, the line-command buttons, manual entry, the layouts of both screens, and the advanced
// options keeping a value their lists do not offer.

#include <algorithm>
#include <functional>
#include <vector>

#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/JobDataServices.h"
#include "app/jobdata/PntEditAdvanced.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "app/shell/ComboEx.h"
#include "app/shell/KeyMapDlg.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/Prompt.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"
#include "tools/base/LoadStr.h"

namespace jobdata_test {
namespace {

CString Text(UINT id) { return CString(CLoadStr(id)); }

class FakeEditSeam : public tw::jobdata::EditPointsSeam {
 public:
  void ShowMessage(CWnd*, const CString&, const CString& text) override { messages.push_back(text); }
  int AskYesNo(CWnd*, const CString&, const CString& text) override {
    questions.push_back(text);
    return yes;
  }
  int AskNameInUse(CWnd*, const CString&, const CString& text) override {
    questions.push_back(text);
    return nameInUse;
  }
  void WriteStorePoint(const PNT& record) override { raw.push_back(record.name); }
  void UpdateMap() override { ++mapUpdates; }
  int AddFigurePoint(const PNT&, int command) override {
    figureCommands.push_back(command);
    return 3;
  }
  bool LastNodeIsArc() override { return lastNodeArc; }
  // A code that chooses the line command, as a connecting code does on the measure tool bar.
  void SetCurrentCode(const CString& code) override {
    EditPointsSeam::SetCurrentCode(code);
    if (codeMode >= 0) TestApp().SetLineworkMode(codeMode);
  }
  bool CalcPointFromObservation(const TSObservation& obs, PNT& record) override {
    heights.push_back(obs.TargetHeight);
    record.Z = 100.0 - obs.TargetHeight;
    return true;
  }
  std::vector<CString> AutomapCodes() override { return codes; }
  bool HasFeatureRecord(const CString& code) override { return code == L"TREE" || code == L"KERB"; }
  bool AddAutomapCode(const CString& code) override {
    added.push_back(code);
    return true;
  }

  std::vector<CString> messages, questions, raw, added;
  std::vector<int> figureCommands;
  std::vector<double> heights;
  std::vector<CString> codes;
  int yes = 1, nameInUse = 0, mapUpdates = 0, codeMode = -1;
  bool lastNodeArc = false;
};

using Dialog = Scripted<CDlgEditPnts>;

class EditPointsTest : public JobDataTest {
 protected:
  void SetUp() override {
    JobDataTest::SetUp();
    TestApp();
    ShellMessages().clear();
    ShellSetMessageHook([](const CString&, const CString& text) { ShellMessages().push_back(text); });
    tw::jobdata::SetEditPointsSeam(&seam);
    saved = TestApp().Settings();
    TestApp().Settings().pointIdRangeMin = 1;
    TestApp().Settings().pointIdRangeMax = 500;
    TestApp().Settings().promptNewDesc = 1;
    TestApp().SetScreenSize(480, 640);
    TestApp().SetLineworkMode(0);
  }
  void TearDown() override {
    TestApp().SetLineworkMode(0);
    TestApp().Settings() = saved;
    tw::jobdata::SetEditPointsSeam(nullptr);
    ShellSetMessageHook(nullptr);
    JobDataTest::TearDown();
  }

  // Runs the dialog on the record; the script sees it open and must end it (or leave it to OK).
  int Run(PNT& record, unsigned flags, const std::function<void(Dialog&)>& script, TSObservation* obs = nullptr) {
    Dialog dlg;
    dlg.script = [&](Dialog& d) {
      script(d);
      if (d.GetModalResult() == -1) d.EndDialog(IDCANCEL);
    };
    return dlg.StorePoint(&record, flags, obs, nullptr, CString());
  }

  // Types a name and presses the store key; the messages and questions it gave.
  void StoreNamed(const wchar_t* name, unsigned flags = CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode) {
    PNT p = Pnt(name, 100, 200, 10);
    Run(p, flags, [](Dialog& d) { d.OnOK(); });
  }

  static bool ReadOnly(CWnd& d, int id) { return (d.GetDlgItem(id)->GetStyle() & ES_READONLY) != 0; }
  static bool Enabled(CWnd& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static bool Visible(CWnd& d, int id) { return (d.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }

  FakeEditSeam seam;
  ProgramSettings saved;
};

TEST_F(EditPointsTest, TheFlagWordGivesRoleLayoutAndWhatCanBeTyped) {
  struct Case {
    unsigned flags;
    int role;
    bool nameRO, codeRO, coordsRO, automap, note;
    int keyLayout;
    UINT leftText;  // 0: no left key
  };
  const Case cases[] = {
      {0x4, 6, false, false, false, true, true, 1, 21248},
      {0x1, 1, false, false, true, true, true, 1, 21248},   // a measured point's coordinates are locked
      {0x3, 1, false, false, true, true, true, 1, 21248},   // the lowest role bit wins
      {0x6, 4, false, false, true, true, true, 1, 21248},   // calculated
      {0x0, 0, false, false, false, true, true, 1, 21248},  // no role bit: role 0, open
      {0x44, 6, false, false, true, true, true, 1, 21248},
      {0x8004, 6, true, true, false, false, true, 1, 21248},
      {0x84, 6, true, true, true, false, false, 2, 0},
      {0x4004, 6, false, false, false, true, true, 1, 26297},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    PNT p = Pnt(L"", kNullValue, kNullValue);
    int role = -1, layout = -1;
    bool nameRO = false, codeRO = false, coordsRO = false, automap = false, note = false, compactHidden = false,
         lineButtons = false;
    CString left;
    EXPECT_EQ(Run(p, c.flags,
                  [&](Dialog& d) {
                    role = d.m_nRole;
                    nameRO = ReadOnly(d, CDlgEditPnts::kName);
                    codeRO = ReadOnly(d, CDlgEditPnts::kCode);
                    coordsRO = ReadOnly(d, CDlgEditPnts::kFirst) && ReadOnly(d, CDlgEditPnts::kSecond) &&
                               ReadOnly(d, CDlgEditPnts::kElevation);
                    automap = Enabled(d, CDlgEditPnts::kAutomap);
                    note = Enabled(d, CDlgEditPnts::kNote);
                    layout = d.GetKeyLayout();
                    if (d.m_pKeys[0]) d.m_pKeys[0]->GetWindowText(left);
                    compactHidden = true;
                    for (int id : {CDlgEditPnts::kHeight, CDlgEditPnts::kHeightLabel, CDlgEditPnts::kAttributes,
                                   CDlgEditPnts::kAdvanced, CDlgEditPnts::kObservation})
                      compactHidden = compactHidden && !Visible(d, id);
                    lineButtons = Visible(d, CDlgEditPnts::kLine) && Visible(d, CDlgEditPnts::kCurve) &&
                                  Visible(d, CDlgEditPnts::kArc);
                  }),
              IDCANCEL);
    EXPECT_EQ(role, c.role);
    EXPECT_EQ(nameRO, c.nameRO);
    EXPECT_EQ(codeRO, c.codeRO);
    EXPECT_EQ(coordsRO, c.coordsRO);
    EXPECT_EQ(automap, c.automap);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(layout, c.keyLayout);
    if (c.leftText) { EXPECT_EQ(left, Text(c.leftText)); }
    EXPECT_TRUE(compactHidden) << "the compact layout is always on";
    // A new point that is stored keeps the line commands; view only and no store take them away.
    EXPECT_EQ(lineButtons, !(c.flags & 0x6080)) << "line commands";
    EXPECT_STREQ(p.name, L"") << "cancel leaves the caller's record";
  }
}

TEST_F(EditPointsTest, AnExistingPointOpensWithItsAttributesAndItsNameLocked) {
  ASSERT_EQ(Store(L"12", 100, 200, 5, L"TREE", 1, 1), 1);
  PNT p;
  crds_initPnt(&p);
  points->NameLookup(L"12")->getPnt(&p);
  int role = -1, dtm = -1;
  bool nameRO = false;
  CString title;
  Run(p, 0, [&](Dialog& d) {
    role = d.m_nRole;
    dtm = d.m_nDTMAttribute;
    nameRO = ReadOnly(d, CDlgEditPnts::kName);
    title = d.GetTitle();
  });
  EXPECT_EQ(role, 1);
  EXPECT_EQ(dtm, 12) << "a point without a DTM attribute opens as ground";
  EXPECT_TRUE(nameRO);
  EXPECT_EQ(title, Text(21243));
}

// The fields show coordinates to the job's decimals; passing through them and storing again
// keeps every stored decimal, while a typed value replaces it.
TEST_F(EditPointsTest, LeavingACoordinateFieldUnchangedKeepsTheStoredDecimals) {
  TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  ASSERT_EQ(Store(L"90", 100.123456, 200.654321, 10.987654, L"", 1, 6), 1);
  PNT p;
  crds_initPnt(&p);
  points->NameLookup(L"90")->getPnt(&p);
  Run(p, 0, [](Dialog& d) {
    for (int id : {CDlgEditPnts::kFirst, CDlgEditPnts::kSecond, CDlgEditPnts::kElevation})
      d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
    d.SetDlgItemText(CDlgEditPnts::kElevation, L"11.5");
    d.OnOK();
  });
  CgPointLQ* p90 = points->NameLookup(L"90");
  EXPECT_DOUBLE_EQ(p90->getNorthing(), 100.123456);
  EXPECT_DOUBLE_EQ(p90->getEasting(), 200.654321);
  EXPECT_DOUBLE_EQ(p90->getElevation(), 11.5);
  EXPECT_EQ(p.flag, 1);
}

TEST_F(EditPointsTest, TheNameRuleRefusesWithItsOwnMessage) {
  struct Case {
    const wchar_t* name;
    int alphaNumeric;
    UINT text;  // 0: stored
  };
  const Case cases[] = {
      {L"", 0, 21266},    {L"A1", 0, 21267},   {L"501", 0, 21268},
      {L"0", 0, 21268},   {L"500", 0, 0},      {L"1", 0, 0},
      {L" A", 1, 21270},  {L"A ", 1, 21270},   {L"A7", 1, 0},
      {L"A,1", 1, 15097}, {L"Q\"1", 1, 15097}, {L"123456789012345678901234567890123", 1, 21267},  // 33 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    tw::jobdata::SetAlphaNumericSetting(c.alphaNumeric);
    seam.messages.clear();
    PNT p = Pnt(L"", 100, 200, 10);
    Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [&](Dialog& d) {
      d.SetDlgItemText(CDlgEditPnts::kName, c.name);  // typed, so longer than a record holds
      d.OnOK();
    });
    if (c.text == 0) {
      EXPECT_TRUE(seam.messages.empty());
      EXPECT_TRUE(points->NameExists(c.name));
      EXPECT_EQ(p.flag, 1);
      continue;
    }
    ASSERT_EQ(seam.messages.size(), 1u);
    // The text's words after its first argument.
    CString words = Text(c.text);
    if (words.Left(2) == L"%s") words = words.Mid(2);
    EXPECT_NE(seam.messages[0].Find(words.Left(std::min(12, words.Find(L'%') < 0 ? 99 : words.Find(L'%')))), -1)
        << seam.messages[0].ToUtf8();
    if (c.text == 21268) { EXPECT_NE(seam.messages[0].Find(L"1 to 500"), -1); }
    EXPECT_FALSE(points->NameExists(c.name));
  }
}

TEST_F(EditPointsTest, ANameInUseIsOverwrittenOrTheFreeNameIsCheckedAgain) {
  ASSERT_EQ(Store(L"7", 1, 1, 1), 1);
  // The free name is taken: the new point is stored as 8.
  seam.nameInUse = 2624;
  StoreNamed(L"7");
  ASSERT_EQ(seam.questions.size(), 1u);
  EXPECT_NE(seam.questions[0].Find(L"as 8"), -1) << seam.questions[0].ToUtf8();
  EXPECT_TRUE(points->NameExists(L"8"));
  EXPECT_EQ(points->NameLookup(L"7")->getNorthing(), 1.0);

  // With the range ending at 8 the next free name, 9, is refused by the range.
  TestApp().Settings().pointIdRangeMax = 8;
  StoreNamed(L"7");
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_NE(seam.messages[0].Find(L"9"), -1);
  EXPECT_FALSE(points->NameExists(L"9"));

  // Overwrite replaces the point; cancel changes nothing.
  seam.nameInUse = 1;
  StoreNamed(L"7");
  EXPECT_EQ(points->NameLookup(L"7")->getNorthing(), 100.0);
  seam.nameInUse = 0;
  PNT p = Pnt(L"7", 300, 300, 3);
  Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
  EXPECT_EQ(points->NameLookup(L"7")->getNorthing(), 100.0);
  EXPECT_EQ(p.flag, 0);
}

TEST_F(EditPointsTest, TheStoreRules) {
  // A code "note:code" is split before the dialog opens.
  PNT split = Pnt(L"20", 1, 2, 3, L"NW corner:KERB");
  Run(split, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
  CgPointLQ* p20 = points->NameLookup(L"20");
  ASSERT_NE(p20, nullptr);
  EXPECT_EQ(p20->LoadedCode(), CString(L"KERB"));
  EXPECT_STREQ(split.note, L"NW corner");
  EXPECT_EQ(split.owner, p20);

  // A code with a comma or a quote is refused; an unknown code is offered to the code list.
  for (const wchar_t* code : {L"A,B", L"A\"B"}) {
    seam.messages.clear();
    PNT p = Pnt(L"21", 1, 2, 3, code);
    Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0], Text(21263));
    EXPECT_FALSE(points->NameExists(L"21"));
  }
  PNT fence = Pnt(L"22", 1, 2, 3, L"FENCE");
  Run(fence, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
  EXPECT_EQ(seam.added, std::vector<CString>{L"FENCE"});
  EXPECT_TRUE(points->NameExists(L"22"));

  // No coordinates: refused unless the flag lets them stay undefined.
  seam.messages.clear();
  PNT none = Pnt(L"23", kNullValue, kNullValue);
  Run(none, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
  EXPECT_EQ(seam.messages, std::vector<CString>{Text(21262)});

  // 0x2000: closes with 1 without a name check and without a store.
  PNT noStore = Pnt(L"bad name", 1, 2, 3, L"TREE");
  EXPECT_EQ(Run(noStore, CDlgEditPnts::kNoStore | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); }), IDOK);
  EXPECT_EQ(noStore.flag, 1);
  EXPECT_FALSE(points->NameExists(L"bad name"));

  // A control point is never overwritten: the dialog stays open.
  ASSERT_EQ(Store(L"30", 5, 5, 5, L"", 1, 7), 1);
  seam.nameInUse = 1;
  PNT over = Pnt(L"30", 9, 9, 9);
  Run(over, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [](Dialog& d) { d.OnOK(); });
  EXPECT_EQ(points->NameLookup(L"30")->getNorthing(), 5.0);
  EXPECT_EQ(over.flag, 0);
}

// The traverse key: only a caller that offers the choice gets the third soft key; it stores
// as the store key does and the dialog reports a traverse shot. Without the offer its command
// is the store key's and the shot is a side shot.
TEST_F(EditPointsTest, TheTraverseKeyIsShownOnlyWhenOfferedAndStoresATraverseShot) {
  TSObservation obs{10.0, 90.0, 25.0, 1.5};
  struct Case {
    unsigned flags;
    bool withObs;
    int press;  // the key pressed: IDOK or the third key's command
    bool middleKey;
    int traverse;
  };
  const unsigned measured = CDlgEditPnts::kRoleMeasured | CDlgEditPnts::kKeepNameCode;
  const unsigned offered = measured | CDlgEditPnts::kOfferTraverse;
  const Case cases[] = {
      {measured, true, CXGDialog::kMiddleKey, false, 0},  // no offer: same as OK, a side shot
      {measured, false, IDOK, false, 0},
      {CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, false, IDOK, false, 0},
      {offered, true, CXGDialog::kMiddleKey, true, 1},
      {offered, true, IDOK, true, 0},  // offered, the store key: a side shot
      {offered, false, CXGDialog::kMiddleKey, true, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const CString name = CString(std::to_wstring(100 + n++).c_str());
    PNT p = Pnt(name.GetString(), 100, 200, 10);
    TSObservation o = obs;
    Dialog dlg;
    int layout = -1;
    bool shown = false;
    CString caption;
    dlg.script = [&](Dialog& d) {
      layout = d.GetKeyLayout();
      CButton* middle = d.m_pKeys[2];
      shown = middle && middle->GetSafeHwnd() && (middle->GetStyle() & WS_VISIBLE);
      if (shown) middle->GetWindowText(caption);
      d.SendMessage(WM_COMMAND, static_cast<WPARAM>(c.press), 0);
      if (d.GetModalResult() == -1) d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(dlg.StorePoint(&p, c.flags, c.withObs ? &o : nullptr, nullptr, CString()), 1);
    EXPECT_TRUE(points->NameExists(name.GetString()));
    EXPECT_EQ(shown, c.middleKey);
    EXPECT_EQ(layout, c.middleKey ? 3 : 1);
    if (c.middleKey) { EXPECT_EQ(caption, Text(25915)); }
    EXPECT_EQ(dlg.StoredAsTraverse(), c.traverse);
  }

  // A name the rule refuses keeps the dialog open and forgets the traverse key; the store key
  // then stores a side shot.
  Dialog dlg;
  std::vector<int> afterTraverseKey;
  dlg.script = [&](Dialog& d) {
    d.SetDlgItemText(CDlgEditPnts::kName, L"600");
    d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
    afterTraverseKey = {static_cast<int>(d.GetModalResult()), d.StoredAsTraverse()};
    d.SetDlgItemText(CDlgEditPnts::kName, L"120");
    d.SendMessage(WM_COMMAND, IDOK, 0);
    if (d.GetModalResult() == -1) d.EndDialog(IDCANCEL);
  };
  PNT p = Pnt(L"", 100, 200, 10);
  EXPECT_EQ(dlg.StorePoint(&p, CDlgEditPnts::kRoleMeasured | CDlgEditPnts::kOfferTraverse, &obs, nullptr, CString()),
            1);
  EXPECT_EQ(afterTraverseKey, (std::vector<int>{-1, 0}));
  EXPECT_FALSE(points->NameExists(L"600"));
  EXPECT_TRUE(points->NameExists(L"120"));
  EXPECT_EQ(dlg.StoredAsTraverse(), 0);
}

TEST_F(EditPointsTest, APointAtTheSamePlaceIsOfferedFirst) {
  ASSERT_EQ(Store(L"40", 1000.0, 2000.0, 50.0), 1);
  PNT p = Pnt(L"", 1000.0005, 2000.0, 50.0);
  bool opened = false;
  seam.yes = 1;
  EXPECT_EQ(Run(p, CDlgEditPnts::kOfferSamePlace | CDlgEditPnts::kRoleMeasured, [&](Dialog&) { opened = true; }), 1);
  EXPECT_FALSE(opened);
  EXPECT_STREQ(p.name, L"40");
  seam.yes = 0;
  PNT q = Pnt(L"", 1000.0005, 2000.0, 50.0);
  Run(q, CDlgEditPnts::kOfferSamePlace | CDlgEditPnts::kRoleMeasured, [&](Dialog&) { opened = true; });
  EXPECT_TRUE(opened);
}

TEST_F(EditPointsTest, LineCommandsAndTheArcButton) {
  PNT p = Pnt(L"50", 1, 1, 1);
  std::vector<int> modes;
  bool arcEnabled = false;
  Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [&](Dialog& d) {
    for (int i = 0; i < 3; ++i) {
      d.OnLineCommand(2333);
      modes.push_back(TestApp().GetLineworkMode());
    }
    arcEnabled = Enabled(d, CDlgEditPnts::kArc);
  });
  EXPECT_EQ(modes, (std::vector<int>{2333, 0, 2333})) << "the mode stays after cancel";
  EXPECT_EQ(TestApp().GetLineworkMode(), 2333);
  EXPECT_TRUE(arcEnabled);

  seam.lastNodeArc = true;
  Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode,
      [&](Dialog& d) { arcEnabled = Enabled(d, CDlgEditPnts::kArc); });
  EXPECT_FALSE(arcEnabled);

  // Storing with the arc command adds an arc node and goes on with a straight line.
  seam.lastNodeArc = false;
  TestApp().SetLineworkMode(2334);
  PNT arc = Pnt(L"51", 1, 2, 1);
  int geometry = 0;
  Run(arc, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [&](Dialog& d) {
    geometry = d.m_nPointGeometry;
    d.OnOK();
  });
  EXPECT_EQ(geometry, 2);
  EXPECT_EQ(seam.figureCommands, std::vector<int>{2334});
  EXPECT_EQ(TestApp().GetLineworkMode(), 2332);
  EXPECT_EQ(TestApp().GetState()->FigureNumber, 3);

  // The code's choice of line command holds unless a line button was pressed in the dialog:
  // the surveyor's press stands.
  seam.codeMode = 2332;
  for (const bool press : {false, true}) {
    SCOPED_TRACE(press);
    seam.figureCommands.clear();
    TestApp().SetLineworkMode(press ? 2332 : 0);
    PNT coded = Pnt(press ? L"53" : L"52", 1, press ? 4 : 3, 1, L"EP");
    Run(coded, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [&](Dialog& d) {
      if (press) d.OnLineCommand(2332);  // line work off for this point
      d.OnOK();
    });
    EXPECT_EQ(seam.figureCommands, press ? std::vector<int>{} : std::vector<int>{2332});
    EXPECT_EQ(TestApp().GetLineworkMode(), press ? 0 : 2332);
  }
  seam.codeMode = -1;
}

TEST_F(EditPointsTest, AMeasuredPointShowsItsTargetHeightOnceTheCodeIsLeftAndFollowsIt) {
  TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  TSObservation obs{45.0, 90.0, kNullValue, 1.5};
  PNT p = Pnt(L"80", 10, 20, 98.5);
  bool hiddenAtFirst = false, shownAfterCode = false;
  CString report;
  double elevation = 0;
  Run(
      p, CDlgEditPnts::kRoleMeasured | CDlgEditPnts::kKeepNameCode,
      [&](Dialog& d) {
        hiddenAtFirst = !Visible(d, CDlgEditPnts::kHeight);
        d.OnCodeKillFocus();
        d.OnTimer(CDlgEditPnts::kCodeListTimer);
        shownAfterCode = Visible(d, CDlgEditPnts::kHeight) && Visible(d, CDlgEditPnts::kHeightLabel);
        // Each keystroke recomputes the point.
        d.SetDlgItemText(CDlgEditPnts::kHeight, L"2");
        d.SetDlgItemText(CDlgEditPnts::kHeight, L"2.1");
        elevation = d.WorkingRecord().Z;
        report = d.ObservationReport();
      },
      &obs);
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(shownAfterCode);
  EXPECT_EQ(seam.heights, (std::vector<double>{2.0, 2.1}));
  EXPECT_DOUBLE_EQ(obs.TargetHeight, 2.1) << "the observation changes at once, cancel or not";
  EXPECT_DOUBLE_EQ(elevation, 97.9);
  // An unmeasured slope distance reports an empty value; the coordinates close the report.
  EXPECT_NE(report.Find(Text(21277) + L"\r\n"), -1) << report.ToUtf8();
  EXPECT_NE(report.Right(2), CString(L"\r\n"));
}

TEST_F(EditPointsTest, ArrowKeysInTheCodeFieldStepThroughTheCodeList) {
  seam.codes = {L"KERB", L"TREE", L"WALL"};
  PNT p = Pnt(L"85", 1, 1, 1, L"X");
  std::vector<CString> seen;
  BOOL passedOn = TRUE;
  Run(p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, [&](Dialog& d) {
    CWnd* code = d.GetDlgItem(CDlgEditPnts::kCode);
    auto key = [&](UINT vk) {
      MSG msg{};
      msg.hwnd = code->GetSafeHwnd();
      msg.message = WM_KEYDOWN;
      msg.wParam = vk;
      return d.PreTranslateMessage(&msg);
    };
    // No selection in the list: the keys pass on and the code stays.
    passedOn = key(VK_DOWN);
    CString text;
    code->GetWindowText(text);
    seen.push_back(text);
    static_cast<CListBox*>(d.GetDlgItem(CDlgEditPnts::kCodeList))->SetCurSel(0);
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}) {
      EXPECT_TRUE(key(vk));
      code->GetWindowText(text);
      seen.push_back(text);
    }
    EXPECT_EQ(CString(d.WorkingRecord().code), CString(L"TREE"));
  });
  EXPECT_FALSE(passedOn);
  EXPECT_EQ(seen, (std::vector<CString>{L"X", L"TREE", L"WALL", L"WALL", L"TREE"}));
}

TEST_F(EditPointsTest, ManualEntryStoresUntilCancelAndRedrawsOnce) {
  // Each run of the one dialog: two points typed in, then cancel.
  const wchar_t* names[] = {L"70", L"71"};
  int run = 0;
  Dialog dlg;
  dlg.script = [&](Dialog& d) {
    if (run < 2) {
      d.SetDlgItemText(CDlgEditPnts::kName, names[run]);
      d.SetDlgItemText(CDlgEditPnts::kFirst, L"100.5");
      d.SetDlgItemText(CDlgEditPnts::kSecond, L"200.25");
      ++run;
      d.OnOK();
    } else {
      d.EndDialog(IDCANCEL);
    }
  };
  EXPECT_EQ(CDlgEditPnts::EnterPoints(dlg), 2);
  EXPECT_EQ(seam.raw, (std::vector<CString>{L"70", L"71"}));
  EXPECT_EQ(seam.mapUpdates, 1);
  ASSERT_NE(points->NameLookup(L"71"), nullptr);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"71")->getNorthing(), 100.5);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"71")->getEasting(), 200.25);
  EXPECT_EQ(points->NameLookup(L"71")->getRole(), 6);

  // The first dialog cancelled: nothing stored, nothing written, the map still redrawn once.
  seam.raw.clear();
  Dialog cancel;
  cancel.script = [](Dialog& d) { d.EndDialog(IDCANCEL); };
  EXPECT_EQ(CDlgEditPnts::EnterPoints(cancel), 0);
  EXPECT_TRUE(seam.raw.empty());
  EXPECT_EQ(seam.mapUpdates, 2);
}

TEST_F(EditPointsTest, AdvancedOptionsKeepAValueTheirListDoesNotOffer) {
  struct Case {
    int role, dtm, pntSurv, geometry;
    const wchar_t* zone;
    int pickRole;  // -1: leave the role list alone
    int wantRole, wantDtm, wantZone;
    bool dtmSelected;
  };
  const Case cases[] = {
      {6, 12, 0, 1, L"3", 1, 1, 12, 3, true},     // entered opens selected; measured chosen
      {6, 3, 0, 1, L"3", -1, 6, 3, 3, false},     // DTM 3 is not offered: it stays 3
      {0, 1, 2, 2, L"12ab", -1, 0, 1, 12, true},  // digits then letters
      {0, 1, 2, 2, L"", -1, 0, 1, 0, true},       // no number: 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dtm);
    Scripted<CPntEditAdvanced> dlg;
    dlg.m_nRole = c.role;
    dlg.m_nDTMAttribute = c.dtm;
    dlg.m_nPntSurv = c.pntSurv;
    dlg.m_nPointGeometry = c.geometry;
    bool roleSelected = false, dtmSelected = false;
    dlg.script = [&](Scripted<CPntEditAdvanced>& d) {
      auto* role = static_cast<CComboBox*>(d.GetDlgItem(CPntEditAdvanced::kRole));
      auto* dtm = static_cast<CComboBox*>(d.GetDlgItem(CPntEditAdvanced::kDTM));
      roleSelected = ComboGetSelData(role) == static_cast<unsigned long>(c.role);
      dtmSelected = dtm->GetCurSel() >= 0;
      if (c.pickRole >= 0) ComboSelectByData(role, static_cast<unsigned long>(c.pickRole));
      d.SetDlgItemText(CPntEditAdvanced::kZone, c.zone);
      d.OnOK();
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(roleSelected);
    EXPECT_EQ(dtmSelected, c.dtmSelected);
    EXPECT_EQ(dlg.m_nRole, c.wantRole);
    EXPECT_EQ(dlg.m_nDTMAttribute, c.wantDtm);
    EXPECT_EQ(dlg.m_nPntSurv, c.pntSurv);
    EXPECT_EQ(dlg.m_nPointGeometry, c.geometry);
    EXPECT_EQ(dlg.m_nZoneNumber, c.wantZone);
  }
  // The lists offer their codes in the order the point attributes are usually chosen.
  EXPECT_EQ(CPntEditAdvanced::Codes(CPntEditAdvanced::kRole), (std::vector<int>{0, 5, 4, 7, 1, 3, 2, 6}));
  EXPECT_EQ(CPntEditAdvanced::Codes(CPntEditAdvanced::kDTM), (std::vector<int>{0, 1, 12, 2}));
}

TEST_F(EditPointsTest, BothLayoutsFitTheirScreen) {
  struct Case {
    int width, height;
    UINT templateId;
  };
  for (const Case c :
       {Case{480, 640, CDlgEditPnts::kPortraitTemplate}, Case{640, 480, CDlgEditPnts::kLandscapeTemplate}}) {
    SCOPED_TRACE(c.templateId);
    TestApp().SetScreenSize(c.width, c.height);
    Dialog dlg;
    EXPECT_EQ(dlg.TemplateId(), c.templateId);
    PNT p = Pnt(L"60", 1, 1, 1);
    CRect client, code, second, list;
    std::vector<CRect> shown;
    dlg.script = [&](Dialog& d) {
      d.SendMessage(WM_PAINT);
      d.GetClientRect(&client);
      auto rectOf = [&](int id) {
        CRect r;
        d.GetDlgItem(id)->GetWindowRect(&r);
        d.ScreenToClient(&r);
        return r;
      };
      code = rectOf(CDlgEditPnts::kCode);
      second = rectOf(CDlgEditPnts::kSecond);
      list = rectOf(CDlgEditPnts::kCodeList);
      for (int id : {CDlgEditPnts::kName, CDlgEditPnts::kCode, CDlgEditPnts::kFirst, CDlgEditPnts::kSecond,
                     CDlgEditPnts::kElevation, CDlgEditPnts::kHeight, CDlgEditPnts::kNote, CDlgEditPnts::kAutomap,
                     CDlgEditPnts::kLine, CDlgEditPnts::kCurve, CDlgEditPnts::kArc, CDlgEditPnts::kAttributes,
                     CDlgEditPnts::kAdvanced, CDlgEditPnts::kObservation})
        shown.push_back(rectOf(id));
      d.EndDialog(IDCANCEL);
    };
    dlg.StorePoint(&p, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, nullptr, nullptr, CString());
    EXPECT_EQ(client.Width(), c.width);
    EXPECT_EQ(code.Width(), second.Width());
    EXPECT_EQ(code.Height(), second.Height());
    EXPECT_EQ(list.bottom, client.bottom - 32 - 2) << "2 pixels above the soft keys";
    for (const CRect& r : shown) {
      EXPECT_GE(r.left, 0);
      EXPECT_LE(r.right, client.right);
      EXPECT_GE(r.top, 20) << "below the header";
      EXPECT_LE(r.bottom, client.bottom - 33) << "above the soft keys";
    }
  }
  TestApp().SetScreenSize(480, 640);
}

// The shell reaches manual entry, undo and the edit field's store item only through the job
// services the program installs.
TEST_F(EditPointsTest, KeyActionsAndTheEditFieldItemGoThroughTheJobServices) {
  struct Services : CJobServices {
    int EnterPoints() override { return ++entered; }
    int StoreEnteredPoint(CString* name) override {
      *name = L"77";
      return 1;
    }
    void UndoLastPoint() override { ++undone; }
    int entered = 0, undone = 0;
  };
  auto owned = std::make_unique<Services>();
  Services* services = owned.get();
  TestApp().SetJobServices(std::move(owned));
  CKeyMapDlg map;
  EXPECT_EQ(map.RunAction(22, 0, 3), 1);
  EXPECT_EQ(map.RunAction(23, 0, 3), 1);
  EXPECT_EQ(map.RunAction(22, 0, 7), 0) << "only from the survey screens";
  EXPECT_EQ(services->entered, 1);
  EXPECT_EQ(services->undone, 1);
  CString name;
  EXPECT_EQ(TestApp().CEditEx_PopupEditPntsDlg(&name), 1);
  EXPECT_EQ(name, CString(L"77"));
  TestApp().SetJobServices(std::make_unique<CJobServices>());
  EXPECT_EQ(TestApp().CEditEx_PopupEditPntsDlg(&name), 0);
}

// The undo key of the installed program: the last stored point of the open job goes, after the
// question; without a job the keys do nothing.
using EditPointsKeysTest = ShellTest;

TEST_F(EditPointsKeysTest, TheUndoKeyDeletesTheLastStoredPointOfTheOpenJob) {
  tw::testing::PromptKeys prompts;
  auto owned = std::make_unique<CJobDataServices>();
  CJobDataServices* services = owned.get();
  TestApp().SetJobServices(std::move(owned));
  prompts.otherwise = 1;
  prompts.Start();
  tw::jobdata::SetAlphaNumericSetting(0);
  TestApp().Settings().dataPath = L"\\Projects\\";
  CKeyMapDlg map;
  EXPECT_EQ(services->EnterPoints(), 0) << "no job: no dialog";
  {
    CLindquayDoc doc;
    ASSERT_TRUE(doc.CreateJob(L"\\Projects\\K1"));
    for (const wchar_t* name : {L"1", L"2"}) {
      PNT p = JobDataTest::Pnt(name, 10, 20, 30);
      ASSERT_EQ(services->Points().StorePoint(&p, 1, 1, 6, 0, 0, 0, 0, 1), 1);
    }
    EXPECT_EQ(map.RunAction(23, 0, 3), 1);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(services->Points().NameLookup(L"2"), nullptr);
    EXPECT_NE(services->Points().NameLookup(L"1"), nullptr);
    doc.DeleteContents();
  }
  TestApp().SetJobServices(std::make_unique<CJobServices>());
  prompts.Stop();
  tw::jobdata::SetAlphaNumericSetting(-1);
}

}  // namespace
}  // namespace jobdata_test
