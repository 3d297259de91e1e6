/*
 * Brings GNSS corrections from an NTRIP caster or a plain TCP server to a serial port or the
 * owning driver, and fetches a caster's sourcetable. StartStream opens the output and the socket
 * and starts a thread that runs StreamNtrip or StreamTcp; both hand their bytes to Forward, which
 * holds them during a pause and otherwise passes them to Deliver. GetSourcetable does its exchange
 * on the calling thread. Addresses, accounts and the last error are shared under m_lock, while
 * flags carry cancel, pause and end between threads. Settings must be made before a start, because
 * the stream copies them once.
 */
#include "app/gnss/G2Internet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/GnssTime.h"
#include "platform/framework/values/NullValue.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Socket.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"
#include "tools/base/TextUtils.h"

namespace {

// Text of at most width bytes without control characters.
bool PlainText(const char* text, size_t width) {
  // Null passes because the setters read it as "keep the present value". Bytes from 0x80 up pass
  // too; only control characters and excess length are refused.
  if (!text) return true;
  const size_t n = std::strlen(text);
  if (n > width) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) return false;
  return true;
}

// What a message shows of bytes from the network: the printable characters of their first 80
// bytes, on one line (line ends, control bytes and bytes that are no text are left out).
CString ShownText(std::string_view bytes) {
  std::wstring out;
  // The limit counts the bytes looked at, not those shown: 80 bytes with 10 control characters
  // among them give 70 characters.
  for (size_t i = 0; i < bytes.size() && i < 80; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c <= 0x7E) out += static_cast<wchar_t>(c);
  }
  while (!out.empty() && out.back() == L' ') out.pop_back();
  return CString(out.c_str());
}

}  // namespace

G2Internet::G2Internet() : m_port(std::make_unique<CGPSSerial>()), m_socket(std::make_unique<tw::TcpSocket>()) {}

// The stream thread works on this object, so it has to be joined before the members go away; Close
// does that.
G2Internet::~G2Internet() { Close(); }

void G2Internet::SetError(const CString& text) {
  std::lock_guard<std::mutex> g(m_lock);
  m_lastError = text;
}

// The deadlines and periods here are differences of this steady count, so setting the device's
// clock does not disturb them. m_clock, when set, replaces it.
int64_t G2Internet::Now() const { return m_clock ? m_clock() : CPortClock::Current().SteadyMs(); }

void G2Internet::SetLinkError(int result, const wchar_t* peer) {
  using R = tw::TcpSocket::Result;
  CString text;
  switch (static_cast<R>(result)) {
    // An abort has two sources. Close sets m_closing and the text stays as it is; a cancel is
    // reported even when Close runs at the same time.
    case R::Aborted:
      // Ended by Close: whoever closes says why, if anything is to be said.
      if (m_closing.load() && !m_cancelled.load()) return;
      text = m_cancelled.load() ? CString(L"Cancelled.") : CString(L"The connection was ended.");
      break;
    case R::TimedOut: text.Format(L"The %ls did not answer in time.", peer); break;
    case R::Closed: text.Format(L"The %ls closed the connection.", peer); break;
    default: text.Format(L"The connection to the %ls was lost (reset).", peer); break;
  }
  SetError(text);
}

void G2Internet::Cancel() {
  // The flag goes up before the abort, so the thread that wakes already sees it and reports a
  // cancel. The lock keeps Close from exchanging the socket meanwhile.
  m_cancelled = true;
  std::lock_guard<std::mutex> g(m_lock);
  if (m_socket) m_socket->Abort();
}

CString G2Internet::LastError() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_lastError;
}

void G2Internet::SetPortSettings(int port, int baud, int dataBits, int stopBits, int parity) {
  m_portSettings[0] = port;
  m_portSettings[1] = baud;
  m_portSettings[2] = dataBits;
  m_portSettings[3] = stopBits;
  m_portSettings[4] = parity;
}

bool G2Internet::IsDottedIPv4(const char* text) {
  if (!text || !*text) return false;
  int parts = 0;
  const char* p = text;
  while (*p) {
    int value = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      // Checked after each digit, so the value cannot overflow: "256" fails at its third digit and
      // "0001" at its fourth.
      if (++digits > 3 || value > 255) return false;
      ++p;
    }
    if (digits == 0) return false;
    ++parts;
    if (*p == '.') {
      ++p;
      // Without this test "1.2.3.4." would end with four counted parts and pass.
      if (!*p) return false;
    } else if (*p) {
      return false;
    }
  }
  return parts == 4;
}

int G2Internet::SetCaster(const char* address, int port, const char* mountpoint, const char* user, const char* password,
                          int sendGga) {
  // Every check comes before the first assignment, so a refused call changes no setting. A null
  // text keeps the stored one, whereas the port and the position flag are replaced on each
  // successful call.
  if (address && !IsDottedIPv4(address)) {
    SetError(L"The caster address must be a dotted IPv4 address (four numbers 0-255).");
    return 0;
  }
  if (mountpoint && !G2Base::IsValidMountpoint(mountpoint)) {
    SetError(L"The mount point name holds characters that cannot be sent.");
    return 0;
  }
  if (!PlainText(user, kCredentialWidth) || !PlainText(password, kCredentialWidth)) {
    SetError(L"The caster account holds control characters or is too long.");
    return 0;
  }
  if (port < 0 || port > 65535) {
    SetError(L"The caster port must be a number from 0 to 65535.");
    return 0;
  }
  // Locked only now because SetError takes the same mutex, which is not recursive; a refusal
  // reported under the lock would deadlock.
  std::lock_guard<std::mutex> g(m_lock);
  if (address) m_casterAddress = address;
  if (mountpoint) m_mountpoint = mountpoint;
  if (user) m_casterUser = user;
  if (password) m_casterPassword = password;
  m_casterPort = port;
  m_casterGga = sendGga;
  return 1;
}

int G2Internet::SetTcpServer(const char* address, int port, const char* user, const char* password, int sendGga) {
  if (address && !IsDottedIPv4(address)) {
    SetError(L"The server address must be a dotted IPv4 address (four numbers 0-255).");
    return 0;
  }
  // The login is a sentence: its separators may not appear in the account.
  auto safe = [](const char* t) { return !t || (PlainText(t, 34) && !std::strpbrk(t, ",*$")); };
  if (!safe(user) || !safe(password)) {
    SetError(L"The server account holds control characters, separators or is too long.");
    return 0;
  }
  if (port < 0 || port > 65535) {
    SetError(L"The server port must be a number from 0 to 65535.");
    return 0;
  }
  std::lock_guard<std::mutex> g(m_lock);
  if (address) m_serverAddress = address;
  if (user) m_serverUser = user;
  if (password) m_serverPassword = password;
  m_serverPort = port;
  m_serverGga = sendGga;
  return 1;
}

// --- Texts on the wire ---------------------------------------------------------------------------

void G2Internet::BuildSourcetableRequest(std::string& out) {
  out = "GET / HTTP/1.0\r\nUser-Agent: NTRIP Tarnwick\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

void G2Internet::BuildStreamRequest(const std::string& mountpoint, const std::string& user, const std::string& password,
                                    std::string& out) {
  const std::string account = user + ":" + password;
  // Base64 makes 4 characters of each 3 bytes begun, plus the terminator: an account text of 9
  // bytes needs 12 + 1. The resize below then drops the terminator, which must not get into the
  // header.
  std::string encoded((account.size() + 2) / 3 * 4 + 1, '\0');
  G2Base::Base64Encode(account.c_str(), encoded.data(), static_cast<int>(encoded.size()));
  encoded.resize(std::strlen(encoded.c_str()));
  out = "GET /" + mountpoint + " HTTP/1.0\r\nUser-Agent: NTRIP Tarnwick\r\nAuthorization: Basic " + encoded +
        "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

void G2Internet::AppendNmeaChecksum(std::string& sentence) {
  unsigned x = 0;
  // The sum runs from after the "$" to the end, so it has to be made before the "*" is added.
  // "$AB" gives 41 xor 42 = 03 and becomes "$AB*03" with the line end.
  for (size_t i = 1; i < sentence.size(); ++i) x ^= static_cast<unsigned char>(sentence[i]);
  char sum[8];
  std::snprintf(sum, sizeof sum, "*%02X\r\n", x);
  sentence += sum;
}

void G2Internet::BuildTcpLogin(const std::string& user, const std::string& password, std::string& out) {
  out = "$GPUID," + user + "," + password;
  AppendNmeaChecksum(out);
}

void G2Internet::BuildGga(double latitude, double longitude, double height, int64_t utc, std::string& out) {
  // Degrees and minutes of the absolute value, the minutes rounded to 8 decimals with the carry.
  auto split = [](double value, int* degrees, double* minutes) {
    const double a = std::fabs(value);
    // Rounding in whole units before the split carries into the degrees: 47.99999999999 becomes
    // 288000000000 units, thus 48 degrees and 0 minutes. Rounding the minutes by themselves would
    // print 60.00000000.
    long long units = std::llround(a * 60.0 * 1e8);  // minutes in 1e-8
    *degrees = static_cast<int>(units / (60LL * 100000000LL));
    *minutes = static_cast<double>(units % (60LL * 100000000LL)) / 1e8;
  };
  int latDeg = 0, lonDeg = 0, y, mo, d, hh, mm, ss;
  double latMin = 0, lonMin = 0;
  split(latitude, &latDeg, &latMin);
  split(longitude, &lonDeg, &lonMin);
  gnss::FieldsFromUtc(utc, &y, &mo, &d, &hh, &mm, &ss);
  // A position without a height goes without one (the altitude field empty), never as a number.
  char altitude[32] = "";
  if (IsDefinedValue(height)) std::snprintf(altitude, sizeof altitude, "%.3f", height);
  char text[160];
  // Minutes take 11 places with leading zeros, so latitude 47.5 reads 4730.00000000,N and
  // longitude -8.25 reads 00815.00000000,W. The sign lives in the letter alone. Fix quality,
  // satellite count and dilution are constants, whatever the solution is.
  std::snprintf(text, sizeof text, "$GPGGA,%02d%02d%02d.00,%02d%011.8f,%c,%03d%011.8f,%c,1,06,2.0,%s,M,0.000,M,,", hh,
                mm, ss, latDeg, latMin, latitude < 0 ? 'S' : 'N', lonDeg, lonMin, longitude < 0 ? 'W' : 'E', altitude);
  out = text;
  AppendNmeaChecksum(out);
}

int G2Internet::GetSemicolonField(const CString& line, int index, CString& out) {
  if (index < 0) return 0;
  int start = 0;
  for (int k = 0; k < index; ++k) {
    const int at = line.Find(L';', start);
    if (at < 0) return 0;
    start = at + 1;
  }
  int end = line.Find(L';', start);
  if (end < 0) end = line.GetLength();
  // An empty field counts as missing and leaves out untouched: in "a;;c" index 1 returns 0 and
  // index 2 gives "c".
  if (end <= start) return 0;
  out = line.Mid(start, end - start);
  return 1;
}

int G2Internet::GetSemicolonDouble(const CString& line, int index, double& out) {
  CString f;
  if (!GetSemicolonField(line, index, f)) return 0;
  out = tatof(f);
  return 1;
}

// On a missing field out keeps its value, so a caller can preset a default. Reading stops at the
// first character that is no digit: "12x" gives 12.
int G2Internet::GetSemicolonInt(const CString& line, int index, int& out) {
  CString f;
  if (!GetSemicolonField(line, index, f)) return 0;
  out = static_cast<int>(std::wcstol(f, nullptr, 10));
  return 1;
}

int G2Internet::ParseSourcetableLine(const CString& text, G2DataNTRIPMountpoint* entry) {
  if (!entry) return 0;
  CString line = text;
  // A semicolon between two quotes belongs to a field's text. The three characters become a comma
  // before the split, or the fields after it would all move up by one.
  if (line.Find(L"\";\"") >= 0) line.Replace(L"\";\"", L",");
  // The fields, split once: field k runs from after the k-th ";" to the next.
  const std::wstring& w = line.str();
  // The views point into the text of line, so line must not change from here on. Fields past the
  // twentieth are ignored.
  std::wstring_view fields[20];
  int count = 0;
  size_t from = 0;
  while (count < 20) {
    const size_t at = w.find(L';', from);
    fields[count++] = std::wstring_view(w).substr(from, at == std::wstring::npos ? std::wstring::npos : at - from);
    if (at == std::wstring::npos) break;
    from = at + 1;
  }
  auto has = [&](int k) { return k < count && !fields[k].empty(); };
  auto text_ = [&](int k) { return has(k) ? CString(fields[k]) : CString(); };
  auto number = [&](int k, double* value) {
    // An absent number is no error and leaves the preset 0. One that is present must be used up
    // whole: "12x" reads two of three characters and refuses the line.
    if (!has(k)) return true;
    std::size_t used = 0;
    *value = str_readDouble(fields[k], &used);
    return used == fields[k].size();
  };
  if (!has(0) || fields[0] != L"STR" || !has(1) || !has(2) || !has(3) || !has(11)) return 0;
  if (fields[1].size() > static_cast<size_t>(kMountpointWidth)) return 0;
  char name[kMountpointWidth + 1] = {};
  for (size_t i = 0; i < fields[1].size(); ++i) {
    // Tested before the narrowing below, which would otherwise turn a wide character into another
    // one: U+0141 would become 0x41, an "A".
    if (fields[1][i] > 0x7E) return 0;
    name[i] = static_cast<char>(fields[1][i]);
  }
  if (!G2Base::IsValidMountpoint(name)) return 0;
  // Numbers must be numbers; the position must be on the earth.
  double carrier = 0, latitude = 0, longitude = 0, nmea = 0, solution = 0;
  // Latitude is held to 90 degrees either way; longitude need only be finite, so a value such as
  // 190 passes. The entry is filled at the very end, so a refused line leaves the caller's entry
  // as it was.
  if (!number(5, &carrier) || !number(9, &latitude) || !number(10, &longitude) || !number(11, &nmea) ||
      !number(12, &solution) || !std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0)
    return 0;
  G2DataNTRIPMountpoint e;
  e.Mountpoint = text_(1);
  e.Identifier = text_(2);
  e.Format = text_(3);
  e.FormatDetails = text_(4);
  // The flags past an int's range stand at its limits, as every receiver number does.
  e.Carrier = G2Base::ClampToInt(carrier);
  e.NavSystem = text_(6);
  e.Network = text_(7);
  e.Country = text_(8);
  e.Latitude = latitude;
  e.Longitude = longitude;
  e.Nmea = G2Base::ClampToInt(nmea);
  e.Solution = G2Base::ClampToInt(solution);
  e.FormatCode = G2DataNTRIPMountpoint::DeriveFormatCode(e.Format);
  *entry = std::move(e);
  return 1;
}

// --- Connection ------------------------------------------------------------------------------------

bool G2Internet::Open(bool withOutput) {
  // Each opening starts from a closed state: an earlier stream thread is joined and the socket is
  // fresh.
  Close();
  if (withOutput) {
    if (OutputKind == 0) {
      SetError(L"No output for the corrections was chosen.");
      return false;
    }
    // Only kind 1 has a port to open here; for the other kinds the owning driver carries the
    // bytes.
    if (OutputKind == 1 && m_port->Open(0, m_portSettings[0], m_portSettings[1], m_portSettings[2], m_portSettings[3],
                                        m_portSettings[4]) != CGPSSerial::kOpened) {
      SetError(L"The correction port cannot be opened.");
      return false;
    }
  }
  std::string address;
  int port = 0;
  {
    std::lock_guard<std::mutex> g(m_lock);
    address = Mode == 4 ? m_serverAddress : m_casterAddress;
    port = Mode == 4 ? m_serverPort : m_casterPort;
  }
  if (!IsDottedIPv4(address.c_str())) {
    SetError(L"The address must be a dotted IPv4 address.");
    Close();
    return false;
  }
  // A cancel may come before the connection is begun. It stays in force across Close, so it is
  // asked for here and again when connecting fails.
  if (m_cancelled.load()) {
    SetError(L"Cancelled.");
    Close();
    return false;
  }
  if (!m_socket->Connect(address, static_cast<unsigned short>(port), m_connectMs)) {
    SetError(m_cancelled.load() ? L"Cancelled." : L"The connection to the server failed.");
    Close();
    return false;
  }
  return true;
}

// A stream that ended by itself counts as not connected even while its socket is still open, until
// Close clears the flag.
int G2Internet::IsConnected() const { return m_socket->IsOpen() && !m_ended.load() ? 1 : 0; }

int G2Internet::Close() {
  // Joins the stream thread, so it must not be called on that thread, which would wait for itself.
  if (m_thread) {
    // Raised before the abort, so that the woken thread finds it in SetLinkError and writes no
    // error about a wanted end.
    m_closing = true;
    m_socket->Abort();  // wakes the stream thread's receive or send
    SetThreadPriority(m_thread, THREAD_PRIORITY_HIGHEST);
    if (!tw::JoinThread(m_thread, m_stopMs)) {
      std::fprintf(stderr, "Correction client: the stream thread did not end within %u ms; waiting for it\n",
                   static_cast<unsigned>(m_stopMs));
      // Waits without limit after the message, because the thread still uses the socket, the event
      // and the held bytes that are released below.
      tw::JoinThread(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_closing = false;
  }
  // The held bytes have no lock of their own; clearing them is in order only after the join. The
  // same goes for the event, which EndStream sets.
  m_held.clear();
  if (m_valid) CloseHandle(m_valid);
  m_valid = nullptr;
  m_socket->Close();
  {
    // A fresh socket: an aborted one answers Aborted for ever. A cancel still in force aborts
    // the new one too.
    std::lock_guard<std::mutex> g(m_lock);
    m_socket = std::make_unique<tw::TcpSocket>();
    if (m_cancelled.load()) m_socket->Abort();
  }
  const int portClosed = m_port->Close();
  m_ended = false;
  m_delivering = false;
  return portClosed;
}

void G2Internet::SetPaused(int paused) {
  // The flag is set first and then half a second passes, giving a delivery already under way time
  // to finish before the caller talks to the unit.
  m_paused = paused;
  if (paused == 1 && m_thread) CPortClock::Current().Pause(nullptr, 500);
}

int G2Internet::StartStream(int mode) {
  m_paused = 0;
  Mode = mode;
  // Emptied at the start because an empty text after a failed wait is later read as "the other
  // side fell silent".
  SetError(CString());
  m_answerBytes = 0;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_partialAnswer.Empty();
  }
  if (!Open(true)) return 0;
  // The event is made before the thread that sets it. It is a manual-reset one, so it stays set
  // whether the stream signals before or after the wait begins.
  m_valid = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_thread = CreateThread(nullptr, 0, &G2Internet::StreamEntry, this, 0, nullptr);
  if (!m_thread) {
    Close();
    return 0;
  }
  // The event comes both when corrections may flow and when the thread has ended; m_delivering
  // tells the two apart.
  if (!CPortClock::Current().Wait(m_valid, m_validWaitMs) || !m_delivering.load()) {
    // Closing first joins the thread, so its reason, the byte count and the partial answer are
    // final when they are read below.
    Close();
    // No reason of the stream's own: the caster took the request and then fell silent (the
    // connection still open), before its answer or part way through it.
    if (LastError().IsEmpty()) {
      // Rounded up to whole seconds: 1500 ms is reported as 2.
      const int seconds = static_cast<int>((m_validWaitMs + 999) / 1000);
      CString text;
      if (Mode == 4) {
        text = L"The server sent no corrections.";
      } else if (m_answerBytes.load() == 0) {
        text.Format(TheG2Host().LoadText(26495).GetString(), seconds);
      } else {
        std::lock_guard<std::mutex> g(m_lock);
        text.Format(TheG2Host().LoadText(26496).GetString(), seconds, m_partialAnswer.GetString());
      }
      SetError(text);
    }
    return 0;
  }
  return 1;
}

DWORD G2Internet::StreamEntry(LPVOID self) {
  auto* c = static_cast<G2Internet*>(self);
  if (c->Mode == 4) c->StreamTcp();
  else c->StreamNtrip();
  c->EndStream();
  return 0;
}

void G2Internet::EndStream() {
  // Set before the event and the tool bar message, so that whoever they wake already finds
  // IsConnected at 0.
  m_ended = true;
  SetEvent(m_valid);  // a waiting StartStream learns at once
  TheG2Host().NotifyToolbar();
}

void G2Internet::Forward(const char* bytes, size_t n) {
  // A call with no bytes is the loops' way to flush what was held once the pause is over; with
  // nothing held it ends here.
  if (n == 0 && m_held.empty()) return;
  // While the driver talks to a host unit the corrections wait, in order, and go out first
  // when the pause ends; beyond kMaxHeldBytes they are dropped and counted.
  if (m_paused.load() == 1) {
    // The inner minimum keeps the unsigned subtraction from wrapping. With 300 bytes of room and
    // 1000 arriving, the first 300 are held and 700 are counted as dropped.
    const size_t room = kMaxHeldBytes - std::min(kMaxHeldBytes, m_held.size());
    m_held.append(bytes, std::min(room, n));
    if (n > room) m_bytesDropped += static_cast<long long>(n - room);
    return;
  }
  if (!m_held.empty()) {
    std::string held;
    held.swap(m_held);
    Deliver(held.data(), held.size());
  }
  if (n > 0) Deliver(bytes, n);
}

void G2Internet::Deliver(const char* bytes, size_t n) {
  switch (OutputKind) {
    case 1: m_port->Write(bytes, static_cast<int>(n)); break;
    case 2:
      if (m_owner) m_owner->SendData(bytes, static_cast<int>(n));
      break;
    case 4:
      if (m_owner) m_owner->SendCorrections(bytes, static_cast<int>(n));
      break;
    default: return;
  }
  m_bytesForwarded += static_cast<long long>(n);
}

bool G2Internet::SendGga() {
  G2Data d;
  // Having no position to send is no failure: it returns true and the stream goes on. False means
  // that the send itself failed, which ends the stream.
  if (!m_owner || m_owner->GetLatestData(d) != 1 || d.Position.SolutionType == gnss::kSolNone) return true;
  std::string gga;
  BuildGga(d.Position.Latitude, d.Position.Longitude, d.Position.Height, gnss::UtcNow(), gga);
  if (m_socket->Send(gga, 5000) != tw::TcpSocket::Result::Ok) return false;
  ++m_ggaSent;
  return true;
}

void G2Internet::StreamNtrip() {
  std::string request, mountpoint, user, password;
  int wantGga = 0;
  {
    // Copied once under the lock, so a SetCaster during the stream takes effect at the next start.
    std::lock_guard<std::mutex> g(m_lock);
    mountpoint = m_mountpoint;
    user = m_casterUser;
    password = m_casterPassword;
    wantGga = m_casterGga;
  }
  BuildStreamRequest(mountpoint, user, password, request);
  if (const auto sent = m_socket->Send(request, 5000); sent != tw::TcpSocket::Result::Ok) {
    SetLinkError(static_cast<int>(sent), L"caster");
    return;
  }
  std::string answer;
  bool answered = false;
  int64_t lastGga = 0;
  int64_t lastData = Now();
  bool firstGga = true;
  char buffer[1000];
  for (;;) {
    size_t n = 0;
    // The receive waits for data at most until the caster has been silent too long; with a
    // position to send, at most until the next.
    DWORD wait = m_tcpSilenceMs - static_cast<DWORD>(std::clamp<int64_t>(Now() - lastData, 0, m_tcpSilenceMs));
    // Positions wait until the caster has accepted the request. The first is due at once; with a
    // period of 10000 ms and the last sent 4000 ms ago, the receive waits 6000.
    if (wantGga && answered) {
      const int64_t left = firstGga ? 0 : static_cast<int64_t>(m_ggaPeriodMs) - (Now() - lastGga);
      wait = left > 0 ? static_cast<DWORD>(left) : 0;
    }
    // Held corrections go out soon after the pause ends, even when no new ones come.
    if (!m_held.empty()) wait = std::min<DWORD>(wait, 100);
    const auto r = m_socket->Receive(buffer, sizeof buffer, n, wait);
    if (r == tw::TcpSocket::Result::TimedOut) Forward(buffer, 0);
    if (r == tw::TcpSocket::Result::Closed) {
      SetError(L"The caster closed the connection.");
      return;
    }
    if (r != tw::TcpSocket::Result::Ok && r != tw::TcpSocket::Result::TimedOut) {
      SetLinkError(static_cast<int>(r), L"caster");
      return;
    }
    // Any bytes restart the silence count, those of an unfinished answer included.
    if (r == tw::TcpSocket::Result::Ok) lastData = Now();
    if (Now() - lastData >= static_cast<int64_t>(m_tcpSilenceMs)) {
      CString text;
      text.Format(TheG2Host().LoadText(26497).GetString(), static_cast<int>(m_tcpSilenceMs / 1000));
      SetError(text);
      return;
    }
    if (r == tw::TcpSocket::Result::Ok && !answered) {
      // The caster's answer may come in pieces: its first line decides; a bare LF also ends it.
      answer.append(buffer, n);
      m_answerBytes = answer.size();
      const size_t eol = answer.find('\n');
      if (eol == std::string::npos) {
        // An answer that reaches past 4096 bytes without a line end is given up, which bounds the
        // text kept.
        if (answer.size() > 4096) {
          SetError(L"The caster's answer is not an NTRIP answer.");
          return;
        }
        std::lock_guard<std::mutex> g(m_lock);
        m_partialAnswer = ShownText(answer);
        continue;
      }
      if (answer.compare(0, 10, "ICY 200 OK") != 0) {
        const CString line = ShownText(answer.substr(0, eol));
        // A version 1 caster answers a mount point it does not have with its sourcetable.
        if (answer.compare(0, 15, "SOURCETABLE 200") == 0) {
          CString text;
          text.Format(TheG2Host().LoadText(26493).GetString(), CString(mountpoint.c_str()).GetString());
          SetError(text);
        } else if (line.IsEmpty()) {
          SetError(L"The caster's answer is not an NTRIP answer.");
        } else {
          SetError(L"The caster refused the stream: " + line);
        }
        return;
      }
      answered = true;
      // Set before the event, since StartStream reads it as soon as it wakes and would take a
      // plain signal for an ended stream.
      m_delivering = true;
      SetEvent(m_valid);
      // What follows the line end in the same bytes is already stream data. "ICY 200 OK" with CR
      // and LF takes 12 bytes, so an answer of 40 passes on 28.
      Forward(answer.data() + eol + 1, answer.size() - eol - 1);
      answer.clear();
    } else if (r == tw::TcpSocket::Result::Ok) {
      Forward(buffer, n);
    }
    if (answered && wantGga && (firstGga || Now() - lastGga >= static_cast<int64_t>(m_ggaPeriodMs))) {
      if (!SendGga()) {
        SetError(L"The position could not be sent to the caster.");
        return;
      }
      firstGga = false;
      // The time is taken even when there was no position to send, so the next attempt comes a
      // full period later and the loop does not spin.
      lastGga = Now();
    }
  }
}

void G2Internet::StreamTcp() {
  std::string user, password;
  int wantGga = 0;
  {
    std::lock_guard<std::mutex> g(m_lock);
    user = m_serverUser;
    password = m_serverPassword;
    wantGga = m_serverGga;
  }
  // With both texts empty no login is sent. Otherwise the same sentence goes out twice,
  // m_loginPauseMs apart, and a failed send ends the stream.
  if (!user.empty() || !password.empty()) {
    std::string login;
    BuildTcpLogin(user, password, login);
    if (m_socket->Send(login, 5000) != tw::TcpSocket::Result::Ok) return;
    CPortClock::Current().Pause(nullptr, m_loginPauseMs);
    if (m_socket->Send(login, 5000) != tw::TcpSocket::Result::Ok) return;
  }
  int64_t lastGga = 0;
  bool firstGga = true;
  if (wantGga) {
    G2Data d;
    // Asked here as well as in SendGga, whose true does not tell whether anything was sent.
    // Without a position firstGga stays true and the loop makes the first attempt.
    if (m_owner && m_owner->GetLatestData(d) == 1 && d.Position.SolutionType != gnss::kSolNone) {
      if (!SendGga()) return;
      firstGga = false;
      lastGga = Now();
      CPortClock::Current().Pause(nullptr, m_ggaPauseMs);
    }
  }
  // This protocol has no answer line to wait for, so the start counts as successful here, before
  // any correction has come.
  m_delivering = true;
  SetEvent(m_valid);
  int64_t lastData = Now();
  char buffer[1000];
  for (;;) {
    size_t n = 0;
    DWORD wait = m_tcpSilenceMs - static_cast<DWORD>(std::min<int64_t>(m_tcpSilenceMs, Now() - lastData));
    if (wantGga) {
      const int64_t left = firstGga ? 0 : static_cast<int64_t>(m_ggaPeriodMs) - (Now() - lastGga);
      // The sooner of the two limits wins: the end of the allowed silence or the next position.
      wait = std::min<DWORD>(wait, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    // Held corrections go out soon after the pause ends, even when no new ones come.
    if (!m_held.empty()) wait = std::min<DWORD>(wait, 100);
    const auto r = m_socket->Receive(buffer, sizeof buffer, n, wait);
    if (r == tw::TcpSocket::Result::TimedOut) Forward(buffer, 0);
    if (r == tw::TcpSocket::Result::Closed) {
      SetError(L"The server closed the connection.");
      return;
    }
    if (r == tw::TcpSocket::Result::Ok) {
      lastData = Now();
      Forward(buffer, n);
    } else if (r != tw::TcpSocket::Result::TimedOut) {
      SetLinkError(static_cast<int>(r), L"server");
      return;
    }
    if (Now() - lastData >= static_cast<int64_t>(m_tcpSilenceMs)) {
      SetError(L"The server sent nothing for 15 seconds.");
      return;
    }
    if (wantGga && (firstGga || Now() - lastGga >= static_cast<int64_t>(m_ggaPeriodMs))) {
      if (!SendGga()) return;
      firstGga = false;
      lastGga = Now();
    }
  }
}

// --- Sourcetable -----------------------------------------------------------------------------------

int G2Internet::GetSourcetable(G2DataNTRIPSourcetable* table) {
  if (!table) return 0;
  table->Reset();
  m_skipped = 0;
  Mode = 8;
  SetError(CString());
  // Taken before the connection is opened, so the time spent connecting counts towards the overall
  // limit.
  const int64_t deadline = Now() + static_cast<int64_t>(m_sourcetableMs);
  // No output is opened: the table goes to the caller and not through Forward.
  if (!Open(false)) return 0;
  std::string request;
  BuildSourcetableRequest(request);
  if (const auto sent = m_socket->Send(request, 5000); sent != tw::TcpSocket::Result::Ok) {
    SetLinkError(static_cast<int>(sent), L"caster");
    Close();
    return 0;
  }
  std::string pending;
  size_t total = 0;
  bool complete = false, failed = false, firstLine = true;
  char buffer[1000];
  while (!complete && !failed) {
    size_t n = 0;
    const int64_t left = deadline - Now();
    if (left <= 0) {
      CString text;
      text.Format(L"The caster did not send its whole sourcetable within %u seconds.",
                  static_cast<unsigned>(m_sourcetableMs / 1000));
      SetError(text);
      failed = true;
      break;
    }
    const auto r =
        m_socket->Receive(buffer, sizeof buffer, n, static_cast<DWORD>(std::min<int64_t>(m_connectMs, left)));
    if (r == tw::TcpSocket::Result::Closed) {
      // A close after some bytes is not yet a failure; the test after the loop decides by whether
      // the end mark was seen.
      if (total == 0) {
        SetError(L"The caster closed the connection without an answer.");
        failed = true;
      }
      break;
    }
    // A timeout ahead of the deadline means that one receive passed without data, which is
    // reported apart from a table that kept coming but took too long.
    if (r == tw::TcpSocket::Result::TimedOut && Now() < deadline) {
      SetError(L"The caster sent nothing more: the sourcetable did not come.");
      failed = true;
      break;
    }
    if (r == tw::TcpSocket::Result::TimedOut) continue;  // the overall limit above reports it
    if (r != tw::TcpSocket::Result::Ok) {
      SetLinkError(static_cast<int>(r), L"caster");
      failed = true;
      break;
    }
    total += n;
    // Counts the bytes as received, before the filter below, so dropped bytes use up the limit
    // too.
    if (total > kMaxSourcetableBytes) {
      SetError(L"The sourcetable is larger than 1 MB.");
      failed = true;
      break;
    }
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(buffer[i]);
      if ((c >= 32 && c <= 126) || c == '\r' || c == '\n') pending.push_back(static_cast<char>(c));
    }
    // A line ends at LF (with or without CR before it).
    size_t eol;
    // Takes whole lines only; the start of an unfinished one stays in pending and is completed by
    // the next receive.
    while (!complete && !failed && (eol = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (firstLine) {
        firstLine = false;
        // A status line that is not 200 (401 Unauthorized, 404 ...) is the caster's refusal.
        if ((line.rfind("HTTP/", 0) == 0 || line.rfind("ICY ", 0) == 0 || line.rfind("SOURCETABLE ", 0) == 0) &&
            line.find(" 200") == std::string::npos) {
          std::wstring shown(line.begin(),
                             line.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(line.size(), 80)));
          SetError(CString((L"The caster refused the sourcetable: " + shown).c_str()));
          failed = true;
          break;
        }
      }
      if (line.rfind("ENDSOURCETABLE", 0) == 0) {
        complete = true;
      } else if (line.rfind("STR;", 0) == 0) {
        G2DataNTRIPMountpoint e;
        // Printable ASCII only is left: each byte is its character.
        if (ParseSourcetableLine(CString(std::wstring(line.begin(), line.end())), &e)) table->Add(std::move(e));
        else ++m_skipped;
        // The first entry past the limit fails the whole fetch, and the table is emptied below.
        if (table->GetCount() > kMaxSourcetableEntries) {
          SetError(L"The sourcetable holds more than 20,000 entries.");
          failed = true;
          break;
        }
      }
    }
    // The end mark may come without a line end behind it, so the unfinished rest is searched as
    // well.
    if (!failed && pending.find("ENDSOURCETABLE") != std::string::npos) complete = true;
  }
  Close();
  // The caller gets a whole table or an empty one: entries already added are dropped when the end
  // mark did not come or a limit was passed.
  if (!complete || failed) {
    if (!failed) SetError(L"The sourcetable ended before ENDSOURCETABLE.");
    table->Reset();
    return 0;
  }
  return 1;
}
