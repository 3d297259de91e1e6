#pragma once
// The figure list: every job figure (mode 0) or only the unfinished ones (mode 1) with its
// number, code, node count and first and last point; the current figure is preselected.

#include "app/rawdata/GridListDlg.h"
#include "tools/base/SegmentPnt.h"

class CFigures;

class CDlgFigureList : public CGridListDlg {
 public:
  CDlgFigureList(CFigures& figures, int mode, CWnd* parent = nullptr);
  // The chosen figure after IDOK, else null.
  figure_rec* Chosen() const;

 private:
  std::vector<figure_rec*> m_listed;
};
