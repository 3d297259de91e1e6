#pragma once
// Cuts a port's byte stream into messages by one of the nine read modes. Bytes and their
// arrival times go in, completed messages come out; the framer knows no device, thread or
// clock, so the port's reader and the tests drive it alike.
//
// Not thread-safe: one framer belongs to one reader thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

class CPortFramer {
 public:
  // A message that reaches this many bytes without completing is dropped. In read mode 128 a
  // binary frame longer than this (a header of kLongFrameHeader bytes) is read to its end
  // aside: whole, it is passed over as an empty message; damaged, as a failed frame.
  static constexpr int kMaxGather = 1998;
  static constexpr int kLongFrameHeader = 28;
  // Without a terminator a message also completes after this silence or beyond this size.
  static constexpr uint32_t kIdleCompleteMs = 500;
  static constexpr int kSizeComplete = 200;

  enum ReadMode : int {
    kText = 1,
    kRaw = 2,
    kByte = 4,
    kPacket = 8,
    kTextOrBlock = 32,
    kCaretPacket = 64,
    kBinaryAA4412 = 128,
    kBracketBinary = 256,
    kDollarBinary = 512,
  };

  CPortFramer();

  // A changed mode drops the message being gathered (at the next byte or tick).
  void SetReadMode(int mode) { m_mode = mode; }
  int ReadMode() const { return m_mode; }
  // Up to four terminator bytes, zero-terminated; empty means none.
  void SetTerminators(const char* terminators);
  const char* Terminators() const { return m_term; }

  // Handles one received byte at nowMs. True when a message completed; it is in Message()
  // until the next call (it may be empty: a terminator alone still counts as activity).
  bool Feed(uint8_t byte, uint32_t nowMs);
  // Handles up to n bytes received at nowMs and stops after the byte that completes a message:
  // the number of bytes used (n when none completed); *completed tells whether Message()
  // holds a new message. The same result as feeding the bytes one by one, with whole runs of
  // text copied at once in the terminator modes (1 and 2), and in the packet modes the body of
  // a frame whose header gave its length copied at once (a binary frame's CRC is then taken in
  // one pass over it).
  size_t FeedSome(const uint8_t* data, size_t n, uint32_t nowMs, bool* completed);
  // The rule for a port without terminators: true when the gathered message completed by
  // silence (more than 500 ms since its last byte).
  bool Tick(uint32_t nowMs);
  // Milliseconds until Tick can complete a message; -1 when no such deadline.
  long MsUntilDeadline(uint32_t nowMs) const;

  std::string_view Message() const { return {reinterpret_cast<const char*>(m_out), static_cast<size_t>(m_outLen)}; }
  int Gathered() const { return m_long.empty() ? m_len : static_cast<int>(m_long.size()); }
  // Drops the message being gathered and any bytes waiting to be read again.
  void Reset();

 private:
  bool IsTerminator(uint8_t b) const;
  bool Complete();
  // Read mode 128: a binary frame that failed (CRC, or no length it can have) completes as it
  // stands, so the reader counts it, and the bytes after its sync are read again.
  bool Resync();
  // Read mode 128: one byte of a frame longer than a message, and its end.
  bool LongFrameByte(uint8_t b);
  bool EndLongFrame();
  // One byte through the size rules and HandleByte.
  bool Step(uint8_t b);
  // Reads the bytes waiting after a resync until one completes a message.
  bool ReadAgain();
  void ResetGather();
  void CheckMode();
  bool HandleByte(uint8_t b);
  // In the packet modes, once a header gave the message's length: how many of the next bytes
  // the mode only stores (0 when the next one must go through HandleByte).
  size_t AppendOnlyRoom() const;
  size_t RunLength(const uint8_t* p, size_t n) const;

  int m_mode = kText;
  int m_seenMode = kText;
  char m_term[5] = {'\r', 0, 0, 0, 0};
  uint8_t m_buf[kMaxGather + 2] = {};
  int m_len = 0;
  uint8_t m_out[kMaxGather + 2] = {};
  int m_outLen = 0;
  uint32_t m_lastByteMs = 0;
  bool m_blockState = false;    // read mode 32: gathering a "$@" block
  std::deque<uint8_t> m_again;  // read mode 128: bytes of a failed frame to read again, first first
  std::vector<uint8_t> m_long;  // read mode 128: a frame longer than a message, so far
  size_t m_longTotal = 0;       // and the length its header gives
};
