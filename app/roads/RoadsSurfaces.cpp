/*
 * Keeps the surface manager and volume dialogs, tracks the current surface and prepares arguments
 * and messages for the surface engine. The free functions reach the dialogs through
 * SurfaceScreens(), which prefers the application's installed screens. Surface pointers held
 * outside the document can outlive their surfaces, so they are checked against a walk of the job's
 * groups before use.
 */
#include "app/roads/RoadsSurfaces.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/DocAlignments.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/SurfaceVolumeDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "platform/framework/UiThread.h"
#include "platform/system/TextCodec.h"
#include "surface/engine/SurfaceEngine.h"
#include "platform/system/Files.h"

namespace tw::roads {

RoadsSurfaceScreens::RoadsSurfaceScreens() = default;
RoadsSurfaceScreens::~RoadsSurfaceScreens() = default;

CSurfaceMgrDlg* RoadsSurfaceScreens::SurfaceMgr() {
  if (!m_pMgr) m_pMgr = std::make_unique<CSurfaceMgrDlg>();
  return m_pMgr.get();
}

CSurfaceVolumeDlg* RoadsSurfaceScreens::SurfaceVolume() {
  if (!m_pVolume) m_pVolume = std::make_unique<CSurfaceVolumeDlg>();
  return m_pVolume.get();
}

bool RoadsSurfaceScreens::ShowSurfaceManager() {
  CSurfaceMgrDlg* mgr = SurfaceMgr();
  mgr->ShowModeless(1);
  mgr->RefreshTree();
  return true;
}

std::unique_ptr<CXGToolbar> RoadsSurfaceScreens::MakeSurfaceToolbar() { return std::make_unique<CSurfaceToolbar>(); }

void RoadsSurfaceScreens::StartSurfaceToolbar(CXGToolbar* bar) {
  // A bar of another type, or null, is ignored.
  if (auto* tool = dynamic_cast<CSurfaceToolbar*>(bar)) tool->Activate();
}

// Touches only dialogs that already exist, so a reset does not create any. The current surface is
// dropped without a lookup, since it pointed into the model being replaced.
void RoadsSurfaceScreens::ModelReset() {
  if (m_pMgr) m_pMgr->m_bTreeFilled = 0;
  if (CLindquayApp* app = GetLindquayApp()) app->m_pCurrentSurface = nullptr;
  if (m_pVolume) m_pVolume->ResetBoundary();
}

// Pointers handed out earlier by SurfaceMgr or SurfaceVolume dangle after this; the next call to
// either makes a new dialog.
void RoadsSurfaceScreens::Free() {
  m_pVolume.reset();
  m_pMgr.reset();
}

namespace {
SurfaceLQ* g_current = nullptr;  // without an application
}  // namespace

CSurfaceScreens& SurfaceScreens() {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurfaceScreens();
  static auto& own = *new RoadsSurfaceScreens;  // kept past the framework's end
  return own;
}

CSurfaceMgrDlg* SurfaceManager() { return SurfaceScreens().SurfaceMgr(); }
CSurfaceVolumeDlg* VolumeDialog() { return SurfaceScreens().SurfaceVolume(); }
void ShowSurfaceManager() { SurfaceScreens().ShowSurfaceManager(); }

void ShowVolumeDialog(CXGDialog* from) {
  CSurfaceVolumeDlg* dlg = VolumeDialog();
  if (!dlg) return;
  dlg->ShowModeless(1);
  dlg->Refresh();
  // Hidden last, once the volume dialog is already on screen.
  if (from && from->GetSafeHwnd()) from->HideModeless();
}

void ReturnToMenu() {
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr)
    if (frame->GetSafeHwnd()) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

// The visitor must not add or remove surfaces or groups, because the walk holds positions in both
// maps while it runs. Null entries are skipped.
void ForEachJobSurface(const std::function<void(SurfaceLQ&)>& visit) {
  SurfacesCollectionLQ& groups = theLXDoc().surfaces();
  for (POSITION pos = groups.GetStartPosition(); pos;) {
    CString key;
    SurfacesLQ* group = nullptr;
    groups.GetNextAssoc(pos, key, group);
    if (!group) continue;
    for (POSITION sp = group->surfaces().GetStartPosition(); sp;) {
      CString name;
      SurfaceLQ* s = nullptr;
      group->surfaces().GetNextAssoc(sp, name, s);
      if (s) visit(*s);
    }
  }
}

// The surface is never dereferenced, so a pointer to one already deleted can be tested. The walk
// cannot be stopped early, hence the result is accumulated. Null gives false.
bool IsJobSurface(const SurfaceLQ* surface) {
  bool found = false;
  if (surface) ForEachJobSurface([&](SurfaceLQ& s) { found = found || &s == surface; });
  return found;
}

void DropGoneSurfaces() {
  // Called for its side effect: it clears the current surface when that is gone.
  CurrentSurface();
  tw::jobdata::ForEachAlignment([](AlignmentLQ& a) {
    if (a.stakeSurface && !IsJobSurface(a.stakeSurface)) a.stakeSurface = nullptr;
  });
}

SurfaceLQ* CurrentSurface() {
  CLindquayApp* app = GetLindquayApp();
  // A reference, so that clearing it below changes the application's field or g_current itself and
  // not a copy.
  SurfaceLQ*& current = app ? app->m_pCurrentSurface : g_current;
  if (current && !IsJobSurface(current)) current = nullptr;  // its surface has gone
  return current;
}

// Stores the pointer unchecked; the next CurrentSurface call clears it if it is not one of the
// job's.
void SetCurrentSurface(SurfaceLQ* surface) {
  CLindquayApp* app = GetLindquayApp();
  (app ? app->m_pCurrentSurface : g_current) = surface;
}

EngineArgs EngineFileArgs(const CString& storeName, const CString& path, std::string* name, std::string* file) {
  // Converted whole with the platform's conversion; too long is refused, never cut.
  const std::string n = storeName.ToAnsi();
  const std::string p = path.ToAnsi();
  // Lengths are measured after conversion, as a character may become more than one byte. A 63-byte
  // name passes and one of 64 is refused. On a refusal neither output is written, and either
  // output may be null when only the check is wanted.
  if (n.size() > 63) return EngineArgs::kNameTooLong;
  // The engine's file calls keep 255 characters of a path.
  if (p.size() > 255 || p.size() >= MAX_PATH) return EngineArgs::kPathTooLong;
  if (name) *name = n;
  if (file) *file = p;
  return EngineArgs::kOk;
}

void InstallSurfaceEngineMessages() {
  // Boxes may come from any thread that called the engine (the stake-out's elevation lookups
  // run on the instruments' threads), so they are shown on the user-interface thread.
  g_engine_hooks.message_box = [](const std::string& text, const std::string& caption) {
    const CString shownText(tw::AnsiToWide(text).c_str());
    const CString shownCaption(tw::AnsiToWide(caption).c_str());
    // The lambda captures its own copies because it runs later, when the engine's strings may no
    // longer exist.
    tw::PostToUiThread([shownText, shownCaption] { ShellShowMessage(shownCaption, shownText); });
  };
}

}  // namespace tw::roads
