#pragma once
// The program's total station as station setup, measuring and their dialogs use it, and the
// instrument tool bar as they switch it.
//
// tw::measure::instrument: the total-station object (app/totalstation's T2, below this module,
// the application's one: App()->GetT2()), kept to its public operations; each answers as no
// instrument (0, kNull, an empty text) and does nothing while there is none.
//
// tw::measure::instrumentbar: the instrument tool bar (the total-station link's
// CT2DialogBar, below this module, made by the main frame through the application's
// total-station services). Each does nothing (and answers 0) while there is no bar window.
// User-interface thread only.

#include "app/measure/MeasureSeams.h"

class CWnd;

namespace tw::measure::instrument {

int IsConnected();
int Connect();
void Disconnect();
// Reduces the observation from the station into out (easting, northing, elevation, with the
// scale factor); 0 when it cannot.
int CalcPoint(const TSObservation& obs, const StationCopy& station, PNT* out);
// Heights by kind: 1 prism, 2 reflectorless, 3 temporary, 4 instrument height; metres.
double GetTargetHeight(int kind);
void SetTargetHeight(double metres, int kind);
int TargetKind();  // 1 without an instrument
void SetTargetKind(int kind);
int IsReflectorlessMode();
int ReadAngles(TSObservation& obs);
// Setting the horizontal circle, on a connected model whose table has the command.
int CanSetHorizontalAngle();
int SetHorizontalAngle(double degrees);
int PrismLocked();
void SetLock(int on);
void SearchPrism();
// The robotic model in its remote-control link (model 0x20001, the profile's radio connection 3)
// keeps its lock through the backsight shot.
int KeepsLockOnBacksight();
// Which prism constant applies to the next reading: 1 foresight, 2 backsight (the instrument's
// current target kind).
void SetPrismTarget(int target);
// Tolerances of the profile: 4 horizontal, 5 vertical angle (seconds), 6 distance.
double GetTolerance(int kind);
CString ProfileName();
CString ModelName();
void SelectDemoModel();
// The laser distance meter: whether the model is one, the last reading (job unit) and its
// device text, and the window that gets its readings as the posted "T2_Message" (null ends
// the wait).
int IsLaserMeter();
double LaserDistance();
CString LaserDevice();
void SetLaserReceiver(CWnd* window);
// Profiles: names, the current one (-1 without an instrument), and their management.
int ProfileCount();
CString ProfileAt(int index);
int CurrentProfile();
void SelectProfile(int index);
void AddProfile(const CString& name);
void DeleteProfile(int index);
// The configuration menu of the current profile; the settings are saved afterwards.
void ShowConfiguration();
// Motorised instruments: turning to angles and searching the prism; the profile's
// prism-search mode (one bit), set keeping the other search settings; the model's code.
int CanTurn();
int CanSearch();
int TurnTo(double hz, double zenith);
int SearchMode();
void SetSearchMode(int mode);
unsigned ModelCode();
// 1 when the spreads (seconds, seconds, job unit) are within the profile's tolerances or the
// surveyor accepts them (1 without an instrument).
int CheckTolerances(const CString& title, double hzSeconds, double vSeconds, double distance);

}  // namespace tw::measure::instrument

namespace tw::measure::instrumentbar {

// The bar's measure mode, its keys shown again.
void SetMode(int mode);
// Back to the last persistent measure mode (0-2, 7-9, 31), its keys shown again.
void ReturnToPersistentMode();
// 1 while the bar's tracking key is pressed: new points centre the map.
int IsMapFollow();
// The keys made again for the instrument type.
void RebuildButtons(int instrumentType);
// What the angle-offset modes (5, 6) measure next: 16 angles only, 20 angles and distance.
void SetAngleOffsetMeasureKind(int kind);
// Starts a measurement in the current mode, from the bar's own queue (its measure command).
void PostMeasure();
// Shows the keys' states again (what a mode's tool chose changed them).
void UpdateKeys();

}  // namespace tw::measure::instrumentbar
