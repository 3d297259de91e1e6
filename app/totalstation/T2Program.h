#pragma once
// The program's total-station services: the one total-station object, made with the
// application, with a host that reaches the shell (instrument type, units, texts, questions,
// the survey state). The program's main file installs it with
// CLindquayApp::SetTotalStationServices; the shell never includes this link's headers.
//
// Runs on the user-interface thread; the host's posts from worker threads are dropped where
// the receiving window does not exist yet.

#include <atomic>
#include <functional>
#include <memory>

#include "app/shell/TotalStationServices.h"
#include "app/totalstation/T2Bar.h"
#include "app/totalstation/T2Host.h"

class CLindquayApp;
class CT2DialogBar;
class CT2FOIFDlg;
class T2;
class T2BarHost;
class T2GnssSide;
class T2Host;

// The survey side of the link, installed by station setup and measuring (not owned; null takes
// it away): the instrument bar's survey workflows (null: none), the station setup the link
// reduces with, and the live observations for the read-out. CurrentStation and
// PostObservation are called from the link's worker threads.
class T2SurveySide {
 public:
  virtual ~T2SurveySide() = default;
  virtual T2BarHost* BarHost() { return nullptr; }
  virtual bool CurrentStation(T2Station& station) { return (void)station, false; }
  virtual void PostObservation(const TSObservation& current, const TSObservation& lastKept) {
    (void)current, (void)lastKept;
  }
  // The instrument profile dialog, offered by the settings menu when nothing is connected.
  virtual void ShowInstrumentProfiles() {}
};

class CT2ProgramServices : public CTotalStationServices {
 public:
  explicit CT2ProgramServices(CLindquayApp& app);
  ~CT2ProgramServices() override;

  T2* TotalStation() override;
  int OwnsProfiles() override { return 1; }
  void LoadProfiles(const CString& settingsPath) override;
  void SaveProfiles() override;
  void Shutdown() override;
  int IsConnected() override;
  int SetEdmMode(int entry) override;
  int PerformInstrumentAction(int action) override;
  int HasInstrumentBar() override;
  int IsOneShotMode() override;
  int ShowMeasureModesMenu() override;
  CControlBar* CreateInstrumentBar(CFrameWnd* frame) override;
  int InstrumentBarWanted(int uiMode) override;
  void RebuildInstrumentBar() override;
  int LaserMeterReady() override;
  double LaserReading(CString* device) override;
  void SetLaserReceiver(CWnd* window) override;
  CT2DialogBar* InstrumentBar() { return m_bar.get(); }
  // Set before the instrument connects; the side outlives the connection.
  void SetSurveySide(T2SurveySide* side);
  // The instrument settings menu with the program's screens behind it.
  void ShowInstrumentSettingsMenu();
  // The GNSS manager behind the bar's GNSS buttons (not owned; null: none), and who is told
  // when the bar's window is made (and with null before it goes).
  void SetGnssSide(T2GnssSide* gnss);
  void SetBarListener(std::function<void(CT2DialogBar*)> listener) { m_barListener = std::move(listener); }
  // Writes the raw file's note of the instrument's atmospheric and prism corrections when they
  // changed; run before each distance is measured. Set before the instrument connects.
  void SetPpmNoteWriter(std::function<void()> writer);
  // Any thread: a prompt the bar shows on the user-interface thread, the coordinate-system
  // choice after it when asked; dropped while there is no bar.
  void ShowBarMessage(const CString& title, const CString& text, int openCoordinateSystem);

 private:
  std::unique_ptr<T2Host> m_host;
  std::unique_ptr<T2> m_t2;
  std::unique_ptr<T2BarHost> m_barHost;
  std::unique_ptr<CT2DialogBar> m_bar;
  std::unique_ptr<CT2FOIFDlg> m_foif;
  CLindquayApp& m_app;
  T2SurveySide* m_survey = nullptr;
  T2GnssSide* m_gnss = nullptr;
  std::function<void(CT2DialogBar*)> m_barListener;
  std::atomic<CT2DialogBar*> m_barForWorkers{nullptr};
};
