#pragma once
// Comma-separated text as the figures' files use it (RFC 4180): fields split at a separator,
// a field in double quotes may hold the separator, line breaks aside, and "" for a quote.

#include <string>
#include <vector>

#include "platform/framework/values/CString.h"

namespace tw::rawdata {

// The fields of one line. A quote inside an unquoted field is kept as text; a quoted field
// that never closes runs to the end of the line, and *closed (when asked) says so.
std::vector<CString> SplitCsvLine(const CString& line, wchar_t separator = L',', bool* closed = nullptr);
// The field as written: in double quotes (inner quotes doubled) when it holds the separator,
// a double quote, a line break or leading or trailing blanks.
CString QuoteCsvField(const CString& field, wchar_t separator = L',');
// Bytes of a single-byte (Windows-1252) file as wide text, and back; a UTF-8 byte-order mark
// at the start switches the reading to UTF-8 (the mark dropped).
CString DecodeText(const std::string& bytes, bool* wasUtf8 = nullptr);
std::string EncodeText(const CString& text);
// A number in a field: true with the value when the whole field (blanks aside) is one.
bool ParseNumber(const CString& field, double& value);

}  // namespace tw::rawdata
