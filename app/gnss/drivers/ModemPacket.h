#pragma once
// The binary packets that drive the internal cellular modem of the modem-board receivers. A
// packet is a 20-byte little-endian header (magic 0x113388BB, type, payload length, 0, byte sum
// of the payload) and the payload; the driver writes it as hexadecimal text into the board's
// "sendhex" command for the port the modem sits on.
//
// The builders refuse (answer false, the packet left empty) a text holding a line break, which
// separates the packet's fields, or any other control character.

#include <cstdint>
#include <string>
#include <vector>

class ModemPacket {
 public:
  static constexpr uint32_t kMagic = 0x113388BB;
  enum Type : uint32_t {
    kTcpConnect = 1,
    kData = 4,
    kDisconnect = 5,
    kGprsBearer = 23,
    kType27 = 27,
    kInternetConnect = 34,
    kNtripConnect = 35
  };

  ModemPacket() { Reset(); }

  void Reset();
  void SetPayload(const unsigned char* bytes, int length);

  bool MakeTcpConnect(const char* address, int port);
  bool MakeData(const unsigned char* bytes, int length);
  void MakeDisconnect();
  bool MakeGprsBearer(const char* user, const char* password, const char* apn, int number);
  void MakeType27();
  bool MakeInternetConnect(const char* user, const char* password, const char* address, int port, const char* text);
  bool MakeNtripConnect(const char* user, const char* password, const char* address, int port, const char* mountpoint,
                        int sendNmea);

  // The 20 header bytes followed by the payload.
  std::string Wire() const;
  // "sendhex <port> <20 + payload length> <lower-case hexadecimal of the wire form>"; empty when
  // the command would not fit the driver's 2000-character command (more than 979 payload bytes).
  std::string SendHexCommand(const char* portName) const;
  // The hexadecimal digits alone (what a trace mask must hide when the payload carries a secret).
  std::string Hex() const;
  // The packet type of a "sendhex" command, or -1 when the text is none.
  static int TypeOfSendHex(const char* command);

  uint32_t magic = 0, type = 0, length = 0, reserved = 0, sum = 0;
  std::vector<unsigned char> payload;

 private:
  bool SetText(uint32_t packetType, const std::string& text);
};

// A text for a packet field: no control character (a line break would start the next field).
bool IsPacketText(const char* text);
