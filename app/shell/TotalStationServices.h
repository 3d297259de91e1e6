#pragma once
// What the shell asks of the total-station link: the one total-station object, and the loading
// and saving of its profiles with the program settings. The program installs one object
// (CLindquayApp::SetTotalStationServices) that makes the object at start-up; until then these
// defaults answer "none" and the settings file keeps the instrument groups as found.

#include "platform/framework/values/CString.h"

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
};
