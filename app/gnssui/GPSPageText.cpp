/*
 * Converts lengths through the application's survey utility, or as plain numbers in metres when
 * there is no application object, and reads control texts, giving an empty text for a missing
 * control.
 */
#include "app/gnssui/GPSPageText.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"

namespace gnssui::pages {

bool Portrait() { return GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN); }

CString FormatMetres(double metres) {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility().FormatDistance(metres, 1, 0);
  // Without the application, 1.5 is written as 1.500.
  CString t;
  t.Format(L"%.3f", metres);
  return t;
}

double ParseMetres(const CString& text) {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility().ParseDistance(text, 0, 1);
  return CSurveyUtility::ParseNumber(text);
}

CString ItemText(CWnd* dlg, int id) {
  CString t;
  if (CWnd* w = dlg->GetDlgItem(id)) w->GetWindowText(t);
  return t;
}

}  // namespace gnssui::pages
