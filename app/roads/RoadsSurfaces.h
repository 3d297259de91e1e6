#pragma once
// The program's surface screens (the surface manager and the volume dialog, each made on first
// use and kept), the application's current surface, and the conversions of names and paths for
// the surface engine's file calls.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/shell/SurfaceScreens.h"
#include "platform/framework/values/CString.h"

class CXGDialog;
class SurfaceLQ;

namespace tw::roads {

// The screens the program installs in the application (CLindquayApp::SetSurfaceScreens).
class RoadsSurfaceScreens : public CSurfaceScreens {
 public:
  RoadsSurfaceScreens();
  ~RoadsSurfaceScreens() override;
  CSurfaceMgrDlg* SurfaceMgr() override;
  CSurfaceVolumeDlg* SurfaceVolume() override;
  bool ShowSurfaceManager() override;
  std::unique_ptr<CXGToolbar> MakeSurfaceToolbar() override;
  void StartSurfaceToolbar(CXGToolbar* bar) override;
  void ModelReset() override;
  void Free() override;

 private:
  std::unique_ptr<CSurfaceMgrDlg> m_pMgr;
  std::unique_ptr<CSurfaceVolumeDlg> m_pVolume;
};

// The application's screens, or, without an application (tests), screens of this module.
CSurfaceScreens& SurfaceScreens();
CSurfaceMgrDlg* SurfaceManager();
CSurfaceVolumeDlg* VolumeDialog();
void ShowSurfaceManager();
// Shows the volume dialog in place of the screen it was opened from.
void ShowVolumeDialog(CXGDialog* from);
// Back to the main menu (command 2589 to the main frame).
void ReturnToMenu();

// The current surface; null when none or when it is no longer one of the job's surfaces.
SurfaceLQ* CurrentSurface();
void SetCurrentSurface(SurfaceLQ* surface);
// Every surface of every surface group of the job, in map order.
void ForEachJobSurface(const std::function<void(SurfaceLQ&)>& visit);
// The current surface and the alignments' chosen surfaces drop surfaces that are no longer the
// job's.
void DropGoneSurfaces();

// The surface engine's message boxes (a volume refused, a surface to load first) shown to the
// surveyor as the program's messages, on the user-interface thread after the engine call that
// raised them; the program installs this once at start-up.
void InstallSurfaceEngineMessages();
// Whether the surface is one of the document's surfaces (compared by address only).
bool IsJobSurface(const SurfaceLQ* surface);

// The storage name and the path as the surface engine's file calls take them.
enum class EngineArgs { kOk, kNameTooLong, kPathTooLong };
EngineArgs EngineFileArgs(const CString& storeName, const CString& path, std::string* name, std::string* file);

}  // namespace tw::roads
