#pragma once
// The vertical profile editor: the PVIs and vertical curves of an alignment's profile with
// their stations, elevations, grades and curve lengths, or the profile's high and low points;
// a small view of the profile with the current station marked (and the beginning and end of a
// selected curve); the elevation at a typed station; elements added, inserted and deleted.
// Edits change the profile at once; OK checks it first, Cancel restores the copy taken when
// the editor opened.
//
// Modeless; user-interface thread only.

#include <memory>

#include "app/shell/XGDialog.h"

class AlignmentLQ;
class ProfAlignLQ;
class Object;
class CGridCtrl;
class CBtn;
class CMenu;
class CEditEx;
class CRoadEditorOwner;

class CProfileEditor : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2185;
  static constexpr UINT kGridId = 1150;
  static constexpr UINT kView = 2611;
  static constexpr UINT kStationField = 2905;
  static constexpr UINT kElevationField = 1284;
  static constexpr UINT kStationLabel = 2918;
  static constexpr UINT kElevationLabel = 2919;
  static constexpr UINT kAddButton = 1190;
  static constexpr UINT kInsertButton = 1191;
  static constexpr UINT kDeleteButton = 1188;
  static constexpr UINT kQueryToggle = 2916;
  static constexpr UINT kHighLowToggle = 2917;
  static constexpr UINT kNewPVI = 31513;
  static constexpr UINT kNewParaCurve = 31514;
  static constexpr UINT kNewUnsymParaCurve = 31515;

  // The box the view is fitted to (first and last station, lowest and highest elevation).
  struct ViewBox {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    bool valid = false;
  };

  explicit CProfileEditor(CWnd* parent = nullptr);
  ~CProfileEditor() override;

  // Begins an edit of the vertical alignment of the alignment; the owner (may be null) is
  // shown again and told the result when the editor closes.
  void Open(AlignmentLQ* alignment, ProfAlignLQ* profile, CRoadEditorOwner* owner);

  // Commands and notifications (also reached through the message map).
  void AddElement(UINT command);
  void OnDeleteElement();
  void OnHighLowToggle();
  void OnQueryToggle();
  void OnRowClick(int row, int col);
  void OnCellEdit(int row, int col, const CString& text);
  // The station field was left: the elevation at the typed station.
  void OnStationQuery();

  ProfAlignLQ* GetProfile() const { return m_pProfile; }
  Object* GetSelected() const { return m_pSelected; }
  double GetCurrentStation() const { return m_dStation; }
  double GetCurrentElevation() const { return m_dElevation; }
  int GetAddMode() const { return m_nAddMode; }
  void SetAddMode(int mode) { m_nAddMode = mode; }
  int GetResult() const { return m_nResult; }
  int IsHighLowShown() const;
  // The two toggles (kQueryToggle, kHighLowToggle).
  void SetCheck(UINT id, int on);
  int GetCheck(UINT id) const;
  const ViewBox& GetViewBox() const { return m_box; }
  CGridCtrl& Grid() { return *m_pGrid; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void FillElementGrid();
  void FillHighLowList();
  void FillGrid();
  void SetGrade(int row);
  void UpdateButtons();
  void DrawView();
  void WriteFields();
  void ReadFields();
  double ElevationAt(double station, bool* found);
  // The element becomes the selection; a PVI or parabolic curve also gives the current
  // station (and its elevation): then true.
  bool SelectElement(Object* element);
  void Close();
  void Layout(const CRect& area);

  AlignmentLQ* m_pAlignment = nullptr;
  ProfAlignLQ* m_pProfile = nullptr;
  CRoadEditorOwner* m_pOwner = nullptr;
  std::unique_ptr<ProfAlignLQ> m_pBackup;
  Object* m_pSelected = nullptr;
  int m_nAddMode = 1;
  double m_dStation;
  double m_dElevation;
  CString m_strStation;
  CString m_strElevation;
  int m_nResult = 0;
  int m_bFirstPaint = 1;
  long m_nViewKey = 0;
  ViewBox m_box;
  std::unique_ptr<CGridCtrl> m_pGrid;
  std::unique_ptr<CBtn> m_pButtons[5];
  std::unique_ptr<CMenu> m_pMenu;
  std::unique_ptr<CEditEx> m_pStationField;
  std::unique_ptr<CEditEx> m_pElevationField;
};
