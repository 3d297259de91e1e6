/*
 * Holds the text rules of the raw file in both directions. For writing, texts are cleaned so that
 * they cannot break the comma-separated line; for reading, a line is classified by its first
 * characters and a record is split into code and value pairs whose numbers are parsed only when
 * asked for. Enciphered lines pass through base64 and the line cipher, and the deciphered text is
 * then classified like a plain one. No function here keeps state between calls.
 */
#include "app/rawdata/RawRecord.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "tools/base/RawLineCipher.h"

namespace tw::rawdata {

namespace {

// C0 and C1 controls and DEL; also the line and paragraph separators, which some editors
// take for line ends.
bool IsControl(wchar_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029; }

bool IsUpper(wchar_t ch) { return ch >= L'A' && ch <= L'Z'; }

}  // namespace

// Replaces characters one for one, so the length stays the same. Commas are kept, because the last
// field runs to the end of the line.
CString raw_lastFieldText(const CString& text) {
  std::wstring s = text.str();
  for (wchar_t& ch : s) {
    if (IsControl(ch)) ch = L' ';
  }
  return CString(std::move(s));
}

// Commas are dropped and not replaced: "Zone 5, north" becomes "Zone 5 north".
CString raw_innerFieldText(const CString& text) {
  std::wstring out;
  out.reserve(text.str().size());
  for (wchar_t ch : text.str()) {
    if (ch == L',') continue;
    out.push_back(IsControl(ch) ? L' ' : ch);
  }
  return CString(std::move(out));
}

// An empty name passes; a caller that needs a name has to test for that itself.
bool raw_isWritableName(const CString& name) {
  for (wchar_t ch : name.str()) {
    if (ch == L',' || IsControl(ch)) return false;
  }
  return true;
}

RawLineKind raw_lineKind(std::wstring_view line) {
  if (line.size() >= 2 && line[0] == L'-' && line[1] == L'-') return RawLineKind::kNote;
  if (!line.empty() && line[0] == L'~') return RawLineKind::kEnciphered;
  if (line.size() >= 3 && IsUpper(line[0]) && IsUpper(line[1]) && line[2] == L',') return RawLineKind::kRecord;
  return RawLineKind::kOther;
}

// When a field code occurs twice in a record the first one counts, here as in Text and Number.
bool RawRecord::Has(const wchar_t* fieldCode) const {
  for (const auto& f : fields) {
    if (f.first == fieldCode) return true;
  }
  return false;
}

// Gives an empty text both for a missing field and for one without a value; Has tells the two
// apart.
CString RawRecord::Text(const wchar_t* fieldCode) const {
  for (const auto& f : fields) {
    if (f.first == fieldCode) return f.second;
  }
  return CString();
}

// On false the value is left as it was, so callers set their own default, as the replay does for a
// missing elevation.
bool RawRecord::Number(const wchar_t* fieldCode, double& value) const {
  for (const auto& f : fields) {
    if (f.first == fieldCode) return raw_parseNumber(f.second, value);
  }
  return false;
}

// "SS,OP1,FP2,--kerb, north" gives the code SS and the fields OP = "1", FP = "2" and "--" = "kerb,
// north". On false, out may already hold the code and the fields before the bad one.
bool raw_parseRecord(std::wstring_view line, RawRecord& out) {
  out.code = CString();
  out.fields.clear();
  while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.remove_suffix(1);
  if (raw_lineKind(line) != RawLineKind::kRecord) return false;
  out.code = CString(line.substr(0, 2));
  std::size_t pos = 3;
  // pos may equal the line length after a trailing comma; the field is then empty and is passed
  // over, and the next step ends the loop.
  while (pos <= line.size()) {
    // Tested only where a field begins, so two dashes inside a value do not start the note.
    if (line.compare(pos, 2, L"--") == 0) {
      out.fields.emplace_back(CString(L"--"), CString(line.substr(pos + 2)));
      return true;
    }
    std::size_t end = line.find(L',', pos);
    if (end == std::wstring_view::npos) end = line.size();
    const std::wstring_view field = line.substr(pos, end - pos);
    if (field.size() < 2) {
      // A trailing comma or an empty field between two commas carries nothing.
      if (!field.empty()) return false;
    } else {
      // The field code is always two characters, so a one-letter code carries a blank: "N 5000"
      // splits into "N " and "5000".
      out.fields.emplace_back(CString(field.substr(0, 2)), CString(field.substr(2)));
    }
    pos = end + 1;
  }
  return true;
}

// Blanks around the number are accepted, but anything else after it is not: " 12.5 " is read and
// "12.5m" is refused. The value is written only on success.
bool raw_parseNumber(const CString& text, double& value) {
  const wchar_t* begin = text.GetString();
  while (*begin == L' ') ++begin;
  if (*begin == 0) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(begin, &end);
  if (end == begin) return false;
  while (*end == L' ') ++end;
  if (*end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// --- enciphered lines --------------------------------------------------------------------------

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string raw_base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char matter: a plain char may be signed, and a byte from 0x80 up would
    // then set the bits of its neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left over and are padded to four characters. "AB" gives the six-bit
    // values 16, 20 and 8 and one pad, hence "QUI=".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool raw_base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding is accepted only in the last two places of the last group. Once it has begun no
      // other character may follow, so "QU=I" is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;
      v[k] = Base64Value(c);
      if (v[k] < 0) return false;
    }
    const unsigned word = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    bytes += static_cast<char>((word >> 16) & 0xFF);
    if (pad < 2) bytes += static_cast<char>((word >> 8) & 0xFF);
    if (pad < 1) bytes += static_cast<char>(word & 0xFF);
  }
  return true;
}

std::string raw_encipherLine(const CString& plainLine) {
  return "~" + raw_base64Encode(rawcipher_encryptLine(plainLine));
}

bool raw_decipherLine(std::string_view storedLine, CString& plainLine) {
  // Trailing blanks go as well as the line end, because they would break the base64 length, which
  // must be a multiple of four.
  while (!storedLine.empty() && (storedLine.back() == '\r' || storedLine.back() == '\n' || storedLine.back() == ' '))
    storedLine.remove_suffix(1);
  if (storedLine.empty() || storedLine[0] != '~') return false;
  std::string bytes;
  if (!raw_base64Decode(storedLine.substr(1), bytes)) return false;
  // The cipher works on blocks of 8 bytes; one block takes 12 base64 characters including one pad.
  // A lone "~" decodes to no bytes and is refused. Success means only that whole blocks were
  // there; raw_readLine checks the resulting text.
  if (bytes.empty() || bytes.size() % 8 != 0) return false;
  plainLine = rawcipher_decryptLine(bytes);
  return true;
}

}  // namespace tw::rawdata
