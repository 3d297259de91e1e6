#pragma once
// The LandXML import: reads a LandXML file into the job's document. The file is fed to the
// XML parser in 8096-byte blocks; every start tag, end tag and piece of text comes back
// here, the element name is looked up in the 67-name element table (letter case ignored) and
// the element builder makes, finds and files the model objects through a LandXMLFactory.
//
// The file is read in binary. Its encoding declaration is honoured: UTF-8, UTF-16 and
// ISO-8859-1 natively, Windows-1252 (what job files declare) through the parser's
// unknown-encoding hook; a file without a declaration or byte-order mark that is not valid
// UTF-8 is read as Windows-1252 (the controller program writes such files in its code page).
// No external entity or DTD is ever loaded, and the parser's entity-expansion limits stay on.
//
// A file whose linear unit differs from the job's is refused before anything is built, with a
// message naming both units; the job stays as it was. Angles and directions in another of the
// schema's units (radians, grads, decimal degrees, degrees-minutes-seconds) are converted into
// the job's as they are read: a line's direction, a curve's directions and delta, a spiral's
// directions and angle, a cross section's skew.
//
// Element texts are kept whole, however long. A syntax error stops the import with a message
// naming the parser's reason and the line; what was built before it stays in the document.
// Elements the builder cannot place (wrong parent, missing name, numbers that do not parse)
// are skipped.

#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/model/Object.h"

class F;
class LXP;
class Units;

namespace tw::jobdata {

class LandXMLFactory;

class LandXML {
 public:
  static constexpr std::size_t kBlockSize = 8096;

  explicit LandXML(LandXMLFactory& factory);
  virtual ~LandXML();
  LandXML(const LandXML&) = delete;
  LandXML& operator=(const LandXML&) = delete;

  // Reads the file (a controller path) into the factory's document. 1 when the whole file
  // was read, else 0 with the reason shown to the user and kept in LastError.
  int Load(const CString& path);
  int Import(const CString& path);
  // The same for a document in memory (no progress window).
  int LoadBytes(const char* data, std::size_t size);

  // Whether failures are shown to the user (they are always kept in LastError).
  void SetShowMessages(bool show) { showMessages_ = show; }
  const CString& LastError() const { return lastError_; }
  int ErrorLine() const { return errorLine_; }

  // The type of an element name: its index in the element table, letter case ignored, 67
  // when unknown.
  static int ElementIndex(const wchar_t* name);
  // The value of an attribute of a start tag, letter case of the name ignored; 1 when found.
  static int GetAttribute(CString& result, const wchar_t* name, const wchar_t** attributes);

  // The parser's events.
  void OnCharData(const wchar_t* text, std::size_t length);
  // The same for a piece of the parser's UTF-8 text (whole characters).
  void OnCharBytes(const char* text, std::size_t length);
  void OnStartElement(const wchar_t* name, const wchar_t** attributes);
  void OnEndElement(const wchar_t* name);
  // The same for an element whose type (ElementIndex of its name) is known.
  void OnStartType(int type, const wchar_t** attributes);
  void OnEndType(int type);

  // Elements kept as the file's XML text instead of being built: 1 for a Feature element (another
  // program's extension data, kept with the element it stands in), 2 for the break lines,
  // boundaries, contours, data points and point files of a surface's source data; 0 for any
  // other element. OnVerbatim hands over such an element's text when it ended.
  int Verbatim(const char* name) const;
  void OnVerbatim(int kind, const std::wstring& xml);

  // Counts of the last load, for reports: the CgPoint elements of the last CgPoints element.
  int CgPointCount() const { return cgPointCount_; }

 private:
  class Source;
  class FileSource;
  class MemorySource;
  int Run(Source& source, bool progress);
  bool CheckUnits(Source& source, const char* encoding, bool mayHoldUnits);
  // The attributes of a start tag with its angles and directions in the job's units (the same
  // array when nothing changes; else one the reader keeps until the next start tag).
  const wchar_t** JobAngles(LandXMLElemType type, const wchar_t** attributes);
  void Fail(int titleText, const CString& message);
  void Reset();
  // Moves the text held as bytes to the wide text.
  void FlushBytes();
  void StartAction(LandXMLElemType type, const wchar_t** attributes);
  void EndAction(LandXMLElemType type);
  Object* Current(LandXMLElemType type) const { return current_[type]; }
  Object* FirstOpen(std::initializer_list<LandXMLElemType> types, LandXMLElemType* which) const;
  static bool Loading(const Object* o) { return o && o->loadCache() && !o->isLoadedCache(); }
  CString NameOr(const wchar_t** attributes, int text) const;

  LandXMLFactory& factory_;
  Object* current_[eUnknownElem + 1] = {};
  LXP* currentP_ = nullptr;
  F* currentF_ = nullptr;
  Units* currentUnits_ = nullptr;
  LandXMLElemType type_ = eUnknownElem;
  int depth_ = 0;
  int cgPointCount_ = 0;
  std::wstring text_;
  // The text of a P or F record as the parser's bytes, while no wide text was handed in.
  std::string bytes_;
  std::vector<Object*> pendingGroups_;
  // The types of the elements open around the parser's place, outermost first.
  std::vector<LandXMLElemType> open_;
  // The file's and the job's angular and direction units (EnumAngularType values).
  static constexpr int kDegrees = 3;
  int fileAngular_ = kDegrees, jobAngular_ = kDegrees, fileDirection_ = kDegrees, jobDirection_ = kDegrees;
  std::vector<std::wstring> converted_;
  std::vector<const wchar_t*> convertedPointers_;
  bool showMessages_ = true;
  CString lastError_;
  int errorLine_ = 0;
  // Progress of the running load.
  bool progress_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t step_ = 0;
  std::uint64_t threshold_ = 0;
  int position_ = 0;
  Source* source_ = nullptr;
};

}  // namespace tw::jobdata
