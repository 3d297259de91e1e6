#pragma once
// What stake-out asks of the application below it, called directly: the main window and its
// layout, the unit object, the program's texts, the instrument type, the sounds, the wait
// cursor, the prompts, the store point dialog, the text viewer, the program settings dialog, the
// main frame's stake-out mode and its return to the menus, the current code, the job folder, the
// file browser, the report viewer, the raw observation file's stake records and the survey
// state they are made from. Without an application there is no window, unit object or state,
// the layout is upright, the instrument type is 0, nothing sounds, the settings are neither
// shown nor saved, the code and the job folder are empty; without a main frame the stake-out
// mode and the return to the menus do nothing; without a raw file nothing is written (the
// writers answer 0); the prompts, the store point dialog, the text viewer, the file browser and
// the report viewer then have no parent window.
//
// User-interface thread only.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CStakeBar;
class CSurveyUtility;
class CWnd;

namespace tw::stakeout::host {

// --- the application ---
// The window the stake bar and the stake screens belong to (the main frame); none without one.
CWnd* MainWindow();
// 1 when the screen is wider than high (the screens take their landscape layout); 0 without an
// application.
int IsLandscape();
// The application's unit object (the job's units and formats); null without an application.
CSurveyUtility* Unit();
// The program's text of that number.
CString Text(int id);
// The application's instrument type (2 a total station, 4 a GNSS receiver ...); 0 without an
// application.
int InstrumentType();
// The application's sound of the kind (5 on the target, 6 off it).
void PlaySound(int kind);
// The application's wait cursor, shown and taken away in pairs.
void SetWaitCursor(int on);
// A yes/no question with its title over the main frame: 1 for yes.
int AskYesNo(const CString& title, const CString& text);
// A one-key message with its title.
void ShowMessage(const CString& title, const CString& text);

// The store point dialog on the main frame: 1 stored (the record then holds the stored point),
// else 2.
int StorePointDialog(PNT* record, unsigned flags, TSObservation* obs);

// The text viewer: keys 0 only the right key, 1 the report's keys (left 24717, right, and the
// middle key 24716); answers the command that ended it (1, 2 or 2624).
int ShowText(const CString& title, const CString& text, int keys);
// The program settings dialog on a group (its close comes back
// through the stake-out services' OnSettingsChanged), and the settings' save.
void ShowSettings(int group);
void SaveSettings();
// The main frame's stake-out mode (UI mode 7) on or off, showing or hiding the stake bar; off
// puts back the mode it came from (the map, 3, when it was on already) and the model's own
// colours and labels.
void SetStakeMode(int on, CStakeBar& bar);
// The menus come back when the stake screen was started from them (their return flag, posted
// to the main frame); started on the map, the map stays.
void ReturnToMenu();
// The measure tool bar's current code; empty without the bar.
CString CurrentCode();

// --- files ---
// The open job's folder.
CString JobFolder();
// The file browser in the folder with its mode flags (0x02 an existing file, 0x04 a name may be
// typed, 0x10 an existing file is replaced only after a question); 1 and the path when confirmed.
int BrowseFile(const CString& title, const CString& folder, int mode, CString* path);
// The report viewer on a comma-separated file (one header row, cells as stored), modally.
void ShowReport(const CString& path);

// --- the raw observation file ---
// The application's survey state (its stake record); null without an application.
TSC_STAT* State();
// The stake's detail records of the kind (from State()).
int WriteOffsetDetails(int kind);
int WriteStake(const PNT* occupied, const PNT* staked, const TSObservation& obs);
int WriteOccupyBacksight(const PNT& occupied, const PNT* backsight, double azimuth, const TSObservation& obs);
// The cut sheet of the raw file's stake records of the kind (1: staked points) into the report
// file; 0 when nothing was written (no raw file, not writable, no records).
int MakeCutSheet(const CString& report, int kind);

}  // namespace tw::stakeout::host
