/*
 * Builds the rows of a grid dialog from the job's figures and turns the chosen row back into a
 * figure. The constructor fills m_listed in step with the rows, and Chosen reads it after the
 * dialog ends. The pointers are borrowed from the figure model, so no listed figure may be deleted
 * in between.
 */
#include "app/rawdata/FigureList.h"

#include <string>

#include "app/rawdata/Figures.h"

namespace {
constexpr UINT kTitleText = 29362, kNumberText = 29365, kCodeText = 29366, kNodesText = 29367, kFromText = 29368,
               kToText = 29369;
}  // namespace

CDlgFigureList::CDlgFigureList(CFigures& figures, int mode, CWnd* parent) : CGridListDlg(parent) {
  std::vector<std::vector<CString>> rows;
  rows.push_back(
      {ShellText(kNumberText), ShellText(kCodeText), ShellText(kNodesText), ShellText(kFromText), ShellText(kToText)});
  int initial = -1;
  for (figure_rec* f = figures.GetFirstFigure(); f; f = f->next) {
    if (mode == 1 && f->status != 0) continue;
    segment_pnt* last = figures.GetLastNode(f);
    // The index is taken before the push and leaves out the heading row, so it matches m_listed.
    // It stays -1 when the current figure is filtered out by mode 1.
    if (f == figures.GetCurrentFigure()) initial = static_cast<int>(m_listed.size());
    rows.push_back({CString(std::to_wstring(f->figNum).c_str()), CFigures::GetFigureLabel(f),
                    CString(std::to_wstring(CFigures::CountNodes(f)).c_str()),
                    f->first ? CString(f->first->pnt.name) : CString(), last ? CString(last->pnt.name) : CString()});
    m_listed.push_back(f);
  }
  SetContent(ShellText(kTitleText), std::move(rows), 1);
  SetInitialRow(initial);
  SetHelp(L"Figure_List.htm");
}

figure_rec* CDlgFigureList::Chosen() const {
  const int row = ChosenRow();
  // With no valid row chosen the answer is null.
  return row >= 0 && row < static_cast<int>(m_listed.size()) ? m_listed[row] : nullptr;
}
