// Dialogs from templates, keyboard navigation and data exchange.

#include "platform/framework/Dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cerrno>
#include <cmath>
#include <cwchar>

#include "platform/framework/Controls.h"
#include "platform/framework/TreeList.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

using namespace tw::detail;

namespace {

// Thrown by CDataExchange::Fail and caught in CDialog::UpdateData, so one failed field skips all
// the DDX and DDV calls after it. The type is local to this file, so code elsewhere cannot catch
// it by name.
struct DataExchangeFailure {};

// Registered factories are asked first, so a program can replace even a built-in class such as
// "edit". Names compare without regard to case, and an unknown name gets a plain CWnd. The caller
// owns the returned object.
CWnd* MakeControl(const std::wstring& className) {
  if (tw::WindowFactory f = tw::FindControlClass(className.c_str())) return f();
  const QString c = QString::fromStdWString(className).toLower();
  if (c == "edit") return new CEdit;
  if (c == "button") return new CButton;
  if (c == "static") return new CStatic;
  if (c == "combobox") return new CComboBox;
  if (c == "listbox") return new CListBox;
  if (c == "scrollbar") return new CScrollBar;
  if (c == "msctls_progress32") return new CProgressCtrl;
  if (c == "msctls_trackbar32") return new CSliderCtrl;
  if (c == "msctls_updown32") return new CSpinButtonCtrl;
  if (c == "systreeview32") return new CTreeCtrl;
  if (c == "syslistview32") return new CListCtrl;
  return new CWnd;
}

// Guards the map returned by Classes(); take it before each use of the map.
std::mutex g_classMutex;
// A function-local static is built on first use, so classes can be registered from static
// initializers in other source files.
std::map<std::wstring, tw::WindowFactory>& Classes() {
  static std::map<std::wstring, tw::WindowFactory> m;
  return m;
}

// Registration and lookup both build their key here, which makes class names case-insensitive. A
// null name becomes the empty string.
std::wstring Lower(const wchar_t* s) {
  std::wstring w = s ? s : L"";
  for (auto& c : w) c = static_cast<wchar_t>(std::towlower(c));
  return w;
}

}  // namespace

namespace tw {
// Registering a name again replaces its factory. The factory must return an object made with new,
// because DialogBuild::ReleaseControls deletes it.
void RegisterControlClass(const wchar_t* className, WindowFactory factory) {
  std::lock_guard<std::mutex> lock(g_classMutex);
  Classes()[Lower(className)] = factory;
}
// The lock covers only the lookup. MakeControl calls the factory after it is released, so a
// factory may itself register or look up classes without deadlock.
WindowFactory FindControlClass(const wchar_t* className) {
  std::lock_guard<std::mutex> lock(g_classMutex);
  const auto it = Classes().find(Lower(className));
  return it == Classes().end() ? nullptr : it->second;
}
}  // namespace tw

// --- CDataExchange and DDX -------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
  // The id is recorded before the lookup, because Fail and the DDV functions refer to the last
  // control prepared. For a missing control the result is null, and most DDX functions then leave
  // their variable untouched.
  m_idLastControl = id;
  m_bEditLastControl = FALSE;
  CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return c ? c->m_hWnd : nullptr;
}
HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Has to follow PrepareCtrl, which clears this flag.
  m_bEditLastControl = TRUE;
  return h;
}
void CDataExchange::Fail() {
  // While values are being loaded into the controls the user has typed nothing wrong, so the focus
  // stays where it is and only the exchange is abandoned.
  if (m_pDlgWnd && !m_bSaveAndValidate) { throw DataExchangeFailure{}; }
  if (CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr) {
    c->SetFocus();
    if (m_bEditLastControl) static_cast<CEdit*>(c)->SetSel(0, -1);
  }
  throw DataExchangeFailure{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  CWnd* c = CWnd::FromHandle(dx->PrepareEditCtrl(id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) c->GetWindowText(value);
  else c->SetWindowText(value);
}

namespace {
// Shared body of the numeric DDX_Text overloads. The variable is assigned only after the whole
// text has been accepted, so rejected input keeps the old value. For an int, " 42 " is trimmed and
// gives 42, "42x" fails because parsing stops at the x, and "3000000000" parses as long long but
// fails the range test.
template <class T>
void DdxNumber(CDataExchange* dx, int id, T& value, bool isFloat) {
  CWnd* c = CWnd::FromHandle(dx->PrepareEditCtrl(id));
  if (!c) return;
  if (!dx->m_bSaveAndValidate) {
    CString s;
    if (isFloat) s.Format(L"%.15g", static_cast<double>(value));
    else if (std::is_signed_v<T>) s.Format(L"%lld", static_cast<long long>(value));
    else s.Format(L"%llu", static_cast<unsigned long long>(value));
    c->SetWindowText(s);
    return;
  }
  CString s;
  c->GetWindowText(s);
  s.Trim();
  wchar_t* end = nullptr;
  // The wcsto functions set errno on overflow but never clear it, so an old error would otherwise
  // reject good input.
  errno = 0;
  bool ok = !s.IsEmpty();
  if (isFloat) {
    const double d = std::wcstod(s, &end);
    // The isfinite test is needed because wcstod accepts "inf" and "nan" without setting errno.
    ok = ok && end && *end == 0 && errno == 0 && std::isfinite(d);
    if (ok) value = static_cast<T>(d);
  } else if (std::is_signed_v<T>) {
    const long long v = std::wcstoll(s, &end, 10);
    ok = ok && end && *end == 0 && errno == 0 && v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         v <= static_cast<long long>(std::numeric_limits<T>::max());
    if (ok) value = static_cast<T>(v);
  } else {
    // wcstoull accepts a minus sign and wraps the result, turning "-1" into the largest value
    // without an error. Trim has already removed leading blanks, so a sign can only be at index 0.
    const bool negative = s.GetLength() > 0 && s[0] == L'-';
    const unsigned long long v = std::wcstoull(s, &end, 10);
    ok = ok && !negative && end && *end == 0 && errno == 0 &&
         v <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
    if (ok) value = static_cast<T>(v);
  }
  if (!ok) {
    AfxMessageBox(isFloat ? L"Please enter a number." : L"Please enter a whole number.", MB_ICONEXCLAMATION);
    dx->Fail();
  }
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) { DdxNumber(dx, id, value, false); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { DdxNumber(dx, id, value, false); }
void DDX_Text(CDataExchange* dx, int id, long& value) { DdxNumber(dx, id, value, false); }
void DDX_Text(CDataExchange* dx, int id, double& value) { DdxNumber(dx, id, value, true); }
void DDX_Text(CDataExchange* dx, int id, float& value) { DdxNumber(dx, id, value, true); }

// The value is the button's check state, not a plain yes or no: a three-state box can also give 2
// (BST_INDETERMINATE).
void DDX_Check(CDataExchange* dx, int id, int& value) {
  CWnd* c = CWnd::FromHandle(dx->PrepareCtrl(id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = static_cast<int>(c->SendMessage(BM_GETCHECK));
  else c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// The id names the first button of the group, and the value is a zero-based position among its
// radio buttons, with -1 for none checked. Other controls in between are skipped without being
// counted: for radio, label, radio with the last one checked, the value is 1.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  CWnd* first = CWnd::FromHandle(dx->PrepareCtrl(id));
  if (!first) return;
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (CWnd* c = first; c; c = c->GetWindow(GW_HWNDNEXT)) {
    // Tested before the radio check, so any control with WS_GROUP ends the group, even one that is
    // not a radio button. The first button normally carries the style itself and is exempt.
    if (c != first && (c->GetStyle() & WS_GROUP)) break;
    const UINT code = static_cast<UINT>(c->SendMessage(WM_GETDLGCODE));
    if (!(code & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (c->SendMessage(BM_GETCHECK)) value = index;
    } else {
      // Each button is set explicitly, so loading -1 clears the whole group.
      c->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

// Attaches a member object to the control once; later UpdateData calls return at the first line.
// Place it ahead of code that uses the member, since the member has no window until this has run.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (!h || !control.SubclassWindow(h)) dx->Fail();
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  auto* c = static_cast<CComboBox*>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!c) return;
  if (dx->m_bSaveAndValidate) index = c->GetCurSel();
  else c->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  auto* c = static_cast<CComboBox*>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!c) return;
  if (dx->m_bSaveAndValidate) {
    c->GetWindowText(value);
  } else {
    // An exact match is selected so that the list index and the text agree. Other text goes in as
    // window text.
    const int i = c->FindStringExact(-1, value);
    if (i >= 0) c->SetCurSel(i);
    else c->SetWindowText(value);
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  auto* c = static_cast<CListBox*>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!c) return;
  if (dx->m_bSaveAndValidate) index = c->GetCurSel();
  else c->SetCurSel(index);
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) {
  CWnd* c = CWnd::FromHandle(dx->PrepareCtrl(id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetScrollPos(SB_CTL);
  else c->SetScrollPos(SB_CTL, value);
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
  auto* c = static_cast<CSliderCtrl*>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetPos();
  else c->SetPos(value);
}

// Works on the last prepared control, so it must directly follow the DDX_Text call for the same
// field. Loading sets the edit's typing limit; saving checks the length that was actually read.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
    AfxMessageBox(CString::Formatted(L"Enter no more than %d characters.", maxChars), MB_ICONEXCLAMATION);
    dx->Fail();
  } else if (!dx->m_bSaveAndValidate && dx->m_idLastControl && dx->m_bEditLastControl) {
    if (auto* e = static_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl))) e->LimitText(maxChars);
  }
}

// Both bounds are allowed, and the check runs only when saving, so an out-of-range value can still
// be displayed. DDX_Text has already stored the number by then: with limits 1 to 10, typing 12
// makes UpdateData return FALSE but leaves 12 in the variable.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
  if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    AfxMessageBox(CString::Formatted(L"Enter a whole number from %d to %d.", minVal, maxVal), MB_ICONEXCLAMATION);
    dx->Fail();
  }
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
  if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    AfxMessageBox(CString::Formatted(L"Enter a whole number from %u to %u.", minVal, maxVal), MB_ICONEXCLAMATION);
    dx->Fail();
  }
}
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minVal, double maxVal) {
  if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    AfxMessageBox(CString::Formatted(L"Enter a number from %g to %g.", minVal, maxVal), MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

// --- CDialog ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
// Only stores the ids and the parent; the window is made later by DoModal or Create.
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// The window goes first, while its controls and font still exist. Overrides in derived classes no
// longer run at this point, so a class that needs its own cleanup must destroy the window earlier.
CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
  m_build.Release();
}

// Deletes the control objects once the window is gone, but neither the font nor the dialog object,
// so the same object can be shown again. An override that skips this leaves the controls to the
// destructor.
void CDialog::PostNcDestroy() { m_build.ReleaseControls(); }

namespace tw::detail {
void DialogBuild::ReleaseControls() {
  for (CWnd* c : controls) delete c;
  controls.clear();
}
// Controls go before the font, which they were given by SetFont. Pointers are cleared, so a second
// call does nothing.
void DialogBuild::Release() {
  ReleaseControls();
  if (font) ::DeleteObject(font);
  font = nullptr;
}
}  // namespace tw::detail

namespace tw::detail {

// Builds the window and its controls from a template and leaves the font, base units, size and
// style in out. FALSE means that the template was not found or the dialog window could not be
// created; a control that fails is just left out. In the style, removeStyle wins over addStyle.
BOOL BuildDialog(CWnd* self, UINT templateId, CWnd* parent, DWORD addStyle, DWORD removeStyle, UINT id,
                 DialogBuild& out) {
  EnsureApplication();
  const auto module = tw::res::Current();
  const tw::res::DialogTemplate* tmpl = module ? module->Dialog(templateId) : nullptr;
  if (!tmpl) return FALSE;

  LOGFONT lf;
  lf.lfWeight = FW_NORMAL;
  const int points = tmpl->pointSize > 0 ? tmpl->pointSize : 8;
  // Converts points to pixels at 96 per inch; the negative sign asks for character height rather
  // than cell height. 8 points give 10.67, so -11.
  lf.lfHeight = -static_cast<LONG>(std::lround(points * 96.0 / 72.0));
  std::wcsncpy(lf.lfFaceName, tmpl->fontFace.empty() ? L"Tahoma" : tmpl->fontFace.c_str(), LF_FACESIZE - 1);
  if (out.font) ::DeleteObject(out.font);
  out.font = ::CreateFontIndirect(&lf);
  {
    const QFontMetrics fm(FontFromLogFont(lf));
    const QString sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Base units are the average width of the 52 letters and the font height, held to at least 1
    // so that no size collapses to zero.
    out.baseX = std::max(1, static_cast<int>(std::lround(fm.horizontalAdvance(sample) / 52.0)));
    out.baseY = std::max(1, fm.height());
  }
  // A horizontal dialog unit is a quarter of baseX and a vertical one an eighth of baseY,
  // truncated to whole pixels. With base units 6 by 13, a size of 50 by 14 becomes 75 by 22.
  auto px = [&out](short dx, short dy) { return CPoint(dx * out.baseX / 4, dy * out.baseY / 8); };

  const DWORD style = (tmpl->style | addStyle) & ~removeStyle;
  out.style = style;
  const bool child = (style & WS_CHILD) != 0;
  const CPoint tl = px(tmpl->x, tmpl->y);
  const CPoint sz = px(tmpl->cx, tmpl->cy);
  out.size = CSize(sz.x, sz.y);
  CRect rc(tl.x, tl.y, tl.x + sz.x, tl.y + sz.y);
  if (!child && parent && !(style & DS_ABSALIGN)) {
    // Template positions count from the owner's client area.
    CPoint origin(0, 0);
    parent->ClientToScreen(&origin);
    rc.OffsetRect(origin.x, origin.y);
  }
  // Created hidden, so that nothing shows before the controls are in place. The callers find the
  // template's own visibility wish in out.style.
  if (!self->CreateEx(tmpl->exStyle, L"#32770", tmpl->caption.c_str(), style & ~WS_VISIBLE, rc, parent, id))
    return FALSE;
  self->Impl()->isDialog = true;
  // A template gives the size of the client area; a frame, where there is one, goes around it.
  if (!child) PlaceTopLevelClient(self->Impl(), QPoint(rc.left, rc.top), QSize(rc.Width(), rc.Height()));
  CFont* font = CFont::FromHandle(out.font);
  self->SetFont(font, FALSE);

  for (const tw::res::DialogItemTemplate& item : tmpl->items) {
    CWnd* c = MakeControl(item.className);
    const CPoint itl = px(item.x, item.y);
    const CPoint isz = px(item.cx, item.cy);
    std::wstring text = item.text;
    HANDLE picture = nullptr;
    // Text such as "#101" names picture resource 101 instead of a caption. It is loaded as an icon
    // or a bitmap according to the item's style, and the text is cleared so it is not displayed.
    if (!text.empty() && text[0] == L'#') {
      const UINT pid = static_cast<UINT>(std::wcstoul(text.c_str() + 1, nullptr, 10));
      const bool icon = (item.style & SS_TYPEMASK) == SS_ICON;
      picture = ::LoadImage(nullptr, MAKEINTRESOURCE(pid), icon ? IMAGE_ICON : IMAGE_BITMAP, 0, 0, 0);
      text.clear();
    }
    if (!c->CreateEx(item.exStyle, item.className.c_str(), text.c_str(), item.style,
                     CRect(itl.x, itl.y, itl.x + isz.x, itl.y + isz.y), self, static_cast<UINT>(item.id))) {
      delete c;
      continue;
    }
    // From here on the DialogBuild owns the control and deletes it in ReleaseControls.
    out.controls.push_back(c);
    c->SetFont(font, FALSE);
    if (picture) {
      if ((item.style & SS_TYPEMASK) == SS_ICON) static_cast<CStatic*>(c)->SetIcon(static_cast<HICON>(picture));
      else static_cast<CStatic*>(c)->SetBitmap(static_cast<HBITMAP>(picture));
    }
  }
  if ((style & DS_CENTER) && !child) self->CenterWindow(parent);
  return TRUE;
}

}  // namespace tw::detail

BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, bool forceHidden) {
  m_nIDTemplate = templateId;
  if (!BuildDialog(this, templateId, parent, 0, 0, 0, m_build)) return FALSE;
  // Kept in a local because OnInitDialog may destroy the window, after which m_hWnd can no longer
  // be relied on for the test below.
  const HWND self = m_hWnd;
  const LRESULT focusDefault = Dispatch(this, WM_INITDIALOG, 0, 0);
  if (!::IsWindow(self)) return FALSE;
  // A TRUE result asks for the default focus, the first tab stop. A handler that has set the focus
  // itself returns FALSE to keep it.
  if (focusDefault) {
    if (CWnd* first = GetNextDlgTabItem(nullptr)) first->SetFocus();
  }
  // DoModal passes forceHidden because it must set the modality before it shows the window.
  if ((m_build.style & WS_VISIBLE) && !forceHidden) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // Clears what an earlier run left behind; with m_modal false, EndDialog hides the window instead
  // of ending a loop.
  m_modal = false;
  m_ended = false;
  if (parent) m_pParentWnd = parent;
  // A modeless dialog keeps the parent it was given, unless a modal window in front of that
  // parent has the input: then the dialog belongs to the modal window, above it and usable
  // (and goes when it goes). Without a parent it belongs to the window in front.
  CWnd* owner = m_pParentWnd ? m_pParentWnd : SafeOwner(nullptr);
  if (owner && BlockedByModal(WidgetOf(owner)))
    if (WndImpl* modal = FromWidget(QApplication::activeModalWidget()); modal && modal->wnd) owner = modal->wnd;
  return CreateFromTemplate(templateId, owner, false);
}

INT_PTR CDialog::DoModal() {
  tw::detail::EnsureApplication();
  // The program is ending its screens: a new one is cancelled before it shows.
  if (tw::detail::EndingModals()) return IDCANCEL;
  // The dialog belongs to the window in front: the parent given (or the main window), or the
  // dialog that is open over it, so it opens above the window the person is using.
  CWnd* parent = SafeOwner(m_pParentWnd);
  // Set before the window is built, because OnInitDialog may already call EndDialog. In that case
  // m_ended is true below, the dialog is never shown and its result is returned.
  m_modal = true;
  m_ended = false;
  m_nModalResult = -1;
  if (!CreateFromTemplate(m_nIDTemplate, parent, true)) {
    m_modal = false;
    return -1;
  }
  if (!m_ended) {
    // Must precede ShowWindow: Qt applies a change of modality only when the window is next shown.
    if (QWidget* w = WidgetOf(this)) w->setWindowModality(Qt::ApplicationModal);
    ShowWindow(SW_SHOW);
    // Showing the window may run events (a timer, a late frame from the window manager) that
    // already end the dialog; the loop would then wait for an end that has come and gone.
    if (!m_ended) {
      const int code = RunModalLoop(this);
      // A result given to EndDialog wins; the loop's own code counts only when the loop stopped
      // some other way.
      if (!m_ended) m_nModalResult = code;
    }
  }
  m_modal = false;
  // Hiding the dialog hands the activation back to its owner, which comes to the front again.
  if (m_hWnd) {
    ShowWindow(SW_HIDE);
    DestroyWindow();
  }
  return m_nModalResult;
}

// Records the result before ending the loop, so DoModal sees it when it resumes. A modal window is
// destroyed only there, which lets the calling handler finish with its controls intact. A modeless
// one is hidden, not destroyed, and its owner must still destroy it.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_ended = true;
  if (m_modal) {
    EndModalLoop(this, result);
  } else if (m_hWnd) {
    ShowWindow(SW_HIDE);
  }
}

// Loads the member variables into the controls. Overrides normally call this first, so that
// members bound by DDX_Control are attached before use.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// If validation fails, the dialog stays open with the focus on the rejected field.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// Skips the data exchange, so the member variables keep their values.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// Returns FALSE when a field was rejected. Fields exchanged before the failure keep their new
// values, and other exceptions pass through to the caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const DataExchangeFailure&) { return FALSE; }
  return TRUE;
}

// These three messages are answered here, before CWnd::OnWndMsg sees them. The result pointer may
// be null.
BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    const BOOL r = OnInitDialog();
    if (result) *result = r;
    return TRUE;
  }
  if (message == DM_GETDEFID) {
    if (result) *result = static_cast<LRESULT>(GetDefID());
    return TRUE;
  }
  if (message == DM_SETDEFID) {
    SetDefID(static_cast<UINT>(wParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing a dialog is cancelling it.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    // Goes through the same command as Escape, so an OnCancel override covers both. It is sent
    // even without a cancel button, and the base handling of WM_CLOSE is not reached.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && IsDialogMessage(msg)) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

namespace tw::detail {
void GotoControl(CWnd* ctrl) {
  if (!ctrl) return;
  ctrl->SetFocus();
  // Arriving in an edit field selects its text, so typing replaces it.
  if (ctrl->Impl() && ctrl->Impl()->kind == Kind::Edit) static_cast<CEdit*>(ctrl)->SetSel(0, -1);
}
}  // namespace tw::detail

// Returns TRUE when the message has been used up and must not be dispatched further. Only messages
// aimed at the dialog or a window inside it are considered.
BOOL tw::detail::DialogNavigate(CWnd* dlg, MSG* msg) {
  if (!msg || !dlg || !dlg->m_hWnd) return FALSE;
  CWnd* target = CWnd::FromHandle(msg->hwnd);
  if (!target || (target != dlg && !dlg->IsChild(target))) return FALSE;
  // The control of this dialog that holds the focus (a child of a child counts as the child).
  CWnd* focus = CWnd::GetFocus();
  while (focus && (focus->GetStyle() & WS_CHILD) && focus->GetParent() != dlg) focus = focus->GetParent();
  if (focus && !(focus->GetStyle() & WS_CHILD)) focus = nullptr;  // the focus is in another window
  const UINT code = focus ? static_cast<UINT>(focus->SendMessage(WM_GETDLGCODE)) : 0;
  // Swallows the characters that belong to the Tab, Enter and Escape key presses handled below,
  // unless the focused control asked for Tab or Enter itself.
  if (msg->message == WM_CHAR) {
    return (msg->wParam == L'\t' && !(code & DLGC_WANTTAB)) || (msg->wParam == L'\r' && !(code & DLGC_WANTMESSAGE)) ||
           msg->wParam == 0x1B;
  }
  if (msg->message != WM_KEYDOWN) return FALSE;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return FALSE;
      const bool back = GetKeyState(VK_SHIFT) < 0;
      if (CWnd* next = dlg->GetNextDlgTabItem(focus, back)) GotoControl(next);
      return TRUE;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTMESSAGE) return FALSE;
      // Enter presses only a button a person can see and use (never one hidden, disabled or
      // behind a modal window).
      auto usable = [](CWnd* c) {
        return c->IsWindowEnabled() && c->IsWindowVisible() && !BlockedByModal(WidgetOf(c));
      };
      // A focused push button takes Enter ahead of the default button. If it is not usable, the
      // default button is tried instead.
      if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && usable(focus)) {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(focus->GetDlgCtrlID()), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus->m_hWnd));
        return TRUE;
      }
      const UINT defId = LOWORD(static_cast<DWORD>(dlg->SendMessage(DM_GETDEFID)));
      CWnd* def = dlg->GetDlgItem(static_cast<int>(defId));
      // With no control of that id the command is still sent, with a null handle. A default button
      // that cannot be used makes Enter do nothing, though the key is still consumed.
      if (def ? usable(def) : !BlockedByModal(WidgetOf(dlg)))
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(defId), BN_CLICKED),
                         reinterpret_cast<LPARAM>(def ? def->m_hWnd : nullptr));
      return TRUE;
    }
    case VK_ESCAPE: {
      // Escape asks neither the focused control nor the state of the cancel button; the command is
      // sent in any case.
      CWnd* cancel = dlg->GetDlgItem(IDCANCEL);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CDialog::IsDialogMessage(MSG* msg) { return DialogNavigate(this, msg); }

void CDialog::GotoDlgCtrl(CWnd* ctrl) { GotoControl(ctrl); }
// Starts from the focused control, like Tab, but does not ask whether that control wants the Tab
// key for itself.
void CDialog::NextDlgCtrl() const {
  CWnd* focus = CWnd::GetFocus();
  if (CWnd* n = GetNextDlgTabItem(focus, FALSE)) const_cast<CDialog*>(this)->GotoDlgCtrl(n);
}
void CDialog::PrevDlgCtrl() const {
  CWnd* focus = CWnd::GetFocus();
  if (CWnd* n = GetNextDlgTabItem(focus, TRUE)) const_cast<CDialog*>(this)->GotoDlgCtrl(n);
}

// Uses the base units BuildDialog measured from the dialog's font, so call it once the window is
// built, for example in OnInitDialog. Each edge is truncated on its own: with baseX 6, left 7 and
// right 57 become 10 and 85.
void CDialog::MapDialogRect(LPRECT rc) const {
  if (!rc) return;
  rc->left = rc->left * m_build.baseX / 4;
  rc->right = rc->right * m_build.baseX / 4;
  rc->top = rc->top * m_build.baseY / 8;
  rc->bottom = rc->bottom * m_build.baseY / 8;
}
