#pragma once
// The command side of a receiver that speaks "$PLEIQ"/"$PLEIS" sentences, for the
// pseudo-terminal simulator (NmeaSimulator::SetResponder): every sentence is checked for its
// "*hh" and kept without it; settings are acknowledged ("$PLEIR,ACK,<type>,0", the RTK setting
// "$PLEIR,RTK,0"), refused with code 3, and queries answered with their "$PLEIR" replies from
// the state the script holds (position, mount points, directory pages, link status).
//
// This script answers as the command and reply tables of the driver say a receiver answers; it
// proves that the driver keeps to them, not that a real receiver behaves so (no log of these
// sentences is public).

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

// A "$PLEIR" reply from its body ("PLEIR,ACK,CUT,0"): "$", the body, "*hh", CR LF.
std::string LeicaReply(const std::string& body);

class LeicaScript {
 public:
  std::function<std::string(const std::string&)> Responder();
  // Every sentence received without its "*hh"; one with a wrong or missing checksum is kept as
  // "BAD-SUM " + the line.
  std::vector<std::string> Commands() const;
  void ClearCommands();
  // A sentence (without "*hh") refused with code 3 (the RTK setting with "$PLEIR,RTK,1").
  void Refuse(const std::string& sentence);
  // A sentence (without "*hh") never answered.
  void Ignore(const std::string& sentence);
  // The whole reply (wire form, several lines allowed) to a sentence, replacing the script's.
  void SetReply(const std::string& sentence, const std::string& reply);
  // The body of the position reply ("PLEIR,TPV,..." with 26 fields).
  void SetPosition(const std::string& body);
  // The mount points of the receiver's caster.
  void SetMountpoints(std::vector<std::string> names);
  // The directory: file entries of 11 fields each ("name.m00,size,hhmmss,ddmmyy,current,..."),
  // filesPerPage a page.
  void SetFiles(std::vector<std::string> entries, int filesPerPage);
  // The link-status text, reported from the n-th status query on (before: "Dialling").
  void SetLinkStatus(const std::string& text, int fromQuery);

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_, ignored_;
  std::map<std::string, std::string> replies_;
  std::string position_ =
      "PLEIR,TPV,101530.00,050724,0,0,0,254,0,0,0,0,-4730.5000,00830.0000,512.345,0.011,0.012,0.025,10.0,90.0,0.9,"
      "1.2,0,0,0,11";
  std::vector<std::string> mountpoints_;
  std::vector<std::string> files_;
  int filesPerPage_ = 54;
  int dirPage_ = 0;
  std::string linkStatus_ = "Connected to the Internet";
  int linkFrom_ = 1;
  int linkQueries_ = 0;
};

}  // namespace tw::testing
