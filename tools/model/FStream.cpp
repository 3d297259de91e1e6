#include "tools/model/FStream.h"

#include "platform/system/Files.h"
#include "platform/system/TextCodec.h"

namespace {

// Bytes gathered before they go to the file.
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

FStream::FStream() = default;

FStream::FStream(const wchar_t* path, Encoding encoding) : encoding_(encoding), toFile_(true) {
  if (!path || !*path) {
    failed_ = true;
    return;
  }
  file_ = std::make_unique<tw::AtomicFile>(path);
  if (!file_->IsOpen()) {
    failed_ = true;
    file_.reset();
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
  bytes_ += bytes;
  if (bytes_.size() < kChunk) return;
  if (!file_->Write(bytes_.data(), bytes_.size())) failed_ = true;
  bytes_.clear();
}

bool FStream::Close() {
  if (closed_) return result_;
  closed_ = true;
  if (!toFile_) return result_ = true;
  if (file_ && !failed_ && !bytes_.empty() && !file_->Write(bytes_.data(), bytes_.size())) failed_ = true;
  bytes_.clear();
  // Without a commit the temporary file goes and the target stays as it was.
  if (file_ && !failed_ && !file_->Commit()) failed_ = true;
  file_.reset();
  return result_ = !failed_;
}
