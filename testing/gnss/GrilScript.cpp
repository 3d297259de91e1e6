/*
 * Answers a GRIL receiver's command lines from state that tests set and that the lines themselves
 * change. The function from Responder() hands each line to Answer(), which records it, gives it to
 * a joined radio or updates the modem settings, and then tries a reply set by a test, a refusal,
 * the fixed table and at last a bare tag. The setters and Answer() share one mutex, so a test may
 * change the script while lines arrive.
 */
#include "testing/gnss/GrilScript.h"

#include <cstdio>

#include "testing/gnss/LinkRadioScript.h"
#include "testing/gnss/NmeaText.h"

namespace tw::testing {

// The checksum rotates an eight-bit value left by two bits before each character is XORed in, and
// once more at the end; the "@" is included. Empty text gives 0x40 for the "@", rotated to 0x01,
// so the record is "@01". No line end is added.
std::string GrilRecord(const std::string& text) {
  std::string s = text + "@";
  unsigned a = 0;
  for (unsigned char c : s) a = (((a << 2) | (a >> 6)) & 0xFF) ^ c;
  a = ((a << 2) | (a >> 6)) & 0xFF;
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", a);
  return s + hex;
}

namespace {
// The three hex digits count the body without its CR LF, so a body must stay below 4096 characters
// to keep the head at five.
std::string Reply(const std::string& body) {
  char head[8];
  std::snprintf(head, sizeof head, "RE%03X", static_cast<unsigned>(body.size()));
  return head + body + "\r\n";
}
}  // namespace

// The function holds a pointer to this script, which must outlive it.
std::function<std::string(const std::string&)> GrilScript::Responder() {
  return [this](const std::string& line) { return Answer(line); };
}
std::vector<std::string> GrilScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void GrilScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void GrilScript::Refuse(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(command);
}
void GrilScript::SetReply(const std::string& command, const std::string& reply) {
  std::lock_guard<std::mutex> g(lock_);
  replies_[command] = reply;
}
void GrilScript::SetModemState(const std::string& state) {
  std::lock_guard<std::mutex> g(lock_);
  modemState_ = state;
}

void GrilScript::AttachRadio(LinkRadioScript* radio) {
  std::lock_guard<std::mutex> g(lock_);
  radio_ = radio;
}
std::string GrilScript::UhfSetting(const std::string& key) const {
  std::lock_guard<std::mutex> g(lock_);
  auto at = uhf_.find(key);
  return at == uhf_.end() ? std::string() : at->second;
}

std::string GrilScript::Answer(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  commands_.push_back(line);
  // "QUIT" is caught before the radio test, so it ends the pass-through without reaching the
  // radio. The line that joins the terminal is tested after it, so the script still answers that
  // one itself.
  if (line == "QUIT") joined_ = false;
  else if (joined_ && radio_) return radio_->Answer(line);
  if (line.rfind("%ack%set,/par/cur/term/echo,/dev/ser/", 0) == 0) joined_ = true;
  const std::string uhf = "/par/modem/c/uhf/";
  if (line.rfind("%ack%set," + uhf, 0) == 0) {
    // 9 is the length of "%ack%set,". What remains, such as "link/freq,438125000", is split at its
    // first comma into key and value.
    const std::string rest = line.substr(9 + uhf.size());
    const size_t comma = rest.find(',');
    if (comma != std::string::npos) uhf_[rest.substr(0, comma)] = rest.substr(comma + 1);
  }
  if (line.rfind("%req%print," + uhf, 0) == 0 && line.size() > 3 && line.compare(line.size() - 3, 3, ":on") == 0) {
    // 11 is the length of "%req%print," and 14 adds the ":on" at the end, which leaves a key such
    // as "link/pwr". An unknown key falls through to the replies below.
    const std::string key = line.substr(11 + uhf.size(), line.size() - 14 - uhf.size());
    auto at = uhf_.find(key);
    if (at != uhf_.end()) return Reply("%req%" + uhf + key + "=" + at->second);
  }
  // A reply set by a test wins over a refusal of the same line and over the silence after "QUIT".
  auto r = replies_.find(line);
  if (r != replies_.end()) return r->second;
  if (line == "QUIT") return {};
  const size_t close = line.size() > 1 && line[0] == '%' ? line.find('%', 1) : std::string::npos;
  const std::string tag = close == std::string::npos ? "" : line.substr(0, close + 1);
  // The length is hexadecimal: 0x14 is 20, the 15 characters of the braces and their text plus a
  // five-character tag such as "%ack%".
  if (refused_.count(line)) return "ER014{1,Bad command}" + tag + "\r\n";
  if (tag == "%ack%") return Reply("%ack%");
  if (line == "%req%print,/par/rcv:on")
    return Reply("%req%/par/rcv={id=00ABC,model=TRIUMPH,ver={main=\"3.6.5 Oct,24,2016\",boot=\"1.7\"}}");
  if (line == "%req%print,/par/pwr:on") return Reply("%req%/par/pwr={ext=12.14,bat={a=7.92,b=8.01}}");
  if (line == "%req%print,/par/opts:on") return Reply("%req%/par/opts={_GLO={cur=1,lim=1,exp=0}}");
  if (line == "%req%print,/par/base/mode:on") return Reply("%req%/par/base/mode=on");
  if (line == "%req%print,/par/ref/pos/gps/geo:on")
    return Reply("%req%/par/ref/pos/gps/geo={W84,N51d07m00.000000s,W114d02m00.000000s,1061.2000}");
  if (line == "%req%print,/par/pos/pd/ref/pos/geo:on")
    return Reply("%req%/par/pos/pd/ref/pos/geo={W84,N51d07m00.000000s,W114d02m00.000000s,1061.2000}");
  if (line == "%req%print,/par/dev/blk/a:on") return Reply("%req%/par/dev/blk/a={size=1048576,free=524288}");
  if (line == "%req%print,/log:on")
    return Reply("%req%/log={log0305a.jps={1500,2024Y03M05D09h15m02s},log0306a.jps={2048000,2024Y03M06D10h11m12s}}");
  if (line == "%req%print,/cur/log:on") return Reply("%req%/cur/log=/log/log0306a.jps");
  if (line.find("/par/modem/c/state:on") != std::string::npos) return Reply(tag + "/par/modem/c/state=" + modemState_);
  if (line.find("/par/net/tcpcl/state:on") != std::string::npos)
    return Reply(tag + "/par/net/tcpcl/state=" + (tag == "%req-off%" ? "off" : "connected"));
  // The Topcon PPP, NTRIP and mobile clients report the state their tag polls for ("%req-off%": off).
  for (const char* path : {"/par/ppp/state", "/par/ntrip/state", "/par/mobile/state"})
    if (tag.rfind("%req-", 0) == 0 && line == tag + "print," + path + ":on")
      return Reply(tag + path + "=" + tag.substr(5, tag.size() - 6));
  if (line == "%req%print,/cur/term:on") return Reply("%req%/cur/term=/dev/ser/a");
  if (line == "out,/cur/term,/msg/nmea/GSA:0") return Nmea("GPGSA,M,3,02,05,35,,,,,,,,,,2.5,1.3,2.1", true);
  if (line == "out,/cur/term,/msg/nmea/GSV:0")
    return Nmea("GPGSV,2,1,5,02,45,120,44,05,30,200,40,35,20,090,35,12,10,300,30", true) +
           Nmea("GPGSV,2,2,5,25,05,010,", true);
  if (line == "out,/cur/term,/msg/jps/DL:0") return GrilRecord("DL020,DLINK,1,{a,R,0042,1.0,120,x,95}") + "\r\n";
  // A query that nothing above knows gets its tag alone, "RE005%req%" for a plain one; other lines
  // get no reply.
  if (tag.rfind("%req", 0) == 0) return Reply(tag);
  return {};
}

}  // namespace tw::testing
