#pragma once
// The output stream a LandXML document is written into. Elements append their text with
// write(); the stream encodes it and, for a file, writes it to a temporary file beside the
// target that replaces the target only when the whole document was written and is on the
// disk (tw::AtomicFile: the file and then its folder flushed), so a failed save or a lost
// power never leaves the old file truncated or half written.
//
// A file starts with an XML declaration naming the encoding actually written. Job files are
// written in the ANSI code page (Windows-1252), as they always have been, and a character the
// code page cannot hold is written as a numeric character reference, so no text is lost; a
// reader must therefore honour the declaration (our XmlReader registers the code page with
// the parser). UTF-8 can be chosen for files meant for other programs.
//
// A stream constructed without a path collects the bytes in memory, without a declaration.

#include <memory>
#include <string>
#include <vector>

namespace tw {
class AtomicFile;
}  // namespace tw

class FStream {
 public:
  enum class Encoding { Utf8, Ansi };

  FStream();
  explicit FStream(const wchar_t* path, Encoding encoding = Encoding::Ansi);
  virtual ~FStream();
  FStream(const FStream&) = delete;
  FStream& operator=(const FStream&) = delete;

  // Appends the text (a null text writes nothing).
  void write(const wchar_t* text);

  // Finishes a file stream: flushes the temporary file to disk and renames it over the
  // target. True when the target now holds everything written; false (old file untouched)
  // when the file could not be created, a write failed or the rename failed. Later calls
  // answer the first result. The destructor calls it when nobody did.
  bool Close();

  // False once creating or writing the file failed.
  bool IsGood() const { return !failed_; }
  Encoding GetEncoding() const { return encoding_; }

  // The bytes of a memory stream.
  const std::string& Bytes() const { return bytes_; }

  // Whether the collections leave out the elements of background maps (Object::isBackground):
  // the job's own file holds the job's elements only.
  void SetLeaveOutBackground(bool on) { leaveOutBackground_ = on; }
  bool LeavesOutBackground() const { return leaveOutBackground_; }

  // A writer that cannot give an element what the schema requires of it leaves the element
  // out and notes it here ("Zone priority 2: no start width"); the caller tells the user.
  void NoteLeftOut(const std::wstring& what) { leftOut_.push_back(what); }
  const std::vector<std::wstring>& LeftOut() const { return leftOut_; }

 private:
  void Put(const std::string& bytes);

  Encoding encoding_ = Encoding::Ansi;
  bool toFile_ = false;
  bool closed_ = false;
  bool failed_ = false;
  bool result_ = false;
  bool leaveOutBackground_ = false;
  std::unique_ptr<tw::AtomicFile> file_;
  // The bytes not yet handed to the file (all of them for a memory stream).
  std::string bytes_;
  std::vector<std::wstring> leftOut_;
};
