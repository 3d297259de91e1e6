/*
 * Draws and runs a button that keeps all its settings in one private record, m_st. Setters write
 * the record and ask for a repaint; DrawItem later turns the item state and the record into
 * pressed, focused and disabled, and DrawFace paints from these. However the window comes into
 * being, its button type is replaced by BS_OWNERDRAW, and a check-box type survives only as a flag
 * in the record. Mouse messages pass through WindowProc, which tracks the press, while the
 * finished click returns through OnChildNotify, which updates the check state, plays the sound and
 * shows the menu. The sound goes through one player function shared by all buttons.
 */
#include "platform/grid/CeButtonST.h"

#include <algorithm>

#include "platform/framework/Afx.h"

namespace tw {
namespace {
// Null until the program sets a player; OnClicked tests it before each call.
ButtonSoundPlayer g_player = nullptr;
}
void SetButtonSoundPlayer(ButtonSoundPlayer player) { g_player = player; }
}  // namespace tw

namespace tw::detail {

// One picture, an icon or a bitmap, with the size it is drawn at. It has no destructor that frees
// the handle, so whoever drops a picture must call Release first.
struct ButtonPicture {
  HICON icon = nullptr;
  // True for pictures loaded here by number, false for handles passed in by the caller, which
  // Release must leave alone.
  bool ownIcon = false;
  HBITMAP bitmap = nullptr;
  bool ownBitmap = false;
  COLORREF transparent = 0;
  CSize size;
  // Ends with a blank record, so a second call finds no handle to delete and the slot can be
  // filled again.
  void Release() {
    if (icon && ownIcon) DestroyIcon(icon);
    if (bitmap && ownBitmap) ::DeleteObject(bitmap);
    *this = ButtonPicture{};
  }
  // A load that failed leaves a null handle and so counts as empty, which lets DrawFace fall back
  // to another picture.
  bool Empty() const { return !icon && !bitmap; }
};

struct ButtonStImpl {
  // in, out, disabled
  ButtonPicture pictures[3];
  // DrawFace takes the text colour from the slot after the background, so the pairs must stay next
  // to each other.
  COLORREF colors[BTNST_MAX_COLORS]{};
  bool flat = true;
  bool border = true;
  bool transparent = false;
  BYTE align = ST_ALIGN_HORIZ;
  bool checkBox = false;
  // Only BST_UNCHECKED or BST_CHECKED: SetCheck turns every nonzero value, BST_INDETERMINATE
  // included, into BST_CHECKED.
  int check = BST_UNCHECKED;
  bool pressed = false;
  // At most one of sound and soundRef is in use; SetSound clears both before it stores a new one.
  CString sound;
  LPCTSTR soundRef = nullptr;  // a resource number kept as such
  HINSTANCE soundModule = nullptr;
  bool playOnClick = false;
  CString tooltip;
  bool tooltipActive = false;
  UINT menuId = 0;
  HMENU menu = nullptr;
  HWND menuOwner = nullptr;

  void ReleasePictures() {
    for (auto& p : pictures) p.Release();
  }
};

}  // namespace tw::detail

using tw::detail::ButtonPicture;

IMPLEMENT_DYNAMIC(CCeButtonST, CButton)

CCeButtonST::CCeButtonST() : m_st(std::make_unique<tw::detail::ButtonStImpl>()) { SetDefaultColors(FALSE); }

// The record does not free its handles by itself, so pictures loaded by number have to be released
// here.
CCeButtonST::~CCeButtonST() { m_st->ReleasePictures(); }

BOOL CCeButtonST::PreCreateWindow(CREATESTRUCT& cs) {
  // The kit draws every button itself; a check-box style asks for the push-on/push-off mode.
  const UINT type = static_cast<UINT>(cs.style) & BS_TYPEMASK;
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) m_st->checkBox = true;
  // The type is read above before it is overwritten here. Only the type bits change:
  // BS_AUTOCHECKBOX (3) becomes BS_OWNERDRAW (11), and the other style bits stay.
  cs.style = (cs.style & ~static_cast<LONG>(BS_TYPEMASK)) | static_cast<LONG>(BS_OWNERDRAW);
  return CButton::PreCreateWindow(cs);
}

BOOL CCeButtonST::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  const UINT type = style & BS_TYPEMASK;
  // The flag has to be taken now: after the next line the style says BS_OWNERDRAW, and later hooks
  // that look at it can no longer tell a check box.
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) m_st->checkBox = true;
  style = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
  return CWnd::Create(L"Button", caption, style | WS_CHILD, rect, parent, id);
}

void CCeButtonST::PreSubclassWindow() {
  // A template's push button becomes owner-drawn; its check-box style becomes the kit's mode.
  const UINT type = GetStyle() & BS_TYPEMASK;
  // The flag is only ever raised here, so a window that is already owner-drawn keeps the mode
  // chosen earlier.
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) m_st->checkBox = true;
  if (type != BS_OWNERDRAW) SetButtonStyle(BS_OWNERDRAW, FALSE);
  CButton::PreSubclassWindow();
}

namespace {
// Each dimension is replaced on its own: (0, 16) gives (32, 16).
CSize OrDefault(CSize s) { return CSize(s.cx > 0 ? s.cx : 32, s.cy > 0 ? s.cy : 32); }

// Loaded without LR_SHARED, so the icon belongs to the button and has to be destroyed by it.
HICON IconById(int id, CSize size) {
  if (id == 0) return nullptr;
  return static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, size.cx, size.cy, 0));
}
}  // namespace

// The old pictures go first, so a failed load does not bring them back. An in icon of 0 clears all
// three slots, whatever the other numbers are.
DWORD CCeButtonST::SetIcon(int iconIn, CSize sizeIn, int iconOut, CSize sizeOut, int iconDisabled, CSize sizeDisabled) {
  m_st->ReleasePictures();
  if (iconIn == 0) {
    Invalidate();
    return BTNST_OK;
  }
  const int ids[3] = {iconIn, iconOut, iconDisabled};
  // A width of 0 makes the whole in size stand in. With sizeIn (48, 48), a sizeOut of (0, 0) gives
  // 48 by 48, while (16, 0) gives 16 by 32.
  const CSize sizes[3] = {OrDefault(sizeIn), OrDefault(sizeOut.cx ? sizeOut : sizeIn),
                          OrDefault(sizeDisabled.cx ? sizeDisabled : sizeIn)};
  DWORD result = BTNST_OK;
  for (int i = 0; i < 3; ++i) {
    if (ids[i] == 0) continue;
    ButtonPicture& p = m_st->pictures[i];
    p.icon = IconById(ids[i], sizes[i]);
    p.ownIcon = true;
    p.size = sizes[i];
    // A failure is reported but does not stop the loop, so the icons that did load are still
    // shown.
    if (!p.icon) result = BTNST_INVALIDRESOURCE;
  }
  Invalidate();
  return result;
}

// The handles stay the caller's: the own flags were reset by the release and are not set again.
// They must therefore live as long as the button uses them.
DWORD CCeButtonST::SetIcon(HICON iconIn, CSize sizeIn, HICON iconOut, CSize sizeOut, HICON iconDisabled,
                           CSize sizeDisabled) {
  m_st->ReleasePictures();
  const HICON icons[3] = {iconIn, iconOut, iconDisabled};
  const CSize sizes[3] = {OrDefault(sizeIn), OrDefault(sizeOut.cx ? sizeOut : sizeIn),
                          OrDefault(sizeDisabled.cx ? sizeDisabled : sizeIn)};
  for (int i = 0; i < 3; ++i) {
    m_st->pictures[i].icon = icons[i];
    m_st->pictures[i].size = sizes[i];
  }
  Invalidate();
  return BTNST_OK;
}

DWORD CCeButtonST::SetBitmaps(int bitmapIn, COLORREF transparentIn, int bitmapOut, COLORREF transparentOut) {
  m_st->ReleasePictures();
  if (bitmapIn == 0) {
    Invalidate();
    return BTNST_OK;
  }
  const int ids[2] = {bitmapIn, bitmapOut};
  const COLORREF masks[2] = {transparentIn, transparentOut};
  DWORD result = BTNST_OK;
  for (int i = 0; i < 2; ++i) {
    if (ids[i] == 0) continue;
    ButtonPicture& p = m_st->pictures[i];
    p.bitmap = LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(ids[i]));
    p.ownBitmap = true;
    p.transparent = masks[i];
    BITMAP bm;
    // The size comes from the bitmap itself, so DrawFace copies it pixel for pixel without
    // stretching.
    if (p.bitmap && ::GetObject(p.bitmap, sizeof(bm), &bm)) p.size = CSize(bm.bmWidth, bm.bmHeight);
    else result = BTNST_INVALIDRESOURCE;
  }
  Invalidate();
  return result;
}

// As with icon handles, the bitmaps stay the caller's and must outlive their use here.
DWORD CCeButtonST::SetBitmaps(HBITMAP bitmapIn, COLORREF transparentIn, HBITMAP bitmapOut, COLORREF transparentOut) {
  m_st->ReleasePictures();
  const HBITMAP bms[2] = {bitmapIn, bitmapOut};
  const COLORREF masks[2] = {transparentIn, transparentOut};
  for (int i = 0; i < 2; ++i) {
    ButtonPicture& p = m_st->pictures[i];
    p.bitmap = bms[i];
    p.transparent = masks[i];
    BITMAP bm;
    if (p.bitmap && ::GetObject(p.bitmap, sizeof(bm), &bm)) p.size = CSize(bm.bmWidth, bm.bmHeight);
  }
  Invalidate();
  return BTNST_OK;
}

// Looks at the in picture alone; a button given just an out picture answers FALSE.
BOOL CCeButtonST::HasPicture() const { return !m_st->pictures[0].Empty(); }

DWORD CCeButtonST::SetColor(BYTE index, COLORREF color, BOOL repaint) {
  if (index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  m_st->colors[index] = color;
  // Setters may run before the window exists; the value is then simply kept for the first paint.
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CCeButtonST::GetColor(BYTE index, COLORREF* color) const {
  // A null pointer is answered with the same code as a bad index, and nothing is written.
  if (index >= BTNST_MAX_COLORS || !color) return BTNST_INVALIDINDEX;
  *color = m_st->colors[index];
  return BTNST_OK;
}

// Copies the system colours of this moment; after a change of scheme they stay as they are until
// this is called again. The constructor passes FALSE because it has no window yet.
DWORD CCeButtonST::SetDefaultColors(BOOL repaint) {
  m_st->colors[BTNST_COLOR_BK_IN] = GetSysColor(COLOR_BTNFACE);
  m_st->colors[BTNST_COLOR_FG_IN] = GetSysColor(COLOR_BTNTEXT);
  m_st->colors[BTNST_COLOR_BK_OUT] = GetSysColor(COLOR_BTNFACE);
  m_st->colors[BTNST_COLOR_FG_OUT] = GetSysColor(COLOR_BTNTEXT);
  m_st->colors[BTNST_COLOR_BK_FOCUS] = GetSysColor(COLOR_BTNFACE);
  m_st->colors[BTNST_COLOR_FG_FOCUS] = GetSysColor(COLOR_BTNTEXT);
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

DWORD CCeButtonST::SetFlat(BOOL flat, BOOL repaint) {
  m_st->flat = flat != FALSE;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}
BOOL CCeButtonST::GetFlat() const { return m_st->flat; }

DWORD CCeButtonST::DrawBorder(BOOL enable, BOOL repaint) {
  m_st->border = enable != FALSE;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}
BOOL CCeButtonST::GetBorder() const { return m_st->border; }

DWORD CCeButtonST::SetAlign(BYTE align, BOOL repaint) {
  if (align > ST_ALIGN_HORIZ_RIGHT) return BTNST_INVALIDALIGN;
  m_st->align = align;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}
BYTE CCeButtonST::GetAlign() const { return m_st->align; }

DWORD CCeButtonST::DrawTransparent(BOOL repaint) {
  // DrawFace then skips the background fill, leaving whatever the device context already holds
  // behind the picture and caption.
  m_st->transparent = true;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

void CCeButtonST::SetCheckBox(BOOL checkBox) { m_st->checkBox = checkBox != FALSE; }
BOOL CCeButtonST::IsCheckBox() const { return m_st->checkBox; }

DWORD CCeButtonST::SetCheck(int check, BOOL repaint) {
  m_st->check = check ? BST_CHECKED : BST_UNCHECKED;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}
int CCeButtonST::GetCheck() const { return m_st->check; }

DWORD CCeButtonST::SetSound(LPCTSTR sound, HINSTANCE module, BOOL playOnClick) {
  m_st->soundRef = nullptr;
  m_st->sound.Empty();
  if (!sound) {
    m_st->playOnClick = false;
    return BTNST_OK;
  }
  // A resource number travels in the pointer itself and has no characters to copy. A file name is
  // copied, so the caller's buffer may go after the call.
  if (IS_INTRESOURCE(sound)) m_st->soundRef = sound;
  else m_st->sound = sound;
  m_st->soundModule = module ? module : AfxGetInstanceHandle();
  m_st->playOnClick = playOnClick != FALSE;
  return BTNST_OK;
}

// Null text is stored as empty, and IsTooltipActive then answers FALSE even when the tip was
// activated.
void CCeButtonST::SetTooltipText(LPCTSTR text, BOOL activate) {
  m_st->tooltip = text ? text : L"";
  m_st->tooltipActive = activate != FALSE;
}
void CCeButtonST::SetTooltipText(int textId, BOOL activate) {
  CString s;
  s.LoadString(static_cast<UINT>(textId));
  SetTooltipText(s, activate);
}
CString CCeButtonST::GetTooltipText() const { return m_st->tooltip; }
void CCeButtonST::ActivateTooltip(BOOL activate) { m_st->tooltipActive = activate != FALSE; }
BOOL CCeButtonST::IsTooltipActive() const { return m_st->tooltipActive && !m_st->tooltip.IsEmpty(); }

DWORD CCeButtonST::SetMenu(UINT menuId, HWND owner, BOOL repaint) {
  // The resource library holds no menus; the id is kept so that a caller can tell a button
  // with a menu, and the menu itself comes through the handle form.
  m_st->menuId = menuId;
  m_st->menuOwner = owner;
  if (repaint && m_hWnd) Invalidate();
  // Any number but 0 gets BTNST_INVALIDRESOURCE although it has been recorded, which tells the
  // caller that no menu will show from it.
  return menuId == 0 ? BTNST_OK : BTNST_INVALIDRESOURCE;
}

// OnChildNotify shows the menu only when both the menu and the owner are set; a null menu turns it
// off.
DWORD CCeButtonST::SetMenu(HMENU menu, HWND owner, BOOL repaint) {
  m_st->menu = menu;
  m_st->menuOwner = owner;
  if (repaint && m_hWnd) Invalidate();
  return BTNST_OK;
}

BOOL CCeButtonST::IsPressed() const { return m_st->pressed; }

void CCeButtonST::OnTapAndHold(CPoint) {}

void CCeButtonST::OnClicked() {
  // Toggled before the sound and the repaint, so both come after the new state is in place.
  if (m_st->checkBox) m_st->check = m_st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (m_st->playOnClick && tw::g_player)
    tw::g_player(m_st->soundRef ? m_st->soundRef : static_cast<LPCTSTR>(m_st->sound), m_st->soundModule);
  Invalidate();
}

LRESULT CCeButtonST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && hdr->code == BTNST_TAPHOLD) {
        const auto* th = reinterpret_cast<const NMTAPHOLD*>(lParam);
        OnTapAndHold(CPoint(th->ptAction.x, th->ptAction.y));
        return 0;
      }
      break;
    }
    // Two quick taps thus reach the base class as down, up, down, up, and the press flag follows
    // them.
    case WM_LBUTTONDBLCLK:
      // Quick repeated taps each count: the second tap of a double click is a press.
      message = WM_LBUTTONDOWN;
      m_st->pressed = true;
      break;
    case WM_LBUTTONDOWN: m_st->pressed = true; break;
    case WM_LBUTTONUP:
    // Losing the mouse capture ends the press as well; without this a press cut short would leave
    // the button drawn as pushed in.
    case WM_CAPTURECHANGED: m_st->pressed = false; break;
    // An owner-drawn button keeps no check state in Windows, so both check messages are served
    // from the record.
    case BM_GETCHECK: return m_st->check;
    case BM_SETCHECK: SetCheck(static_cast<int>(wParam), TRUE); return 0;
    default: break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}

BOOL CCeButtonST::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Our own click, passed back by the parent before it handles it: toggle first, so the
  // parent reads the new check state.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    OnClicked();
    if (m_st->menu && m_st->menuOwner) {
      CRect rc;
      GetWindowRect(&rc);
      // TPM_RETURNCMD makes the call wait and hand back the chosen command, or 0 when the menu is
      // dismissed. GetWindowRect gives the screen coordinates it expects, so the menu opens at the
      // button's lower left corner.
      const UINT cmd = static_cast<UINT>(
          ::TrackPopupMenu(m_st->menu, TPM_RETURNCMD | TPM_LEFTALIGN, rc.left, rc.bottom, 0, m_hWnd, nullptr));
      // Posted, not sent, so the owner handles the command only after this click has been dealt
      // with.
      if (cmd) ::PostMessage(m_st->menuOwner, WM_COMMAND, cmd, 0);
    }
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

void CCeButtonST::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  if (!dc) return;
  // A checked check-box button counts as pressed, which keeps it looking pushed in between clicks.
  const BOOL pressed =
      (dis->itemState & ODS_SELECTED) != 0 || m_st->pressed || (m_st->checkBox && m_st->check == BST_CHECKED);
  DrawFace(dc, CRect(dis->rcItem), pressed, (dis->itemState & ODS_FOCUS) != 0, (dis->itemState & ODS_DISABLED) != 0);
}

void CCeButtonST::DrawFace(CDC* dc, const CRect& rcIn, BOOL pressed, BOOL focused, BOOL disabled) {
  CRect rc = rcIn;
  // Pressed goes before focused. A focused button that is not pressed takes background slot 4 and,
  // one further, text slot 5.
  const BYTE bk = pressed ? BTNST_COLOR_BK_IN : focused ? BTNST_COLOR_BK_FOCUS : BTNST_COLOR_BK_OUT;
  const BYTE fg = static_cast<BYTE>(bk + 1);
  if (!m_st->transparent) dc->FillSolidRect(&rc, m_st->colors[bk]);
  if (m_st->border) {
    // Dark upper left and light lower right edges look sunken; the swapped order looks raised; a
    // flat button gets one plain line.
    if (pressed) dc->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (!m_st->flat) dc->Draw3dRect(&rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else dc->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
  }
  rc.DeflateRect(3, 3);
  // Picture and caption move one pixel down and right with the press, while the border stays where
  // it is.
  if (pressed) rc.OffsetRect(1, 1);

  // The picture: the disabled one when there is one, the in picture while pressed.
  const ButtonPicture* pic = &m_st->pictures[1];
  if (pic->Empty() || pressed) pic = &m_st->pictures[0];
  // Tested last, so the disabled picture wins over the pressed one.
  if (disabled && !m_st->pictures[2].Empty()) pic = &m_st->pictures[2];
  CString caption;
  GetWindowText(caption);
  CRect textRc = rc;
  if (!pic->Empty()) {
    const CSize sz = pic->size;
    CPoint at;
    switch (m_st->align) {
      case ST_ALIGN_VERT:
        at =
            CPoint(rc.left + (rc.Width() - sz.cx) / 2, caption.IsEmpty() ? rc.top + (rc.Height() - sz.cy) / 2 : rc.top);
        // The caption gets only the space left below the picture.
        textRc.top = at.y + sz.cy;
        break;
      case ST_ALIGN_HORIZ_RIGHT:
        at = CPoint(rc.right - sz.cx, rc.top + (rc.Height() - sz.cy) / 2);
        textRc.right = at.x - 2;
        break;
      default:
        at = CPoint(caption.IsEmpty() ? rc.left + (rc.Width() - sz.cx) / 2 : rc.left,
                    rc.top + (rc.Height() - sz.cy) / 2);
        // The caption starts two pixels after the picture: in a button 100 wide the inner area
        // runs from 3 to 97, a picture 32 wide ends at 35, and the text starts at 37. Without a
        // caption the picture is centred instead.
        textRc.left = at.x + sz.cx + 2;
        break;
    }
    if (pic->icon) {
      dc->DrawIconEx(at.x, at.y, pic->icon, sz.cx, sz.cy);
    } else if (pic->bitmap) {
      CDC mem;
      if (mem.CreateCompatibleDC(dc)) {
        HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(pic->bitmap));
        dc->TransparentBlt(at.x, at.y, sz.cx, sz.cy, &mem, 0, 0, sz.cx, sz.cy, pic->transparent);
        // The bitmap has to leave the memory context again, since it cannot be deleted, or
        // selected into another context, while it is still selected here.
        mem.SelectObject(old);
      }
    }
  }
  if (!caption.IsEmpty()) {
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(disabled ? GetSysColor(COLOR_GRAYTEXT) : m_st->colors[fg]);
    // The caption leans towards a picture at its side, and is centred when the picture is above it
    // or there is none.
    const UINT h = m_st->align == ST_ALIGN_VERT || pic->Empty() ? DT_CENTER
                   : m_st->align == ST_ALIGN_HORIZ_RIGHT        ? DT_RIGHT
                                                                : DT_LEFT;
    dc->DrawText(caption, &textRc, h | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (focused && !m_st->flat) {
    // Taken from the full rectangle, so it does not shift with the press; two pixels in, it lies
    // between the border and the contents.
    CRect f = rcIn;
    f.DeflateRect(2, 2);
    dc->DrawFocusRect(&f);
  }
}
