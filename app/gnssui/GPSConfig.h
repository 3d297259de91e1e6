#pragma once
// The GNSS configuration: every GNSS profile of the program in one list, one of them as the
// current profile, the current profile's receiver-table row, and which profile is current for
// each GNSS mode. The profiles live in the program settings file, groups GNSS01, GNSS02 … and
// three keys of INSTRUMENT.
//
// Threads and locks:
//  - The user-interface thread owns the list, the three indexes, the model row and every
//    operation here, except the ones marked otherwise.
//  - m_lock guards the current profile, the list, the last tolerance note and stores into the
//    model row (the tolerance note reads its solution codes from any thread). The pages edit
//    the current profile in place on the user-interface thread: each store into it goes through
//    Edit(), which holds the lock. Other threads (the GNSS manager, the drivers) never read the
//    current profile directly: they take CopyCurrentProfile() (any thread).
//  - The settings cache is single-threaded: LoadProfiles and SaveProfiles run on the
//    user-interface thread only; a save a worker wants is posted to that thread (GnssSeam.h says how).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/gnssui/GPSProfile.h"
#include "app/gnssui/GPSTables.h"
#include "platform/framework/values/CString.h"

class CComboBox;
namespace gnssui {
enum class SecretKeyTrouble;
}
class CLindquayApp;
class CMenu1Dlg;

namespace gnssui {

class CGPSConfig {
 public:
  CGPSConfig();
  virtual ~CGPSConfig();
  CGPSConfig(const CGPSConfig&) = delete;
  CGPSConfig& operator=(const CGPSConfig&) = delete;

  // --- Profiles ---------------------------------------------------------------------------
  // The current profile := a new record (the built-in receiver's variant when the controller
  // has one); the three current indexes := 0.
  void SetDefaults();
  // A newly built record: the table's defaults, the tolerance names, the built-in variant.
  static structProfileG2 NewRecord();
  // Reads the profiles from the settings file at path; a file that does not open leaves them.
  void LoadProfiles(const CString& path);
  // Fills the current profile from one GNSS group of the loaded settings cache.
  void ReadProfile(const CString& group);
  // Puts INSTRUMENT's keys and one group per profile into the settings cache.
  void SaveProfiles();
  // "GNSS" and two digits: the groups SaveProfiles writes (older ones are not kept).
  static bool IsProfileGroup(const CString& group);
  // Registers LoadProfiles and SaveProfiles with the application's settings file.
  void InstallSettings(CLindquayApp& app);
  void AddProfile(const CString& name, int mode);
  void SelectProfile(int index);
  void StoreCurrentProfile();
  // Removes one entry. The current index of the deleted entry's mode stays as it was (the
  // instrument dialog selects again); indexes above the entry move down with the list.
  void DeleteProfile(int index);
  void FreeProfiles();
  // The names of the profiles of mode (item data = list index); selects the mode's current one.
  void FillProfileCombo(CComboBox* combo, int mode);

  int GetProfileCount() const;
  // A copy of one list entry (false outside the list).
  bool GetProfile(int index, structProfileG2& out) const;
  // -1 none; mode 4, 16 or 32.
  int GetCurrentIndex(int mode) const;
  void SetCurrentIndex(int mode, int index);

  // The current profile. Reading on the user-interface thread is safe without the lock; a
  // store into it goes through Edit, and any other thread takes a copy.
  const structProfileG2& Current() const { return m_profile; }
  void Edit(const std::function<void(structProfileG2&)>& change);
  structProfileG2 CopyCurrentProfile() const;

  // --- The receiver and antenna tables -----------------------------------------------------
  static uint32_t GetMake(uint32_t code) { return gnssui::GetMake(code); }
  // A row's mode mask with this run's override (NMEA rows offered for references in debug view).
  uint32_t ModeMaskOf(const G2ReceiverModel& row) const;
  int IsMakeAvailable(int mode, uint32_t make) const;
  // The rows that fit the mode and the make (item data = code); selects the profile's model.
  void FillModelCombo(CComboBox* combo, int mode, uint32_t make);
  void LoadReceiverModelRow(uint32_t code);
  void LoadReceiverModel();
  // The row of the current model (an empty row when the code is not in the table).
  const G2ReceiverModel& Model() const { return m_model; }
  const G2Antenna* FindAntenna() const;
  // Chooses an antenna row for the current profile (the offsets of every row but row 0).
  void ChooseAntenna(const G2Antenna& row);
  double GetAntennaHeight(int kind) const;
  static double AntennaHeight(const structProfileG2& p, int kind);

  // --- The configuration menu (user-interface thread) --------------------------------------
  // Forces the current profile's choices into what its receiver model can do.
  void ValidateProfile();
  // An item of the configuration menu: its text, value (the action) and icon.
  struct MenuItem {
    CString text;
    int value;
    int image;
  };
  // The items the menu offers for the current profile, connection, debug view.
  std::vector<MenuItem> ConfigurationMenuItems();
  // Gives a menu dialog the menu's title, help page and the items of the pages this build has.
  void BuildConfigurationMenu(CMenu1Dlg& menu);
  // Runs the menu until the surveyor leaves it.
  void ShowConfigurationMenu();
  // Runs one item's action (administrator-only items check the mode); false: leave the menu.
  bool RunMenuItem(int value);
  // The choice of the active tolerance mode.
  void SelectToleranceMode();
  // The pages, each modal; the launchers validate and save as the menu does.
  virtual void ShowSensorPage();
  virtual void ShowAntennaPage(int mode = 0);
  virtual void ShowAutoRecordPage();
  // The tolerance mode k (0..2); afterwards a connected receiver takes the profile again.
  virtual void ShowRoverPage(int k);
  virtual void ShowReferencePage();
  // The correction link page, validated before and after, then saved.
  virtual void ShowLinkPage();
  // The modem and data source of the correction link (its caller saves).
  virtual void ShowModemPage();
  // The radio page for a correction mode (4, 32, 256, 512; 0x800 the L-band channel list).
  virtual void ShowRadioPage(int kind);
  // Pages this build has (the menu offers only those).
  virtual bool HasPage(int menuValue) const;
  // Saves the program settings (and with them the profiles). Tests count the saves.
  void SetSaver(std::function<void()> saver) { m_save = std::move(saver); }
  void SaveSettings();

  // --- Tolerance notes (the raw writer compares against the last one) ---------------------
  CString GetLastToleranceNote() const;
  void SetLastToleranceNote(const CString& note);
  void ClearToleranceNotes();
  // The solution code the notes give for a solution-type bit (the receiver row's own codes for
  // its special services); empty for any other.
  CString SolutionCodeText(int solution) const;
  // The note of the active tolerance mode of the current profile (any thread).
  CString BuildToleranceNote() const;
  // Writes the note through the note writer when it differs from the last one written; 1 when
  // written. Both threads call it; the last note is kept under the lock.
  int WriteToleranceNote();
  // The raw file's note record (1 written) and metres to the job's length unit.
  void SetNoteWriter(std::function<int(const CString&)> writer) { m_noteWriter = std::move(writer); }
  void SetLengthToJob(std::function<double(double)> convert) { m_lengthToJob = std::move(convert); }

  // Whether a password or PIN typed now can be stored at the next save (the secrets' key can
  // be used); when it cannot, message says so, why, and how to mend it.
  bool CanStoreNewSecrets(CString& message) const;

  // --- What the configuration needs of the program around it -----------------------------
  // Traces (a key that was refused; never a value). Default: standard error.
  void SetTraceSink(std::function<void(const CString&)> sink) { m_trace = std::move(sink); }
  // Called after the current profile or its model row changed (the GNSS manager's copy).
  void SetChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

 private:
  void Trace(const CString& text) const;
  // Tells the surveyor, on screen, why the secrets' key was refused and how to mend it.
  void TellKeyRefused(SecretKeyTrouble trouble) const;
  // Why the key was refused and how to mend it, in the surveyor's words.
  static void KeyTroubleTexts(SecretKeyTrouble trouble, CString& why, CString& mend);
  void Changed() const {
    if (m_changed) m_changed();
  }
  int ModeSlot(int mode) const;

  // The stored forms of secrets that could not be read (their key refused, say), by profile
  // and key: a save writes each back as it was while its field stays empty, so that a refused
  // key never erases what it protects (m_lock). Filled while a profile is read.
  using UnreadSecrets = std::vector<std::pair<CString, std::string>>;
  std::map<const structProfileG2*, UnreadSecrets> m_unreadSecrets;
  UnreadSecrets m_reading;

  mutable std::mutex m_lock;
  std::mutex m_noteLock;  // one tolerance note written at a time
  CString m_lastToleranceNote;
  G2ReceiverModel m_model;
  structProfileG2 m_profile;
  std::vector<std::unique_ptr<structProfileG2>> m_profiles;
  int m_index[3] = {-1, -1, -1};  // demo, rover, reference
  bool m_nmeaForReference = false;
  std::function<void(const CString&)> m_trace;
  std::function<void()> m_changed;
  std::function<void()> m_save;
  std::function<int(const CString&)> m_noteWriter;
  std::function<double(double)> m_lengthToJob;
};

}  // namespace gnssui
