#include "tools/base/Btn.h"

#include "tools/base/LQBaseApp.h"

IMPLEMENT_DYNAMIC(CBtn, CCeButtonST)

CBtn::CBtn() = default;

CBtn::~CBtn() {
  // The window goes before the font it may still be showing.
  if (m_hWnd) DestroyWindow();
}

void CBtn::SetHint(LPCTSTR caption) {
  m_strHint = caption ? caption : L"";
  if (m_strHint.GetLength() > kMaxHint) m_strHint = m_strHint.Left(kMaxHint);
  SetTooltipText(m_strHint);
}

void CBtn::MakeFont(int height, int bold) {
  auto font = std::make_unique<CFont>();
  if (!font->CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Tahoma"))
    return;
  if (m_hWnd) SetFont(font.get(), TRUE);
  // A font made earlier is released only now, after the window has let go of it.
  m_pFont = std::move(font);
  m_bOwnFont = TRUE;
}

void CBtn::ApplyColours() {
  CLQBaseApp* app = LQBaseApp();
  const structAppColours* theme = app ? app->GetAppColoursPtr() : nullptr;
  if (!theme) return;
  // Theme entries 3-5 are the texts of the in, out and focus states, 6-8 their backgrounds;
  // a background of 0 keeps the kit's own.
  SetColor(BTNST_COLOR_FG_IN, theme->colour[2], FALSE);
  SetColor(BTNST_COLOR_FG_OUT, theme->colour[3], FALSE);
  SetColor(BTNST_COLOR_FG_FOCUS, theme->colour[4], FALSE);
  if (theme->colour[7]) SetColor(BTNST_COLOR_BK_FOCUS, theme->colour[7], FALSE);
  if (theme->colour[6]) SetColor(BTNST_COLOR_BK_OUT, theme->colour[6], FALSE);
  if (theme->colour[5]) SetColor(BTNST_COLOR_BK_IN, theme->colour[5], FALSE);
  if (m_hWnd) Invalidate();
}

void CBtn::Initialize(CWnd* parent, int id, int iconId, LPCTSTR caption, int checkBox, int ownFont, int fontHeight,
                      int bold, int iconSize, int bitmapMode) {
  m_nIconId = iconId;
  if (!m_hWnd && parent) SubclassDlgItem(static_cast<UINT>(id), parent);
  if (iconId != 0) {
    if (bitmapMode) CCeButtonST::SetBitmaps(iconId, RGB(255, 255, 255), iconId, RGB(255, 255, 255));
    else CCeButtonST::SetIcon(iconId, CSize(iconSize, iconSize));
  }
  SetSound(MAKEINTRESOURCE(kClickSound), AfxGetInstanceHandle());
  SetFlat(FALSE, FALSE);
  DrawBorder(FALSE, FALSE);
  ApplyColours();
  SetHint(caption);
  if (checkBox == 1) SetCheckBox(TRUE);
  if (ownFont && !m_pFont) MakeFont(fontHeight, bold);
  else m_bOwnFont = FALSE;
}

CBtn* CBtn::AddButton(CWnd* parent, UINT id, const RECT& rect, int iconIn, int iconOut, int iconDisabled,
                      LPCTSTR caption, int checkBox, int ownFont, int fontHeight, int bold, int /*unused*/,
                      int iconSize, int tabStop, CBtn* existing) {
  std::unique_ptr<CBtn> made;
  CBtn* btn = existing;
  if (!btn) {
    made = std::make_unique<CBtn>();
    btn = made.get();
  }
  if (!btn->m_hWnd) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (checkBox || tabStop) style |= WS_TABSTOP;
    if (!btn->Create(L"", style, rect, parent, id)) return nullptr;
  } else {
    btn->MoveWindow(&rect, FALSE);
  }
  if (ownFont) btn->MakeFont(fontHeight, bold);
  else btn->m_bOwnFont = FALSE;
  btn->SetHint(caption);
  CLQBaseApp* app = LQBaseApp();
  if (app && app->IsDesktop() == 1) btn->SetColor(BTNST_COLOR_BK_IN, RGB(255, 255, 255), FALSE);
  else btn->ApplyColours();
  if (checkBox == 1) btn->SetCheckBox(TRUE);
  if (iconIn != 0) {
    const CSize size(iconSize, iconSize);
    btn->SetIcon(iconIn, size, iconOut, size, iconDisabled, size);
  }
  btn->SetSound(MAKEINTRESOURCE(kClickSound), AfxGetInstanceHandle());
  btn->SetFlat(FALSE, FALSE);
  btn->DrawBorder(FALSE, FALSE);
  btn->Invalidate();
  made.release();  // the caller owns a button made here
  return btn;
}

CBtn* CBtn::AddButton(CWnd* parent, UINT id, const RECT& rect, int iconIn, int iconOut, int iconDisabled,
                      const CString& caption, int checkBox, int ownFont, int fontHeight, int bold, int unused,
                      int iconSize, int tabStop, CBtn* existing) {
  CBtn* btn = AddButton(parent, id, rect, iconIn, iconOut, iconDisabled, static_cast<LPCTSTR>(caption), checkBox,
                        ownFont, fontHeight, bold, unused, iconSize, tabStop, existing);
  if (btn) btn->m_strCaption = caption;
  return btn;
}

DWORD CBtn::SetIcon(int iconIn, CSize sizeIn, int iconOut, CSize sizeOut, int iconDisabled, CSize sizeDisabled,
                    int /*unused*/) {
  m_nIconId = iconIn;
  if (iconIn == 0) return CCeButtonST::SetIcon(0, CSize(32, 32));
  return CCeButtonST::SetIcon(iconIn, sizeIn, iconOut, sizeOut, iconDisabled, sizeDisabled);
}

DWORD CBtn::SetIcon(HICON icon, CSize size) { return CCeButtonST::SetIcon(icon, size); }

void CBtn::Clear() {
  if (!m_bOwnFont || !m_pFont) return;
  // The window must not keep showing a font that is about to go.
  if (m_hWnd) SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), TRUE);
  m_pFont.reset();
  m_bOwnFont = FALSE;
}

void CBtn::OnTapAndHold(CPoint screen) {
  CLQBaseApp* app = LQBaseApp();
  if (app && app->GetStartTips() == -1) return;
  m_hint.ShowHint(m_strHint, screen, GetParent());
}

LRESULT CBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: TapAndHold_Start(this, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); break;
    case WM_LBUTTONUP: TapAndHold_Cancel(); break;
    default: break;
  }
  return CCeButtonST::WindowProc(message, wParam, lParam);
}

BOOL CBtn::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) TapAndHold_Cancel();
  return CCeButtonST::OnChildNotify(message, wParam, lParam, result);
}
