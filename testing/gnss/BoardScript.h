#pragma once
// The receiver board that speaks the data-collector packets (STX, status, type, length, data,
// sum, ETX), for the pseudo-terminal simulator (NmeaSimulator::SetChunkResponder) and behind a
// host unit (HostUnitScript::SetBoard, code-11 packets). It frames and keeps every packet the
// program writes and answers as the drivers' reply tables say a board answers:
//  - plain commands and application files with ACK (0x06), or NAK (0x15) for refused types;
//  - type 0x06 with 0x07 (identity), 0x08 with 0x09 (satellites and power), 0x4A with 0x4B
//    (memory, and the controller's port at packet offset 10), 0x6F with 0x6E (the port as the
//    fourth text field), 0x9C with the file-list pages set, 0x77 with 0x77.
// It also builds the GSOF report pages (type 0x40) the tests stream. Proves conformance to the
// reply tables, not to a real board. Every member is safe from any thread.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

class BoardScript {
 public:
  struct Packet {
    int type;
    std::string data;  // the packet's data bytes
    std::string wire;  // the whole packet as written
  };
  // The responder for NmeaSimulator::SetChunkResponder (bytes outside packets are skipped).
  std::function<std::string(const std::string&)> ChunkResponder();
  // The answer to one whole packet (for a host unit's code-11 packets).
  std::string Answer(const std::string& packet);

  std::vector<Packet> Packets() const;
  void Clear();
  // Packet types answered with NAK, or never answered.
  void Refuse(int type);
  void Silent(int type);
  void Allow(int type);
  // The controller's port number the board reports (0x6E and 0x4B answers).
  void SetPort(int port);
  // The 0x9D pages answering a file-list request (each the page's data bytes).
  void SetFilePages(std::vector<std::string> pages);

 private:
  std::string AnswerLocked(const std::string& packet);
  mutable std::mutex lock_;
  std::string pending_;
  std::vector<Packet> packets_;
  std::set<int> refused_, silent_;
  int port_ = 3;
  std::vector<std::string> filePages_;
};

// A board packet with status 0 (or the given status byte).
std::string BoardPacket(int type, const std::string& data, int status = 0);
// The GSOF report records cut into type-0x40 pages of at most pageBytes record bytes each.
std::vector<std::string> GsofPages(const std::string& records, int pageBytes, int transmission = 1);
// One GSOF record: type, length, content.
std::string GsofRecord(int type, const std::string& content);
// Big-endian fields of GSOF records.
std::string BeU16(unsigned v);
std::string BeU32(unsigned v);
std::string BeF32(float v);
std::string BeF64(double v);

}  // namespace tw::testing
