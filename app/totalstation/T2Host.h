#pragma once
// What the total-station object needs of the rest of the program, as one small interface: the
// program hands the object an implementation that reaches the shell, the station setup, the
// raw file, the map and the dialogs; tests hand it a fake that answers from a script. The
// defaults are inert (no station, job unit metres, every question answered no).
//
// Threads: the methods marked "any thread" are called from the receive and status threads and
// must only post to the user-interface thread; the others run on the user-interface thread.

#include <string>

#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

// A copy of the current station setup, taken when it is needed (never a pointer into it).
struct T2Station {
  PNT occupied{};
  PNT backsight{};
  double backsightAzimuth = -99999999.0;  // degrees
  double backsightHz = -99999999.0;       // horizontal circle reading of the backsight, degrees
  double instrumentHeight = -99999999.0;  // job unit
  bool occupiedSet = false, heightSet = false, backsightObserved = false;
  bool Ready() const { return occupiedSet && heightSet && backsightObserved; }
};

class T2Host {
 public:
  virtual ~T2Host() = default;

  // The application's instrument type (2, 3 total station; 3 manual entry).
  virtual int InstrumentType() { return 2; }
  virtual void SetInstrumentType(int) {}
  // Length conversions between metres and the job's unit.
  virtual double MetresToJob(double metres) { return metres; }
  virtual double JobToMetres(double value) { return value; }
  // A copy of the survey manager's station setup; false when there is none. Any thread.
  virtual bool CurrentStation(T2Station&) { return false; }
  // Resource text by id; empty when the language library has none.
  virtual std::wstring Text(int) { return {}; }

  // Dialogs (user-interface thread).
  virtual int AskYesNo(const std::wstring& /*title*/, const std::wstring& /*text*/) { return 0; }
  virtual void Notice(int /*titleId*/, int /*textId*/, const wchar_t* /*helpPage*/) {}
  // The manual observation of a manual instrument: 1 with the values filled, 0 cancelled.
  virtual int ManualObservation(int /*kind*/, TSObservation&) { return 0; }

  // Progress windows (0 the first, 1 the second): shown with a title, a text and a range of
  // steps; Step advances one and lets messages through; Cancelled is 1 once the user pressed
  // its cancel key (whose caption cancelText names when not empty).
  virtual void ProgressShow(int /*window*/, const std::wstring& /*title*/, const std::wstring& /*text*/,
                            int /*range*/) {}
  virtual void ProgressText(int /*window*/, const std::wstring& /*text*/) {}
  virtual void ProgressCancelText(int /*window*/, const std::wstring& /*cancelText*/) {}
  virtual void ProgressStep(int /*window*/) {}
  virtual int ProgressCancelled(int /*window*/) { return 0; }
  virtual void ProgressHide(int /*window*/) {}
  // The electronic-level dialog, modal, after a connect to an instrument that reads its tilt.
  virtual void ShowLevelDialog() {}
  // The search settings page, modal: 1 when it ended with OK.
  virtual int ShowSearchPage() { return 0; }
  // The controller's model (0 unknown) and the power step of its built-in radio: 1 when the
  // radio was powered. By default nothing powers a radio: the step fails.
  virtual int ControllerModel() { return 0; }
  virtual int PowerControllerRadio(int /*controllerModel*/, int /*firstPort*/) { return 0; }
  // Writes the program settings file with every profile (after a Bluetooth device was chosen).
  virtual void SaveSettings() {}
  // Where the port's trace goes and whether it is written (the program's trace setting); read
  // at every connect.
  virtual bool TraceFile(std::wstring& /*path*/) { return false; }

  // A message with an OK button.
  virtual void Message(const std::wstring& /*title*/, const std::wstring& /*text*/) {}
  // An angle in degrees as the job shows it.
  virtual std::wstring FormatAngle(double degrees) { return std::to_wstring(degrees); }

  // Notes in the raw observation file.
  virtual void WriteRawNote(const std::wstring&) {}
  virtual void WritePpmNoteIfChanged() {}

  // Posted to the user-interface thread (any thread; coalescing is the host's).
  virtual void PostToolbarRefresh() {}  // window message 3 to the instrument tool bar
  virtual void PostMeasureKey() {}      // WM_COMMAND 2587: the instrument's measure key
  virtual void PostLevelUpdate() {}     // "T2_Message" to the level window
  virtual void PostDistoReading(int /*kind*/) {}
  // The survey state's last observation.
  virtual void PostLastObservation(const TSObservation&) {}
  // Current and last kept observation to the observation and stake-out bars.
  virtual void PostObservation(const TSObservation& /*current*/, const TSObservation& /*lastKept*/) {}
  // Live position (northing, easting, elevation, speed m/s, course degrees) and follow.
  virtual void PostLivePosition(double, double, double, double, double, bool /*follow*/) {}
  virtual void PostClearNavigation() {}
  // The line to the instrument went (its device closed): the surveyor is told.
  virtual void PostLinkLost() {}
  // 1 when the station setup is ready with the backsight observed.
  virtual int IsStationReady() {
    T2Station s;
    return CurrentStation(s) && s.Ready() ? 1 : 0;
  }
};
