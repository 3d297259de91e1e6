#pragma once
// The traverse and intersection tool bar over the map (UI mode 8): the surveyor names or taps
// the known points, types the two values of the chosen method, and the bar recomputes after
// every field, previews the construction in the map's sketch "traversetoolbar" and keeps a text
// report. Its store key hands the computed point to the store/edit point dialog; after a store
// the raw file gets the store record, the COGO log the report, and the next computation starts
// from the stored point.
//
// Points are kept by name and read again from the job at every activation, so a point deleted
// meanwhile leaves its field empty. User-interface thread only.

#include <functional>

#include "app/cogo/TravIntersectCalc.h"
#include "app/mapview/MapToolBar.h"
#include "app/shell/ComboEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/model/Object.h"

class CSurveyUtility;

// What the preview draws, in the order it draws it; the bar hands it the map model's calls.
class CTravSketch {
 public:
  virtual ~CTravSketch() = default;
  virtual void Marker(const PNT& at, int colour) = 0;
  // A work-area point of the candidates' marker set: solution 1 or 2.
  virtual void Candidate(const PNT& at, int solution) = 0;
  virtual void Line(const PNT& from, const PNT& to, int colour, int arrow) = 0;
  // Half a circle about the centre from start to end: clockwise (0) or counter-clockwise (1).
  virtual void HalfArc(const PNT& start, const PNT& end, const PNT& centre, int direction) = 0;
};

// The report of a computation: forLog 0 the preview form, 1 the form for the COGO log (the
// result then holds the stored point). toNorth turns a typed azimuth into a north azimuth.
CString trav_buildReport(const CTravIntersectCalc& calc, int forLog, CSurveyUtility& units);
// The preview of the inputs and results, drawn into the sketch.
void trav_drawPreview(const CTravIntersectCalc& calc, const std::function<double(double)>& toNorth,
                      CTravSketch& sketch);

class CTravIntersect : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2032;
  static constexpr int kMode = 8;
  enum : UINT {
    kMethod = 2759,
    kReport = 2815,
    kPoint1Caption = 2757,
    kPoint2Caption = 2758,
    kPoint1 = 2753,
    kPoint2 = 2754,
    kValue1Caption = 2755,
    kValue2Caption = 2756,
    kValue1 = 2751,
    kValue2 = 2752,
    kStore = 2837,
    kClose = 2691,
  };
  static constexpr const char* kSketch = "traversetoolbar";

  CTravIntersect();
  ~CTravIntersect() override;

  // Called by the main frame when it switches to the bar's mode.
  void Activate();
  // 0: recomputes and draws the preview; 1: only clears the preview (closing).
  void Refresh(int closing);
  CString BuildReport(int forLog) const;
  void InputCallback(int code, void* data, long value, unsigned flags) override;

  // The surveyor's moves, as the controls deliver them (tests call them too).
  void SetMethod(int method);
  void SetPointName(int which, const CString& name);
  void SetValueText(int field, const CString& text);
  void FieldFocused(UINT id);
  void Store();
  void Close();
  void ShowReport();

  // Which of two solutions to keep: 1 or 2, anything else cancels the store. The default asks
  // with a three-key question (the third key cancels).
  void SetSolutionChooser(std::function<int()> chooser) { m_chooser = std::move(chooser); }

  const CTravIntersectCalc& Calc() const { return m_calc; }
  int GetMethod() const { return m_calc.method; }
  const CString& GetReport() const { return m_strReport; }
  const CString& GetLastLog() const { return m_strLastLog; }
  CString GetText(int index) const { return m_strText[index]; }
  int GetPickTarget() const { return m_nPickTarget; }

  void Layout() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUpControls();
  void Calculate();
  void ResolvePoint(int which, int warn);
  void ValuesToTexts();
  void WriteTexts();
  void ReadTexts();
  void DrawPreview();
  double ToNorth(double azimuth) const;
  int ChooseSolution();

  CTravIntersectCalc m_calc;
  CComboEx m_comboMethod;
  CEditEx m_edit[4];  // point 1, point 2, value 1, value 2
  CBtn m_btnReport, m_btnStore, m_btnClose;
  // Point 1 name, point 2 name, value 1, value 2, then the captions of the four fields.
  CString m_strText[8];
  CString m_strReport;
  CString m_strLastLog;
  int m_nPickTarget = 0;
  int m_bControlsReady = 0;
  int m_bUpdating = 0;
  int m_bStoring = 0;
  std::function<int()> m_chooser;
};
