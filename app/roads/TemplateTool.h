#pragma once
// The cross-section template editor: the zones of one side of a road template in a grid (name,
// width, type, slope and vertical distance), listed from the centre line outwards and only
// where they cover the chosen station; zones are added, renamed, resized, re-sloped, reordered,
// deleted and copied between the sides, and a zone's station-dependent details go to the zone
// editor. A preview shows the template's cross section at the station. Edits apply at once to
// the template; Cancel puts back the copy taken on opening. The road settings make the editor
// once and keep it. User-interface thread only.

#include <memory>
#include <vector>

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"

class AlignmentLQ;
class CNDCControl;
class CZoneEditorDlg;
class GradeSurfaceLQ;
class Zone;
class Zones;

// What a zone row shows: the width, the type (1 slope, 2 vertical distance, 0 unset), the
// slope in percent and the vertical distance.
struct TemplateRowValues {
  double width = 0.0;
  int type = 0;
  double slope = 0.0;
  double vertDistance = 0.0;
};
// The row values of a zone: its start values, or with byStation its values at the station.
TemplateRowValues template_rowValues(const Zone& zone, double station, int byStation);
// The zones of a side listed at a station, from the centre line outwards.
std::vector<Zone*> template_listedZones(const Zones* side, double station);
// A slope in percent from a width and a vertical distance (0 for width 0).
double template_slopeFromVertDistance(double width, double vertDistance);

// The preview's frame: the template's extents completed where no zone gave one.
struct TemplateExtents {
  double xmin, xmax, ymin, ymax;
};
TemplateExtents template_completeExtents(double xmin, double xmax, double ymin, double ymax);

class CTemplateTool : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2111;
  enum : UINT {
    kGrid = 1150,
    kPreview = 2611,
    kStation = 2616,
    kSlider = 2617,
    kByStation = 1402,
    kLeft = 1195,
    kRight = 1196,
    kZoneMenu = 1726,
    kShowPreview = 1722,
  };
  // Zone commands (menu 2637).
  enum : UINT {
    kAddZone = 2587,
    kDeleteZone = 1721,
    kDeleteAll = 1602,
    kEditZone = 1015,
    kCopyLeftToRight = 1017,
    kCopyRightToLeft = 1018,
    kMoveUp = 31507,
    kMoveDown = 31506,
  };

  explicit CTemplateTool(CWnd* parent = nullptr);
  ~CTemplateTool() override;

  // Opens the editor on the alignment's chosen template.
  void Open(AlignmentLQ* alignment, CXGDialog* owner);
  // Opens the editor on a template (its alignment found by its reference).
  void OpenTemplate(GradeSurfaceLQ* gradeSurface, CXGDialog* owner);
  // Draws the template's ribbons on the map (after opening and after every zone change).
  void DrawRibbons();
  void RefreshZones();
  void RedrawPreview();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  virtual void OnStationSlider(int code);

  // The steps of the screen (also what tests drive).
  void SelectSide(int left);
  void SetByStation(int on);
  void SetStation(double station);
  void OnRowClick(int row, int column);
  void OnCellEdited(int row, int column, const CString& text);
  void OnZoneCommand(UINT id);
  void ShowPreview(int on);

  GradeSurfaceLQ* Template() const { return m_pTemplate; }
  AlignmentLQ* Alignment() const { return m_pAlignment; }
  Zones* CurrentSide() const { return m_pSide; }
  Zone* CurrentZone() const { return m_pZone; }
  int CurrentRow() const { return m_nZoneRow; }
  double Station() const { return m_station; }
  int ByStation() const { return m_bByStation; }
  CGridCtrl& Grid() { return m_grid; }
  // The zones listed in the grid rows 1 on.
  const std::vector<Zone*>& Listed() const { return m_listed; }
  CZoneEditorDlg* ZoneEditor() const { return m_pZoneEditor.get(); }
  int Result() const { return m_nResult; }
  // The preview's last frame (after RedrawPreview).
  const TemplateExtents& PreviewFrame() const { return m_frame; }
  // The preview's marker of the current zone's outer edge: offset and height; false when none.
  bool PreviewMarker(double* offset, double* height) const;

 private:
  void FillGrid(int rebuild, Zone* focus = nullptr);
  void WriteRow(int row, Zone* zone, int rebuild);
  void WriteFields();
  void ReadFields();
  void Close();
  void AddZone();
  void DeleteZone();
  void DeleteAllZones();
  void EditZone();
  void CopySide(Zones* from, Zones* to, UINT question);
  void MoveZone(int up);
  CString SideName(const Zones* side) const;
  void Layout();
  void EnsureGrid();

  GradeSurfaceLQ* m_pTemplate = nullptr;
  std::unique_ptr<GradeSurfaceLQ> m_pBackup;
  AlignmentLQ* m_pAlignment = nullptr;
  Zones* m_pLeft = nullptr;
  Zones* m_pRight = nullptr;
  Zones* m_pSide = nullptr;
  int m_bSideLeft = 1;
  Zone* m_pZone = nullptr;
  int m_nZoneRow = 0;
  double m_station = 0.0;
  int m_bByStation = 0;
  int m_bPreview = 0;
  CXGDialog* m_pOwner = nullptr;
  int m_nResult = 0;
  int m_bFirstPaint = 1;
  int m_nSliderMin = 0, m_nSliderMax = 0;
  std::vector<Zone*> m_listed;
  CGridCtrl m_grid;
  CImageList m_images;
  std::unique_ptr<CNDCControl> m_pView;
  std::unique_ptr<CZoneEditorDlg> m_pZoneEditor;
  TemplateExtents m_frame{-50.0, 50.0, -2.0, 2.0};
  int m_bMarker = 0;
  double m_markerOffset = 0.0, m_markerHeight = 0.0;
};
