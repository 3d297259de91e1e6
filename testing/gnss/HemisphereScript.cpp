/*
 * Plays a "$J" receiver whose one changing state is the running application. Responder() records
 * each line and calls Answer() under the lock, so Answer() must not lock again. The setters take
 * the same lock and act from the next line on.
 */
#include "testing/gnss/HemisphereScript.h"

#include <cstdlib>

namespace tw::testing {

std::function<std::string(const std::string&)> HemisphereScript::Responder() {
  return [this](const std::string& line) {
    std::lock_guard<std::mutex> g(lock_);
    commands_.push_back(line);
    return Answer(line);
  };
}

// Silence wins over a set answer, and that over the table; both match the exact line.
std::string HemisphereScript::Answer(const std::string& line) {
  if (silent_.count(line)) return {};
  auto a = answers_.find(line);
  if (a != answers_.end()) return a->second;
  if (line == "$JI") return "$>JI,810133,1,3,09061998,01/06/1980,12/31/2099,4.2Aa02b,81,SX2i\r\n";
  if (line == "$JT") return "$>JT,DGPS\r\n";
  if (line == "$JAPP") return "$>JAPP," + std::string(app_ == 1 ? "WAAS,LBAND,1,2" : "LBAND,WAAS,2,1") + "\r\n";
  // "$JAPP,2" stores 2, so the next "$JAPP" reports "LBAND,WAAS,2,1". Text that is no number
  // stores 0, which also reports LBAND first.
  if (line.compare(0, 6, "$JAPP,") == 0) {
    app_ = std::atoi(line.c_str() + 6);
    return "$> Rebooting to Application\r\n";
  }
  if (line == "$JFREQ") return "$>JLBEAM,Sent 1551.4890 x 1551.4890 y 1200\r\n";
  if (line == "$JOMS") return "$>JOMS,Subscribed,x,x,x,x,12/31/2029,z\r\n";
  return "$>\r\n";
}

std::vector<std::string> HemisphereScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void HemisphereScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void HemisphereScript::Silent(const std::string& c) {
  std::lock_guard<std::mutex> g(lock_);
  silent_.insert(c);
}
void HemisphereScript::SetAnswer(const std::string& c, const std::string& a) {
  std::lock_guard<std::mutex> g(lock_);
  answers_[c] = a;
}
void HemisphereScript::SetCurrentApp(int app) {
  std::lock_guard<std::mutex> g(lock_);
  app_ = app;
}

}  // namespace tw::testing
