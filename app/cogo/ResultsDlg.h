#pragma once
// The results text viewer: a text file (the job's COGO history, a file chosen in the file
// browser) in a read-only multi-line field, scrolled to its end. It never writes: a missing
// file shows an empty text.

#include "app/shell/XGDialog.h"

// The text of a results file: UTF-8 when it begins with that byte-order mark, else
// Windows-1252; a zero byte ends the text of its 1024-byte block. Empty when it cannot be read.
CString results_readFile(const CString& path);
// What the field shows: the text itself up to kResultsWindow characters, else the note
// (text 21656) followed by the last kResultsWindow characters.
constexpr int kResultsWindow = 64512;
CString results_windowText(const CString& text, const CString& note);

class CDlgResults : public CXGDialog {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr UINT kTemplate = 170;
  static constexpr UINT kField = 1015;
  explicit CDlgResults(CWnd* parent = nullptr, UINT templateId = kTemplate);

  void SetFile(const CString& path) { m_strFile = path; }
  CString GetText() const { return m_strText; }
  BOOL OnInitDialog() override;
  void OnShowWindow(BOOL show, UINT status) override;

 private:
  CString m_strText;
  CString m_strFile;
};
