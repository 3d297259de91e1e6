#pragma once
// What the shell asks of the total-station link: the one total-station object, and the loading
// and saving of its profiles with the program settings. The program installs one object
// (CLindquayApp::SetTotalStationServices) that makes the object at start-up; without it these
// defaults answer "none" and the settings file keeps the instrument groups as found.

#include "platform/framework/values/CString.h"

class CControlBar;
class CFrameWnd;
class CWnd;
class T2;

class CTotalStationServices {
 public:
  virtual ~CTotalStationServices() = default;
  // The total-station object; null without one.
  virtual T2* TotalStation() { return nullptr; }
  // Whether the profiles are read and written here (the settings save then drops its kept
  // copies of the instrument groups).
  virtual int OwnsProfiles() { return 0; }
  // Reads the profiles from the settings file after the program settings were loaded.
  virtual void LoadProfiles(const CString& settingsPath) { (void)settingsPath; }
  // Puts the profile groups into the settings cache before the program settings are written.
  virtual void SaveProfiles() {}
  // Disconnects the instrument at exit.
  virtual void Shutdown() {}

  // The keyboard map's questions and the instrument's actions (1-9, 30-37, 39-44): whether the
  // instrument bar exists, whether its measure mode is a one-shot mode, whether the total
  // station is connected; an EDM mode by entry number (1 when the instrument took it); an
  // action run (1 when it was taken).
  virtual int HasInstrumentBar() { return 0; }
  virtual int IsOneShotMode() { return 0; }
  virtual int IsConnected() { return 0; }
  virtual int SetEdmMode(int entry) {
    (void)entry;
    return 0;
  }
  virtual int PerformInstrumentAction(int action) {
    (void)action;
    return 0;
  }
  // The main menu's measure-modes menu; 0 when there is none.
  virtual int ShowMeasureModesMenu() { return 0; }
  // The instrument tool bar, made once by the main frame (owned here); null without one. Whether
  // the frame shows it in a user-interface mode.
  virtual CControlBar* CreateInstrumentBar(CFrameWnd* frame) {
    (void)frame;
    return nullptr;
  }
  virtual int InstrumentBarWanted(int uiMode) {
    (void)uiMode;
    return 0;
  }
  // The bar's buttons made again for the instrument in use (a job's raw file was set up).
  virtual void RebuildInstrumentBar() {}
  // The hand-held laser distance meter: 1 when the instrument in use is one and connected; its
  // last reading (job unit, -99999999.0 none) and device name; the window that gets its
  // readings as the posted "T2_Message" (wParam 0 a distance, 1 a unit change; null ends it).
  virtual int LaserMeterReady() { return 0; }
  virtual double LaserReading(CString* device) {
    (void)device;
    return -99999999.0;
  }
  virtual void SetLaserReceiver(CWnd* window) { (void)window; }
};
