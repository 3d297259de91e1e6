#pragma once
// The device port: one serial link to an instrument (a COM port, a USB adapter or a Bluetooth
// serial tty). A reader thread cuts the incoming bytes into messages by the read mode
// (CPortFramer), puts each into a ring of 150 slots and posts "CGPSSerial_Message"
// (wParam slot, lParam user value) to the consumer thread, which takes the message out with
// ReadMessage. Line states arrive in the same stream as the texts "COM_DEAD",
// "COM_INACTIVE %d", "COM_OVERRUN_BUFFER" and "COM_OVERRUN_MESSAGE". Writes go straight to
// the device from the caller's thread. With the trace on, both directions are logged.
//
// Threads and locks:
// - The reader thread is the only writer of slot contents and of m_writeIndex; ReadMessage (the
//   consumer's thread) is the only one that frees a slot. Each slot's text and length are
//   guarded by that slot's own mutex, so a copy never sees half-written text.
// - m_stateLock guards the framing settings (read mode, terminators, inactivity report) that
//   the owner changes while the reader runs; the reader takes a copy each round.
// - The trace file, its path and the time of its last line are guarded by m_traceLock (the
//   process-wide named mutex "MutexForTrace", taken with a 100 ms time-out: a busy trace drops
//   the line, never the data).
// - The cancel of the waits (m_cancel, a manual-reset event) lives as long as the port; any
//   thread sets it, the owner clears it before the operation whose waits it ends.
// - m_device, m_reader and the events are set by Open and released by Close on the owner's
//   thread only, while no consumer reads or writes the port; Close stops and joins the reader
//   before it releases anything the reader uses.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/deviceport/PortClock.h"
#include "platform/deviceport/PortFramer.h"
#include "platform/framework/values/WinTypes.h"
#include "platform/system/BluetoothLink.h"
#include "platform/system/Handles.h"

class CGPSSerial : private CPortLine {
 public:
  static constexpr int kSlotCount = 150;
  static constexpr int kSlotSize = 2000;
  // Results of Open and OpenPort.
  static constexpr int kOpened = 1;
  static constexpr int kCannotOpen = 4;
  static constexpr int kCannotConfigure = 8;

  CGPSSerial();
  ~CGPSSerial();
  CGPSSerial(const CGPSSerial&) = delete;
  CGPSSerial& operator=(const CGPSSerial&) = delete;

  // The registered window message the reader posts ("CGPSSerial_Message").
  static UINT MessageId();

  // readerKind 0 = byte reader, 1 = block reader; consumerThread 0 = no reader (write only);
  // keepSettings 1 leaves flow control, buffers, mask and time-outs as they are.
  int Open(DWORD consumerThread, int port, int baud, int dataBits, int stopBits, int parity, int readerKind = 0,
           int keepSettings = 0, int userValue = 0);
  int OpenPort(int port, int baud, int dataBits, int stopBits, int parity, int openFlag, int keepSettings);
  int SetPortSettings(int baud, int dataBits, int stopBits, int parity);
  // 1; 0 when the reader did not end within 6000 ms (it is then left running, nothing it uses
  // is released, and a later Close tries again).
  int Close();
  int IsOpen() const { return m_device != INVALID_HANDLE_VALUE ? 1 : 0; }

  // Replays a recorded file as if its lines arrived on the line, paced by its ZDA sentences:
  // lines before the first ZDA are skipped; each ZDA starts a batch of itself and at most 16
  // lines, delivered when the clock has moved on as far as the recording. The last batch is
  // delivered too. 1, or 0 when a device or a replay is open or the file cannot be read.
  int OpenReplayFile(DWORD consumerThread, const std::wstring& path, int userValue);
  int IsReplaying() const { return m_replaying ? 1 : 0; }
  // The time source of this port's threads and waits; null: the links' (CPortClock::Current).
  // Set while the port is closed.
  void SetClock(CPortClock* clock) { m_clock = clock; }
  // The line as the clock sees it (bytes written and taken, messages handed over and taken).
  const CPortLine& Line() const { return *this; }

  int SetReadMode(int mode);
  int GetReadMode() const;
  void SetTerminator(const char* terminators);
  void GetTerminator(char* buffer) const;
  void SetInactivityReport(int on, int seconds);

  // Copies the slot's text (zero-terminated) into buffer (kSlotSize bytes), frees the slot
  // and lets the reader go on. 0 when no device is open or the slot index is out of range.
  int ReadMessage(char* buffer, int* length, int slot);
  // Writes the bytes (length 0: up to the terminating zero); 0 when nothing was written.
  int Write(const char* bytes, int length = 0);
  void SetBreak(int on);
  void SetWritePause(double seconds, bool on) {
    m_writePause = seconds;
    m_writePauseOn = on;
  }

  // The device-name prefix ("COM").
  void SetPortPrefix(const std::wstring& prefix) { m_prefix = prefix; }

  // Trace: the file ("\TraceTS.txt", "\TraceGPS.txt" in the program folder), whether the
  // program's TraceLog setting is on, and the program label of the header line.
  void SetTraceFile(const std::wstring& path);
  void SetTraceOn(bool on) { m_traceOn = on; }
  void SetTraceLabel(const std::string& label);
  // A text that must never reach the trace (a password, its Base64 form): traced as "****".
  void AddTraceSecret(const std::string& secret);
  // Logs a block: direction "TX", "RX" or "US".
  void TraceData(const char* direction, const char* bytes, int length);

  // Bluetooth: the port's flow (made by the factory the program installs; the default reports
  // no Bluetooth). A bound virtual port is a tty like any other: it is opened and set to raw
  // mode as usual (its line speed means nothing to the link).
  int SetBluetoothRadio(int on);
  int IsBluetoothRadioOn();
  int InquireBluetoothDevices(tw::BluetoothDeviceEntry* devices, int maxDevices, int* found, int seconds);
  // The user picks a device and types its PIN; 1 with the name, the address ("0x%012llX"), the
  // PIN and the parameter text.
  int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin, std::wstring& parameter,
                            int seconds);
  // Binds the device; 1 with the number of the virtual port to open. A failure leaves nothing
  // bound (the flow revokes the pairing).
  int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                        const std::wstring& parameter = std::wstring());
  void CloseBluetoothPort();
  int IsBluetoothBound() const { return m_bluetoothBound ? 1 : 0; }

  // --- Waits of the links on this port (a reply, a wake-up, a pause) ---
  enum WaitResult : int { kWaitDone = 0, kWaitTimedOut = 1, kWaitCancelled = 2, kWaitDeviceGone = 3 };
  // Ends every wait on this port at once with kWaitCancelled, and every wait begun afterwards,
  // until ClearCancel. Any thread (a Cancel key, a close request), also while another waits.
  void CancelWaits();
  // The owner's thread, before the operation whose waits a cancel is to end.
  void ClearCancel();
  bool WaitsCancelled() const;
  // Waits up to ms for the event (null: a pause, only for the time), or until the waits are
  // cancelled or the device goes away (nothing more can come). On the port's clock. An event that is set wins over a cancel or
  // the device's end that comes with it; a cancel wins over the device's end.
  WaitResult WaitFor(HANDLE event, DWORD ms) const;
  // Whether the open device went away (the reader found it gone, a write failed on it, or the
  // line reports its hang-up now). Cleared by the next Open. Any thread.
  bool DeviceGone() const;

  // The port settings last requested: port, baud, data bits, stop bits, parity.
  const int* PortSettings() const { return m_settings; }

 private:
  struct Slot {
    std::mutex lock;
    int length = -1;
    char text[kSlotSize];
  };

  void MakeSlots();
  static DWORD ReaderEntry(LPVOID self);
  static DWORD ReplayEntry(LPVOID self);
  void ReplayLoop();
  void ByteReader();
  void BlockReader();
  // Puts a message (or a status text) into the slot at the write index and hands it over.
  void PostMessageText(const char* text, int length);
  // The device is gone: the waits end, and the consumer gets "COM_DEAD".
  void PostDeviceGone();
  // Whether the consumer takes a message (the count moves on from before) within about the time a
  // sleep and a wake-up cost; the reader gives up its processor between looks.
  bool TakenSoon(uint32_t before) const;
  // The inactivity report's settings as they stand.
  void ReadWatch(int& on, int& seconds) const;
  std::wstring DeviceName(int port) const;
  void CloseTrace();
  std::string PortDescription() const;
  // The unread bytes waiting in the device count as taken from the line before a close drops
  // them.
  void CountUnread();
  // Drops the bytes waiting in the device by reading them, each counted as taken (false: not a
  // device).
  bool DropUnread();

  // CPortLine: what the port's clock may ask of the line during its waits.
  std::string LinePath() const override;
  uint64_t BytesWritten() const override { return m_bytesWritten.load(std::memory_order_acquire); }
  uint64_t BytesRead() const override { return m_bytesRead.load(std::memory_order_acquire); }
  int LineRate() const override { return m_lineRate.load(std::memory_order_acquire); }
  bool MessagesTaken() const override {
    return m_taken.load(std::memory_order_acquire) == m_posted.load(std::memory_order_acquire);
  }
  DWORD ConsumerThread() const override { return m_consumerThread; }

  std::vector<Slot> m_slots;
  int m_writeIndex = 0;
  DWORD m_consumerThread = 0;
  int m_userValue = 0;
  int m_readerKind = 0;
  HANDLE m_device = INVALID_HANDLE_VALUE;
  HANDLE m_reader = nullptr;
  HANDLE m_continue = nullptr;
  // Counts the messages the consumer has taken, raised after it sets the continue event.
  std::atomic<uint32_t> m_taken{0};
  // Counts the messages the reader has handed over, raised before it posts one.
  std::atomic<uint32_t> m_posted{0};
  // The open device's tty (set by Open, cleared by Close; under m_stateLock) and the bytes to and
  // from the line.
  std::string m_linePath;
  void SetLinePath(const std::string& path);
  std::atomic<uint64_t> m_bytesWritten{0};
  std::atomic<uint64_t> m_bytesRead{0};
  std::atomic<int> m_lineRate{0};
  std::atomic<bool> m_stop{false};
  CPortClock* m_clock = nullptr;
  CPortClock& Clock() const { return m_clock ? *m_clock : CPortClock::Current(); }
  std::atomic<bool> m_replaying{false};
  std::wstring m_replayPath;
  HANDLE m_replayStop = nullptr;
  HANDLE m_cancel = nullptr;
  // Set (manual reset) when the device is found gone; the waits on the port end with it.
  HANDLE m_gone = nullptr;

  mutable std::mutex m_stateLock;
  int m_readMode = CPortFramer::kText;
  char m_term[5] = {'\r', 0, 0, 0, 0};
  int m_inactivityOn = 1;
  int m_inactivitySeconds = 4;

  std::wstring m_prefix = L"COM";
  int m_settings[5] = {0, 0, 0, 0, 0};
  double m_writePause = 0.0;
  bool m_writePauseOn = false;

  tw::BluetoothPortFlow& Bluetooth();
  std::unique_ptr<tw::BluetoothPortFlow> m_bluetooth;  // owner's thread
  std::atomic<bool> m_bluetoothBound{false};

  HANDLE m_traceLock = nullptr;
  std::atomic<bool> m_traceOn{false};
  std::wstring m_tracePath;
  std::string m_traceLabel;
  std::vector<std::string> m_secrets;  // under m_stateLock
  void* m_traceFile = nullptr;         // FILE*, under m_traceLock
  DWORD m_lastTraceTick = 0;           // under m_traceLock
};
