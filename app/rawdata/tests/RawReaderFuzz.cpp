// The raw file under fuzzing: the bytes are a raw file, read line by line and replayed in each
// mode against an empty job (its device root a temporary folder of its own).
// Seeds: fuzz/raw (written from the record formats) and the traverse in ../shared/data/rawfile.

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "platform/system/DevicePath.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tw::testing::FuzzInputFile root("");
  static const bool rooted = [] {
    tw::SetDeviceRoot(root.folder() + "/device");
    return true;
  }();
  (void)rooted;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Line by line, as the reader takes them.
  std::size_t pos = 0;
  while (pos <= bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    tw::rawdata::raw_readLine(std::string_view(bytes).substr(pos, end - pos), 1);
    pos = end + 1;
  }
  // The whole file, replayed.
  FILE* f = std::fopen((tw::DeviceRoot() + "/fuzz.raw").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  tw::rawdata::testing::FakeRawHost host;
  host.converter = [](double lat, double lon, double h, double& n, double& e, double& z) {
    n = lat, e = lon, z = h;
    return true;
  };
  CTDSRaw raw(&host);
  raw.SetFilePath(L"\\fuzz.raw");
  for (int mode : {1, 3, 4, 5}) raw.ProcessFile(mode, L"", 1);
  raw.RestoreNextPointId();
  return 0;
}
