#pragma once
// What stake-out asks of the application below it, called directly: the main window and its
// layout, the unit object, the program's texts, the instrument type, the sounds, the wait
// cursor, the prompts, the store point dialog, the raw observation file's stake records and the
// survey state they are made from. Without an application there is no window, unit object or
// state, the layout is upright, the instrument type is 0 and nothing sounds; without a raw file
// nothing is written (the writers answer 0); the prompts and the store point dialog then have no
// parent window.
//
// User-interface thread only.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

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
