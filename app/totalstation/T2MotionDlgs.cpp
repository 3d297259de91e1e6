// The joystick and turn-to-angle dialogs.
#include <cmath>

#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2UiText.h"
#include "platform/framework/values/NullValue.h"

namespace {

constexpr auto Text = &T2UiText;

// These equal the Windows virtual-key codes of the arrow keys and run without a gap, so
// PreTranslateMessage can test for an arrow with one range check and pass the key straight on as
// the direction.
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// The buttons by direction and speed, and the stop button last.
struct DriveButton {
  // The direction is one of the arrow key codes above and the speed runs from 1 to 3; the stop row
  // holds 0 for both.
  int id, direction, speed;
  const wchar_t* caption;
};
// The row number is also the index into m_buttons, and OnInitDialog loops over exactly 13 rows, so
// a new row means changing the array size, that loop and the member array together.
constexpr DriveButton kDriveButtons[13] = {{1154, kLeft, 1, L"<"},
                                           {1161, kLeft, 2, L"<<"},
                                           {1162, kLeft, 3, L"<<<"},
                                           {1157, kUp, 1, L"^"},
                                           {1158, kUp, 2, L"^^"},
                                           {1159, kUp, 3, L"^^^"},
                                           {1153, kRight, 1, L">"},
                                           {1155, kRight, 2, L">>"},
                                           {1156, kRight, 3, L">>>"},
                                           {1160, kDown, 1, L"v"},
                                           {1163, kDown, 2, L"vv"},
                                           {1164, kDown, 3, L"vvv"},
                                           {CT2JoystickDlg::kStop, 0, 0, L"STOP"}};

COLORREF DriveColour(int speed) {
  switch (speed) {
    case 1: return RGB(0x66, 0x66, 0xFF);
    case 2: return RGB(0x40, 0x40, 0xFF);
    case 3: return RGB(0, 0, 0xFF);
    default: return RGB(0xFF, 0, 0);
  }
}

// Finds the button to focus after a key press: kUp at speed 2 gives 1158. A pair that is not in
// the table falls back to the stop button.
int ButtonFor(int direction, int speed) {
  for (const DriveButton& b : kDriveButtons)
    if (b.direction == direction && b.speed == speed) return b.id;
  return CT2JoystickDlg::kStop;
}

}  // namespace

// --- joystick ------------------------------------------------------------------------------------

CT2JoystickDlg::CT2JoystickDlg(T2& t2, CWnd* parent) : CXGDialog(kTemplate, parent), m_t2(t2) {}

BOOL CT2JoystickDlg::OnInitDialog() {
  SetTitle(Text(15246, L"Joystick"));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"joystick.htm");
  CXGDialog::OnInitDialog();
  // The buttons have no faces of their own: the blues of the three speeds (the faster, the
  // deeper) and the red of stop, at rest and with the focus; the caption is the hint.
  for (int i = 0; i < 13; ++i) {
    CBtn& b = m_buttons[i];
    b.Initialize(this, kDriveButtons[i].id, 0, kDriveButtons[i].caption, 0, 1, 12);
    const COLORREF colour = DriveColour(kDriveButtons[i].speed);
    b.SetColor(BTNST_COLOR_BK_OUT, colour, FALSE);
    b.SetColor(BTNST_COLOR_BK_FOCUS, colour, FALSE);
  }
  // This dialog has driven nothing yet, so closing it at once sends no stop through Drive; Close
  // still calls StopMotion.
  m_stopped = 1;
  return TRUE;
}

// Clicks, arrow keys and closing all go through here, which keeps the three members in step with
// the last command sent. Speed 0 means stop, and the stored direction and speed are what the next
// arrow key builds on.
void CT2JoystickDlg::Drive(int direction, int speed) {
  m_t2.DriveMotors(direction, speed);
  m_stopped = speed == 0 ? 1 : 0;
  m_direction = direction;
  m_speed = speed;
}

// A click sets its button's direction and speed outright, even while another direction is running,
// whereas the arrow keys step through the speeds.
BOOL CT2JoystickDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED)
    for (const DriveButton& b : kDriveButtons)
      if (b.id == id) {
        Drive(b.direction, b.speed);
        return TRUE;
      }
  return CXGDialog::OnCommand(wParam, lParam);
}

// Keys are taken here, before the dialog's own keyboard handling, which would use the arrows to
// move the focus and Enter to press the default button.
BOOL CT2JoystickDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const int key = static_cast<int>(msg->wParam);
    auto stop = [&] {
      if (CWnd* s = GetDlgItem(kStop)) s->SetFocus();
      Drive(0, 0);
    };
    if (key == VK_RETURN) {
      stop();
      return TRUE;
    }
    if (key >= kLeft && key <= kDown) {
      // From rest, an arrow starts its direction at the lowest speed.
      if (m_direction == 0 || m_speed == 0) {
        Drive(key, 1);
      } else if (key == m_direction) {
        // The same arrow again steps the speed 1, 2, 3 and then back to 1.
        Drive(key, m_speed >= 3 ? 1 : m_speed + 1);
      } else {
        // A different arrow only stops the motors. With Left running at speed 2, the first Up
        // stops and a second Up starts upwards at speed 1.
        stop();
        return TRUE;
      }
      // The focus follows the new state, so the highlighted button shows what is running: Right
      // pressed twice from rest lands on button 1155.
      if (CWnd* b = GetDlgItem(ButtonFor(m_direction, m_speed))) b->SetFocus();
      return TRUE;
    }
  }
  return CXGDialog::PreTranslateMessage(msg);
}

// The motors stop and the status thread polls again, whichever way the dialog ends.
void CT2JoystickDlg::Close() {
  // The extra stop is skipped when the last command was already one, but StopMotion runs in either
  // case.
  if (!m_stopped) Drive(0, 0);
  m_t2.StopMotion();
}

void CT2JoystickDlg::OnOK() {
  Close();
  CXGDialog::OnOK();
}

void CT2JoystickDlg::OnCancel() {
  Close();
  CXGDialog::OnCancel();
}

// --- turn to angle -------------------------------------------------------------------------------

CT2SetAngleDlg::CT2SetAngleDlg(T2& t2, CWnd* parent) : CXGDialog(kTemplate, parent), m_t2(t2) {}

// The base call comes before the edits are subclassed and the buttons initialised, and
// UpdateAngles comes last because it writes into those edits.
BOOL CT2SetAngleDlg::OnInitDialog() {
  SetTitle(Text(25649, L"Turn to angle"));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"set_angle.htm");
  CXGDialog::OnInitDialog();
  m_zenithEdit.SubclassDlgItem(kZenith, this);
  m_hzEdit.SubclassDlgItem(kHorizontal, this);
  const struct {
    int id;
    UINT text;
    const wchar_t* fallback;
  } buttons[5] = {{kMinus90, 25653, L"Left 90"},
                  {kPlus90, 25654, L"Right 90"},
                  {kTurnTo, 25651, L"Turn to"},
                  {kTurnBy, 25652, L"Turn by"},
                  {kFace, 62750, L"Face"}};
  for (int i = 0; i < 5; ++i) {
    const CString caption = Text(buttons[i].text, buttons[i].fallback);
    m_buttons[i].Initialize(this, buttons[i].id, 0, caption, 0, 1, 12);
    // The face button keeps its layout's own wording; the four turn keys show theirs.
    if (buttons[i].id != kFace) m_buttons[i].SetWindowText(caption);
  }
  // Checked once, on opening: without a connected instrument that can turn, the fields and all
  // five buttons stay disabled for as long as the dialog is open.
  const bool usable = m_t2.IsConnected() == 1 && t2models::CanTurn(m_t2.ModelCopy());
  for (int id : {kZenith, kHorizontal, kMinus90, kPlus90, kTurnTo, kTurnBy, kFace})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(usable ? TRUE : FALSE);
  UpdateAngles();
  return TRUE;
}

// An unset angle shows as an empty field rather than as a number. Without the application object,
// angles are shown with four decimals.
void CT2SetAngleDlg::UpdateAngles() {
  CSurveyUtility* u = GetLindquayApp() ? &GetLindquayApp()->GetSurveyUtility() : nullptr;
  auto show = [&](int id, double v) {
    CString t;
    if (v != kT2Unset) {
      if (u) t = u->FormatAngle(v);
      else t.Format(L"%.4f", v);
    }
    SetDlgItemText(id, t);
  };
  show(kHorizontal, m_hz);
  show(kZenith, m_zenith);
}

// Emptying a field unsets its angle, which Turn then replaces with a default. The closing refresh
// rewrites the typed text in the standard format, or restores the old angle if the text did not
// parse.
void CT2SetAngleDlg::LeaveField(int id) {
  CString text;
  GetDlgItemText(id, text);
  text.Trim();
  double& angle = id == kHorizontal ? m_hz : m_zenith;
  if (text.IsEmpty()) {
    angle = kT2Unset;
  } else if (CLindquayApp* app = GetLindquayApp()) {
    const double v = app->GetSurveyUtility().ParseAngle(text);
    // Text that does not read leaves the angle as it was (the parser said why).
    if (v != kNullValue && std::isfinite(v)) angle = v;
  }
  UpdateAngles();
}

void CT2SetAngleDlg::Turn(int button) {
  const bool hzSet = m_hz != kT2Unset, vSet = m_zenith != kT2Unset;
  switch (button) {
    // A blank horizontal angle means 0 and a blank zenith means 90, a level sight. For the
    // relative turn below, a blank means 0, so that axis stays where it is.
    case kTurnTo: m_t2.TurnTo(hzSet ? m_hz : 0, vSet ? m_zenith : 90, 1); break;
    case kTurnBy: m_t2.TurnBy(hzSet ? m_hz : 0, vSet ? m_zenith : 0, 1); break;
    case kMinus90: m_t2.TurnBy(-90, 0, 1); break;
    case kPlus90: m_t2.TurnBy(90, 0, 1); break;
    // The opposite face is worked out from a fresh reading: horizontal 30 and zenith 80 become 210
    // and 280. If the reading fails, nothing turns.
    case kFace: {
      TSObservation obs{};
      if (m_t2.Measure(obs, 2) == 1) m_t2.TurnTo(obs.HorizAngle + 180, 360 - obs.Zenith, 1);
      break;
    }
    default: break;
  }
}

BOOL CT2SetAngleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // A button that takes the focus on a click makes the edit report its loss first, so the typed
  // angle is stored before Turn reads it.
  if (code == EN_KILLFOCUS && (id == kHorizontal || id == kZenith)) {
    LeaveField(id);
    return TRUE;
  }
  if (code == BN_CLICKED && (id == kTurnTo || id == kTurnBy || id == kMinus90 || id == kPlus90 || id == kFace)) {
    // Any pending painting of the button is done now instead of waiting until Turn returns.
    if (id == kTurnTo || id == kTurnBy)
      if (CWnd* b = GetDlgItem(id)) b->UpdateWindow();
    Turn(id);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CT2SetAngleDlg::DestroyWindow() {
  // Indexes 2 and 3 are the Turn to and Turn by rows of the table in OnInitDialog; reordering that
  // table would make these calls hit other buttons.
  m_buttons[2].Clear();
  m_buttons[3].Clear();
  return CXGDialog::DestroyWindow();
}
