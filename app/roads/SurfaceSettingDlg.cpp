/*
 * Shows the surface engine's build settings and writes them back as one set. Apply reads and
 * checks the fields first and stores values only when they have all passed, so a refused entry
 * leaves the settings unchanged. With an application the values go through it and are saved;
 * without one they go straight to the engine. The model's settings receive the two TIN and colour
 * choices either way.
 */
#include "app/roads/SurfaceSettingDlg.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "app/jobdata/ModelSeams.h"
#include "app/roads/RoadsSeams.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "surface/api/kv.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadText;

namespace {

enum : UINT {
  kTitle = 15077,
  kIntervalName = 28794,
  kMinZName = 28795,
  kGridSizeName = 28796,
  kMaxSideName = 28797,
  kAtLeast = 28798,
  kNotANumber = 28799,
};

// The field's value: a finite number, at least the minimum when one is given; a message naming
// the field otherwise.
bool ReadField(CWnd& dlg, UINT id, UINT name, const double* minimum, double* out) {
  CString text;
  dlg.GetDlgItemText(id, text);
  text.Trim();
  CLindquayApp* app = GetLindquayApp();
  // Starting from the null value makes an empty field fail the same test as text that cannot be
  // read.
  double v = kNullValue;
  if (!text.IsEmpty()) v = app ? app->GetSurveyUtility().ReadDistance(text) : CSurveyUtility::ParseNumber(text);
  // A number has at least one digit (the unit parser reads some words as 0).
  bool digit = false;
  for (int i = 0; i < text.GetLength(); ++i) digit = digit || std::iswdigit(text.GetAt(i));
  const bool number = digit && IsDefinedValue(v) && std::isfinite(v);
  // The minimum itself is allowed: with 0.001 as the limit, 0.001 passes and 0.0005 is refused.
  if (number && (!minimum || v >= *minimum)) {
    *out = v;
    return true;
  }
  const CString message = minimum
                              ? CString::Formatted(static_cast<const wchar_t*>(RoadText(kAtLeast)), RoadText(name),
                                                   tw::roads::RoadDistance(*minimum))
                              : CString::Formatted(static_cast<const wchar_t*>(RoadText(kNotANumber)), RoadText(name));
  GetRoadsSeams().ui->Message(RoadText(kTitle), message);
  if (CWnd* w = dlg.GetDlgItem(id)) w->SetFocus();
  return false;
}

}  // namespace

CSurfaceSettingDlg::CSurfaceSettingDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {}

BOOL CSurfaceSettingDlg::OnInitDialog() {
  SetTitle(RoadText(kTitle));
  SetHelpPage(L"Surface_Settings.htm");
  CXGDialog::OnInitDialog();
  SetDlgItemText(kInterval, tw::roads::RoadDistance(kvGetContourInterval()));
  SetDlgItemText(kMinZ, tw::roads::RoadDistance(kvGetMinZ()));
  SetDlgItemText(kGridSize, tw::roads::RoadDistance(kvGetGridSize()));
  SetDlgItemText(kMaxSide, tw::roads::RoadDistance(kvGetMaxside()));
  CLindquayApp* app = GetLindquayApp();
  const tw::jobdata::ModelSettings& model = tw::jobdata::GetModelSettings();
  // The application's settings are preferred; the model's own are used only when there is no
  // application.
  const int colours = app ? app->Settings().surfaceColours : (model.surfaceColours ? 1 : 0);
  const int preserve = app ? app->Settings().surfacePreserveTin : (model.surfacePreserveTIN ? 1 : 0);
  CheckDlgButton(kColours, colours ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kPreserve, preserve ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kGrid, kvGetTinOrTgrid() == 1 ? BST_CHECKED : BST_UNCHECKED);
  // The engine has no separate switch for the side limit: a length of 0 stands for no limit, so
  // the box is derived from the value.
  CheckDlgButton(kLimitSide, kvGetMaxside() != 0.0 ? BST_CHECKED : BST_UNCHECKED);
  EnableFields();
  return TRUE;
}

// Follows the two check boxes, so it must run after they are set on opening and again on each
// click of either.
void CSurfaceSettingDlg::EnableFields() {
  if (CWnd* w = GetDlgItem(kGridSize)) w->EnableWindow(IsDlgButtonChecked(kGrid) == BST_CHECKED);
  if (CWnd* w = GetDlgItem(kMaxSide)) w->EnableWindow(IsDlgButtonChecked(kLimitSide) == BST_CHECKED);
}

bool CSurfaceSettingDlg::Apply() {
  const double minInterval = 0.001, zero = 0.0;
  double interval = 0, minZ = 0, gridSize = 0, maxSide = 0.0;
  const bool limit = IsDlgButtonChecked(kLimitSide) == BST_CHECKED;
  if (!ReadField(*this, kInterval, kIntervalName, &minInterval, &interval)) return false;
  if (!ReadField(*this, kMinZ, kMinZName, nullptr, &minZ)) return false;
  if (!ReadField(*this, kGridSize, kGridSizeName, &zero, &gridSize)) return false;
  // The side length is read only while its box is checked, so text left in the disabled field
  // cannot block OK. The grid size is checked whether or not the grid box is.
  if (limit && !ReadField(*this, kMaxSide, kMaxSideName, &zero, &maxSide)) return false;
  const int grid = IsDlgButtonChecked(kGrid) == BST_CHECKED ? 1 : 0;
  const int preserve = IsDlgButtonChecked(kPreserve) == BST_CHECKED ? 1 : 0;
  const int colours = IsDlgButtonChecked(kColours) == BST_CHECKED ? 1 : 0;
  CLindquayApp* app = GetLindquayApp();
  if (app) {
    app->SetContourInterval(interval);
    app->SetSurfaceMinZ(minZ);
    app->SetSurfaceGridSize(gridSize);
    // An unchecked box is stored as 0, which OnInitDialog later reads back as no limit. A typed 0
    // therefore also shows up unchecked next time.
    app->SetSurfaceMaxSide(limit ? maxSide : 0.0);
    app->SetSurfaceTinOrGrid(grid);
    app->Settings().surfacePreserveTin = preserve;
    app->Settings().surfaceColours = colours;
  } else {
    kvSetContourInterval(interval);
    kvSetMinZ(minZ);
    kvSetGridSize(gridSize);
    kvSetMaxside(limit ? maxSide : 0.0);
    kvSetTinOrTgrid(grid);
  }
  // Written in both cases, as this is where OnInitDialog finds the two choices when there is no
  // application.
  tw::jobdata::GetModelSettings().surfacePreserveTIN = preserve != 0;
  tw::jobdata::GetModelSettings().surfaceColours = colours != 0;
  // Saving comes last so that it covers all the values set above.
  if (app) app->SaveSettings();
  return true;
}

void CSurfaceSettingDlg::OnOK() {
  if (!Apply()) return;  // the dialog stays open on the bad field
  m_bAccepted = 1;
  CXGDialog::OnOK();
}

BOOL CSurfaceSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  // Only these two boxes control other fields; the remaining commands go to the base class.
  if ((code == BN_CLICKED || code == 0) && (id == kGrid || id == kLimitSide)) {
    EnableFields();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
