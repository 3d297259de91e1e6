/*
 * Checks how a framer cuts a byte stream into messages by read mode, terminators, length fields,
 * size and silence. The tests pass each byte with a made-up time, so nothing waits, and copy a
 * message out as soon as a feed or tick reports it. A table pins the exact messages of single
 * cases; the last test takes byte-by-byte feeding as the reference for feeding in chunks.
 */
#include "app/totalstation/PortFramer.h"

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

// Takes the bytes as numbers because a plain literal would end at its first zero byte.
std::string S(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST(PortFramer, ReadModesCutMessages) {
  const std::string aa4412 = S({0xAA, 0x44, 0x12});
  // Binary message: header length 12 (bytes 0..11), message length 4 at bytes 8-9, 4 CRC bytes.
  std::string binary = aa4412 + S({12, 0, 0, 0, 0, 4, 0, 0, 0}) + "DATA" + "crc!";
  binary.resize(12 + 4 + 4);
  binary[3] = 12;
  binary[8] = 4;
  binary[9] = 0;
  // The CR at index 13 is also this case's terminator, so the message comes out whole only if the
  // length wins over it.
  const std::string bracket = std::string("[XB]") + S({9, 0}) + "1234567" + "\rbcde";  // i=4, L=9: 4+9+5=18 bytes
  // In the packet rows the closing ETX belongs at index 5 plus the byte at index 3: with 2 there,
  // the ETX at 5 is data and the one at 7 ends the packet; with 0, an ETX at 6 comes too late, and
  // the ACK after it is a message of its own. The good caret rows have a pair adding up to 0xFF.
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

TEST(PortFramer, WithoutTerminatorSizeAndSilenceComplete) {
  CPortFramer f;
  f.SetReadMode(2);
  f.SetTerminators("");
  std::vector<std::string> out;
  // The time stands still at 100, so only the size can complete this message.
  for (int i = 0; i < 201; ++i)
    if (f.Feed('x', 100)) out.emplace_back(f.Message());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 201u);

  for (char c : std::string("12345")) EXPECT_FALSE(f.Feed(static_cast<uint8_t>(c), 1000));
  // The silence counts from the last byte, at 1000, and is over at 1501: the tick at 1500 is too
  // early, the one at 1600 completes the message. After that -1 says that no deadline is running.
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
  // The change drops the 'a' but keeps the terminators, so the CR alone completes a raw message.
  f.SetReadMode(2);
  EXPECT_TRUE(f.Feed('\r', 1));
  EXPECT_EQ(f.Message(), "\r");

  f.SetReadMode(1);
  // The full buffer is thrown away, not delivered, and 'y' starts a new message.
  for (int i = 0; i < CPortFramer::kMaxGather; ++i) f.Feed('z', 2);
  EXPECT_TRUE(f.Feed('y', 3) == false);
  EXPECT_TRUE(f.Feed('\r', 4));
  EXPECT_EQ(f.Message(), "y");
}

}  // namespace

// The bulk path gives the messages of byte-by-byte feeding, for any bytes, in every mode.
TEST(PortFramerBulk, SameMessagesAsByteByByte) {
  // The fixed seed gives the same bytes and chunk sizes on every run, so a failure repeats.
  std::mt19937 random(7);
  const int modes[] = {1, 2, 4, 8, 32, 64, 128, 256, 512};
  const char* terminators[] = {"\r", "\n", "\r\n", "\x06\x15\r", ">", ""};
  for (int mode : modes) {
    for (const char* term : terminators) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(std::strlen(term)));
      std::string data;
      for (int i = 0; i < 20000; ++i) {
        // Four fifths of the bytes lie between '0' and 'k', a range that also holds '[', '^' and
        // '>'; the last tenth can be any byte, control bytes included.
        const int k = static_cast<int>(random() % 100);
        data += k < 80   ? static_cast<char>('0' + random() % 60)
                : k < 90 ? "\r\n>"[random() % 3]
                         : static_cast<char>(random());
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
          // FeedSome may take less than it is offered, so the rest is offered again; it must take
          // at least one byte, or this loop never ends. It must also write done on each call,
          // since a true left from the last message would add a false one.
          used += bulk.FeedSome(p + at + used, chunk - used, 0, &done);
          if (done) b.emplace_back(bulk.Message());
        }
        at += chunk;
      }
      EXPECT_EQ(a, b);
      // The unfinished rest must agree too, or the two framers would part on the next bytes.
      EXPECT_EQ(one.Gathered(), bulk.Gathered());
    }
  }
}
