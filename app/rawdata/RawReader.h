#pragma once
// Reading the raw observation file line by line: plain records and notes are taken as they
// are, enciphered lines are deciphered first, and everything else (over-long lines, binary
// bytes, lines that decipher into no record) is skipped and counted, never guessed at.

#include <vector>

#include "app/rawdata/RawRecord.h"
#include "app/rawdata/TDSRaw.h"
#include "platform/framework/values/CString.h"

namespace tw::rawdata {

// Lines longer than this are no record of ours or of any field program.
constexpr std::size_t kRawMaxLineLength = 4096;

struct RawLine {
  int lineNo = 0;
  RawLineKind kind = RawLineKind::kOther;  // of the plain line (after deciphering)
  bool enciphered = false;
  CString text;      // the plain line as the viewer shows it
  RawRecord record;  // kind kRecord only
};

// Reads one line's bytes (without its line end). Skipped lines come back with kind kOther.
RawLine raw_readLine(std::string_view bytes, int lineNo);

// Reads the whole file; false when it cannot be opened. Every line is kept (the viewer shows
// them all); skipped ones are counted in the report with their reason.
bool raw_readFile(const CString& path, std::vector<RawLine>& lines, CTDSRaw::ProcessReport& report);

// The forms angle fields are written in.
enum class RawAngleForm { kPackedDms, kGons, kRadians };
// From the job's angle unit code (11 radians, 12 gons, else degrees) and from MO's AU field
// (0 degrees, 1 gons, 2 radians).
RawAngleForm RawAngleFormFromJobUnit(int angleUnit);
RawAngleForm RawAngleFormFromRecord(int au);
// An angle field in degrees; false for an empty field, a broken number or minutes or seconds
// of 60 and above.
bool raw_parseAngle(const CString& text, RawAngleForm form, double& degrees);

}  // namespace tw::rawdata
