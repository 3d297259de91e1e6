/*
 * Connects the job's figure model with the point store, the feature-code list, the map and the
 * dialogs. Small adapter classes carry calls from those parts into CFigures; CFigureJobServices
 * owns them, registers them in its constructor and takes them back in its destructor. Points reach
 * a figure through several adapters that end in CFigures::AddPoint, with the feature looked up
 * from the point's code or handed in by the caller. The map tools ask for the figure model at each
 * call, since there may be none.
 */
#include "app/rawdata/FigureProgram.h"

#include <algorithm>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/PromptCalls.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/MapDrawing.h"
#include "app/rawdata/AsciiXYZ.h"
#include "app/rawdata/AsciiXYZDlg.h"
#include "app/rawdata/AutomapListDlg.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "surface/api/kv.h"
#include "tools/base/FeatureCodeFile.h"

namespace tw::rawdata {

CString FigureModelHost::FeatureCodeText(const FEATURE_CONTROL* feature) {
  return feature ? CString(feature->code) : CString();
}

// The leading :: is needed: without it the name would find this member and call itself without
// end.
FEATURE_CONTROL* FigureModelHost::fcf_findFeatNotDefault(const wchar_t* code) { return ::fcf_findFeatNotDefault(code); }

unsigned FigureModelHost::FeatureZoneNumber(const FEATURE_CONTROL* feature) {
  return feature ? feature->zoneNumber : 0;
}

// Puts the new node in front of next and sets the back link of next. The link from an earlier node
// is left to the caller, so a chain is easily built from its end.
segment_pnt* FigureModelHost::NewSegmentPnt(double easting, double northing, double elevation, int nodeType,
                                            segment_pnt* next) {
  segment_pnt* node = segment_pnt_new();
  // Comes before the coordinates are set, as it gives the whole point its starting values.
  crds_initPnt(&node->pnt);
  node->pnt.E = easting;
  node->pnt.N = northing;
  node->pnt.Z = elevation;
  node->type = static_cast<short>(nodeType);
  node->next = next;
  if (next) next->prev = node;
  return node;
}

void FigureModelHost::FreeSegmentChain(segment_pnt* first) { segment_pnt_freeChain(first); }

void ProgramFigureSeam::ShowMessage(const CString& title, const CString& text) {
  tw::jobdata::prompts::ShowNotice(title, text);
}

int ProgramFigureSeam::AskYesNo(const CString& title, const CString& text) {
  return tw::jobdata::prompts::AskYesNo(title, text);
}

void ProgramFigureSeam::CheckFreeMemory() { tw::jobdata::prompts::CheckFreeMemory(); }

void ProgramFigureSeam::EndLineCommand() {
  if (CLindquayApp* app = GetLindquayApp()) app->SetLineworkMode(0);
}

// The point is looked up under its new name, so the point store must have been renamed before this
// call. When the name is not found, the figures get the new name with a null point in place of
// coordinates.
void PointsFiguresSeam::RenamePoint(const CString& oldName, const CString& newName) {
  PNT p;
  crds_initPnt(&p);
  CgPointLQ* point = points_.NameLookup(newName.GetString());
  if (point) point->getPnt(&p);
  figures_.RenamePoint(oldName, newName, point ? &p : nullptr);
}

void PointsFiguresSeam::RemovePoint(const CString& name) { figures_.RemovePoint(name); }

std::vector<CString> FigureEditPointsSeam::AutomapCodes() {
  std::vector<CString> codes;
  // Entries without a feature record are left out, so the result can be shorter than the list.
  for (const CEdFcfDoc::Entry& e : doc_.Entries())
    if (e.feature) codes.push_back(e.code);
  return codes;
}

bool FigureEditPointsSeam::HasFeatureRecord(const CString& code) {
  FEATURE_CONTROL* f = ::fcf_findFeatNotDefault(code.GetString());
  // The look-up can fall back on the default record, which does not count as a record of the
  // code's own.
  return f && f != doc_.DefaultFeature() && !code.IsEmpty();
}

int FigureEditPointsSeam::FeatureZoneNumber(const CString& code) {
  FEATURE_CONTROL* f = ::fcf_findFeatNotDefault(code.GetString());
  return f ? static_cast<int>(f->zoneNumber) : 0;
}

// Answers the number of the figure that took the point, or 0 when none did. The record is copied
// because AddPoint takes a pointer it may write through.
int FigureEditPointsSeam::AddFigurePoint(const PNT& record, int lineCommand) {
  PNT p = record;
  FEATURE_CONTROL* feature = p.code[0] ? ::fcf_findFeatNotDefault(p.code) : nullptr;
  figure_rec* fig = figures_.AddPoint(&p, lineCommand, feature, figures_.GetCurrentFigure(), 0, 0);
  if (!fig) return 0;
  // The figure goes on with the next point.
  figures_.SetCurrentFigure(fig->figNum);
  return fig->figNum;
}

bool FigureEditPointsSeam::LastNodeIsArc() {
  segment_pnt* last = figures_.GetLastNode(figures_.GetCurrentFigure());
  return last && (last->type == kNodeCentreShort || last->type == kNodeCentreLong || last->type == kNodeThrough);
}

// The job document's collection makes the entry first, and its line and feature record are then
// filed in the open list, so both lists know the code. False means that no entry was made or that
// the save failed; in the second case the entry stays in both lists.
bool FigureEditPointsSeam::AddAutomapCode(const CString& code) {
  AutomapCollectionLQ& list = theLXDoc().automap();
  AutomapObjectLQ* entry = list.AddCode(code);
  if (!entry) return false;
  doc_.AddEntry(code, entry->getLine(), entry->getFeature());
  return list.Save() == 1;
}

void GeometryFigures::AddPoint(const CString& name, int command) {
  CgPointLQ* point = points_.NameLookup(name.GetString());
  if (!point) return;
  PNT p;
  crds_initPnt(&p);
  point->getPnt(&p);
  FEATURE_CONTROL* feature = p.code[0] ? ::fcf_findFeatNotDefault(p.code) : nullptr;
  // The figure that took the point is remembered, so the next call goes on with it until
  // CloseFigure; when none took it, the earlier one is kept.
  if (figure_rec* fig = figures_.AddPoint(&p, command, feature, figure_, 0, 0)) figure_ = fig;
}

void GeometryFigures::CloseFigure() {
  if (figure_) {
    figures_.SetFigureOpen(figure_, 0);
    figures_.DrawAll();
  }
  // Forgotten even when there was nothing to close, so the next point is added without a figure to
  // go on from.
  figure_ = nullptr;
}

namespace {

// The marker glyphs of the automap list's symbol indices 0-26.
const char* const kGlyphs[27] = {"*",    "X",    "+",    ".",   "()",  "(*)", "(.)", "(+)", "(x)",
                                 "(())", "[]",   "[*]",  "[.]", "[x]", "<>",  "<*>", "<.>", "<+>",
                                 "/\\",  "/*\\", "/.\\", "|>",  "|*>", "<|",  "<*|", "\\/", "\\*/"};

}  // namespace

// Swaps a colour that would not show for the foreground one: on a monochrome map, when it equals
// the background, or for index 7 under colour scheme 2. If the background index is 3, a feature of
// colour 3 is drawn in the foreground colour and one of colour 4 keeps its own.
int FeatureCodeStyles::StyleColour(int index) {
  if (tw::mapview::host::MonochromeMap() == 1 || index == tw::mapview::host::BackgroundColorIndex() ||
      (index == 7 && tw::mapview::host::MapColorScheme() == 2))
    return tw::mapview::host::ForegroundColorIndex();
  return index;
}

// Answers the key that ApplyStyle later opens the style by, or 0 without a map model. Three
// segments are opened one inside the other, so three closes must follow.
long FeatureCodeStyles::CreateStyle(const CString& styleName) {
  if (!map_.Model()) return 0;
  const std::string name = tw::mapview::NarrowText(styleName);
  HC_Open_Segment("?style library");
  HC_Open_Segment("featurecodes");
  const HC_KEY key = HC_KOpen_Segment(name.c_str());
  HC_Set_Text_Alignment("**|");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  return static_cast<long>(key);
}

void FeatureCodeStyles::ApplyStyle(long styleKey, const FEATURE_CONTROL& feature) {
  if (!map_.Model() || !styleKey) return;
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(styleKey));
  HC_Set_Marker_Size(feature.symbolSize);
  // Checked again here because the index goes straight into the table of 27 glyphs; 40 or -1 gives
  // entry 10, the same fall-back as when the list is read.
  const int symbol = feature.symbolIndex >= 0 && feature.symbolIndex <= 26 ? feature.symbolIndex : 10;
  HC_Set_Marker_Symbol(kGlyphs[symbol]);
  HC_Set_Color_By_Index("markers", StyleColour(feature.pntColor));
  HC_Set_Color_By_Index("edges,lines,faces", StyleColour(feature.color));
  HC_Close_Segment();
}

void FeatureCodeStyles::ShowNotice(const CString& title, const CString& text) {
  tw::jobdata::prompts::ShowNotice(title, text);
}

// A point without a feature is shown, and by the next method it is also kept in surfaces.
bool FeatureDocumentSeam::FeatureDisplayed(const FEATURE_CONTROL* feature) { return !feature || feature->displayed; }

bool FeatureDocumentSeam::FeatureExcludedFromSurface(const FEATURE_CONTROL* feature) {
  return feature && feature->surfaceFlag == 1;
}

void FigureModelPeers::WriteFigures(FStream& stream) {
  for (figure_rec* fig = figures_.GetFirstFigure(); fig; fig = fig->next) figures_.WriteLandXml(stream, fig);
}

// Feeds the figures to the surface library as break lines, straight spans by their ends and arcs
// as chords. step is called once for each figure, left-out ones included, so its count runs up to
// FigureCount; when it answers false the walk stops and so does this method, with false.
bool FigureModelPeers::AddFigureBreakLines(const std::function<bool(int walked)>& step) {
  // The library answers 1 when a vertex filled and committed its buffer: the line then goes
  // on from that vertex as a new line, so that no span is lost.
  int newLine = 1;
  bool carry = false;
  PNT last;
  crds_initPnt(&last);
  auto vertex = [&](const PNT& p) {
    // A vertex without full coordinates cannot be joined, so the line breaks here and the next
    // good vertex starts a new one.
    if (!defined(p.E) || !defined(p.N) || !defined(p.Z)) {
      newLine = 1;
      carry = false;
      return;
    }
    // Example: if B of A, B, C fills the buffer, then at C the library first gets B again as the
    // start of a new line and then C as its continuation. Without the repeat the span from B to C
    // would be missing.
    if (carry) {
      kvAddBrkListPnt_multiple(1, last.E, last.N, last.Z);
      newLine = 0;
      carry = false;
    }
    carry = kvAddBrkListPnt_multiple(newLine, p.E, p.N, p.Z) == 1;
    newLine = 0;
    last = p;
  };
  int walked = 0;
  for (figure_rec* fig = figures_.GetFirstFigure(); fig; fig = fig->next) {
    // Leaves out figures whose feature keeps them out of surfaces, and figures without nodes.
    if (!(fig->feature && fig->feature->surfaceFlag != 0) && fig->first) {
      newLine = 1;
      carry = false;
      vertex(fig->first->pnt);
      // Moves from vertex to vertex by NextVertex rather than node by node, because an arc's
      // centre or through node is not an end of the span.
      for (segment_pnt* node = fig->first; node && node->next;) {
        const int kind = CFigures::GetNextSegmentType(node);
        segment_pnt* end = CFigures::NextVertex(node);
        if (!end) break;
        // Other kinds, splines among them, add just their end vertex, which makes one straight
        // span.
        if (kind == kNodeCentreShort || kind == kNodeCentreLong || kind == kNodeThrough) {
          // As many chords as the map draws the arc with (the display's curve resolution).
          const double length = CFigures::SegmentLength(node, 1);
          const int steps = std::max(1, tw::mapview::host::ViewRes());
          // Adds the points between the ends, as the end itself follows below: a length of 30 in 6
          // steps gives points at 5, 10, 15, 20 and 25, and so 6 chords. An arc of zero length
          // adds none.
          for (int i = 1; i < steps && length > 0.0; ++i) {
            PNT on;
            crds_initPnt(&on);
            if (CFigures::SegmentXY(node, length * i / steps, 0.0, &on)) vertex(on);
          }
        }
        vertex(end->pnt);
        node = end;
      }
    }
    if (!step(++walked)) return false;
  }
  return true;
}

int FigureModelPeers::FigureCount() {
  int count = 0;
  for (figure_rec* fig = figures_.GetFirstFigure(); fig; fig = fig->next) ++count;
  return count;
}

}  // namespace tw::rawdata

// The registered pointers lead to members of this object, and the edit seam's callback captures
// this, so the object must stay at one address for as long as it is registered.
CFigureJobServices::CFigureJobServices()
    : m_editSeam(m_figures, m_fcf, [this](CString& code) { return SelectAutomapEntry(code); }) {
  tw::model::SetModelHost(&m_figureHost);
  tw::rawdata::SetFigureSeam(&m_figureSeam);
  tw::jobdata::SetFiguresSeam(&m_pointsSeam);
  tw::jobdata::SetEditPointsSeam(&m_editSeam);
  tw::jobdata::SetGeometryFigureSeam(&m_geometryFigures);
  tw::jobdata::SetAutomapSeam(&m_featureStyles);
  tw::jobdata::SetDocumentSeam(&m_documentSeam);
  tw::jobdata::SetModelPeersSeam(&m_modelPeers);
}

CFigureJobServices::~CFigureJobServices() {
  // Comes first, while the figure host and seam that the figures work through are still
  // registered.
  m_figures.FreeAll();
  // Each registration is taken back only if it is still this object's own, so that one made later
  // by another object is left in place.
  if (&tw::model::GetModelHost() == &m_figureHost) tw::model::SetModelHost(nullptr);
  if (&tw::rawdata::GetFigureSeam() == &m_figureSeam) tw::rawdata::SetFigureSeam(nullptr);
  if (tw::jobdata::GetSeams().figures == &m_pointsSeam) tw::jobdata::SetFiguresSeam(nullptr);
  if (&tw::jobdata::GetEditPointsSeam() == &m_editSeam) tw::jobdata::SetEditPointsSeam(nullptr);
  if (&tw::jobdata::GetGeometryFigureSeam() == &m_geometryFigures) tw::jobdata::SetGeometryFigureSeam(nullptr);
  if (&tw::jobdata::GetAutomapSeam() == &m_featureStyles) tw::jobdata::SetAutomapSeam(nullptr);
  if (tw::jobdata::GetSeams().document == &m_documentSeam) tw::jobdata::SetDocumentSeam(nullptr);
  if (tw::jobdata::GetModelSeams().peers == &m_modelPeers) tw::jobdata::SetModelPeersSeam(nullptr);
}

// The figures of the previous job go first, and the codebase is set before the figure database is
// opened. The marker path is kept because ImportCoordinates hands it to its dialog later on.
void CFigureJobServices::OpenFigures(const CString& jobFolder, const CString& jobName) {
  m_figures.FreeAll();
  m_figures.SetCodebase(Codebase());
  m_figures.OpenFigureDB(&Points(), jobFolder, jobName);
  m_figures.DrawAll();
  // A coordinate import that the program was stopped in is told about once its points are
  // there to count.
  m_importMarker = tw::rawdata::ImportMarkerPath(jobFolder, jobName);
  tw::rawdata::ReportUnfinishedImport(Points(), m_importMarker, [](const CString& title, const CString& text) {
    tw::jobdata::prompts::ShowNotice(title, text);
  });
}

// The result is not passed on: after a failed read the list still holds its default feature, so
// look-ups go on working.
void CFigureJobServices::OpenAutomapList(const CString& path) { m_fcf.OnOpenDocument(path); }

bool CFigureJobServices::LoadFeatureAttributes(const CString& path) { return m_featureDB.LoadAttributeFile(path) != 0; }

// The automap list is left as it is; opening another list empties it.
void CFigureJobServices::CloseFigures() {
  m_figures.FreeAll();
  m_featureDB.ResetCurrent();
}

// The dialog is made on first use and kept for later calls. code is replaced only when the dialog
// answers 1, so after any other answer the caller still has its own.
int CFigureJobServices::SelectAutomapEntry(CString& code) {
  if (!m_automapList) m_automapList = std::make_unique<CDlgAutomapList>(m_fcf);
  const int chosen = m_automapList->DoModal(code);
  if (chosen == 1) code = m_automapList->GetSelectedEntry();
  return chosen;
}

bool CFigureJobServices::ImportCoordinates(const CString& folder) {
  CLindquayApp* app = GetLindquayApp();
  CDlgImportXYZ dlg(Points());
  dlg.SetFolder(folder);
  // Without an application object there are no settings to read, and order 1 is used.
  dlg.SetCoordinateOrder(app ? app->Settings().coordinateOrder : 1);
  dlg.SetLoadJobSystem(m_loadJobSystem);
  dlg.SetMarkerPath(m_importMarker);
  // The dialog keeps its own file chooser unless one was set here.
  if (m_chooseImportFile) dlg.m_chooseFile = m_chooseImportFile;
  dlg.DoModal();
  // Figures are redrawn whatever the dialog answered, as their points may have changed. The true
  // below does not tell whether anything was imported.
  m_figures.DrawAll();
  return true;
}

bool CFigureJobServices::ExportCoordinates(const CString& folder) {
  CLindquayApp* app = GetLindquayApp();
  CDlgExportXYZ dlg(Points());
  dlg.SetFolder(folder);
  dlg.SetCoordinateOrder(app ? app->Settings().coordinateOrder : 1);
  if (m_chooseExportFile) dlg.m_chooseFile = m_chooseExportFile;
  dlg.DoModal();
  return true;
}

bool CFigureJobServices::ExportLandXml(const CString& folder) {
  const CString title(ShellText(19046));
  CFileBrowse browse;
  browse.SetTitle(title);
  browse.SetMode(FB_SAVE | FB_ASK_OVERWRITE);
  browse.SetFilter(L"*.xml");
  browse.SetInitialPath(folder);
  // Cancelling also answers true; the result does not say that a file was written.
  if (browse.DoModal() != IDOK) return true;
  // The document says itself why a file could not be written.
  if (theLXDoc().Export(browse.GetFilePath()) == LXDocLQ::kSaved) browse.ReportFileSaved();
  return true;
}

// --- the map tools' figure operations ------------------------------------------------------------

namespace tw::rawdata {

// Without a figure model the base class does the work. The same holds for DeleteFigure and
// GetLastNode, while the other tools here do nothing or answer null, 0 or an empty text.
figure_rec* ProgramFigureTools::NewFigureRecord() {
  CFigures* f = Figures();
  return f ? f->NewFigureRecord() : FigureTools::NewFigureRecord();
}

void ProgramFigureTools::DeleteFigure(figure_rec* fig, int fromTable) {
  if (CFigures* f = Figures()) f->DeleteFigure(fig, fromTable);
  else FigureTools::DeleteFigure(fig, fromTable);
}

segment_pnt* ProgramFigureTools::ReverseFigure(figure_rec* fig, segment_pnt* node) {
  CFigures* f = Figures();
  // With no model nothing is reversed, and the caller gets back the node it passed in.
  return f ? f->ReverseFigure(fig, node) : node;
}

figure_rec* ProgramFigureTools::AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig,
                                         int longArc) {
  CFigures* f = Figures();
  return f ? f->AddPoint(record, lineCommand, feature, fig, 0, longArc) : nullptr;
}

segment_pnt* ProgramFigureTools::GetLastNode(figure_rec* fig) {
  CFigures* f = Figures();
  return f ? f->GetLastNode(fig) : FigureTools::GetLastNode(fig);
}

void ProgramFigureTools::DrawAll() {
  if (CFigures* f = Figures()) f->DrawAll();
}

void ProgramFigureTools::DrawFigure(figure_rec* fig, long segment, int arrow) {
  if (CFigures* f = Figures()) f->DrawFigure(fig, segment, arrow);
}

void ProgramFigureTools::DrawSegment(segment_pnt* node, long segment, int arrows) {
  if (CFigures* f = Figures()) f->DrawSegment(node, segment, arrows);
}

void ProgramFigureTools::HighlightFigure(segment_pnt* node) {
  if (CFigures* f = Figures()) f->HighlightFigure(node);
}

CString ProgramFigureTools::ReportFigure(const segment_pnt* node) {
  CFigures* f = Figures();
  return f ? f->ReportFigure(node) : CString();
}

int ProgramFigureTools::DeleteFigurePrompt(figure_rec* fig) {
  CFigures* f = Figures();
  return f && fig ? f->DeleteFigurePrompt(fig) : 0;
}

void ProgramFigureTools::DeleteNode(segment_pnt* node) {
  if (CFigures* f = Figures(); f && node) f->DeleteNode(node);
}

// Without a model the answer is 0 and out is not written, so the result must be checked before out
// is used.
int ProgramFigureTools::PickFigure(figure_rec** out) {
  CFigures* f = Figures();
  return f ? f->PickFigure(out, 0) : 0;
}

void ProgramFigureTools::SetFigureOpen(figure_rec* fig, int open) {
  if (CFigures* f = Figures(); f && fig) f->SetFigureOpen(fig, open);
}

void ProgramFigureTools::CloseFigure(figure_rec* fig) {
  if (CFigures* f = Figures(); f && fig) f->CloseFigure(fig);
}

void ProgramFigureTools::MakeSpline(figure_rec* fig) {
  if (CFigures* f = Figures(); f && fig) f->MakeSpline(fig);
}

void ProgramFigureTools::MakeStraight(figure_rec* fig) {
  if (CFigures* f = Figures(); f && fig) f->MakeStraight(fig);
}

figure_rec* ProgramFigureTools::CurrentFigure() {
  CFigures* f = Figures();
  return f ? f->GetCurrentFigure() : nullptr;
}

// When a continue callback is set and the figure has a node, the callback gets the first node and
// this method does not set the current figure itself. In other cases the model is told the
// figure's number.
void ProgramFigureTools::SetCurrentFigure(figure_rec* fig) {
  CFigures* f = Figures();
  if (!f || !fig) return;
  if (continue_ && fig->first) continue_(fig->first);
  else f->SetCurrentFigure(fig->figNum);
}

namespace {

// An imported figure's vertices become job points under the next point names; the new figure,
// when one is wanted, is built in the job's figures through the stored points.
class FigureLinework : public tw::jobdata::DxfLineworkSeam {
 public:
  explicit FigureLinework(CFigures& figures) : figures_(figures) {}
  void AddPoint(FEATURE_CONTROL* feature, const PNT& point, int command) override {
    PNT copy = point;
    figure_rec* added = figures_.AddPoint(&copy, command, feature, building_, 0, 0);
    // Kept from vertex to vertex, so the next one extends the same figure; a refused vertex leaves
    // it unchanged.
    if (added) building_ = added;
  }
  void SetFigureOpen(int open) override {
    if (building_) figures_.SetFigureOpen(building_, open);
    // Ends the figure being built, so that a following vertex does not extend it.
    building_ = nullptr;
  }

 private:
  CFigures& figures_;
  figure_rec* building_ = nullptr;
};

}  // namespace

int ProgramFigureTools::FigureToPoints(figure_rec* fig) {
  CFigures* f = Figures();
  if (!f || !fig) return 0;
  // Made anew for each call, so no half-built figure carries over from an earlier one.
  FigureLinework linework(*f);
  return tw::jobdata::FigureToPoints(fig, linework);
}

}  // namespace tw::rawdata
