#pragma once
// The command side of a receiver that speaks the Septentrio-style ASCII commands, for the
// pseudo-terminal simulator (NmeaSimulator::SetResponder): every line is kept; commands are
// echoed ("$R: ", "$R; " for listings, "$R? " when refused) with their reply lines and the
// "COM3>" prompt; the PVT poll brings SBF blocks (CRC-16 as the public SBF reference gives it);
// the power controller's "#" commands, the modem's AT commands (both dialects) and the caster's
// HTTP requests through the pass-through get their replies.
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

// An SBF block: sync, CRC, id (revision 0), length, TOW (ms), WNc and the body (padded with
// zeros to a multiple of 4 bytes).
std::string SbfBlock(int id, uint32_t towMs, int week, const std::string& body);
// Little-endian field writers for block bodies.
void PutU16(std::string& b, size_t at, unsigned v);
void PutU32(std::string& b, size_t at, uint32_t v);
void PutF32(std::string& b, size_t at, float v);
void PutF64(std::string& b, size_t at, double v);
// The body (from offset 14) of a PVTGeodetic block: mode, latitude and longitude in degrees,
// height, mean correction age in 0.01 s.
std::string PvtGeodeticBody(int mode, double latitudeDeg, double longitudeDeg, double height, unsigned age);

class AltusScript {
 public:
  std::function<std::string(const std::string&)> Responder();
  std::vector<std::string> Commands() const;
  void ClearCommands();
  // Commands (exact lines) refused with "$R?", or never answered.
  void Refuse(const std::string& command);
  void Ignore(const std::string& command);
  // The whole reply to a line, replacing the script's own.
  void SetReply(const std::string& line, const std::string& reply);
  // The modem module's "ati7" identity ("G24" or "C24").
  void SetModule(const std::string& module);
  // The PVT blocks' mode byte.
  void SetPvtMode(int mode);

 private:
  std::string Answer(std::string line);
  std::string Echo(const std::string& line, const std::string& replies, char mark = ':') const;
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::set<std::string> refused_, ignored_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::pair<std::string, std::string>> ports_ = {
      {"COM1", {"CMD", "SBF"}}, {"COM2", {"none", "none"}}, {"COM3", {"CMD", "SBF+NMEA"}}};
  std::string module_ = "G24";
  int pvtMode_ = 4;
};

}  // namespace tw::testing
