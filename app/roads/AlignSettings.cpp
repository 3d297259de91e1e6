/*
 * Runs the settings dialog of one alignment: its start station and start point, and the profile,
 * template, section surface or surface it is staked with. SetAlignment and Reload pull values from
 * the alignment into members, ShowStartValues writes the members to the controls, and the
 * start-value handlers write a parsed field back to both. They also set m_bChanged, which OnOK
 * uses to decide whether to recompute, save and redraw. The alignment can leave the job while the
 * dialog still points to it, so the start-value handlers and the methods that open its editors
 * call CheckAlignmentThere first. Those editors get this dialog as their owner, and it stays
 * hidden while they work.
 */
#include "app/roads/AlignSettings.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/DocAlignments.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/ProfileEditor.h"
#include "app/roads/RoadsMap.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/StakeCalls.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/TemplateTool.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "tools/model/PointType.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

// The alignment and profile editors the settings open, each made over the main frame on first
// use and kept to the very end of the process (past the application object); an editor shows
// the settings again and reloads them when it closes.
struct RoadEditors {
  std::unique_ptr<CAlignEditor> align;
  std::unique_ptr<CProfileEditor> profile;
};
// Allocated on the first call and never deleted, so no static destructor takes the editors down at
// exit.
RoadEditors& Editors() {
  static auto& editors = *new RoadEditors;
  return editors;
}
// Null while there is no application object; an editor made then has no parent window.
CWnd* EditorParent() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

// Text numbers for RoadText and RoadFormat. kMenuTips and kMenuItems are the first of a run: an
// index into kMenuButtons or kCommands is added to them, so texts and arrays must keep the same
// order.
enum : UINT {
  kTitle = 20199,
  kStakeKey = 20200,
  kMenuTips = 20201,  // 20201 to 20205, in the order of the menu buttons below
  kPickTip = 20206,
  kPickCaption = 20207,
  kTitlePrefix = 20208,
  kUnnamedProfile = 20209,
  kNewProfileName = 20210,
  kNewProfileLabel = 20211,
  kNewProfileTitle = 20212,
  kProfileNameUsed = 20213,
  kUnnamedTemplate = 20216,
  kNewTemplateName = 20217,
  kNewTemplateLabel = 20218,
  kNewTemplateTitle = 20219,
  kTemplateUsedTitle = 20223,
  kTemplateUsed = 20224,
  kSaveFailed = 20225,
  kPickPrompt = 20227,
  kMenuItems = 20230,  // 20230 to 20236: the commands below
};

// The index selects the text kMenuTips + i, so kGeometryMenu at index 4 gets 20205.
constexpr UINT kMenuButtons[5] = {CAlignSettings::kStakeMenu, CAlignSettings::kProfileMenu,
                                  CAlignSettings::kTemplateMenu, CAlignSettings::kSurfaceMenu,
                                  CAlignSettings::kGeometryMenu};
// The index selects the menu text kMenuItems + i, so kEditTemplate at index 3 gets 20233.
// PopupMenu searches exactly these seven entries.
constexpr UINT kCommands[7] = {CAlignSettings::kEditGeometry, CAlignSettings::kEditProfile,
                               CAlignSettings::kNewProfile,   CAlignSettings::kEditTemplate,
                               CAlignSettings::kNewTemplate,  CAlignSettings::kSurfaceManager,
                               CAlignSettings::kStakeSettings};

// The dialog constructed last, or null. PickCallback is a plain function and gets no dialog passed
// to it, so it finds the dialog here.
CAlignSettings* g_settings = nullptr;

// A point the name resolves to through the document (job points, then the point groups).
const PointType* ResolvePoint(const CString& name) {
  if (name.IsEmpty()) return nullptr;
  // The cast also gives null when the name resolves to something that is no PointType, so callers
  // have a single "not found" case.
  return dynamic_cast<const PointType*>(theLXDoc().ResolvePntRef(name));
}

void PickCallback(int code, CgPointLQ* point) {
  (void)code;
  // A pick that arrives when no dialog exists is dropped.
  if (g_settings) g_settings->OnStartPointPicked(point);
}

}  // namespace

CAlignSettings* TheAlignSettings() { return g_settings; }

CAlignSettings::CAlignSettings(CWnd* parent, int landscape)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplate, parent) {
  g_settings = this;
}

CAlignSettings::~CAlignSettings() {
  // Clears the pointer only if it is still this dialog, so destroying an older one leaves a newer
  // one registered.
  if (g_settings == this) g_settings = nullptr;
}

// Finds the combo member for a control id. Gives null for an unknown id and for a list not
// attached to a window, so callers must test the result.
CComboBox* CAlignSettings::List(UINT id) {
  const UINT ids[4] = {kProfiles, kTemplates, kSections, kSurfaces};
  for (int i = 0; i < 4; ++i)
    if (ids[i] == id) return m_lists[i].GetSafeHwnd() ? &m_lists[i] : nullptr;
  return nullptr;
}

BOOL CAlignSettings::OnInitDialog() {
  SetTitle(RoadText(kTitle));
  SetKeyLayout(3);
  SetMiddleKey(RoadText(kStakeKey), 637);
  SetHelpPage(L"road_settings.htm");
  CXGDialog::OnInitDialog();
  // Same order as the array in List(), because both index m_lists.
  const UINT lists[4] = {kProfiles, kTemplates, kSections, kSurfaces};
  // A control missing from the dialog template is not subclassed, and List() then gives null for
  // it.
  for (int i = 0; i < 4; ++i)
    if (GetDlgItem(lists[i])) m_lists[i].SubclassDlgItem(lists[i], this);
  for (int i = 0; i < 5; ++i) SetDlgItemText(kMenuButtons[i], RoadText(kMenuTips + static_cast<UINT>(i)));
  SetDlgItemText(kPick, RoadText(kPickCaption));
  if (CSurveyUtility* u = tw::roads::RoadUnits()) {
    SetDlgItemText(kFirstLabel, u->GetCoordinateLabel(0, 1));
    SetDlgItemText(kSecondLabel, u->GetCoordinateLabel(1, 1));
  }
  // Values loaded before the window existed were not shown, since ShowStartValues returns early
  // without a window; they appear now.
  ShowStartValues();
  return TRUE;
}

// Drops the pointer once the job data no longer holds the alignment, so later code finds null
// instead of a stale address. Call it before using m_pAlignment in response to the user.
bool CAlignSettings::CheckAlignmentThere() {
  if (m_pAlignment && !tw::jobdata::HoldsAlignment(m_pAlignment)) m_pAlignment = nullptr;
  return m_pAlignment != nullptr;
}

void CAlignSettings::ForgetAlignment(AlignmentLQ* alignment) {
  // Compares addresses only and reads nothing from the alignment.
  if (alignment && alignment == m_pAlignment) {
    m_pAlignment = nullptr;
    m_useSections = m_useTemplate = m_useSurface = 0;
    if (GetSafeHwnd()) SetTitle(RoadText(kTitle));
  }
}

void CAlignSettings::SetAlignment(AlignmentLQ* alignment, const CString& fileName) {
  // The choice of design source belongs to one alignment; setting the same alignment again keeps
  // it.
  if (alignment != m_pAlignment) m_useSections = m_useTemplate = m_useSurface = 0;
  m_pAlignment = alignment;
  m_fileName = fileName;
  // Both are found again by the fill methods that Reload calls; without an alignment they stay 0.
  m_bTemplates = m_bSections = 0;
  if (m_pAlignment) SetTitle(RoadText(kTitlePrefix) + m_pAlignment->getName());
  Reload(0);
}

// Loads the alignment's values and refills the lists. With result 1 the document is saved
// afterwards; with another value the use-sections flag is brought in line with the labels instead.
void CAlignSettings::Reload(int result) {
  // Cleared first, so that an alignment that is gone leaves empty values rather than those of the
  // one before.
  m_startNorthing = m_startEasting = kNullValue;
  m_startStation = 0.0;
  m_length = 0.0;
  m_startPoint.Empty();
  if (!CheckAlignmentThere()) {
    ShowStartValues();
    return;
  }
  AlignmentLQ& a = *m_pAlignment;
  // A missing start station or length is stored as 0 in the alignment itself, not just shown as 0.
  if (a.hasValue_StaStart()) m_startStation = a.getStaStart();
  else a.setStaStart(0.0);
  if (a.hasValue_Length()) m_length = a.getLength();
  else a.setLength(0.0);
  Start* start = a.getStart();
  if (!start) {
    // The new Start takes the coordinates at distance 0 and offset 0 of the element ElementAt(0)
    // gives. With no element, with a chain there, or if the point can't be computed, it is
    // attached without coordinates.
    start = new Start();
    CoordGeomLQ* group = a.coordGeoms().IsEmpty() ? nullptr : a.coordGeoms().First();
    CoordGeomType* first = group ? a.ElementAt(0) : nullptr;
    PNT at;
    crds_initPnt(&at);
    if (first && !dynamic_cast<ChainLQ*>(first) && first->getPntAtDistanceOffset(&at, 0.0, 0.0)) {
      start->setNorthing(at.N);
      start->setEasting(at.E);
    }
    a.setStart(start);
  } else if (IsDefinedValue(start->getNorthing()) && IsDefinedValue(start->getEasting()) && !start->hasValue_PntRef()) {
    // The start's own coordinates count only without a point reference. With one, the branch below
    // reads the point's present coordinates, so the values shown follow a job point that has
    // moved.
    m_startNorthing = start->getNorthing();
    m_startEasting = start->getEasting();
  } else if (start->hasValue_PntRef()) {
    // The reference is resolved through the document (job points and point groups); one that
    // resolves nowhere is kept as it is and the coordinates stay empty.
    m_startPoint = start->getPntRef();
    if (const PointType* p = ResolvePoint(m_startPoint)) {
      m_startNorthing = p->getNorthing();
      m_startEasting = p->getEasting();
    }
  }
  // The length of the first geometry group replaces the stored one. UpdateControls needs a length
  // above 0 before it enables the stake key.
  if (CoordGeomLQ* group = a.coordGeoms().IsEmpty() ? nullptr : a.coordGeoms().First()) m_length = group->getLength();
  // The fills come before the flags below because they can give the alignment a default
  // templateLabel and sectionLabel, which are compared there.
  FillProfileList();
  FillTemplateList();
  FillSectionSurfaceList();
  if (CComboBox* box = List(kSurfaces)) CSurfaceMgrDlg::FillSurfaceCombo(box);
  if (result == 1) {
    SaveDocument();
  } else {
    AlignmentLQ& c = *m_pAlignment;
    // One label alone settles the matter: only a section label gives 1, only a template label
    // gives 0. With both or neither set, the flags stay as they are.
    if (!c.sectionLabel.IsEmpty() && c.templateLabel.IsEmpty()) m_useSections = c.useSections = 1;
    else if (c.sectionLabel.IsEmpty() && !c.templateLabel.IsEmpty()) m_useSections = c.useSections = 0;
  }
  ShowStartValues();
}

void CAlignSettings::ShowStartValues() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kStation, tw::roads::RoadDistance(m_startStation));
  if (CSurveyUtility* u = tw::roads::RoadUnits()) {
    // The units object turns northing and easting into a first and second coordinate in the job's
    // order, so both go in before either is formatted.
    u->SetCoordinates(m_startNorthing, m_startEasting, 0.0);
    SetDlgItemText(kFirst, IsDefinedValue(m_startNorthing) ? u->FormatCoordinate(0) : CString());
    SetDlgItemText(kSecond, IsDefinedValue(m_startEasting) ? u->FormatCoordinate(1) : CString());
  } else {
    SetDlgItemText(kFirst, tw::roads::RoadDistance(m_startNorthing));
    SetDlgItemText(kSecond, tw::roads::RoadDistance(m_startEasting));
  }
  SetDlgItemText(kLength, tw::roads::RoadDistance(m_length));
  SetDlgItemText(kPointName, m_startPoint);
  UpdateControls();
}

void CAlignSettings::OnStartStationChanged() {
  if (!CheckAlignmentThere()) return;
  CString text;
  GetDlgItemText(kStation, text);
  const double v = tw::roads::RoadParseDistance(text);
  // Text that gives no value is replaced on screen by the last good one, and the alignment is not
  // touched.
  if (!IsDefinedValue(v)) {
    ShowStartValues();
    return;
  }
  m_startStation = v;
  m_pAlignment->setStaStart(v);
  m_bChanged = 1;
  ShowStartValues();
}

void CAlignSettings::CoordinateChanged(int first) {
  if (!CheckAlignmentThere()) return;
  CString text;
  GetDlgItemText(first ? kFirst : kSecond, text);
  const double v = tw::roads::RoadParseDistance(text);
  if (!IsDefinedValue(v)) {
    ShowStartValues();
    return;
  }
  // Starts from both present values, because the typed one replaces just one of them. In a job
  // that puts the easting first, kFirst changes e and leaves n alone.
  double n = m_startNorthing, e = m_startEasting;
  if (CSurveyUtility* u = tw::roads::RoadUnits()) {
    // Without a record the units put the value into the northing or easting by the job's
    // coordinate order.
    if (first) u->PutFirstCoordinate(v, nullptr, &n, &e);
    else u->PutSecondCoordinate(v, nullptr, &n, &e);
  } else if (first) {
    n = v;
  } else {
    e = v;
  }
  m_startNorthing = n;
  m_startEasting = e;
  if (Start* start = m_pAlignment->getStart()) {
    // Compared before the setters below, while start still holds the old values. An equal pair
    // keeps the point reference.
    if (start->getNorthing() != n || start->getEasting() != e) {
      // The start no longer follows a job point.
      start->resetValue_PntRef();
      m_startPoint.Empty();
    }
    start->setNorthing(n);
    start->setEasting(e);
  }
  m_bChanged = 1;
  ShowStartValues();
}

void CAlignSettings::OnFirstCoordinateChanged() { CoordinateChanged(1); }
void CAlignSettings::OnSecondCoordinateChanged() { CoordinateChanged(0); }

// Takes a name from the field or from a map pick. A name that resolves brings the point's
// coordinates and is kept as the reference; another one, the empty name included, drops the
// reference and clears the field while the coordinates stay.
void CAlignSettings::ReadStartPoint(const CString& name) {
  if (!CheckAlignmentThere()) return;
  // Compared here because m_startPoint is overwritten below.
  if (name != m_startPoint) m_bChanged = 1;
  Start* start = m_pAlignment->getStart();
  if (const PointType* p = ResolvePoint(name)) {
    m_startPoint = name;
    m_startNorthing = p->getNorthing();
    m_startEasting = p->getEasting();
    if (start) {
      start->setNorthing(m_startNorthing);
      start->setEasting(m_startEasting);
      start->setPntRef(name);
    }
  } else {
    if (start) start->resetValue_PntRef();
    m_startPoint.Empty();
  }
  ShowStartValues();
}

void CAlignSettings::OnStartPointChanged() {
  CString name;
  GetDlgItemText(kPointName, name);
  // A field with only blanks becomes the empty name, which drops the reference.
  name.Trim();
  ReadStartPoint(name);
}

void CAlignSettings::OnPickStartPoint() {
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  // Without a main frame the dialog stays visible, since no pick could bring it back.
  if (!frame) return;
  const CString prompt = RoadText(kPickPrompt);
  frame->ActivateSelectPointTool(1, prompt, nullptr, &PickCallback, 1, nullptr);
  // Out of the way of the map; OnStartPointPicked shows it again.
  HideModeless();
}

void CAlignSettings::OnStartPointPicked(CgPointLQ* point) {
  CLindquayApp* app = GetLindquayApp();
  // Ends the pick that OnPickStartPoint began: 0 and a null callback in place of 1 and
  // PickCallback.
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr)
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
  // A null point leaves the start as it was, and the dialog still comes back.
  if (point) {
    const CString name = point->getName();
    if (GetSafeHwnd()) SetDlgItemText(kPointName, name);
    ReadStartPoint(name);
  }
  ShowModeless(1);
}

// True only when Save reports kSaved. In the other cases m_bChanged stays set, so a later OnOK
// tries again; only kSaveFailed shows a message.
bool CAlignSettings::SaveDocument() {
  // A road a background map brought becomes the job's once it is changed here.
  theLXDoc().TakeIntoJob(m_pAlignment);
  const int result = theLXDoc().Save(CString(), 1, 0, 0, 1, 1, 1);
  if (result == LXDocLQ::kSaved) {
    m_bChanged = 0;
    return true;
  }
  // Cancelled by the surveyor, refused or failed: the changes stay to be saved.
  if (result == LXDocLQ::kSaveFailed) GetRoadsSeams().ui->Message(GetTitle(), RoadText(kSaveFailed));
  return false;
}

void CAlignSettings::OnOK() {
  if (m_bChanged && CheckAlignmentThere()) {
    // Recomputed before saving, so the saved geometry fits the edited start.
    m_pAlignment->RecomputeGeometry(nullptr);
    SaveDocument();
    // The map is redrawn whatever the save returned, because the alignment holds the changes
    // either way.
    tw::roads::FlushWorkarea("alignment");
    m_pAlignment->DrawStationing(1);
    m_pAlignment->DrawElements();
    tw::roads::UpdateMap();
  }
  OnCancel();
}

// Leaves the dialog without undoing anything: the edit handlers have already written to the
// alignment. It returns to the alignment list, or to the main frame when the list does not show.
// OnOK ends here too.
void CAlignSettings::OnCancel() {
  if (GetSafeHwnd()) HideModeless();
  if (!tw::roads::stake::ShowAlignmentList()) {
    CLindquayApp* app = GetLindquayApp();
    if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->Show();
  }
}

void CAlignSettings::OnStake() {
  if (!CheckAlignmentThere()) return;
  AlignmentLQ& c = *m_pAlignment;
  // Settled before the flags are copied: without a selected surface m_useSurface falls back to 0.
  if (m_useSurface) {
    CComboBox* box = List(kSurfaces);
    const int sel = box ? box->GetCurSel() : -1;
    auto* surface = sel >= 0 ? reinterpret_cast<SurfaceLQ*>(box->GetItemData(sel)) : nullptr;
    if (surface) {
      tw::roads::SetCurrentSurface(surface);
      c.stakeSurface = surface;
    } else {
      m_useSurface = 0;
    }
  }
  // The flags must be in the alignment before CheckAlignment and StakeAlignmentStation, which are
  // handed the alignment and not this dialog.
  c.useSections = m_useSections;
  c.useSurface = m_useSurface;
  c.useTemplate = m_useTemplate;
  // When the check refuses, the dialog stays visible so the settings can be changed.
  if (!tw::roads::stake::CheckAlignment(m_pAlignment)) return;
  if (GetSafeHwnd()) HideModeless();
  tw::roads::stake::StakeAlignmentStation(m_pAlignment, 0);
}

void CAlignSettings::OnEditGeometry() {
  if (!CheckAlignmentThere()) return;
  if (GetSafeHwnd()) HideModeless();
  RoadEditors& editors = Editors();
  if (!editors.align) editors.align = std::make_unique<CAlignEditor>(EditorParent());
  // The editor changes the alignment itself and, through the owner pointer, brings this dialog
  // back when it closes.
  editors.align->Open(m_pAlignment, this);
}

void CAlignSettings::OnEditProfile() {
  if (!CheckAlignmentThere()) return;
  ProfAlignLQ* profile = m_pAlignment->stakeProfile;
  // Null as long as no profile has been found, made or selected.
  if (!profile) return;
  if (GetSafeHwnd()) HideModeless();
  RoadEditors& editors = Editors();
  if (!editors.profile) editors.profile = std::make_unique<CProfileEditor>(EditorParent());
  editors.profile->Open(m_pAlignment, profile, this);
}

void CAlignSettings::OnEditTemplate() {
  if (!CheckAlignmentThere() || !m_pAlignment->stakeTemplate) return;
  // Unlike the geometry and profile editors, this tool belongs to the dialog and is destroyed with
  // it.
  if (!m_pTemplateTool) m_pTemplateTool = std::make_unique<CTemplateTool>(GetParent());
  if (GetSafeHwnd()) HideModeless();
  m_pTemplateTool->ShowModeless(1);
  m_pTemplateTool->Open(m_pAlignment, this);
}

void CAlignSettings::OnSurfaces() {
  CSurfaceMgrDlg* mgr = tw::roads::SurfaceManager();
  if (!mgr) return;
  // Hidden while the surfaces are worked on: the volume area is picked on the map behind.
  if (GetSafeHwnd()) HideModeless();
  mgr->ShowModeless(1);
  mgr->RefreshTree();
  mgr->m_pRefillCombo = List(kSurfaces);
}

// ---- design sources ---------------------------------------------------------------------------

void CAlignSettings::FillProfileList() {
  // The walk below runs even without a list, because it also gives the alignment its default
  // profile.
  CComboBox* box = List(kProfiles);
  if (box) box->ResetContent();
  if (!m_pAlignment) return;
  AlignmentLQ& c = *m_pAlignment;
  ProfileCollection& profiles = m_pAlignment->profiles();
  for (POSITION pos = profiles.GetStartPosition(); pos;) {
    CString key;
    Profile* profile = nullptr;
    profiles.GetNextAssoc(pos, key, profile);
    if (!profile) continue;
    for (POSITION pp = profile->profAligns().GetStartPosition(); pp;) {
      CString name;
      ProfAlignLQ* pa = nullptr;
      profile->profAligns().GetNextAssoc(pp, name, pa);
      if (!pa) continue;
      CString label = pa->getName();
      // The label falls back from the own name to the parent profile's name, then to a fixed text,
      // so no entry is blank for lack of a name.
      if (label.IsEmpty()) label = profile->getName();
      if (label.IsEmpty()) label = RoadText(kUnnamedProfile);
      // The entry carries the object's address, so a selection leads to its object even when two
      // labels are the same.
      if (box) box->SetItemData(box->AddString(label), reinterpret_cast<DWORD_PTR>(pa));
      // The first one found becomes the default; a choice already made is kept.
      if (!c.stakeProfile) {
        c.stakeProfile = pa;
        c.profileLabel = label;
      }
    }
  }
  // Runs after the walk, since stakeProfile may be chosen only during it, and matches by address
  // rather than by label.
  if (box)
    for (int i = 0; i < box->GetCount(); ++i)
      if (reinterpret_cast<ProfAlignLQ*>(box->GetItemData(i)) == c.stakeProfile) box->SetCurSel(i);
}

void CAlignSettings::FillTemplateList() {
  CComboBox* box = List(kTemplates);
  if (box) box->ResetContent();
  if (!m_pAlignment) return;
  AlignmentLQ& c = *m_pAlignment;
  const CString alignmentName = m_pAlignment->getName();
  GradeModelCollectionLQ& models = theLXDoc().gradeModels();
  for (POSITION pos = models.GetHeadPosition(); pos;) {
    GradeModelLQ* model = models.GetNext(pos);
    if (!model) continue;
    for (POSITION sp = model->surfaces().GetStartPosition(); sp;) {
      CString key;
      GradeSurfaceLQ* gs = nullptr;
      model->surfaces().GetNextAssoc(sp, key, gs);
      // Templates belong to the document and are tied to an alignment by its name; those with no
      // reference or another name are skipped.
      if (!gs || !gs->hasValue_AlignmentRef() || gs->getAlignmentRef() != alignmentName) continue;
      CString label = gs->getName();
      if (label.IsEmpty()) label = model->getName();
      if (label.IsEmpty()) label = RoadText(kUnnamedTemplate);
      // Writes the label back, so a surface without a name takes its model's name or the fixed
      // text from here on.
      gs->setName(label);
      if (!c.stakeTemplate) {
        c.stakeTemplate = gs;
        c.templateLabel = label;
      }
      // Lets UpdateControls enable the template choice.
      m_bTemplates = 1;
      if (box) box->SetItemData(box->AddString(label), reinterpret_cast<DWORD_PTR>(gs));
    }
  }
  if (box)
    for (int i = 0; i < box->GetCount(); ++i)
      if (reinterpret_cast<GradeSurfaceLQ*>(box->GetItemData(i)) == c.stakeTemplate) box->SetCurSel(i);
}

void CAlignSettings::FillSectionSurfaceList() {
  CComboBox* box = List(kSections);
  if (box) box->ResetContent();
  if (!m_pAlignment) return;
  AlignmentLQ& c = *m_pAlignment;
  CStringList labels;
  m_pAlignment->CollectSectionSurfaceNames(labels);
  m_bSections = labels.IsEmpty() ? 0 : 1;
  // The first name becomes the default only when no label is set.
  if (m_bSections && c.sectionLabel.IsEmpty()) c.sectionLabel = labels.GetHead();
  for (POSITION pos = labels.GetHeadPosition(); pos;) {
    const CString label = labels.GetNext(pos);
    if (!box) continue;
    const int i = box->AddString(label);
    // Matched by text, as these entries carry no item data. A stored label that is not among the
    // names leaves the list without a selection.
    if (label == c.sectionLabel) box->SetCurSel(i);
  }
}

// Reads the selected entry's text and item data. False without a list, a selection, an alignment
// or a label, so after true the callers use m_pAlignment without a test of their own.
bool CAlignSettings::SelectedEntry(UINT id, CString* text, DWORD_PTR* data) {
  CComboBox* box = List(id);
  const int sel = box ? box->GetCurSel() : -1;
  if (sel < 0 || !m_pAlignment) return false;
  box->GetLBText(sel, *text);
  *data = box->GetItemData(sel);
  return !text->IsEmpty();
}

void CAlignSettings::OnProfileSelected() {
  CString text;
  DWORD_PTR data = 0;
  if (!SelectedEntry(kProfiles, &text, &data)) return;
  AlignmentLQ& c = *m_pAlignment;
  c.profileLabel = text;
  c.stakeProfile = reinterpret_cast<ProfAlignLQ*>(data);
}

void CAlignSettings::OnTemplateSelected() {
  CString text;
  DWORD_PTR data = 0;
  if (!SelectedEntry(kTemplates, &text, &data)) return;
  AlignmentLQ& c = *m_pAlignment;
  c.templateLabel = text;
  c.stakeTemplate = reinterpret_cast<GradeSurfaceLQ*>(data);
}

void CAlignSettings::OnSectionSurfaceSelected() {
  CString text;
  // Needed only for the call; a section surface is identified by its name alone.
  DWORD_PTR data = 0;
  if (!SelectedEntry(kSections, &text, &data)) return;
  AlignmentLQ& c = *m_pAlignment;
  c.sectionLabel = text;
  c.useSections = 1;
}

void CAlignSettings::OnUseTemplate() {
  // With a window the check box decides; without one, the call flips the flag.
  if (GetSafeHwnd()) m_useTemplate = IsDlgButtonChecked(kUseTemplate) == BST_CHECKED ? 1 : 0;
  else m_useTemplate = !m_useTemplate;
  // The sources exclude each other, so switching one clears the other two.
  m_useSections = m_useSurface = 0;
  UpdateControls();
  // Takes over the entry already selected in the list, for which no selection message arrives.
  OnTemplateSelected();
}

void CAlignSettings::OnUseSections() {
  if (GetSafeHwnd()) m_useSections = IsDlgButtonChecked(kUseSections) == BST_CHECKED ? 1 : 0;
  else m_useSections = !m_useSections;
  m_useSurface = m_useTemplate = 0;
  UpdateControls();
  OnSectionSurfaceSelected();
}

// Stores no surface itself: OnStake reads the selected one when staking begins.
void CAlignSettings::OnUseSurface() {
  if (GetSafeHwnd()) m_useSurface = IsDlgButtonChecked(kUseSurface) == BST_CHECKED ? 1 : 0;
  else m_useSurface = !m_useSurface;
  m_useSections = m_useTemplate = 0;
  UpdateControls();
}

void CAlignSettings::OnNewProfile() {
  if (!CheckAlignmentThere()) return;
  CComboBox* box = List(kProfiles);
  // The suggestion counts the list's entries: with 2 profiles it carries number 3, and without a
  // list number 1.
  CString name = RoadFormat(kNewProfileName, (box ? box->GetCount() : 0) + 1);
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  ProfileCollection& profiles = m_pAlignment->profiles();
  // A name already in use returns to the question with that name still in the field; cancelling or
  // an empty name ends the loop with nothing created.
  for (;;) {
    if (!ui.AskText(RoadText(kNewProfileTitle), RoadText(kNewProfileLabel), name) || name.IsEmpty()) {
      ShowStartValues();
      return;
    }
    Profile* profile = profiles.Find(name);
    // A name already used is refused; the existing profile is never replaced.
    if (profile && profile->profAligns().Find(name)) {
      ui.Message(RoadText(kNewProfileTitle), RoadFormat(kProfileNameUsed, name));
      continue;
    }
    // A profile that has this name but no entry of the same name below it is reused instead of
    // being replaced.
    if (!profile) {
      profile = new Profile(&profiles);
      profile->setName(name);
      profiles.SetAt(name, profile);
    }
    auto* pa = new ProfAlignLQ(&profile->profAligns());
    pa->setName(name);
    profile->profAligns().SetAt(name, pa);
    AlignmentLQ& c = *m_pAlignment;
    // Made current before FillProfileList, so that the list selects it and OnEditProfile opens it.
    c.stakeProfile = pa;
    c.profileLabel = name;
    break;
  }
  FillProfileList();
  UpdateControls();
  OnEditProfile();
  ShowStartValues();
}

void CAlignSettings::OnNewTemplate() {
  if (!CheckAlignmentThere()) return;
  GradeModelCollectionLQ& models = theLXDoc().gradeModels();
  GradeModelLQ* model = models.IsEmpty() ? nullptr : models.GetHead();
  // A model made here is not in the document until the name is accepted. The early returns delete
  // it, so cancelling leaves the document as it was.
  const bool madeModel = model == nullptr;
  if (!model) model = new GradeModelLQ(&models);
  // Counts up to the first free name: with numbers 1 and 2 taken it suggests 3.
  int n = 1;
  while (model->surfaces().Find(RoadFormat(kNewTemplateName, n))) ++n;
  CString name = RoadFormat(kNewTemplateName, n);
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  if (!ui.AskText(RoadText(kNewTemplateTitle), RoadText(kNewTemplateLabel), name) || name.IsEmpty()) {
    if (madeModel) delete model;
    return;
  }
  // The typed name can differ from the free one suggested, so it is checked again.
  if (model->surfaces().Find(name)) {
    ui.Message(RoadText(kTemplateUsedTitle), CString::Formatted(L"%s %s.", RoadText(kTemplateUsed), name));
    if (madeModel) delete model;
    return;
  }
  if (madeModel) {
    model->CreateNDCSegment(L"grademodel");
    models.AddTail(model);
  }
  auto* gs = new GradeSurfaceLQ(model);
  gs->setName(name);
  // FillTemplateList matches on this name; without it the new template would not be listed.
  gs->setAlignmentRef(m_pAlignment->getName());
  model->surfaces().SetAt(name, gs);
  for (int side : {2, 1}) {
    auto* zones = new ZonesLQ(gs);
    zones->setSide(side);
    gs->zones().AddTail(zones);
  }
  AlignmentLQ& c = *m_pAlignment;
  c.templateLabel = name;
  c.stakeTemplate = gs;
  m_bTemplates = 1;
  // Comes after the surface is in the model and set as stakeTemplate, so it is both listed and
  // selected.
  FillTemplateList();
  UpdateControls();
  OnEditTemplate();
  ShowStartValues();
}

void CAlignSettings::UpdateControls() {
  if (!GetSafeHwnd()) return;
  // Ids the dialog template lacks are skipped.
  auto enable = [this](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(kGeometryMenu, m_pAlignment && m_pAlignment->IsStartDefined());
  enable(kUseTemplate, m_bTemplates != 0);
  enable(kUseSections, m_bSections != 0);
  enable(kUseSurface, true);
  CheckDlgButton(kUseSections, m_useSections ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kUseTemplate, m_useTemplate ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kUseSurface, m_useSurface ? BST_CHECKED : BST_UNCHECKED);
  CComboBox* profiles = List(kProfiles);
  // The profile list is off while sections or a surface are in use. With a template or no source
  // it is on, provided it has entries.
  enable(kProfiles, !m_useSections && !m_useSurface && profiles && profiles->GetCount() > 0);
  enable(kTemplates, m_bTemplates && m_useTemplate);
  enable(kSections, m_bSections && m_useSections);
  enable(kSurfaces, m_useSurface != 0);
  // Staking needs a length above 0 and, when sections are the source, a section label too.
  bool stake = m_length > 0.0;
  if (m_useSections && !m_useTemplate && !m_useSurface && m_pAlignment && m_pAlignment->sectionLabel.IsEmpty())
    stake = false;
  if (CButton* key = GetKey(2)) key->EnableWindow(stake ? TRUE : FALSE);
}

void CAlignSettings::PopupMenu(UINT button) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  // The commands behind each button.
  std::vector<UINT> commands;
  switch (button) {
    case kStakeMenu: commands = {kStakeSettings}; break;
    case kProfileMenu: commands = {kEditProfile, kNewProfile}; break;
    case kTemplateMenu: commands = {kEditTemplate, kNewTemplate}; break;
    case kSurfaceMenu: commands = {kSurfaceManager}; break;
    case kGeometryMenu: commands = {kEditGeometry}; break;
    default: return;
  }
  for (UINT c : commands) {
    // The command's position in kCommands gives the number of its text.
    UINT index = 0;
    for (UINT k = 0; k < 7; ++k)
      if (kCommands[k] == c) index = k;
    menu.AppendMenu(MF_STRING, c, RoadText(kMenuItems + index));
  }
  CRect rc;
  if (CWnd* b = GetDlgItem(button)) b->GetWindowRect(&rc);
  // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed.
  const int chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rc.left, rc.bottom, this);
  // Sent with a high word of 0, so OnCommand treats it like a button click.
  if (chosen > 0) SendMessage(WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

BOOL CAlignSettings::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  // Fields are read when they lose the focus, so a half-typed value is not parsed.
  if (code == EN_KILLFOCUS) {
    switch (id) {
      case kStation: OnStartStationChanged(); return TRUE;
      case kFirst: OnFirstCoordinateChanged(); return TRUE;
      case kSecond: OnSecondCoordinateChanged(); return TRUE;
      case kPointName: OnStartPointChanged(); return TRUE;
      default: break;
    }
  }
  // The surface list has no case here, as its selection is read in OnStake.
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kProfiles: OnProfileSelected(); return TRUE;
      case kTemplates: OnTemplateSelected(); return TRUE;
      case kSections: OnSectionSurfaceSelected(); return TRUE;
      default: break;
    }
  }
  // BN_CLICKED is 0 as well, so button clicks and menu commands take the same path.
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kMiddleKey: OnStake(); return TRUE;
      case kEditGeometry: OnEditGeometry(); return TRUE;
      case kEditProfile: OnEditProfile(); return TRUE;
      case kEditTemplate: OnEditTemplate(); return TRUE;
      case kNewProfile: OnNewProfile(); return TRUE;
      case kNewTemplate: OnNewTemplate(); return TRUE;
      case kSurfaceManager: OnSurfaces(); return TRUE;
      case kStakeSettings: tw::roads::stake::OpenStakeSettings(); return TRUE;
      case kPick: OnPickStartPoint(); return TRUE;
      case kUseSections: OnUseSections(); return TRUE;
      case kUseTemplate: OnUseTemplate(); return TRUE;
      case kUseSurface: OnUseSurface(); return TRUE;
      default: break;
    }
    // A menu button opens its popup, and the chosen command comes back through this method.
    for (UINT b : kMenuButtons)
      if (b == id) {
        PopupMenu(id);
        return TRUE;
      }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
