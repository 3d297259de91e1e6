/*
 * Reads a feature-code text file into one process-wide doubly linked list, serves look-ups and
 * edits on it, and writes it back as text. A load cuts the text into lines, gathers six or seven
 * into a record, scans them field by field into a new feature and links it at the end. Writing
 * goes the other way and quotes or replaces characters that would break that scan. The list owns
 * its features, so loading another file or calling fcf_done leaves earlier pointers dangling.
 * Splitting a point description uses none of this shared state.
 */
#include "tools/base/FeatureCodeFile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/base/FileUtils.h"
#include "tools/base/TextUtils.h"
#include "tools/calc/CalcHooks.h"

namespace {

struct FeatureList {
  FEATURE_CONTROL* first = nullptr;
  FEATURE_CONTROL* last = nullptr;
  int count = 0;
  CString lastError;
};

FeatureList& F() {
  static FeatureList list;
  return list;
}

constexpr std::size_t kHeaderLimit = 79;
constexpr std::size_t kLineLimitV1 = 79;
constexpr std::size_t kLineLimitV2 = 133;
constexpr std::size_t kDescKept = 17;

// The carriage return counts as a blank, so one left in front of a line feed ends a token instead
// of joining it.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; }

// Cuts silently at N - 1 characters and always terminates, so callers that must refuse a long text
// check its length first.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::wstring_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::wmemcpy(field, text.data(), n);
  field[n] = 0;
}

// ---- reading lines of the file ----

class LineReader {
 public:
  explicit LineReader(std::wstring text) : text_(std::move(text)) {}
  // The next line without its line feed; false at the end of the file.
  bool Next(std::wstring& line) {
    // A line feed at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and
    // an empty one.
    if (pos_ >= text_.size()) return false;
    const std::size_t lf = text_.find(L'\n', pos_);
    const std::size_t end = lf == std::wstring::npos ? text_.size() : lf;
    line.assign(text_, pos_, end - pos_);
    pos_ = lf == std::wstring::npos ? text_.size() : lf + 1;
    return true;
  }
  void Rewind() { pos_ = 0; }

 private:
  std::wstring text_;
  std::size_t pos_ = 0;
};

// ---- reading the fields of a line, as the format's scan of it does ----

class FieldScanner {
 public:
  explicit FieldScanner(std::wstring_view line) : s_(line) {}

  // A text token of at most capacity - 1 characters. An over-long token fails the line and
  // sets tooLong.
  template <std::size_t N>
  bool Text(wchar_t (&field)[N]) {
    std::wstring token;
    if (!Token(token)) return false;
    if (token.size() > N - 1) {
      tooLong = true;
      return false;
    }
    CopyField(field, token);
    ++count;
    return true;
  }

  // Takes one character and needs no blank after it: "yROAD" gives y here and ROAD to the next
  // Text.
  bool Char(wchar_t& c) {
    SkipSpace();
    if (at_ >= s_.size()) return false;
    c = s_[at_++];
    ++count;
    return true;
  }

  bool Real(float& value) {
    SkipSpace();
    std::size_t used = 0;
    const double v = str_readDouble(s_.substr(at_), &used);
    if (used == 0) return false;
    at_ += used;
    value = static_cast<float>(v);
    ++count;
    return true;
  }

  // A decimal integer; one that a 16-bit field cannot hold fails the line.
  bool Short(short& value) {
    SkipSpace();
    std::size_t k = at_;
    if (k < s_.size() && (s_[k] == L'+' || s_[k] == L'-')) ++k;
    // A sign alone is no number, since k then equals digits. Reading stops at the first other
    // character, so "12.5" gives 12 and leaves ".5" for the next field.
    const std::size_t digits = k;
    while (k < s_.size() && s_[k] >= L'0' && s_[k] <= L'9') ++k;
    if (k == digits) return false;
    const long v = tatol(std::wstring(s_.substr(at_, k - at_)).c_str());
    if (v < SHRT_MIN || v > SHRT_MAX) {
      tooLong = true;
      return false;
    }
    value = static_cast<short>(v);
    at_ = k;
    ++count;
    return true;
  }

  // Number of fields converted so far. Callers chain the reads with &&, so the chain stops at the
  // first bad field and count tells how far it came. tooLong then separates a value that does not
  // fit from one that is merely absent.
  int count = 0;
  bool tooLong = false;

 private:
  void SkipSpace() {
    while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
  }

  bool Token(std::wstring& token) {
    SkipSpace();
    if (at_ >= s_.size()) return false;
    // A failed Quoted has not moved at_, so the same characters are read again as a plain token,
    // quotes kept: "12"pipe stays "12"pipe.
    if (s_[at_] == L'"' && Quoted(token)) return true;
    const std::size_t start = at_;
    while (at_ < s_.size() && !IsSpace(s_[at_])) ++at_;
    token.assign(s_.substr(start, at_ - start));
    return true;
  }

  // "..." with "" for a quote inside, ended by a blank or the line end.
  bool Quoted(std::wstring& token) {
    std::wstring out;
    // Traced with "2"" pipe": the 2 is copied, the doubled quote adds one quote and skips its
    // partner, and the last quote, standing before the line end, closes the token as 2" pipe.
    for (std::size_t k = at_ + 1; k < s_.size(); ++k) {
      if (s_[k] != L'"') {
        out += s_[k];
      } else if (k + 1 < s_.size() && s_[k + 1] == L'"') {
        out += L'"';
        ++k;
      } else if (k + 1 == s_.size() || IsSpace(s_[k + 1])) {
        at_ = k + 1;
        token = std::move(out);
        return true;
      } else {
        return false;
      }
    }
    return false;
  }

  std::wstring_view s_;
  std::size_t at_ = 0;
};

// ---- writing ----

std::wstring Clean(const wchar_t* text) {
  std::wstring s = text ? text : L"";
  // A line feed inside a text would split the record into more lines than the reader counts, so
  // control characters become blanks. A tab may stay, as TokenOut quotes it.
  for (wchar_t& c : s)
    if (c < 0x20 && c != L'\t') c = L' ';
  return s;
}

// A text as one token: quoted when the plain form could not carry it back. An empty last
// token of a line whose last field may be absent stays empty.
std::wstring TokenOut(const wchar_t* field, bool mayBeAbsent = false) {
  const std::wstring s = Clean(field);
  // Only a quote in front forces quoting, because the scanner looks for one at the start of a
  // token: 2" stays as it is, while "2 becomes """2".
  const bool plain = !s.empty() && s[0] != L'"' && s.find_first_of(L" \t") == std::wstring::npos;
  if (plain || (s.empty() && mayBeAbsent)) return s;
  std::wstring out = L"\"";
  for (wchar_t c : s) {
    if (c == L'"') out += L'"';
    out += c;
  }
  out += L'"';
  return out;
}

// One decimal, as the format writes reals. A value too large for that to fit the line (1e38
// would take 39 digits, and a line holds 133 characters) is written in the shortest form that
// reads back as the same value, with an exponent, which the reader takes as well.
std::wstring RealOut(float value) {
  char buffer[64];
  // Below 1e9 only one decimal survives: 1.26 is stored as 1.3. The other branch passes the float
  // uncast, because as a double its shortest form could need more digits.
  const auto r = std::fabs(value) < 1e9f ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                                         std::chars_format::fixed, 1)
                                         : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::wstring(buffer, r.ptr);
}

std::wstring IntOut(short value) { return std::to_wstring(static_cast<int>(value)); }

// The order of the tokens must match ParseRecord. mayBeAbsent is passed just for code, l4Text3 and
// l5Text2, the last tokens ParseRecord can do without; an empty token left out elsewhere would
// shift the fields after it.
void WriteFeature(std::wstring& out, const FEATURE_CONTROL& f) {
  const wchar_t sp = L' ';
  out += TokenOut(f.featNum) + sp + TokenOut(f.code, true) + L'\n';
  out += Clean(f.desc) + L'\n';
  out += TokenOut(f.l3Text) + sp + RealOut(f.l3Real1) + sp + IntOut(f.l3Int1) + sp + IntOut(f.l3Int2) + sp +
         RealOut(f.l3Real2) + sp + RealOut(f.l3Real3) + L'\n';
  out += TokenOut(f.l4Text) + sp + RealOut(f.l4Real) + sp + IntOut(f.pntColor) + sp + IntOut(f.l4Int2) + sp +
         TokenOut(f.l4Text2) + sp + TokenOut(f.l4Text3, true) + L'\n';
  // An unset flag would write a zero character that no reader takes back.
  const wchar_t connect = (f.connect == 0 || IsSpace(f.connect) || f.connect < 0x20) ? L'n' : f.connect;
  out += std::wstring(1, connect) + sp + TokenOut(f.lineLayer) + sp + IntOut(f.color) + sp + IntOut(f.l5Int2) + sp +
         TokenOut(f.l5Text2, true) + L'\n';
  out += TokenOut(f.l6Text) + sp + RealOut(f.l6Real1) + sp + IntOut(f.l6Int1) + sp + IntOut(f.l6Int2) + sp +
         TokenOut(f.l6Text2) + sp + TokenOut(f.l6Text3) + sp + RealOut(f.l6Real2) + sp + RealOut(f.l6Real3) + sp +
         RealOut(f.l6Real4) + L'\n';
  out += Clean(f.l7Text) + L'\n';
}

// ---- the list ----

void Append(FEATURE_CONTROL* f) {
  FeatureList& l = F();
  f->next = nullptr;
  f->prev = l.last;
  if (l.last) l.last->next = f;
  else l.first = f;
  l.last = f;
  ++l.count;
}

// Always answers 0, so Load can return the result directly. It calls proc_box(0, nullptr) itself
// because Load's own closing call is then not reached.
int FormatError(const std::wstring& firstLine, const std::wstring& line) {
  proc_box(0, nullptr);
  const CString title = CString(L"Feature File error in feature; ") + firstLine.c_str();
  const CString message = CString(L"Line:  ") + line.c_str();
  F().lastError = title + L"\n" + message;
  err_box(title, message, CString());
  return 0;
}

bool IsEofLine(const std::wstring& line) {
  std::wstring_view s(line);
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s.size() == 3 && tstricmp(std::wstring(s).c_str(), L"eof") == 0;
}

// "FCF Version %s" on the first line; the version token, or false.
bool ReadHeader(const std::wstring& line, std::wstring& version) {
  // Letter case counts, but the blanks are optional: "FCFVersion 2.0" also gives "2.0". version is
  // written only on success, so Load otherwise keeps its preset "1.0".
  if (line.size() > kHeaderLimit || line.compare(0, 3, L"FCF") != 0) return false;
  std::size_t k = 3;
  while (k < line.size() && IsSpace(line[k])) ++k;
  if (line.compare(k, 7, L"Version") != 0) return false;
  k += 7;
  while (k < line.size() && IsSpace(line[k])) ++k;
  const std::size_t start = k;
  while (k < line.size() && !IsSpace(line[k])) ++k;
  if (k == start) return false;
  version = line.substr(start, k - start);
  return true;
}

// Fills f from the record's lines; the offending line's index, or -1 when all are good.
int ParseRecord(const std::vector<std::wstring>& lines, bool v2, FEATURE_CONTROL& f) {
  {
    // A blank line is accepted and leaves number and code empty. The code is tried only after a
    // number was read, and a number of five or more characters fails the record.
    FieldScanner s(lines[0]);
    if (!s.Text(f.featNum) && s.tooLong) return 0;
    if (s.count == 1 && !s.Text(f.code) && s.tooLong) return 0;
  }
  CopyField(f.desc, std::wstring_view(lines[1]).substr(0, kDescKept));
  {
    FieldScanner s(lines[2]);
    s.Text(f.l3Text) && s.Real(f.l3Real1) && s.Short(f.l3Int1) && s.Short(f.l3Int2) && s.Real(f.l3Real2) &&
        s.Real(f.l3Real3);
    if (s.count != 6) return 2;
  }
  {
    FieldScanner s(lines[3]);
    s.Text(f.l4Text) && s.Real(f.l4Real) && s.Short(f.pntColor) && s.Short(f.l4Int2) && s.Text(f.l4Text2) &&
        s.Text(f.l4Text3);
    // The sixth token may be absent. An over-long one also leaves count at 5, so tooLong has to be
    // tested as well.
    if (s.count < 5 || s.tooLong) return 3;
  }
  {
    FieldScanner s(lines[4]);
    s.Char(f.connect) && s.Text(f.lineLayer) && s.Short(f.color) && s.Short(f.l5Int2) && s.Text(f.l5Text2);
    if (s.count < 4 || s.tooLong) return 4;
  }
  {
    FieldScanner s(lines[5]);
    s.Text(f.l6Text) && s.Real(f.l6Real1) && s.Short(f.l6Int1) && s.Short(f.l6Int2) && s.Text(f.l6Text2) &&
        s.Text(f.l6Text3) && s.Real(f.l6Real2) && s.Real(f.l6Real3) && s.Real(f.l6Real4);
    if (s.count != 9) return 5;
  }
  if (v2) CopyField(f.l7Text, lines[6]);
  return -1;
}

int Load(LineReader& in) {
  FeatureList& l = F();
  std::wstring first;
  std::wstring version = L"1.0";
  const bool hasFirst = in.Next(first);
  // Without a header the first line already belongs to a feature and must be read again.
  if (!hasFirst || !ReadHeader(first, version)) in.Rewind();
  // Versions are compared as text, not as numbers: "1.1" and "2.0" select the seven-line form,
  // "1.0" and "0.9" the older one.
  const bool v2 = tstricmp(version.c_str(), L"1.0") > 0;
  const int perRecord = v2 ? 7 : 6;
  const std::size_t limit = v2 ? kLineLimitV2 : kLineLimitV1;

  for (;;) {
    proc_box(1, L"Reading .FCF file");
    std::vector<std::wstring> lines(7);
    int got = 0;
    for (; got < perRecord; ++got) {
      if (!in.Next(lines[got])) break;
      if (lines[got].size() > limit) return FormatError(lines[0], lines[got]);
      // An "eof" line counts only where a record would start; the newer form would read it as an
      // ordinary first line.
      if (!v2 && got == 0 && IsEofLine(lines[0])) {
        proc_box(0, nullptr);
        return l.count;
      }
    }
    if (got < perRecord) {
      if (v2 && got == 0) break;
      // A newer file may end without its seventh line, which then counts as empty; the first six
      // are required.
      if (v2 && got == 6) {
        lines[6].clear();
      } else {
        // The file ends inside a record (or, in the older form, without its "eof" line).
        return FormatError(lines[0], std::wstring());
      }
    }
    FEATURE_CONTROL* f = new (std::nothrow) FEATURE_CONTROL();
    if (f == nullptr) {
      proc_box(0, nullptr);
      return -l.count;
    }
    const int bad = ParseRecord(lines, v2, *f);
    if (bad >= 0) {
      // The feature is not in the list yet, so nothing else would free it.
      delete f;
      return FormatError(lines[0], lines[static_cast<std::size_t>(bad)]);
    }
    Append(f);
  }
  proc_box(0, nullptr);
  return l.count;
}

}  // namespace

int fcf_load(LPCTSTR path) {
  if (path == nullptr || *path == 0) return 0;
  fcf_done();
  FeatureList& l = F();
  l.lastError.Empty();
  std::wstring text;
  if (!file_readWideText(path, text)) {
    l.lastError = CString(L"Cannot read ") + path;
    return 0;
  }
  LineReader in(std::move(text));
  l.count = Load(in);
  return l.count;
}

int fcf_numFeats() { return F().count; }

FEATURE_CONTROL* fcf_findFeatNotDefault(LPCTSTR code) {
  FeatureList& l = F();
  if (code == nullptr || *code == 0) return l.first;
  // The search runs from the front, so of several features with the same code, such as two
  // inserted ones still called NEW, the first in list order is found.
  for (FEATURE_CONTROL* f = l.first; f != nullptr; f = f->next)
    if (tstricmp(f->code, code) == 0) return f;
  return nullptr;
}

FEATURE_CONTROL* fcf_findFeat(LPCTSTR code) {
  FEATURE_CONTROL* f = fcf_findFeatNotDefault(code);
  return f != nullptr ? f : F().first;
}

FEATURE_CONTROL* fcf_getFirstFeat() { return F().first; }

FEATURE_CONTROL* fcf_insertFeat(FEATURE_CONTROL* after, FEATURE_CONTROL* feat) {
  FeatureList& l = F();
  if (feat == nullptr) {
    feat = new (std::nothrow) FEATURE_CONTROL();
    if (feat == nullptr) {
      err_box(CString(L"Unable to Allocate More Memory"), CString(L"For Insertion"), CString());
      return after;
    }
    // The copy also takes next and prev from after; the linking below overwrites both.
    if (after != nullptr) *feat = *after;
    CopyField(feat->featNum, L"0");
    CopyField(feat->code, L"NEW");
    feat->desc[0] = 0;
    feat->l3Real1 = 1.0f;
    feat->l4Real = 0.5f;
    feat->l6Real1 = 1.0f;
    feat->appInt[5] = 1;
    feat->appInt[6] = 1;
  }
  // feat must not be linked already. after->next is read before it is overwritten, or the rest of
  // the list would be lost. The else branches keep first and last right at the ends.
  if (after != nullptr) {
    feat->prev = after;
    feat->next = after->next;
    if (after->next) after->next->prev = feat;
    else l.last = feat;
    after->next = feat;
  } else {
    feat->prev = nullptr;
    feat->next = l.first;
    if (l.first) l.first->prev = feat;
    else l.last = feat;
    l.first = feat;
  }
  ++l.count;
  return feat;
}

FEATURE_CONTROL* fcf_delFeat(FEATURE_CONTROL* feat) {
  if (feat == nullptr) return nullptr;
  FeatureList& l = F();
  // Chosen before the delete, while the links can still be read. Deleting the sole feature answers
  // null.
  FEATURE_CONTROL* answer = feat->next != nullptr ? feat->next : feat->prev;
  if (feat->prev) feat->prev->next = feat->next;
  else l.first = feat->next;
  if (feat->next) feat->next->prev = feat->prev;
  else l.last = feat->prev;
  delete feat;
  --l.count;
  return answer;
}

int fcf_writefcf(LPCTSTR path) {
  FeatureList& l = F();
  if (path == nullptr || *path == 0 || l.first == nullptr) return 0;
  // The newer form is written whatever form was loaded, so no "eof" line is added.
  std::wstring out = std::wstring(L"FCF Version ") + FCF_VERSION + L"\n";
  for (const FEATURE_CONTROL* f = l.first; f != nullptr; f = f->next) WriteFeature(out, *f);
  return file_writeWideText(path, out);
}

void fcf_done() {
  FeatureList& l = F();
  // next is saved first because f cannot be read after the delete. lastError is left as it is.
  for (FEATURE_CONTROL* f = l.first; f != nullptr;) {
    FEATURE_CONTROL* next = f->next;
    delete f;
    f = next;
  }
  l.first = l.last = nullptr;
  l.count = 0;
}

CString fcf_lastError() { return F().lastError; }

void fcode_brkDesc(LPCTSTR desc, wchar_t codeSep, wchar_t numSep, CString* code, int* number, CString* rest) {
  const wchar_t s = codeSep != 0 ? codeSep : L':';
  const wchar_t t = numSep != 0 ? numSep : L'~';
  std::wstring copy = desc ? desc : L"";
  if (copy.size() > 79) copy.resize(79);
  std::wstring codeOut;
  std::wstring restOut;
  int numberOut = 0;
  // Traced with "TREE~5:oak": sep is 6, part is "TREE~5" and num is 4, giving "TREE", 5 and "oak".
  // Only the first separator splits, so "A:b:c" leaves "b:c". With no separator, or one in front,
  // the whole text becomes the rest.
  const std::size_t sep = copy.find(s);
  if (sep == 0 || sep == std::wstring::npos) {
    restOut = copy;
  } else {
    const std::wstring part = copy.substr(0, sep);
    restOut = copy.substr(sep + 1);
    const std::size_t num = part.find(t);
    if (num == std::wstring::npos) {
      codeOut = part;
    } else {
      codeOut = part.substr(0, num);
      numberOut = tatoi(part.c_str() + num + 1);
    }
  }
  if (code) *code = CString(codeOut);
  if (number) *number = numberOut;
  if (rest) *rest = CString(restOut);
}
