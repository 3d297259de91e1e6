/*
 * Runs a dialog of four code lists, a zone number box and a time stamp. OnInitDialog fills each
 * list from Codes, with texts asked of the application, and selects the entry for the member's
 * value; OnOK reads the selections back into the same members. Both methods pair lists with values
 * by one fixed order of control ids.
 */
#include "app/jobdata/PntEditAdvanced.h"

#include <cmath>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"

namespace {

CString CodeText(int listId, int code) {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return CString();
  switch (listId) {
    case CPntEditAdvanced::kRole: return app->GetRoleText(code);
    case CPntEditAdvanced::kDTM: return app->GetDTMAttributeText(code);
    case CPntEditAdvanced::kPntSurv: return app->GetPntSurvText(code);
    default: return app->GetPointGeometryText(code);
  }
}

}  // namespace

CPntEditAdvanced::CPntEditAdvanced(CWnd* parent) : CXGDialog(kTemplate, parent) {}

// The order here is the order shown and need not be numeric. The code itself travels as item data,
// so the second role entry gives 5, not its position 1.
const std::vector<int>& CPntEditAdvanced::Codes(int listId) {
  static const std::vector<int> role{0, 5, 4, 7, 1, 3, 2, 6};
  static const std::vector<int> dtm{0, 1, 12, 2};
  static const std::vector<int> pntSurv{0, 2, 1, 3};
  static const std::vector<int> geometry{0, 1, 2};
  switch (listId) {
    case kRole: return role;
    case kDTM: return dtm;
    case kPntSurv: return pntSurv;
    default: return geometry;
  }
}

CComboEx* CPntEditAdvanced::List(int id) {
  switch (id) {
    case kRole: return &m_role;
    case kDTM: return &m_dtm;
    case kPntSurv: return &m_pntSurv;
    default: return &m_geometry;
  }
}

BOOL CPntEditAdvanced::OnInitDialog() {
  SetTitle(ShellText(23769));
  SetHelpPage(L"store_edit_points.htm");
  CXGDialog::OnInitDialog();
  // Must stay in the order of the ids in the loop below, since i pairs them by position.
  const int values[] = {m_nRole, m_nDTMAttribute, m_nPntSurv, m_nPointGeometry};
  int i = 0;
  for (int id : {kRole, kDTM, kPntSurv, kGeometry}) {
    CComboEx* list = List(id);
    list->SubclassDlgItem(id, this);
    list->ResetContent();
    for (int code : Codes(id)) ComboAddItem(list, CodeText(id, code), static_cast<unsigned long>(code));
    // No entry is selected when the value is not offered.
    list->SetCurSel(-1);
    ComboSelectByData(list, static_cast<unsigned long>(values[i++]));
  }
  m_strZone.Format(L"%d", m_nZoneNumber);
  m_zone.SubclassDlgItem(kZone, this);
  m_zone.Init(CEditEx::kKeyPad);
  UpdateData(FALSE);
  return FALSE;
}

void CPntEditAdvanced::DoDataExchange(CDataExchange* dx) {
  CXGDialog::DoDataExchange(dx);
  DDX_Text(dx, kTimeStamp, m_strTimeStamp);
  DDX_Text(dx, kZone, m_strZone);
}

void CPntEditAdvanced::OnOK() {
  if (!UpdateData(TRUE)) return;
  int* values[] = {&m_nRole, &m_nDTMAttribute, &m_nPntSurv, &m_nPointGeometry};
  int i = 0;
  for (int id : {kRole, kDTM, kPntSurv, kGeometry}) {
    // i advances before the continue below, so a skipped list does not shift the values of the
    // lists after it.
    int* value = values[i++];
    // A list left without a selection keeps the value it opened with: a DTM attribute the
    // list does not offer must not become the list's error value.
    if (List(id)->GetCurSel() < 0) continue;
    *value = static_cast<int>(ComboGetSelData(List(id)));
  }
  // Any fraction is cut off, not rounded: a parsed 17.9 gives zone 17.
  m_nZoneNumber = static_cast<int>(std::trunc(CSurveyUtility::ParseNumber(m_strZone)));
  CXGDialog::OnOK();
}
