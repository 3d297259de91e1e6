#pragma once
// The raw file viewer: every line of the job's raw file in a list, enciphered lines shown
// deciphered, newest at the bottom. Records are viewed, not edited; a comment can be added
// (a note record at the end of the file). Shown modeless over the map; made on first use and
// kept. User-interface thread only.

#include <functional>

#include "app/shell/XGDialog.h"
#include "platform/framework/values/CString.h"

class CGridCtrl;
class CTDSRaw;

class CRawToolbar : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2935;
  static constexpr UINT kGrid = 1150;

  explicit CRawToolbar(CTDSRaw& raw, CWnd* parent = nullptr);
  ~CRawToolbar() override;

  // Shows the viewer (created on first use) with the file as it is now.
  void Open();
  // Fills the list from the raw file; the number of lines, -1 when the file cannot be read.
  int LoadRawFile();
  // Asks for a comment and writes it as a note; 1 when written.
  int AddComment();
  // Writes the text as a note and shows it; 1 when written.
  int AddCommentText(const CString& text);
  // How the comment is asked for (a one-line prompt); tests answer it. False: cancelled.
  std::function<bool(CString& text)> m_askComment;

  CGridCtrl* Grid() const { return m_pGrid; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;

 private:
  CTDSRaw& m_raw;
  CGridCtrl* m_pGrid = nullptr;
};
