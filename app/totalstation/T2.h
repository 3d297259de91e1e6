#pragma once
// The total-station object: one instrument on its port, driven by the copy of its row of the
// model table. Commands go out through SendCommand (serialised by the named, process-wide,
// recursive mutex "MutexForSendingData", which the GNSS manager shares) and wait for
// "TSResponse", which the receive thread sets when the model's reply parser recognises the
// answer to the pending command.
//
// Threads and locks:
// - m_lock guards the model copy (parsers edit it), the reply record except its streamed
//   triple, and the last command. Parsers run under it on the receive thread; the exchange
//   sets the last command and operations copy the record under it.
// - The streamed triple (streamHz, streamZenith, streamDistance, streamNew) is guarded by the
//   named mutex "MutexForTrackData" (waits of at most 500 ms, the copy is skipped when busy).
// - m_connected and m_fellSilent are atomics: the receive thread drops the connection on
//   "COM_DEAD" and silence reports, the user-interface thread reads them.
// - Connect and Disconnect run on the owner's (user-interface) thread only; Disconnect stops
//   and joins the receive thread before it releases the ports and events it uses.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <vector>

#include "platform/deviceport/GPSSerial.h"
#include "app/totalstation/T2Host.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Profile.h"

constexpr double kT2Unset = -99999999.0;

// Reply status values.
constexpr int kT2StatusOk = 1;
constexpr int kT2StatusError = 2;
constexpr int kT2StatusNoDistance = 64;
constexpr int kT2StatusAnglesPending = 256;
constexpr int kT2StatusNotFound = 512;
constexpr int kT2StatusUnusable = 2048;
// No answer came because the link to the instrument is gone.
constexpr int kT2StatusLinkLost = 4096;
// No answer was waited for: the wait was cancelled (the Cancel key, a close request).
constexpr int kT2StatusCancelled = 8192;
// The instrument answered with its angles in a unit the parser does not read (the reply's
// angleUnit holds the unit's code).
constexpr int kT2StatusAngleUnit = 16384;

struct T2ReplyData {
  double hz = kT2Unset;
  double zenith = kT2Unset;
  double slopeDistance = kT2Unset;
  double streamHz = kT2Unset, streamZenith = kT2Unset, streamDistance = kT2Unset;
  int streamNew = 0;
  double tiltX = kT2Unset, tiltY = kT2Unset;
  std::wstring infoModel, infoSerial, infoVersion, infoVersion2, infoBattery;
  int status = 0;
  char angleUnit = 0;  // with kT2StatusAngleUnit: the unit code the angles came in
};

// The line settings of a port: the profile's port number, baud, data bits, stop bits, parity.
struct T2PortSettings {
  int port = 1;
  int baud = 9600;
  int dataBits = 8;
  int stopBits = 1;
  int parity = 0;
};

// The last reading of a hand-held laser distance meter.
struct DistoReading {
  double distance = -99999999.0;   // job unit
  double direction = -99999999.0;  // degrees: (code - 1) x 45
  int code = 0;                    // direction key 1 to 8; 0 none
  std::wstring device;
};

// The FOIF instrument settings the settings dialog shows and sends back.
struct FoifSettings {
  double temperature = 0, pressure = 0;  // degrees Celsius, hectopascals
  double correction = 0;                 // reported by the instrument, never sent
  int level1 = 0, level2 = 0, value3 = 0, value4 = 0, setting = 0;
};

class T2 {
 public:
  // Resource text ids of the reasons a connect failed.
  static constexpr int kTextPortNotOpened = 35501;
  static constexpr int kTextNoCommunication = 35503;

  T2();
  virtual ~T2();
  T2(const T2&) = delete;
  T2& operator=(const T2&) = delete;

  // Selects a row of the model table by code: 1, or 0 (nothing changes) for an unknown code.
  int SelectModel(uint32_t code);
  // The same, and the current profile takes the code; with defaults also EDM mode 0, guide-light
  // level 3 and the model's search mode.
  int SelectModel(uint32_t code, int defaults);
  uint32_t ModelCode() const;
  // A copy of the object's model row as edited by this connection's replies.
  T2Model ModelCopy() const;
  // The instrument port's line settings of the current profile.
  void SetPortSettings(const T2PortSettings& settings);
  // The program's side: station setup, units, dialogs, raw notes, map and bars. Not owned;
  // null restores the inert default. Set before connecting.
  void SetHost(T2Host* host);
  void SetTraceFile(const std::wstring& path, bool on);

  // The connect was cancelled (its progress window's Cancel key, CancelWaits, a close request).
  static constexpr int kTextConnectCancelled = 35506;

  // 1 connected; 0 failed, with the reason in LastErrorText (the object is disconnected again).
  // A Connect called while one runs on this thread (a key pumped during its waits) answers 0.
  int Connect();
  int LastErrorText() const { return m_lastErrorText; }
  // Always succeeds; safe when nothing is connected. Called while a Connect on this thread waits
  // (its key pumped during the wait), it cancels that connect, which then disconnects.
  void Disconnect();
  int IsConnected() const { return m_connected ? 1 : 0; }

  // Ends the wait of the exchange that runs (a reply, a wake-up, a pause) at once and fails the
  // exchanges that follow, until ClearCancel or the next Connect. Any thread: a Cancel key, a
  // close request. The operation then tells a cancel (WaitsCancelled) from a silent instrument.
  void CancelWaits();
  void ClearCancel();
  int WaitsCancelled() const;
  // The milliseconds of one second of the reply time-outs (the model table's waits, the
  // progress steps, the wake-up delays): 1000, or what TW_TS_SECOND_MS gives (1 to 1000), which
  // the test programs set short. A test may set its own (1 to 1000; else the default), as for
  // the waits of an instrument that is silent on purpose; any thread.
  static DWORD DefaultSecondMs();
  DWORD SecondMs() const { return m_secondMs; }
  void SetSecondMs(DWORD ms) { m_secondMs = ms >= 1 && ms <= 1000 ? ms : DefaultSecondMs(); }

  // One exchange under "MutexForSendingData" (2000 ms a try, the model's retries attempts).
  // waitCount 0 = the model's replyWait; writeFlag 0 = only wait for the instrument's output.
  int SendCommand(const char* text, int length, char separator, int waitCount, int writeFlag = 1);
  // The exchange itself: splits the text at the separator and sends each command, waiting for
  // "TSResponse" up to waitCount seconds; 1 when the first command was answered. An exchange
  // started while another runs on the same thread (a message pumped during a wait) answers 0
  // and sends nothing.
  int SendAndWait(const char* text, int length, char separator, int waitCount, int writeFlag, int port);
  // An exchange with a progress window: with a title the window shows it and the text, one step
  // a second; its cancel key ends the wait (cancel set to 1); an unanswered second writes the
  // distance, search and turn commands again as their resend flags say.
  struct Progress {
    int window = 0;
    int* cancel = nullptr;
    std::wstring title, text;
  };
  int SendCommandWithProgress(const char* text, int length, char separator, int waitCount, const Progress& progress,
                              int writeFlag = 1, int port = 0);
  // Off, exchanges show no progress window of their own (a caller showing its own, such as a
  // scan of many points); the cancel of such a caller is its own.
  void SetProgressDisplay(int on) { m_progressDisplay = on; }
  int ProgressDisplay() const { return m_progressDisplay; }

  // The same on the radio port.
  int SendCommandPort2(const char* text, int length, char separator, int waitCount, int writeFlag = 1);

  // Hands a reply to the model's parser; 1 when it answers the pending command.
  int DispatchReply(const char* text, int length, int port);
  // The parsers; each runs under m_lock (DispatchReply takes it).
  int ParseGeoComReply(const char* text);
  int ParseMzqReply(const char* text, int length);
  int ParseKzrAdvancedReply(const char* text, int length);
  int ParseKzrBasicReply(const char* text);
  int ParseRtsReply(const char* text, int length);
  int ParseGsiOnlineReply(const char* text);
  int ParseGsi8Reply(const char* text);
  // A GSI angle word's unit that is not read: the reply refused with kT2StatusAngleUnit (true).
  bool RefuseAngleUnit(char unit);
  int ParseDistoReply(const char* text);
  int ParseImpulseReply(const char* text);
  int ParseEltaReply(const char* text);
  int ParseTriggerSeriesReply(const char* text, int length);
  int ParseTriggerSeriesLines(std::string r);
  int Parse5600Reply(const char* text);
  int Parse5600RobotReply(const char* text);
  int ParseNonRoboticReply(const char* text);
  int ParseNtsReply(const char* text);
  int ParseAllModelsReply(const char* text);
  // port: 0 the instrument port, 1 the radio port (acknowledgements go back where the reply
  // came from).
  int ParseRoboticReply(const char* text, int port);
  int ParseSeriesReply(const char* text);
  // A New/Old Series command framed with its check character (SOH "CT" STX text ETX check EOT
  // CR LF).
  static std::string SeriesFramedCommand(const char* text);

  // A window waits for laser readings: each is confirmed to the meter and announced.
  void SetDistoWindow(int registered);
  DistoReading GetDistoReading() const;

  // --- switches and small commands (user-interface thread; the status thread reads the lock
  // status and the tilt). Results are the exchange's, 1 when nothing is sent. ---
  int SetAtr(int on);
  int SetLock(int on);
  int SetTracking(int on, int forced);
  int SetGuideLight(int on);
  // Level 1 to 3 when the model has that level's command: 1, the profile's level set (and sent
  // while the light is on); 0 otherwise, nothing changed.
  int SetGuideLightLevel(int level);
  int SetLaserPointer(int on);
  int FineAim();
  void PrepareDistance();
  int SendAfterMeasure();
  int SendEdmModeCommand();
  int SendPrismConstant(int forced);
  int StopSearch();
  void QueryLockStatus();
  void ReadTilt();
  int SetLevelMode(int kind);
  void ReadInstrumentInfo(std::wstring* model, std::wstring* serial, std::wstring* version, std::wstring* version2,
                          std::wstring* battery);
  void ConnectPort2();
  void SendDisconnectCommands();
  int SetRadioRegisters();
  int SetUpRadioModem();
  // Fails (0, nothing sent) for a temperature or pressure that is not a finite value of a few
  // digits.
  int SetRtsSettings(const FoifSettings& settings);
  FoifSettings GetRtsSettings();
  // --- motor, angle and search commands (user-interface thread; TurnBy also the status thread).
  // Angles in degrees; a non-finite angle sends nothing and fails. ---
  // Points the telescope: 1 when the instrument acknowledged; 0 for a model that cannot turn.
  int TurnTo(double hz, double v, int precise);
  // Turns by differences from the angles read now; 0 when they cannot be read.
  int TurnBy(double hz, double v, int precise);
  int SetHorizontalAngle(double angle);
  // Searches for the prism (lock 1: first try to lock onto one in view); 1 when locked or found.
  // The cancel flag is set when the user cancelled. A second call while one runs answers 0.
  int SearchPrism(int lock, int* cancel);
  int IsSearching() const { return m_searching ? 1 : 0; }
  // Direction key 0x25 left, 0x26 up, 0x27 right, 0x28 down (another key stops), speed step
  // 0..3 (0 stops). Models without drive commands turn by steps from the status thread.
  int DriveMotors(int key, int step);
  // Ends any motion the joystick started and lets the status thread poll again.
  void StopMotion();
  void SetPendingTurn(double hz, double v);
  int PendingTurnStep();
  // Start-up: the radio path of the profile (before the wake-up command) and the instrument's
  // settings (after the connect).
  int SetUpRadioLink();
  void InitialiseInstrument();
  // The 5600 Robot's register-127 handshake: the answer to a register value (16 bits), false
  // when there is none. Without a formula the handshake fails closed: the table's commands stay
  // and the level is not offered.
  void SetHandshakeFormula(std::function<bool(double, unsigned*)> formula);
  int PollingPaused() const { return m_pollingPaused; }

  int AtrOn() const { return m_atrOn; }
  int LockRequested() const { return m_lockRequested; }
  int TrackingOn() const { return m_trackingOn; }
  int GuideLightOn() const { return m_guideLightOn; }
  int LaserOn() const { return m_laserOn; }
  int LevelMode() const { return m_levelMode; }
  int PrismLocked() const { return m_prismLocked; }
  int CompensatorWarning() const { return m_compensatorWarning ? 1 : 0; }

  // --- measuring ---
  // 1 when the observation is complete (angles degrees, distance and target height in the
  // job's unit); the target height is filled also on failure. On the thread that connected, a
  // wait for the instrument that lasts beyond a second shows the second progress window with a
  // Cancel key (when the progress display is on); cancelled, the rest of the measurement is not
  // sent, it fails with LastMeasureError kT2StatusCancelled, and the commands after it (the
  // tracking switched back on, the next measurement) are sent as usual.
  int Measure(TSObservation& obs, int kind);
  int ReadAngles(TSObservation& obs);
  int MeasureDistance(TSObservation& obs);  // metres, without prism constant
  int SetEdmMode(int n);
  void SetDefaultMeasureKind(int kind) { m_defaultMeasureKind = kind; }
  int LastMeasureError() const { return m_lastMeasureError; }
  // The reason of the last failed measurement in words where the error code alone does not say
  // it (angles in a unit that is not read: the unit named); empty otherwise.
  std::wstring LastMeasureFailureText() const;
  // Seconds of arc; -1 switches the repeated-zenith warning off.
  void SetZenithRepeatThreshold(double seconds) { m_zenithThreshold = seconds; }

  // --- status thread steps and publishing (any thread) ---
  void PublishObservation(const TSObservation& obs, int keep);
  TSObservation LastKeptObservation() const;
  int ProcessTrackedReading();
  int TrackingStep();
  void LiveUpdateStep();
  int StatusThreadRunning() const { return m_statusThread ? 1 : 0; }
  // The receive thread, and the ports left open: a disconnect that gave up joining the receive
  // thread or a port's reader keeps them.
  int ReceiveThreadRunning() const { return m_receiveThread ? 1 : 0; }
  int PortsOpen() const { return m_ports[0].IsOpen() + m_ports[1].IsOpen(); }

  // --- profiles (user-interface thread) ---
  void SetProfileDefaults();
  void AddProfile(const std::wstring& name);
  void SelectProfile(int index);
  void StoreCurrentProfile();
  void DeleteProfile(int index);
  void FreeProfiles();
  int ProfileCount() const { return static_cast<int>(m_profiles.size()); }
  int CurrentProfileIndex() const { return m_profileIndex; }
  const structProfileT2* ProfileAt(int index) const;
  // The current profile, which every operation reads; edits are copied back to the list by
  // StoreCurrentProfile.
  const structProfileT2& CurrentProfile() const { return m_profile; }
  void SetCurrentProfile(const structProfileT2& profile);
  // Reads the list from the settings file; a file that cannot be opened changes nothing. A
  // file with no TOTALSTATION groups but instrument keys in INSTRUMENT reads them as one
  // profile.
  void LoadProfiles(const std::wstring& settingsPath);
  // Puts INSTRUMENT and the TOTALSTATION groups into the settings API's cache; the caller
  // writes the file.
  void SaveProfiles();
  std::wstring GetProfileName() const { return m_profile.name; }

  // --- measurement settings and point reduction ---
  void SetTolerance(double value, int kind);
  double GetTolerance(int kind) const;
  // 1 when the differences are within the tolerances or the user accepts them.
  int CheckTolerances(const std::wstring& title, double dHz, double dV, double dDist);
  void SetPrismOffset(double value, int kind);
  double GetPrismOffset(int kind) const;
  void SetTargetHeight(double value, int kind);
  double GetTargetHeight(int kind) const;
  void SetSearchParameters(const T2SearchRecord& search);
  void SetTargetKind(int kind) { m_targetKind = kind; }
  int TargetKind() const { return m_targetKind; }
  void SetCurvatureRefraction(int on) { m_curvatureRefraction = on; }
  struct Tilt {
    int failed;
    double x, y;
  };
  Tilt GetTilt() const;
  void SetLiveUpdate(int on) { m_liveUpdate = on; }
  int LiveUpdate() const { return m_liveUpdate; }
  void SetFollow(int on) { m_follow = on; }
  int Follow() const { return m_follow; }
  int IsStationReady();
  // Reduces an observation (job unit, degrees) to easting, northing and elevation from the
  // given station, or from a copy of the current setup when station is null. 0 without an out
  // point or a ready station. A station without elevation or instrument height gives a point
  // without elevation.
  int CalcPointFromObservation(const TSObservation& obs, PNT* out, int record, const T2Station* station);
  int GetLastPoint(PNT* out) const;

  // Makes text the pending command without sending it: replies recorded elsewhere can then be
  // handed to DispatchReply (fuzzing, replayed exchanges).
  void SetPendingCommand(const std::string& text);

  T2ReplyData Reply() const;
  void SetReplyStatus(int status);
  std::string LastCommand() const;

 private:
  static DWORD ReceiveEntry(LPVOID self);
  void ReceiveLoop();
  void HandlePortMessage(int port, int slot);
  int DispatchLocked(const char* text, int length, int port);  // DispatchReply with m_lock held
  int InitialiseLink();
  // Writers of the streamed triple hold m_lock and the track mutex; readers hold either.
  void SetStream(double hz, double zenith, double distance, bool markNew);
  // With acknowledged, it runs when the instrument acknowledged the text, while the port is still
  // held: no poll of the status thread comes between the answer and what it does.
  int SendToPort(int port, const char* text, int length, char separator, int waitCount, int writeFlag,
                 const Progress* progress = nullptr, const std::function<void()>* acknowledged = nullptr);
  // The status of a command that got no answer: the link lost, or the instrument silent.
  int NoAnswerStatus() const;
  // acknowledged (when given) becomes true when every command of the text was answered and no
  // answer was a refusal (the reply status stayed kT2StatusOk).
  int Exchange(const char* text, int length, char separator, int waitCount, int writeFlag, int port,
               const Progress* progress, bool* acknowledged = nullptr);
  // Waits up to ms for "TSResponse": WAIT_OBJECT_0, WAIT_TIMEOUT, or kWaitCancelled. While the
  // connect's progress window is up, its thread's waits let messages through in short slices so
  // that its Cancel key is seen.
  static constexpr DWORD kWaitCancelled = 0x2000;
  DWORD WaitForReply(CGPSSerial& port, DWORD ms) { return WaitOnPort(port, m_response, ms); }
  // The same for any event (null: only the time).
  DWORD WaitOnPort(CGPSSerial& port, HANDLE event, DWORD ms);
  // A pause of the instrument's pace (a wake-up, a radio's settling) of ms milliseconds of the
  // instrument's seconds (SecondMs); false when it was cancelled.
  bool Pause(DWORD ms);
  int BindBluetooth(int portIndex, int* number);

 public:
  // The user chooses the Bluetooth device of a profile port (0 first, 1 second): 1 with the
  // device in the current profile's port record (the list is not written); otherwise the record
  // stays as it was.
  int ChooseBluetoothDevice(int portIndex);

 private:
  DWORD WaitWithProgress(const Progress& p, CGPSSerial& port, const std::string& command, int length, int waitCount,
                         int writeFlag, const T2Model& model);
  int ConnectRadioPort(const T2Model& model);
  int SendBuiltTurn(const T2Command& slot, int titled, int window);
  int RoboticTurn(double hz, double v);
  int SearchPrismSteps(int lock, int* cancel);
  bool RoboticRadioSearch(int mode, T2Command& buffer, T2Command& search, T2Command& stop, int& resend);
  int OpenRemoteRadioLink();
  int InitPort2();
  int SendSlot(const T2Command& c, int waitCount);
  // The same for a switch whose effect the object keeps: changed runs once the instrument has
  // acknowledged the command (SendToPort), never after a refusal or no answer.
  int SendSwitch(const T2Command& c, int waitCount, const std::function<void()>& changed);
  int SendFormatted(const char* pattern, int value, char separator, int waitCount);
  int ParseEtxRecord(const char* text, bool nts);
  void ApplySettingsReply(const std::string& reply, const char* pattern);
  void ReadMeasureAllReply(const std::string& reply, bool unitField);
  void ReadTiltReply(const std::string& reply, double tiltXSign);
  void ReadIdentityReply(const std::string& reply);
  std::wstring InfoText(int id, const wchar_t* fallback, const std::wstring& value) const;
  int GeoComUnlockBeforeAngles();
  void UseOlderGeoComCommands();
  void AnnounceDisto(int kind, bool confirm);
  void NoteSearchStart(bool awaitResult);
  void CheckZenithRepeat(double zenith);
  structProfileT2 ProfileCopy() const;
  static DWORD StatusEntry(LPVOID self);
  // Whether the calling thread is this instrument's status thread.
  bool OnStatusThread() const;
  void StatusLoop();

  CGPSSerial m_ports[2];
  T2Host m_inertHost;
  T2Host* m_host = &m_inertHost;

  // Profiles: the list and the current profile are edited on the user-interface thread only;
  // the writes take m_lock so that the worker threads can copy the current profile under it.
  std::vector<structProfileT2> m_profiles;
  structProfileT2 m_profile;
  int m_profileIndex = 0;
  double m_instrumentHeight = 0;  // metres
  std::atomic<int> m_targetKind{1};
  int m_progressDisplay = 1;
  int m_curvatureRefraction = 0;
  std::atomic<int> m_liveUpdate{0};
  std::atomic<int> m_follow{0};
  PNT m_lastPoint{};
  int m_modelIndex = 0;
  int m_lastErrorText = 0;

  mutable std::mutex m_lock;
  T2Model m_model{};          // under m_lock
  T2ReplyData m_reply;        // under m_lock; the streamed triple under m_trackMutex
  std::string m_lastCommand;  // under m_lock
  // An exchange waits for the answer to m_lastCommand (under m_lock): only then does an answer
  // the receive thread reads signal m_response.
  bool m_awaitingReply = false;
  // A trigger-series read answered before its answer's end (EOT): the lines still to come are
  // that answer's, not the next command's (under m_lock).
  bool m_triggerTailOwed = false;

  // The running connect: its thread (the owner's) and the progress window whose Cancel key ends
  // its waits; a measurement on that thread that waits long shows the second window.
  bool m_connecting = false;
  DWORD m_connectThread = 0;
  std::atomic<int> m_busyWindow{-1};
  bool m_measuring = false;
  std::atomic<DWORD> m_secondMs{DefaultSecondMs()};

  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_fellSilent{false};
  // The line itself went (the device closed, the cable or the radio gone), not only silent.
  std::atomic<bool> m_linkLost{false};
  // Commands of other threads than the status thread waiting for the port or using it: the
  // status thread's polls give way to them.
  std::atomic<int> m_commandsWaiting{0};
  HANDLE m_receiveThread = nullptr;
  DWORD m_receiveThreadId = 0;
  HANDLE m_receiveStop = nullptr;
  HANDLE m_response = nullptr;
  HANDLE m_sendMutex = nullptr;
  HANDLE m_trackMutex = nullptr;
  HANDLE m_statusThread = nullptr;
  HANDLE m_statusStop = nullptr;
  std::atomic<int> m_pollingPaused{0};
  std::atomic<bool> m_statusStopping{false};

  // Switch states: user-interface thread, read by the status thread.
  std::atomic<int> m_atrOn{0}, m_lockRequested{0}, m_trackingOn{0}, m_guideLightOn{0}, m_laserOn{0};
  std::atomic<int> m_levelMode{0};
  std::atomic<int> m_prismLocked{0};  // set by the parsers
  int m_levelAck = 1;
  std::wstring m_lastEdmModeName;
  DWORD m_fineAimTick = 0;
  FoifSettings m_foif;

  // Motion: the pending turn (under m_lock) the status thread performs, the search flags.
  double m_pendingTurnHz = 0, m_pendingTurnV = 0;
  std::atomic<bool> m_searchBusy{false}, m_searching{false};
  std::function<bool(double, unsigned*)> m_handshake;

  // Parser state, under m_lock.
  DWORD m_searchStartTick = 0;          // when the current search began
  bool m_awaitingSearchResult = false;  // the search waits for its result
  std::atomic<int> m_radioFlag{0};      // the Robotic's radio link runs in its second mode
  DWORD m_pollTick = 0;                 // the last remote-control poll reply
  bool m_pollTickSet = false;
  int m_seriesUnit = 0;  // New/Old Series distance unit: 0 unknown, 1 US ft, 2 ft, 3 0.1 mm
  bool m_distanceFeet = false;
  std::wstring m_batteryText;
  bool m_compensatorWarning = false;
  int m_levelAvailable = 1;
  double m_rtsValues[3] = {0, 0, 0};
  int m_rtsLevels[4] = {0, 0, 0, 0};
  int m_rtsIntSetting = 0;
  bool m_measureRefused = false;

  // The laser reading, under its own lock (the receive thread writes, any thread copies).
  mutable std::mutex m_distoLock;
  DistoReading m_disto;
  std::atomic<int> m_distoWindow{0};

  // Measuring.
  int m_defaultMeasureKind = 1;
  int m_lastMeasureError = 0;
  double m_zenithThreshold = -1.0;
  double m_previousZenith = kT2Unset;
  TSObservation m_lastKept{kT2Unset, kT2Unset, kT2Unset, kT2Unset};  // under m_lock
  bool m_hasKept = false;                                            // under m_lock
  PNT m_previousTracked{};                                           // status thread only
  DWORD m_previousTrackTick = 0;
};
