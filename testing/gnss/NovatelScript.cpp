/*
 * Plays the command side of a receiver: a line comes in through the function from Responder, and
 * the text to send back is an acknowledgement, often with logs behind it. Answer records the line,
 * then looks at what the test has set (ignored, refused or replaced answers) before the built-in
 * replies, so a test's setting wins. The setters and Answer share one mutex, because answers are
 * asked for on the simulator's thread while the test may change settings or read the commands from
 * its own.
 */
#include "testing/gnss/NovatelScript.h"

#include <cstdio>
#include <cstdlib>

#include "testing/gnss/NmeaText.h"
#include "testing/gnss/NovatelText.h"

namespace tw::testing {

namespace {
// The text stops at the prompt with no line end, so a log appended to it starts right after the
// bracket: "[COM1]#FIXA,...".
const char kOk[] = "<OK\r\n[COM1]";
const char kError[] = "<ERROR:Invalid Command\r\n[COM1]";

std::string Version() {
  return novatel::Ascii("VERSIONA",
                        "2,GPSCARD,\"OEMV3G\",\"DAB07170020\",\"OEMV3G-RT2-A\",\"3.600A\",\"3.400A\",\"2008/Nov/20\","
                        "\"15:43:15\",ENCLOSURE,\"FLEXPAK\",\"NMC07180001\",\"V2-ABCD\",\"\",\"\",\"\",\"\"");
}

// The hex text must have at least 16 digits, two words of four bytes. A shorter line gives -1,
// which has no built-in phrase and so gets the plain "OK" log.
int PacketType(const std::string& line) {
  // "sendhex <port> <count> <hex>": the type is the packet's second little-endian word.
  size_t at = line.find(' ');
  if (at != std::string::npos) at = line.find(' ', at + 1);
  if (at != std::string::npos) at = line.find(' ', at + 1);
  if (at == std::string::npos || line.size() < at + 17) return -1;
  const std::string hex = line.substr(at + 1);
  unsigned v = 0;
  // Digits 8 to 15 hold the word with its lowest byte first, so the loop runs from the last byte
  // back: "17000000" is taken as 00, 00, 00, 17 and gives 0x17 = 23.
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned>(std::strtoul(hex.substr(8 + 2 * i, 2).c_str(), nullptr, 16));
  return static_cast<int>(v);
}
}  // namespace

// The function keeps a bare pointer to this object, so the script must stay alive as long as the
// function can be called.
std::function<std::string(const std::string&)> NovatelScript::Responder() {
  return [this](const std::string& line) { return Answer(line); };
}

std::vector<std::string> NovatelScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void NovatelScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void NovatelScript::Refuse(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(command);
}
void NovatelScript::Ignore(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  ignored_.insert(command);
}
void NovatelScript::IgnoreFirstVersionQuery(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  ignoreFirstVersion_ = on;
}
void NovatelScript::SetFixBody(const std::string& body) {
  std::lock_guard<std::mutex> g(lock_);
  fixBody_ = body;
}
// Replaces the whole list for the type. Each element is sent as a log of its own, and an empty
// list leaves just the acknowledgement.
void NovatelScript::SetModemAnswer(int type, std::vector<std::string> data) {
  std::lock_guard<std::mutex> g(lock_);
  modem_[type] = std::move(data);
}
void NovatelScript::SetLogAnswer(const std::string& command, const std::string& logs) {
  std::lock_guard<std::mutex> g(lock_);
  logAnswers_[command] = logs;
}
void NovatelScript::SetPassPort(const std::string& port) {
  std::lock_guard<std::mutex> g(lock_);
  passPort_ = port;
}

// Reads passPort_ without locking, because Answer calls it with lock_ held and a second lock of
// the same mutex would deadlock. Each body starts with its byte count: "OK" on COM2 becomes a
// PASSCOM2A log with the body "2,OK".
std::string NovatelScript::PassLogs(const std::vector<std::string>& data) const {
  std::string out;
  for (const auto& d : data) out += novatel::Ascii("PASS" + passPort_ + "A", std::to_string(d.size()) + "," + d);
  return out;
}

std::string NovatelScript::Answer(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  // Recorded before any decision, so ignored and refused lines appear in Commands too.
  commands_.push_back(line);
  // Silence is tested first, so a line both ignored and refused gets no answer. The match is on
  // the exact line; another case or an extra space falls through.
  if (ignored_.count(line)) return {};
  if (refused_.count(line)) return kError;
  if (auto answer = logAnswers_.find(line); answer != logAnswers_.end()) return std::string(kOk) + answer->second;
  if (line == "log versiona once") {
    // The flag clears itself on use, so one query meets silence and the repeated one gets the
    // version.
    if (ignoreFirstVersion_) {
      ignoreFirstVersion_ = false;
      return {};
    }
    return std::string(kOk) + Version();
  }
  if (line == "log fixa once") return std::string(kOk) + novatel::Ascii("FIXA", fixBody_);
  // The correction and L-band logs the status screens and the L-band test ask for: a base
  // near the fix, the ports' counters, an OmniSTAR HP subscription and lock, and (unless set
  // otherwise) no L-band station tracked.
  if (line == "log refstationa once")
    return std::string(kOk) + novatel::Ascii("REFSTATIONA", "0,4027893.9,307045.6,4919475.0,0,RTCA,\"101\"");
  if (line == "log portstatsa once")
    return std::string(kOk) + novatel::Ascii("PORTSTATSA", "2,COM1,10,0,120,0,0,0,0,0,0,COM2,20,0,340,0,0,0,0,0,0");
  if (line == "log lbandinfoa once")
    return std::string(kOk) +
           novatel::Ascii("LBANDINFOA", "1557.855,1200,0,0,\"SN0123\",\"SUBSCRIBED\",2300,0,\"HP\",2300,0");
  if (line == "log lbandstata once")
    return std::string(kOk) + novatel::Ascii("LBANDSTATA", "1557855000,45.0,120.0,0,0082,0,0,0,0,0,0");
  if (line == "log hpdebuga once") return std::string(kOk) + novatel::Ascii("HPDEBUGA", "1,0,0,0,0");
  if (line == "log gpgga once")
    return std::string(kOk) + Nmea("GPGGA,123519.00,4807.0380,N,01131.0000,E,4,08,0.9,545.4,M,46.9,M,1.0,0042", true);
  if (line == "log gpgsa once") return std::string(kOk) + Nmea("GPGSA,M,3,02,05,40,,,,,,,,,,2.5,1.3,2.1", true);
  if (line == "log gpgsv once")
    return std::string(kOk) + Nmea("GPGSV,2,1,5,02,45,120,44,05,30,200,40,40,20,090,35,12,10,300,30", true) +
           Nmea("GPGSV,2,2,5,25,05,010,", true);
  if (line == "log filechannela once")
    return std::string(kOk) + novatel::Ascii("FILECHANNELA", "1048576,A,B,2097152,C,D,E,F,G,H,\"ROVER01.GPS\"");
  if (line == "log direnta once")
    return std::string(kOk) + novatel::Ascii("DIRENTA", "\"A.GPS\",4096,X,20240305,91502", 2) +
           novatel::Ascii("DIRENTA", "\"ROVER01.GPS\",8192,X,20240306,101112", 0);
  if (line.rfind("log ", 0) == 0 && line.size() > 5 && line.find(" once") != std::string::npos) return kOk;
  if (line.rfind("sendhex ", 0) == 0) {
    const int type = PacketType(line);
    auto it = modem_.find(type);
    // A test's own answer goes before the phrases and before type 27, so it can replace either.
    if (it != modem_.end()) return std::string(kOk) + PassLogs(it->second);
    static const std::map<int, std::string> kPhrase = {
        {1, "TCP Connection request succeeded!"},
        {5, "PACKET_TYPE_DISCONNECT successful."},
        {23, "Setting GPRS Wireless bearer selection successful!"},
        {34, "SuccessSuccessSuccessSuccess"},
        {35, "SuccessSuccessSuccessSuccess"},
    };
    auto p = kPhrase.find(type);
    if (p != kPhrase.end()) return std::string(kOk) + PassLogs({p->second});
    if (type == 27) return kOk;
    return std::string(kOk) + PassLogs({"OK"});
  }
  // Whatever matched nothing above is accepted, so a mistyped command looks like a success; a test
  // that needs an error must name the line with Refuse.
  return kOk;
}

}  // namespace tw::testing
