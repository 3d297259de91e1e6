#pragma once
// The command side of a NovAtel OEM4/OEMV board for the pseudo-terminal simulator
// (NmeaSimulator::SetResponder): every command line is kept and answered as the driver's
// command set expects ("<OK" and the port prompt, or "<ERROR"), queries with their logs, and
// "sendhex" modem packets with the modem's pass-through log for the packet's type.
//
// This script answers as the command and reply tables of the driver say a board answers; it
// proves that the driver keeps to them, not that a real board behaves so.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

class NovatelScript {
 public:
  // The responder for NmeaSimulator::SetResponder.
  std::function<std::string(const std::string&)> Responder();

  // Every command line received, in order (line ends removed).
  std::vector<std::string> Commands() const;
  void ClearCommands();

  // Commands (exact lines) answered with "<ERROR", and commands never answered.
  void Refuse(const std::string& command);
  void Ignore(const std::string& command);
  // The first "log versiona once" that follows a bare line end goes unanswered.
  void IgnoreFirstVersionQuery(bool on);
  // The text after "#FIXA,...;" (default "POSITION,51.1164,-114.0384,1061.2").
  void SetFixBody(const std::string& body);
  // The pass-through answer to a modem packet of a type (default: the modem's phrase for it).
  void SetModemAnswer(int type, std::vector<std::string> logsData);
  // The pass-through port name in the answers ("COM2").
  void SetPassPort(const std::string& port);
  // A query (an exact command line, "log hpdebuga once") answered with "<OK" and these logs
  // instead of the script's own answer.
  void SetLogAnswer(const std::string& command, const std::string& logs);

 private:
  std::string Answer(const std::string& line);
  std::string PassLogs(const std::vector<std::string>& data) const;

  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_, ignored_;
  bool ignoreFirstVersion_ = false;
  bool sawBareLineEnd_ = false;
  std::string fixBody_ = "POSITION,51.1164,-114.0384,1061.2";
  std::map<int, std::vector<std::string>> modem_;
  std::map<std::string, std::string> logAnswers_;
  std::string passPort_ = "COM2";
};

}  // namespace tw::testing
