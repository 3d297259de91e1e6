#pragma once
// A receiver of the "$J" command set for the pseudo-terminal simulator
// (NmeaSimulator::SetResponder): it keeps every command line and answers as the driver's reply
// rules say: "$>" for set commands, "$>JI,", "$>JT,", "$>JAPP,", "$>JLBEAM,Sent" and "$>JOMS,"
// for the queries, "$> Rebooting to Application" for an application switch (after which it runs
// that application). Proves conformance to the reply rules, not to a real receiver.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

class HemisphereScript {
 public:
  std::function<std::string(const std::string&)> Responder();
  std::vector<std::string> Commands() const;
  void ClearCommands();
  void Silent(const std::string& command);
  // The reply to a command instead of the table's.
  void SetAnswer(const std::string& command, const std::string& answer);
  // The application running (1 WAAS, 2 LBAND).
  void SetCurrentApp(int app);

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> silent_;
  std::map<std::string, std::string> answers_;
  int app_ = 1;
};

}  // namespace tw::testing
