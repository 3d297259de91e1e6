/*
 * Turns a comma-separated code list into feature records and keeps its lines for writing back.
 * OnOpenDocument empties the process-wide list, files a default record, then takes the entry lines
 * through FillFromLine and AddFeature; a line that passes goes to m_entries and the job document's
 * collection, one that fails to m_skipped and the same collection. The records live in the
 * process-wide list and the entries merely point at them. Save builds the file from the stored
 * lines, not from the records, so columns that are not read here are written back as well.
 */
#include "app/rawdata/EdFcfDoc.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/rawdata/CsvText.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "tools/base/FeatureCodeFile.h"

using namespace tw::rawdata;

namespace {

// A new list in the job document's automap collection: the header line (with its line end)
// and the file's path.
void BeginModelList(const CString& header, const CString& path) {
  AutomapCollectionLQ& list = theLXDoc().automap();
  list.DeleteAll();
  list.SetHeader(header);
  list.SetPath(path);
}

// N is deduced from the array, so the limit follows the record's own field; strictly less leaves
// room for the terminating null.
template <std::size_t N>
bool FitsField(const CString& text, const wchar_t (&)[N]) {
  return static_cast<std::size_t>(text.GetLength()) < N;
}

// Cuts at N - 1 characters and terminates, so a field of 8 takes the first 7 of a longer text.
template <std::size_t N>
void CopyText(wchar_t (&field)[N], const CString& text) {
  const std::size_t n = std::min<std::size_t>(N - 1, static_cast<std::size_t>(text.GetLength()));
  std::wmemcpy(field, text.GetString(), n);
  field[n] = 0;
}

bool AllDigits(const CString& code) {
  if (code.IsEmpty()) return false;
  for (int i = 0; i < code.GetLength(); ++i)
    if (!std::iswdigit(code[i])) return false;
  return true;
}

// The key the list is sorted by: numbers by value before codes, codes without letter case.
bool Before(const FEATURE_CONTROL* a, const FEATURE_CONTROL* b) {
  // A featNum beginning with 0 marks a record sorted by its code: "0" is what AddFeature stores
  // for a code, and 007 counts as a code too. So 9 comes before 10, and both come before A1.
  const bool an = AllDigits(CString(a->featNum)) && a->featNum[0] != L'0';
  const bool bn = AllDigits(CString(b->featNum)) && b->featNum[0] != L'0';
  if (an != bn) return an;
  if (an) return std::wcstol(a->featNum, nullptr, 10) < std::wcstol(b->featNum, nullptr, 10);
  for (const wchar_t *x = a->code, *y = b->code;; ++x, ++y) {
    const wint_t cx = std::towupper(*x), cy = std::towupper(*y);
    // Ends at the first difference or, for equal texts, at the shared terminator, where the answer
    // is false as a strict order needs.
    if (cx != cy || !*x) return cx < cy;
  }
}

}  // namespace

CEdFcfDoc::~CEdFcfDoc() = default;

bool CEdFcfDoc::IsValidCode(const CString& code) {
  if (code.IsEmpty()) return false;
  for (int i = 0; i < code.GetLength(); ++i)
    if (code[i] == L',' || code[i] == L'"' || code[i] < 0x20) return false;
  return true;
}

// A line of 3 fields gets 29 commas; one with 32 or more stays as it is.
CString CEdFcfDoc::PadLine(const CString& line) {
  std::vector<CString> fields = SplitCsvLine(line);
  CString out = line;
  for (int n = static_cast<int>(fields.size()); n < kAutomapFields; ++n) out += L",";
  return out;
}

// The entries point at records of the process-wide list, so they go before fcf_done empties it.
// The default record is in that list too, which is why m_default is only forgotten here and not
// deleted.
void CEdFcfDoc::Close() {
  m_entries.clear();
  m_skipped.clear();
  m_header.Empty();
  m_path.Empty();
  fcf_done();
  m_default = nullptr;
}

int CEdFcfDoc::OnOpenDocument(const CString& path) {
  Close();
  // The default feature: the first record, the fall-back of every look-up.
  m_default = new FEATURE_CONTROL();
  CopyText(m_default->featNum, L"0");
  m_default->connect = L'n';
  m_default->l3Real1 = 1.0f;
  m_default->l4Real = 0.5f;
  m_default->l6Real1 = 1.0f;
  fcf_insertFeat(nullptr, m_default);
  m_path = path;

  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  if (!in) {
    // The job's list starts empty: nothing of an earlier job's list stays behind.
    BeginModelList(CString(), path);
    return 0;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const CString text = DecodeText(buffer.str());
  std::vector<CString> lines;
  std::wstring current;
  const std::wstring all = text.str();
  std::size_t pos = 0;
  bool firstLine = true;
  // The <= gives an empty text one pass, and a text that ends in a line end one more pass with an
  // empty line, which is dropped below.
  while (pos <= all.size()) {
    std::size_t end = all.find(L'\n', pos);
    const bool last = end == std::wstring::npos;
    std::wstring line = all.substr(pos, last ? std::wstring::npos : end - pos);
    if (firstLine) {
      // The header keeps its line end, CR included, because Save writes it back as stored; entry
      // lines lose theirs.
      m_header = CString((line + (last ? L"" : L"\n")).c_str());
      firstLine = false;
    } else {
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      if (!line.empty()) lines.emplace_back(line.c_str());
    }
    if (last) break;
    pos = end + 1;
  }
  BeginModelList(m_header, path);
  for (const CString& line : lines) {
    CString code;
    std::vector<CString> fields;
    auto skip = [&] {
      m_skipped.push_back(line);
      theLXDoc().automap().KeepLine(line);
    };
    if (!FillFromLine(line, code, fields)) {
      skip();
      continue;
    }
    FEATURE_CONTROL* feat = fcf_findFeatNotDefault(code.GetString());
    if (feat && feat != m_default) {  // a second line for a code: kept for the save only
      skip();
      continue;
    }
    feat = AddFeature(code);
    if (!feat) {
      skip();
      continue;
    }
    // column counts from 1, hence the - 1 below; a line too short for the column gives the
    // fallback.
    auto num = [&](int column, double fallback) {
      double v = fallback;
      if (column <= static_cast<int>(fields.size())) ParseNumber(fields[column - 1], v);
      return v;
    };
    auto str = [&](int column) { return column <= static_cast<int>(fields.size()) ? fields[column - 1] : CString(); };
    CopyText(feat->desc, str(2));
    const bool connects = num(12, 0) == 1;
    feat->connect = connects ? L'y' : L'n';
    CopyText(feat->lineLayer, str(13));
    feat->color = static_cast<short>(num(15, 0));
    // An entry that does not connect gets 0 whatever column 17 holds.
    feat->smoothCurve = connects && num(17, 0) != 1 ? 1 : 0;
    const double symbol = num(21, 0);
    // 26 stays 26, while 27 and -1 both become 10.
    feat->symbolIndex = static_cast<short>(symbol >= 0 && symbol <= 26 ? symbol : 10);  // 10: the "[]" glyph
    feat->symbolSize = static_cast<float>(std::clamp(num(22, 0.5), 0.0, 9.99));
    feat->pntColor = static_cast<short>(num(23, 0));
    feat->surfaceFlag = num(24, 0) != 0 ? 1 : 0;
    feat->displayed = 1;
    const CString padded = PadLine(line);
    m_entries.push_back(Entry{code, padded, feat});
    theLXDoc().automap().AddEntry(code, padded, feat);
  }
  return 1;
}

// Decides whether a line can be taken whole, before any record is made for it. On false, code and
// fields may already be filled and must not be used. Since the text lengths are checked here, the
// description and layer copied afterwards are not cut.
bool CEdFcfDoc::FillFromLine(const CString& line, CString& code, std::vector<CString>& fields) const {
  if (line.GetLength() > kAutomapMaxLine) return false;
  // A quote that never closes leaves the columns unknown (and the line padded for the save
  // would read as another code).
  bool closed = true;
  fields = SplitCsvLine(line, L',', &closed);
  if (!closed) return false;
  code = fields.empty() ? CString() : fields[0];
  if (!IsValidCode(code)) return false;
  FEATURE_CONTROL probe;
  if (!FitsField(code, probe.code)) return false;
  if (fields.size() >= 2 && !FitsField(fields[1], probe.desc)) return false;
  if (fields.size() >= 13 && !FitsField(fields[12], probe.lineLayer)) return false;
  for (int column : {12, 15, 17, 21, 22, 23, 24}) {
    if (column > static_cast<int>(fields.size()) || fields[column - 1].Trim().IsEmpty()) continue;
    double v = 0;
    // The limit keeps the later casts to short in range: 32767 passes and 32768 refuses the line.
    // A blank or absent column is passed over above.
    if (!ParseNumber(fields[column - 1], v) || std::abs(v) > 32767) return false;
  }
  return true;
}

FEATURE_CONTROL* CEdFcfDoc::AddFeature(const CString& code) {
  if (!IsValidCode(code)) return nullptr;
  FEATURE_CONTROL probe;
  if (!FitsField(code, probe.code)) return nullptr;
  // The look-up can answer the first record, the default one, which is no match for the code.
  if (FEATURE_CONTROL* existing = fcf_findFeatNotDefault(code.GetString()); existing && existing != fcf_getFirstFeat())
    return existing;
  auto* feat = new FEATURE_CONTROL();
  CopyText(feat->code, code);
  // Up to four digits make a number: 1234 is stored as one, 12345 is sorted as a code.
  if (AllDigits(code) && code.GetLength() < 5) CopyText(feat->featNum, code);
  else CopyText(feat->featNum, L"0");
  feat->connect = L'n';
  feat->l3Real1 = 1.0f;
  feat->l4Real = 0.5f;
  feat->l6Real1 = 1.0f;
  // Filed in its place, so the list stays sorted with the default record first (the list's own
  // insert keeps its ends right).
  FEATURE_CONTROL* after = fcf_getFirstFeat();
  // Stops at the first record that does not sort before the new one: with 2 and 10 in the list, 5
  // stops at 10 and goes in after 2.
  for (FEATURE_CONTROL* f = after ? after->next : nullptr; f && Before(f, feat); f = f->next) after = f;
  fcf_insertFeat(after, feat);
  return feat;
}

void CEdFcfDoc::AddEntry(const CString& code, const CString& line, FEATURE_CONTROL* feature) {
  for (const Entry& e : m_entries)
    if (e.code.CompareNoCase(code) == 0) return;
  m_entries.push_back(Entry{code, PadLine(line), feature});
}

bool CEdFcfDoc::Save(const CString& path) const {
  std::string bytes = EncodeText(m_header.IsEmpty() ? CString(L"KEY\n") : m_header);
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  // Entries go out in the order they were filed and the skipped lines after them, so a skipped
  // line moves to the end of the file.
  for (const Entry& e : m_entries) bytes += EncodeText(e.line) + "\n";
  for (const CString& line : m_skipped) bytes += EncodeText(line) + "\n";
  const std::string host = tw::HostPath(path.str());
  if (host.empty()) return false;
  const std::string temp = host + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  // The block above has closed the stream, so the temporary file is complete before it takes the
  // old one's place.
  if (std::rename(temp.c_str(), host.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
