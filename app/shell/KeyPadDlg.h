#pragma once
// The on-screen keypad: a picture of a keyboard, the field being typed and five buttons, for
// controllers without a usable keyboard. The application makes one on first use and runs it
// modally for the field that asked.
//
// The key rectangles are those of the hand-held's own screen (320 x 240 landscape, 240 x 320
// portrait). On a larger window the keyboard block is centred, and the rectangles move with
// it, so a tap always lands on the key drawn under the stylus.

#include <memory>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/ScreenBuffer.h"

class CKeyPadDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2870;
  static constexpr int kKeyCount = 48;
  enum : UINT { kPicture = 2893, kEdit = 2888, kOk = 2678, kCancel = 1501, kCalc = 2566, kShift = 2687, kErase = 2891 };

  struct Key {
    wchar_t normal;
    wchar_t shifted;
    RECT landscape;
    RECT portrait;      // the input panel's band of the screen is left free
    RECT portraitFull;  // the whole screen is the program's
  };
  static const Key* KeyTable();
  // The key whose rectangle holds the point (edges included), -1 for none; the point is in
  // the hand-held screen's coordinates.
  static int KeyAt(CPoint p, int landscape, int fullScreen);

  explicit CKeyPadDlg(CWnd* parent = nullptr);
  ~CKeyPadDlg() override;

  // Runs the keypad on a copy of the text; 1 OK, 2 Cancel. inputMode 1 takes digits only.
  INT_PTR DoModal(const CString& text, int inputMode, int selStart, int selEnd, int password);
  INT_PTR DoModal() override { return CXGDialog::DoModal(); }
  CString GetText() const { return m_strText; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  // A quick second tap arrives as a double click: it types the key once more.
  void OnLButtonDblClk(UINT flags, CPoint p) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

  // The typing operations of the buttons and the picture, for the dialog and its tests.
  void TypeChar(wchar_t c);
  void Erase();
  void ToggleShift();
  void RunCalculator();
  int GetShift() const { return m_nShift; }
  int GetInputMode() const { return m_nInputMode; }
  // Where the keyboard block sits against the hand-held screen's coordinates.
  CPoint GetKeyOffset() const { return m_ptOffset; }
  CBtn& Button(int index) { return m_btn[index]; }
  // Lays the controls out for the current client area (done on paint when needed).
  void Layout();

 private:
  void TypeKeyAt(CPoint p);
  bool Landscape() const;
  bool FullScreen() const;
  void BuildImages();
  void RenderImage(CSTScreenBuffer& buffer, bool shifted);
  CEdit* Edit();
  void PutText(const CString& text, int caret);

  CString m_strText;
  int m_nShift = 0;
  int m_nInputMode = 0;
  int m_nSelStart = 0;
  int m_nSelEnd = -1;
  int m_nPassword = 0;
  CBtn m_btn[5];  // OK, Cancel, calculator, shift, erase
  CSTScreenBuffer m_image[2];
  HBITMAP m_hImage[2] = {nullptr, nullptr};
  int m_bImagesLandscape = -1;
  CPoint m_ptOffset{0, 0};
  CPoint m_ptPicture{0, 0};
};
