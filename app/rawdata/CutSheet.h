#pragma once
// The cut sheet: one row per stake record of the raw file, with the design point, the staked
// position and their differences, written as a comma-separated report.

#include <vector>

#include "app/rawdata/RawHost.h"
#include "app/rawdata/RawReader.h"

namespace tw::rawdata {

// A text cell for a spreadsheet: quoted when it holds a comma, a quote or a line end, and an
// apostrophe before a leading "=", "+", "-", "@", tab or CR so it is never run as a formula.
std::string cutsheet_textCell(const CString& text);

// Writes the report of the staked points found in lines to reportPath, which must lie inside
// the folder of rawPath; through a temporary file in that folder, renamed over the report.
// 1 when written, 0 when the path leaves the job folder, the file cannot be written or no
// stake was found.
int raw_writeCutSheet(const std::vector<RawLine>& lines, const CString& rawPath, const CString& reportPath,
                      RawHost& host);

}  // namespace tw::rawdata
