#pragma once
// The road settings of one alignment: where it starts (station and point, by coordinates, by a
// job point's name or by a pick on the map), its length, where stake-out takes design
// elevations from (the vertical profile, a template, the cross sections or a surface), the
// editors of its geometry, profile and template, the surface manager and the start of
// alignment stake-out. It writes the job's LandXML document after road editing. One instance,
// made by the stake-out manager's road screens on first use. User-interface thread only.

#include <memory>

#include "app/roads/RoadEditorOwner.h"
#include "app/roads/RoadsSeams.h"
#include "app/shell/XGDialog.h"

class AlignmentLQ;
class CgPointLQ;
class CTemplateTool;
class GradeSurfaceLQ;
class ProfAlignLQ;

class CAlignSettings : public CXGDialog, public CRoadEditorOwner {
 public:
  static constexpr UINT kTemplate = 2098, kTemplateLandscape = 2641;
  enum : UINT {
    kStation = 2906,
    kFirst = 2900,
    kSecond = 2901,
    kPointName = 2813,
    kFirstLabel = 2661,
    kSecondLabel = 2662,
    kLength = 747,
    kPick = 1798,
    kProfiles = 2613,
    kTemplates = 2614,
    kSections = 2615,
    kSurfaces = 2616,
    kUseSections = 1202,
    kUseTemplate = 1203,
    kUseSurface = 1195,
  };
  // The menu buttons and their menus.
  enum : UINT {
    kStakeMenu = 2797,
    kProfileMenu = 2796,
    kTemplateMenu = 2798,
    kSurfaceMenu = 2799,
    kGeometryMenu = 1748
  };
  // Commands.
  enum : UINT {
    kEditGeometry = 1802,
    kEditProfile = 1796,
    kEditTemplate = 1795,
    kNewProfile = 1799,
    kNewTemplate = 1801,
    kSurfaceManager = 31517,
    kStakeSettings = 566,
  };

  explicit CAlignSettings(CWnd* parent = nullptr, int landscape = 0);
  ~CAlignSettings() override;

  void SetAlignment(AlignmentLQ* alignment, const CString& fileName);
  void Reload(int result) override;
  CXGDialog* OwnerDialog() override { return this; }
  AlignmentLQ* Alignment() const { return m_pAlignment; }
  // The alignment goes (deleted by the alignment list): nothing here uses it afterwards.
  void ForgetAlignment(AlignmentLQ* alignment);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The steps of the screen (also what tests drive).
  void OnStartStationChanged();
  void OnFirstCoordinateChanged();
  void OnSecondCoordinateChanged();
  void OnStartPointChanged();
  void OnPickStartPoint();
  void OnStartPointPicked(CgPointLQ* point);
  void OnStake();
  void OnEditGeometry();
  void OnEditProfile();
  void OnEditTemplate();
  void OnSurfaces();
  void FillProfileList();
  void FillTemplateList();
  void FillSectionSurfaceList();
  void OnProfileSelected();
  void OnTemplateSelected();
  void OnSectionSurfaceSelected();
  void OnUseTemplate();
  void OnUseSections();
  void OnUseSurface();
  void OnNewProfile();
  void OnNewTemplate();
  // Writes the job's LandXML document: true when written.
  bool SaveDocument();
  void UpdateControls();

  double m_startNorthing = -99999999.0, m_startEasting = -99999999.0;
  double m_startStation = 0.0, m_length = 0.0;
  CString m_startPoint;
  int m_bChanged = 0;
  int m_useSections = 0, m_useTemplate = 0, m_useSurface = 0;
  int m_bTemplates = 0, m_bSections = 0;
  CString m_fileName;
  CTemplateTool* TemplateTool() const { return m_pTemplateTool.get(); }

 private:
  void ShowStartValues();
  // Drops an alignment that is no longer in the document; true while one is held.
  bool CheckAlignmentThere();
  void ReadStartPoint(const CString& name);
  void CoordinateChanged(int first);
  CComboBox* List(UINT id);
  // The selected entry's text and data of a list; false without a selection or with an empty text.
  bool SelectedEntry(UINT id, CString* text, DWORD_PTR* data);
  void PopupMenu(UINT button);

  AlignmentLQ* m_pAlignment = nullptr;
  std::unique_ptr<CTemplateTool> m_pTemplateTool;
  CComboBox m_lists[4];
};

// The settings dialog the map pick answers (the one instance, or null).
CAlignSettings* TheAlignSettings();
