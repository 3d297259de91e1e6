#pragma once
// The resection work flow (the instrument bar's measure mode 4): a bar docked over the map
// (UI mode 26) where the surveyor names or picks the next known point, measures it with the
// instrument bar, and watches the solution and its rays; a list of the observations with their
// residuals, where each can be taken out of the position or the elevation or made the
// backsight; and the accept, which stores the station and sets the instrument up on it.
//
// Both live for the program run (the frame makes the bar once, the bar its list). User-interface
// thread only: observations arrive from the instrument bar, picks from the map, on that thread.

#include <memory>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MapCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/measure/Resection.h"
#include "app/shell/StaticEx.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/XGToolbar.h"
#include "tools/model/Object.h"

class CGridCtrl;
class SurveyManager;

class CResectionDlg : public CMeasureDialog {
 public:
  static constexpr UINT kTemplate = 2973;
  enum : int { kStatus = 2799, kGrid = 1150 };
  enum : int { kColName = 0, kColBacksight, kColHorizontal, kColVertical, kColAngle, kColDistance, kColElevation };
  CResectionDlg();
  ~CResectionDlg() override;

  // Shows the resection's observations modally; the dialog's result.
  virtual INT_PTR Run(tw::measure::CResection& resection);

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnPaint() override;

  // Solves again and shows the status and every observation (new ones get rows at the end).
  void Fill();
  // A tap on a data row's check cell (columns 1 to 3): the flag takes the cell's new state;
  // one backsight at most.
  void ClickCell(int row, int col);
  CGridCtrl& Grid() { return *m_grid; }
  CString m_strStatus;

 private:
  tw::measure::CResection* m_pResection = nullptr;
  std::unique_ptr<CGridCtrl> m_grid;
  int m_bLayoutPending = 1;
};

class CResectionToolbar : public CXGToolbar, public Object {
 public:
  static constexpr UINT kTemplate = 2975;
  enum : UINT {
    kList = 2815,
    kAccept = 2837,
    kClose = 2691,
    kPoint = 2654,
    kHeight = 2657,
    kResult = 2799,
    kPointLabel = 939,
    kHeightLabel = 2981
  };
  explicit CResectionToolbar(SurveyManager& manager);
  ~CResectionToolbar() override;

  // The tool switched on: a new resection (the instrument height kept), focus on the point.
  void InitControls();
  // The tool switched off by the frame: the pick ended and the sketch emptied.
  void Deactivated();
  int HasTarget() const { return m_pTarget ? 1 : 0; }
  // An observation of the chosen target, measured by the instrument bar.
  void AddObservation(TSObservation obs);
  // The map sketch "resection" (clearOnly: only emptied).
  void Draw(int clearOnly);
  // Solve, show the result, redraw.
  void Refresh();

  // The point field's text typed or left: resolved to a job point without a message.
  void SetPointText(const CString& name);
  // The instrument-height field left with this text.
  void SetHeightText(const CString& text);
  void OnPointFocus();
  void OnHeightFocus();
  void OnList();
  void OnAccept();
  void OnClose();

  void InputCallback(int code, void* item, long value, unsigned kind) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

  tw::measure::CResection& Resection() { return m_resection; }
  CResectionDlg& ListDialog() { return *m_pList; }
  CgPoint* Target() const { return m_pTarget; }
  // What the result label and the two fields show; the label's colour.
  CString m_strResult, m_strPoint, m_strHeight;
  COLORREF m_resultColour = RGB(255, 0, 0);
  int IsActive() const { return m_bActive; }
  // The sketch as last drawn (empty when cleared).
  tw::measure::MapSketch m_lastSketch;

 private:
  void ShowTexts();
  void EndTool();
  CString ObservedText();
  SurveyManager& m_manager;
  tw::measure::CResection m_resection;
  std::unique_ptr<CResectionDlg> m_pList;
  CgPoint* m_pTarget = nullptr;
  CBtn m_btnList, m_btnAccept, m_btnClose;
  CEditEx m_editPoint, m_editHeight;
  CStaticEx m_labelResult;
  int m_bControlsCreated = 0;
  int m_bLayoutPending = 1;
  int m_bActive = 0;
  int m_bFilling = 0;  // the fields are being set from code: their change notices are ours
};
