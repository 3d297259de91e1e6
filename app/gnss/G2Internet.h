#pragma once
// The correction client over the controller's own network link: NTRIP version 1 (a caster's
// sourcetable, and a stream from one mount point, optionally with the rover's position every
// 10 s) and a direct TCP correction server (a "$GPUID" login, then the stream). Received bytes
// go to the client's own serial port, to the driver's SendData or to its SendCorrections.
//
// On the wire: NTRIP version 1 sends the account as Basic authorisation (Base64, not
// encrypted) and "$GPUID" sends it in plain text, as the protocols require; the client sends
// them only there, and registers every form of them with the port trace, which writes "****".
// Caster bytes reach the receiver unchecked. Mount points from a caster are taken only when
// they are safe in a command line; a sourcetable read stops at 1 MB or 20,000 entries, or when
// the whole table has not come within m_sourcetableMs however slowly the caster sends. Every
// failure leaves its reason in LastError. Cancel ends a sourcetable read, a start or a stream
// from any thread.
//
// Threads: the stream thread is the only reader of the socket and the only writer while it
// runs; the owner's thread sets the client up and tears it down (Close aborts the socket,
// which wakes the thread, and joins it). m_paused is read by the stream thread before each
// forwarding. m_lock guards the texts the stream thread copies at its start, the last error
// and the part of the caster's answer the thread has seen.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/gnss/G2Data.h"
#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

class G2Base;
class CGPSSerial;
namespace tw {
class TcpSocket;
}

class G2Internet {
 public:
  static constexpr int kAddressWidth = 200;
  static constexpr int kCredentialWidth = 32;
  static constexpr int kMountpointWidth = 64;
  static constexpr size_t kMaxSourcetableBytes = 1 << 20;
  static constexpr int kMaxSourcetableEntries = 20000;

  G2Internet();
  virtual ~G2Internet();
  G2Internet(const G2Internet&) = delete;
  G2Internet& operator=(const G2Internet&) = delete;

  void SetOwner(G2Base* owner) { m_owner = owner; }
  void SetPortSettings(int port, int baud, int dataBits, int stopBits, int parity);
  // 1 taken; 0 refused with the reason in LastError: an address that is not dotted IPv4, a
  // mount point that is not safe, texts beyond their width, control characters in the account.
  // A null text keeps the old value.
  int SetCaster(const char* address, int port, const char* mountpoint, const char* user, const char* password,
                int sendGga);
  int SetTcpServer(const char* address, int port, const char* user, const char* password, int sendGga);
  // Mode 8 NTRIP, 4 direct TCP; 1 when the stream delivered within the valid wait.
  int StartStream(int mode);
  // 1 when the table came complete ("ENDSOURCETABLE"); lines that do not parse are skipped and
  // counted (SkippedLines). On 0 the table is empty.
  int GetSourcetable(G2DataNTRIPSourcetable* table);
  int Close();
  // Any thread: the read, start or stream in progress, and every one after it until
  // ClearCancel, fails at once with "cancelled".
  void Cancel();
  void ClearCancel() { m_cancelled = false; }
  void SetPaused(int paused);
  // 1 while the stream's connection is open and has not ended.
  int IsConnected() const;
  int IsPaused() const { return m_paused.load(); }
  CString LastError() const;
  int SkippedLines() const { return m_skipped; }

  // --- Texts on the wire ---------------------------------------------------------------------
  static int ParseSourcetableLine(const CString& line, G2DataNTRIPMountpoint* entry);
  static void BuildSourcetableRequest(std::string& out);
  static void BuildStreamRequest(const std::string& mountpoint, const std::string& user, const std::string& password,
                                 std::string& out);
  static void BuildTcpLogin(const std::string& user, const std::string& password, std::string& out);
  // The rover's position at the UTC time; the time of day is that of utc.
  static void BuildGga(double latitude, double longitude, double height, int64_t utc, std::string& out);
  static void AppendNmeaChecksum(std::string& sentence);
  static int GetSemicolonField(const CString& line, int index, CString& out);
  static int GetSemicolonDouble(const CString& line, int index, double& out);
  static int GetSemicolonInt(const CString& line, int index, int& out);
  static bool IsDottedIPv4(const char* text);

  int Mode = 8;
  int OutputKind = 0;  // 1 own port, 2 the driver's SendData, 4 its SendCorrections

  // Time limits; tests shorten them.
  DWORD m_validWaitMs = 5000;
  DWORD m_ggaPeriodMs = 10000;
  DWORD m_tcpSilenceMs = 15000;
  DWORD m_connectMs = 10000;
  DWORD m_loginPauseMs = 1000;
  DWORD m_ggaPauseMs = 2000;
  DWORD m_stopMs = 12000;
  DWORD m_sourcetableMs = 30000;  // the whole sourcetable, from the request to its end
  // Milliseconds of a steady clock for the limits and periods (unset: the links' clock's).
  std::function<int64_t()> m_clock;

  // Counters (stream thread writes).
  std::atomic<long long> m_bytesForwarded{0};
  std::atomic<long long> m_bytesDropped{0};
  // Corrections that came while the client was paused (stream thread only; emptied by Close).
  static constexpr size_t kMaxHeldBytes = 1 << 20;
  std::string m_held;
  std::atomic<int> m_ggaSent{0};

 private:
  static DWORD StreamEntry(LPVOID self);
  void StreamNtrip();
  void StreamTcp();
  void Forward(const char* bytes, size_t n);
  void Deliver(const char* bytes, size_t n);
  // A GGA of the owner's latest fix when one exists; false when the send failed.
  bool SendGga();
  bool Open(bool withOutput);
  void EndStream();
  void SetError(const CString& text);
  // The reason of a failed receive or send.
  void SetLinkError(int result, const wchar_t* peer);  // a tw::TcpSocket::Result
  int64_t Now() const;

  G2Base* m_owner = nullptr;
  std::unique_ptr<CGPSSerial> m_port;
  std::unique_ptr<tw::TcpSocket> m_socket;
  int m_portSettings[5] = {1, 38400, 8, 1, 0};
  mutable std::mutex m_lock;  // also guards the m_socket pointer against Cancel
  std::string m_casterAddress, m_mountpoint, m_casterUser, m_casterPassword;
  int m_casterPort = 0, m_casterGga = 0;
  std::string m_serverAddress, m_serverUser, m_serverPassword;
  int m_serverPort = 0, m_serverGga = 0;
  CString m_lastError;
  HANDLE m_thread = nullptr;
  HANDLE m_valid = nullptr;  // set when the stream delivers, or when it ended before
  std::atomic<bool> m_delivering{false};
  std::atomic<bool> m_ended{false};
  std::atomic<int> m_paused{0};
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_closing{false};  // Close is ending the stream thread
  // The caster's answer so far, before its first line ended: its length, and what a message
  // may show of it (m_lock).
  std::atomic<size_t> m_answerBytes{0};
  CString m_partialAnswer;
  int m_skipped = 0;
};
