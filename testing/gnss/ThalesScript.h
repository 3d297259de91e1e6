#pragma once
// The command side of a receiver that speaks the Ashtech "$PASHS"/"$PASHQ" commands, for the
// pseudo-terminal simulator (NmeaSimulator::SetResponder): every command line is kept; settings
// are acknowledged "$PASHR,ACK*hh" (or refused "$PASHR,NAK*hh"), the queries answered with their
// "$PASHR" replies and NMEA sentences, the modem start and the NTRIP client's commands with their
// result replies after the acknowledgement.
//
// This script answers as the command and reply tables of the driver say a receiver answers; it
// proves that the driver keeps to them, not that a real receiver behaves so.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

class ThalesScript {
 public:
  std::function<std::string(const std::string&)> Responder();
  std::vector<std::string> Commands() const;
  void ClearCommands();
  void Refuse(const std::string& command);
  void Ignore(const std::string& command);
  void SetReply(const std::string& command, const std::string& reply);
  // The receiver's files: name and size in KB (time text fixed).
  void SetFiles(std::vector<std::string> names);
  // The receiver's mode for "$PASHQ,CPD,MOD" ("BAS" or "ROV").
  void SetBaseMode(const std::string& mode);

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_, ignored_;
  std::map<std::string, std::string> replies_;
  std::vector<std::string> files_;
  std::string mode_ = "ROV";
};

}  // namespace tw::testing
