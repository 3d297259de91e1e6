#pragma once
// Number reading and writing and XML escaping for the model's texts. All of it is
// independent of the user's locale: a decimal point is always a point.

#include "platform/framework/values/CString.h"

namespace tw::model {

// Reads up to count numbers separated by white space from the start of text, the way a
// "%lf %lf ..." scan does: leading white space is skipped, a number ends at the first
// character that cannot continue it, and reading stops at the first item that is no number.
// Answers how many numbers were read.
int ScanDoubles(const wchar_t* text, double* out, int count);
// The same for UTF-8 bytes: a character beyond ASCII ends a number and the scan as it does in
// wide text, so both read the same numbers from the same text.
int ScanDoubles(const char* text, double* out, int count);
// One "%lf" / "%d" scan: true when a number was read (trailing text is allowed).
bool ScanDouble(const wchar_t* text, double& out);
bool ScanInt(const wchar_t* text, int& out);

// "%.8lf" (no trailing blank).
CString FormatDouble(double value);

// The text made safe for an attribute value or element text: &, <, >, " and ' become
// entity references, tab, line feed and carriage return character references (so attribute
// normalisation keeps them), and characters XML cannot carry at all become U+FFFD.
CString XmlEscape(const wchar_t* text);

// True for the white space of XML: blank, tab, line feed and carriage return.
inline bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

}  // namespace tw::model
