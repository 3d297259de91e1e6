#pragma once
// The store/edit point dialog: the one road by which a measurement, a calculation or the
// surveyor stores a point in the open job, and by which an existing job point is edited. The
// caller hands over a point record with a flag word (and, for a measured point, the
// observation or GNSS position behind it) and calls StorePoint; the dialog edits its own copy,
// checks the name and code on OK, stores the point through the job's point access, adds it to
// the current figure line, moves the next point ID on and copies the edited record back.
// It writes nothing to the raw file: each caller writes its own records after an OK.
//
// Two templates: 2634 when the screen is wider than high, 109 otherwise. The compact layout
// (flag 0x20, always set by StorePoint) hides the height field until the code field is left,
// and the attribute, line-command, advanced and observation-details buttons.
// User-interface thread only.

#include <functional>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/calc/Crds.h"

struct TSObservation;
struct GnssPositionRecord;
class CgPointLQ;
class CListBox;

class CDlgEditPnts : public CXGDialog {
 public:
  // The flag word of StorePoint.
  enum : unsigned {
    kRoleMeasured = 0x1,      // a new point gets role 1
    kRoleCalculated = 0x2,    // role 4 when 0x1 is absent
    kRoleEntered = 0x4,       // role 6 when 0x1 and 0x2 are absent
    kKeepNameCode = 0x10,     // a new point keeps the record's name and code
    kCompact = 0x20,          // compact layout (always added)
    kCoordsReadOnly = 0x40,   // coordinate fields read-only
    kViewOnly = 0x80,         // nothing can be changed
    kHeightDisabled = 0x100,  // height field disabled
    kNoAutomapQuestion = 0x200,
    kStationSetup = 0x400,     // a set-up's point: the running code and line are not offered
    kPlainLeftKey = 0x800,     // with an observation, no check icon on the left key
    kOfferSamePlace = 0x1000,  // offer a job point at the same place first
    kNoStore = 0x2000,         // no name check and no store: OK only closes
    kNoCoordinates = 0x4000,   // coordinates may stay undefined, nothing saved or stored
    kNameCodeFixed = 0x8000,   // name and code read-only
    kOfferTraverse = 0x10000,  // the third soft key stores the point as a traverse shot
  };

  // Control ids of both templates.
  enum : int {
    kName = 1282,
    kCode = 1286,
    kCodeList = 1348,
    kFirst = 2923,
    kSecond = 2924,
    kElevation = 2925,
    kHeight = 2926,
    kHeightLabel = 1101,
    kFirstLabel = 873,
    kSecondLabel = 876,
    kElevationLabel = 877,
    kAutomap = 1158,
    kNote = 2899,
    kAttributes = 2897,
    kLine = 2878,
    kCurve = 2894,
    kArc = 2895,
    kAdvanced = 2898,
    kObservation = 2896,
  };
  static constexpr UINT kPortraitTemplate = 109;
  static constexpr UINT kLandscapeTemplate = 2634;
  static constexpr UINT_PTR kCodeListTimer = 1;

  explicit CDlgEditPnts(CWnd* parent = nullptr);
  ~CDlgEditPnts() override;

  // Runs the dialog on a copy of the record: 1 after OK (the record then holds the edited
  // copy with flag word 1 and PointObject() the stored job point), 2 after cancel or for a
  // null record (the record unchanged). With 0x1000 and an accepted job point at the same
  // place, 1 without the dialog (the record names that point). With 0x10000 the third soft
  // key (2624, "Traverse") stores as OK does and StoredAsTraverse() says so afterwards;
  // without it that key is not shown and its command is the same as OK.
  virtual int StorePoint(PNT* record, unsigned flags, TSObservation* obs, GnssPositionRecord* gnss, CString title);
  // Manual entry: stores points entered by hand until a dialog is not ended with OK; writes a
  // store-point record of each and redraws the map once. The number stored.
  static int EnterPoints();
  // The same on a dialog of the caller's; stored (when given) hears of each point stored.
  static int EnterPoints(CDlgEditPnts& dlg, const std::function<void(const PNT&)>& stored = {});
  // The edit field's "store a new point" item: one point entered by hand; 1 with its name.
  static int PopupStorePoint(CString* name);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  BOOL DestroyWindow() override;

  void SetControlStates();
  void ShowPoint(int withHeight);
  void FillCodeList();
  void ShowCodeList(int show);
  int CheckName();
  void UpdateLineButtons();
  // The line command the point is stored with: the running one, none for a set-up's point
  // unless one was chosen here.
  int PointLinework() const;
  void OnLineCommand(int command);
  void OnAdvanced();
  void OnNote();
  void OnPickCode();
  void OnAttributes();
  void OnObservationDetails();
  void OnCodeListSelect();
  void OnCodeKillFocus();
  void OnHeightChange(bool leaving);
  // The observation details report (CR LF lines, a blank line between groups).
  CString ObservationReport();

  // The template the dialog was made with.
  UINT TemplateId() const { return m_nTemplate; }
  CgPointLQ* PointObject() const { return m_pPoint; }
  const PNT& WorkingRecord() const { return m_pnt; }
  PNT& WorkingRecord() { return m_pnt; }
  unsigned Flags() const { return m_nFlags; }
  int IsNewPoint() const { return m_bNewPoint; }
  int HeightShown() const { return m_nHeightShown; }
  // 1 when the last StorePoint was ended with the traverse key (flag 0x10000), else 0.
  int StoredAsTraverse() const { return m_bTraverse; }

  // The attribute values stored with the point; the advanced options edit them.
  int m_nDTMAttribute = 0;
  int m_nRole = 0;
  int m_nPntSurv = 0;
  int m_nPointGeometry = 1;
  int m_nZoneNumber = 0;

 private:
  CEditEx* Edit(int id);
  CBtn* Button(int id);
  void ReadCoordinate(int id);
  void Enable(int id, bool on);
  void Show(int id, bool on);

  // The exchanged texts.
  CString m_strFirst, m_strSecond, m_strElevation, m_strHeight, m_strName, m_strHeightLabel, m_strCode;
  CString m_strFirstLabel, m_strSecondLabel, m_strElevationLabel;
  int m_bReady = 0;
  int m_bNewPoint = 1;
  PNT m_pnt{};
  CgPointLQ* m_pPoint = nullptr;
  TSObservation* m_pObs = nullptr;
  GnssPositionRecord* m_pGnss = nullptr;
  int m_nHeightShown = 0;
  unsigned m_nFlags = kCompact;
  int m_bOverwrite = 0;
  // The line command chosen with the dialog's line buttons, -1 while none was pressed.
  int m_nLineChosen = -1;
  // The traverse key ended the dialog.
  int m_bTraverse = 0;
  int m_bHidePending = 0;
  UINT_PTR m_nTimer = 0;
  int m_bFirstPaint = 1;

  CEditEx m_edName, m_edCode, m_edFirst, m_edSecond, m_edElevation, m_edHeight;
  CBtn m_btAutomap, m_btNote, m_btAttributes, m_btLine, m_btCurve, m_btArc, m_btAdvanced, m_btObservation;
};
