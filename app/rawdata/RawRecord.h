#pragma once
// One line of the raw observation file: how a record's texts are made safe to write and how a
// line read back is told apart and split into its fields.
//
// The comma-separated format has no escape. A record is a two-letter code, then fields that
// each begin with a two-character field code ("OP", "N ", "--" ...). The field that begins
// with "--" is always the last one and runs to the end of the line, so a note or a code in it
// may hold commas. Everything here reads only its arguments and may be called from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/values/CString.h"

namespace tw::rawdata {

// Text for a last ("--") field: every control character (CR, LF, tab ...) becomes a blank,
// so the text cannot end the line and start a forged record.
CString raw_lastFieldText(const CString& text);
// Text for a field that is not the last one (zone, geoid or job names): control characters
// become blanks and commas are dropped.
CString raw_innerFieldText(const CString& text);
// Whether a point name can be written into a name field (PN, OP, FP, BP, PA, PB): no comma
// and no control character.
bool raw_isWritableName(const CString& name);

// How a line of the file reads.
enum class RawLineKind {
  kRecord,      // two capitals and a comma: a record
  kNote,        // "--" and a text
  kEnciphered,  // "~" and the base64 of an enciphered line
  kOther,       // anything else: skipped
};
RawLineKind raw_lineKind(std::wstring_view line);

// A record split into its fields. Values keep their text; Number answers false for a missing
// field or a value that is not a finite number.
struct RawRecord {
  CString code;                                     // "SS", "OC" ...
  std::vector<std::pair<CString, CString>> fields;  // field code, value ("--" for the note)

  bool Has(const wchar_t* fieldCode) const;
  CString Text(const wchar_t* fieldCode) const;
  bool Number(const wchar_t* fieldCode, double& value) const;
  CString Note() const { return Text(L"--"); }
};
// Splits a record line; false when the line is no record (a note, a line without the code and
// comma, a field shorter than its code).
bool raw_parseRecord(std::wstring_view line, RawRecord& out);

// A number field's value; false for empty text, trailing garbage or a value that is not finite.
bool raw_parseNumber(const CString& text, double& value);

// The enciphered line form kept in a text file: "~" and the base64 (RFC 4648, one line) of
// the cipher bytes. The key is the program's raw-file key (RawLineCipher.h).
std::string raw_encipherLine(const CString& plainLine);
// The plain line back; false when the text is no valid base64 of whole cipher blocks.
bool raw_decipherLine(std::string_view storedLine, CString& plainLine);

std::string raw_base64Encode(std::string_view bytes);
bool raw_base64Decode(std::string_view text, std::string& bytes);

}  // namespace tw::rawdata
