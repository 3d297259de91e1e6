#include "app/jobdata/LandXML.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LandXMLFactory.h"
#include "app/jobdata/PromptCalls.h"
#include "platform/system/Files.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"
#include "tools/model/Alignment.h"
#include "tools/model/CgPoint.h"
#include "tools/model/CgPoints.h"
#include "tools/model/Chain.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/CrossSects.h"
#include "tools/model/Curve.h"
#include "tools/model/Definition.h"
#include "tools/model/LXDoc.h"
#include "tools/model/XmlReader.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/Parcels.h"
#include "tools/model/PntList2D.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/Roadways.h"
#include "tools/model/ZoneComponents.h"
#include "tools/model/Zones.h"
#include "tools/model/Spiral.h"
#include "tools/model/Surface.h"
#include "tools/model/Units.h"

namespace tw::jobdata {

namespace {

// Texts of the import.
constexpr int kTitle = 27845;
constexpr int kCannotOpen = 27846;
constexpr int kReading = 27847;
constexpr int kSyntaxError = 27848;
constexpr int kUnitsDiffer = 27875;

using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)>;

ParserPtr MakeParser(const char* encoding) {
  ParserPtr p(XML_ParserCreate(encoding), XML_ParserFree);
  tw::model::AddWindows1252(p.get());
  return p;
}

// Whether the head of a file names its encoding: a byte-order mark, UTF-16 without one, or
// an XML declaration with an encoding.
bool EncodingDeclared(const std::string& head) {
  auto starts = [&](const char* bytes, std::size_t n) {
    return head.size() >= n && std::memcmp(head.data(), bytes, n) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3) || starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2) || starts("\0<\0?", 4) ||
      starts("<\0?\0", 4))
    return true;
  if (!starts("<?xml", 5)) return false;
  const std::size_t end = head.find("?>");
  const std::string decl = head.substr(0, end == std::string::npos ? head.size() : end);
  return decl.find("encoding") != std::string::npos;
}

// Checks UTF-8 a block at a time (a sequence may span two blocks).
class Utf8Check {
 public:
  void Feed(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n && valid_; ++i) {
      // Runs of ASCII (most of a file) are passed over 32, then eight bytes at a time.
      while (need_ == 0 && i + 32 <= n) {
        std::uint64_t w[4];
        std::memcpy(w, data + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
        i += 32;
      }
      while (need_ == 0 && i + 8 <= n) {
        std::uint64_t eight;
        std::memcpy(&eight, data + i, 8);
        if (eight & 0x8080808080808080ull) break;
        i += 8;
      }
      if (i >= n) break;
      const auto b = static_cast<unsigned char>(data[i]);
      if (need_ > 0) {
        if ((b & 0xC0) != 0x80 || (first_ && (b < lo_ || b > hi_))) valid_ = false;
        first_ = false;
        --need_;
        continue;
      }
      lo_ = 0x80, hi_ = 0xBF, first_ = true;
      if (b < 0x80) continue;
      if (b >= 0xC2 && b <= 0xDF) need_ = 1;
      else if (b == 0xE0) need_ = 2, lo_ = 0xA0;
      else if (b == 0xED) need_ = 2, hi_ = 0x9F;
      else if (b >= 0xE1 && b <= 0xEF) need_ = 2;
      else if (b == 0xF0) need_ = 3, lo_ = 0x90;
      else if (b >= 0xF1 && b <= 0xF3) need_ = 3;
      else if (b == 0xF4) need_ = 3, hi_ = 0x8F;
      else valid_ = false;
    }
  }
  bool Valid() const { return valid_ && need_ == 0; }

 private:
  bool valid_ = true;
  bool first_ = false;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// The LandXML words of a unit system's linear, angular and direction units ("" when absent).
struct UnitWords {
  std::wstring linear, angular, direction;
};

UnitWords WordsOf(const Object* system) {
  UnitWords w;
  if (!system) return w;
  if (system->getType() == eImperial) {
    const auto* s = static_cast<const Imperial*>(system);
    if (s->hasValue_LinearUnit()) w.linear = EnumImpLinear::String(s->getLinearUnit());
    if (s->hasValue_AngularUnit()) w.angular = EnumAngularType::String(s->getAngularUnit());
    if (s->hasValue_DirectionUnit()) w.direction = EnumAngularType::String(s->getDirectionUnit());
  } else if (system->getType() == eMetric) {
    const auto* s = static_cast<const Metric*>(system);
    if (s->hasValue_LinearUnit()) w.linear = EnumMetLinear::String(s->getLinearUnit());
    if (s->hasValue_AngularUnit()) w.angular = EnumAngularType::String(s->getAngularUnit());
    if (s->hasValue_DirectionUnit()) w.direction = EnumAngularType::String(s->getDirectionUnit());
  }
  return w;
}

bool SameWord(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The parser's events, turned into wide text for the reader.
// UTF-8 text as wide characters appended to out; text that is all ASCII (the numbers and
// names of a large file) is widened byte by byte in one pass.
void AppendWide(std::wstring& out, const char* text, std::size_t len) {
  const std::size_t at = out.size();
  out.resize(at + len);
  wchar_t* to = out.data() + at;
  unsigned char high = 0;
  for (std::size_t k = 0; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    high |= c;
    to[k] = static_cast<wchar_t>(c);
  }
  if (high < 0x80) return;
  out.resize(at);
  out += tw::Utf8ToWide(std::string_view(text, len));
}

// The same in place of what out held, reusing its storage.
void Widen(std::wstring& out, const char* text, std::size_t len) {
  out.clear();
  AppendWide(out, text, len);
}

// The element type of a UTF-8 name, as LandXML::ElementIndex gives it for the name widened.
int ElementTypeOf(const char* name) {
  static const std::unordered_map<std::string, int> kIndex = [] {
    std::unordered_map<std::string, int> index;
    for (int i = kLandXMLElemNameCount - 1; i >= 0; --i) {
      std::string folded;
      for (const wchar_t* c = LandXMLElemName(i); *c; ++c)
        folded.push_back(static_cast<char>(std::towlower(static_cast<wint_t>(*c))));
      index[folded] = i;  // the first of equal names wins
    }
    return index;
  }();
  char folded[40];
  std::size_t n = 0;
  for (; name[n]; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    // Longer names and letters beyond ASCII take the wide lookup.
    if (n + 1 >= sizeof folded || c >= 0x80) return LandXML::ElementIndex(tw::Utf8ToWide(name).c_str());
    folded[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  auto it = kIndex.find(std::string(folded, n));
  return it == kIndex.end() ? eUnknownElem : it->second;
}

// Text as XML character data or an attribute's value.
void AppendEscaped(std::wstring& out, const std::wstring& text, bool attribute) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += attribute ? L"&quot;" : L"\""; break;
      case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
      case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
      case L'\r': out += L"&#13;"; break;
      default: out += c;
    }
  }
}

struct Events {
  LandXML* reader = nullptr;
  std::vector<std::wstring> values;
  std::vector<const wchar_t*> attributes;
  // The last name looked up and its type: a large file is runs of one element (P, F,
  // CgPoint), its start and end tags alike.
  char lastName[40] = {};
  int lastType = eUnknownElem;
  // An element kept as the file's XML text (LandXML::Verbatim): its kind, how deep inside it
  // the parser is, and the text so far; the root's namespace prefixes, which the text declares
  // again where it uses them.
  int keptKind = 0, keptDepth = 0;
  std::wstring kept;
  std::vector<std::pair<std::wstring, std::wstring>> rootPrefixes;
  std::vector<std::wstring> usedPrefixes;
  bool rootSeen = false;

  int TypeOf(const char* name) {
    if (std::strcmp(name, lastName) == 0) return lastType;
    const int type = ElementTypeOf(name);
    if (std::strlen(name) < sizeof lastName) {
      std::strcpy(lastName, name);
      lastType = type;
    }
    return type;
  }

  void UsePrefixOf(const std::wstring& name) {
    const std::size_t colon = name.find(L':');
    if (colon == std::wstring::npos || colon == 0) return;
    const std::wstring prefix = name.substr(0, colon);
    if (prefix == L"xmlns" || prefix == L"xml") return;
    if (std::find(usedPrefixes.begin(), usedPrefixes.end(), prefix) == usedPrefixes.end())
      usedPrefixes.push_back(prefix);
  }
  void KeepStartTag(const XML_Char* name, const XML_Char** atts) {
    const std::wstring wide = tw::Utf8ToWide(name);
    UsePrefixOf(wide);
    kept += L'<';
    kept += wide;
    for (std::size_t i = 0; atts[i] && atts[i + 1]; i += 2) {
      const std::wstring attribute = tw::Utf8ToWide(atts[i]);
      UsePrefixOf(attribute);
      kept += L' ';
      kept += attribute;
      kept += L"=\"";
      AppendEscaped(kept, tw::Utf8ToWide(atts[i + 1]), true);
      kept += L'"';
    }
    kept += L'>';
  }
  // The kept element is whole: the root's prefixes it uses and does not declare go into its
  // start tag, and the reader files it.
  void FinishKept() {
    std::wstring declarations;
    const std::size_t tagEnd = kept.find(L'>');
    const std::wstring startTag = kept.substr(0, tagEnd);
    for (const std::wstring& prefix : usedPrefixes) {
      if (kept.find(L"xmlns:" + prefix + L"=") != std::wstring::npos) continue;
      for (const auto& [p, uri] : rootPrefixes) {
        if (p != prefix) continue;
        declarations += L" xmlns:" + p + L"=\"";
        AppendEscaped(declarations, uri, true);
        declarations += L'"';
      }
    }
    if (!declarations.empty() && tagEnd != std::wstring::npos) kept.insert(tagEnd, declarations);
    reader->OnVerbatim(keptKind, kept);
    kept.clear();
    usedPrefixes.clear();
    keptKind = 0;
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* e = static_cast<Events*>(data);
    if (!e->rootSeen) {
      e->rootSeen = true;
      for (std::size_t i = 0; atts[i] && atts[i + 1]; i += 2)
        if (std::strncmp(atts[i], "xmlns:", 6) == 0)
          e->rootPrefixes.emplace_back(tw::Utf8ToWide(atts[i] + 6), tw::Utf8ToWide(atts[i + 1]));
    }
    if (e->keptDepth > 0) {
      ++e->keptDepth;
      e->KeepStartTag(name, atts);
      return;
    }
    if (const int kind = e->reader->Verbatim(name)) {
      e->keptKind = kind;
      e->keptDepth = 1;
      e->KeepStartTag(name, atts);
      return;
    }
    std::size_t n = 0;
    while (atts[n]) ++n;
    if (e->values.size() < n) e->values.resize(n);
    e->attributes.clear();
    for (std::size_t i = 0; i < n; ++i) {
      Widen(e->values[i], atts[i], std::strlen(atts[i]));
      e->attributes.push_back(e->values[i].c_str());
    }
    e->attributes.push_back(nullptr);
    e->reader->OnStartType(e->TypeOf(name), e->attributes.data());
  }
  static void End(void* data, const XML_Char* name) {
    auto* e = static_cast<Events*>(data);
    if (e->keptDepth > 0) {
      e->kept += L"</" + tw::Utf8ToWide(name) + L">";
      if (--e->keptDepth == 0) e->FinishKept();
      return;
    }
    e->reader->OnEndType(e->TypeOf(name));
  }
  static void Text(void* data, const XML_Char* text, int len) {
    auto* e = static_cast<Events*>(data);
    if (len <= 0) return;
    if (e->keptDepth > 0) {
      AppendEscaped(e->kept, tw::Utf8ToWide(std::string_view(text, static_cast<std::size_t>(len))), false);
      return;
    }
    e->reader->OnCharBytes(text, static_cast<std::size_t>(len));
  }
};

}  // namespace

// Where the bytes come from.
class LandXML::Source {
 public:
  virtual ~Source() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  virtual bool Rewind() = 0;
  virtual bool Failed() const { return false; }
  virtual std::uint64_t Size() const = 0;
};

class LandXML::FileSource : public Source {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {
    if (std::fseek(file_, 0, SEEK_END) == 0) {
      const long end = std::ftell(file_);
      size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::fseek(file_, 0, SEEK_SET);
  }
  ~FileSource() override { std::fclose(file_); }
  std::size_t Read(char* buffer, std::size_t size) override { return std::fread(buffer, 1, size, file_); }
  bool Rewind() override { return std::fseek(file_, 0, SEEK_SET) == 0; }
  bool Failed() const override { return std::ferror(file_) != 0; }
  std::uint64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
};

class LandXML::MemorySource : public Source {
 public:
  MemorySource(const char* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, size_ - at_);
    if (n) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return n;
  }
  bool Rewind() override {
    at_ = 0;
    return true;
  }
  std::uint64_t Size() const override { return size_; }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

LandXML::LandXML(LandXMLFactory& factory) : factory_(factory) {}

LandXML::~LandXML() = default;

int LandXML::ElementIndex(const wchar_t* name) {
  // The table's names folded to lower case, looked up by hash (every tag comes through here).
  static const std::unordered_map<std::wstring, int> kIndex = [] {
    std::unordered_map<std::wstring, int> index;
    for (int i = kLandXMLElemNameCount - 1; i >= 0; --i) {
      std::wstring folded = LandXMLElemName(i);
      for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
      index[folded] = i;  // the first of equal names wins
    }
    return index;
  }();
  if (!name) return eUnknownElem;
  wchar_t folded[40];
  std::size_t n = 0;
  for (; name[n]; ++n) {
    const wchar_t c = name[n];
    // Longer names and letters beyond ASCII take the table's own comparison.
    if (n + 1 >= std::size(folded) || c > 0x7F) return LandXMLElemTypeFromName(name);
    folded[n] = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  }
  auto it = kIndex.find(std::wstring(folded, n));
  return it == kIndex.end() ? eUnknownElem : it->second;
}

int LandXML::GetAttribute(CString& result, const wchar_t* name, const wchar_t** attributes) {
  return Object::xmlGetAttr(result, name, attributes);
}

void LandXML::Reset() {
  for (Object*& o : current_) o = nullptr;
  open_.clear();
  currentP_ = nullptr;
  currentF_ = nullptr;
  currentUnits_ = nullptr;
  type_ = eUnknownElem;
  depth_ = 0;
  cgPointCount_ = 0;
  text_.clear();
  bytes_.clear();
  pendingGroups_.clear();
}

void LandXML::Fail(int titleText, const CString& message) {
  lastError_ = message;
  if (showMessages_) tw::jobdata::prompts::ShowNotice(CLoadStr(titleText), message);
}

int LandXML::Load(const CString& path) {
  const int ok = Import(path);
  return ok ? 1 : 0;
}

int LandXML::Import(const CString& path) {
  lastError_.Empty();
  errorLine_ = 0;
  std::FILE* file = path.IsEmpty() ? nullptr : _wfopen(path.GetString(), L"rb");
  if (!file) {
    CString text;
    text.Format(CLoadStr(kCannotOpen), path.GetString());
    Fail(kTitle, text);
    return 0;
  }
  FileSource source(file);
  return Run(source, true);
}

int LandXML::LoadBytes(const char* data, std::size_t size) {
  lastError_.Empty();
  errorLine_ = 0;
  MemorySource source(data ? data : "", data ? size : 0);
  return Run(source, false);
}

namespace {
// Whether the bytes may hold a Units element: false only for a file in a single-byte or UTF-8
// form whose bytes never spell "<Units" or ":Units" (in any case). With a check given, the
// same pass feeds it every byte of the file. Rewinds the source.
template <class Source>
bool MayHoldUnits(Source& source, std::vector<char>& block, Utf8Check* check) {
  static const char kWord[] = "units";
  constexpr std::size_t kLen = sizeof kWord - 1;
  std::string carry;  // the last bytes of the block before, so a name cut by a block is seen
  std::string text;
  bool first = true, found = false;
  for (;;) {
    const std::size_t n = source.Read(block.data(), block.size());
    if (check) check->Feed(block.data(), n);
    // A zero byte is a wider form of text (UTF-16, UTF-32): nothing can be told from bytes.
    if (first && std::memchr(block.data(), 0, n)) found = true;
    first = false;
    if (!found) {
      text.assign(carry);
      text.append(block.data(), n);
      // The word's first letter is rare in a file of numbers: each one found is looked at
      // with the mark before it.
      const char* const end = text.data() + text.size();
      for (const char first : {'u', 'U'}) {
        for (const char* at = text.data() + 1; !found && at < end;) {
          at = static_cast<const char*>(std::memchr(at, first, static_cast<std::size_t>(end - at)));
          if (!at || static_cast<std::size_t>(end - at) < kLen) break;
          if (at[-1] == '<' || at[-1] == ':') {
            std::size_t i = 1;
            while (i < kLen && (at[i] | 0x20) == kWord[i]) ++i;
            found = i == kLen;
          }
          ++at;
        }
      }
      if (!found) carry.assign(text, text.size() > kLen ? text.size() - kLen : 0, std::string::npos);
    }
    if (n < block.size() || (found && (!check || !check->Valid()))) break;
  }
  source.Rewind();
  return found;
}
}  // namespace

bool LandXML::CheckUnits(Source& source, const char* encoding, bool mayHoldUnits) {
  fileAngular_ = jobAngular_ = fileDirection_ = jobDirection_ = kDegrees;
  // A file without a Units element has nothing to compare; a look at its bytes spares a
  // second parse of a large file.
  if (!mayHoldUnits) return true;
  // Reads the file's Units element (and nothing after it) with a parser of its own.
  struct Scan {
    XML_Parser parser = nullptr;
    int inUnits = 0;
    bool done = false;
    std::unique_ptr<Object> system;
    static void Start(void* data, const XML_Char* name, const XML_Char** atts) {
      auto* s = static_cast<Scan*>(data);
      const int type = LandXMLElemTypeFromName(tw::Utf8ToWide(name).c_str());
      if (type == eUnits) ++s->inUnits;
      if (s->inUnits == 0 || s->system || (type != eImperial && type != eMetric)) return;
      std::vector<std::wstring> values;
      for (int i = 0; atts[i]; ++i) values.push_back(tw::Utf8ToWide(atts[i]));
      std::vector<const wchar_t*> a;
      for (const std::wstring& v : values) a.push_back(v.c_str());
      a.push_back(nullptr);
      if (type == eImperial) {
        auto* imp = new Imperial;
        imp->OnStartElement(a.data());
        s->system.reset(imp);
      } else {
        auto* met = new Metric;
        met->OnStartElement(a.data());
        s->system.reset(met);
      }
    }
    static void End(void* data, const XML_Char* name) {
      auto* s = static_cast<Scan*>(data);
      if (LandXMLElemTypeFromName(tw::Utf8ToWide(name).c_str()) == eUnits && --s->inUnits == 0) {
        s->done = true;
        XML_StopParser(s->parser, XML_FALSE);
      }
    }
  } scan;
  ParserPtr parser = MakeParser(encoding);
  if (!parser) return true;
  scan.parser = parser.get();
  XML_SetUserData(parser.get(), &scan);
  XML_SetElementHandler(parser.get(), Scan::Start, Scan::End);
  std::vector<char> block(kBlockSize);
  for (;;) {
    const std::size_t n = source.Read(block.data(), block.size());
    const bool last = n < block.size();
    // A syntax error is the main parse's to report.
    if (XML_Parse(parser.get(), block.data(), static_cast<int>(n), last) != XML_STATUS_OK || last || scan.done) break;
  }
  source.Rewind();
  if (!scan.system) return true;

  const UnitWords file = WordsOf(scan.system.get());
  const Units* job = factory_.JobUnits();
  UnitWords mine = WordsOf(job ? job->getSelectedUnits() : nullptr);
  if (mine.linear.empty()) mine.linear = L"meter";
  // The linear unit the coordinates are stored in refuses a file in another. (Areas and volumes
  // are not stored from a file: the job computes its own, so their units are not compared.)
  if (!file.linear.empty() && !SameWord(file.linear, mine.linear)) {
    CString text;
    text.Format(CLoadStr(kUnitsDiffer), file.linear.c_str(), mine.linear.c_str());
    Fail(kTitle, text);
    return false;
  }
  // Angles and directions come in as the job's: each unit the schema names converts exactly.
  auto unit = [](const std::wstring& word) {
    const int e = word.empty() ? -1 : EnumAngularType::parseString(word.c_str());
    return e > 0 ? e : kDegrees;
  };
  fileAngular_ = unit(file.angular);
  fileDirection_ = unit(file.direction);
  jobAngular_ = unit(mine.angular);
  jobDirection_ = unit(mine.direction);
  return true;
}

namespace {

// The EnumAngularType values of the units (the schema's words).
constexpr int kRadians = 1, kGrads = 2, kDecimalDegrees = 3, kDegreesMinutesSeconds = 4;

// An angle's text in a unit as decimal degrees; false when it is no number.
bool AngleToDegrees(const wchar_t* text, int unit, double& degrees) {
  if (!text) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  if (end == text || !std::isfinite(v)) return false;
  switch (unit) {
    case kRadians: degrees = v * 180.0 / 3.14159265358979323846; return true;
    case kGrads: degrees = v * 0.9; return true;
    case kDegreesMinutesSeconds: {
      // "45.3025": 45 degrees, 30 minutes, 25 seconds; digits after the seconds are their
      // fraction. Read from the text, digit by digit, so that no binary rounding moves a
      // minute or a second.
      const std::wstring t(text, static_cast<std::size_t>(end - text));
      const bool negative = t.find(L'-') != std::wstring::npos;
      const std::size_t point = t.find(L'.');
      const double whole = std::fabs(std::wcstod(t.substr(0, point).c_str(), nullptr));
      std::wstring digits = point == std::wstring::npos ? L"" : t.substr(point + 1);
      while (digits.size() < 4) digits += L'0';
      const double minutes = std::wcstod(digits.substr(0, 2).c_str(), nullptr);
      const double seconds = std::wcstod((digits.substr(2, 2) + L"." + digits.substr(4)).c_str(), nullptr);
      degrees = (whole + minutes / 60.0 + seconds / 3600.0) * (negative ? -1.0 : 1.0);
      return true;
    }
    default: degrees = v; return true;
  }
}

// Decimal degrees as the text of an angle in a unit (to the last digit a double holds).
std::wstring DegreesToAngle(double degrees, int unit) {
  wchar_t text[64];
  switch (unit) {
    case kRadians: std::swprintf(text, 64, L"%.17g", degrees * 3.14159265358979323846 / 180.0); break;
    case kGrads: std::swprintf(text, 64, L"%.17g", degrees / 0.9); break;
    case kDegreesMinutesSeconds: {
      const double a = std::fabs(degrees);
      double whole = std::floor(a);
      double minutes = std::floor((a - whole) * 60.0);
      double seconds = ((a - whole) * 60.0 - minutes) * 60.0;
      if (seconds >= 60.0 - 1e-9) seconds = 0.0, minutes += 1.0;
      if (minutes >= 60.0) minutes = 0.0, whole += 1.0;
      std::swprintf(text, 64, L"%s%.0f.%02.0f%012.9f", degrees < 0 ? L"-" : L"", whole, minutes, seconds);
      // The seconds' point goes: "45.3025" is 45 degrees 30 minutes 25 seconds.
      std::wstring out = text;
      const std::size_t point = out.find(L'.', out.find(L'.') + 1);
      if (point != std::wstring::npos) out.erase(point, 1);
      return out;
    }
    default: std::swprintf(text, 64, L"%.17g", degrees); break;
  }
  return text;
}

}  // namespace

const wchar_t** LandXML::JobAngles(LandXMLElemType type, const wchar_t** attributes) {
  // The angles and directions of the elements the program reads, by the schema's types.
  static const wchar_t* const kLine[] = {L"dir", nullptr};
  static const wchar_t* const kCurve[] = {L"dirStart", L"dirEnd", nullptr};
  static const wchar_t* const kCurveAngles[] = {L"delta", nullptr};
  static const wchar_t* const kSpiralAngles[] = {L"theta", nullptr};
  static const wchar_t* const kSectionAngles[] = {L"angleSkew", nullptr};
  static const wchar_t* const kNone[] = {nullptr};
  const wchar_t* const* directions = kNone;
  const wchar_t* const* angles = kNone;
  switch (type) {
    case eLine: directions = kLine; break;
    case eCurve: directions = kCurve, angles = kCurveAngles; break;
    case eSpiral: directions = kCurve, angles = kSpiralAngles; break;
    case eCrossSect: angles = kSectionAngles; break;
    default: return attributes;
  }
  const bool sameAngles = fileAngular_ == jobAngular_, sameDirections = fileDirection_ == jobDirection_;
  if ((sameAngles && sameDirections) || !attributes) return attributes;
  auto listed = [](const wchar_t* const* names, const wchar_t* name) {
    for (; *names; ++names)
      if (SameWord(*names, name)) return true;
    return false;
  };
  converted_.clear();
  for (const wchar_t** a = attributes; a[0] && a[1]; a += 2) {
    converted_.emplace_back(a[0]);
    std::wstring value = a[1];
    const bool direction = !sameDirections && listed(directions, a[0]);
    const bool angle = !sameAngles && listed(angles, a[0]);
    double degrees = 0.0;
    if ((direction || angle) && AngleToDegrees(a[1], direction ? fileDirection_ : fileAngular_, degrees))
      value = DegreesToAngle(degrees, direction ? jobDirection_ : jobAngular_);
    converted_.push_back(std::move(value));
  }
  convertedPointers_.clear();
  for (const std::wstring& v : converted_) convertedPointers_.push_back(v.c_str());
  convertedPointers_.push_back(nullptr);
  return convertedPointers_.data();
}

int LandXML::Run(Source& source, bool progress) {
  Reset();
  std::vector<char> block(kBlockSize);

  // The encoding: as declared; without a declaration, UTF-8 when the bytes are UTF-8 and the
  // controller's code page otherwise.
  const char* encoding = nullptr;
  bool mayHoldUnits = true;
  {
    const std::size_t n = source.Read(block.data(), 1024);
    const bool declared = EncodingDeclared(std::string(block.data(), n));
    source.Rewind();
    // One pass over the bytes answers both whether they are UTF-8 and whether they may hold
    // a Units element.
    Utf8Check check;
    mayHoldUnits = MayHoldUnits(source, block, declared ? nullptr : &check);
    if (!declared && !check.Valid()) encoding = "windows-1252";
  }
  if (!CheckUnits(source, encoding, mayHoldUnits)) return 0;

  ParserPtr parser = MakeParser(encoding);
  if (!parser) {
    Fail(kTitle, CLoadStr(kSyntaxError));
    return 0;
  }
  Events events;
  events.reader = this;
  XML_SetUserData(parser.get(), &events);
  XML_SetElementHandler(parser.get(), Events::Start, Events::End);
  XML_SetCharacterDataHandler(parser.get(), Events::Text);

  progress_ = progress;
  size_ = source.Size();
  step_ = size_ / 100;
  threshold_ = step_;
  position_ = 0;
  source_ = &source;
  if (progress_) tw::jobdata::prompts::BeginProgress(CLoadStr(kTitle), CLoadStr(kReading), 100);

  int result = 1;
  std::uint64_t fed = 0;
  for (;;) {
    const std::size_t n = source.Read(block.data(), block.size());
    const bool last = n < block.size();
    fed += n;
    if (XML_Parse(parser.get(), block.data(), static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) {
      errorLine_ = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
      const XML_LChar* why = XML_ErrorString(XML_GetErrorCode(parser.get()));
      CString text;
      text.Format(CLoadStr(kSyntaxError), tw::Utf8ToWide(why ? why : "").c_str(), errorLine_);
      if (progress_) tw::jobdata::prompts::EndProgress();
      progress_ = false;
      Fail(kTitle, text);
      result = 0;
      break;
    }
    if (progress_) {
      // About one step per hundredth of the file, at most one per block.
      while (step_ > 0 && fed >= threshold_ && position_ < 100) {
        tw::jobdata::prompts::StepProgress(++position_);
        threshold_ += step_;
      }
    }
    if (last) {
      if (source.Failed()) {
        Fail(kTitle, CLoadStr(kSyntaxError));
        result = 0;
      }
      break;
    }
  }
  if (progress_) tw::jobdata::prompts::EndProgress();
  progress_ = false;
  source_ = nullptr;
  // Point groups still open when a syntax error stopped the load are finished too.
  if (Object* g = current_[eCgPoints];
      g && Loading(g) && std::find(pendingGroups_.begin(), pendingGroups_.end(), g) == pendingGroups_.end())
    pendingGroups_.push_back(g);
  for (Object* g : pendingGroups_) factory_.Finish(g, eCgPoints, L"");
  pendingGroups_.clear();
  return result;
}

void LandXML::OnCharData(const wchar_t* text, std::size_t length) {
  FlushBytes();
  text_.append(text, length);
}

void LandXML::OnCharBytes(const char* text, std::size_t length) {
  // The texts of P and F records (most of a large surface) are read as the parser's bytes.
  if ((type_ == eP || type_ == eF) && text_.empty()) {
    bytes_.append(text, length);
    return;
  }
  FlushBytes();
  AppendWide(text_, text, length);
}

void LandXML::FlushBytes() {
  if (bytes_.empty()) return;
  AppendWide(text_, bytes_.data(), bytes_.size());
  bytes_.clear();
}

void LandXML::OnStartElement(const wchar_t* name, const wchar_t** attributes) {
  OnStartType(ElementIndex(name), attributes);
}

void LandXML::OnEndElement(const wchar_t* name) { OnEndType(ElementIndex(name)); }

void LandXML::OnStartType(int type, const wchar_t** attributes) {
  text_.clear();
  bytes_.clear();
  type_ = static_cast<LandXMLElemType>(type);
  StartAction(type_, JobAngles(type_, attributes));
  open_.push_back(type_);
  ++depth_;
}

void LandXML::OnEndType(int type) {
  type_ = static_cast<LandXMLElemType>(type);
  if (type_ != eP && type_ != eF) FlushBytes();
  EndAction(type_);
  if (!open_.empty()) open_.pop_back();
  --depth_;
}

int LandXML::Verbatim(const char* name) const {
  auto is = [name](const char* word) {
    std::size_t i = 0;
    for (; word[i] && name[i]; ++i)
      if (std::tolower(static_cast<unsigned char>(word[i])) != std::tolower(static_cast<unsigned char>(name[i])))
        return false;
    return word[i] == 0 && name[i] == 0;
  };
  if (is("Feature")) return 1;
  if (!open_.empty() && open_.back() == eSourceData) {
    for (const char* part : {"Breaklines", "Boundaries", "Contours", "DataPoints", "PointFiles"})
      if (is(part)) return 2;
  }
  return 0;
}

void LandXML::OnVerbatim(int kind, const std::wstring& xml) {
  // The element it stands in: the innermost open one, when that is being read now (a second
  // read of the file keeps nothing twice).
  if (open_.empty()) return;
  Object* owner = current_[open_.back()];
  if (!Loading(owner)) return;
  if (kind == 2 || open_.back() == eSourceData) factory_.KeepSourceData(owner, xml);
  else factory_.KeepFeature(owner, xml);
}

CString LandXML::NameOr(const wchar_t** attributes, int text) const {
  CString name;
  if (GetAttribute(name, L"name", attributes)) return name;
  return text ? CLoadStr(text) : CString();
}

Object* LandXML::FirstOpen(std::initializer_list<LandXMLElemType> types, LandXMLElemType* which) const {
  for (LandXMLElemType t : types) {
    if (current_[t]) {
      *which = t;
      return current_[t];
    }
  }
  return nullptr;
}

namespace {

template <class Owner, class Point>
void ReplacePoint(Owner* owner, Point* (Owner::*get)() const, void (Owner::*set)(Point*), Point* point) {
  Point* earlier = (owner->*get)();
  (owner->*set)(point);
  if (earlier && earlier != point) delete earlier;
}

}  // namespace

void LandXML::StartAction(LandXMLElemType type, const wchar_t** a) {
  LandXMLFactory& f = factory_;
  // Finds the named group or member under the key, or makes it; new ones read their attributes.
  auto group = [&](LandXMLElemType t, const CString& key) {
    Object* g = f.FindGroup(t, key);
    if (!g) {
      g = f.MakeGroup(t, key);
      f.Start(g, t, a);
    }
    current_[t] = g;
    return g;
  };
  auto member = [&](Object* owner, LandXMLElemType t, const CString& key) {
    Object* m = f.FindMember(owner, t, key);
    if (!m) {
      m = f.MakeMember(owner, t, key);
      f.Start(m, t, a);
    }
    current_[t] = m;
    return m;
  };
  auto append = [&](Object* owner, LandXMLElemType t) {
    Object* m = f.Append(owner, t);
    if (m) f.Start(m, t, a);
    current_[t] = m;
  };

  switch (type) {
    case eAlignments: group(eAlignments, NameOr(a, 0)); break;
    case eAlignment:
      if (Object* g = current_[eAlignments]) member(g, eAlignment, NameOr(a, 0));
      break;
    case eCgPoints: {
      Object* g = f.FindGroup(eCgPoints, NameOr(a, 27866));
      if (!g) g = f.MakeGroup(eCgPoints, NameOr(a, 27866));
      if (Loading(g)) f.Start(g, eCgPoints, a);
      current_[eCgPoints] = g;
      cgPointCount_ = 0;
      break;
    }
    case eCgPoint: {
      Object* g = current_[eCgPoints];
      if (!g) break;
      ++cgPointCount_;
      CString name;
      if (!Loading(g) || !GetAttribute(name, L"name", a)) break;
      CgPoint* p = f.NewPoint(g);
      f.Start(p, eCgPoint, a);
      f.FilePoint(g, p, name);
      current_[eCgPoint] = p;
      break;
    }
    case eSurfaces: group(eSurfaces, L"LandXML Surfaces"); break;
    case eSurface:
      if (Object* g = current_[eSurfaces]) member(g, eSurface, NameOr(a, 27872));
      break;
    case eDefinition: {
      auto* s = static_cast<Surface*>(current_[eSurface]);
      if (!s || !s->loadCache()) break;
      Definition* d = s->getDefinition();
      if (!d) {
        d = factory_.NewDefinition(s);
        s->setDefinition(d);
        d->OnStartElement(a);
      }
      current_[eDefinition] = d;
      break;
    }
    case ePnts: {
      auto* d = static_cast<Definition*>(current_[eDefinition]);
      if (!Loading(d)) break;
      LXPnts* p = d->getPnts();
      if (!p) {
        p = new LXPnts;
        p->setType(ePnts);
        p->setParent(d);
        d->setPnts(p);
      }
      current_[ePnts] = p;
      break;
    }
    case eP: {
      auto* pnts = static_cast<LXPnts*>(current_[ePnts]);
      const wchar_t* id = Loading(pnts) ? Object::xmlFindAttr(L"id", a) : nullptr;
      if (!id) break;
      const std::uint32_t number = LXP::ParseId(id);
      if (number == 0) break;
      auto* p = new LXP;
      p->setId(number);
      // A later point of the same id replaces the earlier one, which is deleted.
      pnts->getP().Insert(p);
      currentP_ = p;
      break;
    }
    case eFaces: {
      auto* d = static_cast<Definition*>(current_[eDefinition]);
      if (!Loading(d)) break;
      const CString key = NameOr(a, 27868);
      Faces* faces = nullptr;
      if (!d->faces().Lookup(key, faces)) {
        faces = new Faces;
        faces->setType(eFaces);
        faces->setParent(d);
        faces->OnStartElement(a);
        d->faces().SetAt(key, faces);
      }
      current_[eFaces] = faces;
      break;
    }
    case eF: {
      auto* faces = static_cast<Faces*>(current_[eFaces]);
      if (!Loading(faces)) break;
      auto* face = new F;
      face->OnStartElement(a);
      faces->Flist().AddTail(face);
      currentF_ = face;
      break;
    }
    case eCoordGeom: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = nullptr;
      for (LandXMLElemType t : {eAlignment, ePlanFeature, eParcel}) {
        if (current_[t] && current_[t]->loadAny()) {
          owner = current_[t];
          which = t;
          break;
        }
      }
      if (!Loading(owner)) break;
      if (which == eParcel) member(owner, eCoordGeom, CString());
      else append(owner, eCoordGeom);
      break;
    }
    case eLine:
    case eCurve:
    case eSpiral:
      if (Loading(current_[eCoordGeom])) append(current_[eCoordGeom], type);
      break;
    case eChain:
      if (current_[eCoordGeom] && current_[eCoordGeom]->loadAny()) {
        if (Loading(current_[eCoordGeom])) append(current_[eCoordGeom], eChain);
      } else if (Object* data = current_[eSourceData]; data && data->loadAny() && Loading(data)) {
        // A source chain, filed under its name in the source data (found again or new).
        const CString key = NameOr(a, 0).IsEmpty() ? CString(L"Chain") : NameOr(a, 0);
        Object* chain = f.FindMember(data, eChain, key);
        if (!chain) chain = f.MakeMember(data, eChain, key);
        if (chain) f.Start(chain, eChain, a);
        current_[eChain] = chain;
      }
      break;
    case eSourceData: {
      // The source data of a surface; the factory answers none where the model keeps none.
      Object* surface = current_[eSurface];
      if (!surface || !surface->loadAny()) break;
      Object* data = f.FindMember(surface, eSourceData, CString());
      if (!data) {
        data = f.MakeMember(surface, eSourceData, CString());
        if (data) f.Start(data, eSourceData, a);
      }
      current_[eSourceData] = data;
      break;
    }
    case eStart: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = FirstOpen({eSpiral, eCurve, eLine, eAlignment}, &which);
      // An element read before (a second read of the file) keeps its points.
      if (!Loading(owner)) break;
      auto* p = new Start;
      p->setType(eStart);
      p->setParent(owner);
      if (which == eSpiral) ReplacePoint(static_cast<Spiral*>(owner), &Spiral::getStart, &Spiral::setStart, p);
      else if (which == eCurve) ReplacePoint(static_cast<Curve*>(owner), &Curve::getStart, &Curve::setStart, p);
      else if (which == eLine) ReplacePoint(static_cast<Line*>(owner), &Line::getStart, &Line::setStart, p);
      else ReplacePoint(static_cast<Alignment*>(owner), &Alignment::getStart, &Alignment::setStart, p);
      p->OnStartElement(a);
      current_[eStart] = p;
      break;
    }
    case eEnd: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = FirstOpen({eSpiral, eCurve, eLine}, &which);
      // An element read before (a second read of the file) keeps its points.
      if (!Loading(owner)) break;
      auto* p = new End;
      p->setType(eEnd);
      p->setParent(owner);
      if (which == eSpiral) ReplacePoint(static_cast<Spiral*>(owner), &Spiral::getEnd, &Spiral::setEnd, p);
      else if (which == eCurve) ReplacePoint(static_cast<Curve*>(owner), &Curve::getEnd, &Curve::setEnd, p);
      else ReplacePoint(static_cast<Line*>(owner), &Line::getEnd, &Line::setEnd, p);
      p->OnStartElement(a);
      current_[eEnd] = p;
      break;
    }
    case eCenter: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = FirstOpen({eCurve, eParcel}, &which);
      // An element read before (a second read of the file) keeps its points.
      if (!Loading(owner)) break;
      auto* p = new Center;
      p->setType(eCenter);
      p->setParent(owner);
      if (which == eCurve) {
        ReplacePoint(static_cast<Curve*>(owner), &Curve::getCenter, &Curve::setCenter, p);
      } else {
        auto* parcel = static_cast<Parcel*>(owner);
        Center* earlier = parcel->getCenter();
        parcel->setCenter(p);
        if (earlier && earlier != p) delete earlier;
      }
      p->OnStartElement(a);
      current_[eCenter] = p;
      break;
    }
    case ePI: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = FirstOpen({eSpiral, eCurve}, &which);
      // An element read before (a second read of the file) keeps its points.
      if (!Loading(owner)) break;
      auto* p = new POI;
      p->setType(ePI);
      p->setParent(owner);
      if (which == eSpiral) ReplacePoint(static_cast<Spiral*>(owner), &Spiral::getPI, &Spiral::setPI, p);
      else ReplacePoint(static_cast<Curve*>(owner), &Curve::getPI, &Curve::setPI, p);
      p->OnStartElement(a);
      current_[ePI] = p;
      break;
    }
    case eProfile: {
      Object* al = current_[eAlignment];
      if (al && al->loadAny() && Loading(al)) member(al, eProfile, NameOr(a, 27849));
      break;
    }
    case eProfAlign:
      if (Object* pr = current_[eProfile]) member(pr, eProfAlign, NameOr(a, 27850));
      break;
    case eProfSurf:
      if (Object* pr = current_[eProfile]) member(pr, eProfSurf, NameOr(a, 27851));
      break;
    case ePVI:
    case eParaCurve:
    case eUnsymParaCurve:
    case eCircCurve: {
      auto* pa = static_cast<ProfAlign*>(current_[eProfAlign]);
      if (!Loading(pa)) break;
      // The factory's own class of the element where it has one (appended by the factory).
      Object* e = f.Append(pa, type);
      if (!e) {
        if (type == ePVI) e = new PVI(pa);
        else if (type == eParaCurve) e = new ParaCurve(pa);
        else if (type == eUnsymParaCurve) e = new UnsymParaCurve(pa);
        else e = new CircCurve(pa);
        e->setType(type);
        pa->PVIElements().AddTail(e);
      }
      f.Start(e, type, a);
      current_[type] = e;
      break;
    }
    case ePntList2D: {
      LandXMLElemType which = eUnknownElem;
      Object* owner = FirstOpen({eCrossSectSurf, eProfSurf}, &which);
      if (!Loading(owner)) break;
      auto* list = new PntList2D(owner);
      list->setType(ePntList2D);
      list->OnStartElement(a);
      if (which == eCrossSectSurf) static_cast<CrossSectSurf*>(owner)->getPntList2D().AddTail(list);
      else static_cast<ProfSurf*>(owner)->getPntList2D().AddTail(list);
      current_[ePntList2D] = list;
      break;
    }
    case eCrossSects: {
      // An alignment's cross sections: the factory answers the alignment's own element, or
      // nothing where the model has none.
      Object* al = current_[eAlignment];
      if (!Loading(al)) break;
      if (Object* sections = f.FindMember(al, eCrossSects, CString())) {
        if (Loading(sections)) f.Start(sections, eCrossSects, a);
        current_[eCrossSects] = sections;
      }
      break;
    }
    case eCrossSect:
      if (Loading(current_[eCrossSects])) append(current_[eCrossSects], eCrossSect);
      break;
    case eCrossSectSurf:
      if (Loading(current_[eCrossSect])) append(current_[eCrossSect], eCrossSectSurf);
      break;
    case eGradeModel: append(nullptr, eGradeModel); break;
    case eGradeSurface:
      if (Object* g = current_[eGradeModel]) member(g, eGradeSurface, NameOr(a, 0));
      break;
    case eZones:
      if (Loading(current_[eGradeSurface])) append(current_[eGradeSurface], eZones);
      break;
    case eZone: {
      auto* zones = dynamic_cast<Zones*>(current_[eZones]);
      if (!zones) break;
      auto* zone = new Zone(zones);
      zone->setType(eZone);
      zone->OnStartElement(a);
      zones->zone().AddTail(zone);
      current_[eZone] = zone;
      break;
    }
    case eZoneHinge:
      if (auto* zones = dynamic_cast<Zones*>(current_[eZones])) {
        auto* hinge = new ZoneHinge(zones);
        hinge->setType(eZoneHinge);
        hinge->OnStartElement(a);
        zones->zonehinge().AddTail(hinge);
      }
      break;
    case eZoneWidth:
    case eZoneSlope:
    case eZoneCutFill: {
      auto* zone = dynamic_cast<Zone*>(current_[eZone]);
      if (!zone) break;
      if (type == eZoneWidth) {
        auto* w = new ZoneWidth(zone);
        w->setType(type);
        w->OnStartElement(a);
        zone->zonewidth().AddTail(w);
      } else if (type == eZoneSlope) {
        auto* w = new ZoneSlope(zone);
        w->setType(type);
        w->OnStartElement(a);
        zone->zoneslope().AddTail(w);
      } else {
        auto* w = new ZoneCutFill(zone);
        w->setType(type);
        w->OnStartElement(a);
        zone->zonecutfill().AddTail(w);
      }
      break;
    }
    case eParcels: group(eParcels, NameOr(a, 27857)); break;
    case eParcel:
      if (Object* g = current_[eParcels]) {
        const bool isNew = f.FindMember(g, eParcel, NameOr(a, 27858)) == nullptr;
        auto* parcel = static_cast<Parcel*>(member(g, eParcel, NameOr(a, 27858)));
        if (isNew) {
          // A new parcel always has a centre, empty until a Center element fills it.
          auto* c = new Center;
          c->setType(eCenter);
          c->setParent(parcel);
          Center* earlier = parcel->getCenter();
          parcel->setCenter(c);
          if (earlier && earlier != c) delete earlier;
          current_[eCenter] = c;
        }
      }
      break;
    case ePlanFeatures: group(ePlanFeatures, NameOr(a, 27852)); break;
    case ePlanFeature:
      if (Object* g = current_[ePlanFeatures]) member(g, ePlanFeature, NameOr(a, 27853));
      break;
    case eRoadways: {
      LXDoc& doc = f.Document();
      if (!doc.hasCollections()) break;
      CString key = NameOr(a, 0);
      if (key.IsEmpty()) key = L"Roadways";
      Object* found = nullptr;
      if (!doc.roadways().Lookup(key, found)) {
        auto* r = new Roadways(&doc.roadways());
        r->setType(eRoadways);
        r->setBackground(f.Background());
        r->OnStartElement(a);
        doc.roadways().SetAt(key, r);
        found = r;
      }
      current_[eRoadways] = found;
      break;
    }
    case eRoadway: {
      auto* rs = dynamic_cast<Roadways*>(current_[eRoadways]);
      if (!rs) break;
      CString key = NameOr(a, 0);
      if (key.IsEmpty()) key = L"Roadway";
      Roadway* found = nullptr;
      if (!rs->Roadway().Lookup(key, found)) {
        found = new Roadway(rs);
        found->setType(eRoadway);
        found->OnStartElement(a);
        found->setName(key);
        rs->Roadway().SetAt(key, found);
      }
      current_[eRoadway] = found;
      break;
    }
    case eUnits: {
      LXDoc& doc = f.Document();
      if (doc.isLoadedCache() || !doc.hasCollections()) break;
      currentUnits_ = new Units;
      currentUnits_->setType(eUnits);
      doc.units().AddTail(currentUnits_);
      break;
    }
    case eImperial:
    case eMetric: {
      if (!currentUnits_) break;
      // The file's angles come in as the job's units (JobAngles), which the units say.
      if (type == eImperial) {
        auto* s = new Imperial;
        s->setType(eImperial);
        s->OnStartElement(a);
        if (s->hasValue_AngularUnit()) s->setAngularUnit(jobAngular_);
        if (s->hasValue_DirectionUnit()) s->setDirectionUnit(jobDirection_);
        currentUnits_->setSelectedUnits(s);
      } else {
        auto* s = new Metric;
        s->setType(eMetric);
        s->OnStartElement(a);
        if (s->hasValue_AngularUnit()) s->setAngularUnit(jobAngular_);
        if (s->hasValue_DirectionUnit()) s->setDirectionUnit(jobDirection_);
        currentUnits_->setSelectedUnits(s);
      }
      break;
    }
    case eApplication: {
      // A background map's maker is not the job's.
      LXDoc& doc = f.Document();
      if (f.Background() || !doc.hasCollections() || doc.application().IsEmpty()) break;
      Application* app = doc.application().GetHead();
      app->resetValue_Name();
      app->resetValue_Version();
      app->resetValue_Desc();
      app->resetValue_Manufacturer();
      app->resetValue_ManufacturerURL();
      app->resetValue_TimeStamp();
      CString v;
      if (GetAttribute(v, L"name", a)) app->setName(v);
      if (GetAttribute(v, L"version", a)) app->setVersion(v);
      if (GetAttribute(v, L"desc", a)) app->setDesc(v);
      if (GetAttribute(v, L"manufacturer", a)) app->setManufacturer(v);
      if (GetAttribute(v, L"manufacturerURL", a)) app->setManufacturerURL(v);
      if (GetAttribute(v, L"timeStamp", a)) app->setTimeStamp(v);
      break;
    }
    default:
      // Types without an action: their children are handled by their own types.
      break;
  }
}

void LandXML::EndAction(LandXMLElemType type) {
  LandXMLFactory& f = factory_;
  auto finish = [&](LandXMLElemType t) {
    if (Object* o = current_[t]) {
      f.Finish(o, t, text_.c_str());
      current_[t] = nullptr;
    }
  };
  switch (type) {
    case eP:
      if (currentP_) {
        if (text_.empty()) currentP_->OnEndElementBytes(bytes_.c_str());
        else currentP_->OnEndElement(text_.data());
        currentP_->setCache();
        currentP_ = nullptr;
      }
      break;
    case eF:
      if (currentF_) {
        if (text_.empty()) currentF_->Parse(bytes_.c_str());
        else currentF_->Parse(text_.c_str());
        currentF_ = nullptr;
      }
      break;
    case eCgPoint:
      if (auto* p = static_cast<CgPoint*>(current_[eCgPoint])) {
        f.Finish(p, eCgPoint, text_.c_str());
        if (Object* g = current_[eCgPoints]; g && Loading(g) && p->hasValue_Name()) f.FilePoint(g, p, p->getName());
        current_[eCgPoint] = nullptr;
      }
      break;
    case eCgPoints:
      // A group is finished (and so loaded) when the load ends: a later CgPoints element of
      // the same name in the file feeds the same group.
      if (auto* g = static_cast<CgPoints*>(current_[eCgPoints])) {
        if (Loading(g)) {
          g->setCount(cgPointCount_);
          if (std::find(pendingGroups_.begin(), pendingGroups_.end(), g) == pendingGroups_.end())
            pendingGroups_.push_back(g);
        }
        current_[eCgPoints] = nullptr;
      }
      break;
    case ePnts:
      if (current_[ePnts]) current_[ePnts]->setCache();
      current_[ePnts] = nullptr;
      break;
    case eFaces:
      if (current_[eFaces]) current_[eFaces]->setCache();
      current_[eFaces] = nullptr;
      break;
    case eDefinition:
      if (Object* d = current_[eDefinition]) {
        if (Loading(d)) f.Finish(d, eDefinition, text_.c_str());
        current_[eDefinition] = nullptr;
      }
      break;
    case eAlignments:
    case eAlignment:
    case eSurfaces:
    case eSurface:
    case eCoordGeom:
    case eLine:
    case eCurve:
    case eSpiral:
    case eChain:
    case eSourceData:
    case eParcels:
    case eParcel:
    case ePlanFeatures:
    case ePlanFeature:
    case eCrossSects:
    case eCrossSect:
    case eCrossSectSurf:
    case eGradeModel:
    case eGradeSurface:
    case eZones:
      // Elements found again in a second load are already loaded: they stay as they are.
      if (Object* o = current_[type]) {
        if (Loading(o)) f.Finish(o, type, text_.c_str());
        current_[type] = nullptr;
      }
      break;
    case eStart:
    case eEnd:
    case eCenter:
    case ePI:
    case eProfAlign:
    case ePVI:
    case eParaCurve:
    case eUnsymParaCurve:
    case eCircCurve: finish(type); break;
    case ePntList2D:
      if (auto* list = static_cast<PntList2D*>(current_[ePntList2D])) {
        list->OnEndElement(text_.c_str());
        list->setCache();
        current_[ePntList2D] = nullptr;
      }
      break;
    case eRoadways:
    case eRoadway:
    case eZone: current_[type] = nullptr; break;
    case eUnits: currentUnits_ = nullptr; break;
    default: break;
  }
}

}  // namespace tw::jobdata
