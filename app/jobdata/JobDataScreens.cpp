/*
 * Opens the coordinate database and picks points through one dialog class: modeless for the
 * shell's window, modal for a pick. A dialog of another class is ignored, and a cancelled pick
 * gives null.
 */
#include "app/jobdata/JobDataScreens.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CoordDatabaseDlg.h"

std::unique_ptr<CXGDialog> CJobDataScreens::MakeCoordinateDatabase(CWnd* frame) {
  return std::make_unique<CCgPointDBFDlg>(frame);
}

void CJobDataScreens::ShowCoordinateDatabase(CXGDialog* dialog) {
  auto* db = dynamic_cast<CCgPointDBFDlg*>(dialog);
  if (!db) return;
  db->ShowModeless(1);
  db->SetMode(0);
}

CgPoint* CJobDataScreens::BrowseSelectPoint(CWnd* parent) {
  CCgPointDBFDlg dialog(parent);
  if (dialog.BrowseSelect(1) != IDOK) return nullptr;
  return dialog.ChosenPoint();
}
