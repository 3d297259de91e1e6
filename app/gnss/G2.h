#pragma once
// The program's GNSS manager: one object for the program's life. It owns the GNSS
// configuration, the receiver port and the driver of the connected receiver, picks the driver
// class from the receiver code, connects and disconnects, and runs the manager thread that
// turns each published record into map updates, prompts, automatically recorded points and
// notifications to the GNSS dialogs.
//
// Threads:
//  - user-interface thread: every public operation except the thread body;
//  - manager thread: drains "G2_Message", copies the newest record once per pass, and calls
//    the services marked "manager thread"; it never opens a dialog: prompts go to the tool bar,
//    the observation tool bar gets the newest record posted (latest wins), and a point to be
//    recorded is posted as one job to the user-interface thread, which names, stores and
//    writes it there, so two quick records never share a name.
// m_Driver is atomic: the manager thread reads it; it is set and cleared on the user-interface
// thread, and the driver is deleted only after the manager thread has been joined. The flags
// the dialogs set are atomics; dialogs get "G2_Message" posted to the window they registered.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Data.h"
#include "app/gnss/G2Services.h"
#include "app/gnss/GnssProfile.h"
#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

class CGPSSerial;
class CMenu1Dlg;

class G2 {
 public:
  G2();
  virtual ~G2();
  G2(const G2&) = delete;
  G2& operator=(const G2&) = delete;

  // The windows and the job around the manager; null puts the defaults back. Must outlive it.
  void SetServices(G2Services* services);

  int ConnectReceiver();
  int DisconnectReceiver(int powerOff);
  int GetLatestData(G2Data& out);
  int IsConnected();
  void SetAutoRecord(int on);

  // --- Status texts, the task menu and the measure entry (user-interface thread) -------------
  CString GetSolutionTypeText(int type, int forLists);
  int GetSolutionCode(int type);
  CString GetCurrentSolutionText();
  int HasPositionFix();
  CString GetSatelliteCountText();
  void NextDopDisplay();
  CString GetDopText();
  void OnFollowPosition();
  void ShowTaskMenu();
  void Measure(int value);
  void SetupReference();

  // An item of the task menu: its text, the value it returns and its icon.
  struct TaskMenuItem {
    CString text;
    int value;
    int image;
  };
  // The items the menu offers now, and the task behind an item's value.
  std::vector<TaskMenuItem> TaskMenuItems();
  void RunTask(int value);
  // Gives a menu dialog the task menu's title, help page and items.
  void BuildTaskMenu(CMenu1Dlg& menu);
  void BuildReferenceMenu(CMenu1Dlg& menu);
  void RunReferenceItem(int value);

  // The tick count the position button reads (tests put their own clock here).
  DWORD (*m_tickCount)() = nullptr;

  // --- The driver factory -------------------------------------------------------------------
  using DriverFactory = G2Base* (*)(CGPSConfig* config, CGPSSerial* port);
  // A row of the receiver table: make, model (-1 any), class name, flags of the class.
  struct DriverRow {
    unsigned make;
    int model;
    const char* className;
    int flags;
  };
  // Every row of the receiver table, and the row of a code (null: no driver for it).
  static const DriverRow* FindDriverRow(int receiverCode);
  // A class registers its creator under its name; rows of classes not registered fail like
  // unknown codes.
  static void RegisterDriver(const char* className, DriverFactory factory);
  static DriverFactory FindFactory(const char* className);

  // GPS week and seconds of week of a time value.
  static unsigned GetGpsWeek(int64_t time);
  static double GetGpsSecondsOfWeek(int64_t time);

  CGPSConfig& Config() { return m_Config; }
  CGPSSerial& Port() { return *m_Port; }
  G2Base* Driver() const { return m_Driver.load(); }

  // Dialogs that want "G2_Message" register their window and set their flag.
  void RegisterMeasureWindow(HWND window) { m_measWnd = window; }
  void RegisterRefAutoWindow(HWND window) { m_refAutoWnd = window; }

  // Passes of the manager thread (tests).
  int Passes() const { return m_passes.load(); }

  std::atomic<int> m_Connected{0};
  std::atomic<int> m_MeasDlgWantsData{0};
  std::atomic<int> m_RefAutoDlgWantsData{0};
  int m_DopIndex = 0;
  std::atomic<int> m_FollowPosition{0};
  int m_LastFollowPress = 0;
  std::atomic<int> m_Recording{0};
  std::atomic<int> m_AutoRecord{0};
  std::atomic<int> m_FirstAutoRecord{0};
  // Program settings (the shell hands them over).
  int m_AutoStats = 0;
  int m_AutoStore = 0;
  double m_MaxCorrectionAge = 5.0;
  int m_PozTagging = 0;
  int m_StaticInit = 1;

  // The manager thread's limit; tests shorten it.
  DWORD m_threadStopMs = 6000;
  // One second of the drivers' reply timeouts (0: the drivers' own); tests shorten it.
  DWORD m_driverSecondMs = 0;

 private:
  static DWORD ThreadEntry(LPVOID self);
  DWORD ThreadProc();
  DWORD StartThread();
  void StopThread();
  int CreateDriver(DWORD threadId);
  void DeleteDriver();
  // The user picks the profile's Bluetooth device (and types its PIN); false when none was.
  bool ChooseBluetoothDevice();
  void HandleRecord(const G2Data& data, int* lastToleranceId, int* lastStationId, int* rangeChecked);
  void UpdateMapPosition(G2Data& data);
  void CenterMapOnPosition();
  void AutoRecordPoint();
  void PostPosition(const G2Data& data);
  G2Services& Services() { return m_services ? *m_services : m_defaultServices; }

  CGPSConfig m_Config;
  std::unique_ptr<CGPSSerial> m_Port;
  std::atomic<G2Base*> m_Driver{nullptr};
  HANDLE m_Thread = nullptr;
  HANDLE m_StopEvent = nullptr;
  DWORD m_threadId = 0;
  int64_t m_LastFixTick = 0;
  double m_lastFixE = 0, m_lastFixN = 0;
  std::atomic<int> m_passes{0};
  std::atomic<HWND> m_measWnd{nullptr};
  std::atomic<HWND> m_refAutoWnd{nullptr};

  G2Services m_defaultServices;
  G2Services* m_services = nullptr;

  // The newest record for the observation tool bar: one post at a time, latest wins.
  std::mutex m_positionLock;
  std::unique_ptr<G2Data> m_position;
  bool m_positionPosted = false;
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
