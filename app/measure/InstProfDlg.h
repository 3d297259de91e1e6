#pragma once
// The instrument selection: the kind of instrument (total station, demonstration, none, and the
// GNSS receiver roles: rover, reference, demonstration), its profile (pick, add, delete, configure)
// and the connection. The chosen kind is the application's instrument type; the choice is
// noted in the raw file. User-interface thread only.

#include "app/measure/MeasureSeams.h"
#include "app/shell/XGDialog.h"

class CInstProfDlg : public CXGDialog {
 public:
  enum : int {
    kTotalStation = 2855,
    kDemo = 2856,
    kNone = 2857,
    kRover = 2858,
    kReference = 2859,
    kGnssDemo = 2860,
    kProfiles = 1216,
    kNewName = 1531,
    kAdd = 1190,
    kConfirm = 1263,
    kDelete = 1188,
    kConfigure = 1184,
  };
  static constexpr UINT kPortraitTemplate = 2856;
  static constexpr UINT kLandscapeTemplate = 2857;

  CInstProfDlg();
  // The current instrument's connection: the total station's for type 2, the receiver's for
  // the GNSS types, else 0.
  static int IsConnected();
  // 1 connects the current instrument by type (types 1, 3 and 64 need no device) and applies
  // it; anything else disconnects both instruments and answers 0.
  static int Connect(int on);
  // The raw note of the selection ("Instrument Selected: ..."); none for types 1 and 64.
  static CString SelectionNote();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh(int disconnectOnChange);

 protected:
  virtual int AskQuestion(const CString& text);
  static void ApplyInstrument();
  static void LogSelection();
  void OnTypeRadio(int type);
  void OnAdd(int adding);
  void OnConfirm();
  void OnDelete();
  void OnProfileSelected();
  void OnRightKey();
};
