#pragma once
// The abstract GNSS receiver driver. The GNSS manager creates one driver at a time, of the class
// its receiver code selects. The base owns what does not depend on the receiver's protocol:
//  - the monitor thread, which takes every "CGPSSerial_Message" of the port (or the demo
//    replay), keeps the port's activity state and hands the message to the parser;
//  - the command-queue thread, which sends the periodic polling commands at m_OutputRate;
//  - the task thread of one long operation behind the wait dialog (StartTask);
//  - the command primitives and the reply protocol: a sender writes its command and waits on
//    the "Response" event; when the parser recognises the reply it sets m_ReplyStatus (0
//    accepted, 1 refused) or acknowledges through PublishData; the monitor then latches that
//    verdict for the pending command and sets the event. A verdict is never lost to the next
//    message, and a parser that answers 1 without a verdict gives "no reply" (2);
//  - the working record (monitor thread only) and the published record.
//
// Locks and events, and what each guards:
//  - "MutexForSendingData" (kSendMutexName): one process-wide recursive mutex shared with the
//    total-station object; held by SendCommand for a whole exchange, by SendData for one write,
//    by QueueCommand while it rewrites the queue, and while the queue thread copies the queue.
//  - m_dataMutex (a lock of this driver alone) guards m_PublishedData; it is held for one copy
//    only, so neither side waits longer than a copy. It is not a system mutex: a publish on
//    every sentence must not wake the process's other waiting threads.
//  - m_replyLock (a small lock) guards m_LastCommand, m_LastCommandLength and the latched
//    verdict with its sequence number.
//  - m_Response, m_monitorStop, m_queueStop, m_queueChanged: unnamed auto-reset events per
//    driver, so two drivers (a disconnect and the next connect) never wake each other.
// Threads: the monitor calls the parsers; everything else runs on the thread that calls it.
// Subclass destructors call StopThreads() first, so no thread calls into a half-destroyed
// driver; no thread outlives its driver (a join that overruns its limit is traced and waited
// out).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/gnss/G2Data.h"
#include "app/gnss/G2Internet.h"
#include "app/gnss/G2Radio.h"
#include "app/gnss/GnssProfile.h"
#include "platform/framework/values/CString.h"
#include "platform/framework/values/NullValue.h"
#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

class CGPSSerial;
class G2Replay;
class G2Host;
namespace gnss {
class SentenceFields;
}

namespace gnss {
// The send mutex shared with the total-station object.
constexpr const wchar_t* kSendMutexName = L"MutexForSendingData";
// The thread message a driver posts to the GNSS manager's thread for every published record.
UINT G2MessageId();
}  // namespace gnss

class G2Base {
 public:
  static constexpr int kCommandSize = 2000;
  static constexpr int kQueueSlots = 8;

  G2Base(CGPSConfig* config, CGPSSerial* port);
  virtual ~G2Base();
  G2Base(const G2Base&) = delete;
  G2Base& operator=(const G2Base&) = delete;

  // --- Virtual operations (1 success, 0 failure or not supported) ---------------------------
  virtual int CheckReceiver() { return 0; }
  virtual int InitReceiver() { return 0; }
  virtual int SetBaudRate(int baud) { return (void)baud, 0; }
  virtual int SetAntennaHeight() { return 0; }
  virtual int ApplyProfile() { return 0; }
  virtual int RequestHardwareInfo() { return 0; }
  virtual int RequestCorrectionInfo() { return 0; }
  virtual int RequestSatelliteInfo() { return 0; }
  virtual int StartOutput() { return 0; }
  virtual int OnSkyPlotOpened() { return 0; }
  virtual int StopOutput() { return 0; }
  virtual int SetDynamics(int kinematic, int apply) { return (void)kinematic, (void)apply, 0; }
  virtual int SetStaticInit(int value) { return (void)value, 0; }
  virtual int SetGlonass(int on) { return (void)on, 0; }
  virtual int SupportsGlonass() { return 0; }
  virtual int ResetReceiver() { return 0; }
  virtual int ClearRtkMode() { return 0; }
  virtual int PowerOff() { return 0; }
  virtual int RequestMemoryInfo() { return 0; }
  virtual int RequestFileList() { return 0; }
  // Buffer of size bytes: 1 = logging, the buffer holds the file name.
  virtual int QueryLogFile(char* buffer, int size) { return (void)buffer, (void)size, 0; }
  virtual int StartLogging(const char* file, int rateMs) { return (void)file, (void)rateMs, 0; }
  virtual int StopLogging() { return 0; }
  virtual int AnnotateLog(int kind, const char* text1, const char* text2) {
    return (void)kind, (void)text1, (void)text2, 0;
  }
  virtual int DeleteFile(const char* file) { return (void)file, 0; }
  virtual int QuickStart(const G2DataPosition* position, int mode) { return (void)position, (void)mode, 0; }
  virtual int ResetRtk(int value) { return (void)value, 0; }
  virtual int CanResetRtk() { return 0; }
  virtual int ConfirmSourcetable() { return 0; }
  virtual int RequestSourcetable(int answer) { return (void)answer, 0; }
  virtual int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) {
    return (void)mountpoint, (void)format, (void)sendNmea, 0;
  }
  virtual int HasLinkPage() { return 0; }
  virtual int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
    return (void)kind, (void)link, (void)latitude, (void)longitude, (void)height, (void)stationId, 0;
  }
  virtual int StopLink() { return 0; }
  virtual int StartLBand() { return 0; }
  // The L-band page's exchange: kind 3 reads the receiver's L-band settings into the record,
  // kind 4 writes the profile's choice to the receiver; 1 when it succeeded.
  virtual int StartLBand(int kind, G2RadioInfo* record) { return (void)kind, (void)record, 0; }
  virtual int StopLBand() { return 0; }
  virtual int SetRover(int format) { return (void)format, 0; }
  virtual int SetBase(double latitude, double longitude, double height, int stationId) {
    return (void)latitude, (void)longitude, (void)height, (void)stationId, 0;
  }
  virtual int RequestBasePosition() { return 0; }
  virtual int GetCapabilities() { return 127; }
  virtual int SendCorrections(const char* bytes, int length) { return (void)bytes, (void)length, 0; }
  // One port message (8-bit, zero-terminated): 1 when it answers the pending command.
  virtual int ParseData(const char* bytes, int length) { return (void)bytes, (void)length, 0; }

  // --- Command primitives ----------------------------------------------------------------------
  // One write under the send mutex (length 0: up to the terminating zero); no reply awaited.
  int SendData(const char* bytes, int length);
  // One write and one wait for "Response" (timeout in seconds); 1 when it came in time. The
  // caller holds the send mutex.
  int SendAndWait(const char* bytes, int length, int timeout);
  // 0 accepted, 1 refused, 2 no reply or the send mutex busy. timeout -1: m_DefaultTimeout.
  int SendCommand(const char* bytes, int length, int timeout, int attempts, int delayMs);
  // A pause between the receiver's exchanges (a settle time, a wake-up) of ms; a cancel of the
  // port's waits (the wait dialog's Cancel key) ends it at once: false then. The replies' waits
  // end the same way, and no command is written while the cancel stands.
  bool PortPause(DWORD ms);
  // Replaces the whole queue (eight commands; length 0 leaves a slot empty); timeout -1: 2 s.
  void QueueCommand(const char* const commands[kQueueSlots], const int lengths[kQueueSlots], int timeout);
  // Copies the working record to the published one; post 1 notifies the GNSS manager's
  // thread, acknowledge 1 accepts the pending command.
  void PublishData(int post, int acknowledge);
  // 1 with a copy of the published record; 0 when the lock stayed busy (out untouched).
  int GetLatestData(G2Data& out);

  // --- Device packets of host units (G2DevicePackets.cpp) -------------------------------------
  // A '^' packet (code, payload of at most 255 bytes) and its reply; 1 accepted. Code 11 carries
  // a text command for the board, whose answer the driver's ParseData reads; every other code
  // switches the parse mode and the port framing for the one exchange and restores both on
  // every path. reply (kCommandSize bytes) and replyLength may be null.
  int SendDevicePacket(int code, const unsigned char* payload, int length, unsigned char* reply, int* replyLength);
  // A '$' packet (code an ASCII character, payload of at most 255 bytes); 1 accepted.
  int SendModemPacket(int code, const unsigned char* payload, int length);
  // The wire forms (empty when the payload is longer than 255 bytes).
  static std::string BuildDevicePacket(int code, const unsigned char* payload, int length);
  static std::string BuildModemPacket(int code, const unsigned char* payload, int length);
  // The host unit's modem path switched for corrections (1) or commands (0).
  void SetModemDataMode(int on);
  // Waits of the exchanges (tests shorten them).
  DWORD m_packetSettleMs = 100;
  DWORD m_modemSettleMs = 750;

  // --- Radio modems (G2Radio.cpp) ---------------------------------------------------------------
  // Reads the radio of the model (one bit of the profile's radio models) into m_Radio and, when
  // given, into info; prefix is the receiver's pass-through command (model 32 only). 1 read.
  int QueryRadio(int model, const char* prefix, G2RadioInfo* info);
  // Writes the radio from info (none only with model 256); the channel argument's meaning
  // depends on the model. info receives m_Radio back. 1 when every command was accepted.
  int ConfigureRadio(int model, const char* prefix, int linkKind, int channel, int protocol, int powerMw,
                     G2RadioInfo* info);
  // The replies of the radio in use (parse mode 1).
  int ParseRadioText(const char* bytes, int length);
  G2RadioInfo m_Radio;
  // The radios' own settle times (tests shorten them).
  DWORD m_radioSettleMs = 2000;
  DWORD m_radioEscapeSettleMs = 500;

  // --- Connection, tasks and the raw-logging glue ---------------------------------------------
  int Connect();
  // Runs the task on a thread behind the wait dialog; 1 when it succeeded, 2 when the dialog
  // was cancelled (or ran out of time), else 0. A cancel ends the task's port waits at once, so
  // the thread, joined before this returns, ends soon after.
  static constexpr int kTaskCancelled = 2;
  int StartTask(int code);
  int StartRawLogging(const CString& file, int rateMs);
  int StopRawLogging(const CString& file);
  int AnnotateRawLog(int kind, const CString& text1, const CString& text2);
  int IsRawLogging();
  // Stores the chosen mount point in the profile and saves the settings; 0 (nothing stored)
  // when the name is not a valid mount point.
  int SetMountpoint(const char* mountpoint, int format, int sendNmea);
  // Printable ASCII without blanks or ; , " { } * $ % \, 1 to the profile's width long: a name
  // from a caster that may go into command lines.
  static bool IsValidMountpoint(const char* name);

  // --- Framing and time utilities -----------------------------------------------------------
  static int VerifyChecksum(const char* buffer, int length);
  static int64_t GpsTimeToTime(int week, int seconds);
  // Output buffer of size bytes; 0 (nothing written but an empty text) when it does not fit.
  static int Base64Encode(const char* input, char* output, int size);
  static int CountFields(const CString& line);
  static int GetField(const CString& line, int index, CString& out);
  static int GetFieldAnsi(const CString& line, int index, char* out, int size);
  static int GetFieldDouble(const CString& line, int index, double& out);
  static int GetFieldInt(const CString& line, int index, int& out);
  // A receiver's number as an int: truncated, held to the int range, 0 when it is no number.
  static int ClampToInt(double value);
  static int ExtractBytes(const unsigned char* source, unsigned char* destination, int destinationSize, int offset,
                          int count);
  static int ReadU8(const unsigned char* bytes, int position) { return bytes[position]; }
  static void WriteU8(unsigned char* bytes, int position, int value) {
    bytes[position] = static_cast<unsigned char>(value);
  }
  static void WriteU16BE(unsigned char* bytes, int position, int value);
  static uint64_t ReadU64BE(const unsigned char* bytes, int position);
  static void WriteU64BE(unsigned char* bytes, int position, uint64_t value);
  // GSV cycles and GSA sentences of any talker IsNmeaSentence knows. Each talker's GSV cycle
  // replaces that talker's satellites; the list holds every talker's last complete cycle. The GSA
  // sentences that follow one another (a combined-constellation receiver sends one per system)
  // make one used list.
  int ParseNmeaSatellites(const CString& sentence, int result);
  int ParseNmeaSatellites(const gnss::SentenceFields& sentence, int result);
  // True when the sentence name (as "$GNGGA") is the given type ("GGA") from a talker receivers
  // send: GP (GPS), GN (combined), GL (GLONASS), GA (Galileo), GB and BD (BeiDou), GQ (QZSS).
  static bool IsNmeaSentence(const CString& name, const wchar_t* type);
  static bool IsNmeaSentence(std::string_view name, std::string_view type);
  static double ParseNmeaAngle(const CString& value, const CString& hemisphere);
  static double ParseNmeaAngle(std::string_view value, std::string_view hemisphere);
  // What one GGA sentence says, field by field. The drivers that read GGA take it from here and
  // differ only in which talkers they read, what a quality code means to them and what they
  // do with a sentence they cannot use.
  struct NmeaGga {
    std::string_view time;                           // hhmmss[.ss] as it stands; empty when missing
    bool hasLatitude = false, hasLongitude = false;  // each with its hemisphere
    double latitude = 0.0, longitude = 0.0;
    bool hasQuality = false;
    int quality = -1;  // -1 when missing
    bool hasSatellites = false;
    int satellites = 0;
    // An autonomous fix from a satellite count of 0: computed from nothing, no position.
    bool fromNoSatellites = false;
    bool hasHdop = false;
    double hdop = 0.0;
    // The ellipsoidal height: the altitude above the geoid plus the geoid's separation. A
    // sentence without either gives none (a separation left empty is not 0).
    bool hasHeight = false;
    double height = kNullValue;
    bool hasAge = false, ageIsNumber = false;
    double age = 0.0;
    bool hasStation = false;
  };
  // Fields 2 to 15 of a GGA sentence (the caller has checked its name and its field count).
  static NmeaGga ReadGga(const gnss::SentenceFields& sentence);
  // The height a GGA gives the record, the antenna height taken off it (the profile's, to the L1
  // phase centre), with AntennaApplied set; the null height when the sentence gives none.
  void TakeGgaHeight(const NmeaGga& gga, G2DataPosition& position) const;
  // A fix from no satellites: no position (the coordinates before it stay, marked so), and the
  // receiver status says why until a fix comes that the receiver computed from satellites.
  void RefuseFixFromNoSatellites();
  void AcceptFixFromSatellites();
  static double ParseGrilAngle(const CString& text);
  // Date ddmmyy (empty: today, UTC) and time hhmmss; -1 when the fields are not a time.
  static int64_t TextToFixTime(const CString& date, const CString& time);

  // --- Environment, set by the GNSS manager after construction ---------------------------------
  void SetPortFlags(int readerKind, int setupOption) {
    m_readerKind = readerKind;
    m_setupOption = setupOption;
  }
  void SetG2ThreadId(DWORD id) { m_G2ThreadId = id; }
  // The manager's "GPSOnPOZTagging" setting, read by AnnotateRawLog.
  void SetPozTaggingSource(const int* setting) { m_pPozTagging = setting; }
  // Where the rate the automatic baud search found goes. Connect calls it on the task thread, so
  // the sink only posts it on (the manager's sink posts it to the user-interface thread, where
  // the saved profile takes it and the settings are written). Without a sink the rate stays in
  // this driver's copy of the profile.
  void SetFoundBaudSink(std::function<void(int baud)> sink) { m_foundBaudSink = std::move(sink); }
  // Where a link start's own correction-port settings go (rate and flow control), the same way.
  void SetCorrectionPortSink(std::function<void(int baud, int flow)> sink) { m_correctionPortSink = std::move(sink); }
  DWORD MonitorThreadId() const { return m_monitorId; }
  CGPSSerial* Port() const { return m_Port; }
  // Stops the queue and monitor threads (idempotent); every subclass destructor calls it first.
  void StopThreads();
  // Secrets of the profile that must never reach the port trace; drivers add each encoded form
  // they send.
  void AddSecret(const char* secret);
  // Terminal use of the port: while a sink is set, every received block (8-bit, length bytes)
  // goes to it on the monitor thread instead of to the parser. Null gives the port back.
  void SetTerminalSink(std::function<void(const char*, int)> sink);

  // The time limits; tests shorten them.
  struct Timing {
    DWORD sendMutexWait = 2000;
    DWORD queueMutexWait = 1000;
    int queueMutexTries = 4;
    DWORD queueStop = 6000;
    DWORD queueStopMutexWait = 12000;
    DWORD monitorStop = 12000;
    DWORD taskJoinTrace = 12000;
    DWORD secondMs = 1000;  // one second of the reply timeouts
    DWORD linkSettle = 1000;
    DWORD baseSettle = 5000;
  };
  Timing m_timing;

  // --- State (names as the other parts of the program use them) --------------------------------
  G2Data m_PublishedData;  // under m_dataMutex
  G2Data m_WorkingData;    // monitor thread
  structProfileG2* m_Profile = nullptr;
  CGPSConfig* m_Config = nullptr;
  CGPSSerial* m_Port = nullptr;
  int m_ReceiverCode = 0;
  int m_DefaultTimeout = 5;
  std::atomic<int> m_ReplyStatus{2};
  std::atomic<int> m_PortActive{1};
  std::atomic<DWORD> m_G2ThreadId{0};
  std::atomic<int> m_ParseMode{0};
  std::atomic<double> m_OutputRate{1.0};
  int m_ElevationMask = 0;
  int m_RawLogState = 0;
  CString m_RawLogFile;
  std::atomic<int> m_LinkActive{0};
  int m_GlonassOn = 1;
  int m_TaskCode = 0;
  CString m_LastError;  // set by the task thread, read after it is joined
  G2DataSatelliteList m_SatelliteBuffer;
  // The correction client of this driver.
  G2Internet m_Internet;
  int m_LinkKind = 0;
  void* m_LinkArg = nullptr;
  int m_SourcetableArg = 0;
  int m_ReferenceSet = 0;
  int m_RadioModelInUse = 1;

  // The terminal's sink (SetTerminalSink), called under its lock.
  std::mutex m_terminalLock;
  std::function<void(const char*, int)> m_terminalSink;

  // Counters (monitor thread writes, anyone reads).
  std::atomic<int> m_ChecksumFailures{0};
  std::atomic<int> m_MessagesParsed{0};

 protected:
  // Hands a link start's correction-port settings to the sink (task thread).
  void WriteBackCorrectionPort(int baud, int flow) {
    if (m_correctionPortSink) m_correctionPortSink(baud, flow);
  }
  // Asks the queue thread to run RunQueueJob once, at once: the monitor thread never sends, so a
  // parser that must send hands the work over with this.
  void PostQueueJob();
  virtual void RunQueueJob() {}
  // Parsers of the other parse modes (radio replies, device packets); the base knows none.
  virtual int ParseRadio(const char* bytes, int length) { return ParseRadioText(bytes, length); }
  // The host units' '^' replies (mode 2) and '$' replies (mode 3); G2DevicePackets.cpp.
  virtual int ParseDevicePacket(int mode, const char* bytes, int length);
  // Takes bytes as the command waiting for its reply without sending them, as when a recorded
  // exchange is played to the parsers; none (or length 0) clears it.
  void SetPendingCommand(const char* bytes, int length);
  // The port's inactivity watch: the port takes the setting, the driver remembers it.
  void SetPortWatch(int on, int seconds);
  G2Host& Host();
  // The satellites marked used by the last run of GSA sentences; a new connection starts empty.
  int m_UsedCount = 0;
  int m_UsedPrn[64] = {};
  // Whether the sentence before this one was a GSA (the next one adds to its used list).
  bool m_LastWasGsa = false;
  // The GSV satellites by talker, in the order the talkers first came: the last complete cycle
  // and the one being read.
  struct GsvTalker {
    std::string talker;
    G2DataSatelliteList complete, reading;
  };
  std::vector<GsvTalker> m_GsvTalkers;

 private:
  friend class G2Replay;
  static DWORD MonitorEntry(LPVOID self);
  static DWORD QueueEntry(LPVOID self);
  static DWORD TaskEntry(LPVOID self);
  DWORD MonitorLoop();
  DWORD QueueLoop();
  int RunTask(int code, CString& failure);
  void HandleMessage(const MSG& msg, char* buffer);
  int SendAndWaitVerdict(const char* bytes, int length, int timeout, int* verdict);
  bool LockSend(DWORD ms);
  void JoinOrTrace(HANDLE thread, DWORD limit, const char* name);
  int OpenAndCheck(int baud);
  void ApplySecrets();
  // The port Connect opens: the profile's, or the virtual port a Bluetooth binding gave.
  int m_portNumber = 0;

  std::mutex m_dataMutex;
  HANDLE m_sendMutex = nullptr;
  HANDLE m_Response = nullptr;
  HANDLE m_monitorStop = nullptr;
  HANDLE m_queueStop = nullptr;
  HANDLE m_queueChanged = nullptr;
  HANDLE m_monitor = nullptr;
  HANDLE m_queue = nullptr;
  DWORD m_monitorId = 0;
  std::atomic<bool> m_stopping{false};
  bool m_threadsStopped = false;

  std::mutex m_replyLock;
  char m_LastCommand[kCommandSize] = {};
  int m_LastCommandLength = 0;
  uint64_t m_sequence = 0;
  uint64_t m_pendingSeq = 0;
  uint64_t m_latchedSeq = 0;
  int m_latchedStatus = 2;

  // The queue, under the send mutex.
  char m_queueText[kQueueSlots][kCommandSize] = {};
  int m_queueLength[kQueueSlots] = {};
  int m_queueTimeout = 2;

  int m_readerKind = 0;
  int m_setupOption = 0;
  // The port watch as the link last set it: set on the screen's thread, read by the queue's.
  std::atomic<int> m_watchOn{1};
  std::atomic<int> m_watchSeconds{4};
  std::unique_ptr<G2Replay> m_replay;
  HANDLE m_task = nullptr;
  int m_taskCode = 0;
  const int* m_pPozTagging = nullptr;
  std::function<void(int)> m_foundBaudSink;
  std::function<void(int, int)> m_correctionPortSink;
  // Set by a task, applied by the monitor before its next message: the working record's
  // correction part is the monitor's.
  std::atomic<bool> m_resetCorrection{false};
  std::atomic<bool> m_queueJob{false};
  // The last '^' reply packet kept for the sender (under m_replyLock), and the sourcetable text
  // of a relayed request (monitor thread).
  std::string m_deviceReply;
  std::string m_sourcetableText;
  int ParseCaretPacket(const unsigned char* bytes, int length);
  // The radio exchanges (G2Radio.cpp): the "SL" parser's unfinished text and the open state of
  // a protocol list, per driver (monitor thread).
  std::string m_radioKeptText;
  bool m_radioListOpen = false;
  int RadioSend(const std::string& text, int timeout);
  int RadioBinary(int code, const int* values, int count);
  int RadioEscape(int model);
  int QueryLinkRadio(int model);
  int ConfigureLinkRadio(int model, int channel, int protocol, int powerMw);
  int ParseLinkRadio(const std::string& text, const std::string& pending);
  int ParseModemPacket(const unsigned char* bytes, int length);

 protected:
  // Read by the monitor: parsers may look at the pending command.
  int PendingCommand(char* out, int size);
};
