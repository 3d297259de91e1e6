/*
 * Connects the map's background manager, the DXF export, the document's save and the point pick
 * list to the open job's data. InstallJobNeighbours registers static objects for the export, the
 * document files and the picking, while the LandXML layer and the feature-code switches are
 * reached through JobLandXml and JobCodes. Calls look up the current document, points or figures
 * afresh, so little state is kept here beyond a loaded flag and the figure callback. A visibility
 * switch changes both the data object's own flag and its graphics segment, and a segment that is
 * opened must be closed again before returning.
 */
#include "app/mapview/JobNeighbours.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/Prompt.h"
#include "surface/api/kv.h"
#include "app/mapview/MapDrawing.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/TextDlg.h"
#include "app/shell/MainFrm.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "platform/graphics/db/HC.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/SegmentPnt.h"

namespace tw::mapview {

// LandXML layer

namespace {

// The document's collection the manager names ("Points", "Chains", "Alignments", "Parcels").
Object* Collection(const std::wstring& name) {
  LXDocLQ& doc = theLXDoc();
  if (name == L"Points") return &doc.cgPoints();
  if (name == L"Chains") return &doc.geometry();
  if (name == L"Alignments") return &doc.alignments();
  if (name == L"Parcels") return &doc.parcels();
  return nullptr;
}

}  // namespace

JobLandXmlLayer& JobLandXml() {
  static JobLandXmlLayer layer;
  return layer;
}

JobLandXmlLayer::JobLandXmlLayer() = default;
JobLandXmlLayer::~JobLandXmlLayer() = default;

bool JobLandXmlLayer::Load(const std::wstring& path) {
  // The program's import files what the file holds in the document's own collections, which
  // draw it and which the manager shows and hides; it stays the background's (the job's
  // LandXML file does not take it in) and its surfaces are re-read from it.
  if (tw::jobdata::ImportLandXmlFile(CString(path.c_str()), true, true) != 1) return false;
  // A failed import has already returned, so the flag from an earlier successful load stays as it
  // was.
  loaded_ = true;
  return true;
}

void JobLandXmlLayer::Reset() { loaded_ = false; }

void JobLandXmlLayer::SetCollectionVisible(const std::wstring& name, bool visible) {
  Object* c = Collection(name);
  if (!c) return;
  // The object's own flag changes first, so the choice is recorded even when the collection has no
  // segment yet and the function returns below.
  if (visible) c->setVisible();
  else c->resetVisible();
  const HC_KEY key = c->getNDCkey();
  // A key can outlive its segment, so its existence is tested before the segment is opened.
  if (!key || !HC_Show_Existence_By_Key(key, "self")) return;
  HC_Open_Segment_By_Key(key);
  // Removing the local setting lets the segment inherit visibility from its parents again, rather
  // than forcing it on.
  if (visible) HC_UnSet_Visibility();
  else HC_Set_Visibility("everything=off");
  HC_Close_Segment();
  // Shown again, the collection keeps its own display choice (a group without faces, say).
  if (visible) c->UpdateVisibility();
}

HC_KEY JobLandXmlLayer::CollectionSegment(const std::wstring& name) {
  Object* c = Collection(name);
  const HC_KEY key = c ? c->getNDCkey() : 0;
  return key && HC_Show_Existence_By_Key(key, "self") ? key : 0;
}

// The document's LandXML file

CString JobDocumentFiles::GetXmlLayerPath() {
  // The job's LandXML file holds its document (a new job's roads from the first save on), and
  // the job reads it back when it opens; a LandXML background map is a layer beside it.
  CLindquayApp* app = GetLindquayApp();
  CLindquayDoc* doc = app ? app->GetDocument() : nullptr;
  return doc ? doc->GetLandXmlPath() : CString();
}

CString JobDocumentFiles::BrowseForFile(const CString& title, const CString& folder) {
  CFileBrowse browse;
  browse.SetTitle(title);
  browse.SetMode(FB_SAVE | FB_ASK_OVERWRITE);
  browse.SetFilter(L"*.xml");
  browse.SetInitialPath(folder);
  // A cancelled dialog gives an empty path, which the caller has to take as no choice.
  if (browse.DoModal() != IDOK) return CString();
  return browse.GetFilePath();
}

int JobDocumentFiles::AskTwoKeys(const CString& title, const CString& text, const CString& first,
                                 const CString& second) {
  CPrompt prompt(title);
  prompt.SetLeftKey(first, 0);
  prompt.SetMiddleKey(second, 0);
  prompt.SetRightKey(prompt.GetAltRightKeyText(), 595);
  const int answer = prompt.Prompt3(text);
  // The prompt's answer is folded into three values: 1 for the first key, 2 for the middle one,
  // and 0 for any other answer.
  return answer == 1 ? 1 : answer == CXGDialog::kMiddleKey ? 2 : 0;
}

void JobDocumentFiles::ShowNotice(const CString& title, const CString& text) { ShellShowMessage(title, text); }

void JobDocumentFiles::ReplaceXmlLayer(const CString& path) {
  CLindquayApp* app = GetLindquayApp();
  if (CLindquayDoc* doc = app ? app->GetDocument() : nullptr) doc->SetLandXmlPath(path);
}

// The export's job

namespace {

std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

}  // namespace

std::vector<DxfPoint> JobDxfSource::Points() {
  std::vector<DxfPoint> out;
  CgPointsLQ* points = tw::jobdata::theJobPoints();
  if (!points) return out;
  points->pointMap().ForEach([&](CgPointLQ* p) {
    out.push_back({p->getName().GetString(), p->getCode().GetString(), p->getNote().GetString(), p->getEasting(),
                   p->getNorthing(), p->getElevation()});
    return true;
  });
  return out;
}

std::vector<DxfFigure> JobDxfSource::Figures() {
  std::vector<DxfFigure> out;
  // The callback is asked on every call, so the chain is the one current at that moment; without a
  // callback the job simply has no figures.
  if (!firstFigure_) return out;
  for (const figure_rec* f = firstFigure_(); f; f = f->next) {
    DxfFigure figure;
    figure.code = f->code.GetString();
    // A figure without a code of its own takes the code of its feature, if it has one.
    if (figure.code.empty() && f->feature) figure.code = Text(f->feature->code);
    for (const segment_pnt* n = f->first; n; n = n->next)
      figure.nodes.push_back({n->pnt.E, n->pnt.N, n->pnt.Z, n->type});
    out.push_back(std::move(figure));
  }
  return out;
}

bool JobDxfSource::FindFeature(const std::wstring& code, DxfFeature* out) {
  const FEATURE_CONTROL* f = fcf_findFeatNotDefault(code.c_str());
  // With a null out this is a plain existence test. When the code is unknown, out is left
  // untouched.
  if (!f || !out) return f != nullptr;
  out->layer = Text(f->lineLayer);
  out->pointColour = f->pntColor;
  out->lineColour = f->color;
  return true;
}

// Works in two passes: the first collects each feature used by a point or figure once, the second
// walks the feature list and picks out those collected. If the points use B before A but the list
// holds A before B, A's layer comes first. Features without a line layer are left out.
std::vector<std::wstring> JobDxfSource::AutomapLayersInUse() {
  std::vector<const FEATURE_CONTROL*> used;
  auto use = [&](const std::wstring& code) {
    if (code.empty()) return;
    const FEATURE_CONTROL* f = fcf_findFeatNotDefault(code.c_str());
    if (f && std::find(used.begin(), used.end(), f) == used.end()) used.push_back(f);
  };
  for (const DxfPoint& p : Points()) use(p.code);
  for (const DxfFigure& f : Figures()) use(f.code);
  std::vector<std::wstring> out;
  for (const FEATURE_CONTROL* f = fcf_getFirstFeat(); f; f = f->next)
    if (std::find(used.begin(), used.end(), f) != used.end() && f->lineLayer[0]) out.push_back(Text(f->lineLayer));
  return out;
}

bool JobDxfSource::WriteContours(std::string* out) {
  // Templates for the contour library in DXF group codes: 8 is the layer, and 10, 20 and 30 are
  // the coordinates. The head has one %f, for the elevation, and the vertex has three, so the
  // number and order of the placeholders must stay as they are.
  static const char* const kHead = " 0\nPOLYLINE\n 8\nCONTOUR\n 10\n0.0\n 20\n0.0\n 30\n%f\n 66\n1\n 70\n0\n";
  static const char* const kSeqEnd = " 0\nSEQEND\n 8\nCONTOUR\n";
  static const char* const kVertex = " 0\nVERTEX\n 8\nCONTOUR\n 10\n%f\n 20\n%f\n 30\n%f\n 70\n0\n";
  if (!out) return false;
  // The library writes into a file of ours; what it wrote is appended to the drawing.
  std::FILE* file = std::tmpfile();
  if (!file) return false;
  if (kvContourDefineDXF(file, kHead, kSeqEnd, kVertex) != 1) {
    std::fclose(file);
    return false;
  }
  double ox = 0.0, oy = 0.0, oz = 0.0;
  tw::jobdata::GetModelSeams().draw->LocalOrigin(ox, oy, oz);
  SurfacesCollectionLQ& groups = theLXDoc().surfaces();
  for (POSITION gp = groups.GetStartPosition(); gp;) {
    CString groupName;
    SurfacesLQ* group = nullptr;
    groups.GetNextAssoc(gp, groupName, group);
    if (!group) continue;
    SurfaceCollectionLQ& surfaces = group->surfaces();
    for (POSITION sp = surfaces.GetStartPosition(); sp;) {
      CString name;
      SurfaceLQ* surface = nullptr;
      surfaces.GetNextAssoc(sp, name, surface);
      // Only surfaces whose lines are switched on add contours, so the drawing follows what the
      // map shows.
      if (surface && surface->linesVisible()) kvContour(surface->getNameChar(), 0, ox, oy, oz, 1);
    }
  }
  // The library keeps no pointer to the file once it is closed.
  kvContourDefineDXF(nullptr, kHead, kSeqEnd, kVertex);
  // A stream that was written must be flushed or repositioned before it is read; the seek also
  // takes reading back to the start. Closing the temporary file deletes it.
  const bool ok = std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0;
  char buffer[65536];
  std::size_t n = 0;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return ok && !failed;
}

int JobDxfSource::CurveResolution() {
  CLindquayApp* app = GetLindquayApp();
  const int res = app ? app->Settings().viewRes : 0;
  // A missing application or a setting of zero or less falls back to the base class's resolution.
  return res > 0 ? res : DxfJobSource::CurveResolution();
}

// Feature codes

namespace {
// The feature a switch stands for: the document's default feature for the empty code.
FEATURE_CONTROL* SwitchFeature(const std::wstring& code) {
  if (code.empty()) return tw::jobdata::GetSeams().document->DefaultFeature();
  return fcf_findFeatNotDefault(code.c_str());
}
}  // namespace

JobFeatureCodes& JobCodes() {
  static JobFeatureCodes codes;
  return codes;
}

std::vector<std::wstring> JobFeatureCodes::Codes() {
  std::vector<std::wstring> out;
  AutomapCollectionLQ& list = theLXDoc().automap();
  for (POSITION pos = list.GetStartPosition(); pos;) {
    CString key;
    AutomapObjectLQ* entry = nullptr;
    list.GetNextAssoc(pos, key, entry);
    const FEATURE_CONTROL* f = entry ? entry->getFeature() : nullptr;
    // Entries without a feature or without a style are skipped, so they get no switch in the
    // manager.
    if (f && f->styleKey) out.emplace_back(f->code);
  }
  return out;
}

void JobFeatureCodes::SetVisible(const std::wstring& code, bool visible) {
  // The feature's flag is set even when there is no group to switch, as when no job points are
  // present.
  if (FEATURE_CONTROL* f = SwitchFeature(code)) f->displayed = visible ? 1 : 0;
  const HC_KEY group = Segment(code);
  if (!group) return;
  HC_Open_Segment_By_Key(group);
  if (visible) {
    // Shown: the group follows the segments above it.
    HC_UnSet_One_Visibility("markers");
    HC_UnSet_One_Visibility("lines");
    HC_UnSet_One_Visibility("text");
  } else {
    // Only these three kinds are switched off, and the branch above unsets the same three. The two
    // lists must match, or a kind would stay hidden after the code is shown again.
    HC_Set_Visibility("markers=off,lines=off,text=off");
  }
  HC_Close_Segment();
}

HC_KEY JobFeatureCodes::Segment(const std::wstring& code) {
  CgPointsLQ* points = tw::jobdata::theJobPoints();
  if (!points || !points->getNDCkey()) return 0;
  const FEATURE_CONTROL* f = code.empty() ? nullptr : fcf_findFeatNotDefault(code.c_str());
  // An unknown code leaves before any segment is opened; the empty code goes on with a null
  // feature, which selects the group for points without one.
  if (!code.empty() && !f) return 0;
  const std::string name = "fcode/" + NarrowText(tw::jobdata::FeatureMarkerGroup(f));
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(points->getNDCkey()));
  // Opening a segment by name creates it if it does not exist, so asking for the key can add an
  // empty group. The name is relative to the points' segment opened just before, and the two
  // closes match the two opens.
  const HC_KEY key = HC_KOpen_Segment(name.c_str());
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

// Point pick list

int SmartMenuPointPick::Run(const CgPointsLQ& points, int geodetic, const CString& current, const CString& title,
                            CString* chosen) {
  CWnd* owner = parent;
  if (!owner)
    if (CLindquayApp* app = GetLindquayApp()) owner = app->GetMainFrame();
  if (!owner || !owner->GetSafeHwnd() || !chosen) return 0;
  CGridCtrl grid;
  if (!grid.Create(CRect(0, 0, 10, 10), owner, CSmartMenu::kGridId)) return 0;
  // The grid stays hidden here; it holds the rows for the pop-up, and the picked name is read from
  // it afterwards. It is declared before the menu, so the menu, which was given its address, is
  // destroyed first.
  grid.ShowWindow(SW_HIDE);
  const int preselected = tw::jobdata::FillPointPickGrid(grid, points, geodetic, current);
  // With nothing but heading rows there is nothing to pick: one heading and no points gives 1 <=
  // 1, and the list is not opened.
  if (grid.GetRowCount() <= grid.GetFixedRowCount()) return 0;
  std::unique_ptr<CSmartMenu> menu = makeMenu ? makeMenu(owner) : std::make_unique<CSmartMenu>(owner);
  menu->Setup(const_cast<CgPointsLQ*>(&points), &grid, title, 0);
  menu->m_nPreselectedRow = preselected;
  menu->SetLeftKey(CString(CLoadStr(27611)), 594);
  menu->SetRightKey(CString(CLoadStr(27610)), 0);
  if (menu->DoModal() != 1) return 0;
  *chosen = tw::jobdata::PickedPointName(grid);
  // A confirmed list without a picked name counts as no choice, so 1 always comes with a name in
  // chosen.
  return chosen->IsEmpty() ? 0 : 1;
}

void InstallJobNeighbours(JobDxfSource::FirstFigure firstFigure) {
  // The seams are given the addresses of these objects, so they are static and outlive this call.
  // Calling again keeps the same objects and replaces only the figure callback.
  static JobDxfSource source;
  static JobDocumentFiles files;
  static SmartMenuPointPick pick;
  tw::jobdata::SetPointPickSeam(&pick);
  source.SetFigures(std::move(firstFigure));
  tw::jobdata::SetDocumentFileSeam(&files);
  SetDxfJobSource(&source);
}

}  // namespace tw::mapview
