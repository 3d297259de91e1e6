#pragma once
// What the benchmarks on a job's points share: a device folder of their own under the temporary
// folder, the point access made current and the job closed again (testing/JobPoints.h opens the
// job's points table between).

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"

namespace tw::bench {

// A fresh folder under the temporary folder, named for the benchmark and the process, made the
// device's root with its \Job folder; removed with all in it at the end.
class BenchDevice {
 public:
  explicit BenchDevice(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    tw::SetDeviceRoot(dir_);
    tw::CreateFolders(L"\\Job");
  }
  ~BenchDevice() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;
  // The host path of the job's points table.
  std::string JobTable() const { return dir_ + "/Job/Job.dbf"; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// The access made the current point access, names compared as numbers where they are (the
// alphanumeric setting off), as the program starts a job.
inline void UsePointAccess(CSvPnts& access) {
  tw::jobdata::SetCurrentPointAccess(&access);
  tw::jobdata::SetAlphaNumericSetting(0);
}

// The job closed again: the access without points, the tables closed, no current access.
inline void CloseJobPoints(Code4& code, CSvPnts& access) {
  access.SetPoints(nullptr);
  code.closeAll();
  tw::jobdata::SetCurrentPointAccess(nullptr);
}

}  // namespace tw::bench
