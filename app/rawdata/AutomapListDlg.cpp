/*
 * Shows the automap entries of the document in the grid list and hands back the code of the chosen
 * one. Prepare fills the grid rows and m_codes in step, and DoModal uses the chosen row as an
 * index into m_codes, so the two must keep the same order.
 */
#include "app/rawdata/AutomapListDlg.h"

#include "app/rawdata/EdFcfDoc.h"
#include "tools/base/FeatureCodeFile.h"

namespace {
constexpr UINT kTitleText = 29380, kCodeText = 29366, kDescText = 29381;
}  // namespace

CDlgAutomapList::CDlgAutomapList(CEdFcfDoc& doc) : CGridListDlg(nullptr), m_doc(doc) { SetHelp(L"Automap_List.htm"); }

void CDlgAutomapList::Prepare(const CString& code) {
  std::vector<std::vector<CString>> rows;
  rows.push_back({ShellText(kCodeText), ShellText(kDescText)});
  m_codes.clear();
  int initial = -1;
  for (const CEdFcfDoc::Entry& e : m_doc.Entries()) {
    // Taken before the push, so the index counts entries without the heading row. Case is ignored,
    // the last of several matches wins, and -1 stays when none matches.
    if (e.code.CompareNoCase(code) == 0) initial = static_cast<int>(m_codes.size());
    rows.push_back({e.code, e.feature ? CString(e.feature->desc) : CString()});
    m_codes.push_back(e.code);
  }
  SetContent(ShellText(kTitleText), std::move(rows), 1);
  SetInitialRow(initial);
}

int CDlgAutomapList::DoModal(const CString& code) {
  Prepare(code);
  m_selected.Empty();
  if (CGridListDlg::DoModal() != IDOK) return 0;
  const int row = ChosenRow();
  if (row < 0 || row >= static_cast<int>(m_codes.size())) return 0;
  m_selected = m_codes[row];
  return 1;
}
