/*
 * Builds modem packets and renders them as bytes, hexadecimal or a complete board command. Each
 * Make method resets the packet, so one object can be reused, and the text builders check their
 * texts before storing anything. SetPayload derives length and sum together from the bytes;
 * changing the payload directly would leave the header out of step. Wire puts header and payload
 * in order, and Hex and SendHexCommand build on it.
 */
#include "app/gnss/drivers/ModemPacket.h"

#include <cstdio>
#include <cstring>

namespace {
void Put32(std::string& out, uint32_t v) {
  // Shifting out the low byte first gives the same order on any host: 0x113388BB goes out as BB 88
  // 33 11.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::string Num(long long v) { return std::to_string(v); }
}  // namespace

bool IsPacketText(const char* text) {
  // Null passes because the multi-field builders turn it into an empty field; MakeTcpConnect,
  // which needs an address, tests for null itself.
  if (!text) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 0x20 || *p == 0x7F) return false;
  return true;
}

void ModemPacket::Reset() {
  payload.clear();
  payload.shrink_to_fit();
  magic = kMagic;
  type = length = reserved = sum = 0;
}

void ModemPacket::SetPayload(const unsigned char* bytes, int n) {
  payload.clear();
  // Cleared before the early return, so an empty payload has length 0 and sum 0. Bytes 01 02 FF
  // give length 3 and sum 258.
  length = sum = 0;
  if (n < 1 || !bytes) return;
  payload.assign(bytes, bytes + n);
  length = static_cast<uint32_t>(n);
  for (unsigned char b : payload) sum += b;
}

bool ModemPacket::SetText(uint32_t packetType, const std::string& text) {
  Reset();
  type = packetType;
  // The + 1 sends the terminating zero as part of the payload: "ab" has length 3 and sum 195.
  SetPayload(reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size()) + 1);
  return true;
}

bool ModemPacket::MakeTcpConnect(const char* address, int port) {
  Reset();
  if (!address || !IsPacketText(address)) return false;
  return SetText(kTcpConnect, std::string("socket://") + address + ":" + Num(port));
}

bool ModemPacket::MakeData(const unsigned char* bytes, int n) {
  Reset();
  type = kData;
  SetPayload(bytes, n);
  return true;
}

void ModemPacket::MakeDisconnect() {
  Reset();
  type = kDisconnect;
}

void ModemPacket::MakeType27() {
  Reset();
  type = kType27;
}

bool ModemPacket::MakeGprsBearer(const char* user, const char* password, const char* apn, int number) {
  Reset();
  if (!IsPacketText(user) || !IsPacketText(password) || !IsPacketText(apn)) return false;
  auto s = [](const char* t) { return std::string(t ? t : ""); };
  // Fields are known by position, so a null text still writes its line break; dropping it would
  // shift every later field up by one.
  return SetText(kGprsBearer, s(user) + "\n" + s(password) + "\n" + s(apn) + "\n" + Num(number) + "\n");
}

bool ModemPacket::MakeInternetConnect(const char* user, const char* password, const char* address, int port,
                                      const char* text) {
  Reset();
  if (!IsPacketText(user) || !IsPacketText(password) || !IsPacketText(address) || !IsPacketText(text)) return false;
  auto s = [](const char* t) { return std::string(t ? t : ""); };
  return SetText(kInternetConnect,
                 s(user) + "\n" + s(password) + "\n" + s(address) + "\n" + Num(port) + "\n" + s(text) + "\n0\n0\n");
}

bool ModemPacket::MakeNtripConnect(const char* user, const char* password, const char* address, int port,
                                   const char* mountpoint, int sendNmea) {
  Reset();
  if (!IsPacketText(user) || !IsPacketText(password) || !IsPacketText(address) || !IsPacketText(mountpoint))
    return false;
  auto s = [](const char* t) { return std::string(t ? t : ""); };
  // Any nonzero sendNmea is written as 1.
  return SetText(kNtripConnect, s(user) + "\n" + s(password) + "\n" + s(address) + "\n" + Num(port) + "\n" +
                                    s(mountpoint) + "\n" + Num(sendNmea ? 1 : 0) + "\n10\n");
}

std::string ModemPacket::Wire() const {
  std::string out;
  Put32(out, magic);
  Put32(out, type);
  Put32(out, length);
  Put32(out, reserved);
  Put32(out, sum);
  out.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  return out;
}

std::string ModemPacket::Hex() const {
  static const char kDigits[] = "0123456789abcdef";
  const std::string wire = Wire();
  std::string hex;
  hex.reserve(wire.size() * 2);
  // The unsigned loop variable matters: a negative char shifted right would index before kDigits.
  for (unsigned char b : wire) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string ModemPacket::SendHexCommand(const char* portName) const {
  if (payload.size() > 979) return {};
  // The count is in wire bytes, not digits: a 3-byte payload gives 23, followed by 46 digits.
  return std::string("sendhex ") + (portName ? portName : "") + " " + Num(20 + static_cast<long long>(length)) + " " +
         Hex();
}

int ModemPacket::TypeOfSendHex(const char* command) {
  if (!command || std::strncmp(command, "sendhex ", 8) != 0) return -1;
  // "sendhex <port> <count> <hex>": the type is the second little-endian word of the packet.
  const char* p = command + 8;
  // Stops just past the second blank, at the first hexadecimal digit.
  for (int blanks = 0; *p && blanks < 2; ++p)
    if (*p == ' ') ++blanks;
  // 16 digits cover the magic and the type, the least needed here.
  if (std::strlen(p) < 16) return -1;
  unsigned v = 0;
  // Reads the type's bytes from last to first, undoing the little-endian order: "23000000" gives
  // 35.
  for (int i = 3; i >= 0; --i) {
    unsigned byte = 0;
    if (std::sscanf(p + 8 + 2 * i, "%2x", &byte) != 1) return -1;
    v = (v << 8) | byte;
  }
  return static_cast<int>(v);
}
