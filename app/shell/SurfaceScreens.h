#pragma once
// The surface screens as the shell reaches them: the surface manager, the volume dialog and
// the volume-area tool bar. They live with the road and surface editors (the shell sits below
// them and never includes them): the program installs one object (CLindquayApp::
// SetSurfaceScreens); without it there are none and their switches do nothing.
//
// User-interface thread only.

#include <memory>

#include "tools/base/XGToolbar.h"

class CSurfaceMgrDlg;
class CSurfaceVolumeDlg;

class CSurfaceScreens {
 public:
  virtual ~CSurfaceScreens() = default;
  // Made on first use and kept; null when there are none.
  virtual CSurfaceMgrDlg* SurfaceMgr() { return nullptr; }
  virtual CSurfaceVolumeDlg* SurfaceVolume() { return nullptr; }
  // Shows the surface manager (activated) with its tree brought up to date; false when there
  // is none.
  virtual bool ShowSurfaceManager() { return false; }
  // The volume-area tool bar for UI mode 25, not yet created (the frame creates it from
  // template 2850 along the bottom edge); null when there is none.
  virtual std::unique_ptr<CXGToolbar> MakeSurfaceToolbar() { return nullptr; }
  // The frame has switched to UI mode 25 with the bar as its worker bar.
  virtual void StartSurfaceToolbar(CXGToolbar* bar) { (void)bar; }
  // The job's model was initialised or reset: the surface tree is built anew next time.
  virtual void ModelReset() {}
  // Program exit: the screens go.
  virtual void Free() {}
};
