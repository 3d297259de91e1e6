/*
 * Shows the instrument's tilt as two texts and three bubbles, and puts the instrument into its
 * level display for as long as the dialog is open. OnInitDialog notes the tracking state, stops
 * tracking and starts the tilt reading; each T2_Message then makes OnT2Message fetch the latest
 * tilt, and a changed reading invalidates the drawing for OnPaint. OK and Cancel both go through
 * StopLevel, which undoes the start before the base class closes the dialog.
 */
#include "app/totalstation/T2LevelDlg.h"

#include <cmath>
#include <string>

#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/T2Model.h"

namespace {
constexpr UINT kTitle = 25498, kInvalid = 15247;

constexpr auto Text = &T2UiText;

// The bubble area: a 176-pixel square with the circle (96 across) and the two tubes.
constexpr int kArea = 176, kCircle = 96, kBubble = 14, kCentre = 48 + kBubble / 2;
}  // namespace

namespace {
// Windows returns the same number for the same string throughout a session, so a sender that
// registers "T2_Message" reaches this handler without a shared constant.
const UINT WM_T2_MESSAGE = RegisterWindowMessage(L"T2_Message");
}

BEGIN_MESSAGE_MAP(CT2LevelDlg, CXGDialog)
  ON_REGISTERED_MESSAGE(WM_T2_MESSAGE, OnT2Message)
END_MESSAGE_MAP()

UINT CT2LevelDlg::MessageId() { return WM_T2_MESSAGE; }

CT2LevelDlg::CT2LevelDlg(T2& t2, int landscape, CWnd* parent)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_t2(t2) {}

CT2LevelDlg::~CT2LevelDlg() = default;

BOOL CT2LevelDlg::OnInitDialog() {
  SetTitle(Text(kTitle, L"Electronic level"));
  SetHelpPage(L"check_level.htm");
  // One key, on the right: it closes the level (as Cancel does, the tilt reading stopped).
  SetKeyLayout(2);
  SetRightKey(Text(2, L"OK"), 0);
  CXGDialog::OnInitDialog();
  const T2Model m = m_t2.ModelCopy();
  m_levelModeWanted = t2models::HasLevelMode(m) ? 1 : 0;
  // Where the instrument has a level mode the box starts ticked, so closing the dialog sends the
  // level-mode command unless the user clears it.
  CheckDlgButton(kLevelBox, m_levelModeWanted ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* box = GetDlgItem(kLevelBox)) box->ShowWindow(t2models::HasLevelMode(m) ? SW_SHOW : SW_HIDE);
  // Must be read before SetTracking(0, 0) below, or StopLevel would not know that tracking has to
  // be resumed.
  m_trackingBefore = m_t2.TrackingOn();
  // Stores the window handle in the place given by the owner, if there is one; OnDestroy clears it
  // again.
  if (m_published) *m_published = GetSafeHwnd();
  if (t2models::HasTiltReading(m)) {
    m_t2.SetTracking(0, 0);
    m_t2.SetLevelMode(1);
  }
  return TRUE;
}

LRESULT CT2LevelDlg::OnT2Message(WPARAM, LPARAM) {
  // The message carries no reading; the current one is fetched here. Several messages in a row
  // therefore do no harm: an unchanged reading causes no redraw.
  const T2::Tilt t = m_t2.GetTilt();
  const bool changed = m_readings.Take(
      t.failed, t.x, t.y,
      [](double degrees) {
        CLindquayApp* app = GetLindquayApp();
        if (!app) return std::to_wstring(degrees);
        const CString s = app->GetSurveyUtility().FormatAngle(degrees);
        return std::wstring(static_cast<const wchar_t*>(s));
      },
      std::wstring(static_cast<const wchar_t*>(Text(kInvalid, L"No reading"))));
  if (changed) {
    SetDlgItemText(kValueY, CString(m_readings.TextY().c_str()));
    SetDlgItemText(kValueX, CString(m_readings.TextX().c_str()));
    m_bubbles =
        m_readings.Valid() ? t2tools::LevelBubbles(m_readings.TiltX(), m_readings.TiltY()) : t2tools::BubbleOffsets{};
    ++m_invalidations;
    // The rectangle is empty until the first OnPaint has set it, and that paint draws the current
    // bubbles anyway. FALSE skips erasing, since DrawBubbles fills the whole background itself.
    if (!m_drawing.IsRectEmpty()) InvalidateRect(&m_drawing, FALSE);
  }
  return 0;
}

void CT2LevelDlg::OnPaint() {
  CXGDialog::OnPaint();
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Derived from the client area at each paint and kept, because OnT2Message invalidates exactly
  // this rectangle.
  m_drawing = CRect(client.left + 5, client.top + 40, client.left + 5 + kArea, client.top + 40 + kArea);
  DrawBubbles(dc);
}

// The background first, then the bubbles over it, in one pass over the drawing rectangle.
void CT2LevelDlg::DrawBubbles(CDC& dc) {
  const int x0 = m_drawing.left, y0 = m_drawing.top;
  dc.FillSolidRect(x0, y0, kArea, kArea, RGB(255, 255, 255));
  CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&outline);
  CBrush glass(RGB(220, 240, 220));
  CBrush* oldBrush = dc.SelectObject(&glass);
  dc.Ellipse(x0 + 7, y0 + 7, x0 + 7 + kCircle, y0 + 7 + kCircle);
  dc.Rectangle(x0 + 7, y0 + 130, x0 + 7 + kCircle, y0 + 130 + kBubble);
  dc.Rectangle(x0 + 130, y0 + 7, x0 + 130 + kBubble, y0 + 7 + kCircle);
  CBrush bubble(RGB(60, 160, 60));
  dc.SelectObject(&bubble);
  // Without a valid reading the circle and the tubes stay empty, so a failure cannot be taken for
  // a level instrument.
  if (m_readings.Valid()) {
    // kCentre is 55: the 7-pixel margin plus half of the 96-pixel circle. An offset of 0 thus puts
    // the 14-pixel bubble at 48..62, in the middle.
    const int cx = x0 + kCentre + m_bubbles.circleDx, cy = y0 + kCentre + m_bubbles.circleDy;
    dc.Ellipse(cx - kBubble / 2, cy - kBubble / 2, cx + kBubble / 2, cy + kBubble / 2);
    const int hx = x0 + kCentre + m_bubbles.horizontalDx;
    dc.Ellipse(hx - kBubble / 2, y0 + 130, hx + kBubble / 2, y0 + 130 + kBubble);
    const int vy = y0 + kCentre + m_bubbles.verticalDy;
    dc.Ellipse(x0 + 130, vy - kBubble / 2, x0 + 130 + kBubble, vy + kBubble / 2);
  }
  // The old brush and pen go back before the local ones are destroyed; a GDI object must not be
  // deleted while it is selected.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

BOOL CT2LevelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kLevelBox) {
    m_levelModeWanted = IsDlgButtonChecked(kLevelBox) == BST_CHECKED ? 1 : 0;
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// Level display off and tracking as it was; the level-mode command when the box is ticked.
void CT2LevelDlg::StopLevel() {
  // Lets the commands below go out once, however often the dialog is asked to close.
  if (m_stopped) return;
  m_stopped = 1;
  // The box can be read while the window exists; without one the last noted state counts.
  if (GetSafeHwnd()) m_levelModeWanted = IsDlgButtonChecked(kLevelBox) == BST_CHECKED ? 1 : 0;
  const T2Model m = m_t2.ModelCopy();
  if (t2models::HasTiltReading(m)) {
    // The tilt reading ends before tracking resumes, the reverse of the order in OnInitDialog.
    // Tracking that was off before stays off.
    m_t2.SetLevelMode(2);
    if (m_trackingBefore) m_t2.SetTracking(1, 0);
  }
  if (m_levelModeWanted && t2models::HasLevelMode(m)) m_t2.SetLevelMode(3);
}

void CT2LevelDlg::OnDestroy() {
  if (m_published) *m_published = nullptr;
  CXGDialog::OnDestroy();
}

void CT2LevelDlg::OnOK() {
  // Comes before the base call, while the checkbox can still be read.
  StopLevel();
  CXGDialog::OnOK();
}

void CT2LevelDlg::OnCancel() {
  StopLevel();
  CXGDialog::OnCancel();
}
