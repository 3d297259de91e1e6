#pragma once
// A host unit in front of a receiver board, for the pseudo-terminal simulator
// (NmeaSimulator::SetChunkResponder): it frames the '^' and '$' packets the program writes,
// keeps them, and answers each code as the host units' reply table says; code 11 carries a
// board command, which goes to the board's line responder, as does text outside packets. Proves conformance to the reply
// table, not to a real unit.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tw::testing {

class HostUnitScript {
 public:
  struct Packet {
    char lead;  // '^' or '$'
    int code;
    std::string payload;
  };
  std::function<std::string(const std::string&)> Responder();
  // The board behind the unit (answers the text of code-11 packets).
  void SetBoard(std::function<std::string(const std::string&)> board);
  // The reply to a code: the payload (a '^' reply of that code is built around it), or silence
  // when the code is in Silent.
  void SetReplyPayload(int code, const std::string& payload);
  void Silent(int code);
  // The bytes a code is answered with instead of its own reply (another code's packet, a
  // damaged one).
  void SetRawReply(int code, const std::string& bytes);
  // The text a '$' packet of a code is answered with instead of its echo.
  void SetModemReply(int code, const std::string& text);
  // Bytes sent before a '$' packet's echo.
  void SetEchoGarbage(const std::string& garbage);
  // Code 50: "started", the sourcetable text in code-51 packets of at most 40 bytes, the end.
  void SetSourcetable(const std::string& text);
  std::vector<Packet> Packets() const;
  // The S8 unit's "SOUTH," modem: once set, the text lines beginning "SOUTH," are its (answered
  // ",OK"; "READALL" reports the stored caster, which "IPSET" changes with its mount point; "CSQ"
  // the signal; "OPEN" the sourcetable without a mount point, else the caster's "ICY 200 OK").
  void SetSouthModem(const std::string& storedAddress, int storedPort, int signal);
  std::vector<std::string> SouthCommands() const;

 private:
  std::string Answer(const Packet& p);
  mutable std::mutex lock_;
  std::string pending_;
  std::vector<Packet> packets_;
  std::function<std::string(const std::string&)> board_;
  std::map<int, std::string> replies_;
  std::map<int, bool> silent_;
  std::map<int, std::string> rawReplies_;
  std::string garbage_;
  std::map<int, std::string> modemReplies_;
  std::string sourcetable_;
  std::string South(const std::string& line);
  bool south_ = false;
  std::string southAddress_;
  std::string southMount_;
  int southPort_ = 0, southSignal_ = 99;
  std::vector<std::string> southCommands_;
};

// A '^' packet: head, payload and XOR check byte.
std::string CaretPacket(int code, const std::string& payload);

}  // namespace tw::testing
