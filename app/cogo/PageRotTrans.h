#pragma once
// The rotate, translate and scale page: moves the points of the coordinate database's selected
// rows by a rotation about a pivot point, a shift (two points, coordinate differences, a
// bearing and distance) and a plan scaling about a pivot point, in that order in one command.
// Every moved point is stored back into the job, logged in the raw file and can be put back
// once (undo). One page for the program's life, shown modeless over the coordinate database.
//
// Points are kept by name: the selection is resolved to names before any point moves, and the
// pivots are found again by name before the pass that uses them. A point the job will not
// overwrite (a control point) is left out of every pass and named in the closing message.

#include <memory>
#include <vector>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/calc/Crds.h"

class CEditEx;
class CGridCtrl;

// Moves a control of a dialog by dx, dy (client pixels), keeping its size.
void OffsetControl(CWnd* dialog, int control, int dx, int dy);

class CPageRotTrans : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 155, kLandscapeTemplate = 2142;
  // Fields (edit controls).
  static constexpr int kRotPivot = 995, kAngle = 993, kFromAzimuth = 2738, kToAzimuth = 752, kFromPoint = 1003,
                       kToPoint = 1001, kShift0 = 999, kShift1 = 997, kShiftZ = 796, kBearing = 1004, kDistance = 1005,
                       kScalePivot = 991, kScale = 836;
  static constexpr int kFieldCount = 13;
  static const int kFieldIds[kFieldCount];
  // Mode buttons and the rotation form's radio buttons.
  static constexpr int kRotateButton = 1151, kTranslateButton = 1157, kScaleButton = 1158;
  static constexpr int kByAngle = 1195, kByAzimuths = 1202;

  explicit CPageRotTrans(UINT templateId, CWnd* parent = nullptr);
  ~CPageRotTrans() override;

  // Takes the grid whose selected rows are worked on. After the first use it asks whether to
  // clear the points and values (yes clears them; mode, form and undo list stay).
  void Restart(CGridCtrl* grid);
  // The three passes over the selection; the number of points moved, -1 when nothing applies.
  int ApplyTransform();
  // One pass over the working names; the number of points handled.
  int ApplyToGridSelection(int translate, int rotate, int scale, int save, int writeRaw);
  // Puts back the points as they were before the last apply.
  void Undo();

  // The point operations, in place on the point (plan coordinates; the elevation only by the
  // shift). A point without plan coordinates, or the pivot itself, is not turned or scaled.
  static void RotatePoint(const PNT& pivot, double angle, PNT& point);
  static void ScalePoint(const PNT& pivot, double factor, PNT& point);
  static void TranslatePoint(const PNT& shift, PNT& point);

  void ClearUndo();
  int UndoCount() const { return static_cast<int>(m_undo.size()); }
  // Formats every stored value into its field.
  void UpdateFields();
  void UpdateModeButtons();
  // Reads all fields (as leaving a field does) and shows the stored values again.
  void ReadFields();
  // Sets a field's text as the surveyor types it and leaves the field.
  void EnterField(int id, const CString& text);
  CString FieldText(int id) const;

  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  void SetRotationForm(int form);
  int GetRotationForm() const { return m_nForm; }
  double GetRotationAngle() const { return m_dAngle; }
  double GetScaleFactor() const { return m_dScale; }
  int IsStarted() const { return m_bStarted; }
  int SetupMoved() const { return m_bSetupMoved; }
  // The names left out of the last apply (the job would not overwrite them).
  const std::vector<CString>& Refused() const { return m_refused; }
  CGridCtrl* Grid() const { return m_pGrid; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  struct Saved {
    PNT pnt;
    int role, dtm, surv, zone, lineCommand;
  };
  struct Field;
  double ReadValue(int index, bool angle);
  bool Reread(PNT& p) const;
  void Note(UINT text, const CString& value);
  void WriteNotes();
  void ComposeShift();
  int StoreBack(PNT& p, const Saved& attributes, int addToUndo);
  void Layout();

  int m_nMode = 0;
  int m_nForm = 0;
  PNT m_rotPivot{}, m_from{}, m_to{}, m_scalePivot{}, m_shift{};
  double m_dDeltaE = 0, m_dDeltaN = 0, m_dDeltaZ = 0;
  double m_dBearing = 0, m_dDistance = 0;
  double m_dAngle = 0, m_dFromAz = 0, m_dToAz = 0;
  double m_dScale = 1.0;
  double m_dTotalE = 0, m_dTotalN = 0, m_dTotalZ = 0;
  CGridCtrl* m_pGrid = nullptr;
  int m_bSetupMoved = 0;
  int m_bStarted = 0;
  int m_bShowValues = 0;
  int m_bRotate = 0, m_bScale = 0;
  std::vector<Saved> m_undo;
  std::vector<CString> m_names;
  std::vector<CString> m_refused;
  CString m_text[kFieldCount];
  CString m_shown[kFieldCount];  // the texts last formatted from the values
  std::unique_ptr<CEditEx> m_edit[kFieldCount];
  CBtn m_modeButtons[3];
  int m_bControlsReady = 0;
  int m_bFilling = 0;
};
