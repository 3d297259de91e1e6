#pragma once
// The program's wide string. It keeps the interface our code is written against (Format,
// Mid, Find, Replace, Trim, buffers, loading by text number) over a std::wstring.
//
// Format follows the controller's conventions for wide formats: %s takes wide text and %S
// narrow (ANSI) text. The arguments are typed, so a CString can be passed to %s directly and
// a wrong argument type never reads past the argument list. Numbers are always formatted in
// the "C" locale: a decimal point is a point whatever the user's locale.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/framework/values/WinTypes.h"

class CString;

namespace tw::fmt {

// One argument of a Format call.
struct Arg {
  enum Kind { Int, UInt, Double, WStr, NStr, Ptr } kind = Int;
  union {
    long long i;
    unsigned long long u;
    double d;
    const wchar_t* ws;
    const char* ns;
    const void* p;
  };
  Arg() : i(0) {}
};

template <class T>
Arg MakeArg(const T& v) {
  Arg a;
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    a.kind = Arg::Int;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum_v<U>) {
    a.kind = Arg::Int;
    a.i = static_cast<long long>(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    a.kind = Arg::Int;
    a.i = v;
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = Arg::UInt;
    a.u = v;
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = Arg::Double;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_convertible_v<const U&, const wchar_t*>) {
    a.kind = Arg::WStr;
    a.ws = static_cast<const wchar_t*>(v);
  } else if constexpr (std::is_convertible_v<const U&, const char*>) {
    a.kind = Arg::NStr;
    a.ns = static_cast<const char*>(v);
  } else if constexpr (std::is_same_v<U, std::wstring>) {
    a.kind = Arg::WStr;
    a.ws = v.c_str();
  } else if constexpr (std::is_same_v<U, std::string>) {
    a.kind = Arg::NStr;
    a.ns = v.c_str();
  } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
    a.kind = Arg::Ptr;
    a.p = v;
  } else {
    static_assert(sizeof(U) == 0, "unsupported Format argument type");
  }
  return a;
}

// Formats fmt with args into out (appending).
void FormatInto(std::wstring& out, const wchar_t* fmt, const Arg* args, std::size_t count);

}  // namespace tw::fmt

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;

  CString(const wchar_t* s) : s_(s ? s : L"") {}
  CString(const wchar_t* s, int len) : s_(s ? std::wstring(s, len < 0 ? 0 : len) : std::wstring()) {}
  CString(wchar_t ch, int repeat = 1) : s_(repeat > 0 ? repeat : 0, ch) {}
  // Narrow text is read as the ANSI code page (Windows-1252).
  CString(const char* ansi);
  CString(const char* ansi, int len);
  CString(const std::wstring& s) : s_(s) {}
  CString(std::wstring&& s) : s_(std::move(s)) {}
  explicit CString(std::wstring_view s) : s_(s) {}

  CString& operator=(const wchar_t* s) {
    s_ = s ? s : L"";
    return *this;
  }
  CString& operator=(wchar_t ch) {
    s_.assign(1, ch);
    return *this;
  }
  CString& operator=(const char* ansi) { return *this = CString(ansi); }
  CString& operator=(const std::wstring& s) {
    s_ = s;
    return *this;
  }

  // Access
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  wchar_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[i] : L'\0'; }
  void SetAt(int i, wchar_t ch) {
    if (i >= 0 && i < GetLength()) s_[i] = ch;
  }
  wchar_t operator[](int i) const { return GetAt(i); }
  operator const wchar_t*() const { return s_.c_str(); }
  const wchar_t* GetString() const { return s_.c_str(); }
  const std::wstring& str() const { return s_; }
  std::wstring& str() { return s_; }

  // Buffers: GetBuffer gives at least n writable characters; ReleaseBuffer(-1) takes the
  // length up to the first zero.
  wchar_t* GetBuffer(int minLength = 0);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void Preallocate(int length) {
    if (length > 0) s_.reserve(length);
  }
  void Truncate(int length) {
    if (length >= 0 && length < GetLength()) s_.resize(length);
  }

  // Pieces
  CString Left(int n) const;
  CString Right(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;
  CString SpanIncluding(const wchar_t* set) const;
  CString SpanExcluding(const wchar_t* set) const;
  CString Tokenize(const wchar_t* delims, int& start) const;

  // Search: -1 when not found.
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* set) const;

  // Changes; Replace, Remove, Insert and Delete answer the count or new length as usual.
  int Replace(wchar_t from, wchar_t to);
  int Replace(const wchar_t* from, const wchar_t* to);
  int Remove(wchar_t ch);
  int Insert(int index, wchar_t ch);
  int Insert(int index, const wchar_t* s);
  int Delete(int index, int count = 1);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(wchar_t ch);
  CString& Trim(const wchar_t* set);
  CString& TrimLeft();
  CString& TrimLeft(wchar_t ch);
  CString& TrimLeft(const wchar_t* set);
  CString& TrimRight();
  CString& TrimRight(wchar_t ch);
  CString& TrimRight(const wchar_t* set);

  // Comparison: <0, 0, >0.
  int Compare(const wchar_t* s) const;
  int CompareNoCase(const wchar_t* s) const;
  int Collate(const wchar_t* s) const { return Compare(s); }
  int CollateNoCase(const wchar_t* s) const { return CompareNoCase(s); }

  // Formatting
  template <class... A>
  void Format(const wchar_t* fmt, const A&... args) {
    s_.clear();
    AppendFormat(fmt, args...);
  }
  template <class... A>
  void AppendFormat(const wchar_t* fmt, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      tw::fmt::FormatInto(s_, fmt, nullptr, 0);
    } else {
      const tw::fmt::Arg list[] = {tw::fmt::MakeArg(args)...};
      tw::fmt::FormatInto(s_, fmt, list, sizeof...(A));
    }
  }
  template <class... A>
  static CString Formatted(const wchar_t* fmt, const A&... args) {
    CString s;
    s.AppendFormat(fmt, args...);
    return s;
  }

  // Loads text number id from the resource library; false (and empty) when there is none.
  bool LoadString(UINT id);

  // Text in the ANSI code page and in UTF-8.
  std::string ToAnsi() const;
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view utf8);

  CString& operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
  }
  CString& operator+=(const wchar_t* s) {
    if (s) s_ += s;
    return *this;
  }
  CString& operator+=(wchar_t ch) {
    s_ += ch;
    return *this;
  }
  CString& operator+=(const char* ansi) { return *this += CString(ansi); }

  friend CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, const wchar_t* b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const wchar_t* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(wchar_t a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
  friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }
  friend bool operator>(const CString& a, const CString& b) { return b.s_ < a.s_; }
  friend bool operator<=(const CString& a, const CString& b) { return !(b.s_ < a.s_); }
  friend bool operator>=(const CString& a, const CString& b) { return !(a.s_ < b.s_); }

 private:
  std::wstring s_;
};

template <>
struct std::hash<CString> {
  std::size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

using CStringW = CString;

namespace tw {
// The resource layer installs the function that finds a text by number. Without one,
// CString::LoadString finds nothing.
using StringLoader = bool (*)(UINT id, std::wstring& out);
void SetStringLoader(StringLoader loader);
}  // namespace tw
