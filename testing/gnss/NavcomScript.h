#pragma once
// A receiver that speaks the bracket protocol, for the pseudo-terminal simulator
// (NmeaSimulator::SetChunkResponder): it keeps every command line and every "[PACKB]" block the
// program writes (checking each block's length fields and CRC-16 and unpacking its bytes), and
// answers as the driver's reply tables say such a receiver answers: "[OK]" for commands, "[??]"
// for refused ones, query replies in their text form and status blocks with their CRC. Proves
// conformance to the reply tables, not to a real receiver. Safe from any thread.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tw::testing {

class NavcomScript {
 public:
  std::function<std::string(const std::string&)> ChunkResponder();
  std::vector<std::string> Commands() const;
  void ClearCommands();
  void Refuse(const std::string& command);
  void Silent(const std::string& command);
  void Allow(const std::string& command);
  // The text a command is answered with instead of the table's.
  void SetAnswer(const std::string& command, const std::string& answer);
  // "[LOGFILE]" reports this file running (empty: stopped).
  void SetLoggedFile(const std::string& name);
  // Entries of the StarFire satellite list.
  void SetSatelliteListSize(int entries);
  // The unpacked bytes of every "[PACKB]" block, in order; blocks whose fields or CRC failed.
  std::string Unpacked() const;
  std::vector<int> BlockSizes() const;
  int BadBlocks() const;

 private:
  std::string Answer(const std::string& line);
  mutable std::mutex lock_;
  std::string pending_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_, silent_;
  std::map<std::string, std::string> answers_;
  std::string logged_ = "FILE0002.NCT";
  int satellites_ = 3;
  std::string unpacked_;
  std::vector<int> blockSizes_;
  int badBlocks_ = 0;
};

// A binary block: "[NAME]", length, week, time of week, one byte, payload, '*', CRC, CR LF.
std::string NavcomBlock(const std::string& name, int week, unsigned towMs, const std::string& payload,
                        bool lineEnd = true);
// The 50 fixed bytes of a position block (and the satellite sets after them).
struct NavcomPvt {
  int flags = 1;
  double latitude = 47.5, longitude = 8.25, height = 450.0;
  int sigmaN = 10, sigmaE = 20, sigmaH = 30;  // 1/1024 m
  int dop[3] = {10, 10, 20};
  int vNorth = 0, vEast = 0;  // 1/1024 m/s
  int mode = 0x50;
  int age = 12;  // 0.1 s
  int fom = 3, failure = 0;
  unsigned gpsUsed = 0x1F, gloUsed = 0;
  bool gpsSet = true, gloSet = false;
};
std::string NavcomPvtPayload(const NavcomPvt& p);
// Little-endian fields.
std::string Le16Bytes(unsigned v);
std::string Le32Bytes(unsigned v);

}  // namespace tw::testing
