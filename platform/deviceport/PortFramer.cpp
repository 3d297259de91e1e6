#include "platform/deviceport/PortFramer.h"

#include <algorithm>
#include <cstring>

#include "platform/deviceport/Crc32.h"

namespace {
constexpr uint8_t STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15;
inline int Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// The CRC-32 of the 0xAA 0x44 0x12 binary logs, over sync, header and body.
uint32_t FrameCrc(const uint8_t* p, size_t n) { return deviceport::Crc32(p, n); }
}  // namespace

CPortFramer::CPortFramer() = default;

void CPortFramer::SetTerminators(const char* terminators) {
  std::memset(m_term, 0, sizeof m_term);
  if (terminators) std::strncpy(m_term, terminators, 4);
}

bool CPortFramer::IsTerminator(uint8_t b) const {
  for (int i = 0; i < 4 && m_term[i]; ++i)
    if (static_cast<uint8_t>(m_term[i]) == b) return true;
  return false;
}

void CPortFramer::ResetGather() {
  m_len = 0;
  m_blockState = false;
  m_long.clear();
}

void CPortFramer::Reset() {
  ResetGather();
  m_again.clear();
}

void CPortFramer::CheckMode() {
  if (m_mode != m_seenMode) {
    Reset();
    m_seenMode = m_mode;
  }
}

bool CPortFramer::Complete() {
  std::memcpy(m_out, m_buf, static_cast<size_t>(m_len));
  m_outLen = m_len;
  m_out[m_outLen] = 0;
  ResetGather();
  return true;
}

bool CPortFramer::Resync() {
  m_again.insert(m_again.begin(), m_buf + 1, m_buf + m_len);
  return Complete();
}

bool CPortFramer::LongFrameByte(uint8_t b) {
  m_long.push_back(b);
  return m_long.size() < m_longTotal ? false : EndLongFrame();
}

bool CPortFramer::EndLongFrame() {
  const size_t n = m_long.size();
  const bool whole = FrameCrc(m_long.data(), n - 4) == Le32(m_long.data() + n - 4);
  // Whole: passed over, an empty message (the link is alive, nothing to read). Damaged: its
  // first bytes are passed on as a failed frame (the reader counts them) and the bytes after
  // its sync are read again, as for any frame that fails.
  m_outLen = 0;
  if (!whole) {
    m_again.insert(m_again.begin(), m_long.begin() + 1, m_long.end());
    m_outLen = kMaxGather;
    std::memcpy(m_out, m_long.data(), static_cast<size_t>(m_outLen));
  }
  m_out[m_outLen] = 0;
  ResetGather();
  return true;
}

bool CPortFramer::Step(uint8_t b) {
  if (!m_long.empty()) return LongFrameByte(b);
  if (m_len >= kMaxGather) ResetGather();
  if (HandleByte(b)) return true;
  if (m_term[0] == 0 && m_len > kSizeComplete) return Complete();
  return false;
}

bool CPortFramer::ReadAgain() {
  while (!m_again.empty()) {
    const uint8_t b = m_again.front();
    m_again.pop_front();
    if (Step(b)) return true;
  }
  return false;
}

bool CPortFramer::Feed(uint8_t b, uint32_t nowMs) {
  CheckMode();
  m_lastByteMs = nowMs;
  if (!m_again.empty()) {
    // The new byte follows the bytes still to be read again.
    m_again.push_back(b);
    return ReadAgain();
  }
  if (Step(b)) return true;
  return !m_again.empty() && ReadAgain();
}

namespace {
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;
// Bytes of w below 0x20, or from 0x7F on: nonzero when any.
inline uint64_t OutsideText(uint64_t w) {
  const uint64_t below = (w - kOnes * 0x20) & ~w & kHigh;
  const uint64_t above = ((w + kOnes * 0x01) | w) & kHigh;  // 0x7F and up
  return below | above;
}
}  // namespace

// The length of the leading run of bytes that HandleByte would only append: printable text
// (mode 1) or any byte (mode 2), none of them a terminator.
size_t CPortFramer::RunLength(const uint8_t* p, size_t n) const {
  bool printableTerm = false;
  for (int i = 0; i < 4 && m_term[i]; ++i) {
    const uint8_t t = static_cast<uint8_t>(m_term[i]);
    if (t >= 0x20 && t <= 0x7E) printableTerm = true;
  }
  size_t i = 0;
  if (m_mode == kRaw) {
    if (m_term[0] == 0) return n;
    if (m_term[1] == 0) {
      const void* hit = std::memchr(p, m_term[0], n);
      return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - p) : n;
    }
    size_t end = n;
    for (int k = 0; k < 4 && m_term[k]; ++k) {
      const void* hit = std::memchr(p, m_term[k], end);
      if (hit) end = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
    }
    return end;
  }
  // Mode 1: runs of printable bytes; terminators are mostly control bytes, which end a run.
  if (!printableTerm) {
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (OutsideText(w)) break;
    }
  }
  for (; i < n; ++i) {
    const uint8_t b = p[i];
    if (b < 0x20 || b > 0x7E || IsTerminator(b)) break;
  }
  return i;
}

size_t CPortFramer::AppendOnlyRoom() const {
  if (!m_again.empty() || m_len == 0) return 0;
  const uint8_t* m = m_buf;
  // The position of the next byte the mode's rules must see (it may complete the message, or
  // be checked); every byte before it is stored as it comes.
  long next = -1;
  switch (m_mode) {
    case kBinaryAA4412:
      // The header was checked as its bytes came: its length is one the frame can have.
      if (m_len >= 10 && m[0] == 0xAA && m[1] == 0x44 && m[2] == 0x12) next = m[3] + Le16(m + 8) + 4 - 1;
      break;
    case kPacket:
      // After STX, position 5 on: an ETX before the length's end is data.
      if (m_len >= 5 && m[0] == STX) next = m[3] + 5;
      break;
    case kTextOrBlock:
      if (m_blockState && m_len >= 8) next = Le16(m + 6) - 1;
      break;
    case kCaretPacket:
      if (m_len >= 4 && m[0] == '^') next = m[3] + 5 - 1;
      break;
    case kBracketBinary:
      if (m_len >= 4 && m[0] == '[') {
        const void* close = std::memchr(m, ']', static_cast<size_t>(m_len));
        const long at = close ? static_cast<const uint8_t*>(close) - m : -1;
        if (at > 0 && m[at - 1] == 'B' && m_len >= at + 3) next = at + 1 + Le16(m + at + 1) + 5 - 1;
      }
      break;
    case kDollarBinary:
      if (m_len >= 5 && m[0] == '$' && m[1] == '$') next = m[4] + 9 - 1;
      break;
    default: break;
  }
  if (next <= m_len) return 0;
  // A message at the gathering limit is dropped at the next byte; without terminators one of
  // more than 200 bytes completes.
  long room = next - m_len;
  room = std::min(room, static_cast<long>(kMaxGather - m_len));
  if (m_term[0] == 0) room = std::min(room, static_cast<long>(kSizeComplete - m_len));
  return room > 0 ? static_cast<size_t>(room) : 0;
}

size_t CPortFramer::FeedSome(const uint8_t* data, size_t n, uint32_t nowMs, bool* completed) {
  *completed = false;
  size_t used = 0;
  while (used < n) {
    CheckMode();
    if (!m_long.empty() && m_again.empty() && m_long.size() + 1 < m_longTotal) {
      // The body of a long frame: one copy, all but its last byte.
      const size_t take = std::min(m_longTotal - 1 - m_long.size(), n - used);
      m_long.insert(m_long.end(), data + used, data + used + take);
      used += take;
      m_lastByteMs = nowMs;
      continue;
    }
    if (const size_t room = AppendOnlyRoom()) {
      // The body of a frame whose header gave its length: one copy.
      const size_t take = std::min(room, n - used);
      std::memcpy(m_buf + m_len, data + used, take);
      m_len += static_cast<int>(take);
      used += take;
      m_lastByteMs = nowMs;
      continue;
    }
    if ((m_mode != kText && m_mode != kRaw) || m_term[0] == 0 || !m_again.empty()) {
      const bool done = Feed(data[used++], nowMs);
      if (done) {
        *completed = true;
        return used;
      }
      continue;
    }
    if (m_len >= kMaxGather) Reset();
    m_lastByteMs = nowMs;
    const size_t room = static_cast<size_t>(kMaxGather - m_len);
    const size_t run = RunLength(data + used, std::min(room, n - used));
    if (m_mode == kRaw && m_len == 0 && used + run < n && run < room) {
      // A whole message in the input: straight to the output, terminator included.
      std::memcpy(m_out, data + used, run + 1);
      m_outLen = static_cast<int>(run + 1);
      m_out[m_outLen] = 0;
      used += run + 1;
      *completed = true;
      return used;
    }
    if (m_mode == kText && m_len == 0 && used + run < n && run < room && IsTerminator(data[used + run])) {
      // A whole line of text ended by its terminator (kept only when printable).
      const uint8_t t = data[used + run];
      std::memcpy(m_out, data + used, run);
      m_outLen = static_cast<int>(run);
      if (t >= 0x20 && t <= 0x7E) m_out[m_outLen++] = t;
      m_out[m_outLen] = 0;
      used += run + 1;
      *completed = true;
      return used;
    }
    std::memcpy(m_buf + m_len, data + used, run);
    m_len += static_cast<int>(run);
    used += run;
    if (used < n && m_len < kMaxGather) {
      if (HandleByte(data[used++])) {
        *completed = true;
        return used;
      }
    }
  }
  return used;
}

bool CPortFramer::Tick(uint32_t nowMs) {
  CheckMode();
  if (!m_again.empty() && ReadAgain()) return true;
  if (m_term[0] == 0 && m_len > 0 && nowMs - m_lastByteMs > kIdleCompleteMs) return Complete();
  return false;
}

long CPortFramer::MsUntilDeadline(uint32_t nowMs) const {
  if (!m_again.empty()) return 0;  // bytes to read again may hold whole messages
  if (m_term[0] != 0 || m_len == 0) return -1;
  const uint32_t since = nowMs - m_lastByteMs;
  return since > kIdleCompleteMs ? 0 : static_cast<long>(kIdleCompleteMs - since + 1);
}

bool CPortFramer::HandleByte(uint8_t b) {
  uint8_t* m = m_buf;
  switch (m_mode) {
    case kText:
      if (b >= 0x20 && b <= 0x7E) m[m_len++] = b;
      return IsTerminator(b) ? Complete() : false;
    case kRaw: m[m_len++] = b; return IsTerminator(b) ? Complete() : false;
    case kByte: m[m_len++] = b; return Complete();
    case kPacket: {
      m[m_len++] = b;
      if (m[0] != STX && m[0] != ACK && m[0] != NAK) {
        Reset();
        return false;
      }
      if (m_len == 1 && (b == ACK || b == NAK)) return Complete();
      if (b == ETX && m[0] == STX && m_len >= 4) {
        const int p = m_len - 1;
        const int length = m[3];
        const int d = (p - 5) & 0xFF;
        if (d == length) return Complete();
        if (d > length && p >= 5) Reset();
      }
      return false;
    }
    case kTextOrBlock:
      if (!m_blockState) {
        if (b >= 0x20) m[m_len++] = b;
        if (m_len == 2 && m[0] == '$' && m[1] == '@') {
          m_blockState = true;
          return false;
        }
        if (b == '\r' || b == '>') return Complete();
        return false;
      }
      m[m_len++] = b;
      if (m_len >= 8 && m_len == Le16(m + 6)) return Complete();  // Complete() returns to text
      return false;
    case kCaretPacket:
      m[m_len++] = b;
      if (m[0] != '^') {
        Reset();
        return false;
      }
      if (m_len >= 3 && m[1] + m[2] != 255) {
        Reset();
        return false;
      }
      if (m_len >= 5 && m_len == m[3] + 5) return Complete();
      return false;
    case kBinaryAA4412: {
      const bool binary = m_len >= 3 && m[0] == 0xAA && m[1] == 0x44 && m[2] == 0x12;
      if (binary) {
        // Read to the length the header gives, whatever the body holds (its doubles and
        // measurements can hold the sync bytes too); the CRC decides.
        m[m_len++] = b;
        if (m_len < 10) return false;
        const int h = m[3], len = Le16(m + 8);
        const int total = h + len + 4;
        if (h == 0 || len == 0 || m_len > total) return Resync();
        if (total > kMaxGather) {
          // Longer than a message can be (a tracking status of many channels): gathered aside
          // to its end, when its header is a receiver's (of the receiver's 28 bytes).
          if (h != kLongFrameHeader) return Resync();
          m_long.assign(m, m + m_len);
          m_longTotal = static_cast<size_t>(total);
          m_len = 0;
          return false;
        }
        if (m_len < total) return false;
        return FrameCrc(m, static_cast<size_t>(total - 4)) == Le32(m + total - 4) ? Complete() : Resync();
      }
      if (b == 0x12 && m_len >= 2 && m[m_len - 2] == 0xAA && m[m_len - 1] == 0x44) {
        m[0] = 0xAA;
        m[1] = 0x44;
        m[2] = 0x12;
        m_len = 3;
        return false;
      }
      if (b >= 0x20) m[m_len++] = b;
      return IsTerminator(b) ? Complete() : false;
    }
    case kBracketBinary: {
      m[m_len++] = b;
      if (m_len >= 4 && m[0] == '[') {
        const void* close = std::memchr(m, ']', static_cast<size_t>(m_len));
        if (close) {
          const int at = static_cast<int>(static_cast<const uint8_t*>(close) - m);
          if (at > 0 && m[at - 1] == 'B') {
            const int i = at + 1;
            if (m_len - i >= 9 && m_len == i + Le16(m + i) + 5) return Complete();
            return false;
          }
        }
      }
      if (b < 0x20) --m_len;
      return IsTerminator(b) ? Complete() : false;
    }
    case kDollarBinary:
      m[m_len++] = b;
      if (m[0] != '$' || (m_len >= 2 && m[1] != '$')) {
        Reset();
        return false;
      }
      if (m_len >= 9 && m_len == m[4] + 9) {
        if (m[m_len - 2] == '\r' && m[m_len - 1] == '\n') return Complete();
        Reset();
      }
      return false;
    default: return false;
  }
}
