#include "app/totalstation/T2Program.h"

#include <atomic>
#include <functional>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2LevelDlg.h"
#include "app/totalstation/T2Pages.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/TextDlg.h"
#include "platform/framework/UiThread.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Threads.h"
#include "app/totalstation/T2Model.h"
#include "tools/base/LoadStr.h"
#include "tools/base/ProgressWnd.h"
#include "platform/system/SeamInstalls.h"

namespace {

constexpr int kMetre = 1;
// The sides of the link the survey and the GNSS manager install; the raw file's note of the
// instrument's corrections.
const bool sidesDeclared = tw::DeclareSeams({"totalstation::T2SurveySide", "totalstation::T2BarHost",
                                             "totalstation::T2GnssSide", "totalstation::PpmNoteWriter"});

class ShellHost : public T2Host {
 public:
  explicit ShellHost(CLindquayApp& app) : m_app(app), m_uiThread(GetCurrentThreadId()) {}
  // A job posted to the user-interface thread runs after the host may have gone (the program's
  // services replaced): it asks this first.
  ~ShellHost() override { *m_alive = false; }
  std::shared_ptr<std::atomic<bool>> Alive() const { return m_alive; }

  int InstrumentType() override { return static_cast<int>(m_app.GetInstType()); }
  void SetInstrumentType(int type) override { m_app.SetInstType(static_cast<unsigned int>(type)); }
  double MetresToJob(double metres) override { return m_app.GetSurveyUtility().ConvertLength(metres, kMetre, 0); }
  double JobToMetres(double value) override { return m_app.GetSurveyUtility().ConvertLength(value, 0, kMetre); }
  std::wstring Text(int id) override {
    CLoadStr text(static_cast<UINT>(id));
    if (text.IsEmpty() || text == L"???") return {};
    return std::wstring(static_cast<const wchar_t*>(text));
  }
  int AskYesNo(const std::wstring& title, const std::wstring& text) override {
    (void)title;
    return AfxMessageBox(CString(text.c_str()), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
  }
  void Notice(int titleId, int textId, const wchar_t* helpPage) override {
    (void)titleId, (void)helpPage;
    std::wstring text = Text(textId);
    if (text.empty()) text = L"The instrument does not answer.";
    AfxMessageBox(CString(text.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
  void Message(const std::wstring& title, const std::wstring& text) override {
    (void)title;
    AfxMessageBox(CString(text.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
  std::wstring FormatAngle(double degrees) override {
    const CString text = m_app.GetSurveyUtility().FormatAngle(degrees);
    return std::wstring(static_cast<const wchar_t*>(text));
  }
  void WriteRawNote(const std::wstring& note) override {
    // The raw file belongs to the user-interface thread.
    if (GetCurrentThreadId() == m_uiThread) m_app.GetRawFileServices().WriteNote(CString(note.c_str()));
  }
  // Two progress windows over the main frame, made hidden on first use.
  void ProgressShow(int window, const std::wstring& title, const std::wstring& text, int range) override {
    CProgressWnd* p = Progress(window);
    if (!p) return;
    p->CancelledReset();
    p->SetTitle(CString(title.c_str()));
    p->SetRange(0, range > 0 ? range : 1, 1);
    p->SetPos(0);
    p->SetText(L"%ls", text.c_str());
    p->Show();
    p->PeekAndPump();
  }
  void ProgressText(int window, const std::wstring& text) override {
    if (CProgressWnd* p = Progress(window)) p->SetText(L"%ls", text.c_str());
  }
  void ProgressCancelText(int window, const std::wstring& text) override {
    if (CProgressWnd* p = Progress(window)) p->SetCancelBtnText(CString(text.c_str()));
  }
  void ProgressStep(int window) override {
    if (CProgressWnd* p = Progress(window)) {
      p->StepIt();
      p->PeekAndPump();
    }
  }
  int ProgressCancelled(int window) override {
    CProgressWnd* p = Progress(window);
    if (!p) return 0;
    p->PeekAndPump();
    return p->Cancelled() ? 1 : 0;
  }
  void ProgressHide(int window) override {
    if (CProgressWnd* p = Progress(window)) p->Hide();
  }
  void SaveSettings() override { m_app.SaveSettings(); }
  // The program's trace setting writes the instrument's traffic beside the program.
  bool TraceFile(std::wstring& path) override {
    path = std::wstring(static_cast<const wchar_t*>(m_app.GetModuleFolder())) + L"\\TraceTS.txt";
    return m_app.Settings().traceLog != 0;
  }
  // The instrument bar's window (user-interface thread sets it; workers post to it).
  void SetBarWindow(HWND bar) { m_barWindow = bar; }
  // A refresh of the bar after a reply or a change of the line: one waits at a time.
  void PostToolbarRefresh() override {
    if (!m_barWindow.load() || m_refreshQueued.exchange(true)) return;
    tw::PostToUiThread([this, alive = m_alive] {
      if (!*alive) return;
      m_refreshQueued = false;
      if (HWND bar = m_barWindow.load()) ::SendMessage(bar, 3, 0, 0);
    });
  }
  // The line to the instrument went: the bar says so (any thread; shown on the user-interface
  // thread); Connect on the Instrument screen closes the dead port and connects again.
  void SetLinkLostNotice(std::function<void()> notice) { m_linkLostNotice = std::move(notice); }
  void SetPpmNoteWriter(std::function<void()> writer) { m_ppmNote = std::move(writer); }
  // The raw file belongs to the user-interface thread, where the measurements run.
  void WritePpmNoteIfChanged() override {
    if (GetCurrentThreadId() == m_uiThread && m_ppmNote) m_ppmNote();
  }
  void PostLinkLost() override {
    if (m_linkLostNotice) m_linkLostNotice();
  }
  // The instrument's own measure key presses the bar's measure key.
  void PostMeasureKey() override {
    if (HWND bar = m_barWindow.load()) ::PostMessage(bar, WM_COMMAND, CT2DialogBar::kMeasure, 0);
  }
  // Tracking stopped or lost: the map's navigation arrow goes.
  void PostClearNavigation() override {
    tw::PostToUiThread([this, alive = m_alive] {
      if (!*alive) return;
      if (T2SurveySide* side = m_survey.load())
        if (T2BarHost* bar = side->BarHost()) bar->ClearNavigation();
    });
  }
  // A manual instrument's observation is keyed in on the survey's manual shot dialog.
  int ManualObservation(int kind, TSObservation& obs) override {
    (void)kind;
    if (GetCurrentThreadId() != m_uiThread) return 0;
    T2SurveySide* side = m_survey.load();
    T2BarHost* bar = side ? side->BarHost() : nullptr;
    return bar && bar->ManualObservation(obs) ? 1 : 0;
  }
  // The level window gets each tilt reading as a posted "T2_Message" (coalesced by the dialog,
  // which reads the latest reading when it handles one).
  void ShowLevelDialog() override {
    if (!m_t2 || GetCurrentThreadId() != m_uiThread) return;
    CT2LevelDlg dlg(*m_t2, m_app.IsLandscape(), m_app.GetMainFrame());
    dlg.PublishHandleTo(&m_levelWindow);
    dlg.DoModal();
  }
  // The status thread posts to the window's handle only (the dialog may be closing meanwhile).
  void PostLevelUpdate() override {
    if (HWND level = m_levelWindow.load()) ::PostMessage(level, CT2LevelDlg::MessageId(), 0, 0);
  }
  // The search settings page (after a search with an unusable mode): 1 when it closed with OK.
  int ShowSearchPage() override {
    if (!m_t2 || GetCurrentThreadId() != m_uiThread) return 0;
    MapUpdateGuard guard;
    CT2CfgSearchDlg page(*m_t2, m_app.IsLandscape(), m_app.GetMainFrame());
    return page.DoModal() == IDOK ? 1 : 0;
  }
  void SetTotalStation(T2* t2) { m_t2 = t2; }
  // The window that gets the laser meter's readings (user-interface thread); the receive thread
  // posts to its handle, which the window system drops once the window is gone.
  void SetLaserReceiver(CWnd* window) { m_laserWindow = window ? window->GetSafeHwnd() : nullptr; }
  void PostDistoReading(int kind) override {
    if (HWND window = m_laserWindow.load()) ::PostMessage(window, CT2LevelDlg::MessageId(), kind, 0);
  }
  int ControllerModel() override { return m_app.GetSurveyUtility().m_nModelCode; }
  // The controller's built-in radio powered: controller 8 (its radio on port 2) by its PackEnable
  // utility, started with "/1" and not waited for. The power libraries of controllers 6 and 7 do
  // not exist on this system, so there, as on every other controller, the step fails.
  int PowerControllerRadio(int controllerModel, int firstPort) override {
    if (controllerModel != 8 || firstPort != 2) return 0;
    const wchar_t* const paths[] = {L"\\SystemCF\\PackEnable\\PackEnable.exe",
                                    L"\\SystemCF\\Utilities\\PackEnable.exe"};
    if (!tw::FileExists(paths[0]) && !tw::FileExists(paths[1])) return 0;
    for (const wchar_t* path : paths) {
      wchar_t argument[] = L"/1";
      PROCESS_INFORMATION started{};
      if (!CreateProcess(path, argument, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started)) continue;
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
      return 1;
    }
    return 0;
  }

  void SetSurveySide(T2SurveySide* side) { m_survey = side; }
  bool CurrentStation(T2Station& station) override {
    T2SurveySide* side = m_survey.load();
    return side && side->CurrentStation(station);
  }
  void PostObservation(const TSObservation& current, const TSObservation& lastKept) override {
    if (T2SurveySide* side = m_survey.load()) side->PostObservation(current, lastKept);
  }

  // Tracked readings move the map's live position and, through it, the stake bar (the map takes
  // them from any thread).
  void PostLivePosition(double n, double e, double z, double speed, double course, bool) override {
    if (NDCView* view = m_app.GetNDCView()) view->UpdateLivePosition(n, e, z, speed, course);
  }

  void PostLastObservation(const TSObservation& obs) override {
    // The survey state belongs to the user-interface thread.
    if (GetCurrentThreadId() != m_uiThread) return;
    if (TSC_STAT* state = m_app.GetState()) state->LastObs = obs;
  }

 private:
  CProgressWnd* Progress(int window) {
    if (GetCurrentThreadId() != m_uiThread || window < 0 || window > 1) return nullptr;
    if (!m_progress[window]) {
      m_progress[window] = std::make_unique<CProgressWnd>();
      if (!m_progress[window]->Create(m_app.GetMainFrame(), CString(L""), 1)) {
        m_progress[window].reset();
        return nullptr;
      }
      m_progress[window]->Hide();
    }
    return m_progress[window].get();
  }

  CLindquayApp& m_app;
  DWORD m_uiThread;
  T2* m_t2 = nullptr;
  std::atomic<HWND> m_levelWindow{nullptr};
  std::atomic<HWND> m_laserWindow{nullptr};
  std::atomic<HWND> m_barWindow{nullptr};
  std::atomic<bool> m_refreshQueued{false};
  std::atomic<T2SurveySide*> m_survey{nullptr};
  std::function<void()> m_linkLostNotice;  // set before any connection, read by the receive thread
  std::function<void()> m_ppmNote;         // the raw file's note of the corrections
  std::unique_ptr<CProgressWnd> m_progress[2];
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

// The bar's survey side: the prompts and sounds of the program; the survey workflows and their
// dialogs answer "none" until the station-setup screens install theirs.
class ShellBarHost : public T2BarHost {
 public:
  ShellBarHost(CLindquayApp& app, T2Host& host) : m_app(app), m_host(host) {}
  void SetSurvey(T2BarHost* survey) { m_survey = survey; }
  void SetGnss(T2GnssSide* gnss) { m_gnss = gnss; }
  bool StoreSideShot(const TSObservation& obs) override { return m_survey && m_survey->StoreSideShot(obs); }
  bool StoreObservation(const TSObservation& obs, int kind) override {
    return m_survey && m_survey->StoreObservation(obs, kind);
  }
  void HandOff(int mode, const TSObservation& obs) override {
    if (m_survey) m_survey->HandOff(mode, obs);
  }
  bool StartWorkflow(int mode) override { return m_survey && m_survey->StartWorkflow(mode); }
  bool HasResectionTarget() override { return m_survey && m_survey->HasResectionTarget(); }
  bool ProjectToPlane(TSObservation& obs) override { return m_survey && m_survey->ProjectToPlane(obs); }
  int DefaultMeasureMode() override { return m_survey ? m_survey->DefaultMeasureMode() : 2; }
  bool DistanceOffsets(double* dHD, double* dLR, double* dV) override {
    return m_survey && m_survey->DistanceOffsets(dHD, dLR, dV);
  }
  bool ManualDistance(double* distance, int* type) override {
    return m_survey && m_survey->ManualDistance(distance, type);
  }
  bool ManualObservation(TSObservation& obs) override { return m_survey && m_survey->ManualObservation(obs); }
  void ShowObservation(const TSObservation& obs) override {
    if (m_survey) m_survey->ShowObservation(obs);
  }
  void StakeObservation(const TSObservation& obs) override {
    if (m_survey) m_survey->StakeObservation(obs);
  }
  void LivePosition(double n, double e, double z) override {
    if (m_survey) m_survey->LivePosition(n, e, z);
  }
  void ClearNavigation() override {
    if (m_survey) m_survey->ClearNavigation();
  }
  void Prompt(int titleId, int textId) override {
    (void)titleId;
    CLoadStr text(static_cast<UINT>(textId));
    AfxMessageBox(text.IsEmpty() ? CString(L"The measurement failed.") : CString(text), MB_OK | MB_ICONEXCLAMATION);
  }
  void PromptText(int titleId, const std::wstring& text) override {
    (void)titleId;
    AfxMessageBox(CString(text.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
  void PlaySound(int kind) override { m_app.playSound(kind); }
  void MessagePrompt(const std::wstring& title, const std::wstring& text) override {
    ShellShowMessage(CString(title.c_str()), CString(text.c_str()));
  }
  // The coordinate systems are the GNSS side's.
  void ChooseCoordinateSystem() override {
    if (m_gnss) m_gnss->ChooseCoordinateSystem();
    else if (m_survey) m_survey->ChooseCoordinateSystem();
  }
  bool TargetHeightDialog() override { return m_survey && m_survey->TargetHeightDialog(); }
  void ModeOption(int mode, int textId) override {
    if (m_survey) m_survey->ModeOption(mode, textId);
  }
  // A shot refused as not level opens the electronic level (the host's modal dialog) over a
  // map that holds still.
  void ShowLevelDialog() override {
    MapUpdateGuard guard;
    m_host.ShowLevelDialog();
  }

 private:
  CLindquayApp& m_app;
  T2Host& m_host;
  T2BarHost* m_survey = nullptr;
  T2GnssSide* m_gnss = nullptr;
};

}  // namespace

CT2ProgramServices::CT2ProgramServices(CLindquayApp& app)
    : m_host(std::make_unique<ShellHost>(app)),
      m_t2(std::make_unique<T2>()),
      m_barHost(std::make_unique<ShellBarHost>(app, *m_host)),
      m_app(app) {
  m_t2->SetHost(m_host.get());
  static_cast<ShellHost*>(m_host.get())->SetTotalStation(m_t2.get());
  // The host lives as long as these services: its flag tells the posted notice whether they
  // are still there.
  static_cast<ShellHost*>(m_host.get())
      ->SetLinkLostNotice([this, alive = static_cast<ShellHost*>(m_host.get())->Alive()] {
        // The texts are read on the user-interface thread.
        tw::PostToUiThread([this, alive] {
          if (*alive) ShowBarMessage(CString(m_host->Text(28314).c_str()), CString(m_host->Text(28454).c_str()), 0);
        });
      });
}

CT2ProgramServices::~CT2ProgramServices() {
  if (m_t2) m_t2->Disconnect();
  m_barForWorkers = nullptr;
  static_cast<ShellHost*>(m_host.get())->SetBarWindow(nullptr);
  if (m_bar && m_barListener) m_barListener(nullptr);
  if (m_bar && m_bar->GetSafeHwnd()) m_bar->DestroyWindow();
}

void CT2ProgramServices::SetGnssSide(T2GnssSide* gnss) {
  m_gnss = gnss;
  tw::MarkSeam("totalstation::T2GnssSide", gnss);
  static_cast<ShellBarHost*>(m_barHost.get())->SetGnss(gnss);
  if (m_bar) m_bar->SetGnssSide(gnss);
}

void CT2ProgramServices::SetPpmNoteWriter(std::function<void()> writer) {
  tw::MarkSeam("totalstation::PpmNoteWriter", writer ? this : nullptr);
  static_cast<ShellHost*>(m_host.get())->SetPpmNoteWriter(std::move(writer));
}

void CT2ProgramServices::ShowBarMessage(const CString& title, const CString& text, int openCoordinateSystem) {
  if (CT2DialogBar* bar = m_barForWorkers.load()) bar->ShowMessage(title, text, openCoordinateSystem);
}

T2* CT2ProgramServices::TotalStation() { return m_t2.get(); }

void CT2ProgramServices::SetSurveySide(T2SurveySide* side) {
  m_survey = side;
  tw::MarkSeam("totalstation::T2SurveySide", side);
  tw::MarkSeam("totalstation::T2BarHost", side ? side->BarHost() : nullptr);
  static_cast<ShellHost*>(m_host.get())->SetSurveySide(side);
  static_cast<ShellBarHost*>(m_barHost.get())->SetSurvey(side ? side->BarHost() : nullptr);
}

void CT2ProgramServices::LoadProfiles(const CString& settingsPath) {
  m_t2->LoadProfiles(std::wstring(static_cast<const wchar_t*>(settingsPath)));
}

void CT2ProgramServices::SaveProfiles() { m_t2->SaveProfiles(); }

void CT2ProgramServices::Shutdown() { m_t2->Disconnect(); }

int CT2ProgramServices::IsConnected() { return m_t2->IsConnected(); }

int CT2ProgramServices::SetEdmMode(int entry) {
  if (!m_t2->IsConnected() || m_t2->SetEdmMode(entry) != 1) return 0;
  m_t2->StoreCurrentProfile();
  return 1;
}

// The instrument's own switches; the actions that go through the instrument bar wait for it.
int CT2ProgramServices::PerformInstrumentAction(int action) {
  T2& t2 = *m_t2;
  if (!t2.IsConnected()) return 0;
  const T2Model m = t2.ModelCopy();
  switch (action) {
    case 40:
      if (!t2models::HasAtr(m)) return 0;
      t2.SetAtr(t2.AtrOn() ? 0 : 1);
      return 1;
    case 41:
      if (!t2models::HasLaserPointer(m)) return 0;
      t2.SetLaserPointer(t2.LaserOn() ? 0 : 1);
      return 1;
    case 42:
      if (!t2models::HasGuideLight(m)) return 0;
      t2.SetGuideLight(t2.GuideLightOn() ? 0 : 1);
      return 1;
    case 43: {
      if (!t2models::HasJoystick(m)) return 0;
      MapUpdateGuard guard;
      CT2JoystickDlg joystick(t2, m_app.GetMainFrame());
      joystick.DoModal();
      return 1;
    }
    case 44:
      if (!t2models::HasTracking(m) || t2.IsStationReady() != 1) return 0;
      t2.SetTracking(t2.TrackingOn() ? 0 : 1, 1);
      return 1;
    default: break;
  }
  // The actions that go through the bar.
  CT2DialogBar* bar = m_bar.get();
  if (!bar || !bar->GetSafeHwnd()) return 0;
  switch (action) {
    case 1: bar->SendMessage(WM_COMMAND, CT2DialogBar::kMeasure); return 1;
    case 2: bar->SetMeasureMode(1); break;
    case 3: bar->SetMeasureMode(2); break;
    case 4: bar->SetMeasureMode(0); break;
    case 5: bar->Core().RunMeasureMode(7); break;
    case 6: bar->Core().RunMeasureMode(5); break;
    case 7: bar->Core().RunMeasureMode(3); break;
    case 8: bar->Core().RunMeasureMode(4); break;
    case 9: bar->OnTargetHeight(); return 1;
    case 39: bar->SendMessage(WM_COMMAND, CT2DialogBar::kSearch); return 1;
    default: return 0;
  }
  bar->UpdateButtons();
  return 1;
}

void CT2ProgramServices::ShowInstrumentSettingsMenu() {
  ShellHost& host = *static_cast<ShellHost*>(m_host.get());
  T2SettingsMenuSeams seams;
  seams.instrumentProfiles = [this] {
    if (T2SurveySide* side = m_survey) side->ShowInstrumentProfiles();
  };
  seams.levelDialog = [&host] { host.ShowLevelDialog(); };
  seams.saveSettings = [this] { m_app.SaveSettings(); };
  seams.foifSettings = [this] {
    // One page for the object's lifetime; it reads the instrument again at every opening.
    if (!m_foif) m_foif = std::make_unique<CT2FOIFDlg>(*m_t2, m_app.GetMainFrame());
    m_foif->DoModal();
  };
  seams.showText = [this](const CString& title, const CString& text) {
    CTextDlg viewer(m_app.GetMainFrame());
    viewer.ShowText(title, text, 0);
  };
  RunInstrumentSettingsMenu(*m_t2, seams, m_app.IsLandscape());
}

int CT2ProgramServices::HasInstrumentBar() { return m_bar && m_bar->GetSafeHwnd() ? 1 : 0; }

int CT2ProgramServices::IsOneShotMode() { return m_bar ? m_bar->IsOneShotMode() : 0; }

int CT2ProgramServices::ShowMeasureModesMenu() { return m_bar ? m_bar->RunMeasureModesMenu() : 0; }

CControlBar* CT2ProgramServices::CreateInstrumentBar(CFrameWnd* frame) {
  if (!frame || m_bar) return m_bar.get();
  auto bar = std::make_unique<CT2DialogBar>(*m_t2, *m_barHost, static_cast<int>(m_app.GetInstType()));
  const DWORD side = m_app.IsLandscape() ? CBRS_RIGHT : CBRS_BOTTOM;
  if (!bar->Create(frame, CT2DialogBar::kTemplate, side, CT2DialogBar::kTemplate)) return nullptr;
  bar->RebuildButtons(static_cast<int>(m_app.GetInstType()));
  bar->SetSettingsMenu([this] { ShowInstrumentSettingsMenu(); });
  bar->SetGnssSide(m_gnss);
  m_bar = std::move(bar);
  m_barForWorkers = m_bar.get();
  static_cast<ShellHost*>(m_host.get())->SetBarWindow(m_bar->GetSafeHwnd());
  if (m_barListener) m_barListener(m_bar.get());
  return m_bar.get();
}

void CT2ProgramServices::RebuildInstrumentBar() {
  if (m_bar && m_bar->GetSafeHwnd()) m_bar->RebuildButtons(static_cast<int>(m_app.GetInstType()));
}

int CT2ProgramServices::LaserMeterReady() {
  return m_t2->IsConnected() && m_t2->ModelCopy().distanceMeter == 1 ? 1 : 0;
}

double CT2ProgramServices::LaserReading(CString* device) {
  const DistoReading reading = m_t2->GetDistoReading();
  if (device) *device = CString(reading.device.c_str());
  return reading.distance;
}

void CT2ProgramServices::SetLaserReceiver(CWnd* window) {
  static_cast<ShellHost*>(m_host.get())->SetLaserReceiver(window);
  m_t2->SetDistoWindow(window ? 1 : 0);
}

// Shown on the survey, stake-out, map and section screens with a connected total station.
int CT2ProgramServices::InstrumentBarWanted(int uiMode) {
  if (!(uiMode == 3 || uiMode == 7 || uiMode == 19 || uiMode == 22 || uiMode == 26)) return 0;
  const unsigned type = m_app.GetInstType();
  if (type == 64) return 0;
  if (type == 2 || type == 3) {
    if (!m_t2->IsConnected()) return 0;
    if (m_t2->ModelCopy().distanceMeter == 1) return 0;
  }
  return 1;
}
