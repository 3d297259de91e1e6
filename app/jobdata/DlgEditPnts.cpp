/*
 * Runs the dialog that stores a new point or edits a stored one, with its name, code, note,
 * coordinates and target or antenna height. StorePoint sets up the state and opens the dialog; the
 * handlers edit the working copy m_pnt, and OnOK checks it, stores it and adds a new point to the
 * current figure when a line command is active. ShowPoint writes m_pnt into the controls, and the
 * read functions bring typed text back. What can be seen or changed follows from the flags, from
 * whether the record has an owner and from the point's role.
 */
#include "app/jobdata/DlgEditPnts.h"

#include <cmath>
#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PntEditAdvanced.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"
#include "tools/calc/SurveyState.h"
#include "tools/calc/TsCalc.h"

using tw::jobdata::GetEditPointsSeam;
using tw::jobdata::GetSeams;

namespace {

constexpr int kLineCommands[3] = {2332, 2333, 2334};
// Runs parallel to kLineCommands: UpdateLineButtons pairs the two arrays by index, so their order
// must stay the same.
constexpr int kLineButtons[3] = {CDlgEditPnts::kLine, CDlgEditPnts::kCurve, CDlgEditPnts::kArc};

// Null without an application object, so callers test the result before formatting or parsing.
CSurveyUtility* JobUnits() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

UINT ChooseTemplate() {
  CLindquayApp* app = GetLindquayApp();
  return app && app->IsLandscape() ? CDlgEditPnts::kLandscapeTemplate : CDlgEditPnts::kPortraitTemplate;
}

int LineworkMode() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetLineworkMode() : 0;
}

}  // namespace

CDlgEditPnts::CDlgEditPnts(CWnd* parent) : CXGDialog(ChooseTemplate(), parent) { crds_initPnt(&m_pnt); }

CDlgEditPnts::~CDlgEditPnts() = default;

// --- entry ----------------------------------------------------------------------------------------

int CDlgEditPnts::StorePoint(PNT* record, unsigned flags, TSObservation* obs, GnssPositionRecord* gnss, CString title) {
  // Returns 1 when record has been filled, from the dialog or from an existing point the user
  // accepted. With another result record stays as it was, because the dialog edits a copy.
  if (!record) return 2;
  m_pnt = *record;
  m_pObs = obs;
  m_pGnss = gnss;
  // The compact layout is forced for whatever the caller asks, so SetControlStates hides the
  // height, attribute, advanced and observation controls.
  m_nFlags = flags | kCompact;
  m_bOverwrite = 0;
  // -1 means no line command was chosen in this dialog. Zero cannot serve for that, as it is a
  // real choice: the command switched off.
  m_nLineChosen = -1;
  m_bTraverse = 0;
  m_bReady = 0;
  m_bFirstPaint = 1;
  m_bHidePending = 0;

  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  // An owner makes this an edit of a stored point; without one the point is new. The settings
  // below come from the owner where it has them and from fixed defaults otherwise.
  if (record->owner) {
    m_bNewPoint = 0;
    m_pPoint = dynamic_cast<CgPointLQ*>(record->owner);
    CgPointLQ* p = m_pPoint;
    m_nDTMAttribute = p && p->hasValue_DTMAttribute() ? p->getDTMAttribute() : 12;
    m_nRole = p && p->hasValue_Role() ? p->getRole() : 0;
    m_nPointGeometry = p && p->hasValue_PointGeometry() ? p->getPointGeometry() : 1;
    m_nPntSurv = p && p->hasValue_PntSurv() ? p->getPntSurv() : 0;
    m_nZoneNumber = p && p->hasValue_ZoneNumber() ? static_cast<int>(p->getZoneNumber()) : 0;
  } else {
    m_bNewPoint = 1;
    m_pPoint = nullptr;
    if (!(flags & kKeepNameCode)) {
      crds_copyText(m_pnt.name, GetSeams().survey->GetNextPointId().GetString(), 33);
      // A station is no shot of the feature being measured.
      const CString code = (flags & kStationSetup) ? CString() : seam.CurrentCode();
      crds_copyText(m_pnt.code, code.GetString(), 66);
    }
    CLindquayApp* app = GetLindquayApp();
    const CString note = seam.RepeatNote() && app ? app->GetLastNote() : CString();
    crds_copyText(m_pnt.note, note.GetString(), 33);
    m_nDTMAttribute = 1;
    // When several role flags are set, measured wins over calculated and calculated over entered.
    // Roles 1 and 4 later lock the coordinate fields, while 0 and 6 leave them open.
    m_nRole = (flags & kRoleMeasured) ? 1 : (flags & kRoleCalculated) ? 4 : (flags & kRoleEntered) ? 6 : 0;
    m_nPntSurv = 0;
    // PointLinework reads m_nFlags, m_bNewPoint and m_nLineChosen, so those have to be set before
    // this call.
    const int mode = PointLinework();
    m_nPointGeometry = mode == 2333 || mode == 2334 ? 2 : 1;
    m_nZoneNumber = 0;
  }

  const CString code = m_pnt.code;
  // Placeholder texts are cleared so the code field opens empty instead of showing them.
  if (code == tw::jobdata::PlaceholderDesc() || code == tw::jobdata::PlaceholderCode()) m_pnt.code[0] = L'\0';
  // "note:code" as one text: the part before the first colon is the note.
  if (const int colon = CString(m_pnt.code).Find(L':'); colon >= 0) {
    // The split is at the first colon, so "gate:12:a" gives the note "gate" and the code "12:a".
    // The note from the text replaces the one set above.
    const CString whole = m_pnt.code;
    crds_copyText(m_pnt.note, whole.Left(colon).GetString(), 33);
    crds_copyText(m_pnt.code, whole.Mid(colon + 1).GetString(), 66);
  }

  m_strTitle = !title.IsEmpty() ? title : ShellText(m_bNewPoint ? 21242 : 21243);

  // Looks for a stored point at the same place within the tolerance. If the user accepts it,
  // record takes its data and the dialog is not opened, so no further point is stored.
  if (flags & kOfferSamePlace) {
    CSvPnts* access = tw::jobdata::CurrentPointAccess();
    CgPointsLQ* points = access ? access->GetPoints() : nullptr;
    CSurveyUtility* units = JobUnits();
    const double tolerance = units ? units->ConvertLength(0.001, 1, 0) : 0.001;
    if (CgPointLQ* same = points ? points->FindByCoordinates(tolerance, record->N, record->E, record->Z, 1) : nullptr) {
      if (seam.AskYesNo(AfxGetMainWnd(), m_strTitle, ShellText(21291)) == 1) {
        same->getPnt(record);
        record->flag = 1;
        m_pPoint = same;
        return 1;
      }
    }
  }

  const int result = static_cast<int>(DoModal());
  // IDOK is 1, the same value as the accepted existing point above, so callers test for 1 in both
  // cases.
  if (result == IDOK) {
    *record = m_pnt;
    record->flag = 1;
  }
  return result;
}

int CDlgEditPnts::EnterPoints() {
  CDlgEditPnts dlg(AfxGetMainWnd());
  return EnterPoints(dlg);
}

// One dialog object serves the whole series, since StorePoint resets its state at the start. The
// series ends at the first result other than 1, and the map is updated once at the end.
int CDlgEditPnts::EnterPoints(CDlgEditPnts& dlg, const std::function<void(const PNT&)>& stored) {
  int count = 0;
  for (;;) {
    PNT pnt;
    // The record is initialised again on each pass, so nothing of the point before is carried
    // over.
    crds_initPnt(&pnt);
    if (dlg.StorePoint(&pnt, kRoleEntered, nullptr, nullptr, CString()) != 1) break;
    GetEditPointsSeam().WriteStorePoint(pnt);
    if (stored) stored(pnt);
    ++count;
  }
  GetEditPointsSeam().UpdateMap();
  return count;
}

// The name is written on success and left alone otherwise.
int CDlgEditPnts::PopupStorePoint(CString* name) {
  CDlgEditPnts dlg(AfxGetMainWnd());
  PNT pnt;
  crds_initPnt(&pnt);
  if (dlg.StorePoint(&pnt, kRoleEntered, nullptr, nullptr, CString()) != 1) return 0;
  GetEditPointsSeam().WriteStorePoint(pnt);
  if (name) *name = pnt.name;
  return 1;
}

// --- set-up ---------------------------------------------------------------------------------------

CEditEx* CDlgEditPnts::Edit(int id) {
  switch (id) {
    case kName: return &m_edName;
    case kCode: return &m_edCode;
    case kFirst: return &m_edFirst;
    case kSecond: return &m_edSecond;
    case kElevation: return &m_edElevation;
    case kHeight: return &m_edHeight;
    default: return nullptr;
  }
}

CBtn* CDlgEditPnts::Button(int id) {
  switch (id) {
    case kAutomap: return &m_btAutomap;
    case kNote: return &m_btNote;
    case kAttributes: return &m_btAttributes;
    case kLine: return &m_btLine;
    case kCurve: return &m_btCurve;
    case kArc: return &m_btArc;
    case kAdvanced: return &m_btAdvanced;
    case kObservation: return &m_btObservation;
    default: return nullptr;
  }
}

// A control missing from the loaded template is skipped, which lets the same code serve the
// portrait and landscape layouts.
void CDlgEditPnts::Enable(int id, bool on) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

void CDlgEditPnts::Show(int id, bool on) {
  if (CWnd* w = GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

BOOL CDlgEditPnts::OnInitDialog() {
  SetTitle(m_strTitle);
  SetHelpPage(L"store_edit_points.htm");
  // A view-only dialog has a right key and no OK key. The caller's flags can also ask for the
  // plain left key although an observation is present.
  if (!m_pObs || (m_nFlags & kPlainLeftKey)) {
    if (m_nFlags & kViewOnly) {
      SetKeyLayout(2);
      SetRightKey(GetAltRightKeyText2(), -1);
    } else if (m_nFlags & kNoCoordinates) {
      SetKeyLayout(1);
      SetLeftKey(GetAltLeftKeyText(), 0);
    } else {
      SetKeyLayout(1);
      SetLeftKey(ShellText(21248), 0);
    }
  } else {
    SetKeyLayout(1);
    SetLeftKey(ShellText(21248), 594);
  }
  // Comes after the choice above so that its three-key layout replaces the one set there;
  // view-only dialogs keep theirs.
  if ((m_nFlags & kOfferTraverse) && !(m_nFlags & kViewOnly)) {
    SetKeyLayout(3);
    SetMiddleKey(ShellText(25915), 0);
  }
  CXGDialog::OnInitDialog();

  struct ButtonSpec {
    CBtn* button;
    int id, icon;
    UINT text;
    int check;
  };
  const ButtonSpec buttons[] = {
      {&m_btAutomap, kAutomap, 0, 21251, 0},       {&m_btNote, kNote, 0, 21261, 0},
      {&m_btAttributes, kAttributes, 0, 21250, 0}, {&m_btLine, kLine, 416, 21255, 1},
      {&m_btCurve, kCurve, 733, 21254, 1},         {&m_btArc, kArc, 652, 21253, 1},
      {&m_btAdvanced, kAdvanced, 0, 21256, 0},     {&m_btObservation, kObservation, 0, 21258, 0},
  };
  for (const ButtonSpec& b : buttons) {
    if (!GetDlgItem(b.id)) continue;
    const CString text = ShellText(b.text);
    b.button->Initialize(this, b.id, b.icon, text.GetString(), b.check, 1, 13, 0, 16);
    b.button->SetWindowText(text);
  }
  for (int id : {kFirst, kSecond, kElevation, kHeight, kName, kCode}) {
    CEditEx* e = Edit(id);
    if (!GetDlgItem(id)) continue;
    e->SubclassDlgItem(id, this);
    e->Init(id == kCode ? CEditEx::kKeyPadLeft : CEditEx::kKeyPad);
  }

  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  if (seam.FeatureAttributesOn()) seam.ResetCurrentFeature();
  FillCodeList();
  SetControlStates();
  ShowPoint(1);
  UpdateLineButtons();
  Enable(kObservation, m_pObs || m_pGnss);
  Enable(kAttributes, seam.FeatureAttributesOn());
  if (!(m_nFlags & kNameCodeFixed)) {
    GotoDlgCtrl(&m_edCode);
    m_edCode.SetSel(0, -1);
  }
  // Set last: filling the fields above raises change notifications, and OnCommand must not take
  // them for typing.
  m_bReady = 1;
  // FALSE tells Windows that the focus was placed here, so it does not move it away from the code
  // field.
  return FALSE;
}

// Goes from general rules to restrictions, and later blocks override earlier ones, so their order
// matters. OnAdvanced calls it again because a changed role can lock or open the coordinates.
void CDlgEditPnts::SetControlStates() {
  const bool existing = !m_bNewPoint;
  if (existing)
    for (int id : kLineButtons) Show(id, false);

  const bool heightShown = m_bNewPoint && (m_pObs || m_pGnss);
  // Kept because ShowCodeList consults it when the height field is brought back after the list
  // closes.
  m_nHeightShown = heightShown ? SW_SHOW : SW_HIDE;
  m_strHeightLabel = ShellText(m_pGnss ? 21272 : 21271);
  SetDlgItemText(kHeightLabel, m_strHeightLabel);
  Show(kHeight, heightShown);
  Show(kHeightLabel, heightShown);
  Enable(kHeight, !(m_nFlags & kHeightDisabled));

  // A stored point cannot be renamed here; OnOK likewise takes the name from m_pnt.
  m_edName.SetReadOnly(existing ? 1 : 0);
  m_edCode.SetReadOnly(0);
  Enable(kAutomap, true);

  if (CSurveyUtility* u = JobUnits()) {
    m_strFirstLabel = u->GetCoordinateLabel(0);
    m_strSecondLabel = u->GetCoordinateLabel(1);
    m_strElevationLabel = u->GetCoordinateLabel(2);
    SetDlgItemText(kFirstLabel, m_strFirstLabel);
    SetDlgItemText(kSecondLabel, m_strSecondLabel);
    SetDlgItemText(kElevationLabel, m_strElevationLabel);
  }

  // A measured or calculated point shows its coordinates but does not let them be typed over.
  const bool coordsReadOnly = (m_nRole != 0 && m_nRole != 6) || (m_nFlags & kCoordsReadOnly) || (m_nFlags & kViewOnly);
  for (int id : {kFirst, kSecond, kElevation}) Edit(id)->SetReadOnly(coordsReadOnly ? 1 : 0);

  if (m_nFlags & (kNameCodeFixed | kViewOnly)) {
    m_edName.SetReadOnly(1);
    m_edCode.SetReadOnly(1);
    Enable(kAutomap, false);
  }
  if (m_nFlags & kViewOnly) {
    Enable(kNote, false);
    m_edHeight.SetReadOnly(1);
    Enable(kAttributes, false);
    for (int id : kLineButtons) Enable(id, false);
    Enable(kAdvanced, false);
  }
  if (m_nFlags & kCompact) {
    Show(kHeight, false);
    Show(kHeightLabel, false);
    Show(kAttributes, false);
    // The line commands stay for a point the dialog stores new: they choose how it joins the
    // current figure.
    if (!m_bNewPoint || (m_nFlags & (kViewOnly | kNoStore | kNoCoordinates)))
      for (int id : kLineButtons) Show(id, false);
    Show(kAdvanced, false);
    Show(kObservation, false);
  }
}

// --- fields ---------------------------------------------------------------------------------------

void CDlgEditPnts::DoDataExchange(CDataExchange* dx) {
  CXGDialog::DoDataExchange(dx);
  DDX_Text(dx, kFirst, m_strFirst);
  DDX_Text(dx, kSecond, m_strSecond);
  DDX_Text(dx, kElevation, m_strElevation);
  DDX_Text(dx, kHeight, m_strHeight);
  DDX_Text(dx, kName, m_strName);
  DDX_Text(dx, kHeightLabel, m_strHeightLabel);
  DDX_Text(dx, kCode, m_strCode);
  DDX_Text(dx, kFirstLabel, m_strFirstLabel);
  DDX_Text(dx, kSecondLabel, m_strSecondLabel);
  DDX_Text(dx, kElevationLabel, m_strElevationLabel);
}

// With withHeight 0 the height field is left alone, which OnHeightChange needs while the user is
// still typing in it. An observation takes precedence over a GNSS record as the source of the
// height.
void CDlgEditPnts::ShowPoint(int withHeight) {
  CSurveyUtility* u = JobUnits();
  if (withHeight && u) {
    if (m_pObs) m_strHeight = u->FormatDistance(m_pObs->TargetHeight);
    else if (m_pGnss) m_strHeight = u->FormatDistance(GetEditPointsSeam().AntennaHeight(), 1, 0);
  }
  m_strName = m_pnt.name;
  if (u) {
    // FormatCoordinate reads from the values loaded here, so this call must come first. The unit
    // settings decide which coordinate is the first and which the second.
    u->SetCoordinatesFromPnt(&m_pnt);
    m_strFirst = u->FormatCoordinate(0);
    m_strSecond = u->FormatCoordinate(1);
    m_strElevation = u->FormatCoordinate(2);
  }
  const CString note = m_pnt.note;
  // The note button carries the note itself as its caption, or the standard caption when there is
  // none.
  if (GetDlgItem(kNote)) SetDlgItemText(kNote, note.IsEmpty() ? ShellText(21261) : note);
  m_strCode = m_pnt.code;
  // A control is written only when its text changes, so the caret of a field being typed in
  // stays where it is.
  auto put = [this](int id, const CString& text) {
    CWnd* w = GetDlgItem(id);
    if (!w) return;
    CString now;
    w->GetWindowText(now);
    if (now != text) w->SetWindowText(text);
  };
  put(kName, m_strName);
  put(kCode, m_strCode);
  put(kFirst, m_strFirst);
  put(kSecond, m_strSecond);
  put(kElevation, m_strElevation);
  if (withHeight) put(kHeight, m_strHeight);
}

void CDlgEditPnts::ReadCoordinate(int id) {
  CSurveyUtility* u = JobUnits();
  CEditEx* e = Edit(id);
  if (!u || !e || !e->GetSafeHwnd()) return;
  CString text;
  e->GetWindowText(text);
  // The field still shows the formatted value: reading it back would round the coordinate to
  // the shown decimals.
  const CString& shown = id == kFirst ? m_strFirst : id == kSecond ? m_strSecond : m_strElevation;
  // A coordinate of 1234.56789 shown as 1234.568 thus keeps its last digits when the field is left
  // unchanged. This depends on ShowPoint having put the shown text into the member strings.
  if (text == shown) return;
  const double value = u->ParseDistance(text);
  if (id == kFirst) u->PutFirstCoordinate(value, &m_pnt);
  else if (id == kSecond) u->PutSecondCoordinate(value, &m_pnt);
  else u->PutElevation(value, &m_pnt);
}

// Runs on each change and again when the field is left. An undefined value changes nothing, so
// half-typed input does no harm, and leaving restores the formatted height in the field.
void CDlgEditPnts::OnHeightChange(bool leaving) {
  CSurveyUtility* u = JobUnits();
  if (!u) return;
  GetDlgItemText(kHeight, m_strHeight);
  if (m_pObs) {
    const double height = leaving ? u->ParseDistance(m_strHeight) : u->ReadDistance(m_strHeight);
    if (defined(height)) {
      // Writes into the caller's observation, not a copy, and the coordinates are then calculated
      // again from it.
      m_pObs->TargetHeight = height;
      GetEditPointsSeam().CalcPointFromObservation(*m_pObs, m_pnt);
    }
    if (leaving) m_strHeight = u->FormatDistance(m_pObs->TargetHeight);
  } else if (m_pGnss) {
    const double height = leaving ? u->ParseDistance(m_strHeight) : u->ReadDistance(m_strHeight);
    if (defined(height))
      GetEditPointsSeam().ChangeAntennaHeight(m_pGnss, u->ConvertLength(height, 0, 1), m_pnt, leaving);
  }
  ShowPoint(leaving ? 1 : 0);
}

// --- code field and list --------------------------------------------------------------------------

void CDlgEditPnts::FillCodeList() {
  auto* list = static_cast<CListBox*>(GetDlgItem(kCodeList));
  if (!list) return;
  list->ResetContent();
  for (const CString& code : GetEditPointsSeam().AutomapCodes()) list->AddString(code);
  ShowCodeList(0);
}

// The code list takes the place of the coordinate fields and the note: one group is shown while
// the other is hidden.
void CDlgEditPnts::ShowCodeList(int show) {
  Show(kCodeList, show != 0);
  for (int id : {kFirst, kSecond, kElevation, kNote}) Show(id, show == 0);
  if (show == 0) {
    Show(kHeight, m_nHeightShown == SW_SHOW);
    Show(kHeightLabel, m_nHeightShown == SW_SHOW);
    for (int id : {kAttributes, kAdvanced, kObservation})
      if (CWnd* w = GetDlgItem(id)) w->SetRedraw(TRUE);
  }
  Invalidate();
}

void CDlgEditPnts::OnCodeKillFocus() {
  // The list is hidden 250 ms later, not at once. A tap on the list takes the focus from the code
  // field first, and the list's focus message then clears m_bHidePending before the timer fires,
  // so the list stays for the choice.
  m_nTimer = SetTimer(kCodeListTimer, 250);
  m_bHidePending = 1;
  GetDlgItemText(kCode, m_strCode);
  crds_copyText(m_pnt.code, m_strCode.GetString(), 66);
}

void CDlgEditPnts::OnTimer(UINT_PTR id) {
  if (id != kCodeListTimer) return CXGDialog::OnTimer(id);
  if (m_bHidePending) ShowCodeList(0);
  // The timer is stopped at its first tick, so one loss of focus leads to at most one hiding.
  KillTimer(kCodeListTimer);
  m_nTimer = 0;
}

void CDlgEditPnts::OnCodeListSelect() {
  auto* list = static_cast<CListBox*>(GetDlgItem(kCodeList));
  if (!list || list->GetCurSel() < 0) return;
  list->GetText(list->GetCurSel(), m_strCode);
  // The code is copied into m_pnt directly, since setting the control's text from code does not
  // produce the focus message that would do it.
  crds_copyText(m_pnt.code, m_strCode.GetString(), 66);
  SetDlgItemText(kCode, m_strCode);
  ShowCodeList(0);
}

// While the code field has the focus, the arrow keys move the selection in the code list and copy
// the entry into the field. They do so when an entry is already selected; otherwise they go to the
// base class.
BOOL CDlgEditPnts::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && m_edCode.GetSafeHwnd() && msg->hwnd == m_edCode.GetSafeHwnd()) {
    const auto key = static_cast<UINT>(msg->wParam);
    auto* list = static_cast<CListBox*>(GetDlgItem(kCodeList));
    if (key == VK_DELETE || key == VK_BACK) {
      m_edCode.SetModify(TRUE);
    } else if ((key == VK_UP || key == VK_DOWN) && list && list->GetCurSel() >= 0) {
      const int last = list->GetCount() - 1;
      // Clamped to the ends of the list: with five entries, Down on index 4 stays at 4 and Up on
      // index 0 stays at 0.
      const int sel = std::max(0, std::min(last, list->GetCurSel() + (key == VK_UP ? -1 : 1)));
      list->SetCurSel(sel);
      list->GetText(sel, m_strCode);
      crds_copyText(m_pnt.code, m_strCode.GetString(), 66);
      SetDlgItemText(kCode, m_strCode);
      return TRUE;
    } else if (key == VK_RETURN || key == VK_TAB) {
      // Closes the list but does not return, so the key still has its usual effect in the base
      // class.
      ShowCodeList(0);
    }
  }
  return CXGDialog::PreTranslateMessage(msg);
}

// --- buttons --------------------------------------------------------------------------------------

BOOL CDlgEditPnts::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == static_cast<int>(kMiddleKey)) {
    // With the traverse choice offered this is the traverse key: OK's checks and store, the
    // point then reported as a traverse shot; a check that keeps the dialog open forgets it.
    m_bTraverse = (m_nFlags & kOfferTraverse) ? 1 : 0;
    OnOK();
    if (GetModalResult() == -1) m_bTraverse = 0;
    return TRUE;
  }
  // Covers the time before set-up is complete and after the window is closed, when notifications
  // do not stem from the user.
  if (!m_bReady) return CXGDialog::OnCommand(wParam, lParam);
  switch (id) {
    case kFirst:
    case kSecond:
    case kElevation:
      if (code == EN_KILLFOCUS) {
        // Reading before showing puts the typed value into m_pnt first; ShowPoint then rewrites
        // the field in the standard format.
        ReadCoordinate(id);
        ShowPoint(1);
        return TRUE;
      }
      break;
    case kName:
      if (code == EN_KILLFOCUS) {
        GetDlgItemText(kName, m_strName);
        crds_copyText(m_pnt.name, m_strName.GetString(), 33);
        ShowPoint(1);
        return TRUE;
      }
      break;
    case kCode:
      if (code == EN_KILLFOCUS) {
        OnCodeKillFocus();
        return TRUE;
      }
      break;
    case kHeight:
      if (code == EN_CHANGE || code == EN_KILLFOCUS) {
        // A hidden height field is ignored, so a change to its text cannot recalculate the point.
        if (m_edHeight.GetSafeHwnd() && m_edHeight.IsWindowVisible()) OnHeightChange(code == EN_KILLFOCUS);
        return TRUE;
      }
      break;
    case kCodeList:
      if (code == LBN_SELCHANGE) OnCodeListSelect();
      else if (code == LBN_SETFOCUS) m_bHidePending = 0;
      else if (code == LBN_KILLFOCUS) ShowCodeList(0);
      return TRUE;
    default: break;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kAutomap: OnPickCode(); return TRUE;
      case kNote: OnNote(); return TRUE;
      case kAttributes: OnAttributes(); return TRUE;
      case kLine: OnLineCommand(2332); return TRUE;
      case kCurve: OnLineCommand(2333); return TRUE;
      case kArc: OnLineCommand(2334); return TRUE;
      case kAdvanced: OnAdvanced(); return TRUE;
      case kObservation: OnObservationDetails(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// Pressing the active command switches it off: with 2332 active, Line gives 0 and Curve gives
// 2333. The application's mode is read back and remembered as the choice made here.
void CDlgEditPnts::OnLineCommand(int command) {
  if (CLindquayApp* app = GetLindquayApp()) {
    app->SetLineworkMode(PointLinework() == command ? 0 : command);
    m_nLineChosen = app->GetLineworkMode();
  }
  UpdateLineButtons();
}

int CDlgEditPnts::PointLinework() const {
  // A choice made in this dialog comes first. Failing that, a new station point joins no line, and
  // other points follow the application's mode.
  if (m_nLineChosen >= 0) return m_nLineChosen;
  return (m_nFlags & kStationSetup) && m_bNewPoint ? 0 : LineworkMode();
}

void CDlgEditPnts::UpdateLineButtons() {
  const int mode = PointLinework();
  for (int i = 0; i < 3; ++i) {
    CBtn* b = Button(kLineButtons[i]);
    if (b->GetSafeHwnd()) b->SetCheck(mode == kLineCommands[i] ? 1 : 0);
  }
  // An arc needs a new point after a node that is not an arc node itself.
  const bool arc = m_pnt.owner == nullptr && !(m_nFlags & kViewOnly) && !GetEditPointsSeam().LastNodeIsArc();
  Enable(kArc, arc);
}

// The settings are passed as copies and taken back on OK, so cancelling leaves them as they were.
// They reach the stored point later, through OnOK.
void CDlgEditPnts::OnAdvanced() {
  CPntEditAdvanced dlg(this);
  dlg.SetTimeStamp(m_pPoint ? m_pPoint->getTimeStamp() : CString());
  dlg.m_nRole = m_nRole;
  dlg.m_nDTMAttribute = m_nDTMAttribute;
  dlg.m_nPntSurv = m_nPntSurv;
  dlg.m_nPointGeometry = m_nPointGeometry;
  dlg.m_nZoneNumber = m_nZoneNumber;
  if (dlg.DoModal() != IDOK) return;
  m_nRole = dlg.m_nRole;
  m_nDTMAttribute = dlg.m_nDTMAttribute;
  m_nPntSurv = dlg.m_nPntSurv;
  m_nPointGeometry = dlg.m_nPointGeometry;
  m_nZoneNumber = dlg.m_nZoneNumber;
  SetControlStates();
}

void CDlgEditPnts::OnNote() {
  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  CString note = m_pnt.note;
  int repeat = seam.RepeatNote();
  if (!seam.EditNote(this, note, repeat)) return;
  seam.SetRepeatNote(repeat);
  // The last note is remembered when it is to be repeated; StorePoint then offers it for the next
  // new point.
  if (repeat)
    if (CLindquayApp* app = GetLindquayApp()) app->SetLastNote(note);
  crds_copyText(m_pnt.note, note.GetString(), 33);
  ShowPoint(1);
}

void CDlgEditPnts::OnPickCode() {
  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  GetDlgItemText(kCode, m_strCode);
  CString code = m_strCode;
  if (seam.SelectAutomapEntry(code)) {
    crds_copyText(m_pnt.code, code.GetString(), 66);
    // The zone number follows the picked code if that code has a feature record; otherwise the
    // present zone stays.
    if (seam.HasFeatureRecord(code)) m_nZoneNumber = seam.FeatureZoneNumber(code);
  }
  ShowPoint(1);
}

void CDlgEditPnts::OnAttributes() {
  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  if (!seam.FeatureAttributesOn()) return;
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  // Looked up by name, because a new point may bear the name of a stored one. A point that is
  // found is edited as stored, otherwise the attributes are opened with the typed code.
  CgPointLQ* p = access ? access->NameLookup(m_pnt.name) : nullptr;
  if (!p) {
    seam.EditAttributes(m_pnt.name, m_pnt.code, 0);
  } else {
    m_pPoint = p;
    seam.EditAttributes(m_pnt.name, CString(), 1);
  }
}

CString CDlgEditPnts::ObservationReport() {
  CSurveyUtility* u = JobUnits();
  if (!u) return CString();
  const CString crlf = L"\r\n";
  // Loads the point into the unit object, from which the coordinate lines further down are
  // formatted.
  u->SetCoordinatesFromPnt(&m_pnt);
  CString out;
  auto line = [&](UINT label, const CString& value) { out += ShellText(label) + value + crlf; };
  if (m_pObs) {
    line(21275, u->FormatAngle(m_pObs->HorizAngle));
    line(21276, u->FormatAngle(m_pObs->Zenith));
    line(21277, u->FormatDistance(m_pObs->SlopeDist));
    // Horizontal and vertical distance depend on the slope distance, so without it both are passed
    // on as the null value.
    const double hd = defined(m_pObs->SlopeDist) ? hdist(m_pObs) : kNullValue;
    const double vd = defined(m_pObs->SlopeDist) ? vdist(m_pObs) : kNullValue;
    line(21278, u->FormatDistance(hd));
    line(21279, u->FormatDistance(vd));
    out += crlf;
    out += u->GetCoordinateLabel(0, 1, 1, 21) + u->FormatCoordinate(0) + crlf;
    out += u->GetCoordinateLabel(1, 1, 1, 21) + u->FormatCoordinate(1) + crlf;
    out += u->GetCoordinateLabel(2, 1, 1, 21) + u->FormatCoordinate(2);
  } else if (m_pGnss) {
    out = GetEditPointsSeam().GnssReport(m_pGnss);
  }
  return out;
}

void CDlgEditPnts::OnObservationDetails() {
  if (!m_pObs && !m_pGnss) return;
  GetEditPointsSeam().ShowMessage(this, ShellText(15024), ObservationReport());
}

// --- OK -------------------------------------------------------------------------------------------

int CDlgEditPnts::CheckName() {
  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  CLindquayApp* app = GetLindquayApp();
  const CString title = GetTitle();
  // Loops so that a free name accepted from the question goes through the same checks as a typed
  // one. Returns 1 when the name may be used and 0 to keep the dialog open.
  for (;;) {
    const CString name = m_strName;
    CString text;
    if (name.IsEmpty()) {
      seam.ShowMessage(this, title, ShellText(21266));
      return 0;
    }
    if (!access || !access->IsValidName(name)) {
      // A name the raw file cannot keep says so; any other refusal is the name rule.
      if (access && access->GetStatus() == CSvPnts::kStatusBadCharacter) {
        CString message, detail, third;
        access->GetStatusText(message, detail, third);
        seam.ShowMessage(this, title, message + L" " + detail);
      } else {
        CString message, detail, third;
        if (access) access->GetStatusText(message, detail, third);  // the refusal is answered here
        text.Format(ShellText(21267), name.GetString());
        seam.ShowMessage(this, title, text);
      }
      return 0;
    }
    if (m_bNewPoint && !tw::jobdata::AlphaNumericSetting() && app) {
      // The number is read from the start of the name and cut to a whole one: "15A" counts as 15
      // and "12.7" as 12. Both ends of the range are allowed.
      const double value = std::trunc(std::wcstod(name.GetString(), nullptr));
      const int lo = app->Settings().pointIdRangeMin, hi = app->Settings().pointIdRangeMax;
      if (value < lo || value > hi) {
        text.Format(ShellText(21268), name.GetString(), lo, hi);
        seam.ShowMessage(this, title, text);
        return 0;
      }
    }
    // The name cannot be empty at this point, so reading its first and last characters is within
    // bounds.
    if (name[0] == L' ' || name[name.GetLength() - 1] == L' ') {
      seam.ShowMessage(this, title, ShellText(21270));
      return 0;
    }
    // A stored point naturally finds its own name, so the duplicate check is for new points. The
    // store pointer is known to be set here, since a missing one returned above.
    if (!m_bNewPoint || !access->NameExists(name)) return 1;
    wchar_t free[33];
    crds_copyText(free, name.GetString(), 33);
    access->MakeUniqueName(free);
    text.Format(ShellText(21269), name.GetString(), free);
    const int answer = seam.AskNameInUse(this, title, text);
    if (answer == 1) {
      m_bOverwrite = 1;
      return 1;
    }
    // The middle key takes the offered free name and goes round again; other answers return to the
    // dialog.
    if (answer != static_cast<int>(kMiddleKey)) return 0;
    m_strName = free;
    crds_copyText(m_pnt.name, free, 33);
    SetDlgItemText(kName, m_strName);
    m_bOverwrite = 0;
  }
}

// The checks run first and return with the dialog open when one fails; the current code, the
// attributes and the point are saved after them. The base class closes the dialog at the very end.
void CDlgEditPnts::OnOK() {
  tw::jobdata::EditPointsSeam& seam = GetEditPointsSeam();
  // Fields typed in and not yet left count as left.
  for (int id : {kFirst, kSecond, kElevation})
    if (Edit(id)->GetSafeHwnd() && !(Edit(id)->GetStyle() & ES_READONLY)) ReadCoordinate(id);
  if (!UpdateData(TRUE)) return;
  // A stored point keeps its name whatever the name field holds.
  if (!m_bNewPoint) m_strName = m_pnt.name;
  crds_copyText(m_pnt.name, m_strName.GetString(), 33);
  crds_copyText(m_pnt.code, m_strCode.GetString(), 66);
  const CString title = GetTitle();

  if (!crds_xyDefined(&m_pnt) && !(m_nFlags & kNoCoordinates)) {
    seam.ShowMessage(this, title, ShellText(21262));
    return;
  }
  if (!(m_nFlags & kNoStore) && !CheckName()) return;
  if (m_strCode.Find(L',') >= 0 || m_strCode.Find(L'"') >= 0) {
    seam.ShowMessage(this, title, ShellText(21263));
    return;
  }
  CLindquayApp* app = GetLindquayApp();
  // Answering no goes on with the code as it is, without adding it to the list. The dialog stays
  // open when the answer is yes and adding the code fails.
  if (!m_strCode.IsEmpty() && !seam.HasFeatureRecord(m_strCode) && app && app->Settings().promptNewDesc &&
      !(m_nFlags & kNoAutomapQuestion)) {
    CString text;
    text.Format(ShellText(21264), m_strCode.GetString());
    if (seam.AskYesNo(this, title, text) == 1 && !seam.AddAutomapCode(m_strCode)) return;
  }
  // A set-up's point leaves the running code to the shots.
  if (!(m_nFlags & kStationSetup)) seam.SetCurrentCode(m_strCode);
  // A new code may have chosen the line command (a connecting code starts its line); one the
  // surveyor chose with the line buttons here stands.
  if (app && m_nLineChosen >= 0 && app->GetLineworkMode() != m_nLineChosen) app->SetLineworkMode(m_nLineChosen);
  if (CString(m_pnt.code) == tw::jobdata::PlaceholderDesc()) m_pnt.code[0] = L'\0';
  // Attributes are saved under the point's name, which is final here because CheckName may have
  // replaced it.
  if (seam.FeatureAttributesOn() && !(m_nFlags & kNoCoordinates)) seam.SavePointAttributes(m_pnt.name);
  // With these flags the checked values go back to the caller and nothing is written to the point
  // store.
  if (m_nFlags & (kNoStore | kNoCoordinates)) {
    CXGDialog::OnOK();
    return;
  }

  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  // Read after SetCurrentCode, which may have changed the line command.
  const int mode = PointLinework();
  if (!access || access->StorePoint(&m_pnt, 1, 1, m_nRole, m_nDTMAttribute, m_nPntSurv, m_nZoneNumber, mode, 1) != 1) {
    // A control point has said so already; any other refusal is told here.
    if (access && access->GetStatus() != CSvPnts::kStatusNone) {
      CString message, detail, third;
      access->GetStatusText(message, detail, third);
      seam.ShowMessage(this, title, message + L" " + detail);
    }
    return;
  }
  // An edited point is not added again to a figure. A result of 0 from AddFigurePoint leaves the
  // current figure number unchanged.
  if (m_bNewPoint && (mode == 2332 || mode == 2333 || mode == 2334)) {
    if (const int figure = seam.AddFigurePoint(m_pnt, mode); figure != 0)
      if (app) app->GetState()->FigureNumber = static_cast<std::int16_t>(figure);
    // The arc command serves for one point; afterwards the line goes on straight.
    if (mode == 2334 && app) app->SetLineworkMode(2332);
  }
  // The stored object is looked up by name after the store, and the record then refers to it as
  // its owner.
  m_pPoint = access->NameLookup(m_pnt.name);
  m_pnt.owner = m_pPoint;
  // The name just used is the base for the next one. After an edit the figures are redrawn
  // instead, since the point may have moved.
  if (m_bNewPoint) GetSeams().survey->SetNextPointId(m_pnt.name);
  else seam.DrawAllFigures();
  CXGDialog::OnOK();
}

// --- layout ---------------------------------------------------------------------------------------

void CDlgEditPnts::OnPaint() {
  CXGDialog::OnPaint();
  if (!m_bFirstPaint) return;
  // Cleared before the layout, as moving and sizing controls can cause further paint messages.
  // StorePoint sets it again for the next use.
  m_bFirstPaint = 0;
  CRect client;
  GetClientRect(&client);
  RecalcLayout(&client);
  if (CWnd* list = GetDlgItem(kCodeList)) {
    CRect rc;
    list->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // The list is stretched to 2 pixels above the client area's lower edge: with the edge at 300
    // and the list's top at 120 it becomes 178 high. The maximum with 0 prevents a negative
    // height.
    list->MoveWindow(rc.left, rc.top, rc.Width(), std::max(0, client.bottom - 2 - rc.top));
  }
  CWnd* second = GetDlgItem(kSecond);
  CWnd* code = GetDlgItem(kCode);
  if (second && code) {
    CRect rs;
    second->GetWindowRect(&rs);
    // The code field takes the size of the second coordinate field but keeps its place.
    code->SetWindowPos(nullptr, 0, 0, rs.Width(), rs.Height(), SWP_NOMOVE | SWP_NOZORDER);
  }
}

// Stops a pending timer and clears m_bReady, so messages during closing are not handled as input
// and the next opening begins in the unready state.
BOOL CDlgEditPnts::DestroyWindow() {
  if (m_nTimer) KillTimer(kCodeListTimer);
  m_nTimer = 0;
  for (CBtn* b : {&m_btAutomap, &m_btNote, &m_btAttributes, &m_btLine, &m_btCurve, &m_btArc})
    if (b->GetSafeHwnd()) b->Clear();
  m_bReady = 0;
  return CXGDialog::DestroyWindow();
}
