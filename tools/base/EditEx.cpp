/*
 * Turns a tap or double tap in an edit field into one of the tools its mode offers. The mouse
 * handlers pass the tapped half to Click, which reads the text without the hint, settles the item
 * directly or through Menu, and gives it to RunItem. Some items write the field at once; map tools
 * answer later through ModeReturn, and the laser distance arrives as a message that OnDistoPost
 * takes only while m_bLaserWait is set. Init comes first, because it stores the owner, the hint
 * and the frame mode the later steps rely on.
 */
#include "tools/base/EditEx.h"

#include "platform/system/Threads.h"
#include "tools/base/LQBaseApp.h"
#include "tools/base/LoadStr.h"
#include "tools/base/SipPanel.h"
#include "tools/model/CgPoint.h"

namespace {

// Registered per process: only the program's own instrument code can send it.
const UINT WM_T2_MESSAGE = RegisterWindowMessage(L"T2_Message");

// Items that run at once when they are the field's only item; the point items always go
// through the menu, so the surveyor sees what a tap is about to do on the map.
bool RunsAtOnce(unsigned int mode) {
  // The mode is compared as a whole, so two items together, such as kCalculator and kLaser (0x81),
  // match no case and go to the menu. Mode 0 also runs at once, which lets a tap end a laser wait.
  switch (mode) {
    case 0:
    case CEditEx::kCalculator:
    case CEditEx::kInverse2:
    case CEditEx::kInverse4:
    case CEditEx::kDefault:
    case CEditEx::kLaser:
    case CEditEx::kKeyPad:
    case CEditEx::kKeyPadLeft: return true;
    default: return false;
  }
}

constexpr DWORD kMenuPause = 250;

}  // namespace

IMPLEMENT_DYNAMIC(CEditEx, CEdit)

BEGIN_MESSAGE_MAP(CEditEx, CEdit)
  ON_REGISTERED_MESSAGE(WM_T2_MESSAGE, OnDistoPost)
  ON_CONTROL_REFLECT_EX(EN_UPDATE, OnUpdate)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

CEditEx::CEditEx() = default;

CEditEx::~CEditEx() {
  // A field that goes away while it waits must not stay the laser meter's target.
  if (m_bLaserWait) {
    if (CLQBaseApp* app = LQBaseApp()) app->CEditEx_SetDistoPost(nullptr);
  }
}

void CEditEx::Init(unsigned int mode, CWnd* owner) {
  if (!owner) owner = GetParent();
  m_nMode = mode;
  m_pOwner = owner;
  if (CLQBaseMainFrame* frame = LQBaseMainFrame()) {
    // ModeReturn puts this mode back after a map tool, so Init has to run while the frame is in
    // the mode to return to.
    m_nSavedUIMode = frame->GetUIMode();
    m_pWorkerBar = frame->GetWorkerToolbar();
  }
  CLQBaseApp* app = LQBaseApp();
  // 2 means a single tap opens the items and 3 a double tap, the same values the mouse handlers
  // test.
  const unsigned int ext = app ? app->GetExtendedEditEnable() : 0;
  if (ext == 2) m_strHint = FittingHint(kTapHintText, kShortTapHintText);
  else if (ext == 3) m_strHint = FittingHint(kDoubleTapHintText, kShortDoubleTapHintText);
  if ((mode & (kPickPoint | kBrowsePoints | kStorePoint)) && m_hWnd) {
    CString text;
    GetWindowTextW(text);
    if (text.IsEmpty() && !m_strHint.IsEmpty()) SetWindowText(m_strHint);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
  }
}

CString CEditEx::FittingHint(UINT full, UINT brief) const {
  CString hint = CLoadStr(full);
  if (!m_hWnd || hint.IsEmpty()) return hint;
  // A field too narrow for the whole hint shows its short form (the whole one scrolled to its
  // end and showed only its tail).
  CRect rc;
  GetClientRect(&rc);
  CClientDC dc(const_cast<CEditEx*>(this));
  CFont* old = dc.SelectObject(GetFont());
  const int need = dc.GetTextExtent(hint).cx;
  if (old) dc.SelectObject(old);
  // Four pixels are kept spare: a hint 97 pixels wide needs 101, so a field 100 wide gets the
  // short form.
  if (need + 4 <= rc.Width()) return hint;
  const CString shorter = CLoadStr(brief);
  // With no short text to load, the full hint is still better than none.
  return shorter.IsEmpty() ? hint : shorter;
}

CgPoint* CEditEx::GetPoint() {
  CgPoint* p = m_pPoint;
  // The point is handed over once; a second call gives null until SetPoint is called again.
  m_pPoint = nullptr;
  return p;
}

void CEditEx::SetPassword(int on) {
  m_bPassword = on;
  SetPasswordChar(on ? L'*' : 0);
}

int CEditEx::SetReadOnly(int on) {
  if (on) ModifyStyle(WS_TABSTOP, 0);
  else ModifyStyle(0, WS_TABSTOP);
  return static_cast<int>(SendMessage(EM_SETREADONLY, on ? TRUE : FALSE));
}

void CEditEx::GetWindowTextW(CString& text) const {
  GetWindowText(text);
  if (m_strHint.IsEmpty()) return;
  const int at = text.Find(m_strHint);
  // Cutting at the hint keeps what stands before it: "12" followed by the hint reads as "12".
  if (at >= 0) text = text.Left(at);
}

void CEditEx::ClearClickMsg() {
  if (!m_hWnd || m_strHint.IsEmpty()) return;
  CString raw;
  GetWindowText(raw);
  // Only a text that is exactly the hint is cleared, so a typed value survives a tap or a focus
  // change.
  if (raw == m_strHint) SetWindowText(L"");
}

int CEditEx::Zone(CPoint p) const {
  CRect rc;
  GetClientRect(&rc);
  // The middle belongs to the left half: in a field 100 wide, x = 50 gives 1 and x = 51 gives 2.
  return p.x > rc.Width() / 2 ? 2 : 1;
}

void CEditEx::OnLButtonDown(UINT flags, CPoint p) {
  ClearClickMsg();
  const int zone = Zone(p);
  CEdit::OnLButtonDown(flags, p);
  CLQBaseApp* app = LQBaseApp();
  // The window is tested again because the default handling moves the focus, and code run by that
  // could close the field.
  if (app && app->GetExtendedEditEnable() == 2 && m_hWnd) Click(zone);
}

void CEditEx::OnLButtonDblClk(UINT flags, CPoint p) {
  ClearClickMsg();
  const int zone = Zone(p);
  CEdit::OnLButtonDblClk(flags, p);
  CLQBaseApp* app = LQBaseApp();
  if (app && app->GetExtendedEditEnable() == 3 && m_hWnd) Click(zone);
}

void CEditEx::OnSetFocus(CWnd* oldWnd) {
  ClearClickMsg();
  CEdit::OnSetFocus(oldWnd);
}

void CEditEx::OnKillFocus(CWnd* newWnd) {
  ClearClickMsg();
  if (m_bLaserWait) {
    // A field that lost the focus never takes a late distance.
    m_bLaserWait = 0;
    if (CLQBaseApp* app = LQBaseApp()) app->CEditEx_SetDistoPost(nullptr);
    // Takes away the waiting text RunItem put there, which would otherwise be read as the field's
    // value.
    SetWindowText(L"");
  }
  CEdit::OnKillFocus(newWnd);
}

void CEditEx::Click(int zone) {
  CLQBaseApp* app = LQBaseApp();
  if (!app) return;
  // Stays 1 through the menu and any dialog RunItem opens, so GetExtendedActive can tell that a
  // focus change comes from the field's own tool.
  m_bBusy = 1;
  CString text;
  GetWindowTextW(text);
  if ((m_nMode & kLaser) && app->CEditEx_IsValidDisto() == 1) m_nMode &= ~kLaser;
  unsigned int item = 0;
  if (RunsAtOnce(m_nMode)) {
    item = m_nMode;
  } else {
    // The pause lets the tap's own drawing (caret, selection) finish before the menu covers it.
    Sleep(kMenuPause);
    item = Menu();
  }
  // Drops a point left by an earlier tap, so GetPoint cannot return it as the result of this one.
  m_pPoint = nullptr;
  // Stored before the item runs, because ModeReturn uses it to decide whether the focus moves on.
  m_nLastItem = item;
  RunItem(item, zone, text);
  m_bBusy = 0;
}

unsigned int CEditEx::Menu() {
  CLQBaseApp* app = LQBaseApp();
  CMenu menu;
  if (!app || !menu.CreatePopupMenu()) return 0;
  if (!app->CEditEx_CreateMenu(m_nMode, &menu) || menu.GetMenuItemCount() == 0) {
    menu.DestroyMenu();
    return 0;
  }
  CRect rc;
  GetWindowRect(&rc);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command. The ids are
  // the item bits, so the result goes to RunItem unchanged; a dismissed menu gives 0.
  const UINT id = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rc.left, rc.top, m_pOwner ? m_pOwner : GetParent()));
  menu.DestroyMenu();
  return id;
}

void CEditEx::PassFocusOn() {
  if (!m_bFocusNext) return;
  CWnd* owner = m_pOwner ? m_pOwner : GetParent();
  if (!owner || !owner->m_hWnd) return;
  // GetNextDlgTabItem can come back to this field when no other control takes a tab stop; the
  // focus then stays.
  if (CWnd* next = owner->GetNextDlgTabItem(this, FALSE); next && next != this) tw::detail::GotoControl(next);
}

void CEditEx::HideOwner() {
  CLQBaseApp* app = LQBaseApp();
  // The worker tool bar is never hidden as an owner. ModeReturn reopens the owner under the same
  // condition, so the two tests must stay alike.
  if (app && m_pOwner && m_pWorkerBar != m_pOwner) app->CEditEx_HideDialogBar(m_pOwner);
}

// Click has already returned when there is no application object, so app is used here without a
// test; the main frame may be missing and is tested.
void CEditEx::RunItem(unsigned int item, int zone, const CString& text) {
  CLQBaseApp* app = LQBaseApp();
  CLQBaseMainFrame* frame = LQBaseMainFrame();
  CWnd* owner = m_pOwner ? m_pOwner : GetParent();
  switch (item) {
    case kCalculator: {
      SIP_SetState(0);
      const CString result = app->Calculator(text, 1);
      if (owner) owner->SetFocus();
      SetFocus();
      // An empty result leaves the field's text and the focus as they are.
      if (!result.IsEmpty()) {
        SetWindowText(result);
        PassFocusOn();
      }
      break;
    }
    case kInverse2:
    case kInverse4:
      SIP_SetState(0);
      HideOwner();
      // The field passes itself along as the receiver; the tool's answer comes later through
      // ModeReturn.
      if (frame) frame->ActivateInverseTool(1, nullptr, this, item);
      break;
    case kPickPoint: {
      SIP_SetState(0);
      HideOwner();
      // A seed name set by the owner takes precedence over the field's own text as the starting
      // point.
      const CString start = m_strSeedPnt.IsEmpty() ? text : m_strSeedPnt;
      const CLoadStr prompt(kPickPromptText);
      if (frame) frame->ActivateSelectPointTool(1, prompt, start, nullptr, m_bPointDatabaseOnly, this);
      break;
    }
    case kBrowsePoints:
      SIP_SetState(0);
      if (CgPoint* p = frame ? frame->DBFBrowseSelect() : nullptr) {
        SetWindowText(p->getName());
        SetFocus();
        PassFocusOn();
      }
      break;
    case kStorePoint: {
      SIP_SetState(0);
      CString name;
      if (app->CEditEx_PopupEditPntsDlg(&name) == 1) {
        SetWindowText(name);
        SetFocus();
        PassFocusOn();
      }
      break;
    }
    case kDefault:
      SIP_SetState(0);
      if (owner) owner->SetFocus();
      SetFocus();
      SetWindowText(m_strDefault);
      break;
    case kLaser: {
      CString waiting;
      app->CEditEx_GetDistoDeviceStr(&waiting);
      SetWindowText(waiting);
      SetSel(0, -1);
      // The target and the flag belong together: OnDistoPost, OnKillFocus and item 0 each clear
      // both when the wait ends.
      app->CEditEx_SetDistoPost(this);
      m_bLaserWait = 1;
      break;
    }
    case kKeyPad:
    case kKeyPadLeft:
      // kKeyPad opens the program's key pad from either half, kKeyPadLeft only from the left one.
      // A tap in the right half with kKeyPadLeft, or another SIP type, turns on the input panel
      // instead.
      if (app->GetSIPType() == 1 && (item == kKeyPad || zone == 1)) {
        app->KeyPad(this, (GetStyle() & ES_NUMBER) ? 1 : 0, m_bPassword);
        // The field's window may have been closed while the key pad was up.
        if (m_hWnd) {
          SetFocus();
          PassFocusOn();
        }
      } else {
        SIP_SetState(1);
      }
      break;
    case 0:
      if (m_bLaserWait) {
        m_bLaserWait = 0;
        app->CEditEx_SetDistoPost(nullptr);
        SetWindowText(L"");
      }
      break;
    default: break;
  }
}

void CEditEx::ModeReturn(const CString& text, double value) {
  m_dValue = value;
  // Reset before the text is set below: that change raises the count to 1, which HasValue still
  // accepts, and the user's next edit raises it to 2, which ends the value.
  m_nChangeCount = 0;
  CLQBaseApp* app = LQBaseApp();
  if (app && m_pOwner && m_pWorkerBar != m_pOwner) app->CEditEx_OpenDialogBar(m_pOwner);
  if (CLQBaseMainFrame* frame = LQBaseMainFrame()) {
    frame->SetUIMode(m_nSavedUIMode);
    frame->SetCmdMenu();
  }
  if (CWnd* parent = GetParent()) parent->SetFocus();
  SetFocus();
  SetWindowText(text);
  if (m_nLastItem == kInverse2 || m_nLastItem == kInverse4) PassFocusOn();
}

LRESULT CEditEx::OnDistoPost(WPARAM wParam, LPARAM) {
  // Only a field that is still waiting takes the distance: a notice already queued when the
  // wait ended (focus lost, tap that chose nothing) is dropped.
  if (wParam != 0 || !m_bLaserWait) return 0;
  m_bLaserWait = 0;
  CLQBaseApp* app = LQBaseApp();
  if (!app) return 0;
  app->CEditEx_SetDistoPost(nullptr);
  CString distance;
  app->CEditEx_GetDistoDist(&distance);
  SetWindowText(distance);
  return 0;
}

BOOL CEditEx::OnUpdate() {
  // Stopping at 2 is enough, since HasValue only asks whether the count is above 1.
  if (m_nChangeCount < 2) ++m_nChangeCount;
  return FALSE;
}

// For a reflected notification TRUE means handled, so the parent does not get it; FALSE lets it go
// on to the parent.
BOOL CEditEx::OnChange() { return m_bOnChange == 0 ? TRUE : FALSE; }
