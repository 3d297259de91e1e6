/*
 * Keeps the feature codes as comma-separated lines, edits single fields in place and writes the
 * whole list back to its file. AddEntry files an entry under its code and gets it a style through
 * the replaceable seam. A setter that passes its value on to the feature record or the style does
 * so before it writes the field, and every setter ends in SaveList, which saves through the owning
 * list. Only the line text reaches the file, so a change to a record is lost unless the matching
 * field is written too. Field numbers count from 1.
 */
#include "app/jobdata/AutomapLQ.h"

#include <cwchar>
#include <string>

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/shell/LindquayDoc.h"
#include "platform/system/Files.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/LoadStr.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {
namespace {
AutomapSeam defaultAutomapSeam;
AutomapSeam* automapSeam = &defaultAutomapSeam;
const bool automapDeclared = tw::DeclareSeams({"jobdata::AutomapSeam"});
}  // namespace
// When MarkSeam returns false the default seam goes back in, whatever was installed before.
void SetAutomapSeam(AutomapSeam* seam) {
  automapSeam = tw::MarkSeam("jobdata::AutomapSeam", seam) ? seam : &defaultAutomapSeam;
}
AutomapSeam& GetAutomapSeam() { return *automapSeam; }
}  // namespace tw::jobdata

using tw::jobdata::GetAutomapSeam;

// Double quotes are refused along with commas because the field search splits at every comma and
// knows no quoting. An empty text passes, so callers that need a code test for emptiness
// themselves.
bool AutomapFieldTextOk(const CString& text) {
  for (wchar_t c : text.str()) {
    if (c == L',' || c == L'"' || c == L'\n' || c == L'\r') return false;
  }
  return true;
}

AutomapCollectionLQ::AutomapCollectionLQ() : Object(nullptr) {}
AutomapCollectionLQ::~AutomapCollectionLQ() { DeleteAll(); }

// The style names and their counter survive, so a code loaded again gets the style name it had
// before.
void AutomapCollectionLQ::CacheUnload() {
  DeleteAll();
  resetCache();
}

// The first code asked for gets fc1 and the next new one fc2; asking again for the first finds fc1
// in the map and leaves the counter alone.
CString AutomapCollectionLQ::StyleNameOf(const CString& code) {
  CString name;
  if (styleNames_.Lookup(code, name)) return name;
  // A neutral name of its own: two codes never share a style and no code is read as a path.
  name.Format(L"fc%d", nextStyle_++);
  styleNames_.SetAt(code, name);
  return name;
}

AutomapObjectLQ* AutomapCollectionLQ::AddEntry(const CString& code, const CString& line, FEATURE_CONTROL* feature) {
  if (code.IsEmpty() || !AutomapFieldTextOk(code)) return nullptr;
  AutomapObjectLQ* entry = nullptr;
  // An entry already filed is returned unchanged; the line and feature passed in are then ignored.
  if (Lookup(code, entry)) return entry;
  entry = new AutomapObjectLQ();
  entry->m_list = this;
  entry->setFeature(feature);
  entry->SetLine(line);
  // The style has to exist before the record can take its key and before ApplyStyle can address
  // it. An entry without a record still gets a style, but nothing is put on it here.
  entry->setNDCkey(GetAutomapSeam().CreateStyle(StyleNameOf(code)));
  if (feature) {
    feature->styleKey = entry->getNDCkey();
    GetAutomapSeam().ApplyStyle(entry->getNDCkey(), *feature);
  }
  entry->setName(code);
  SetAt(code, entry);
  return entry;
}

AutomapObjectLQ* AutomapCollectionLQ::AddCode(const CString& code) {
  if (code.IsEmpty() || !AutomapFieldTextOk(code)) return nullptr;
  AutomapObjectLQ* entry = nullptr;
  // The record is requested only for a code not yet filed. The code alone serves as the line, and
  // SetLine pads it: a bare code is one field, so 31 commas follow it.
  if (!Lookup(code, entry)) entry = AddEntry(code, code, GetAutomapSeam().AddFeature(code));
  GetAutomapSeam().NotifyCodesChanged();
  return entry;
}

int AutomapCollectionLQ::Save(const wchar_t* path) {
  // A null or empty path means the list's own path. A stored header is written as it stands and
  // must bring its own line end; only the default header gets one added here.
  const CString target = (path && *path) ? CString(path) : path_;
  // A list that had no file yet gets the header a new job's list starts with.
  std::string bytes = header_.IsEmpty() ? std::string(CLindquayDoc::AutomapHeader()) + "\n" : header_.ToAnsi();
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    AutomapObjectLQ* entry = nullptr;
    GetNextAssoc(pos, key, entry);
    // An excluded entry stays in memory but is missing from the file after this save.
    if (!entry || entry->m_exclude) continue;
    bytes += entry->getLine().ToAnsi();
    bytes += '\n';
  }
  for (const CString& line : keptLines_) {
    bytes += line.ToAnsi();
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

// Zeroing the key after the delete keeps a second unload from deleting by a stale key.
void AutomapObjectLQ::CacheUnload() {
  if (getNDCkey() != 0) {
    tw::jobdata::GetModelSeams().draw->DeleteByKey(getNDCkey());
    setNDCkey(0);
    resetNDC();
  }
  resetCache();
}

// Padding to 32 fields guarantees that the fields the setters write, up to 24, have their commas
// in place. A line with more fields keeps them all.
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

// Returns the index of the field's first character: in "AB,C,D" field 2 starts at 3 and field 3 at
// 5. A number past the last field gives the line's length, which Field reads as empty text;
// ReplaceField would add to the last field there, so it relies on the padding from SetLine.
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

// Both neighbouring commas are kept, the one before in the left part and the one after in the
// right. Replacing field 2 of "AB,C,D" with X joins "AB,", "X" and ",D". The text is not checked
// here.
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

namespace {

// Refuses a text that does not fit instead of cutting it, and leaves the field untouched. The
// terminator needs a place, so at most N - 1 characters fit.
template <std::size_t N>
bool CopyIntoField(wchar_t (&field)[N], const CString& text) {
  if (static_cast<std::size_t>(text.GetLength()) >= N) return false;
  std::wmemcpy(field, text.GetString(), static_cast<std::size_t>(text.GetLength()));
  field[text.GetLength()] = 0;
  return true;
}

}  // namespace

// Copies the record into the line text only; the caller still has to save. Without a record the
// line stays as it is.
void AutomapObjectLQ::WriteFields() {
  const FEATURE_CONTROL* f = getFeature();
  if (!f) return;
  SetFieldFloat(22, f->symbolSize);
  SetFieldInt(21, f->symbolIndex);
  SetFieldInt(23, f->pntColor);
  SetFieldInt(15, f->color);
  SetFieldInt(12, (f->connect == L'y' || f->connect == L'Y') ? 1 : 0);
  ReplaceField(13, CString(f->lineLayer));
  SetFieldInt(24, f->surfaceFlag ? 1 : 0);
}

void AutomapObjectLQ::ApplyStyle() {
  if (FEATURE_CONTROL* f = getFeature()) GetAutomapSeam().ApplyStyle(getNDCkey(), *f);
}

// Both refusals come before the line is touched, so a refused text changes nothing. A 0 can also
// come from the save, and then the record and line already hold the new text.
int AutomapObjectLQ::SetDescText(const CString& text) {
  if (!AutomapFieldTextOk(text)) return 0;
  if (FEATURE_CONTROL* f = getFeature(); f && !CopyIntoField(f->desc, text)) return 0;
  ReplaceField(2, text);
  return SaveList();
}

int AutomapObjectLQ::SetLineLayer(const CString& text) {
  if (!AutomapFieldTextOk(text)) return 0;
  if (FEATURE_CONTROL* f = getFeature(); f && !CopyIntoField(f->lineLayer, text)) return 0;
  ReplaceField(13, text);
  return SaveList();
}

int AutomapObjectLQ::SetSymbolSize(float size) {
  // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
  if (!(size >= 0.0f && size <= 9.99f)) return 0;
  if (FEATURE_CONTROL* f = getFeature()) f->symbolSize = size;
  ApplyStyle();
  SetFieldFloat(22, size);
  return SaveList();
}

int AutomapObjectLQ::SetSymbol(int index) {
  // An index out of range is replaced by symbol 10 and saved, where the colour setters refuse
  // theirs.
  if (index < 0 || index > 26) index = 10;
  if (FEATURE_CONTROL* f = getFeature()) f->symbolIndex = static_cast<short>(index);
  ApplyStyle();
  SetFieldInt(21, index);
  return SaveList();
}

int AutomapObjectLQ::SetSymbolColour(unsigned index) {
  if (index > 255) return 0;
  if (FEATURE_CONTROL* f = getFeature()) f->pntColor = static_cast<short>(index);
  ApplyStyle();
  SetFieldInt(23, static_cast<int>(index));
  return SaveList();
}

int AutomapObjectLQ::SetLineColour(unsigned index) {
  if (index > 255) return 0;
  if (FEATURE_CONTROL* f = getFeature()) f->color = static_cast<short>(index);
  ApplyStyle();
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
