/*
 * Wide text handling over one std::wstring, s_, plus a printf-style formatter. The cutting and
 * searching methods work on s_ with int positions and clamp or refuse bad ones; trimming, spans
 * and tokens share one character-set test. Text by number comes through a loader function that has
 * to be installed first. FormatInto walks the format once, parses a % field into a Field, takes
 * the next typed argument, cuts integers to the requested size, and hands the value either to
 * snprintf under a fixed locale or to a plain padding step, appending to the caller's string.
 */
#include "platform/framework/values/CString.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>

#include "platform/system/TextCodec.h"

namespace {

// Atomic, so one thread may install the loader while another is loading text.
std::atomic<tw::StringLoader> g_loader{nullptr};

const wchar_t* kWhite = L" \t\r\n\v\f";

// wcschr also matches the terminator of set, so zero is excluded explicitly; an embedded zero is
// therefore in no set. A null set contains nothing.
bool InSet(wchar_t c, const wchar_t* set) { return set && std::wcschr(set, c) != nullptr && c != 0; }

}  // namespace

namespace tw {
void SetStringLoader(StringLoader loader) { g_loader.store(loader); }
}  // namespace tw

CString::CString(const char* ansi) {
  if (ansi) s_ = tw::AnsiToWide(ansi);
}

// len counts bytes, so ansi needs no terminator. Null text or a length of zero or less gives an
// empty string.
CString::CString(const char* ansi, int len) {
  if (ansi && len > 0) s_ = tw::AnsiToWide(std::string_view(ansi, static_cast<std::size_t>(len)));
}

// Growing changes the length too: "abc" with GetBuffer(10) reports length 10 until ReleaseBuffer()
// measures up to the zero at index 3 and sets it back to 3. The pointer is good only until the
// string next changes.
wchar_t* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) {
    const std::size_t old = s_.size();
    s_.resize(static_cast<std::size_t>(minLength));
    // The caller may write fewer characters; keep the old text terminated.
    if (old < s_.size()) s_[old] = L'\0';
  }
  return s_.data();
}

// Unlike GetBuffer this also shortens, and a negative length counts as zero.
wchar_t* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return s_.data();
}

// A newLength beyond the current size is ignored, because nothing was written there through the
// buffer.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::wcslen(s_.c_str()));
  } else if (static_cast<std::size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<std::size_t>(newLength));
  }
}

CString CString::Left(int n) const {
  if (n <= 0) return CString();
  return CString(s_.substr(0, static_cast<std::size_t>(n)));
}

CString CString::Right(int n) const {
  if (n <= 0) return CString();
  // Must come before the subtraction below, which would wrap around for n larger than the size.
  if (n >= GetLength()) return *this;
  return CString(s_.substr(s_.size() - static_cast<std::size_t>(n)));
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  // substr throws when its start lies past the end, so such a start is answered with an empty
  // string here.
  if (first >= GetLength()) return CString();
  return CString(s_.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  if (n <= 0 || first >= GetLength()) return CString();
  return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

CString CString::SpanIncluding(const wchar_t* set) const {
  std::size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  return Left(static_cast<int>(i));
}

CString CString::SpanExcluding(const wchar_t* set) const {
  std::size_t i = 0;
  while (i < s_.size() && !InSet(s_[i], set)) ++i;
  return Left(static_cast<int>(i));
}

// Skips leading delimiters, so runs of them yield no empty tokens. For "a,,b" with "," and start 0
// it returns "a" and start 2, then "b" and start 4, then an empty string and start -1. Callers
// must stop at -1, since passing it back in starts over from 0.
CString CString::Tokenize(const wchar_t* delims, int& start) const {
  if (start < 0) start = 0;
  std::size_t i = static_cast<std::size_t>(start);
  while (i < s_.size() && InSet(s_[i], delims)) ++i;
  if (i >= s_.size()) {
    start = -1;
    return CString();
  }
  std::size_t j = i;
  while (j < s_.size() && !InSet(s_[j], delims)) ++j;
  // Steps past the one delimiter that ended the token, or stays at the end of the text.
  start = static_cast<int>(j < s_.size() ? j + 1 : j);
  return CString(s_.substr(i, j - i));
}

int CString::Find(wchar_t ch, int start) const {
  if (start < 0) start = 0;
  const auto p = s_.find(ch, static_cast<std::size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// A negative start is refused here, whereas the single-character overload treats it as 0. An empty
// sub is found at start itself.
int CString::Find(const wchar_t* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  const auto p = s_.find(sub, static_cast<std::size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
  const auto p = s_.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
  if (!set || !*set) return -1;
  const auto p = s_.find_first_of(set);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t from, wchar_t to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}

// Matches are taken left to right without overlap, and inserted text is not searched again:
// replacing "aa" by "b" in "aaa" gives "ba" and returns 1. A null to deletes the matches.
int CString::Replace(const wchar_t* from, const wchar_t* to) {
  // An empty from would match at every position without moving pos, so the loop would not end.
  if (!from || !*from) return 0;
  const std::wstring f(from), t(to ? to : L"");
  int n = 0;
  std::wstring out;
  std::size_t pos = 0;
  for (;;) {
    const auto hit = s_.find(f, pos);
    if (hit == std::wstring::npos) break;
    out.append(s_, pos, hit - pos);
    out += t;
    pos = hit + f.size();
    ++n;
  }
  // Without a hit s_ stays untouched and keeps its buffer.
  if (n) {
    out.append(s_, pos, std::wstring::npos);
    s_ = std::move(out);
  }
  return n;
}

int CString::Remove(wchar_t ch) {
  const std::size_t before = s_.size();
  std::erase(s_, ch);
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, wchar_t ch) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  s_.insert(s_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const wchar_t* s) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  if (s) s_.insert(static_cast<std::size_t>(index), s);
  return GetLength();
}

// A count past the end is cut off by erase: Delete(1, 5) on "abc" leaves "a" and returns 1.
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) s_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  return GetLength();
}

// Maps one character at a time under the current C locale, so the length cannot change.
CString& CString::MakeUpper() {
  for (auto& c : s_) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : s_) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

// Trimming the right end first leaves fewer characters for the left erase to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeft(kWhite); }
CString& CString::TrimRight() { return TrimRight(kWhite); }

// Builds a one-character set for the overload below; a zero ch makes the set empty, so nothing is
// trimmed.
CString& CString::TrimLeft(wchar_t ch) {
  const wchar_t set[2] = {ch, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(wchar_t ch) {
  const wchar_t set[2] = {ch, 0};
  return TrimRight(set);
}

CString& CString::TrimLeft(const wchar_t* set) {
  std::size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
  std::size_t n = s_.size();
  while (n > 0 && InSet(s_[n - 1], set)) --n;
  s_.resize(n);
  return *this;
}

// Stops at the first zero, whereas comparing two CString objects with == covers the full stored
// length. Null compares like an empty string.
int CString::Compare(const wchar_t* s) const { return std::wcscmp(s_.c_str(), s ? s : L""); }

int CString::CompareNoCase(const wchar_t* s) const {
  const wchar_t* a = s_.c_str();
  const wchar_t* b = s ? s : L"";
  for (;; ++a, ++b) {
    const wint_t ca = std::towlower(static_cast<wint_t>(*a));
    const wint_t cb = std::towlower(static_cast<wint_t>(*b));
    // A shorter text meets its terminator here and sorts first: "ab" against "ABC" compares 0 with
    // 'c' and gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both characters are equal at this point, so a zero means both texts ended together.
    if (ca == 0) return 0;
  }
}

// The string is cleared before anything can fail, and the loader fills a local, so a failed load
// leaves it empty rather than half written.
bool CString::LoadString(UINT id) {
  s_.clear();
  // Read once, so the null test and the call use the same pointer even if the loader is replaced
  // meanwhile.
  const auto loader = g_loader.load();
  if (!loader) return false;
  std::wstring text;
  if (!loader(id, text)) return false;
  s_ = std::move(text);
  return true;
}

std::string CString::ToAnsi() const { return tw::WideToAnsi(s_); }
std::string CString::ToUtf8() const { return tw::WideToUtf8(s_); }
CString CString::FromUtf8(std::string_view utf8) { return CString(tw::Utf8ToWide(utf8)); }

// ---------------------------------------------------------------------------------------------
// Format

namespace tw::fmt {
namespace {

// Created on first use and kept for the life of the process.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

// One parsed % field. Width and precision use -1 for "not given", because a precision of 0 has its
// own meaning, as in %.0f.
struct Field {
  std::string flags;
  int width = -1;
  int precision = -1;
  enum Len { Default, Short, Char, Long, LongLong, Wide, Narrow } len = Default;
  wchar_t type = 0;
};

// Pads characters and text with spaces to the field width; the 0 flag has no effect here. Text
// longer than the width is kept whole.
void Pad(std::wstring& out, std::wstring_view text, const Field& s) {
  const bool left = s.flags.find('-') != std::string::npos;
  const int pad = s.width > static_cast<int>(text.size()) ? s.width - static_cast<int>(text.size()) : 0;
  if (!left) out.append(static_cast<std::size_t>(pad), L' ');
  out += text;
  if (left) out.append(static_cast<std::size_t>(pad), L' ');
}

// Rebuilds the field for snprintf: flags "-", width 8, precision 3 and "lld" give "%-8.3lld".
std::string NarrowPattern(const Field& s, const char* lenAndType) {
  std::string f = "%" + s.flags;
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) f += "." + std::to_string(s.precision);
  f += lenAndType;
  return f;
}

// T must match the length and type in pattern, since snprintf cannot check it. Callers pass long
// long with ll patterns and double with none.
template <class T>
void Number(std::wstring& out, const std::string& pattern, T value) {
  char buf[512];
  // uselocale switches the calling thread only, so other threads keep their locale. The old one
  // must be restored on each path, including the second pass.
  const locale_t old = uselocale(CLocale());
  int n = std::snprintf(buf, sizeof buf, pattern.c_str(), value);
  uselocale(old);
  if (n < 0) return;
  // Strictly less, as the terminator needs a place: 511 characters fit, while 512 would lose the
  // last. A longer result is printed again into a buffer of the exact size.
  if (static_cast<std::size_t>(n) < sizeof buf) {
    out += tw::AnsiToWide(std::string_view(buf, static_cast<std::size_t>(n)));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  uselocale(CLocale());
  std::snprintf(big.data(), big.size(), pattern.c_str(), value);
  uselocale(old);
  big.resize(static_cast<std::size_t>(n));
  out += tw::AnsiToWide(big);
}

long long AsSigned(const Arg& a) {
  switch (a.kind) {
    case Arg::Int: return a.i;
    case Arg::UInt: return static_cast<long long>(a.u);
    case Arg::Double: return static_cast<long long>(a.d);
    case Arg::Ptr: return static_cast<long long>(reinterpret_cast<std::intptr_t>(a.p));
    default: return 0;
  }
}

// Going through the signed form keeps the bit pattern, so large unsigned values come back
// unchanged.
unsigned long long AsUnsigned(const Arg& a) { return static_cast<unsigned long long>(AsSigned(a)); }

double AsDouble(const Arg& a) {
  switch (a.kind) {
    case Arg::Double: return a.d;
    case Arg::Int: return static_cast<double>(a.i);
    case Arg::UInt: return static_cast<double>(a.u);
    default: return 0.0;
  }
}

}  // namespace

// Appends to out and leaves its earlier content alone. When the arguments run out, a field that
// needs one produces nothing and the text after it is still copied.
void FormatInto(std::wstring& out, const wchar_t* fmt, const Arg* args, std::size_t count) {
  if (!fmt) return;
  std::size_t next = 0;
  auto take = [&](Arg& a) {
    if (next < count) {
      a = args[next++];
      return true;
    }
    return false;
  };
  for (const wchar_t* p = fmt; *p;) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == L'%') {
      out += L'%';
      ++p;
      continue;
    }
    Field s;
    while (*p && std::wcschr(L"-+ #0", *p)) s.flags += static_cast<char>(*p++);
    if (*p == L'*') {
      Arg a;
      if (take(a)) s.width = static_cast<int>(AsSigned(a));
      // A negative width from an argument means left alignment: -6 becomes the "-" flag and width
      // 6.
      if (s.width < 0) {
        s.flags += '-';
        s.width = -s.width;
      }
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') s.width = (s.width < 0 ? 0 : s.width * 10) + (*p++ - L'0');
    }
    if (*p == L'.') {
      ++p;
      // A point without digits means precision 0; a negative precision from an argument counts as
      // not given.
      s.precision = 0;
      if (*p == L'*') {
        Arg a;
        if (take(a)) s.precision = static_cast<int>(AsSigned(a));
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') s.precision = s.precision * 10 + (*p++ - L'0');
      }
    }
    // Sizes: h hh l ll L w I32 I64 z j t
    for (bool more = true; more && *p;) {
      // A doubled h or l selects the next size: hh is char, ll is 64 bits. A bare I, not followed
      // by 64 or 32, is also taken as 64 bits.
      switch (*p) {
        case L'h':
          s.len = (s.len == Field::Short) ? Field::Char : Field::Short;
          ++p;
          break;
        case L'l':
          s.len = (s.len == Field::Long) ? Field::LongLong : Field::Long;
          ++p;
          break;
        case L'L':
        case L'q':
        case L'j':
        case L'z':
        case L't':
          s.len = Field::LongLong;
          ++p;
          break;
        case L'w':
          s.len = Field::Wide;
          ++p;
          break;
        case L'I':
          if (p[1] == L'6' && p[2] == L'4') {
            s.len = Field::LongLong;
            p += 3;
          } else if (p[1] == L'3' && p[2] == L'2') {
            s.len = Field::Long;
            p += 3;
          } else {
            s.len = Field::LongLong;
            ++p;
          }
          break;
        default: more = false;
      }
    }
    // The format ended inside a field, as in "50%"; the unfinished field is dropped.
    if (!*p) break;
    s.type = *p++;
    Arg a;
    switch (s.type) {
      case L'd':
      case L'i': {
        if (!take(a)) break;
        long long v = AsSigned(a);
        // Without a 64-bit size the value is a 32-bit int, as on the controller.
        if (s.len == Field::Short) v = static_cast<short>(v);
        else if (s.len == Field::Char) v = static_cast<signed char>(v);
        else if (s.len != Field::LongLong) v = static_cast<std::int32_t>(v);
        // The value is already cut to its size, so one 64-bit pattern serves all: %hd of 70000
        // prints 4464.
        Number(out, NarrowPattern(s, "lld"), v);
        break;
      }
      case L'u':
      case L'x':
      case L'X':
      case L'o': {
        if (!take(a)) break;
        unsigned long long v = AsUnsigned(a);
        // Cutting before printing keeps sign extension out: %x of -1 gives ffffffff, not sixteen
        // digits.
        if (s.len == Field::Short) v = static_cast<unsigned short>(v);
        else if (s.len == Field::Char) v = static_cast<unsigned char>(v);
        else if (s.len != Field::LongLong) v = static_cast<std::uint32_t>(v);
        const char t[4] = {'l', 'l', static_cast<char>(s.type), 0};
        Number(out, NarrowPattern(s, t), v);
        break;
      }
      case L'f':
      case L'F':
      case L'e':
      case L'E':
      case L'g':
      case L'G':
      case L'a':
      case L'A': {
        if (!take(a)) break;
        const char t[2] = {static_cast<char>(s.type), 0};
        Number(out, NarrowPattern(s, t), AsDouble(a));
        break;
      }
      case L'c':
      case L'C': {
        if (!take(a)) break;
        wchar_t ch;
        // %C and %hc take the argument as one ANSI byte; the unsigned cast keeps codes above 127
        // positive.
        if (s.type == L'C' || s.len == Field::Short) ch = tw::WideCharFromAnsi(static_cast<unsigned char>(AsSigned(a)));
        else ch = static_cast<wchar_t>(AsSigned(a));
        Pad(out, std::wstring_view(&ch, 1), s);
        break;
      }
      case L's':
      case L'S': {
        if (!take(a)) break;
        std::wstring text;
        // The argument's own kind decides the conversion, so %s and %S behave alike. A number
        // passed here gives empty text, padded to the width.
        if (a.kind == Arg::WStr) text = a.ws ? a.ws : L"(null)";
        else if (a.kind == Arg::NStr) text = a.ns ? tw::AnsiToWide(a.ns) : L"(null)";
        else if (a.kind == Arg::Ptr && a.p == nullptr) text = L"(null)";
        // Precision cuts before padding, so %5.2s of "abc" is three spaces and "ab".
        if (s.precision >= 0 && static_cast<std::size_t>(s.precision) < text.size())
          text.resize(static_cast<std::size_t>(s.precision));
        Pad(out, text, s);
        break;
      }
      case L'p': {
        if (!take(a)) break;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p", a.kind == Arg::Ptr ? a.p : nullptr);
        Pad(out, tw::AnsiToWide(buf), s);
        break;
      }
      // No argument is consumed either, so the next field reads it.
      case L'n': break;  // never writes through an argument
      // An unknown letter is shown with its %, but flags, width and precision are lost: "%5y"
      // prints "%y".
      default:
        out += L'%';
        out += s.type;
        break;
    }
  }
}

}  // namespace tw::fmt
