#pragma once
// The background map manager: what is drawn behind the job (the job's points by feature code,
// DXF files layer by layer, a LandXML file, rasters placed by world files), switched on and off
// in a tree, stored in and restored from the job settings file (group LAYERS).
//
// The layer records live in the manager whether or not its window exists, so the job document
// restores and stores layers without showing it; the tree shows the records when it is open.

#include <memory>
#include <string>
#include <vector>

#include "app/mapview/RasterLayers.h"
#include "app/shell/XGDialog.h"

class CBtn;
class CImageList;
class CTreeCtrl;
class NDCDxf;
class NDCModel;

namespace tw::mapview {

// The program's one DXF reader/writer (the job's DXF layers).
NDCDxf& JobDxf();
// The program's map model, which the manager draws the layers in.
void SetProgramMapModel(NDCModel* model);

}  // namespace tw::mapview

namespace tw::mapview {
// A progress window over the main window (with its cancel key) for one DXF import or export
// on the object; none without a main window.
class DxfProgressScope {
 public:
  DxfProgressScope(NDCDxf& dxf, unsigned title);
  ~DxfProgressScope();
  DxfProgressScope(const DxfProgressScope&) = delete;
  DxfProgressScope& operator=(const DxfProgressScope&) = delete;

 private:
  NDCDxf& dxf_;
  std::unique_ptr<CWnd> window_;
};
}  // namespace tw::mapview

struct LayerExtents {
  int valid = 0;
  double top = 0, bottom = 0, left = 0, right = 0;
};

// One tree item of the manager.
struct structRecTree {
  enum Kind {
    kDxfRoot = 0,
    kRasterRoot = 1,
    kJobRoot = 2,
    kXmlRoot = 3,
    kDxfFile = 4,
    kRaster = 5,
    kCodeGroup = 6,
    kXmlFile = 7,
    kDxfLayer = 8,
    kCode = 9,
    kXmlCollection = 10
  };
  int kind = 0;
  void* item = nullptr;  // the tree item while the tree shows the record
  std::wstring name;
  std::wstring path;
  int visible = 1;
  int textVisible = 1;
  std::string dxfLayer;  // DXF layer: the file's layer name (UTF-8)
  tw::mapview::RasterLayer raster;
  int percent = 100;
};

class CBackGndMgrDlg : public CXGDialog {
 public:
  explicit CBackGndMgrDlg(CWnd* parent = nullptr);
  ~CBackGndMgrDlg() override;

  // Shows the manager (activate 1) and, with thenAdd 1, asks for a file to add.
  int Run(int activate, int thenAdd);
  // Restores one layer of the job settings file; false when nothing was restored.
  bool LoadLayer(const std::wstring& path, const std::wstring& conf);
  void RemoveAllLayers();
  // The n-th file layer (0-based): its path as stored (relative below the job folder, the
  // feature-code group as "Database") and its configuration text; empty when there is none.
  std::wstring GetLayerPath(int n) const;
  std::wstring GetLayerConf(int n) const;
  std::wstring GetXmlLayerPath() const;
  // After the job's LandXML file was saved under a new name: the LandXML layer becomes that
  // file (its contents are already in the job, so it is not read again) and the job settings
  // file is written.
  void ReplaceXmlLayer(const std::wstring& path);
  LayerExtents GetLayerExtents();

  // Adds a file as the Add command does (after the file browser); false after its message.
  bool AddFile(const std::wstring& path);
  // Acting on the record at an index of Records(): the icon tap (show/hide), Remove and the
  // properties dialog.
  void ToggleRecord(std::size_t index);
  bool RemoveRecord(std::size_t index);
  bool RecordProperties(std::size_t index);

  const std::vector<std::unique_ptr<structRecTree>>& Records() const { return m_records; }
  // The map model the layers are drawn in (the program's by default).
  void SetModel(NDCModel* model) { m_pModel = model; }
  // The job folder paths are stored relative to (the open job's by default).
  void SetJobFolder(const std::wstring& folder) { m_strJobFolder = folder; }
  // Job length units per metre, for world files (the job's unit by default).
  void SetUnitsPerMetre(double k) { m_dUnitsPerMetre = k; }
  void ApplyVisibility();
  int CountRasterLayers() const;
  static int GetConfValue(const std::wstring& text, int n);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  static constexpr UINT kTree = 1375, kAdd = 1190, kRemove = 1157, kProperties = 1151;

 private:
  void EnsureFixed();
  void RefreshFeatureCodes();
  void RefreshTree();
  bool AddDxfLayer(const std::wstring& path, const std::wstring& conf);
  bool AddXmlLayer(const std::wstring& path, const std::wstring& conf, bool alreadyLoaded = false);
  bool AddRasterLayer(const std::wstring& path, const std::wstring& conf);
  void ApplyDxfTextFlag(const structRecTree& file);
  structRecTree* Find(int kind) const;
  std::vector<const structRecTree*> FileLayers() const;
  void AddSegmentExtents(HC_KEY key);
  NDCModel* Model() const;
  std::wstring JobFolder() const;
  double UnitsPerMetre() const;
  void Message(UINT id, const CString& text = CString());
  structRecTree* Selected() const;
  std::size_t IndexOf(const structRecTree* r) const;

  std::vector<std::unique_ptr<structRecTree>> m_records;
  LayerExtents m_extents;
  NDCModel* m_pModel = nullptr;
  std::wstring m_strJobFolder;
  double m_dUnitsPerMetre = 0.0;
  CTreeCtrl* m_pTree = nullptr;
  std::vector<CBtn*> m_buttons;
  std::unique_ptr<CImageList> m_images;
};

// The two property dialogs the manager opens on a DXF file and on a raster.
class CBackGndDXFDlg : public CXGDialog {
 public:
  explicit CBackGndDXFDlg(CWnd* parent = nullptr);
  INT_PTR DoModal(structRecTree* record);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  static constexpr UINT kShowText = 1402, kFileName = 2823;

 private:
  structRecTree* m_pRecord = nullptr;
};

class CBackGndImageDlg : public CXGDialog {
 public:
  explicit CBackGndImageDlg(CWnd* parent = nullptr);
  INT_PTR DoModal(structRecTree* record);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  static constexpr UINT kPercent = 2847, kFileName = 2823, kSize = 2854, kUpperLeftY = 2850, kUpperLeftX = 2851,
                        kLowerRightX = 2853, kLowerRightY = 2852;

 private:
  structRecTree* m_pRecord = nullptr;
};
