#pragma once
// What the GNSS configuration needs of the receiver interface: the manager (connect,
// disconnect, solution names), the connected receiver's driver (its tasks, the profile it
// applies, the correction link it runs) and the port's Bluetooth device search. The program
// installs one object over its GNSS manager (SetGnssSeam); without it (tests that install
// none) the defaults answer "no receiver": nothing is connected, nothing starts, a search finds
// nothing.
//
// Threads: every operation is called on the user-interface thread. A page never touches a
// record it handed to a task while StartTask runs. A save a worker asks for is posted to the
// user-interface thread, where the settings cache lives: the baud rate a driver's automatic
// search found goes from its task through the GNSS manager's services (PostToUi, then
// StoreFoundBaud, which calls StoreFoundBaud of GPSConfigBridge.h); a save by itself is posted
// by the manager's host.

#include <cstdint>
#include <functional>

#include "app/gnss/G2Data.h"
#include "app/gnss/G2Radio.h"
#include "platform/framework/values/CString.h"

class CWnd;

namespace gnssui {

// A Bluetooth device the search found.
struct BluetoothDevice {
  CString name;
  unsigned long long address = 0;
  CString pin;
};

class GnssSeam {
 public:
  virtual ~GnssSeam() = default;

  // --- The manager ---------------------------------------------------------------------------
  virtual int IsConnected() { return 0; }
  // 1 connected; failures are reported by the manager itself.
  virtual int ConnectReceiver() { return 0; }
  virtual int DisconnectReceiver(int powerOff) { return (void)powerOff, 1; }
  virtual CString GetSolutionTypeText(int type, int forLists) { return (void)type, (void)forLists, CString(); }
  // Whether a driver exists (a receiver is being or was connected).
  virtual int HasDriver() { return 0; }

  // --- The driver (each 0 without one) --------------------------------------------------------
  // Runs one driver task behind the wait dialog; 1 when it succeeded.
  virtual int StartTask(int code) { return (void)code, 0; }
  virtual int ApplyProfile() { return 0; }
  virtual int SetAntennaHeight() { return 0; }
  virtual int StartLBand() { return 0; }
  // The L-band channel list's exchange: request 3 reads the receiver's satellites into the
  // record (and the satellite it uses into the profile), 4 writes the profile's choice; 1 when it
  // succeeded. It runs on the calling thread and returns when the receiver has answered.
  virtual int StartLBandRecord(int request, G2RadioInfo* record) { return (void)request, (void)record, 0; }
  virtual int SetMountpoint(const char* mountpoint, int format, int sendNmea) {
    return (void)mountpoint, (void)format, (void)sendNmea, 0;
  }
  virtual int ConfirmSourcetable() { return 0; }
  // The correction link the driver was asked for and runs.
  virtual int LinkKind() { return 0; }
  virtual void SetLink(int kind, void* arg) { (void)kind, (void)arg; }
  virtual int LinkActive() { return 0; }
  virtual void ClearLinkActive() {}
  virtual int ReferenceSet() { return 0; }
  virtual int SourcetableArg() { return 0; }
  virtual void SetSourcetableArg(int value) { (void)value; }
  // The caster's table from the newest published record; 0 without a driver.
  virtual int GetSourcetable(G2DataNTRIPSourcetable& table) { return (void)table, 0; }

  // --- Measuring ----------------------------------------------------------------------------
  // A copy of the newest published record; 0 when there is none.
  virtual int GetLatestData(G2Data& out) { return (void)out, 0; }
  // 1 static (while a point is measured), 0 dynamic.
  virtual void SetDynamics(int staticMode) { (void)staticMode; }
  virtual int IsRawLogging() { return 0; }
  // kind 0 start of a point, 1 stored, 2 abandoned.
  virtual void AnnotateRawLog(int kind, const CString& name, const CString& code) {
    (void)kind, (void)name, (void)code;
  }
  // The manager posts "G2_Message" to the window while on is 1.
  virtual void SetMeasureForwarding(CWnd* window, int on) { (void)window, (void)on; }
  // Continuous recording with the converter's auto-record rule.
  virtual void SetAutoRecord(int on) { (void)on; }
  // The program's settings "GPSAutoStats", "GPSAutoStore" and "GPSOnPOZTagging".
  virtual int AutoStats() { return 0; }
  virtual int AutoStore() { return 0; }
  virtual int PozTagging() { return 0; }
  virtual unsigned GetGpsWeek(int64_t time) { return (void)time, 0u; }
  virtual double GetGpsSecondsOfWeek(int64_t time) { return (void)time, 0.0; }

  // --- Reference set-up (each 0 without a driver) ---------------------------------------------
  // Rover without corrections (format -1), and the correction link stopped.
  virtual int SetRover(int format) { return (void)format, 0; }
  virtual int StopLink() { return 0; }
  // The manager posts "G2_Message" to the window after each new epoch while on is 1.
  virtual void SetReferenceForwarding(CWnd* window, int on) { (void)window, (void)on; }
  // Raises the driver's flag that the base position has been set.
  virtual void SetReferencePositionSet() {}

  // --- Tolerances --------------------------------------------------------------------------
  // The largest correction age (s) a tolerance test accepts (the program's setting).
  virtual double MaxCorrectionAge() { return 5.0; }
  // The six L-band station identifiers the receiver tracked with this fix (the record's L-band
  // part, unused places 0); 0 when the receiver has not reported them (the L-band station test
  // is then left out).
  virtual int GetTrackedLBandStations(const G2Data& fix, int ids[6]) {
    if (fix.LBand.TrackedStationCount < 0) return 0;
    for (int i = 0; i < 6; ++i) ids[i] = fix.LBand.TrackedStations[i];
    return 1;
  }

  // --- Status dialogs (each 0 without a driver) --------------------------------------------
  // Ask the receiver for fresh information; the answer reaches a later published record.
  virtual int RequestHardwareInfo() { return 0; }
  virtual int RequestCorrectionInfo() { return 0; }
  virtual int RequestSatelliteInfo() { return 0; }
  // What the driver reports of the correction link: 1 format, 2 counter, 4 age, 8 link quality,
  // 16 status, 32 reference station, 64 reference position.
  virtual int GetCapabilities() { return 0; }
  virtual int SupportsGlonass() { return 0; }
  virtual int SetGlonass(int on) { return (void)on, 0; }
  // The driver's GLONASS state (1 on) and elevation mask (whole degrees).
  virtual int GlonassOn() { return 0; }
  virtual int ElevationMask() { return 0; }
  // The receiver's periodic position output.
  virtual int StartOutput() { return 0; }
  virtual int StopOutput() { return 0; }
  // Once when the sky plot has opened.
  virtual void OnSkyPlotOpened() {}

  // --- Receiver logging (each 0 without a driver) ---------------------------------------------
  // The file list and the memory state reach a later published record (its file list).
  virtual int RequestFileList() { return 0; }
  virtual int RequestMemoryInfo() { return 0; }
  // 1 when the receiver answered; the buffer (size bytes) holds the name of the file it records,
  // empty when it records none.
  virtual int QueryLogFile(char* buffer, int size) { return (void)buffer, (void)size, 0; }
  // "*" deletes every file.
  virtual int DeleteFile(const char* name) { return (void)name, 0; }
  // Start and stop recording, with the raw file's notes.
  virtual int StartRawLogging(const CString& name, int rateMs) { return (void)name, (void)rateMs, 0; }
  virtual int StopRawLogging(const CString& name) { return (void)name, 0; }

  // --- The terminal --------------------------------------------------------------------------
  // From Begin to End the port is the terminal's: the periodic output is stopped, network
  // corrections are dropped, the port reads text lines and every received block goes to receive
  // (on the driver's thread) instead of the driver. End gives everything back and restarts the
  // output. 1 when a driver took the port.
  virtual int BeginTerminal(std::function<void(const char*, int)> receive) { return (void)receive, 0; }
  virtual void EndTerminal() {}
  // One write to the receiver's port; 1 written.
  virtual int SendData(const char* bytes, int length) { return (void)bytes, (void)length, 0; }

  // --- The port ---------------------------------------------------------------------------------
  // Inquiry, device list and PIN question; 1 with the chosen device.
  virtual int SelectBluetoothDevice(int inquiry, BluetoothDevice& device) { return (void)inquiry, (void)device, 0; }

  // --- Threads ----------------------------------------------------------------------------------
  virtual void PostToUi(std::function<void()> job) { job(); }
};

// The installed seam, or the default one. The seam must outlive its use; null restores the
// default.
GnssSeam& TheGnssSeam();
void SetGnssSeam(GnssSeam* seam);

}  // namespace gnssui
