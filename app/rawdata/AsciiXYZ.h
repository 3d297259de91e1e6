#pragma once
// ASCII coordinate files: one point a line, the name, two coordinates in the order of the
// program's coordinate order (1: northing, easting; 2 and 3: easting, northing), the elevation
// and the code, in the job's length unit. Fields are separated by commas with double quotes
// around a field that holds a comma or a quote (RFC 4180); a ".txt" file may separate them by
// tabs or blanks instead (taken from its first data line). Files are read as Windows-1252
// unless they start with a UTF-8 byte-order mark, and written as Windows-1252.
//
// The export writes a header line naming the columns, then every job point with "%.4f"
// values (an undefined elevation as an empty field). The import skips a first line that is not
// a point (a header), refuses a line that fails (listed with its number and reason; nothing
// from it is stored), asks once what to do with names already in the job (overwrite all or
// keep all), stores every point through the job's point access and writes its store-point
// record. User-interface thread only.

#include <functional>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

class CSvPnts;

namespace tw::rawdata {

struct AsciiLineError {
  int line = 0;  // 1-based
  CString reason;
};

struct AsciiImportResult {
  bool read = false;  // the file could be read
  bool headerSkipped = false;
  int stored = 0;
  int overwritten = 0;
  int keptExisting = 0;  // names already in the job that were left as they were
  std::vector<AsciiLineError> failed;
  bool flushFailed = false;
};

// What the import asks of the program around it.
struct AsciiHooks {
  // Names already in the job: true to overwrite all of them, false to keep all.
  std::function<bool(int count)> overwriteExisting;
  // The store-point record of an imported point.
  std::function<void(const PNT&)> writeStorePoint;
  // The job's coordinate system put in force before the import.
  std::function<void()> loadJobSystem;
};

constexpr int kAsciiMaxLine = 1024;

// The separator of a file: ',' for comma-separated, '\t' for tabs, ' ' for blanks.
wchar_t DetectSeparator(const CString& path, const CString& firstDataLine);
// One line as a point; false with the reason.
bool ParseAsciiPoint(const CString& line, wchar_t separator, int coordinateOrder, PNT& out, CString& reason);
CString FormatAsciiPoint(const PNT& p, wchar_t separator, int coordinateOrder);
CString AsciiHeader(wchar_t separator, int coordinateOrder);

AsciiImportResult ImportAscii(CSvPnts& points, const CString& path, int coordinateOrder, const AsciiHooks& hooks);
// The number of points written, -1 when the file could not be written (the old one kept).
int ExportAscii(CSvPnts& points, const CString& path, int coordinateOrder);

}  // namespace tw::rawdata
