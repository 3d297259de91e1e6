#pragma once
// The automap list: the job's automap entries (code and description) with the given code
// preselected; an entry is chosen with Select. Made once by the program, without a parent.

#include "app/rawdata/GridListDlg.h"

class CEdFcfDoc;

class CDlgAutomapList : public CGridListDlg {
 public:
  explicit CDlgAutomapList(CEdFcfDoc& doc);
  // Runs the list on the code; 1 when an entry was chosen.
  int DoModal(const CString& code);
  using CGridListDlg::DoModal;
  CString GetSelectedEntry() const { return m_selected; }
  // Fills the list (DoModal does so first); for tests.
  void Prepare(const CString& code);

 private:
  CEdFcfDoc& m_doc;
  std::vector<CString> m_codes;
  CString m_selected;
};
