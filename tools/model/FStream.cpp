#include "tools/model/FStream.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/system/TextCodec.h"

namespace {

std::filesystem::path HostPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A name beside the target that no other save uses at the same time.
std::string TempNameFor(const std::string& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return target + ".~" + std::to_string(ticks % 1000000007ULL) + "-" + std::to_string(counter++) + "-" +
         std::to_string(attempt) + ".tmp";
}

}  // namespace

FStream::FStream() = default;

FStream::FStream(const wchar_t* path, Encoding encoding) : encoding_(encoding), toFile_(true) {
  if (!path || !*path) {
    failed_ = true;
    return;
  }
  target_ = tw::WideToUtf8(path);
  for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
    temp_ = TempNameFor(target_, attempt);
    // "x": never reuse or truncate a file that is already there.
    file_ = std::fopen(HostPath(temp_).c_str(), "wbx");
    if (!file_ && !std::filesystem::exists(HostPath(temp_).parent_path())) break;
  }
  if (!file_) {
    failed_ = true;
    temp_.clear();
    return;
  }
  Put(encoding_ == Encoding::Utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                  : "<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
}

FStream::~FStream() { Close(); }

void FStream::write(const wchar_t* text) {
  if (!text || !*text) return;
  if (encoding_ == Encoding::Utf8) {
    Put(tw::WideToUtf8(text));
    return;
  }
  std::string out;
  for (const wchar_t* p = text; *p; ++p) {
    const char b = tw::AnsiCharFromWide(*p);
    if (b == '?' && *p != L'?') {
      out += "&#" + std::to_string(static_cast<unsigned long>(*p)) + ";";
    } else {
      out += b;
    }
  }
  Put(out);
}

void FStream::Put(const std::string& bytes) {
  if (!toFile_) {
    bytes_ += bytes;
    return;
  }
  if (!file_ || failed_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

bool FStream::Close() {
  if (closed_) return result_;
  closed_ = true;
  if (!toFile_) return result_ = true;
  if (file_) {
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  std::error_code ec;
  if (!failed_) {
    std::filesystem::rename(HostPath(temp_), HostPath(target_), ec);
    if (ec) failed_ = true;
  }
  if (failed_ && !temp_.empty()) std::filesystem::remove(HostPath(temp_), ec);
  return result_ = !failed_;
}
