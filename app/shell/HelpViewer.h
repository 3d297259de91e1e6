#pragma once
// The program's own help viewer: shows a page of the help folder as text. Pages are opened
// only from the help folder and never handed to another program.

#include "app/shell/XGDialog.h"

class CHelpViewer : public CXGDialog {
 public:
  explicit CHelpViewer(CWnd* parent = nullptr);
  void SetPage(const CString& path) { m_strPath = path; }
  BOOL OnInitDialog() override;
  void OnPaint() override;
  // The readable text of an HTML page: tags dropped, line breaks at block ends, entities
  // decoded.
  static CString HtmlToText(const std::string& html);

 private:
  CString m_strPath;
};
