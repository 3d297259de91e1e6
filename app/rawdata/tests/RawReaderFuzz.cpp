// libFuzzer entry for the raw file reader: the bytes are a raw file, read and replayed in the
// recompute mode against an empty job. Built by app/rawdata/tests/fuzz_raw.sh or with TW_FUZZ.

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "platform/system/DevicePath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool rooted = [] {
    tw::SetDeviceRoot(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/raw_fuzz_root");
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
