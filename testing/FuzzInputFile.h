#pragma once
// For fuzzing harnesses whose parser reads a file: the input written to a temporary file of
// its own (one per harness process, rewritten for every input), named by its host path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tw::testing {

class FuzzInputFile {
 public:
  // suffix: the file name's ending the parser looks for (".tpl"), may be empty.
  explicit FuzzInputFile(const char* suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-fuzz-XXXXXX";
    std::string folder = pattern;
    if (!::mkdtemp(folder.data())) std::abort();
    folder_ = folder;
    path_ = folder + "/input" + suffix;
  }
  // The folder goes with everything in it (a harness may keep more files there).
  ~FuzzInputFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Writes the input; the path to read it from.
  const std::string& Write(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path_;
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_, path_;
};

}  // namespace tw::testing
