#pragma once
// The job's automap list (job name + "_automap.csv") as the job's feature-code list: one
// feature record per entry, the default feature first. Opening the list empties the
// process-wide feature list, makes the default feature and fills one record per line from
// the line's columns; the entries go on to the job document's automap collection, which edits
// and saves the file from then on. User-interface thread only.
//
// File: a header line, then one entry per line, at least 32 comma-separated fields
// (single-byte text). Columns read: 1 KEY (code), 2 description, 12 CONNECT (1 connects),
// 13 line layer, 15 line colour, 17 LINES (1: straight lines, otherwise smooth curves when
// connecting), 21 symbol index (0-26, any other 10), 22 symbol size (0-9.99), 23 symbol colour, 24 surface
// exclusion (1 keeps the points out of surfaces). A missing column reads as 0 or empty.
// Lines that cannot be taken (an empty code or one with a comma or a double quote, a quote that
// never closes, a text longer than its field, a broken number, an over-long line) are skipped
// and counted, and kept as they are for the next save.

#include <vector>

#include "platform/framework/values/CString.h"

struct FEATURE_CONTROL;

namespace tw::rawdata {

constexpr int kAutomapFields = 32;
constexpr int kAutomapMaxLine = 4096;

}  // namespace tw::rawdata

class CEdFcfDoc {
 public:
  struct Entry {
    CString code;
    CString line;  // padded to 32 fields
    FEATURE_CONTROL* feature = nullptr;
  };

  CEdFcfDoc() = default;
  ~CEdFcfDoc();

  // The open step: 1 when the file was read (an unreadable or missing file leaves the list
  // with the default feature only and answers 0).
  int OnOpenDocument(const CString& path);
  // Forgets the entries and empties the feature list.
  void Close();
  // Adds a feature record for the code to the list and keeps the list sorted (default record
  // first): an all-digit code is filed as a number, any other as a code. Null for a code the
  // list refuses (empty, a comma or a double quote, longer than a code field). An existing
  // code answers its record.
  FEATURE_CONTROL* AddFeature(const CString& code);
  FEATURE_CONTROL* DefaultFeature() const { return m_default; }
  // Files an entry added to the list after the open step (its line padded to 32 fields); an
  // entry already listed under the code stays as it is.
  void AddEntry(const CString& code, const CString& line, FEATURE_CONTROL* feature);
  // Writes the list: the header, every entry and the skipped lines as read; through a
  // temporary file renamed over the old one. False when it could not be written (the old file unchanged).
  bool Save(const CString& path) const;

  const CString& Header() const { return m_header; }
  const CString& Path() const { return m_path; }
  const std::vector<Entry>& Entries() const { return m_entries; }
  const std::vector<CString>& SkippedLines() const { return m_skipped; }
  // Whether the code may name a feature (not empty, no comma, no double quote).
  static bool IsValidCode(const CString& code);
  // The line padded to 32 fields.
  static CString PadLine(const CString& line);

 private:
  bool FillFromLine(const CString& line, CString& code, std::vector<CString>& fields) const;

  FEATURE_CONTROL* m_default = nullptr;
  CString m_header;
  CString m_path;
  std::vector<Entry> m_entries;
  std::vector<CString> m_skipped;
};
