#pragma once
// The XML reader under the LandXML import: parses a file or a buffer with expat and hands
// each start tag, end tag and piece of text to the caller as wide text.
//
// Besides the encodings the parser knows itself (UTF-8, UTF-16, ISO-8859-1, US-ASCII) it reads
// Windows-1252 (declared as "windows-1252", "cp1252" or "x-cp1252", letter case ignored), the
// encoding job files are written in (see FStream). A document that is not well formed, or
// that declares an encoding the reader does not know, stops the parse with a message naming
// the line and column where the parser stopped; what the callbacks were handed before stays
// theirs.
//
// One reader parses one document at a time, on the thread that calls Parse.

#include <cstddef>
#include <functional>
#include <string>

struct XML_ParserStruct;  // expat's parser (expat.h)

namespace tw::model {

// Lets an expat parser read Windows-1252 (the names above) with the program's code-page table;
// for parsers made outside XmlReader.
void AddWindows1252(XML_ParserStruct* parser);

class XmlReader {
 public:
  // A start tag: the element name and its attributes as a null-terminated list of name and
  // value pairs (the form the elements' OnStartElement take). Valid during the call only.
  std::function<void(const wchar_t* name, const wchar_t** attributes)> onStart;
  // An end tag (an empty element gives a start and an end).
  std::function<void(const wchar_t* name)> onEnd;
  // Text between tags, in one or more pieces per run of text; entities already replaced.
  std::function<void(const wchar_t* text, std::size_t length)> onText;

  // Parses the file (a host path) or the bytes. True when the whole document was read; false
  // with Error() set when the file cannot be read, the document is not well formed or a
  // callback called Stop.
  bool ParseFile(const wchar_t* path);
  bool ParseBuffer(const char* data, std::size_t size);

  // From a callback: ends the parse after the current callback; Parse then answers false
  // with this reason.
  void Stop(const std::wstring& reason);

  // After a failed parse: the reason, with "line L, column C: " before it when the parser
  // was stopped inside the document; the line and column (from 1, 0 when none).
  const std::wstring& Error() const { return error_; }
  int ErrorLine() const { return line_; }
  int ErrorColumn() const { return column_; }

 private:
  struct Session;
  bool Run(Session& session, const std::function<bool(Session&)>& feed);
  // The parser's callbacks (data is the Session).
  static void StartTag(void* data, const char* name, const char** attributes);
  static void EndTag(void* data, const char* name);
  static void Characters(void* data, const char* text, int length);

  std::wstring error_;
  std::wstring stopReason_;
  void* parser_ = nullptr;  // the parser of the parse under way
  int line_ = 0;
  int column_ = 0;
};

}  // namespace tw::model
