#include "platform/system/TextCodec.h"

#include "platform/system/HostNames.h"

namespace tw {
namespace {

// Windows-1252 0x80..0x9F. The undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

wchar_t WideCharFromAnsi(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return static_cast<wchar_t>(kHigh[byte - 0x80]);
  return static_cast<wchar_t>(byte);
}

char AnsiCharFromWide(wchar_t ch) {
  const auto c = static_cast<unsigned long>(ch);
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

std::wstring AnsiToWide(std::string_view ansi) {
  std::wstring out(ansi.size(), L'\0');
  wchar_t* to = out.data();
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    *to++ = byte < 0x80 ? static_cast<wchar_t>(byte) : WideCharFromAnsi(byte);
  }
  return out;
}

std::string WideToAnsi(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) out.push_back(AnsiCharFromWide(c));
  return out;
}

namespace {

// Host file names are bytes: with escape, each byte of a malformed sequence becomes the lone
// surrogate U+DC00 + byte and goes back to that byte, so any name survives the round trip.
std::wstring DecodeUtf8(std::string_view s, bool escape) {
  std::wstring out;
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(escape ? static_cast<wchar_t>(0xDC00 + c) : 0xFFFD);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return out;
}

std::string EncodeUtf8(std::wstring_view w, bool escape) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    char32_t cp = static_cast<char32_t>(wc);
    if (escape && cp >= 0xDC80 && cp <= 0xDCFF) {
      out.push_back(static_cast<char>(cp - 0xDC00));
      continue;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return DecodeUtf8(utf8, false); }
std::string WideToUtf8(std::wstring_view wide) { return EncodeUtf8(wide, false); }
std::wstring HostNameToWide(std::string_view name) { return DecodeUtf8(name, true); }
std::string WideToHostName(std::wstring_view wide) { return EncodeUtf8(wide, true); }

}  // namespace tw
