#pragma once
// The push button of every dialog, menu and tool bar: the image button kit with the
// application's colours, an optional "Tahoma" font of its own, icons by resource number, the
// click sound and a hint that shows the button's caption while the stylus rests on it.
//
// The caption given to Initialize/AddButton is the hint text, not the face's text: callers
// set the face's text (SetWindowText) themselves where a button shows one.
//
// A press starts the tap-and-hold timer (HintWnd.h), a release or a click ends it; when the
// hold notification comes back the hint opens at the press point, unless the application's
// start-tips setting is -1 (hints switched off).

#include <memory>

#include "platform/framework/Afx.h"
#include "platform/grid/CeButtonST.h"
#include "tools/base/HintWnd.h"

class CBtn : public CCeButtonST {
  DECLARE_DYNAMIC(CBtn)
 public:
  // The wave resource of the program played on every click.
  static constexpr int kClickSound = 65;
  // Longest hint text kept; a longer caption is cut.
  static constexpr int kMaxHint = 255;

  CBtn();
  ~CBtn() override;

  // Prepares a button that already exists as a window of 'parent' (a dialog's control 'id').
  // bitmapMode 1 takes iconId as a bitmap with white as its transparent colour.
  void Initialize(CWnd* parent, int id, int iconId, LPCTSTR caption, int checkBox = 0, int ownFont = 0,
                  int fontHeight = 13, int bold = 0, int iconSize = 32, int bitmapMode = 0);

  // Creates a button window at 'rect'. With 'existing' that button is used; otherwise a new
  // one is made, which the caller then owns (and deletes). 'unused' is accepted and ignored.
  // Null when the window cannot be made (a new button is then not kept).
  static CBtn* AddButton(CWnd* parent, UINT id, const RECT& rect, int iconIn, int iconOut, int iconDisabled,
                         LPCTSTR caption, int checkBox = 0, int ownFont = 0, int fontHeight = 13, int bold = 0,
                         int unused = 0, int iconSize = 32, int tabStop = 0, CBtn* existing = nullptr);
  // As above, and the new button keeps a copy of the caption (GetCaption).
  static CBtn* AddButton(CWnd* parent, UINT id, const RECT& rect, int iconIn, int iconOut, int iconDisabled,
                         const CString& caption, int checkBox = 0, int ownFont = 0, int fontHeight = 13, int bold = 0,
                         int unused = 0, int iconSize = 32, int tabStop = 0, CBtn* existing = nullptr);

  // Records iconIn as the button's icon; 0 removes the pictures. The last value is ignored.
  DWORD SetIcon(int iconIn, CSize sizeIn, int iconOut = 0, CSize sizeOut = CSize(0, 0), int iconDisabled = 0,
                CSize sizeDisabled = CSize(0, 0), int unused = 0);
  DWORD SetIcon(HICON icon, CSize size);
  // The recorded icon id (-1 before any).
  int GetIcon() const { return m_nIconId; }
  // Frees the button's own font when it made one.
  void Clear();

  const CString& GetCaption() const { return m_strCaption; }
  const CString& GetHintText() const { return m_strHint; }
  // Whether the font the button shows is one it made itself.
  BOOL HasOwnFont() const { return m_bOwnFont; }
  CFont* GetOwnFontObject() const { return m_pFont.get(); }
  // The hint window; open while IsShown.
  CHintWnd& GetHint() { return m_hint; }

  void OnTapAndHold(CPoint screen) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void SetHint(LPCTSTR caption);
  void MakeFont(int height, int bold);
  void ApplyColours();

  CString m_strCaption;
  CString m_strHint;
  std::unique_ptr<CFont> m_pFont;
  BOOL m_bOwnFont = FALSE;
  int m_nIconId = -1;
  CHintWnd m_hint;
};
