#pragma once
// What the GNSS manager needs of the windows and the job around it: the coordinate converter,
// the instrument and observation tool bars, the map, the point store and raw file, the sounds
// and the GNSS dialogs of the configuration. The program installs one object (G2::SetServices);
// without it the defaults answer: nothing is shown or stored, a question is answered
// "cancelled", a conversion fails.
//
// Threads: the operations marked "manager thread" are called on the GNSS manager's thread
// (they must be safe there: the map and the converter take their own locks); the others on the
// user-interface thread. PostToUi hands a job to the user-interface thread.

#include <functional>

#include "app/gnss/G2Data.h"
#include "platform/framework/values/CString.h"

class G2Services {
 public:
  virtual ~G2Services() = default;

  // --- The converter (manager thread and user-interface thread) -------------------------------
  virtual int SetMappingDirectory(const CString& caption) { return (void)caption, 0; }
  virtual int LoadJobSystem(int ask) { return (void)ask, 1; }
  // 1 converted, 2 outside the system's range, 4 failed or busy.
  virtual int LlhToGrid(double latitude, double longitude, double height, double* northing, double* easting,
                        double* elevation) {
    (void)latitude, (void)longitude, (void)height, (void)northing, (void)easting, (void)elevation;
    return 4;
  }
  virtual CString GetConverterError() { return CString(); }
  // 1 record now (grid position given), 4 not now.
  virtual int CheckAutoRecord(const G2Data& data, double* northing, double* easting, double* elevation) {
    (void)data, (void)northing, (void)easting, (void)elevation;
    return 4;
  }

  // --- Units and the local transformation -----------------------------------------------------
  virtual double MetresToDisplay(double metres) { return metres; }
  virtual double DisplayToMetres(double length) { return length; }
  virtual void Transform(double* easting, double* northing, double* elevation) {
    (void)easting, (void)northing, (void)elevation;
  }

  // --- Tool bars and map (manager thread unless said) ------------------------------------------
  // A prompt on the user-interface thread; flag 1: afterwards the coordinate-system dialog.
  virtual void ShowToolbarMessage(const CString& title, const CString& text, int flag) {
    (void)title, (void)text, (void)flag;
  }
  virtual void RebuildToolbarButtons() {}                            // user-interface thread
  virtual void SetObservationPage(int page) { (void)page; }          // user-interface thread
  virtual void ShowGnssPosition(const G2Data& data) { (void)data; }  // user-interface thread
  virtual void UpdateLivePosition(double northing, double easting, double elevation, double speed, double course) {
    (void)northing, (void)easting, (void)elevation, (void)speed, (void)course;
  }
  virtual void CenterOnPoint(double northing, double easting, double elevation) {
    (void)northing, (void)easting, (void)elevation;
  }
  virtual void UpdateMap() {}

  // --- Recording a point (user-interface thread) -----------------------------------------------
  virtual CString GetNextPointId() { return L"1"; }
  virtual void SetNextPointId(const CString& id) { (void)id; }
  virtual CString GetCurrentCode() { return CString(); }
  virtual int CurrentFeatureIsSurface() { return 0; }
  virtual int GetLineworkMode() { return 0; }
  virtual void SetLineworkMode(int mode) { (void)mode; }
  // Stores the point (overwriting allowed, role measured, the DTM attribute, the linework
  // mode, with undo); 1 stored.
  virtual int StorePoint(const CString& name, const CString& code, double easting, double northing, double elevation,
                         int dtmAttribute, int lineworkMode) {
    (void)name, (void)code, (void)easting, (void)northing, (void)elevation, (void)dtmAttribute, (void)lineworkMode;
    return 0;
  }
  // The GNSS rover record of the raw file for the stored point.
  virtual void WriteGnssRover(const CString& name, const G2Data& data, double l1Height, double measuredHeight) {
    (void)name, (void)data, (void)l1Height, (void)measuredHeight;
  }
  // Adds the point to the current figure; 1 when a figure took it.
  virtual int AddToFigure(const CString& name, int lineworkMode) { return (void)name, (void)lineworkMode, 0; }
  virtual void PlaySound(int kind) { (void)kind; }

  // --- Dialogs (user-interface thread) ---------------------------------------------------------
  virtual int AskYesNo(const CString& title, const CString& question) { return (void)title, (void)question, 0; }
  virtual void ShowNotice(const CString& title, const CString& text) { (void)title, (void)text; }
  virtual void RunRawLoggingDialog() {}
  virtual void ShowLinkPage() {}

  // --- The GNSS dialogs of the task menu and the measure button (user-interface thread) -------
  virtual void ShowConfigurationMenu() {}
  virtual void RunSensorInfoDialog() {}
  // The correction-link information for a correction mode (0x800: the L-band link).
  virtual void RunLinkInfoDialog(int correctionMode) { (void)correctionMode; }
  virtual void RunDatumInfoDialog() {}
  // The antenna page (mode 1: from the task menu), then the profile's own check.
  virtual void RunAntennaPage(int mode) { (void)mode; }
  virtual void ValidateProfile() {}
  virtual void SelectToleranceMode() {}
  virtual void RunNtripDialog() {}
  virtual void ShowRadioPage(int kind) { (void)kind; }
  virtual void RunTerminalDialog() {}
  // The instrument type and profile dialog, when no receiver delivers data.
  virtual void RunInstrumentProfileDialog() {}
  // The GNSS measure dialog, modal, with the value the measure button passed on.
  virtual void RunMeasureDialog(int value) { (void)value; }
  // The reference set-up dialogs, modeless and made once: known position, or the autonomous
  // position with (1) or without (0) the averaging controls.
  virtual void StartReferenceKnown() {}
  virtual void StartReferenceAuto(int averaging) { (void)averaging; }
  // A job point picked in geodetic mode: latitude and longitude in degrees, the ellipsoidal
  // height and the three standard deviations (north, east, height) in the display unit; 1 picked.
  virtual int PickGeodeticPoint(const CString& prompt, double* latitude, double* longitude, double* height,
                                double sigmas[3]) {
    (void)prompt, (void)latitude, (void)longitude, (void)height, (void)sigmas;
    return 0;
  }
  // The rate the automatic baud search found: the saved profile takes it and the settings are
  // written. The manager posts it here from the driver's task.
  virtual void StoreFoundBaud(int baud) { (void)baud; }
  // The Bluetooth device the user chose when connecting: the saved profile takes it.
  virtual void StoreBluetoothDevice(const CString& name, const CString& address, const CString& pin) {
    (void)name, (void)address, (void)pin;
  }
  // A link start's correction-port rate and flow control, the same way.
  virtual void StoreCorrectionPort(int baud, int flow) { (void)baud, (void)flow; }
  // The position button of the instrument tool bar, and the map overlay it clears.
  virtual void CheckPositionButton(int checked) { (void)checked; }
  virtual void ClearOverlay() {}

  // Runs the job on the user-interface thread (default: at once, on the calling thread).
  virtual void PostToUi(std::function<void()> job) { job(); }
};
