#include "app/shell/AdminPassword.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

constexpr int kRounds = 10000;

constexpr std::array<std::uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::array<std::uint8_t, 32> Sha256(const std::string& input) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m = input;
  const std::uint64_t bits = static_cast<std::uint64_t>(input.size()) * 8;
  m.push_back(static_cast<char>(0x80));
  while (m.size() % 64 != 56) m.push_back('\0');
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t(std::uint8_t(m[off + 4 * i])) << 24) |
             (std::uint32_t(std::uint8_t(m[off + 4 * i + 1])) << 16) |
             (std::uint32_t(std::uint8_t(m[off + 4 * i + 2])) << 8) | std::uint32_t(std::uint8_t(m[off + 4 * i + 3]));
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      const std::uint32_t ch = (e & f) ^ (~e & g);
      const std::uint32_t t1 = hh + S1 + ch + kK[i] + w[i];
      const std::uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = S0 + maj;
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
  std::array<std::uint8_t, 32> out{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  return out;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

bool IsHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The salt and the password go through many rounds so that a copied settings file does not
// give the password away to a quick search.
std::string Stretch(const std::string& saltHex, const std::string& password, int rounds) {
  std::string digest;
  auto d = Sha256(saltHex + password);
  for (int i = 1; i < rounds; ++i) d = Sha256(std::string(d.begin(), d.end()) + saltHex + password);
  return Hex(d.data(), d.size());
}

struct Parsed {
  int rounds = 0;
  std::string salt, hash;
};

bool Parse(const CString& value, Parsed& p) {
  const std::string v = value.ToUtf8();
  if (v.rfind("sha256$", 0) != 0) return false;
  const auto a = v.find('$', 7);
  if (a == std::string::npos) return false;
  const auto b = v.find('$', a + 1);
  if (b == std::string::npos) return false;
  const std::string rounds = v.substr(7, a - 7);
  if (rounds.empty() || rounds.size() > 7) return false;
  for (char c : rounds)
    if (c < '0' || c > '9') return false;
  p.rounds = std::atoi(rounds.c_str());
  p.salt = v.substr(a + 1, b - a - 1);
  p.hash = v.substr(b + 1);
  return p.rounds >= 1 && p.rounds <= 200000 && p.salt.size() == 32 && p.hash.size() == 64 && IsHex(p.salt) &&
         IsHex(p.hash);
}

}  // namespace

std::string admin_sha256Hex(const std::string& bytes) {
  const auto d = Sha256(bytes);
  return Hex(d.data(), d.size());
}

CString admin_hashPassword(const CString& password) {
  std::random_device rd;
  std::uint8_t salt[16];
  for (auto& b : salt) b = static_cast<std::uint8_t>(rd() & 0xFF);
  const std::string saltHex = Hex(salt, sizeof salt);
  const std::string text =
      "sha256$" + std::to_string(kRounds) + "$" + saltHex + "$" + Stretch(saltHex, password.ToUtf8(), kRounds);
  return CString::FromUtf8(text);
}

bool admin_isHashForm(const CString& value) {
  Parsed p;
  return Parse(value, p);
}

bool admin_checkPassword(const CString& entry, const CString& storedHash) {
  Parsed p;
  if (!Parse(storedHash, p) || entry.IsEmpty()) return false;
  const std::string got = Stretch(p.salt, entry.ToUtf8(), p.rounds);
  // Every digit is compared, so the time taken does not tell how much of a guess was right.
  unsigned diff = 0;
  for (std::size_t i = 0; i < got.size(); ++i) diff |= static_cast<unsigned>(got[i] ^ p.hash[i]);
  return diff == 0;
}
