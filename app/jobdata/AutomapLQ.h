#pragma once
// The job's automap list: one entry per feature code with its drawing style, kept as a
// comma-separated file (at least 32 fields a line) and as one style per code in the map.

#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/ProgramObjects.h"

class AutomapObjectLQ;

namespace tw::jobdata {
// The feature-code list and the styles of the map the automap list works with. Until the
// feature codes land nothing is styled and no record is made.
class AutomapSeam {
 public:
  virtual ~AutomapSeam() = default;
  // A new feature record for the code in the open feature-code list, or null.
  virtual FEATURE_CONTROL* AddFeature(const CString& code) {
    (void)code;
    return nullptr;
  }
  // Opens (creating) the style named styleName under the feature-code styles; its key.
  virtual long CreateStyle(const CString& styleName) {
    (void)styleName;
    return 0;
  }
  // Puts the record's symbol, symbol size, symbol colour and line colour on the style.
  virtual void ApplyStyle(long styleKey, const FEATURE_CONTROL& feature) { (void)styleKey, (void)feature; }
  virtual void NotifyCodesChanged() {}
  virtual void ShowNotice(const CString& title, const CString& text) { (void)title, (void)text; }
};
void SetAutomapSeam(AutomapSeam* seam);
AutomapSeam& GetAutomapSeam();
}  // namespace tw::jobdata

class AutomapCollectionLQ : public Object, public OwningNameMap<AutomapObjectLQ> {
 public:
  AutomapCollectionLQ();
  ~AutomapCollectionLQ() override;
  void toXml(FStream&) override {}
  int OnGridClick(CGridCtrl*, int, int) override { return 0; }
  void CacheUnload() override;

  void SetHeader(const CString& header) { header_ = header; }
  CString GetHeader() const { return header_; }
  void SetPath(const CString& path) { path_ = path; }
  CString GetPath() const { return path_; }
  // Null for an empty code or one holding a comma, a double quote or a line break.
  AutomapObjectLQ* AddCode(const CString& code);
  // An entry read from the file: its code, its line and the feature record the feature-code
  // list made for it. The entry already filed under the code when there is one; null for a
  // code AddCode refuses.
  AutomapObjectLQ* AddEntry(const CString& code, const CString& line, FEATURE_CONTROL* feature);
  // A line of the file the list could not take: written back as it was, after the entries.
  void KeepLine(const CString& line) { keptLines_.push_back(line); }
  const std::vector<CString>& KeptLines() const { return keptLines_; }
  // Writes the whole list (a temporary file renamed over the old one); 0 with a message when
  // any write fails, the old file then whole.
  int Save(const wchar_t* path = nullptr);
  void DeleteAll() {
    DeleteMembers();
    keptLines_.clear();
  }
  // The style name of a code: a name of its own for every code, never read as a path.
  CString StyleNameOf(const CString& code);

 private:
  CString header_, path_;
  std::vector<CString> keptLines_;
  CMap<CString, const wchar_t*, CString, const CString&> styleNames_;
  int nextStyle_ = 1;
};

class AutomapObjectLQ : public AutomapObject {
 public:
  AutomapObjectLQ();
  ~AutomapObjectLQ() override;
  void CacheUnload() override;

  void SetLine(const CString& text);
  int FieldCount() const;
  int FieldStart(int n) const;
  CString Field(int n) const;
  void ReplaceField(int n, const CString& text);
  void SetFieldInt(int n, int value);
  void SetFieldFloat(int n, float value);

  // Writes fields 22, 21, 23, 15, 12, 13 and 24 from the feature record.
  void WriteFields();

  // Field setters; each puts the value in the feature record and on the style first, then
  // writes its field and saves the list. The text setters refuse (0) a comma, a double quote
  // or a line break, which would shift every later field of the line, and a text longer than
  // the record holds.
  int SetDescText(const CString& text);
  int SetLineLayer(const CString& text);
  int SetSymbolSize(float size);
  int SetSymbol(int index);
  int SetSymbolColour(unsigned index);
  int SetLineColour(unsigned index);
  int SetConnect(int flag);
  int SetSurfaceFlag(int flag);

  int m_exclude = 0;
  // The list the entry saves through (the document's when null).
  AutomapCollectionLQ* m_list = nullptr;

 private:
  int SaveList();
  void ApplyStyle();
};

// True for a text that can stand in one field of an automap line.
bool AutomapFieldTextOk(const CString& text);
