// The extended edit field: taps and their items, the hint, the laser distance, map-tool
// answers and the number-only, password and read-only modes.

#include "tools/base/EditEx.h"
#include "tools/base/SipPanel.h"
#include "tools/base/tests/UiFixture.h"

namespace {

// A form with three fields in tab order, the middle one under test.
class EditExTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeFrame();
    // The frame must exist before the host, which is its child. The fields are then created in the
    // order that the tab key follows.
    ASSERT_TRUE(host.CreateEx(0, L"TwFormHost", L"form", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), frame, 100));
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 10, 210, 30), &host, 101));
    ASSERT_TRUE(
        field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, CRect(10, 40, 210, 60), &host, 102));
    ASSERT_TRUE(next.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 70, 210, 90), &host, 103));
    field.SetFocus();
    // Messages left over from creating the windows and setting the focus are handled here, so they
    // cannot disturb a test. The input panel is closed after that, as its known starting state.
    tw::PumpMessages();
    SIP_SetState(0);
  }
  void TearDown() override {
    // Destroying the host takes its three fields with it. The check covers a setup that stopped
    // before the host was made.
    if (host.m_hWnd) host.DestroyWindow();
    UiTest::TearDown();
  }
  // SendMessage returns after the handler has run, so a test can check the result without pumping.
  // The field is 200 wide: x = 20 lies in the left half and 180 in the right.
  void Tap(int x = 20) { field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(x, 5)); }
  void DoubleTap(int x = 20) { field.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, PointToLParam(x, 5)); }
  CString Text() const {
    CString t;
    // This read leaves out the tap hint. GetWindowText returns the text with the hint, and the
    // hint test uses both.
    field.GetWindowTextW(t);
    return t;
  }

  CWnd host;
  CEditEx first, field, next;
};

// A dialog-like owner that counts the field's change notifications.
class CChangeHost : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  int changes = 0;
  void OnFieldChange() { ++changes; }
};
// The map reacts to control 201 only, so the edit field in the notification test must be created
// with that id.
BEGIN_MESSAGE_MAP(CChangeHost, CWnd)
  ON_EN_CHANGE(201, OnFieldChange)
END_MESSAGE_MAP()

}  // namespace

TEST_F(EditExTest, KeyPadItemRunsOnTheFirstTapWithoutAMenu) {
  struct Case {
    unsigned int mode;
    unsigned int sipType;
    int x;  // 20: left half, 180: right half
    bool keyPad;
  } cases[] = {
      {CEditEx::kKeyPad, 1, 20, true},
      {CEditEx::kKeyPad, 1, 180, true},
      {CEditEx::kKeyPad, 2, 20, false},  // another kind of entry: the input panel instead
      {CEditEx::kKeyPadLeft, 1, 20, true},
      {CEditEx::kKeyPadLeft, 1, 180, false},  // only the left half opens the key pad
  };
  for (const Case& c : cases) {
    app->sipType = c.sipType;
    app->keyPadCalls = 0;
    SIP_SetState(0);
    field.Init(c.mode);
    Tap(c.x);
    EXPECT_EQ(app->createMenuCalls, 0);
    EXPECT_EQ(app->keyPadCalls, c.keyPad ? 1 : 0) << c.mode << " " << c.x;
    // A tap opens either the key pad or the input panel, so state 1 is expected exactly where the
    // key pad stays away.
    EXPECT_EQ(SIP_GetState(), c.keyPad ? 0 : 1) << c.mode << " " << c.x;
    if (c.keyPad) {
      EXPECT_EQ(app->keyPadTarget, &field);
      EXPECT_EQ(app->keyPadNumeric, 1);    // the field takes digits only
      EXPECT_EQ(CWnd::GetFocus(), &next);  // and the focus moves on
      // The key pad has moved the focus to the next field; the following case has to start with
      // the focus here again.
      field.SetFocus();
    }
  }
}

TEST_F(EditExTest, PasswordFieldTellsTheKeyPadAndHidesItsCharacters) {
  app->sipType = 1;
  // The first field is used because it was created without ES_NUMBER, so the key pad must be told
  // that letters are allowed.
  first.Init(CEditEx::kKeyPad);
  first.SetPassword(1);
  EXPECT_EQ(first.GetPasswordChar(), L'*');
  first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(20, 5));
  EXPECT_EQ(app->keyPadTarget, &first);
  EXPECT_EQ(app->keyPadNumeric, 0);
  EXPECT_EQ(app->keyPadPassword, 1);
  first.SetPassword(0);
  EXPECT_EQ(first.GetPasswordChar(), 0);
}

TEST_F(EditExTest, TapSettingDecidesBetweenSingleAndDoubleTap) {
  app->sipType = 1;
  field.Init(CEditEx::kKeyPad);
  // With 3 the item runs on a double tap; with 0 below neither kind of tap runs it, so the count
  // stays at 1.
  app->extendedEdit = 3;
  Tap();
  EXPECT_EQ(app->keyPadCalls, 0);  // a single tap only places the caret
  DoubleTap();
  EXPECT_EQ(app->keyPadCalls, 1);
  app->extendedEdit = 0;
  Tap();
  DoubleTap();
  EXPECT_EQ(app->keyPadCalls, 1);  // a plain edit control
}

TEST_F(EditExTest, LaserDistanceFillsTheFieldFromTheInstrumentMessage) {
  // Registering the same text gives the same message number everywhere, so this is the message the
  // field listens for. Its first parameter is 0 for a distance and 1 for a unit change.
  const UINT t2 = RegisterWindowMessage(L"T2_Message");
  field.Init(CEditEx::kLaser);
  Tap();
  EXPECT_EQ(Text(), L"Laser...");
  EXPECT_EQ(app->distoPost, &field);
  EXPECT_TRUE(field.IsWaitingForLaser());
  field.PostMessage(t2, 1, 0);  // a unit change is not a distance
  tw::PumpMessages();
  EXPECT_EQ(Text(), L"Laser...");
  field.PostMessage(t2, 0, 0);
  tw::PumpMessages();
  EXPECT_EQ(Text(), L"12.345");
  // Once the distance has arrived the field is no longer the receiver, so a second measurement
  // does not overwrite it.
  EXPECT_EQ(app->distoPost, nullptr);
  EXPECT_FALSE(field.IsWaitingForLaser());
}

TEST_F(EditExTest, FieldThatLostTheFocusNeverTakesALateDistance) {
  const UINT t2 = RegisterWindowMessage(L"T2_Message");
  field.Init(CEditEx::kLaser);
  Tap();
  field.PostMessage(t2, 0, 0);  // queued before the focus goes
  // The sent message is handled at once, ahead of the posted one still in the queue. The distance
  // is therefore delivered to a field that has already stopped waiting, and it must be ignored.
  field.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(next.m_hWnd));
  EXPECT_EQ(Text(), L"");
  EXPECT_EQ(app->distoPost, nullptr);
  tw::PumpMessages();
  EXPECT_EQ(Text(), L"");
}

TEST_F(EditExTest, LaserItemIsWithdrawnForGoodOnceNoMeterCanBeUsed) {
  field.Init(CEditEx::kLaser | CEditEx::kCalculator);
  // With this value the tap finds no usable meter and takes the laser bit out of the field's mode.
  // Setting it back to 0 below does not bring the bit back.
  app->validDisto = 1;
  Tap();
  EXPECT_EQ(field.GetMode(), static_cast<unsigned int>(CEditEx::kCalculator));
  app->validDisto = 0;
  app->calculatorResult = L"3.5";
  Tap();  // the calculator alone now runs at once
  EXPECT_EQ(app->calculatorFlag, 1);
  EXPECT_EQ(Text(), L"3.5");
  EXPECT_EQ(field.GetMode(), static_cast<unsigned int>(CEditEx::kCalculator));
}

TEST_F(EditExTest, SeveralItemsWithNoMenuChoiceEndTheLaserWait) {
  field.Init(CEditEx::kLaser);
  Tap();
  ASSERT_TRUE(field.IsWaitingForLaser());
  // With a single item the first tap started the laser without a menu. With two items the tap has
  // to ask, and since nothing is chosen the last item is 0 and the waiting text is cleared.
  field.SetMode(CEditEx::kLaser | CEditEx::kBrowsePoints);
  Tap();
  EXPECT_EQ(app->createMenuCalls, 1);
  EXPECT_EQ(field.GetLastItem(), 0u);
  EXPECT_FALSE(field.IsWaitingForLaser());
  EXPECT_EQ(app->distoPost, nullptr);
  EXPECT_EQ(Text(), L"");
}

TEST_F(EditExTest, CalculatorResultReplacesTheTextAndMovesOnButCancelKeepsIt) {
  field.Init(CEditEx::kCalculator);
  // No calculator result is set yet, which stands for a cancelled calculator. The field must then
  // keep both its text and the focus.
  field.SetWindowText(L"10+2");
  Tap();
  EXPECT_EQ(app->calculatorGot, L"10+2");
  EXPECT_EQ(Text(), L"10+2");  // cancelled: nothing changes
  EXPECT_EQ(CWnd::GetFocus(), &field);
  app->calculatorResult = L"12";
  Tap();
  EXPECT_EQ(Text(), L"12");
  EXPECT_EQ(CWnd::GetFocus(), &next);
}

TEST_F(EditExTest, PointFieldShowsATapHintThatIsNeverItsValue) {
  field.Init(CEditEx::kPickPoint | CEditEx::kBrowsePoints);
  CString raw;
  field.GetWindowText(raw);
  EXPECT_EQ(raw, L"<Tap for options>");
  EXPECT_EQ(Text(), L"");
  // The hint is removed from the value even when it stands behind typed text.
  field.SetWindowText(L"12<Tap for options>");
  EXPECT_EQ(Text(), L"12");
  field.SetWindowText(L"<Tap for options>");
  Tap();  // the hint goes before the (empty) menu would open
  field.GetWindowText(raw);
  EXPECT_EQ(raw, L"");
  EXPECT_EQ(app->createMenuCalls, 1);
}

TEST_F(EditExTest, InverseOnTheMapHidesTheOwnerAndTheAnswerRestoresIt) {
  field.Init(CEditEx::kInverse4, &host);
  EXPECT_EQ(field.HasValue(), 0);
  Tap();
  EXPECT_EQ(frame->inverseField, &field);
  EXPECT_EQ(frame->inverseMode, 4);
  EXPECT_EQ(app->hiddenBars, 1);
  // The tool hands back the text and the number separately. GetValue returns that number for as
  // long as the text stays as it was given.
  field.ModeReturn(L"45.1234", 45.1234);
  EXPECT_EQ(app->shownBars, 1);
  EXPECT_EQ(frame->setUIMode, 7);  // the mode the frame was in when the field was bound
  EXPECT_EQ(frame->cmdMenuCalls, 1);
  EXPECT_EQ(Text(), L"45.1234");
  EXPECT_EQ(field.HasValue(), 1);
  EXPECT_DOUBLE_EQ(field.GetValue(), 45.1234);
  EXPECT_EQ(CWnd::GetFocus(), &next);
  field.SetWindowText(L"45.12345");  // one more edit: the value is no longer the tool's
  EXPECT_EQ(field.HasValue(), 0);
}

TEST_F(EditExTest, FieldBoundBeforeTheMainWindowKeepsModeZero) {
  // Without a main window there is no mode to remember when the field is bound. The frame's later
  // mode 9 must not be picked up in its place, so the answer sets 0.
  app->m_pMainWnd = nullptr;
  field.Init(CEditEx::kInverse2);
  frame->uiMode = 9;
  app->m_pMainWnd = frame;
  field.ModeReturn(L"1", 1.0);
  EXPECT_EQ(frame->setUIMode, 0);
}

TEST_F(EditExTest, DefaultItemRestoresTheDefaultText) {
  field.Init(CEditEx::kDefault);
  // Setting the default does not tie the field to it: the text can change to 2, and only the tap
  // brings 1.500 back.
  field.SetDefault(L"1.500");
  field.SetWindowText(L"2");
  Tap();
  EXPECT_EQ(Text(), L"1.500");
}

TEST_F(EditExTest, ChangeNotificationsReachTheOwnerOnlyWhenSwitchedOn) {
  CChangeHost owner;
  ASSERT_TRUE(owner.CreateEx(0, L"TwFormHost", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 40), frame, 200));
  CEditEx edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 90, 20), &owner, 201));
  edit.SetWindowText(L"1");
  EXPECT_EQ(owner.changes, 1);
  edit.SetOnChange(0);
  edit.SetWindowText(L"2");
  EXPECT_EQ(owner.changes, 1);
  // Switching notifications on does not make up for the change missed before: the count goes from
  // 1 to 2, not to 3.
  edit.SetOnChange(1);
  edit.SetWindowText(L"3");
  EXPECT_EQ(owner.changes, 2);
  // The windows are destroyed while both objects still exist, the edit field along with its owner.
  owner.DestroyWindow();
}

TEST_F(EditExTest, ReadOnlyFieldLeavesTheTabOrderAndComesBack) {
  EXPECT_TRUE(field.GetStyle() & WS_TABSTOP);
  field.SetReadOnly(1);
  EXPECT_FALSE(field.GetStyle() & WS_TABSTOP);
  EXPECT_TRUE(field.GetStyle() & ES_READONLY);
  // The field lies between the first and the next one, so while it is read-only the tab order has
  // to step over it.
  EXPECT_EQ(host.GetNextDlgTabItem(&first), &next);
  field.SetReadOnly(0);
  EXPECT_TRUE(field.GetStyle() & WS_TABSTOP);
  EXPECT_FALSE(field.GetStyle() & ES_READONLY);
  EXPECT_EQ(host.GetNextDlgTabItem(&first), &field);
}
