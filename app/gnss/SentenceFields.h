#pragma once
// The fields of a receiver's text line (an NMEA sentence, a reply, a GRIL record), found in one
// pass. The rules: outside braces and quotes each ',' ';' and '*' starts a new field, so an
// NMEA checksum is a last field of its own; '{' and '}' nest and hide the separators between
// them; at brace depth 0 a '"' opens a quoted part that hides separators and braces up to the
// next '"'. Field 1 starts at the line's start. A field that is exactly one brace group reads
// without its braces. An empty field counts as missing.
//
// ScanFields holds the rules for any character type; G2Base's field functions apply them to wide
// lines one field at a time, SentenceFields to an 8-bit line once, keeping where each field
// begins and ends, so that reading n fields costs one pass instead of n and copies nothing.
//
// A SentenceFields belongs to one thread (a driver's monitor) and keeps pointers into the line it
// split: the line must stay unchanged while its fields are read.

#include <string_view>
#include <vector>

#include "platform/framework/values/CString.h"

namespace gnss {

// Calls field(begin, end) for each field of text[0, n) in order (end exclusive, the separator
// not included) until it answers false.
template <class Ch, class F>
void ScanFields(const Ch* text, int n, F field) {
  int depth = 0;
  bool quoted = false;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const Ch c = text[i];
    if (depth == 0 && c == Ch('"')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == Ch('{')) {
      ++depth;
      continue;
    }
    if (c == Ch('}')) {
      if (depth > 0) --depth;
      continue;
    }
    if (depth == 0 && (c == Ch(',') || c == Ch(';') || c == Ch('*'))) {
      if (!field(start, i)) return;
      start = i + 1;
    }
  }
  if (n > 0) field(start, n);
}

class SentenceFields {
 public:
  // Splits the line: length bytes, or up to a zero byte before them.
  void Split(const char* text, int length);
  // The line split last.
  std::string_view Line() const { return {m_text, static_cast<size_t>(m_length)}; }
  // The number of fields (0 for an empty line), as G2Base::CountFields counts them.
  int Count() const { return static_cast<int>(m_bounds.size() / 2); }
  // Field index (1-based) as G2Base::GetField gives it; empty when it is missing or empty.
  std::string_view Field(int index) const;
  // Whether the field is there and not empty (a field "{}" is there, and reads as empty).
  bool Has(int index) const {
    return index >= 1 && index <= Count() && m_bounds[2 * index - 1] > m_bounds[2 * index - 2];
  }
  bool Is(int index, std::string_view text) const { return Has(index) && Field(index) == text; }

  // The readers of G2Base on one field, with their results and conversions: 1 when the field
  // is there (out then holds its text or its number, read as tatof and wcstol read it), 0 when
  // it is missing or empty (out untouched).
  int Text(int index, CString& out) const;
  int Double(int index, double& out) const;
  int Int(int index, int& out) const;

  // The number of a field as G2Base::GetFieldDouble and GetFieldInt read it (0 when none).
  static double ReadDouble(std::string_view field);
  static int ReadInt(std::string_view field);
  static long ReadLong(std::string_view field);

 private:
  const char* m_text = "";
  int m_length = 0;
  // Begin and end of each field, in pairs.
  std::vector<int> m_bounds;
};

}  // namespace gnss
