/*
 * Feeds bytes to an expat parser and passes its events on as wide text. ParseFile and ParseBuffer
 * differ in how they supply the bytes: each gives Run a function that pushes pieces into the
 * parser Run has made. A Session, which expat hands back to the static callbacks, links them to
 * the reader and holds the converted strings. Failures end up in error_: file errors are stored
 * there directly, while Run composes the message when the parser itself stopped.
 */
#include "tools/model/XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/system/TextCodec.h"

namespace tw::model {

namespace {

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// Windows-1252 for the parser: one byte per character, the same table as the rest of the
// program uses (TextCodec), so a file we wrote reads back as it was written.
int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  static const char* const kNames[] = {"windows-1252", "cp1252", "x-cp1252"};
  bool known = false;
  for (const char* n : kNames) known = known || (name && SameNameIgnoringCase(name, n));
  if (!known) return XML_STATUS_ERROR;
  // Each byte stands for a whole character, so the map alone is enough and expat needs no convert
  // function.
  for (int b = 0; b < 256; ++b) info->map[b] = static_cast<int>(tw::WideCharFromAnsi(static_cast<unsigned char>(b)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

void AddWindows1252(XML_ParserStruct* parser) {
  if (parser) XML_SetUnknownEncodingHandler(parser, UnknownEncoding, nullptr);
}

// The state of one parse. The converted strings live here so that the pointers given to a callback
// last until it returns; the next tag overwrites them.
struct XmlReader::Session {
  XmlReader* reader;
  XML_Parser parser;
  std::wstring name;
  std::vector<std::wstring> values;
  std::vector<const wchar_t*> attributes;
  std::wstring text;
};

void XmlReader::StartTag(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<Session*>(data);
  if (!s->reader->onStart) return;
  s->name = tw::Utf8ToWide(name);
  s->values.clear();
  for (int i = 0; atts[i]; ++i) s->values.push_back(tw::Utf8ToWide(atts[i]));
  s->attributes.clear();
  // The pointers are taken only after values is full, because a growing vector may move its
  // strings and leave earlier pointers dangling.
  for (const std::wstring& v : s->values) s->attributes.push_back(v.c_str());
  s->attributes.push_back(nullptr);
  s->reader->onStart(s->name.c_str(), s->attributes.data());
}

void XmlReader::EndTag(void* data, const XML_Char* name) {
  auto* s = static_cast<Session*>(data);
  if (!s->reader->onEnd) return;
  s->name = tw::Utf8ToWide(name);
  s->reader->onEnd(s->name.c_str());
}

void XmlReader::Characters(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<Session*>(data);
  if (!s->reader->onText || len <= 0) return;
  // The parser never splits a character between two calls.
  s->text = tw::Utf8ToWide(std::string_view(text, static_cast<std::size_t>(len)));
  s->reader->onText(s->text.data(), s->text.size());
}

// Gives back the answer of feed. A feed that fails for a reason of its own sets error_ before it
// answers false; an empty error_ therefore means that the parser stopped, and only then are line
// and column looked up.
bool XmlReader::Run(Session& session, const std::function<bool(Session&)>& feed) {
  error_.clear();
  stopReason_.clear();
  line_ = column_ = 0;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                  XML_ParserFree);
  if (!parser) {
    error_ = L"out of memory for the XML parser";
    return false;
  }
  session.reader = this;
  session.parser = parser.get();
  parser_ = parser.get();
  XML_SetUserData(parser.get(), &session);
  XML_SetElementHandler(parser.get(), StartTag, EndTag);
  XML_SetCharacterDataHandler(parser.get(), Characters);
  XML_SetUnknownEncodingHandler(parser.get(), UnknownEncoding, nullptr);
  const bool ok = feed(session);
  // From here on Stop does nothing; the parser is freed when Run returns.
  parser_ = nullptr;
  if (ok) return true;
  if (error_.empty()) {
    // The parser stopped: where, and why.
    line_ = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
    // Expat counts lines from 1 but columns from 0.
    column_ = static_cast<int>(XML_GetCurrentColumnNumber(parser.get())) + 1;
    std::wstring why = stopReason_;
    if (why.empty()) {
      const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser.get()));
      why = tw::Utf8ToWide(text ? text : "not well-formed");
    }
    error_ = L"line " + std::to_wstring(line_) + L", column " + std::to_wstring(column_) + L": " + why;
  }
  return false;
}

bool XmlReader::ParseBuffer(const char* data, std::size_t size) {
  Session session{};
  return Run(session, [&](Session& s) {
    // Large buffers go in pieces the parser's int length can take.
    constexpr std::size_t kPiece = 1 << 30;
    std::size_t at = 0;
    // The body runs once even for size 0, so expat still gets its final call and reports the empty
    // document. A buffer of kPiece + 5 bytes goes in two calls, of kPiece and 5 bytes, and only
    // the second is marked last.
    do {
      const std::size_t n = std::min(kPiece, size - at);
      const bool last = at + n >= size;
      if (XML_Parse(s.parser, data ? data + at : "", static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) return false;
      at += n;
    } while (at < size);
    return true;
  });
}

bool XmlReader::ParseFile(const wchar_t* path) {
  Session session{};
  const std::string utf8 = path ? tw::WideToUtf8(path) : std::string();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      utf8.empty() ? nullptr : std::fopen(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).c_str(), "rb"),
      std::fclose);
  if (!file) {
    error_ = L"cannot open " + std::wstring(path ? path : L"") + L": " + tw::Utf8ToWide(std::strerror(errno));
    line_ = column_ = 0;
    return false;
  }
  return Run(session, [&](Session& s) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
      if (n < buffer.size() && std::ferror(file.get())) {
        error_ = L"cannot read " + std::wstring(path) + L": " + tw::Utf8ToWide(std::strerror(errno));
        return false;
      }
      // A short read marks the end. A file of exactly 131072 bytes fills the buffer twice, and a
      // third read of 0 bytes then closes the document.
      const bool last = n < buffer.size();
      if (XML_Parse(s.parser, buffer.data(), static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) return false;
      if (last) return true;
    }
  });
}

void XmlReader::Stop(const std::wstring& reason) {
  if (!parser_) return;
  // The first reason stands if Stop is called again during the same parse.
  if (stopReason_.empty()) stopReason_ = reason.empty() ? L"stopped" : reason;
  XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

}  // namespace tw::model
