#include "platform/deviceport/PortFramer.h"

#include "platform/deviceport/Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds the bytes at one millisecond each from t0 and gathers the completed messages.
std::vector<std::string> Frame(int mode, const char* terms, const std::string& bytes, CPortFramer* keep = nullptr) {
  CPortFramer local;
  CPortFramer& f = keep ? *keep : local;
  f.SetReadMode(mode);
  f.SetTerminators(terms);
  std::vector<std::string> out;
  uint32_t t = 1000;
  for (unsigned char c : bytes)
    if (f.Feed(c, t++)) out.emplace_back(f.Message());
  return out;
}

struct FrameCase {
  const char* name;
  int mode;
  const char* terms;
  std::string bytes;
  std::vector<std::string> messages;
};

std::string S(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// A binary frame (sync, header with its length and the body's length at bytes 8-9, body) with the
// receiver's CRC-32 (reflected 0xEDB88320, register from 0, no final inversion) appended.
std::string Binary(const std::string& frame) {
  uint32_t crc = 0;
  for (unsigned char c : frame) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  std::string s = frame;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((crc >> (8 * i)) & 0xFF);
  return s;
}

TEST(PortFramer, ReadModesCutMessages) {
  // Binary message: header length 12 (bytes 0..11), message length 4 at bytes 8-9, 4 CRC bytes.
  const std::string binary = Binary(S({0xAA, 0x44, 0x12, 12, 0, 0, 0, 0, 4, 0, 0, 0}) + "DATA");
  const std::string bracket = std::string("[XB]") + S({9, 0}) + "1234567" + "\rbcde";  // i=4, L=9: 4+9+5=18 bytes
  const std::vector<FrameCase> cases = {
      {"text keeps printable, drops CR", 1, "\r", "AB\rC", {"AB"}},
      {"text drops control bytes", 1, "\r", S({'A', 0x01, 'B', 0x7F, '\r'}), {"AB"}},
      {"raw keeps the terminator", 2, "\n", "OK\r\n", {"OK\r\n"}},
      {"raw: a lone ACK is a message", 2, "\r\x06\x15", "\x06", {"\x06"}},
      {"raw: NAK after text ends it", 2, "\r\x06\x15", "E\x15", {"E\x15"}},
      {"byte: every byte a message", 4, "\r", "ab", {"a", "b"}},
      {"packet: early ETX is data",
       8,
       "",
       S({0x02, 0x10, 0x20, 0x02, 'a', 0x03, 'c', 0x03}),
       {S({0x02, 0x10, 0x20, 0x02, 'a', 0x03, 'c', 0x03})}},
      {"packet: ACK alone", 8, "", "\x06", {"\x06"}},
      {"packet: junk before STX is skipped",
       8,
       "",
       S({'x', 'y', 0x02, 0, 0, 0, 'k', 0x03}),
       {S({0x02, 0, 0, 0, 'k', 0x03})}},
      {"packet: ETX beyond the length resets", 8, "", S({0x02, 0, 0, 0, 'a', 'b', 0x03, 0x06}), {"\x06"}},
      {"text or block: CR and '>'", 32, "", "ab\rcd>", {"ab", "cd>"}},
      {"text or block: a $@ block by its length",
       32,
       "",
       std::string("$@xxxx") + S({10, 0}) + "\r\n" + "z\r",
       {std::string("$@xxxx") + S({10, 0}) + "\r\n", "z"}},
      {"caret packet", 64, "", S({'^', 0x01, 0xFE, 2, 0, 'h', 'i'}), {S({'^', 0x01, 0xFE, 2, 0, 'h', 'i'})}},
      {"caret packet: bad checksum pair resets",
       64,
       "",
       S({'^', 0x01, 0x01, '^', 0, 0xFF, 0, 0}),
       {S({'^', 0, 0xFF, 0, 0})}},
      {"AA4412 binary by its lengths", 128, "\r", binary, {binary}},
      {"AA4412 restarts a text line", 128, "\r", "ab" + binary, {binary}},
      {"AA4412 text line", 128, "\r", "$GPGGA\r", {"$GPGGA"}},
      {"bracket binary ignores terminators", 256, "\r", bracket, {bracket}},
      {"bracket text drops control bytes", 256, "\n", "[ok]\x01x\n", {"[ok]x"}},
      {"$$ binary with CR LF",
       512,
       "",
       std::string("$$ab") + S({2}) + "cdxy\r\n",
       {std::string("$$ab") + S({2}) + "cdxy\r\n"}},
      {"$$ binary without CR LF resets", 512, "", std::string("$$ab") + S({2}) + "cdxyzz", {}},
      {"unknown mode drops bytes", 3, "\r", "ab\r", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Frame(c.mode, c.terms, c.bytes), c.messages) << c.name;
}

// A binary frame is read to the length its header gives, sync bytes in its body or not, and its
// CRC decides. A frame that fails is passed on as it stands (the reader counts it) and the bytes
// after its sync are read again, so a frame among them is found. A frame longer than a message
// can be is read to its end all the same: when its CRC is right it is passed over, not passed
// on as a failed frame.
TEST(PortFramer, BinaryFramesReadToTheirLengthAndResyncOnlyOnABadCrc) {
  const std::string sync = S({0xAA, 0x44, 0x12});
  const std::string header = sync + S({12, 0, 0, 0, 0, 8, 0, 0, 0});
  const std::string inBody = Binary(header + "ab" + sync + "xyz");  // sync bytes inside the body
  const std::string other = Binary(sync + S({12, 0, 0, 0, 0, 3, 0, 0, 0}) + "end");
  std::string badCrc = inBody;
  badCrc[13] ^= 0x01;
  const std::string cut = inBody.substr(0, 16);  // bytes lost: its length takes in the next frame
  std::string lengthZero = header;
  lengthZero[8] = 0;
  // A frame longer than a message can be, with a receiver's 28-byte header (its length high
  // byte 0x0A: 2,560 bytes of body).
  const std::string longFrame = Binary(sync + S({28, 0, 0, 0, 0, 0, 0x0A}) + std::string(18, 'h') +
                                       std::string(2548, 'l') + sync + std::string(9, 'm'));
  std::string longDamaged = longFrame;
  longDamaged[2000] ^= 0x01;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> good;  // the whole frames and the text lines, in order
    bool failed;                    // whether a failed frame is passed on
  };
  const Case cases[] = {
      {"sync bytes in the body", inBody, {inBody}, false},
      {"frames and lines mixed", "$GPGGA\r" + inBody + other + "#LOG*1\r", {"$GPGGA", inBody, other, "#LOG*1"}, false},
      {"a bad CRC, then the next frame", badCrc + other + "$GPZDA\r", {other, "$GPZDA"}, true},
      {"a cut frame, then the next frame", cut + other + "$GPZDA\r", {other, "$GPZDA"}, true},
      {"a frame inside a failed frame's length", header + other + std::string(10, 'q'), {other}, true},
      {"no body length", lengthZero + other + "$GPZDA\r", {other, "$GPZDA"}, true},
      {"a frame longer than a message, passed over",
       other + longFrame + other + "$GPZDA\r",
       {other, other, "$GPZDA"},
       false},
      {"a long frame damaged", longDamaged + other + "$GPZDA\r", {other, "$GPZDA"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> good;
    bool failed = false;
    for (const std::string& m : Frame(128, "\r", c.bytes)) {
      if (m.compare(0, 3, sync) != 0) {
        if (!m.empty() && (m[0] == '$' || m[0] == '#')) good.push_back(m);
      } else if (m.size() >= 12 && m.size() == 12u + static_cast<unsigned char>(m[8]) + 4 &&
                 Binary(m.substr(0, m.size() - 4)) == m) {
        good.push_back(m);
      } else {
        failed = true;
      }
    }
    EXPECT_EQ(good, c.good);
    EXPECT_EQ(failed, c.failed);
  }
}

TEST(PortFramer, WithoutTerminatorSizeAndSilenceComplete) {
  CPortFramer f;
  f.SetReadMode(2);
  f.SetTerminators("");
  std::vector<std::string> out;
  for (int i = 0; i < 201; ++i)
    if (f.Feed('x', 100)) out.emplace_back(f.Message());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 201u);

  for (char c : std::string("12345")) EXPECT_FALSE(f.Feed(static_cast<uint8_t>(c), 1000));
  EXPECT_EQ(f.MsUntilDeadline(1000), 501);
  EXPECT_FALSE(f.Tick(1500));
  EXPECT_TRUE(f.Tick(1600));
  EXPECT_EQ(f.Message(), "12345");
  EXPECT_EQ(f.MsUntilDeadline(1600), -1);
}

TEST(PortFramer, ModeChangeDropsGatheredAndOverlongIsDropped) {
  CPortFramer f;
  f.SetReadMode(1);
  f.SetTerminators("\r");
  f.Feed('a', 0);
  f.SetReadMode(2);
  EXPECT_TRUE(f.Feed('\r', 1));
  EXPECT_EQ(f.Message(), "\r");

  f.SetReadMode(1);
  for (int i = 0; i < CPortFramer::kMaxGather; ++i) f.Feed('z', 2);
  EXPECT_TRUE(f.Feed('y', 3) == false);
  EXPECT_TRUE(f.Feed('\r', 4));
  EXPECT_EQ(f.Message(), "y");
}

// The framer's table CRC is the bit-by-bit one for every length and alignment.
TEST(PortFramer, TheSlicedCrcIsTheBitwiseOne) {
  std::mt19937 random(3);
  std::string bytes(300, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (size_t start = 0; start < 9; ++start)
    for (size_t n = 0; n + start <= bytes.size(); n += 1 + n / 8) {
      const std::string part = bytes.substr(start, n);
      const std::string framed = Binary(part);
      uint32_t want = 0;
      for (int i = 0; i < 4; ++i) want |= static_cast<uint32_t>(static_cast<unsigned char>(framed[n + i])) << (8 * i);
      EXPECT_EQ(deviceport::Crc32(reinterpret_cast<const unsigned char*>(part.data()), n), want) << start << " " << n;
    }
}

}  // namespace

// The bulk path gives the messages of byte-by-byte feeding, for any bytes, in every mode.
TEST(PortFramerBulk, SameMessagesAsByteByByte) {
  std::mt19937 random(7);
  const int modes[] = {1, 2, 4, 8, 32, 64, 128, 256, 512};
  const char* terminators[] = {"\r", "\n", "\r\n", "\x06\x15\r", ">", ""};
  for (int mode : modes) {
    for (const char* term : terminators) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(std::strlen(term)));
      std::string data;
      for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(random() % 100);
        data += k < 80   ? static_cast<char>('0' + random() % 60)
                : k < 90 ? "\r\n>"[random() % 3]
                         : static_cast<char>(random());
      }
      // The packets of the packet modes among the bytes, whole, damaged or cut short: binary
      // frames with their CRC (mode 128), STX packets (8), "$@" blocks (32), '^' packets (64),
      // "[..B]" blocks (256) and "$$" packets (512), some with a length they cannot have.
      const std::string sync = S({0xAA, 0x44, 0x12});
      for (int i = 0; i < 600; ++i) {
        const int body = 1 + static_cast<int>(random() % 250);
        const std::string bytes(static_cast<size_t>(body), static_cast<char>("b\x03\r]$"[random() % 5]));
        std::string packet;
        switch (random() % 7) {
          case 0: {
            const std::string header = sync + S({12, 0, 0, 0, 0, body, 0, 0, 0});
            packet = Binary(header + bytes);
            if (random() % 3 == 0 && body > 3) packet = Binary(header + "x" + sync + bytes.substr(4));
            break;
          }
          case 1: packet = S({0x02, 0x10, 0x20, body}) + bytes + "c" + S({0x03}); break;
          case 2: packet = "$@" + S({0, 0, 0, 0, (body + 8) & 0xFF, (body + 8) >> 8}) + bytes; break;
          case 3: packet = S({'^', 0x40, 0xBF, body, 0x01}) + bytes; break;
          case 4: packet = std::string("[xB]") + S({body, 0}) + bytes + "12345"; break;
          default:
            packet = S({'$', '$', 0x01, 0x02, body, 0, 0, 0, 0}) + bytes.substr(0, body > 2 ? body - 2 : 0) + "\r\n";
        }
        switch (random() % 5) {
          case 0: packet[random() % packet.size()] ^= 0x04; break;
          case 1: packet.resize(random() % packet.size()); break;
          default: break;
        }
        data.insert(random() % data.size(), packet);
      }
      data += std::string(2500, 'L') + "\r\n";  // an over-long message
      CPortFramer one, bulk;
      one.SetReadMode(mode);
      bulk.SetReadMode(mode);
      one.SetTerminators(term);
      bulk.SetTerminators(term);
      std::vector<std::string> a, b;
      for (unsigned char c : data)
        if (one.Feed(c, 0)) a.emplace_back(one.Message());
      const auto* p = reinterpret_cast<const uint8_t*>(data.data());
      for (size_t at = 0; at < data.size();) {
        bool done = false;
        // Uneven chunks, as reads deliver them.
        const size_t chunk = std::min<size_t>(data.size() - at, 1 + random() % 300);
        size_t used = 0;
        while (used < chunk) {
          used += bulk.FeedSome(p + at + used, chunk - used, 0, &done);
          if (done) b.emplace_back(bulk.Message());
        }
        at += chunk;
      }
      EXPECT_EQ(a, b);
      EXPECT_EQ(one.Gathered(), bulk.Gathered());
    }
  }
}
