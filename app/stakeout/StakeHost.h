#pragma once
// What stake-out asks of the landed parts of the program around it: the application's settings
// dialog and current code, the text viewer, the files and the main frame's stake-out mode (the
// main window and its layout, the unit object, the texts, the instrument type, the sounds, the
// wait cursor, the prompts, the store point dialog and the raw observation file are called
// directly, HostCalls.h; the map, its sketch and picks, and the job's points, stake list and
// surface, MapCalls.h and JobCalls.h). The program installs StakeProgramHost (StakeProgram.h);
// tests install a recording double. The default does nothing and answers "none".
// User-interface thread only.

#include "platform/framework/values/CString.h"

class CWnd;

class StakeHost {
 public:
  virtual ~StakeHost() = default;

  // --- the application ---
  // The text viewer: keys 0 only the right key, 1 the report's keys (left 24717, right, and
  // the middle key 2624); answers the command that ended it (1, 2 or 2624).
  virtual int ShowText(const CString& title, const CString& text, int keys) {
    return (void)title, (void)text, (void)keys, 2;
  }
  // The program settings dialog on the stake-out group (its close comes back through the
  // stake-out services' OnSettingsChanged).
  virtual void ShowSettings(int group) { (void)group; }
  virtual void SaveSettings() {}
  // The main frame's stake-out mode (UI mode 7) on or off, showing or hiding the bar.
  virtual void SetStakeMode(int on) { (void)on; }
  virtual void ReturnToMenu() {}
  // The measure bar's current code.
  virtual CString CurrentCode() { return CString(); }

  // --- files ---
  virtual CString JobFolder() { return CString(); }
  // The file browser in the folder with its mode flags (0x02 an existing file, 0x04 a name may be
  // typed, 0x10 an existing file is replaced only after a question); 1 and the path when confirmed.
  virtual int BrowseFile(const CString& title, const CString& folder, int mode, CString* path) {
    return (void)title, (void)folder, (void)mode, (void)path, 0;
  }
  // The report viewer on a comma-separated file (one header row, cells as stored), modally.
  virtual void ShowReport(const CString& path) { (void)path; }
};
