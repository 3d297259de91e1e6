// Report files under fuzzing: the report viewer reads the bytes as a comma-separated report
// with a header row and three decimals, and as a semicolon-separated file shown as stored.
#include <cstddef>
#include <cstdint>

#include "app/rawdata/CSVViewerDlg.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".csv");
  const CString path(input.Write(data, size).c_str());
  CCSVViewerDlg report;
  report.SetFile(path, L',', 1, 3);
  report.Load();
  CCSVViewerDlg other;
  other.SetFile(path, L';', 0, -1);
  other.Load();
  return 0;
}
