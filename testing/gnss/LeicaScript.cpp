/*
 * Plays the receiver's end of a sentence dialogue. Responder() hands out a callback that passes
 * each arriving line to Answer, which checks the checksum, records the sentence and picks one
 * reply. What the test has set comes first, in the order ignored, own reply, refused; after that
 * come built-in replies, some of them filled from state the setters change. The simulator calls
 * Answer from its own thread while a test calls the setters and Commands(), so both sides take
 * lock_.
 */
#include "testing/gnss/LeicaScript.h"

#include <cstdio>
#include <cstdlib>

#include "testing/gnss/NmeaText.h"

namespace tw::testing {

std::string LeicaReply(const std::string& body) { return Nmea(body, true); }

// The callback holds a bare this, so the script must outlive its use by the simulator. The
// simulator calls it with its own lock held, so nothing reached from Answer may call back into the
// simulator.
std::function<std::string(const std::string&)> LeicaScript::Responder() {
  return [this](const std::string& line) { return Answer(line); };
}
std::vector<std::string> LeicaScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void LeicaScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void LeicaScript::Refuse(const std::string& sentence) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(sentence);
}
void LeicaScript::Ignore(const std::string& sentence) {
  std::lock_guard<std::mutex> g(lock_);
  ignored_.insert(sentence);
}
void LeicaScript::SetReply(const std::string& sentence, const std::string& reply) {
  std::lock_guard<std::mutex> g(lock_);
  replies_[sentence] = reply;
}
void LeicaScript::SetPosition(const std::string& body) {
  std::lock_guard<std::mutex> g(lock_);
  position_ = body;
}
void LeicaScript::SetMountpoints(std::vector<std::string> names) {
  std::lock_guard<std::mutex> g(lock_);
  mountpoints_ = std::move(names);
}
void LeicaScript::SetFiles(std::vector<std::string> entries, int filesPerPage) {
  std::lock_guard<std::mutex> g(lock_);
  files_ = std::move(entries);
  filesPerPage_ = filesPerPage;
}
void LeicaScript::SetLinkStatus(const std::string& text, int fromQuery) {
  std::lock_guard<std::mutex> g(lock_);
  linkStatus_ = text;
  linkFrom_ = fromQuery;
  // Restarting the count makes fromQuery relative to this call: with 3, the next two MSG queries
  // read "Dialling" and the third reads the text.
  linkQueries_ = 0;
}

std::string LeicaScript::Answer(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  const size_t star = line.rfind('*');
  // Exactly two characters must follow the '*', and the sentence rebuilt by Nmea must equal the
  // line character for character. A line that fails is recorded but gets silence, not a refusal.
  if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size() ||
      Nmea(line.substr(1, star - 1)) != line) {
    commands_.push_back("BAD-SUM " + line);
    return {};
  }
  const std::string s = line.substr(0, star);
  commands_.push_back(s);
  if (ignored_.count(s)) return {};
  // An own reply returns before refused_ is looked at, so SetReply wins over Refuse for the same
  // sentence.
  auto r = replies_.find(s);
  if (r != replies_.end()) return r->second;
  const bool query = s.rfind("$PLEIQ,", 0) == 0;
  if (!query && s.rfind("$PLEIS,", 0) != 0) return {};
  // Both prefixes are 7 characters long, so the type runs from index 7 to the next comma or the
  // end: "$PLEIQ,DIR,0,200" gives "DIR".
  const size_t comma = s.find(',', 7);
  const std::string type = s.substr(7, comma == std::string::npos ? std::string::npos : comma - 7);
  const bool refused = refused_.count(s) != 0;
  if (!query) {
    if (type == "RTK") return LeicaReply(refused ? "PLEIR,RTK,1" : "PLEIR,RTK,0");
    return LeicaReply("PLEIR,ACK," + type + (refused ? ",3" : ",0"));
  }
  if (refused) return LeicaReply("PLEIR,ACK," + type + ",3");
  if (type == "BAT") return LeicaReply("PLEIR,BAT,0,7,-1,12,0,0,0");
  if (s == "$PLEIQ,INF,0,200,0,5" || s == "$PLEIQ,INF,0,200,2,5")
    return LeicaReply("PLEIR,INF,10,1234567,5,3,0,3,5,1,2,10,2,1,0");
  if (s == "$PLEIQ,INF,0,200,2,12") return LeicaReply("PLEIR,INF,10,1234567,12,0,1");
  if (type == "TPV") return LeicaReply(position_);
  if (type == "RTD") return LeicaReply("PLEIR,RTD,1,0,0,1500,8750,1,2");
  if (type == "RTP") return LeicaReply("PLEIR,RTP,0,200,0,4730.0000,-1130.0000,512.3");
  if (type == "SVP") return LeicaReply("PLEIR,SVP,0,200,3,5,120,45,7,12,200,30,7,25,10,5,1");
  if (type == "MEM") return LeicaReply("PLEIR,MEM,0,200,0,0,250000,1000000");
  if (type == "MST") return LeicaReply("PLEIR,MST,4,2000000,500000");
  if (type == "MSG") {
    ++linkQueries_;
    const std::string text = linkQueries_ >= linkFrom_ ? linkStatus_ : "Dialling";
    return LeicaReply("PLEIR,MSG,0,1,0,0," + text);
  }
  if (s == "$PLEIQ,NET,0,200,103") {
    std::string body = "PLEIR,NET,103," + std::to_string(mountpoints_.size());
    for (const auto& m : mountpoints_) body += "," + m;
    return LeicaReply(body);
  }
  if (s.rfind("$PLEIQ,NET,0,200,104,", 0) == 0) {
    const std::string name = s.substr(21);
    return LeicaReply("PLEIR,NET,104," + name + ",Town-" + name +
                      ",RTCM 3.0,1004(1),0,1,0,2,GPS+GLO,NET,DEU,48.12,11.57,1");
  }
  if (type == "DIR") {
    // "$PLEIQ,DIR,0,200,1,54,<page>,..." : page 0 the first, 1 the next.
    int page = 0;
    std::sscanf(s.c_str(), "$PLEIQ,DIR,0,200,1,54,%d", &page);
    // Only page 0 rewinds. Another page number just means "the next one", so the position is kept
    // in dirPage_ between queries. When sscanf finds no number, page stays 0 and the listing
    // restarts.
    if (page == 0) dirPage_ = 0;
    const int next = dirPage_++;
    // With 60 entries and 54 a page, the first query takes entries 0 to 53 and the second 54 to
    // 59, marked last. Exactly 54 entries need a second query, which returns an empty last page.
    const size_t from = static_cast<size_t>(next) * static_cast<size_t>(filesPerPage_);
    size_t to = from + static_cast<size_t>(filesPerPage_);
    if (to > files_.size()) to = files_.size();
    // Past the end, from exceeds to; without this the unsigned to - from would wrap to a huge
    // count.
    if (from > to) to = from;
    // A page that is not full is the last.
    const bool last = to - from < static_cast<size_t>(filesPerPage_);
    std::string body = "PLEIR,DIR," + std::string(last ? "1" : "0") + "," + std::to_string(to - from) + ",0";
    for (size_t i = from; i < to; ++i) body += "," + files_[i];
    return LeicaReply(body);
  }
  // Queries matched by nothing above, including INF with other parameters, get the same code 3 as
  // a refused one.
  return LeicaReply("PLEIR,ACK," + type + ",3");
}

}  // namespace tw::testing
