#pragma once
// The total-station settings pages and the instrument settings menu. Every page edits the
// object's current profile directly: a change takes effect at once, OK and Cancel only close the
// page, and the caller stores the profile and saves the settings afterwards.
//
// A field's text that does not read as a value leaves the stored value as it was: the field
// shows it again and the reason is shown.
//
// User-interface thread only.

#include <functional>
#include <string>

#include "app/shell/ComboEx.h"
#include "app/shell/StaticEx.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Profile.h"
#include "app/totalstation/T2Tools.h"
#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/ProgressWnd.h"

class T2;

// --- EDM settings ------------------------------------------------------------------------------

class CT2CfgEDMDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplateLandscape = 2123, kTemplatePortrait = 531;
  static constexpr int kGuideLabel = 2980, kEdmCombo = 1243, kGuideCombo = 1248, kPrismFS = 1673, kPrismBS = 1675,
                       kPrismRL = 1680, kApply = 1405, kTimeOut = 760, kDefaultTimeOut = 1706, kDistMin = 1676,
                       kDistMax = 1677, kStdDev = 1708, kStdDevLabel1 = 2979, kStdDevLabel2 = 1707;

  CT2CfgEDMDlg(T2& t2, int landscape, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Fill();

 private:
  void LeaveField(int id);

  T2& m_t2;
  CComboEx m_edm, m_guide;
};

// --- measurement tolerances ----------------------------------------------------------------------

class CT2CfgToleranceDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 717;
  static constexpr int kHorz = 1867, kVert = 1868, kDistance = 1870;

  explicit CT2CfgToleranceDlg(T2& t2, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void LeaveField(int id);
  T2& m_t2;
};

// --- search settings -----------------------------------------------------------------------------

class CT2CfgSearchDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplateLandscape = 2127, kTemplatePortrait = 533;
  static constexpr int kMode = 1246, kRangeHorz = 761, kRangeVert = 780, kCenterHorz = 790, kCenterVert = 795,
                       kAuto = 1510, kWindowButton = 1687, kCenterButton = 1684;

  CT2CfgSearchDlg(T2& t2, int landscape, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Fill();
  // The window by pointing at two corners, the centre by pointing at it.
  void MeasureWindow();
  void MeasureCenter();

 protected:
  // An OK/Cancel question (text id): 1 for OK. Tests answer it.
  virtual int AskOk(UINT textId);

 private:
  bool Point(double* hz, double* zenith);
  void Store();

  T2& m_t2;
  CComboEx m_mode;
  CBtn m_window, m_center;
};

// --- instrument settings menu --------------------------------------------------------------------

// What the menu opens that lives elsewhere in the program; an empty function does nothing.
struct T2SettingsMenuSeams {
  std::function<void()> instrumentProfiles;  // the profile dialog, when nothing is connected
  std::function<void()> levelDialog;         // the electronic level as the object's level window
  std::function<void()> saveSettings;        // the program settings file
  std::function<void()> foifSettings;        // the FOIF instrument parameters
  // The text viewer (title, text); null shows nothing.
  std::function<void(const CString&, const CString&)> showText;
};

// The icon menu of what the connected model offers; not connected, the profile dialog instead.
void RunInstrumentSettingsMenu(T2& t2, const T2SettingsMenuSeams& seams, int landscape);
// One menu value's action (the menu's answer when an item was chosen).
void RunInstrumentSetting(T2& t2, int value, const T2SettingsMenuSeams& seams, int landscape);
// The configuration menu of the current profile: make, model and ports, EDM settings, search
// settings. Each chosen page runs and the menu shows again until the user leaves it; the
// current profile is stored then (the caller saves the settings file).
void RunConfigurationMenu(T2& t2, int landscape);
// The instrument's information texts lined up for the text viewer.
CString InstrumentInfoText(T2& t2);

// --- make, model and ports -----------------------------------------------------------------------

class CT2CfgMakeDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplateLandscape = 2128, kTemplatePortrait = 530;
  static constexpr int kMake = 2922, kModel = 1240, kState = 975, kPort = 1218, kBaud = 1219, kParity = 1229,
                       kDataBits = 1221, kStopBits = 1227, kPort2 = 2921, kBluetooth1 = 1151, kBluetooth2 = 1157,
                       kBluetoothText1 = 2976, kBluetoothText2 = 2974, kRadio = 2624, kPort2Label = 2973;

  CT2CfgMakeDlg(T2& t2, int landscape, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The first soft key: connects, or disconnects a connected instrument; the page stays.
  void OnOK() override;
  void Fill();

 protected:
  // The controller's model and whether its radio switch program is installed.
  virtual int ControllerModel();
  virtual bool HasRadioSwitch();
  // The radio page; tests replace it.
  virtual void RunRadioPage();

 private:
  bool IsControllerRadio(int port);
  // The model of the current profile (the selected model before any profile names one).
  uint32_t CurrentModelCode() const;
  void PortChosen(int port);
  void EditPort(int index, const std::function<void(T2PortBlock&)>& edit);

  T2& m_t2;
  int m_landscape;
  CComboEx m_make, m_model, m_port, m_baud, m_parity, m_dataBits, m_stopBits, m_port2;
  CStaticEx m_state;
  CBtn m_bt1, m_bt2;
};

class CT2CfgRadioDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 532;
  static constexpr int kKind1 = 2911, kKind2 = 2912, kKind3 = 2913, kKind4 = 2914, kChannel = 1242, kStation = 1709,
                       kRemote = 1710, kChannelLabel = 1555, kStationLabel = 1711, kRemoteLabel = 1712;

  explicit CT2CfgRadioDlg(T2& t2, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Fill();

 private:
  T2& m_t2;
  CComboEx m_channel, m_station, m_remote;
};

// --- joystick and turn to angle --------------------------------------------------------------------

// Drives the motors left, right, up or down at three speeds from its buttons or the arrow keys
// (a second press of the same arrow steps the speed, another arrow stops); the motors are
// stopped whichever way the dialog closes.
class CT2JoystickDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2854;
  static constexpr int kStop = 1499;

  explicit CT2JoystickDlg(T2& t2, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  // Direction key code (0x25..0x28, 0 stop) and speed 0..3.
  void Drive(int direction, int speed);
  int Direction() const { return m_direction; }
  int Speed() const { return m_speed; }
  int Stopped() const { return m_stopped; }

 private:
  void Close();
  T2& m_t2;
  CBtn m_buttons[13];
  int m_stopped = 1, m_direction = 0, m_speed = 0;
};

// Turns a motorised instrument to typed angles, by typed angles, a quarter turn either way or to
// the other face.
class CT2SetAngleDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 1945;
  static constexpr int kZenith = 751, kHorizontal = 832, kMinus90 = 976, kPlus90 = 978, kTurnTo = 973, kTurnBy = 974,
                       kFace = 980;

  explicit CT2SetAngleDlg(T2& t2, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;
  void Turn(int button);

 private:
  void UpdateAngles();
  void LeaveField(int id);
  T2& m_t2;
  CEditEx m_zenithEdit, m_hzEdit;
  CBtn m_buttons[5];
  double m_hz = -99999999.0, m_zenith = -99999999.0;
};

// --- FOIF settings -------------------------------------------------------------------------------

// The FOIF instrument's temperature and pressure (in the chosen units), its two levels and its
// integer setting. Every real change is sent at once and read back, so that the page shows what
// the instrument holds; a field left unchanged, or a unit changed, sends nothing.
class CT2FOIFDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2993;
  static constexpr int kSetting = 746, kTemperature = 744, kPressure = 752, kCorrection = 772, kTempUnit = 2779,
                       kPressUnit = 2802, kLevel1 = 2804, kLevel2 = 2803;

  explicit CT2FOIFDlg(T2& t2, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Sends the page's values first when send is 1, then reads and shows what the instrument has.
  void ApplyAndShow(int send);
  const FoifSettings& Settings() const { return m_settings; }

 private:
  void LeaveField(int id);
  T2& m_t2;
  CEditEx m_settingEdit, m_tempEdit, m_pressEdit, m_corrEdit;
  CComboEx m_tempUnit, m_pressUnit, m_level1, m_level2;
  CString m_shownTemp, m_shownPress, m_shownSetting;
  FoifSettings m_settings;
};

// --- point scanning ------------------------------------------------------------------------------

class T2BarHost;

// Measures a grid of directions with a motorised instrument and stores every point as a side
// shot: the window is typed or taken from two pointings at its corners; the scan turns column by
// column in alternating directions, shows the time left and can be cancelled between points.
class CT2ScanDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplateLandscape = 2810, kTemplatePortrait = 2802;
  static constexpr int kHzStart = 2826, kHzEnd = 752, kZenithStart = 745, kZenithEnd = 753, kStep = 772, kCount = 1182,
                       kDoNotAsk = 1402;

  CT2ScanDlg(T2& t2, T2BarHost& survey, int landscape, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The left soft key scans; the page stays open.
  void OnOK() override;
  void Scan();
  void DefineByCorners();
  void UpdatePointCount();
  const t2tools::ScanWindow& Window() const { return m_window; }
  int64_t PointCount() const { return m_count; }

 protected:
  // Questions and notices (text ids; the notice's text already formatted); tests answer them.
  virtual int AskYes(UINT textId);
  virtual void Notice(const CString& text);
  // The EDM-mode menu of the reflectorless modes; the chosen one is set on the instrument.
  virtual void ChooseEdmMode();
  // The progress window's cancel, asked between points.
  virtual int CancelPressed(CProgressWnd& progress) { return progress.Cancelled(); }

 private:
  class Run;
  void LeaveField(int id);
  T2& m_t2;
  T2BarHost& m_survey;
  CEditEx m_edits[5];
  t2tools::ScanWindow m_window;
  int64_t m_count = 0;
  int m_doNotAsk = 0;
};

// The EDM-mode menu of the connected model (only its reflectorless modes when asked): 1 when a
// mode was chosen and set on the instrument.
int RunEdmModeMenu(T2& t2, int reflectorlessOnly);
