/*
 * Lets the user name or pick the two points that define a vertical plane or line of projection on
 * the map. The dialog works directly on two PNT records owned by its caller: names typed are
 * looked up in the job, while a pick button closes the dialog with a code that says which point is
 * wanted.
 */
#include "app/measure/PlanarProjDlg.h"
#include "app/measure/HostCalls.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MapCalls.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
}  // namespace

// The points are held by reference, so they must outlive the dialog, and edits reach the caller at
// once; Cancel does not restore them.
CPlanarProjDlg::CPlanarProjDlg(PNT& first, PNT& second) : CMeasureDialog(kTemplate), m_first(first), m_second(second) {}

BOOL CPlanarProjDlg::OnInitDialog() {
  SetTitle(Text(23743));
  SetKeyLayout(1);
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(L"measurement_mode_planar_projection.htm");
  CMeasureDialog::OnInitDialog();
  m_bClosing = false;
  SetDlgItemText(kPickFirst, Text(23746));
  SetDlgItemText(kPickSecond, Text(23747));
  m_firstEdit.SubclassDlgItem(kFirst, this);
  m_secondEdit.SubclassDlgItem(kSecond, this);
  m_firstEdit.Init(CEditEx::kBrowsePoints);
  m_secondEdit.Init(CEditEx::kBrowsePoints);
  Refresh();
  return TRUE;
}

void CPlanarProjDlg::Refresh() {
  m_strFirst = IsJobPoint(m_first) ? CString(m_first.name) : CString();
  m_strSecond = IsJobPoint(m_second) ? CString(m_second.name) : CString();
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kFirst, m_strFirst);
  SetDlgItemText(kSecond, m_strSecond);
}

// The point is reset before the lookup, so a blank or unknown name leaves it unset and Refresh
// then clears the field.
void CPlanarProjDlg::LookUpPoint(const CString& text, PNT& point) {
  CString name = text;
  name.Trim();
  crds_initPnt(&point);
  if (CgPoint* p = name.IsEmpty() ? nullptr : points::Lookup(name)) points::GetPnt(p, &point);
  Refresh();
}

void CPlanarProjDlg::DrawPlane() {
  map::ClearConstruction();
  if (IsJobPoint(m_first) && IsJobPoint(m_second)) map::DrawConstructionLine(m_first, m_second);
  map::Update();
}

BOOL CPlanarProjDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if ((id == kFirst || id == kSecond) && code == EN_KILLFOCUS) {
    // Closing can itself take the focus from a field; the flag keeps that late message from
    // looking the point up again.
    if (!m_bClosing) {
      CString t;
      GetDlgItemText(id, t);
      LookUpPoint(t, id == kFirst ? m_first : m_second);
    }
    return CMeasureDialog::OnCommand(wParam, lParam);
  }
  if ((id == kPickFirst || id == kPickSecond) && code == BN_CLICKED) {
    m_bClosing = true;
    DrawPlane();
    EndDialog(id == kPickFirst ? kPickFirstResult : kPickSecondResult);
    return TRUE;
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

void CPlanarProjDlg::OnOK() {
  // A name typed and not yet left counts.
  if (GetSafeHwnd()) {
    CString a, b;
    GetDlgItemText(kFirst, a);
    GetDlgItemText(kSecond, b);
    // Only a text that differs from the one last shown is looked up, so an untouched point keeps
    // its data.
    if (a != m_strFirst) LookUpPoint(a, m_first);
    if (b != m_strSecond) LookUpPoint(b, m_second);
  }
  m_bClosing = true;
  map::ClearConstruction();
  map::Update();
  CMeasureDialog::OnOK();
}

void CPlanarProjDlg::OnCancel() {
  m_bClosing = true;
  map::ClearConstruction();
  map::Update();
  CMeasureDialog::OnCancel();
}
