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
// record. It reports its progress now and then (reading the file, then storing the points) and
// stops when the report answers so: what it stored stays, in the file's order.
//
// While it stores points the import keeps a marker in the job's folder (the job's name and
// ".importing") that says how far it has come: the file, the points stored and the line of the
// last one, and the point it is storing. The marker goes when the import ends, however it
// ends, so one that is found when the job opens means the program was stopped during an import
// (ReportUnfinishedImport). User-interface thread only.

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
  // Stopped by the progress report: while the file was read (nothing stored), or while the
  // points were stored (those of the lines up to lastLine are in the job).
  bool cancelled = false;
  bool cancelledReading = false;
  int lastLine = 0;  // the line of the last point stored, 0 when none
  int lines = 0;     // the lines read
  int toStore = 0;   // the points the file had for the job after the question
};

// How far an import has come: the lines read so far (and the file's bytes read of all), or
// the points stored of those to store.
struct AsciiProgress {
  enum Phase { kReading, kStoring } phase = kReading;
  long done = 0;
  long total = 0;
  long line = 0;  // reading: the lines read; storing: the line of the last point stored
};

// What the import asks of the program around it.
struct AsciiHooks {
  // Names already in the job: true to overwrite all of them, false to keep all.
  std::function<bool(int count)> overwriteExisting;
  // The store-point record of an imported point.
  std::function<void(const PNT&)> writeStorePoint;
  // The job's coordinate system put in force before the import.
  std::function<void()> loadJobSystem;
  // Called as the import works, at most every few hundredths of a second; false stops it.
  std::function<bool(const AsciiProgress&)> progress;
  // The job's import marker (ImportMarkerPath); empty for none.
  CString markerPath;
};

// What a marker says (see above).
struct ImportMarker {
  CString file;
  int lines = 0;        // the lines of the file
  int toStore = 0;      // the points to store
  int stored = 0;       // the points stored before the pending one
  int lastLine = 0;     // the line of the last of them
  int pendingLine = 0;  // the point being stored (0: none)
  CString pendingName;
  bool pendingNew = false;  // the pending point's name was not in the job before
};
CString ImportMarkerPath(const CString& jobFolder, const CString& jobName);
// False when there is no marker or it cannot be read.
bool ReadImportMarker(const CString& path, ImportMarker& out);
// On opening a job: when its folder holds a marker, tells the surveyor (notice) how far the
// import came, with the points the job now holds, and removes the marker. True when there was
// one.
bool ReportUnfinishedImport(CSvPnts& points, const CString& markerPath,
                            const std::function<void(const CString& title, const CString& text)>& notice);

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
