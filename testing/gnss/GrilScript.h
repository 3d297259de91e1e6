#pragma once
// The command side of a GRIL receiver (Javad) for the pseudo-terminal simulator
// (NmeaSimulator::SetResponder): every command line is kept; "%ack%" settings are acknowledged
// "RE005%ack%" (or refused with an "ER" reply), queries get their tagged replies, state polls
// the state the script holds, and the one-off message requests their records and sentences.
// The internal UHF modem keeps the settings it is given and reports them; a radio behind the
// pass-through (LinkRadioScript) answers while the terminal is joined to its port.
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

class LinkRadioScript;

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
  // A radio behind the pass-through: once the terminal is echoed to a serial port, every line up
  // to "QUIT" goes to it (not owned; none: the script answers those lines itself).
  void AttachRadio(LinkRadioScript* radio);
  // A setting of the internal UHF modem ("link/freq", "link/protst/trm/space"...) as it reports it.
  std::string UhfSetting(const std::string& key) const;

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_;
  std::map<std::string, std::string> replies_;
  std::string modemState_ = "off";
  LinkRadioScript* radio_ = nullptr;
  bool joined_ = false;
  // The internal UHF modem's settings: programmed by "%ack%set,/par/modem/c/uhf/..." and read back.
  std::map<std::string, std::string> uhf_ = {{"link/freq", "438125000"},
                                             {"link/pwr", "26"},
                                             {"link/prot", "trmrx"},
                                             {"link/protst/trm/scr", "1"},
                                             {"link/protst/trm/space", "12500"},
                                             {"link/protst/sim/scr", "0"},
                                             {"link/protst/sim/space", "25000"},
                                             {"link/protst/tmo/scr", "0"},
                                             {"link/protst/tmo/space", "25000"},
                                             {"link/protst/stl/space", "12500"}};
};

}  // namespace tw::testing
