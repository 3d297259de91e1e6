/*
 * Plays a receiver's command side for tests: a command line goes in, the reply text comes out. The
 * function from Responder passes each line to Answer, which records it and then looks for a reply
 * in a fixed order: ignored lines, replies set by the test, refused lines and last the built-in
 * table. It may run on one thread while the test changes the settings on another, so the shared
 * state is touched only under lock_.
 */
#include "testing/gnss/ThalesScript.h"

#include <cstdio>

#include "testing/gnss/NmeaText.h"

namespace tw::testing {

// The function keeps a bare pointer to the script, so the script must outlive whoever holds it.
std::function<std::string(const std::string&)> ThalesScript::Responder() {
  return [this](const std::string& line) { return Answer(line); };
}
std::vector<std::string> ThalesScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void ThalesScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
// The whole line must match. A reply from SetReply for the same line goes before the refusal.
void ThalesScript::Refuse(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(command);
}
void ThalesScript::Ignore(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  ignored_.insert(command);
}
void ThalesScript::SetReply(const std::string& command, const std::string& reply) {
  std::lock_guard<std::mutex> g(lock_);
  replies_[command] = reply;
}
void ThalesScript::SetFiles(std::vector<std::string> names) {
  std::lock_guard<std::mutex> g(lock_);
  files_ = std::move(names);
}
void ThalesScript::SetBaseMode(const std::string& mode) {
  std::lock_guard<std::mutex> g(lock_);
  mode_ = mode;
}

// lock_ is held until the reply is finished, so nothing called from here may take it again. An
// empty string means no reply.
std::string ThalesScript::Answer(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  commands_.push_back(line);
  if (ignored_.count(line)) return {};
  auto r = replies_.find(line);
  if (r != replies_.end()) return r->second;
  if (refused_.count(line)) return Nmea("PASHR,NAK", true);
  const std::string ack = Nmea("PASHR,ACK", true);
  if (line == "$PASHQ,PWR") return Nmea("PASHR,PWR,1,0,0,0,87,12.40", true);
  if (line == "$PASHQ,RID") return Nmea("PASHR,RID,PM5,21,S3.0,P1.2,BKZD,700123", true);
  if (line == "$PASHQ,OPTION") return Nmea("PASHR,OPTION,S,GLONASS", true);
  if (line == "$PASHQ,GST") return Nmea("GPGST,101530.00,0.5,0.02,0.01,45.0,0.012,0.011,0.025", true);
  if (line == "$PASHQ,GGA")
    return Nmea("GPGGA,101530.00,4730.0000,S,00830.0000,E,4,12,0.8,500.0,M,12.3,M,1.0,0024", true);
  if (line == "$PASHQ,VEC") return Nmea("PASHR,VEC,0,12,101530.00,1.0,2.0,3.0,0.1,0.2,0.3,0.01,0.02,0.03,0", true);
  if (line == "$PASHQ,POS")
    return Nmea("PASHR,POS,3,12,101530.00,4730.0000,S,00830.0000,E,512.300,,90.0,10.0,0.0,1.5,0.8,1.2,,", true);
  if (line == "$PASHQ,SAT") return Nmea("PASHR,SAT,2,05,120,45,44.0,U,12,200,30,40.0,-", true);
  if (line == "$PASHQ,CPD,MOD") return Nmea("PASHR,CPD,MOD," + mode_, true);
  if (line == "$PASHQ,CPD,POS") return Nmea("PASHR,CPD,POS,3330.0000,S,15115.0000,E,25.500", true);
  if (line == "$PASHQ,REC") return Nmea("PASHR,REC,Y", true);
  // The number after the prefix picks the file, counted from 0, and stays 0 when none can be read.
  // With files A and B, index 1 gives "250000,2,0,B"; index 2 keeps the count of 2 and leaves the
  // name empty.
  if (line.rfind("$PASHQ,FLS,", 0) == 0) {
    int index = 0;
    std::sscanf(line.c_str(), "$PASHQ,FLS,%d", &index);
    const std::string count = std::to_string(files_.size());
    if (files_.empty()) return Nmea("PASHR,FLS,250000,0", true);
    const std::string name = index >= 0 && index < static_cast<int>(files_.size()) ? files_[index] : "";
    return Nmea("PASHR,FLS,250000," + count + ",0," + name + ",213421015,128", true);
  }
  if (line == "$PASHS,MDM,INI") return ack + Nmea("PASHR,MDM,INI,OK", true);
  if (line == "$PASHS,NTR,LOD") return ack + Nmea("PASHR,NTR,OK", true);
  // MTP,OFF falls through to the general "$PASHS," line below and gets the acknowledgement alone.
  if (line.rfind("$PASHS,NTR,MTP,", 0) == 0 && line != "$PASHS,NTR,MTP,OFF") return ack + Nmea("PASHR,NTR,OK", true);
  if (line == "$PASHQ,NTR,TBL")
    return Nmea("PASHR,NTR,TBL", true) + "SOURCETABLE 200 OK\r\n" +
           "STR;MP1;Town;RTCM 3.0;1004(1),1006(10);2;GPS;NET;DEU;48.12;11.57;1;0;sNTRIP;none;B;N;2400;\r\n" +
           "STR;M P2;Town;RTCM 3.0;1004(1);2;GPS;NET;DEU;48.12;11.57;1;0;sNTRIP;none;B;N;2400;\r\nENDSOURCETABLE\r\n";
  if (line.rfind("$PASHQ,RDP,PAR,", 0) == 0) return Nmea("PASHR,RDP,PAR," + line.substr(15) + ",PDL,3", true);
  // Has to come after the settings with a result reply, which would otherwise get only the
  // acknowledgement.
  if (line.rfind("$PASHS,", 0) == 0) return ack;
  return {};
}

}  // namespace tw::testing
