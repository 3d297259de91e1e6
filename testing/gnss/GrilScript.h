#pragma once
// The command side of a GRIL receiver (Javad) for the pseudo-terminal simulator
// (NmeaSimulator::SetResponder): every command line is kept; "%ack%" settings are acknowledged
// "RE005%ack%" (or refused with an "ER" reply), queries get their tagged replies, state polls
// the state the script holds, and the one-off message requests their records and sentences.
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

// A GRIL record with its "@hh" checksum: header of five characters, a comma, the body.
std::string GrilRecord(const std::string& headerAndBody);

class GrilScript {
 public:
  std::function<std::string(const std::string&)> Responder();
  std::vector<std::string> Commands() const;
  void ClearCommands();
  void Refuse(const std::string& command);
  // The reply to a command (exact line), replacing the script's own.
  void SetReply(const std::string& command, const std::string& reply);
  // The state the modem reports to "%req-...%print,/par/modem/c/state:on".
  void SetModemState(const std::string& state);

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_;
  std::map<std::string, std::string> replies_;
  std::string modemState_ = "off";
};

}  // namespace tw::testing
