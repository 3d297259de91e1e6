#include "app/jobdata/AutomapLQ.h"

#include <string>

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "platform/system/Files.h"
#include "tools/base/LoadStr.h"

namespace tw::jobdata {
namespace {
AutomapSeam defaultAutomapSeam;
AutomapSeam* automapSeam = &defaultAutomapSeam;
}  // namespace
void SetAutomapSeam(AutomapSeam* seam) { automapSeam = seam ? seam : &defaultAutomapSeam; }
AutomapSeam& GetAutomapSeam() { return *automapSeam; }
}  // namespace tw::jobdata

using tw::jobdata::GetAutomapSeam;

bool AutomapFieldTextOk(const CString& text) {
  for (wchar_t c : text.str()) {
    if (c == L',' || c == L'"' || c == L'\n' || c == L'\r') return false;
  }
  return true;
}

AutomapCollectionLQ::AutomapCollectionLQ() : Object(nullptr) {}
AutomapCollectionLQ::~AutomapCollectionLQ() { DeleteAll(); }

void AutomapCollectionLQ::CacheUnload() {
  DeleteAll();
  resetCache();
}

CString AutomapCollectionLQ::StyleNameOf(const CString& code) {
  CString name;
  if (styleNames_.Lookup(code, name)) return name;
  // A neutral name of its own: two codes never share a style and no code is read as a path.
  name.Format(L"fc%d", nextStyle_++);
  styleNames_.SetAt(code, name);
  return name;
}

AutomapObjectLQ* AutomapCollectionLQ::AddCode(const CString& code) {
  if (code.IsEmpty() || !AutomapFieldTextOk(code)) return nullptr;
  AutomapObjectLQ* entry = nullptr;
  if (!Lookup(code, entry)) {
    entry = new AutomapObjectLQ();
    entry->m_list = this;
    entry->setFeature(GetAutomapSeam().AddFeature(code));
    entry->SetLine(code);
    entry->setNDCkey(GetAutomapSeam().CreateStyle(StyleNameOf(code)));
    entry->setName(code);
    SetAt(code, entry);
  }
  GetAutomapSeam().NotifyCodesChanged();
  return entry;
}

int AutomapCollectionLQ::Save(const wchar_t* path) {
  const CString target = (path && *path) ? CString(path) : path_;
  std::string bytes = header_.ToAnsi();
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    AutomapObjectLQ* entry = nullptr;
    GetNextAssoc(pos, key, entry);
    if (!entry || entry->m_exclude) continue;
    bytes += entry->getLine().ToAnsi();
    bytes += '\n';
  }
  // A temporary file renamed over the list: a failed write leaves the old list whole.
  if (target.IsEmpty() || !tw::WriteFileAtomically(target.str(), bytes)) {
    GetAutomapSeam().ShowNotice(CString(CLoadStr(27445)), CString(CLoadStr(27446)));
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------

AutomapObjectLQ::AutomapObjectLQ() = default;
AutomapObjectLQ::~AutomapObjectLQ() = default;

void AutomapObjectLQ::CacheUnload() {
  if (getNDCkey() != 0) {
    tw::jobdata::GetModelSeams().draw->DeleteByKey(getNDCkey());
    setNDCkey(0);
    resetNDC();
  }
  resetCache();
}

void AutomapObjectLQ::SetLine(const CString& text) {
  CString line = text;
  while (!line.IsEmpty() && (line.Right(1) == L"\n" || line.Right(1) == L"\r")) line = line.Left(line.GetLength() - 1);
  setLine(line);
  while (FieldCount() < 32) {
    line = getLine();
    line += L",";
    setLine(line);
  }
}

int AutomapObjectLQ::FieldCount() const {
  int commas = 0;
  const CString line = getLine();
  for (wchar_t c : line.str()) commas += c == L',';
  return commas + 1;
}

int AutomapObjectLQ::FieldStart(int n) const {
  const CString text = getLine();
  const std::wstring& line = text.str();
  int field = 1;
  for (size_t i = 0; i < line.size() && field < n; ++i) {
    if (line[i] == L',') {
      ++field;
      if (field == n) return static_cast<int>(i + 1);
    }
  }
  return n <= 1 ? 0 : static_cast<int>(line.size());
}

CString AutomapObjectLQ::Field(int n) const {
  const CString line = getLine();
  const int start = FieldStart(n);
  const int end = line.Find(L',', start);
  return end < 0 ? line.Mid(start) : line.Mid(start, end - start);
}

void AutomapObjectLQ::ReplaceField(int n, const CString& text) {
  const CString line = getLine();
  const int start = FieldStart(n);
  const CString left = line.Left(start);
  const int comma = line.Find(L',', start);
  const CString right = comma < 0 ? CString() : line.Mid(comma);
  setLine(left + text + right);
}

void AutomapObjectLQ::SetFieldInt(int n, int value) {
  CString text;
  text.Format(L"%d", value);
  ReplaceField(n, text);
}

void AutomapObjectLQ::SetFieldFloat(int n, float value) {
  CString text;
  text.Format(L"%f", static_cast<double>(value));
  ReplaceField(n, text);
}

int AutomapObjectLQ::SaveList() {
  AutomapCollectionLQ* list = m_list ? m_list : &theLXDoc().automap();
  return list->Save();
}

int AutomapObjectLQ::SetDescText(const CString& text) {
  if (!AutomapFieldTextOk(text)) return 0;
  ReplaceField(2, text);
  return SaveList();
}

int AutomapObjectLQ::SetLineLayer(const CString& text) {
  if (!AutomapFieldTextOk(text)) return 0;
  ReplaceField(13, text);
  return SaveList();
}

int AutomapObjectLQ::SetSymbolSize(float size) {
  if (size < 0.0f || size > 9.99f) return 0;
  SetFieldFloat(22, size);
  return SaveList();
}

int AutomapObjectLQ::SetSymbol(int index) {
  if (index < 0 || index > 26) index = 10;
  SetFieldInt(21, index);
  return SaveList();
}

int AutomapObjectLQ::SetSymbolColour(unsigned index) {
  if (index > 255) return 0;
  SetFieldInt(23, static_cast<int>(index));
  return SaveList();
}

int AutomapObjectLQ::SetLineColour(unsigned index) {
  if (index > 255) return 0;
  SetFieldInt(15, static_cast<int>(index));
  return SaveList();
}

int AutomapObjectLQ::SetConnect(int flag) {
  SetFieldInt(12, flag ? 1 : 0);
  return SaveList();
}

int AutomapObjectLQ::SetSurfaceFlag(int flag) {
  SetFieldInt(24, flag ? 1 : 0);
  return SaveList();
}
