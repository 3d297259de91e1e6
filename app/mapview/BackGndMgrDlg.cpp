/*
 * Keeps the map's background layers (DXF files, rasters, one LandXML file and the job's feature
 * codes) as a flat list of records and shows them as a tree. Records belong together by kind and
 * path, not by pointers to each other. Additions, removals and toggles change the list and then
 * run ApplyVisibility, which hands the flags to the map segments, derives the group flags, gathers
 * the extents, and refreshes tree and map. GetLayerPath and GetLayerConf turn a layer into text
 * that LoadLayer reads back. The list works without the window; the tree is filled once the window
 * exists.
 */
#include "app/mapview/BackGndMgrDlg.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/MapService.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/TreeList.h"
#include "tools/base/Btn.h"
#include "tools/base/ProgressWnd.h"

namespace tw::mapview {
NDCDxf& JobDxf() {
  static NDCDxf* dxf = new NDCDxf();  // lives until the process ends, like the map it draws in
  return *dxf;
}
}  // namespace tw::mapview

tw::mapview::DxfProgressScope::DxfProgressScope(NDCDxf& dxf, unsigned title) : dxf_(dxf) {
  CLindquayApp* app = GetLindquayApp();
  CWnd* main = app ? app->GetMainWnd() : nullptr;
  // Without a main window no callback is set, and the import runs without progress display.
  if (!main || !main->GetSafeHwnd()) return;
  auto progress = std::make_unique<CProgressWnd>(main, ShellText(title), 1);
  progress->SetRange(0, 99);
  // The callback holds the plain pointer because the owning pointer moves into window_ below; the
  // window object itself stays where it is.
  CProgressWnd* w = progress.get();
  // Each report also pumps messages so that a press on cancel is noticed; the callback then
  // returns false.
  dxf.SetProgress([w](int percent) {
    w->SetPos(percent);
    w->PeekAndPump();
    return !w->Cancelled();
  });
  window_ = std::move(progress);
}

tw::mapview::DxfProgressScope::~DxfProgressScope() {
  // The callback goes first, since it points to the window that is destroyed with this scope.
  dxf_.SetProgress(nullptr);
  if (auto* w = static_cast<CProgressWnd*>(window_.get())) w->Hide();
}

using tw::mapview::JobCodes;
using tw::mapview::JobLandXml;
using R = structRecTree;

namespace {

// These names serve as tree text, as keys for SetCollectionVisible and as stored names in the
// configuration text, so a changed spelling would no longer match stored settings.
const wchar_t* const kCollections[] = {L"Points", L"Chains", L"Alignments", L"Parcels"};
// The path shared by the code group and its codes; LoadLayer recognises the feature-code entry by
// it.
constexpr const wchar_t* kDatabase = L"Database";

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}
std::wstring FileNameOf(const std::wstring& path) {
  const auto p = path.find_last_of(L"\\/");
  return p == std::wstring::npos ? path : path.substr(p + 1);
}
std::wstring Extension(const std::wstring& path) {
  const auto dot = path.find_last_of(L'.');
  const auto slash = path.find_last_of(L"\\/");
  // A dot in a folder name is no extension: "D:\jobs.v2\plan" gives an empty result, "plan.DXF"
  // gives "dxf".
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return Lower(path.substr(dot + 1));
}
std::wstring Utf8ToWide(const std::string& s) { return CString::FromUtf8(s).GetString(); }
std::string WideToUtf8(const std::wstring& s) { return CString(s.c_str()).ToUtf8(); }
// The comma-separated fields of a configuration text (read whole, whatever its length).
std::vector<std::wstring> Fields(const std::wstring& text) {
  // Empty fields are kept: "1,A" gives two fields, "1," gives "1" and an empty one, and an empty
  // text gives one empty field.
  std::vector<std::wstring> out;
  std::size_t from = 0;
  for (;;) {
    const auto comma = text.find(L',', from);
    out.push_back(text.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from));
    if (comma == std::wstring::npos) break;
    from = comma + 1;
  }
  return out;
}
// Whether a segment or one below it holds geometry (only those have a box).
bool HasGeometry(HC_KEY key) {
  if (HC_Show_Existence_By_Key(key, "geometry") > 0) return true;
  char path[1024];
  HC_Show_Segment(key, path, sizeof path);
  // The child keys are collected and the search is closed before the recursion starts searches of
  // its own.
  std::vector<HC_KEY> children;
  HC_Begin_Contents_Search(path, "segments");
  char type[32];
  HC_KEY child = 0;
  while (HC_Find_Contents(type, sizeof type, &child)) children.push_back(child);
  HC_End_Contents_Search();
  return std::any_of(children.begin(), children.end(), HasGeometry);
}

// Whole fields are compared, with case. skipFirst passes over the text flag of a DXF
// configuration, so in "1,WALL" a layer named "1" is not taken as listed.
bool InList(const std::wstring& conf, const std::wstring& name, bool skipFirst) {
  const auto f = Fields(conf);
  for (std::size_t i = skipFirst ? 1 : 0; i < f.size(); ++i)
    if (f[i] == name) return true;
  return false;
}

}  // namespace

CBackGndMgrDlg::CBackGndMgrDlg(CWnd* parent) : CXGDialog(2851, parent) { EnsureFixed(); }

CBackGndMgrDlg::~CBackGndMgrDlg() {
  // The list owns the buttons that OnInitDialog made.
  for (CBtn* b : m_buttons) delete b;
}

namespace {
NDCModel* gProgramModel = nullptr;
}  // namespace
void tw::mapview::SetProgramMapModel(NDCModel* model) { gProgramModel = model; }

// The model set on this dialog wins, then the program-wide one, then that of the map's view; with
// none of them the result is null and imports fail with a message.
NDCModel* CBackGndMgrDlg::Model() const {
  if (m_pModel) return m_pModel;
  if (gProgramModel) return gProgramModel;
  if (NDCView* view = tw::shell::GetMapService().GetNDCView()) return view->GetNDCModel();
  return nullptr;
}

std::wstring CBackGndMgrDlg::JobFolder() const {
  if (!m_strJobFolder.empty()) return m_strJobFolder;
  CLindquayApp* app = GetLindquayApp();
  return app ? std::wstring(app->GetJobFolder().GetString()) : std::wstring();
}

double CBackGndMgrDlg::UnitsPerMetre() const {
  if (m_dUnitsPerMetre > 0) return m_dUnitsPerMetre;
  CLindquayApp* app = GetLindquayApp();
  const int unit = app ? app->GetSurveyUtility().m_nLengthUnit : 1;
  // Unit 2 is the international foot, 3.280840 to the metre, and unit 4 the US survey foot,
  // 3.280833. Over 10 km the two differ by about 0.07 ft, so they must not be merged. Other units,
  // or no application, count as metres.
  if (unit == 2) return 1.0 / 0.3048;
  if (unit == 4) return 3937.0 / 1200.0;
  return 1.0;
}

// A given text wins over the id, so the id matters just when the text is empty. The window comes
// to the front again afterwards if it is showing.
void CBackGndMgrDlg::Message(UINT id, const CString& text) {
  ShellShowMessage(ShellText(28839), text.IsEmpty() ? ShellText(id) : text);
  if (GetSafeHwnd() && IsWindowVisible()) {
    SetForegroundWindow();
    SetActiveWindow();
  }
}

// ---------------------------------------------------------------------------------------------
// Records

void CBackGndMgrDlg::EnsureFixed() {
  // Repeated calls do nothing while the list has records; RemoveAllLayers clears the list first
  // and so gets the fixed records anew.
  if (!m_records.empty()) return;
  auto add = [&](int kind, const std::wstring& name, const std::wstring& path) {
    auto r = std::make_unique<R>();
    r->kind = kind;
    r->name = name;
    r->path = path;
    m_records.push_back(std::move(r));
  };
  add(R::kJobRoot, ShellText(28837).GetString(), L"");
  // Parents are added before their children because RefreshTree inserts in list order. The group
  // and its codes share one path, which is how ApplyVisibility counts them together.
  add(R::kCodeGroup, ShellText(28838).GetString(), kDatabase);
  add(R::kCode, ShellText(28840).GetString(), kDatabase);
  add(R::kDxfRoot, ShellText(28842).GetString(), L"");
  add(R::kRasterRoot, ShellText(28846).GetString(), L"");
  add(R::kXmlRoot, ShellText(28847).GetString(), L"");
}

// The first match is returned. That is enough for the fixed records and for the LandXML file, of
// which AddXmlLayer admits one; DXF files and rasters can occur several times.
structRecTree* CBackGndMgrDlg::Find(int kind) const {
  for (const auto& r : m_records)
    if (r->kind == kind) return r.get();
  return nullptr;
}

// Null or an unlisted pointer gives the list's size, which the methods taking an index reject.
// Addresses alone are compared, so a pointer to a deleted record may be passed.
std::size_t CBackGndMgrDlg::IndexOf(const structRecTree* rec) const {
  for (std::size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i].get() == rec) return i;
  return m_records.size();
}

// Codes are added but not taken away, and known ones keep their flag. Case is ignored: "Tree" and
// "TREE" share one record.
void CBackGndMgrDlg::RefreshFeatureCodes() {
  EnsureFixed();
  for (const std::wstring& code : JobCodes().Codes()) {
    if (code.empty()) continue;
    const bool listed = std::any_of(m_records.begin(), m_records.end(), [&](const auto& r) {
      return r->kind == R::kCode && Lower(r->name) == Lower(code);
    });
    if (listed) continue;
    auto r = std::make_unique<R>();
    r->kind = R::kCode;
    r->name = code;
    r->path = kDatabase;
    m_records.push_back(std::move(r));
  }
  // This runs even when no code was added, so that the extents are gathered afresh.
  ApplyVisibility();
}

// The position in this list is the n of GetLayerPath and GetLayerConf, so the two answers belong
// together as long as the list does not change between the calls.
std::vector<const structRecTree*> CBackGndMgrDlg::FileLayers() const {
  // The feature-code group first (it always exists), then the files in the order added.
  std::vector<const R*> out;
  if (const R* g = Find(R::kCodeGroup)) out.push_back(g);
  for (const auto& r : m_records)
    if (r->kind == R::kDxfFile || r->kind == R::kRaster || r->kind == R::kXmlFile) out.push_back(r.get());
  return out;
}

std::wstring CBackGndMgrDlg::GetLayerPath(int n) const {
  const auto files = FileLayers();
  if (n < 0 || n >= static_cast<int>(files.size())) return {};
  const R* r = files[static_cast<std::size_t>(n)];
  if (r->kind == R::kCodeGroup) return kDatabase;
  // Below the job folder, sub-folders included, the path is kept relative to it.
  std::wstring job = JobFolder();
  // The closing backslash keeps a sibling folder out: with the job in "D:\Jobs\A",
  // "D:\Jobs\A\maps\plan.dxf" becomes "maps\plan.dxf", while "D:\Jobs\AB\plan.dxf" stays whole.
  if (!job.empty() && job.back() != L'\\') job += L'\\';
  if (!job.empty() && r->path.size() > job.size() && Lower(r->path.substr(0, job.size())) == Lower(job))
    return r->path.substr(job.size());
  return r->path;
}

// Hidden names are stored, not shown ones, so an empty list means that everything shows. A DXF
// file with visible text and two hidden layers gives "1,WALL,ROOF", a shown raster at 60 percent
// "1,60", and hidden codes "TREE,ROAD".
std::wstring CBackGndMgrDlg::GetLayerConf(int n) const {
  const auto files = FileLayers();
  if (n < 0 || n >= static_cast<int>(files.size())) return {};
  const R* f = files[static_cast<std::size_t>(n)];
  std::wstring conf;
  auto append = [&](const std::wstring& name) {
    if (!conf.empty() || f->kind == R::kDxfFile) conf += L",";
    conf += name;
  };
  switch (f->kind) {
    case R::kDxfFile:
      conf = std::to_wstring(f->textVisible);
      for (const auto& r : m_records)
        if (r->kind == R::kDxfLayer && r->path == f->path && !r->visible) append(r->name);
      break;
    case R::kRaster: conf = std::to_wstring(f->visible) + L"," + std::to_wstring(f->percent); break;
    case R::kCodeGroup:
      // The record whose name is the fixed caption is left out, as that caption is display text
      // and not a code.
      for (const auto& r : m_records)
        if (r->kind == R::kCode && !r->visible && r->name != std::wstring(ShellText(28840).GetString()))
          append(r->name);
      break;
    case R::kXmlFile:
      for (const auto& r : m_records)
        if (r->kind == R::kXmlCollection && !r->visible) append(r->name);
      break;
    default: break;
  }
  return conf;
}

std::wstring CBackGndMgrDlg::GetXmlLayerPath() const {
  const R* r = Find(R::kXmlFile);
  return r ? r->path : std::wstring();
}

// For a LandXML file whose contents are loaded already: just the records are exchanged. The old
// ones have to go first, because AddXmlLayer refuses a second file. An empty path removes the
// records and adds none.
void CBackGndMgrDlg::ReplaceXmlLayer(const std::wstring& path) {
  const std::wstring old = GetXmlLayerPath();
  if (!old.empty())
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const auto& x) {
                                     return x->path == old && (x->kind == R::kXmlFile || x->kind == R::kXmlCollection);
                                   }),
                    m_records.end());
  if (!path.empty()) AddXmlLayer(path, L"", true);
  RefreshTree();
  CLindquayApp* app = GetLindquayApp();
  // The job settings are written at once, so they name the new file.
  if (app && app->GetDocument()) app->GetDocument()->WriteJobIni();
}

// The result is -1 for a missing, empty or non-numeric field, which callers treat as not set. From
// "1,60" field 1 gives 60 and field 2 gives -1; trailing characters after digits are ignored.
int CBackGndMgrDlg::GetConfValue(const std::wstring& text, int n) {
  if (text.empty() || text[0] == L'\n' || text[0] == L'\r') return -1;
  const auto f = Fields(text);
  if (n < 0 || n >= static_cast<int>(f.size())) return -1;
  const std::wstring& v = f[static_cast<std::size_t>(n)];
  if (v.empty()) return -1;
  wchar_t* end = nullptr;
  const long value = std::wcstol(v.c_str(), &end, 10);
  if (end == v.c_str()) return -1;
  return static_cast<int>(value);
}

bool CBackGndMgrDlg::LoadLayer(const std::wstring& pathIn, const std::wstring& conf) {
  // The stored names can hide just those codes that have a record, so the job's codes are listed
  // first.
  RefreshFeatureCodes();
  if (pathIn == kDatabase) {
    if (!conf.empty())
      for (auto& r : m_records)
        if (r->kind == R::kCode && InList(conf, r->name, false)) r->visible = 0;
    ApplyVisibility();
    RefreshTree();
    return true;
  }
  std::wstring path = pathIn;
  // A bare file name (the document resolves everything else) lies in the job folder.
  if (path.find_first_of(L"\\/") == std::wstring::npos && path.find(L'.') != std::wstring::npos) {
    std::wstring job = JobFolder();
    if (!job.empty() && job.back() != L'\\') job += L'\\';
    path = job + path;
  }
  const std::wstring ext = Extension(path);
  bool ok = false;
  // The extension picks the loader. An unknown one returns false without a message, unlike in
  // AddFile.
  if (ext == L"dxf") ok = AddDxfLayer(path, conf);
  else if (ext == L"xml") ok = AddXmlLayer(path, conf);
  else if (ext == L"jpg" || ext == L"jpeg" || ext == L"tif" || ext == L"tiff") ok = AddRasterLayer(path, conf);
  RefreshTree();
  return ok;
}

bool CBackGndMgrDlg::AddFile(const std::wstring& path) {
  // The path is compared with every record as it is spelled, case included, and a match is refused
  // before anything is loaded.
  if (std::any_of(m_records.begin(), m_records.end(), [&](const auto& r) { return r->path == path; })) {
    Message(15018);
    return false;
  }
  const std::wstring ext = Extension(path);
  bool ok = false;
  if (ext == L"dxf") {
    ok = AddDxfLayer(path, L"");
    // The surveyor learns what of the drawing the map leaves out.
    if (ok) {
      // The report is asked for right after the import, while it still speaks of this file.
      const std::wstring skipped = tw::mapview::JobDxf().SkippedReport();
      if (!skipped.empty()) Message(0, CString(skipped.c_str()));
    }
  } else if (ext == L"xml") {
    ok = AddXmlLayer(path, L"");
  } else if (ext == L"jpg" || ext == L"jpeg" || ext == L"tif" || ext == L"tiff") {
    ok = AddRasterLayer(path, L"");
  } else {
    Message(15265);
  }
  RefreshTree();
  return ok;
}

bool CBackGndMgrDlg::AddDxfLayer(const std::wstring& path, const std::wstring& conf) {
  CLindquayApp* app = GetLindquayApp();
  if (app && !app->CheckFreeMemory(10240.0, 1)) return false;
  NDCModel* model = Model();
  NDCDxf& dxf = tw::mapview::JobDxf();
  std::wstring error;
  int imported = 0;
  if (model) {
    // The inner block ends the progress display before a failure message opens.
    tw::mapview::DxfProgressScope progress(dxf, 28193);
    imported = dxf.ImportDxf(model, path, &error);
  }
  if (!imported) {
    // Without a model the import does not run, the error text is empty, and the message falls back
    // to the general one.
    Message(15238, CString(error.c_str()));
    return false;
  }
  auto file = std::make_unique<R>();
  file->kind = R::kDxfFile;
  file->name = FileNameOf(path);
  file->path = path;
  // Text is hidden by an explicit 0; a missing or unreadable flag gives -1 and leaves it shown.
  if (!conf.empty() && GetConfValue(conf, 0) == 0) file->textVisible = 0;
  // The plain pointer stays valid while more records are added, since the vector moves the owning
  // pointers and not the records.
  R* fileRec = file.get();
  m_records.push_back(std::move(file));
  for (const auto& l : dxf.Layers()) {
    // The importer holds the layers of all loaded DXF files, so those of other files are passed
    // over.
    if (l.path != path) continue;
    auto r = std::make_unique<R>();
    r->kind = R::kDxfLayer;
    r->name = Utf8ToWide(l.name);
    // The name is kept as the importer spells it, because ApplyVisibility finds the layer's
    // segment by it; the wide copy is for display and for the configuration text.
    r->dxfLayer = l.name;
    r->path = path;
    // The stored names stand after the text flag; the file's own hidden layers stay hidden.
    r->visible = l.visible && !(!conf.empty() && InList(conf, r->name, true)) ? 1 : 0;
    m_records.push_back(std::move(r));
  }
  ApplyDxfTextFlag(*fileRec);
  ApplyVisibility();
  return true;
}

bool CBackGndMgrDlg::AddXmlLayer(const std::wstring& path, const std::wstring& conf, bool alreadyLoaded) {
  // One LandXML file at a time; this holds for contents that are already loaded too.
  if (Find(R::kXmlFile)) {
    Message(15010);
    return false;
  }
  CLindquayApp* app = GetLindquayApp();
  if (!alreadyLoaded && app && !app->CheckFreeMemory(10240.0, 1)) return false;
  if (!alreadyLoaded && !JobLandXml().Load(path)) {
    Message(15009);
    return false;
  }
  auto file = std::make_unique<R>();
  file->kind = R::kXmlFile;
  file->name = FileNameOf(path);
  file->path = path;
  m_records.push_back(std::move(file));
  for (const wchar_t* c : kCollections) {
    auto r = std::make_unique<R>();
    r->kind = R::kXmlCollection;
    r->name = c;
    r->path = path;
    // The configuration lists the hidden collections, so an empty one shows all four.
    r->visible = conf.empty() || !InList(conf, c, false) ? 1 : 0;
    m_records.push_back(std::move(r));
  }
  ApplyVisibility();
  return true;
}

int CBackGndMgrDlg::CountRasterLayers() const {
  return static_cast<int>(std::count_if(m_records.begin(), m_records.end(),
                                        [](const std::unique_ptr<R>& r) { return r->kind == R::kRaster; }));
}

// An empty configuration marks a file the user adds. The record joins the list after the raster
// has loaded, so a failure leaves the list as it was.
bool CBackGndMgrDlg::AddRasterLayer(const std::wstring& path, const std::wstring& conf) {
  // The user adds one raster at a time; those the job settings file lists are not limited.
  if (conf.empty() && CountRasterLayers() > 0) {
    Message(15011);
    return false;
  }
  CLindquayApp* app = GetLindquayApp();
  if (app && !app->CheckFreeMemory(10240.0, 1)) return false;
  NDCModel* model = Model();
  auto r = std::make_unique<R>();
  // This message stands when there is no model; the loader can put a more exact one in its place.
  int message = 15016;
  if (!model || !tw::mapview::LoadRaster(model, path, UnitsPerMetre(), &r->raster, &message)) {
    Message(static_cast<UINT>(message));
    return false;
  }
  r->kind = R::kRaster;
  r->name = FileNameOf(path);
  r->path = path;
  if (!conf.empty()) {
    if (GetConfValue(conf, 0) == 0) r->visible = 0;
    const int percent = GetConfValue(conf, 1);
    // A missing percentage (-1) or one outside 0 to 100 leaves the record's default.
    if (percent >= 0 && percent <= 100) r->percent = percent;
  }
  m_records.push_back(std::move(r));
  ApplyVisibility();
  return true;
}

void CBackGndMgrDlg::ApplyDxfTextFlag(const structRecTree& file) {
  // The file's text goes with its layers: every layer segment shows or hides its text.
  NDCDxf& dxf = tw::mapview::JobDxf();
  for (const auto& l : dxf.Layers()) {
    if (l.path != file.path) continue;
    HC_Open_Segment_By_Key(l.segment);
    // Showing removes the segment's own setting instead of setting it on, so the text follows what
    // the segment inherits.
    if (file.textVisible) HC_UnSet_One_Visibility("text");
    else HC_Set_Visibility("text=off");
    HC_Close_Segment();
  }
}

void CBackGndMgrDlg::AddSegmentExtents(HC_KEY key) {
  // Null keys, segments that are gone and segments without geometry are passed over. The existence
  // test comes before the content search, which needs a living segment.
  if (!key || !HC_Show_Existence_By_Key(key, "self") || !HasGeometry(key)) return;
  HPoint lo, hi;
  // A segment without geometry has no box and adds nothing.
  if (!HC_Compute_Circumcuboid_By_Key(key, &lo, &hi)) return;
  // The box is in local model coordinates, while the extents are kept in job coordinates: a local
  // 10 with an origin of 500000 becomes 500010.
  double ox = 0, oy = 0, oz = 0;
  if (NDCModel* m = Model()) m->GetOrigin(&ox, &oy, &oz);
  const double x1 = std::min(lo.x, hi.x) + ox, x2 = std::max(lo.x, hi.x) + ox;
  const double y1 = std::min(lo.y, hi.y) + oy, y2 = std::max(lo.y, hi.y) + oy;
  // The first box replaces the old limits entirely; later boxes widen them. Merging without this
  // test would mix in leftovers from the previous pass.
  if (!m_extents.valid) {
    m_extents = {1, y2, y1, x1, x2};
    return;
  }
  m_extents.top = std::max(m_extents.top, y2);
  m_extents.bottom = std::min(m_extents.bottom, y1);
  m_extents.left = std::min(m_extents.left, x1);
  m_extents.right = std::max(m_extents.right, x2);
}

// The one place where the flags reach the map. Layers, collections, rasters and codes are handled
// first, and the group flags are derived from them afterwards. The extents are built anew from the
// shown records, so a hidden layer no longer widens them.
void CBackGndMgrDlg::ApplyVisibility() {
  m_extents.valid = 0;
  NDCDxf& dxf = tw::mapview::JobDxf();
  // A group shows if at least one child shows or if it has none: one shown layer out of three
  // gives 1, three hidden ones give 0, and a file without layers gives 1. The path test keeps the
  // layers of two DXF files apart.
  auto group = [&](R& parent, int childKind) {
    int shown = 0, all = 0;
    for (auto& c : m_records) {
      if (c->kind != childKind || c->path != parent.path) continue;
      ++all;
      shown += c->visible ? 1 : 0;
    }
    parent.visible = all == 0 || shown > 0 ? 1 : 0;
  };
  for (auto& r : m_records) {
    switch (r->kind) {
      case R::kDxfLayer:
        dxf.SetLayerVisible(r->path, r->dxfLayer, r->visible != 0);
        if (r->visible)
          for (const auto& l : dxf.Layers())
            if (l.path == r->path && l.name == r->dxfLayer) AddSegmentExtents(l.segment);
        break;
      case R::kXmlCollection:
        JobLandXml().SetCollectionVisible(r->name, r->visible != 0);
        if (r->visible) AddSegmentExtents(JobLandXml().CollectionSegment(r->name));
        break;
      case R::kRaster:
        tw::mapview::SetRasterVisible(r->raster, r->visible != 0);
        if (r->visible) AddSegmentExtents(r->raster.segment);
        break;
      case R::kCode: {
        // The record with the fixed caption stands for the empty code.
        const std::wstring code = r->name == std::wstring(ShellText(28840).GetString()) ? std::wstring() : r->name;
        JobCodes().SetVisible(code, r->visible != 0);
        if (r->visible) AddSegmentExtents(JobCodes().Segment(code));
        break;
      }
      default: break;
    }
  }
  for (auto& r : m_records) {
    if (r->kind == R::kDxfFile) group(*r, R::kDxfLayer);
    if (r->kind == R::kXmlFile) group(*r, R::kXmlCollection);
  }
  if (R* g = Find(R::kCodeGroup)) group(*g, R::kCode);
  RefreshTree();
  tw::shell::GetMapService().UpdateMap(0);
}

LayerExtents CBackGndMgrDlg::GetLayerExtents() {
  // The guard is taken before RefreshFeatureCodes because that call ends in a map update.
  MapUpdateGuard guard(true);
  // This also recomputes m_extents from nothing, so the two view segments below are added to a
  // fresh result and not to an earlier one.
  RefreshFeatureCodes();
  if (NDCView* view = tw::shell::GetMapService().GetNDCView()) {
    AddSegmentExtents(view->GetOrientationKey());
    AddSegmentExtents(view->GetTargetKey());
  }
  // A single point has neither width nor height and counts as no extent; a line with one of them
  // stays valid.
  if (m_extents.valid && m_extents.top == m_extents.bottom && m_extents.left == m_extents.right) m_extents.valid = 0;
  return m_extents;
}

// Switching a group sets its children to the opposite of the group's flag, and ApplyVisibility
// then derives the group's own flag. A file with one of three layers shown therefore hides all
// three first and shows all three the next time. Root records do nothing.
void CBackGndMgrDlg::ToggleRecord(std::size_t index) {
  if (index >= m_records.size()) return;
  R& r = *m_records[index];
  auto setChildren = [&](int childKind, const std::wstring& path, int visible) {
    for (auto& c : m_records)
      if (c->kind == childKind && (childKind == R::kCode || c->path == path)) c->visible = visible;
  };
  switch (r.kind) {
    case R::kDxfFile: setChildren(R::kDxfLayer, r.path, r.visible ? 0 : 1); break;
    case R::kCodeGroup: setChildren(R::kCode, r.path, r.visible ? 0 : 1); break;
    case R::kXmlFile: setChildren(R::kXmlCollection, r.path, r.visible ? 0 : 1); break;
    case R::kRaster:
    case R::kDxfLayer:
    case R::kCode:
    case R::kXmlCollection: r.visible = r.visible ? 0 : 1; break;
    default: return;
  }
  ApplyVisibility();
}

bool CBackGndMgrDlg::RemoveRecord(std::size_t index) {
  if (index >= m_records.size()) {
    Message(28845);
    return false;
  }
  const R& r = *m_records[index];
  // The path, kind and address are copied out because the erase destroys the record they come
  // from.
  const std::wstring path = r.path;
  switch (r.kind) {
    case R::kDxfFile: tw::mapview::JobDxf().UnloadFile(path); break;
    case R::kRaster: tw::mapview::RemoveRaster(m_records[index]->raster); break;
    case R::kXmlFile: JobLandXml().Reset(); break;
    // Roots, feature codes, single DXF layers and single collections cannot be removed on their
    // own.
    default: Message(28845); return false;
  }
  const int kind = r.kind;
  const R* target = &r;
  m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                 [&](const auto& x) {
                                   // A raster is matched by its address, so exactly one record
                                   // goes. For a file, all records with its path go, which takes
                                   // its layers or collections along.
                                   if (kind == R::kRaster) return x.get() == target;
                                   return x->path == path && x->kind != R::kCodeGroup && x->kind != R::kCode;
                                 }),
                  m_records.end());
  ApplyVisibility();
  return true;
}

namespace {
// TakeFocusBack posts this command to its own window. OnCommand answers it by setting the focus
// without posting again, so the two do not chase each other.
constexpr UINT kRefocusCommand = 0x7F31;
// After a dialog of its own the manager takes the focus back (a window manager may hand it to
// the main window).
void TakeFocusBack(CWnd* w) {
  if (!w->GetSafeHwnd() || !w->IsWindowVisible()) return;
  w->BringWindowToTop();
  w->SetForegroundWindow();
  w->SetActiveWindow();
  w->SetFocus();
  // Once more after the closed window's own events: a window manager may activate the main
  // window in between.
  w->PostMessage(WM_COMMAND, kRefocusCommand, 0);
}
}  // namespace

// Opens the property dialog for a DXF file or a raster; other records give a message. True means
// that a dialog was shown, even if it was cancelled.
bool CBackGndMgrDlg::RecordProperties(std::size_t index) {
  if (index >= m_records.size()) {
    Message(28845);
    return false;
  }
  R& r = *m_records[index];
  if (r.kind == R::kDxfFile) {
    CBackGndDXFDlg dlg(this);
    if (dlg.DoModal(&r) == IDOK) {
      // The dialog changes just the record's flag; this carries it over to the layer segments
      // before the map is updated.
      ApplyDxfTextFlag(r);
      tw::shell::GetMapService().UpdateMap(0);
    }
    TakeFocusBack(this);
    return true;
  }
  if (r.kind == R::kRaster) {
    CBackGndImageDlg dlg(this);
    if (dlg.DoModal(&r) == IDOK) tw::shell::GetMapService().UpdateMap(0);
    TakeFocusBack(this);
    return true;
  }
  Message(28845);
  return false;
}

// Empties the map content and the list and brings back the fixed records. The map content is
// released while the records that hold its paths and raster handles still exist.
void CBackGndMgrDlg::RemoveAllLayers() {
  NDCDxf& dxf = tw::mapview::JobDxf();
  for (auto& r : m_records) {
    if (r->kind == R::kRaster) tw::mapview::RemoveRaster(r->raster);
    if (r->kind == R::kDxfFile) dxf.UnloadFile(r->path);
    // The LandXML layer's contents go with the job too.
    if (r->kind == R::kXmlFile) JobLandXml().Reset();
  }
  // The tree items carry record pointers, so they are deleted before the records.
  if (m_pTree && ::IsWindow(m_pTree->GetSafeHwnd())) m_pTree->DeleteAllItems();
  m_records.clear();
  EnsureFixed();
  if (GetSafeHwnd()) CloseModeless();
  // With the pointer cleared, RefreshTree and Selected do nothing until the window is made again.
  m_pTree = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Window

int CBackGndMgrDlg::Run(int activate, int thenAdd) {
  RefreshFeatureCodes();
  ShowModeless(activate);
  // This takes the same path as a press on the add button, file choice included.
  if (thenAdd == 1) OnCommand(MAKEWPARAM(kAdd, BN_CLICKED), 0);
  return 1;
}

BOOL CBackGndMgrDlg::OnInitDialog() {
  SetTitle(ShellText(28839));
  SetHelpPage(L"DXF_Layer_Manager.htm");
  SetKeyLayout(2);
  SetRightKey(ShellText(26296), 0);
  CXGDialog::OnInitDialog();
  m_pTree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
  const UINT ids[3] = {kAdd, kRemove, kProperties};
  const UINT texts[3] = {15006, 15007, 15008};
  for (int i = 0; i < 3; ++i) {
    CBtn* b = CBtn::AddButton(this, ids[i], CRect(0, 0, 10, 10), 0, 0, 0, ShellText(texts[i]), 0, 0, 13, 0, 0, 32, 1);
    if (!b) continue;
    b->SetWindowText(ShellText(texts[i]));
    m_buttons.push_back(b);
  }
  m_images = std::make_unique<CImageList>();
  m_images->Create(16, 16, ILC_MASK, 16, 16);
  // The order fixes the image numbers used in RefreshTree: 0 hidden, 1 shown, 2 partly shown, 3
  // root.
  for (UINT icon : {2843u, 2841u, 2842u, 2844u}) m_images->Add(AfxGetApp()->LoadIcon(icon));
  if (m_pTree) m_pTree->SetImageList(m_images.get(), TVSIL_NORMAL);
  // The tree pointer and the images are set by now, so this call also fills the tree.
  RefreshFeatureCodes();
  m_bLayoutDirty = 1;
  return TRUE;
}

void CBackGndMgrDlg::RefreshTree() {
  if (!m_pTree || !GetSafeHwnd()) return;
  // The selected item's record may be gone already (a removal): only a listed one is kept.
  const R* selected = Selected();
  // The address is looked up in the list without reading the record, which may have been deleted.
  if (IndexOf(selected) >= m_records.size()) selected = nullptr;
  // With the same records listed, only the images change (the selection stays where it is).
  const bool same = std::all_of(m_records.begin(), m_records.end(), [](const auto& r) { return r->item != nullptr; }) &&
                    m_pTree->GetCount() == m_records.size();
  m_pTree->DeleteAllItems();
  // The old handles died with the items. Null also tells parentOf that a parent is not inserted
  // yet.
  for (auto& r : m_records) r->item = nullptr;
  (void)same;
  // A parent has to be inserted before its children; otherwise the child lands at the top level.
  // The order of the record list provides for this.
  auto parentOf = [&](const R& r) -> HTREEITEM {
    int want = -1;
    switch (r.kind) {
      case R::kDxfFile: want = R::kDxfRoot; break;
      case R::kRaster: want = R::kRasterRoot; break;
      case R::kCodeGroup: want = R::kJobRoot; break;
      case R::kXmlFile: want = R::kXmlRoot; break;
      case R::kCode: want = R::kCodeGroup; break;
      case R::kDxfLayer: {
        // Several DXF files can be loaded, so a layer finds its own by path; the other kinds have
        // one possible parent.
        for (auto& p : m_records)
          if (p->kind == R::kDxfFile && p->path == r.path) return static_cast<HTREEITEM>(p->item);
        return TVI_ROOT;
      }
      case R::kXmlCollection: want = R::kXmlFile; break;
      default: return TVI_ROOT;
    }
    R* p = Find(want);
    return p && p->item ? static_cast<HTREEITEM>(p->item) : TVI_ROOT;
  };
  for (auto& r : m_records) {
    const bool root =
        r->kind == R::kDxfRoot || r->kind == R::kRasterRoot || r->kind == R::kJobRoot || r->kind == R::kXmlRoot;
    int image = root ? 3 : r->visible ? 1 : 0;
    // A shown group with at least one hidden child gets the partly-shown image.
    if (!root && r->visible && (r->kind == R::kDxfFile || r->kind == R::kXmlFile || r->kind == R::kCodeGroup)) {
      const int childKind = r->kind == R::kDxfFile   ? R::kDxfLayer
                            : r->kind == R::kXmlFile ? R::kXmlCollection
                                                     : R::kCode;
      for (auto& c : m_records)
        if (c->kind == childKind && (childKind == R::kCode || c->path == r->path) && !c->visible) image = 2;
    }
    HTREEITEM item = m_pTree->InsertItem(r->name.c_str(), image, image, parentOf(*r));
    // The item holds a plain pointer to the record, so a removed record must be followed by a
    // refresh before its item is used again.
    m_pTree->SetItemData(item, reinterpret_cast<DWORD_PTR>(r.get()));
    r->item = item;
  }
  // Expanding waits until all items are in, because an item without children has nothing to
  // expand.
  for (auto& r : m_records)
    if (r->item) m_pTree->Expand(static_cast<HTREEITEM>(r->item), TVE_EXPAND);
  if (selected && selected->item) m_pTree->SelectItem(static_cast<HTREEITEM>(selected->item));
}

structRecTree* CBackGndMgrDlg::Selected() const {
  if (!m_pTree) return nullptr;
  HTREEITEM item = m_pTree->GetSelectedItem();
  return item ? reinterpret_cast<R*>(m_pTree->GetItemData(item)) : nullptr;
}

void CBackGndMgrDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const int keyH = GetKeyHeight();
  CRect client;
  GetClientRect(&client);
  // The three buttons get a quarter of the width each, at most 100, and the right key takes the
  // rest. A client 240 wide gives buttons of 59 at 0, 60 and 120 and a key of 60 at 180; at 800
  // the buttons stop at 100 and the key is 497 wide.
  const int w = std::min(client.Width() / 4 - 1, 100);
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
    m_buttons[i]->MoveWindow(static_cast<int>(i) * (w + 1), client.bottom - keyH, w, keyH);
  if (m_pKeys[1]) m_pKeys[1]->MoveWindow(3 * (w + 1), client.bottom - keyH, client.Width() - 3 * (w + 1), keyH);
  if (m_pTree) m_pTree->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
}

BOOL CBackGndMgrDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == kRefocusCommand) {
    if (GetSafeHwnd() && IsWindowVisible()) {
      SetForegroundWindow();
      SetActiveWindow();
      SetFocus();
    }
    return TRUE;
  }
  if (id == kAdd) {
    CFileBrowse browse(this);
    browse.SetTitle(ShellText(28841));
    browse.SetMode(2);
    browse.SetFilter(L"*.dxf,*.tif,*.jpg,*.xml");
    CLindquayApp* app = GetLindquayApp();
    browse.SetInitialPath(app ? app->GetDataPath() : CString(L"\\"));
    if (browse.DoModal() == IDOK) AddFile(browse.GetFilePath().GetString());
    TakeFocusBack(this);
    return TRUE;
  }
  if (id == kRemove) {
    // With nothing selected the index equals the list's size, and RemoveRecord answers with its
    // message.
    RemoveRecord(IndexOf(Selected()));
    TakeFocusBack(this);
    return TRUE;
  }
  if (id == kProperties) {
    RecordProperties(IndexOf(Selected()));
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CBackGndMgrDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == kTree && hdr->code == NM_DBLCLK) {
    // A double click on other records is taken as handled but opens nothing, so no message
    // appears.
    if (R* r = Selected(); r && (r->kind == R::kDxfFile || r->kind == R::kRaster)) RecordProperties(IndexOf(r));
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}

BOOL CBackGndMgrDlg::PreTranslateMessage(MSG* msg) {
  if (m_pTree && msg->hwnd == m_pTree->GetSafeHwnd()) {
    // A tap on an item's icon, or the space bar on the selected item, shows or hides it.
    if (msg->message == WM_LBUTTONDOWN) {
      UINT flags = 0;
      HTREEITEM item = m_pTree->HitTest(CPoint(LOWORD(msg->lParam), HIWORD(msg->lParam)), &flags);
      // The click goes on to the tree, which can still select the item. The space key below ends
      // here, so the tree does not act on it as well.
      if (item && (flags & TVHT_ONITEMICON)) ToggleRecord(IndexOf(reinterpret_cast<R*>(m_pTree->GetItemData(item))));
    } else if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
      ToggleRecord(IndexOf(Selected()));
      return TRUE;
    }
  }
  return CXGDialog::PreTranslateMessage(msg);
}

// Closing writes the job settings and hides the window; the records and their map content stay for
// the next Run.
void CBackGndMgrDlg::OnCancel() {
  CLindquayApp* app = GetLindquayApp();
  if (app && app->GetDocument()) app->GetDocument()->WriteJobIni();
  HideModeless();
  if (app && app->GetMainWnd()) app->GetMainWnd()->PostMessage(WM_COMMAND, 2589, 0);
}

// ---------------------------------------------------------------------------------------------
// Property dialogs

CBackGndDXFDlg::CBackGndDXFDlg(CWnd* parent) : CXGDialog(2853, parent) {}

// The record is borrowed, not copied, and has to live until the dialog has closed.
INT_PTR CBackGndDXFDlg::DoModal(structRecTree* record) {
  m_pRecord = record;
  return CXGDialog::DoModal();
}

BOOL CBackGndDXFDlg::OnInitDialog() {
  SetTitle(ShellText(15004));
  SetHelpPage(L"DXF_Layer_Manager.htm");
  SetKeyLayout(1);
  CXGDialog::OnInitDialog();
  if (m_pRecord) {
    SetDlgItemText(kFileName, m_pRecord->name.c_str());
    CheckDlgButton(kShowText, m_pRecord->textVisible ? BST_CHECKED : BST_UNCHECKED);
  }
  return TRUE;
}

void CBackGndDXFDlg::OnOK() {
  // The record changes on OK alone, so Cancel needs no restore; RecordProperties applies the new
  // flag to the map.
  if (m_pRecord) m_pRecord->textVisible = IsDlgButtonChecked(kShowText) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

void CBackGndDXFDlg::OnPaint() {
  CRect r;
  PaintAndLayout(r);
}

CBackGndImageDlg::CBackGndImageDlg(CWnd* parent) : CXGDialog(2852, parent) {}

INT_PTR CBackGndImageDlg::DoModal(structRecTree* record) {
  m_pRecord = record;
  return CXGDialog::DoModal();
}

BOOL CBackGndImageDlg::OnInitDialog() {
  SetTitle(ShellText(15005));
  SetHelpPage(L"DXF_Layer_Manager.htm");
  SetKeyLayout(1);
  CXGDialog::OnInitDialog();
  if (!m_pRecord) return TRUE;
  CLindquayApp* app = GetLindquayApp();
  auto distance = [&](double v) {
    // A corner coordinate at or next to -99999999 counts as unset and shows as an empty field; the
    // 0.1 allows for rounding.
    if (v <= -99999999.0 + 0.1) return CString();
    return app ? app->GetSurveyUtility().FormatDistance(v) : CString(std::to_wstring(v).c_str());
  };
  SetDlgItemText(kFileName, m_pRecord->name.c_str());
  CString size;
  size.Format(L"%d x %d", m_pRecord->raster.width, m_pRecord->raster.height);
  SetDlgItemText(kSize, size);
  SetDlgItemText(kUpperLeftY, distance(m_pRecord->raster.upperLeftY));
  SetDlgItemText(kUpperLeftX, distance(m_pRecord->raster.upperLeftX));
  SetDlgItemText(kLowerRightX, distance(m_pRecord->raster.lowerRightX));
  SetDlgItemText(kLowerRightY, distance(m_pRecord->raster.lowerRightY));
  SetDlgItemText(kPercent, std::to_wstring(m_pRecord->percent).c_str());
  return TRUE;
}

void CBackGndImageDlg::OnOK() {
  CString text;
  GetDlgItemText(kPercent, text);
  wchar_t* end = nullptr;
  const std::wstring s = text.Trim().GetString();
  const long v = std::wcstol(s.c_str(), &end, 10);
  // The whole text has to be a number from 0 to 100: "60" passes, while "60%", "101" and an empty
  // field are refused.
  if (s.empty() || *end != 0 || v < 0 || v > 100) {
    ShellShowMessage(ShellText(15005), ShellText(15020));
    return;  // the dialog stays open and the record unchanged
  }
  if (m_pRecord) m_pRecord->percent = static_cast<int>(v);
  EndDialog(IDOK);
}

void CBackGndImageDlg::OnPaint() {
  CRect r;
  PaintAndLayout(r);
}
