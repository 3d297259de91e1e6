#include "app/shell/LindquayApp.h"

#include "tools/base/FileUtils.h"
#include "tools/base/TextUtils.h"
#include "app/shell/MapService.h"

#include <fstream>
#include <optional>

#include "app/shell/AdminPassword.h"
#include "app/shell/JobSettingsPages.h"
#include "app/shell/DlgStart.h"
#include "app/shell/SettingsDlg.h"
#include "app/shell/StartTipsDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/JobPaths.h"
#include "app/shell/KeyMapDlg.h"
#include "app/shell/KeyPadDlg.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/shell/WaitDlg.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/grid/CeButtonST.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/Sound.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/SeamInstalls.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "surface/api/kv.h"
#include "tools/base/IniSettings.h"
#include "tools/calc/AngleText.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"
#include "platform/system/Threads.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {
// Shown while no resource library is loaded, so they cannot come from one.
constexpr const wchar_t* kNoLibraryText = L"Corrupt Installation, missing twresources.dll";
constexpr const wchar_t* kLanguageFailedText =
    L"The language library could not be loaded. The program starts in English.";
constexpr const wchar_t* kAlreadyRunningText = L"Varnel Layout is already running.";
// The application's services from the modules above the shell; the defaults answer none.
const bool servicesDeclared = tw::DeclareSeams(
    {"shell::CJobServices", "shell::CRawFileServices", "shell::CTotalStationServices", "shell::CSurveyServices",
     "shell::CGnssServices", "shell::CCogoServices", "shell::CStakeoutServices", "shell::CMapScreens",
     "shell::CPointScreens", "shell::CSurfaceScreens"});
constexpr const wchar_t* kNoInstanceLockText =
    L"Varnel Layout cannot start: its lock file in the device folder cannot be made, so another copy "
    L"could be running on the same folder. Check that the device folder can be written.";
}  // namespace

CLindquayApp* GetLindquayApp() { return dynamic_cast<CLindquayApp*>(AfxGetApp()); }

BEGIN_MESSAGE_MAP(CLindquayApp, CLQBaseApp)
  ON_COMMAND(ID_STARTUP, OnStartupCommand)
  ON_COMMAND(ID_FILE_NEW, OnFileNewCmd)
END_MESSAGE_MAP()

CLindquayApp::CLindquayApp() : m_jobServices(std::make_unique<CJobServices>()) {
  m_pszAppName = L"Varnel Layout";
  m_settings.defaultLengthUnit = m_unit.m_nDefaultLengthUnit;
  m_settings.defaultLengthPrec = m_unit.m_nDefaultLengthPrecision;
  m_settings.defaultAngleUnit = m_unit.m_nDefaultAngleUnit;
  m_settings.defaultAnglePrec = m_unit.m_nDefaultAnglePrecision;
  m_settings.defaultDirection = m_unit.m_nDefaultDirectionFormat;
  m_settings.stationFormat = m_unit.m_nStationFormat;
  m_settings.coordinateOrder = m_unit.m_nCoordinateOrder;
  m_settings.staking = &m_stakeout->Settings();
  // Button clicks play their wave resource through the program's sounds.
  tw::SetButtonSoundPlayer([](LPCTSTR sound, HINSTANCE module) {
    if (!sound || !IS_INTRESOURCE(sound)) return;
    const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(sound));
    const auto m = module ? tw::res::Module(module) : tw::res::Current();
    tw::PlayWave(id, m ? m->Sound(id) : nullptr);
  });
  ApplyDisplayTheme();
}

CLindquayApp::~CLindquayApp() = default;

void CLindquayApp::SetRawFileServices(std::unique_ptr<CRawFileServices> services) {
  if (services) tw::MarkSeam("shell::CRawFileServices", services.get());
  if (services) m_rawServices = std::move(services);
}

void CLindquayApp::SetStakeoutServices(std::unique_ptr<CStakeoutServices> services) {
  if (!services) return;
  tw::MarkSeam("shell::CStakeoutServices", services.get());
  services->Settings() = m_stakeout->Settings();
  m_stakeout = std::move(services);
  m_settings.staking = &m_stakeout->Settings();
}

void CLindquayApp::SetGnssServices(std::unique_ptr<CGnssServices> services) {
  if (services) tw::MarkSeam("shell::CGnssServices", services.get());
  if (services) m_gnssServices = std::move(services);
}

void CLindquayApp::SetSurveyServices(std::unique_ptr<CSurveyServices> services) {
  if (services) tw::MarkSeam("shell::CSurveyServices", services.get());
  if (services) m_survey = std::move(services);
}

void CLindquayApp::SetJobServices(std::unique_ptr<CJobServices> services) {
  if (services) tw::MarkSeam("shell::CJobServices", services.get());
  if (services) m_jobServices = std::move(services);
}

void CLindquayApp::SetTotalStationServices(std::unique_ptr<CTotalStationServices> services) {
  if (services) tw::MarkSeam("shell::CTotalStationServices", services.get());
  if (services) m_totalStation = std::move(services);
}

void CLindquayApp::SetCogoServices(std::unique_ptr<CCogoServices> services) {
  if (services) tw::MarkSeam("shell::CCogoServices", services.get());
  if (services) m_cogo = std::move(services);
}

void CLindquayApp::SetMapScreens(std::unique_ptr<CMapScreens> screens) {
  tw::MarkSeam("shell::CMapScreens", screens.get());
  m_mapScreens = std::move(screens);
}

void CLindquayApp::SetSurfaceScreens(std::unique_ptr<CSurfaceScreens> screens) {
  tw::MarkSeam("shell::CSurfaceScreens", screens.get());
  m_surfaceScreens = screens ? std::move(screens) : std::make_unique<CSurfaceScreens>();
}

void CLindquayApp::SetPointScreens(std::unique_ptr<CPointScreens> screens) {
  if (screens) tw::MarkSeam("shell::CPointScreens", screens.get());
  if (screens) m_pointScreens = std::move(screens);
}

void CLindquayApp::SetScreenSize(int width, int height) {
  m_nScreenWidth = width;
  m_nScreenHeight = height;
  m_bLandscape = width > height ? 1 : 0;
}

// --- start-up ----------------------------------------------------------------------------------------

BOOL CLindquayApp::InitInstance() {
  if (m_strProgramFolder.IsEmpty()) m_strProgramFolder = tw::ProgramFolder();
  CreateDirectory(m_strProgramFolder);
  // The settings file is read for the language, the damage check and the settings: its text is
  // decoded and parsed once. The profiles are read once the first window has shown.
  std::optional<ConfigKeptReads> keptReads(std::in_place);
  if (!LoadResourceLibrary()) return FALSE;
  m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(20));

  m_bSettingsHeld = 1;
  m_hMutex = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  const DWORD taken = m_hMutex ? GetLastError() : ERROR_INVALID_HANDLE;
  if (taken != ERROR_SUCCESS) {
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    CString text;
    if (taken == ERROR_ALREADY_EXISTS) {
      text = ShellText(21985);
      if (text == L"???") text = kAlreadyRunningText;
    } else {
      // Without the lock nothing keeps a second copy off the same device folder.
      text = kNoInstanceLockText;
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Settings writes cut short by a crash leave their temporary files in the program folder.
  tw::RemoveStaleTempFiles(m_strProgramFolder.str());
  m_bDeferProfiles = true;
  LoadSettings();
  m_bDeferProfiles = false;
  keptReads.reset();
  ApplyDisplayTheme();

  // The running mark, the mapping folder, the long-lived objects of the tools and the main
  // frame's tool bars wait for the first window (FinishDeferredStart).
  m_bDeferredStart = true;
  AddDocTemplate(
      new CSingleDocTemplate(20, RUNTIME_CLASS(CLindquayDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CLindquayView)));
  OnFileNew();
  if (!m_pMainWnd) return FALSE;
  CString title = ShellText(20);
  if (title == L"???") title = L"Varnel Layout";
  m_pMainWnd->SetWindowText(title);
  if (m_hIcon) m_pMainWnd->SetIcon(m_hIcon, TRUE);
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  m_pMainWnd->PostMessage(WM_COMMAND, ID_STARTUP, 0);
  return TRUE;
}

// A fresh device gets its mapping folder with the geoid grids the machine has, so that a job's
// coordinate system can be chosen and GNSS positions converted from the first run on. A folder
// that is there already is the surveyor's and stays as it is; what fails here is only noted,
// since the converter says so where the folder is needed.
void CLindquayApp::PrepareMappingFolder() {
  const std::string host = tw::HostPath(std::wstring(m_strProgramFolder.GetString()) + L"\\mapping");
  std::string note;
  if (!tw::geo::PrepareMappingFolder(host, &note) || !note.empty())
    std::fprintf(stderr, "Mapping folder %s: %s\n", host.c_str(), note.c_str());
}

int CLindquayApp::ExitInstance() {
  m_stakeout->Shutdown();
  m_surfaceScreens->Free();
  m_pCurrentSurface = nullptr;
  m_cogo->DestroyLongLived();
  m_settingsDlg.reset();
  m_pKeyPad.reset();
  m_pKeyMap.reset();
  {
    std::lock_guard<std::mutex> lock(m_waitLock);
    delete m_pWaitDlg;
    m_pWaitDlg = nullptr;
  }
  return CLQBaseApp::ExitInstance();
}

CString CLindquayApp::SelectResourceLibrary(int search) {
  if (search == 0) return m_settings.language;
  // Only the SETTINGS group names the language library; an item of that name in another
  // group (an instrument profile, say) is someone else's.
  const CString path = GetSettingsPath();
  config_freeAll();
  config_setIniFileName(path);
  bool decided = false;
  CString result;
  if (config_openIniFile() && config_loadGroup(L"SETTINGS") && config_ItemValid(L"SETTINGS", L"Language")) {
    decided = true;
    result = config_getItemValue(L"SETTINGS", L"Language");
  }
  config_freeAll();
  if (decided) return result;
  const std::string folder = tw::res::ProgramFolder();
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile(CString::FromUtf8(folder + "/Res*.twr"), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      result = CString::FromUtf8(folder + "/") + fd.cFileName;
      m_settings.language = result;
    }
    FindClose(h);
  }
  return result;
}

BOOL CLindquayApp::LoadResourceLibrary() {
  const HINSTANCE previous = AfxGetResourceHandle();
  const CString chosen = SelectResourceLibrary(1);
  if (!chosen.IsEmpty()) {
    // A language library is one of the program's own "Res*.twr" files beside the program,
    // whatever folder the settings name.
    const CString name = job_lastComponent(chosen);
    HINSTANCE lib = nullptr;
    if (tw::IsSafeName(name.str()) && name.Left(3).CompareNoCase(L"Res") == 0 &&
        name.Right(4).CompareNoCase(L".twr") == 0)
      lib = tw::res::LoadModule(tw::res::ProgramFolder() + "/" + name.ToUtf8());
    if (lib) {
      m_hResource = lib;
      m_bDefaultLanguage = 0;
      AfxSetResourceHandle(lib);
      return TRUE;
    }
    m_hResource = nullptr;
    AfxSetResourceHandle(previous);
    AfxMessageBox(kLanguageFailedText, MB_OK | MB_ICONEXCLAMATION);
  }
  if (HINSTANCE lib = tw::res::LoadDefaultModule()) {
    m_hResource = lib;
    AfxSetResourceHandle(lib);
    return TRUE;
  }
  AfxSetResourceHandle(previous);
  AfxMessageBox(kNoLibraryText, MB_OK | MB_ICONERROR);
  return FALSE;
}

int CLindquayApp::SetRunningStatus(int running) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarnwick Software, Inc.\\Lindquay", 0, nullptr, 0, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const CString status = running == 1 ? L"YES" : L"NO";
    RegSetValueEx(key, L"StatusRunning", 0, REG_SZ, reinterpret_cast<const BYTE*>(status.GetString()),
                  static_cast<DWORD>((status.GetLength() + 1) * sizeof(wchar_t)));
    CString folder = m_strProgramFolder;
    if (folder.Right(1) != L"\\") folder += L"\\";
    CString install;
    const int at = folder.Find(L"\\Programs\\");
    if (at >= 0) install = folder.Left(at + 1);
    RegSetValueEx(key, L"InstallLoc", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.GetString()),
                  static_cast<DWORD>((install.GetLength() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (RegOpenKeyEx(HKEY_CURRENT_USER, L"ControlPanel\\Sip", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;
  BYTE data[256] = {};
  DWORD type = 0, size = sizeof data - 1;
  if (RegQueryValueEx(key, L"SuggWords", nullptr, &type, data, &size) == ERROR_SUCCESS && size > 0) {
    const BYTE found = data[0];
    data[0] = running == 1 ? 0 : m_savedSuggWords;
    m_savedSuggWords = found;
    RegSetValueEx(key, L"SuggWords", 0, type, data, size);
  }
  RegCloseKey(key);
  return 1;
}

void CLindquayApp::ApplyDisplayTheme() {
  COLORREF* c = m_colours.colour;
  const int theme = m_settings.displayTheme;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  c[2] = c[3] = c[4] = 0;
  c[5] = 0x28FFC0;
  c[1] = m_settings.mapColour == 1 ? 0x000000 : 0xFFFFFF;
  switch (theme) {
    case 1:
      c[0] = 0xFFFFFF;
      c[6] = 0xFFFFFF;
      c[7] = 0xFFF5F5;
      c[8] = shadow;
      c[9] = shadow;
      break;
    case 2:
      c[0] = 0x99A8AC;
      c[6] = 0xD8E9EC;
      c[7] = 0xCDD3D6;
      c[8] = shadow;
      c[9] = highlight;
      break;
    case 3:
      c[0] = 0xDF967A;
      c[6] = 0xF5E0D8;
      c[7] = 0xFFFFFF;
      c[8] = shadow;
      c[9] = highlight;
      break;
    default:
      c[0] = 0xD8E9EC;
      c[6] = 0xD8E9EC;
      c[7] = 0xD8E9EC;
      c[8] = 0x99A8AC;
      c[9] = 0xFFFFFF;
      break;
  }
  if (m_pMainWnd) {
    const int idx[3] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE};
    const COLORREF val[3] = {c[8], c[9], c[0]};
    SetSysColors(3, idx, val);
  }
}

void CLindquayApp::SetSurfaceDefaults() {
  SetContourInterval(2.0);
  SetSurfaceMinZ(-100.0);
  SetSurfaceGridSize(0.0);
  SetSurfaceMaxSide(0.0);
  SetSurfaceTinOrGrid(0);
}

int CLindquayApp::HasCamera() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"System\\State\\Hardware", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  BYTE data[256] = {};
  DWORD size = sizeof data - 1;
  const bool ok = RegQueryValueEx(key, L"Camera", nullptr, nullptr, data, &size) == ERROR_SUCCESS && size > 0;
  RegCloseKey(key);
  return ok && data[0] != 0 ? 1 : 0;
}

bool CLindquayApp::FinishDeferredStart() {
  if (!m_bDeferredStart) return true;
  m_bDeferredStart = false;
  LoadPendingProfiles();
  SetRunningStatus(1);
  m_bMarkedRunning = 1;
  PrepareMappingFolder();
  // Without the coordinate-system library the installation is broken, as it would be without
  // the resource library; the program says so at its start, not in the middle of a survey.
  std::string why;
  if (!tw::geo::LoadProjLibrary(&why)) {
    AfxMessageBox(CString::FromUtf8(why), MB_OK | MB_ICONERROR);
    ShutdownApp();
    return false;
  }
  // The long-lived objects of the tools (the local transformation's dialogs).
  m_cogo->CreateLongLived();
  if (CMainFrame* frame = GetMainFrame()) frame->MakeToolbars();
  return true;
}

void CLindquayApp::OnStartupCommand() {
  if (!FinishDeferredStart()) return;
  m_bMapUpdates = 0;
  SipShowIM(SIPF_ON);
  kvLoadKv(m_strProgramFolder);
  SetSurfaceDefaults();
  CStartTipsDlg(m_pMainWnd).Run(GetHelpFolder());
  if (m_menuApp.JobStartMenu(1) == 1) {
    ShutdownApp();
  } else {
    m_menuApp.ShowMainMenu();
    FinishStartup();
  }
  m_bCamera = HasCamera();
}

void CLindquayApp::FinishStartup() {
  m_bStartupFinished = 1;
  if (CMainFrame* frame = GetMainFrame()) frame->StartStartupTimer();
}

void CLindquayApp::ShutdownApp() {
  m_totalStation->Shutdown();
  m_bMapUpdates = 0;
  if (m_bMarkedRunning) {
    SetRunningStatus(0);
    m_bMarkedRunning = 0;
  }
  // The receiver's link ends; the receiver stays on.
  m_gnssServices->DisconnectReceiver(0);
  SipShowIM(SIPF_OFF);
  if (CMainFrame* frame = GetMainFrame()) frame->SetFullscreen(0);
  m_bShutDown = 1;
  if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->PostMessage(WM_CLOSE);
}

void CLindquayApp::OnCloseRequest() {
  if (m_bClosing) return;
  m_bClosing = 1;
  // Screens open over one another (a dialog opened from a dialog, a question) end first, each
  // as cancelled; the shutdown follows from the main loop once the last has returned, so none
  // returns into a window the shutdown destroyed.
  if (tw::EndModalLoopsThen([this] { FinishClose(); })) return;
  FinishClose();
}

void CLindquayApp::FinishClose() {
  SaveSettings();
  if (CLindquayDoc* doc = GetDocument()) doc->WriteJobIni();
  ShutdownApp();
  // Without a main window nothing would end the message loop.
  if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) PostQuitMessage(0);
}

// --- settings ----------------------------------------------------------------------------------------

CString DamagedSettingsText(const CString& path, const SettingsDamage& damage, const CString& kept,
                            const std::vector<CString>& reset) {
  CString why;
  switch (damage.kind) {
    case CONFIG_DAMAGE_BYTES: why = ShellText(22129); break;
    case CONFIG_DAMAGE_CUT: why = ShellText(22130); break;
    case CONFIG_DAMAGE_LONG: why = ShellText(22131); break;
    case CONFIG_DAMAGE_LINE: why = ShellText(22132); break;
    case kSettingsDamageGroup: why.Format(ShellText(22138), damage.key.GetString()); break;
    default: why.Format(ShellText(22133), damage.key.GetString()); break;
  }
  if (damage.line > 0) {
    CString at;
    at.Format(ShellText(22135), damage.line);
    why += at;
  }
  CString text;
  if (kept.IsEmpty()) {
    text.Format(ShellText(22128), job_lastComponent(path).GetString(), why.GetString());
    return text;
  }
  text.Format(ShellText(22127), job_lastComponent(path).GetString(), why.GetString(),
              job_lastComponent(kept).GetString());
  // The items the file no longer held, a few by name.
  if (!reset.empty()) {
    CString names;
    const std::size_t shown = reset.size() < 6 ? reset.size() : 6;
    for (std::size_t i = 0; i < shown; ++i) names += (i ? L", " : L"") + reset[i];
    if (reset.size() > shown) {
      CString more;
      more.Format(ShellText(22136), static_cast<int>(reset.size() - shown));
      names += more;
    }
    text += L"\n" + ShellText(22137) + L" " + names;
  }
  return text;
}

CString CLindquayApp::GetSettingsPath() const { return m_strProgramFolder + L"\\Tarnwell.ini"; }

void CLindquayApp::LoadSettings() {
  m_settings.staking = &m_stakeout->Settings();
  m_bSettingsHeld = 0;
  // A damaged file is kept aside before anything is written over it, and the surveyor hears
  // what was reset; when no copy can be kept the file stays as it is and nothing is saved.
  const SettingsDamage damage =
      settings_findDamage(GetSettingsPath(), settings_programChecks(), settings_programGroups());
  if (damage.kind != 0) {
    const CString kept = settings_keepDamaged(GetSettingsPath());
    ShellShowMessage(ShellText(22134),
                     DamagedSettingsText(GetSettingsPath(), damage, kept, settings_missingItems(GetSettingsPath())));
    if (kept.IsEmpty()) m_bSettingsHeld = 1;
  }
  settings_load(GetSettingsPath(), m_settings);
  m_bProfilesPending = true;
  if (m_bDeferProfiles) {
    // The instrument type is the profiles' own key; the settings carried it over as found.
    for (const auto& [group, items] : m_settings.keptGroups) {
      if (group.CompareNoCase(L"INSTRUMENT") != 0) continue;
      for (const auto& [item, value] : items)
        if (item == L"Type" && tatoi(value) != 0) SetInstType(static_cast<unsigned int>(tatoi(value)));
      break;
    }
  } else {
    LoadPendingProfiles();
  }
  // The recent job is joined to the data folder later: a name that could leave it is dropped.
  if (!m_settings.recentProject.IsEmpty() && !job_isValidName(m_settings.recentProject))
    m_settings.recentProject.Empty();
  m_unit.m_nStationFormat = m_settings.stationFormat;
  m_unit.m_nCoordinateOrder = m_settings.coordinateOrder;
  m_unit.SetLengthUnit(m_settings.defaultLengthUnit, 1);
  m_unit.SetLengthPrecision(m_settings.defaultLengthPrec, 1);
  m_unit.m_nDefaultAngleUnit = m_settings.defaultAngleUnit;
  m_unit.SetAnglePrecision(m_settings.defaultAnglePrec, 1);
  m_unit.SetDirectionFormat(m_settings.defaultDirection, 1);
  // With no password there is nothing to protect and the mode is on; once a password is set,
  // the mode starts off and only the log-in switches it on.
  m_gnssServices->TakeSettings(m_settings);
  m_survey->TakeSettings(m_settings);
  m_bAdminMode = m_settings.adminPasswordHash.IsEmpty() ? 1 : 0;
  if (m_settings.adminPasswordWasClear && !m_bSettingsHeld) {
    m_settings.adminPasswordWasClear = false;
    SaveSettings();  // replaces the clear password in the file by its hash
  }
}

void CLindquayApp::LoadPendingProfiles() {
  if (!m_bProfilesPending) return;
  m_bProfilesPending = false;
  const ConfigKeptReads keptReads;
  m_totalStation->LoadProfiles(GetSettingsPath());
  for (const auto& reader : m_settingsReaders) reader(GetSettingsPath());
}

void CLindquayApp::SaveSettings() {
  // The profiles are written with the settings: those not read yet are read first.
  LoadPendingProfiles();
  if (m_bSettingsHeld) return;
  m_settings.stationFormat = m_unit.m_nStationFormat;
  m_settings.coordinateOrder = m_unit.m_nCoordinateOrder;
  m_settings.defaultLengthUnit = m_unit.m_nDefaultLengthUnit;
  m_settings.defaultLengthPrec = m_unit.m_nDefaultLengthPrecision;
  m_settings.defaultAngleUnit = m_unit.m_nDefaultAngleUnit;
  m_settings.defaultAnglePrec = m_unit.m_nDefaultAnglePrecision;
  m_settings.defaultDirection = m_unit.m_nDefaultDirectionFormat;
  m_gnssServices->GiveSettings(m_settings);
  m_settings.staking = &m_stakeout->Settings();
  m_survey->GiveSettings(m_settings);
  std::vector<SettingsGroupWriter> writers;
  if (m_totalStation->OwnsProfiles())
    writers.push_back({settings_isTotalStationGroup, [this] { m_totalStation->SaveProfiles(); }});
  writers.insert(writers.end(), m_settingsWriters.begin(), m_settingsWriters.end());
  settings_save(GetSettingsPath(), m_settings, writers);
}

// --- services ----------------------------------------------------------------------------------------

CLindquayDoc* CLindquayApp::GetDocument() const {
  CDocTemplate* t = GetFirstDocTemplate();
  if (!t) return nullptr;
  POSITION pos = t->GetFirstDocPosition();
  return pos ? dynamic_cast<CLindquayDoc*>(t->GetNextDoc(pos)) : nullptr;
}

CString CLindquayApp::GetJobFolder() const {
  CLindquayDoc* doc = GetDocument();
  return doc ? doc->GetJobFolder() : CString();
}

CMainFrame* CLindquayApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

CString CLindquayApp::GetDefaultFeatureFile() {
  if (m_settings.defaultAutomap.IsEmpty()) m_settings.defaultAutomap = m_settings.dataPath + L"default.csv";
  return m_settings.defaultAutomap;
}

double CLindquayApp::GetContourInterval() { return kvGetContourInterval(); }
void CLindquayApp::SetContourInterval(double v) { kvSetContourInterval(v); }
double CLindquayApp::GetSurfaceMinZ() { return kvGetMinZ(); }
void CLindquayApp::SetSurfaceMinZ(double v) { kvSetMinZ(v); }
double CLindquayApp::GetSurfaceGridSize() { return kvGetGridSize(); }
void CLindquayApp::SetSurfaceGridSize(double v) { kvSetGridSize(v); }
double CLindquayApp::GetSurfaceMaxSide() { return kvGetMaxside(); }
void CLindquayApp::SetSurfaceMaxSide(double v) { kvSetMaxside(v); }
void CLindquayApp::SetSurfaceTinOrGrid(int v) { kvSetTinOrTgrid(v); }

// Without the COGO tools the start value comes back unchanged, so a caller that treats an
// empty answer as "cancelled" loses nothing the surveyor typed.
CString CLindquayApp::Calculator(CString start, int flag) { return m_cogo->Calculator(start, flag); }

void CLindquayApp::ShowCogoHistory(const CString& title) {
  const CString folder = GetJobFolder();
  if (folder.IsEmpty()) return;
  m_cogo->ViewFile(m_pMainWnd, folder + L"CogoCalcs.txt", title.IsEmpty() ? LoadText(22024) : title,
                   L"COGO_History.htm");
}

void CLindquayApp::KeyPad(CWnd* target, int numeric, int password) {
  if (!target || !target->GetSafeHwnd()) return;
  if (!m_pKeyPad) m_pKeyPad = std::make_unique<CKeyPadDlg>(m_pMainWnd);
  CString text;
  target->GetWindowText(text);
  if (m_pKeyPad->DoModal(text, numeric == 1 ? 1 : 0, 0, -1, password) != IDOK) return;
  // The field may have gone while the keypad was up (a bar closed by a worker, say).
  if (target->GetSafeHwnd()) {
    target->SetWindowText(m_pKeyPad->GetText());
    target->SetFocus();
  }
}

CKeyMapDlg* CLindquayApp::GetKeyMap() {
  if (!m_pKeyMap) {
    m_pKeyMap = std::make_unique<CKeyMapDlg>(m_pMainWnd);
    m_pKeyMap->ReadSettings(m_settings);
  }
  return m_pKeyMap.get();
}

Code4* CLindquayApp::GetCodebase() { return m_jobServices ? m_jobServices->Codebase() : nullptr; }

int CLindquayApp::crds_IsPntInUse(const wchar_t* name, long* out) {
  CgPoint* point = name ? NameLookup(name) : nullptr;
  if (!point) return 1;
  // The caller takes the point back out of the number (a long holds a pointer here).
  if (out) *out = reinterpret_cast<long>(point);
  return 0;
}

int CLindquayApp::crds_readPnt(PNT* pnt) {
  if (!pnt) return 0;
  pnt->name[32] = L'\0';
  CgPoint* point = NameLookup(pnt->name);
  if (!point) return 0;
  GetPnt(point, pnt);
  return 1;
}

CgPoint* CLindquayApp::LxDoc_ResolvePntRefBase(const wchar_t* name) {
  if (!name) return nullptr;
  return m_jobServices ? m_jobServices->ResolvePntRef(name) : NameLookup(name);
}

CSvPnts_LQBase* CLindquayApp::GetPointsBase() { return m_jobServices ? m_jobServices->PointsBase() : nullptr; }

int CLindquayApp::CEditEx_IsValidDisto() { return GetInstType() == 2 && m_totalStation->LaserMeterReady() ? 0 : 1; }

int CLindquayApp::CEditEx_GetDistoDist(CString* out) {
  if (out) *out = GetSurveyUtility().FormatDistance(m_totalStation->LaserReading(nullptr), 0, 0, -1);
  return 1;
}

void CLindquayApp::CEditEx_SetDistoPost(CWnd* wnd) { m_totalStation->SetLaserReceiver(wnd); }

int CLindquayApp::CEditEx_GetDistoDeviceStr(CString* out) {
  CString device;
  m_totalStation->LaserReading(&device);
  if (out) *out = device + L"...";
  return 1;
}

int CLindquayApp::CEditEx_PopupEditPntsDlg(CString* name) {
  return m_jobServices ? m_jobServices->StoreEnteredPoint(name) : 0;
}

HBITMAP CLindquayApp::LoadBitmapTW(unsigned int id) {
  return ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

HICON CLindquayApp::LoadIconTW(unsigned int id) { return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }

// The wave resources of the sound kinds 1 to 7; any other kind is the exclamation beep.
UINT CLindquayApp::SoundWave(int kind) {
  static const UINT waves[] = {0, 69, 72, 71, 74, 76, 65, 614};
  return kind >= 1 && kind <= 7 ? waves[kind] : 0;
}

void CLindquayApp::playSound(int kind) {
  const UINT wave = SoundWave(kind);
  if (!wave) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  const auto module = tw::res::Current();
  tw::PlayWave(wave, module ? module->Sound(wave) : nullptr);
}

int CLindquayApp::RunWaitDialog(const CString& title, const CString& text) {
  CWaitDlg* dlg = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_bWaitAbandoned = false;
    if (!m_pWaitDlg) m_pWaitDlg = new CWaitDlg(m_pMainWnd);
    dlg = m_pWaitDlg;
    dlg->SetDeadline(m_waitDeadlineMs);
    dlg->SetTitleText(title);
    dlg->SetMessageText(text);
    // The task may have ended before the dialog was made: the dialog ends as it opens.
    if (m_nPendingWaitEnd != 0) {
      dlg->SetMessageText(m_strPendingWaitText);
      dlg->Finish(m_nPendingWaitEnd);
      m_nPendingWaitEnd = 0;
      m_strPendingWaitText.Empty();
    }
  }
  const INT_PTR r = dlg->DoModal();
  CString said;
  {
    std::lock_guard<std::mutex> lock(m_waitLock);
    const bool abandoned = r == CWaitDlg::kCancelled || r == CWaitDlg::kTimedOut;
    // The task still runs: its end, when it comes, belongs to no dialog.
    if (abandoned && !m_pWaitDlg->Finished()) m_bWaitAbandoned = true;
    said = m_pWaitDlg->GetMessageText();
    delete m_pWaitDlg;
    m_pWaitDlg = nullptr;
  }
  if (r == CWaitDlg::kTimedOut) ShellShowMessage(title, said);
  if (r == CWaitDlg::kCancelled || r == CWaitDlg::kTimedOut) return 2;
  return r == 1 ? 1 : 0;
}

void CLindquayApp::UpdateWaitDialog(const CString& text) {
  std::lock_guard<std::mutex> lock(m_waitLock);
  if (!m_pWaitDlg) return;
  m_pWaitDlg->SetMessageText(text);
  if (HWND h = m_pWaitDlg->GetSafeHwnd()) ::PostMessage(h, WM_WAITUPDATE, 0, 0);
}

void CLindquayApp::FinishWaitDialog(int ok, const CString& text) {
  std::lock_guard<std::mutex> lock(m_waitLock);
  const int end = ok == 1 ? 2 : 1;
  if (!m_pWaitDlg && m_bWaitAbandoned) {
    m_bWaitAbandoned = false;
    return;
  }
  if (!m_pWaitDlg) {
    m_nPendingWaitEnd = end;
    m_strPendingWaitText = text;
    return;
  }
  m_pWaitDlg->SetMessageText(text);
  m_pWaitDlg->Finish(end);
}

int CLindquayApp::CheckFreeMemory(double requiredKb, int warn) {
  if (m_bMemoryCheck != 1) return 1;
  const double available = static_cast<double>(tw::AvailablePhysicalMemory()) / 1024.0;
  if (available >= requiredKb) return 1;
  if (warn != 1) return 0;
  CPrompt prompt(ShellText(22027));
  CString text;
  text.Format(ShellText(22026), requiredKb);
  prompt.m_nDetailState = m_bMemoryCheck;
  prompt.ShowNotice(text, ShellText(22029));
  m_bMemoryCheck = prompt.m_nDetailState;
  return 0;
}

CString CLindquayApp::GetHelpFolder() {
  if (!m_strHelpFolder.IsEmpty()) return m_strHelpFolder;
  CString first = m_strProgramFolder;
  if (first.Right(1) != L"\\") first += L"\\";
  for (const CString& pattern :
       {first + L"Help*", CString(L"\\Tarnwick\\Help*"), CString(L"\\Tarnwick Lindquay Help\\Help*")}) {
    if (m_unit.FolderExists(pattern)) {
      m_strHelpFolder = m_unit.GetFoundFolder();
      if (m_strHelpFolder.Right(1) != L"\\") m_strHelpFolder += L"\\";
      break;
    }
  }
  return m_strHelpFolder;
}

void CLindquayApp::ShowHelpPage(const CString& page) {
  const CString folder = GetHelpFolder();
  const CString name = job_lastComponent(page);
  CString path;
  if (!folder.IsEmpty()) {
    if (tw::IsSafeName(name.str()) && GetFileAttributes(folder + name) != INVALID_FILE_ATTRIBUTES) path = folder + name;
    else if (GetFileAttributes(folder + L"File_Not_Found.htm") != INVALID_FILE_ATTRIBUTES)
      path = folder + L"File_Not_Found.htm";
  }
  if (path.IsEmpty()) {
    ShellShowMessage(L"Varnel Layout", ShellText(26298));
    return;
  }
  CHelpViewer viewer(m_pMainWnd);
  viewer.SetPage(path);
  viewer.DoModal();
}

int CLindquayApp::IsAdminMode(int warn) {
  if (m_bAdminMode == 0 && warn == 1) ShellShowMessage(L"Varnel Layout", ShellText(15029));
  return m_bAdminMode;
}

int CLindquayApp::AdminLogin(const CString& entry) {
  if (admin_checkPassword(entry, m_settings.adminPasswordHash)) m_bAdminMode = 1;
  return m_bAdminMode;
}

int CLindquayApp::SetAdminPassword(const CString& password) {
  if (m_bAdminMode == 0 || password.IsEmpty()) return 0;
  m_settings.adminPasswordHash = admin_hashPassword(password);
  SaveSettings();
  return 1;
}

namespace {
CString CodeText(int code, std::initializer_list<std::pair<int, UINT>> table) {
  for (const auto& [c, id] : table)
    if (c == code) return ShellText(id);
  return CString();
}
}  // namespace

CString CLindquayApp::GetRoleText(int code) {
  return CodeText(code,
                  {{0, 22030}, {1, 22031}, {2, 22032}, {3, 22033}, {4, 22034}, {5, 22035}, {6, 22036}, {7, 22037}});
}
CString CLindquayApp::GetDTMAttributeText(int code) {
  return CodeText(code, {{0, 22030}, {1, 22038}, {2, 22039}, {12, 22041}});
}
CString CLindquayApp::GetPntSurvText(int code) {
  return CodeText(code, {{0, 22030}, {1, 22045}, {2, 22044}, {3, 22046}});
}
CString CLindquayApp::GetPointGeometryText(int code) { return CodeText(code, {{0, 22030}, {1, 22048}, {2, 22049}}); }

// The COGO log is a text file of the program's kind: Windows-1252, or UTF-8 with its mark when
// that code page cannot hold it. Each result is added by rewriting the whole file through a
// temporary one, so the encoding stays one for the whole file.
void CLindquayApp::LogCogoResults(const CString& text) {
  const CString folder = GetJobFolder();
  if (folder.IsEmpty()) return;
  const CString path = folder + L"CogoCalcs.txt";
  std::wstring log;
  if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES && !file_readMarkedText(path, log)) return;
  CString body = text;
  body.Replace(L"\r\n", L"\n");
  const int nl = body.Find(L'\n');
  const CString title = nl >= 0 ? body.Left(nl) : body;
  const CString rest = nl >= 0 ? body.Mid(nl + 1) : CString();
  const std::wstring dashes(40, L'-');
  log += dashes + L"\n" + title.str() + L"\n" + dashes + L"\n";
  if (!rest.IsEmpty()) log += rest.str() + L"\n";
  file_writeWideText(path, log);
}

void CLindquayApp::EditJobUnits(int mode) {
  CPageSettingsMisc page(m_pMainWnd);
  if (page.DoModal(mode) != 1) return;
  // The input code follows the display code the direction format has set (display 0, the
  // bearing, takes input 1; display 2 input 3; any other input 2).
  const int display = cogoAngcvt_getDisplayFormat();
  dangcvt_setDirInputFormat(display == 0 ? 1 : display == 2 ? 3 : 2);
}

void CLindquayApp::EditJobInfo() {
  CPageProjJob page(m_pMainWnd);
  for (int i = 0; i < CPageProjJob::kTexts; ++i) page.m_strText[i] = m_jobInfo[i];
  if (page.DoModal() != 1) return;
  bool changed = false;
  for (int i = 0; i < CPageProjJob::kTexts; ++i) changed = changed || page.m_strText[i] != m_jobInfo[i];
  if (changed) {
    // One note per job text, in the page's order, each in its own wording.
    for (int i = 0; i < CPageProjJob::kTexts; ++i) {
      CString note;
      note.Format(LoadText(21991 + i).GetString(), page.m_strText[i].Left(CPageProjJob::kMaxChars).GetString());
      m_rawServices->WriteNote(note);
    }
  }
  SetJobInfo(page.m_strText);
}

void CLindquayApp::SetJobInfo(const CString* texts) {
  for (int i = 0; i < CPageProjJob::kTexts; ++i) m_jobInfo[i] = texts[i].Left(CPageProjJob::kMaxChars);
  // Written at once, so that a confirmed text survives the program being killed.
  if (CLindquayDoc* doc = GetDocument()) doc->WriteJobIni();
}

void CLindquayApp::ShowSettings(int group) {
  // The dialog goes with the main window it was made over: one whose window has gone, or one made
  // over another main window (which may be gone too), is made anew.
  if (m_settingsDlg && (!m_settingsDlg->GetSafeHwnd() || m_settingsOwner != m_pMainWnd)) m_settingsDlg.reset();
  if (!m_settingsDlg) {
    m_settingsDlg = std::make_unique<CSettingsDlg>(m_pMainWnd);
    m_settingsOwner = m_pMainWnd;
  }
  m_settingsDlg->Open(group);
}

void CLindquayApp::SetLineworkMode(int command) {
  {
    MapUpdateGuard guard(true);
    m_nLineworkMode = (command == 2332 || command == 2333 || command == 2334) ? command : 0;
    // No line work ends the current figure (the survey services' figure step) and takes the
    // line command bar down.
    m_survey->LineworkChanged(m_nLineworkMode);
    if (CMainFrame* frame = GetMainFrame(); m_nLineworkMode == 0 && frame && frame->GetUIMode() == 6) {
      frame->ActivateLineCmdBar(0, nullptr);
      if (frame->GetUIMode() == 6) frame->SetUIMode(3);
      frame->RecalcLayout();
    }
  }
  m_survey->UpdateLineButtons();
}

void CLindquayApp::SetCurrentCode(const CString& code) { m_survey->SetCurrentCode(code); }

NDCView* CLindquayApp::GetNDCView() { return tw::shell::GetMapService().GetNDCView(); }

int CLindquayApp::IsMapUpdateEnabled() const { return GetMainFrame() ? m_bMapUpdates : 0; }

// --- texts for the unit object ---------------------------------------------------------------------

CString CLindquayApp::LoadText(UINT id) { return ShellText(id); }

void CLindquayApp::ShowMessage(UINT titleId, UINT textId, const wchar_t* helpPage) {
  ShellShowMessage(ShellText(titleId), ShellText(textId), helpPage);
}

// --- job points for the unit object and the library ------------------------------------------------

CgPoint* CLindquayApp::NameLookup(const CString& name) {
  if (name.IsEmpty() || !m_bJobOpened || !m_jobServices) return nullptr;
  return m_jobServices->FindPoint(name);
}

CString CLindquayApp::PointName(const CgPoint* point) { return point ? point->getName() : CString(); }

void CLindquayApp::PointCoordinates(const CgPoint* point, double& northing, double& easting, double& elevation) {
  if (!point) {
    northing = easting = elevation = kNullValue;
    return;
  }
  northing = point->getNorthing();
  easting = point->getEasting();
  elevation = point->getElevation();
}

// Distances from coordinates are grid distances: the scale factor divides them.
double CLindquayApp::PointDistance(const CgPoint* from, const CgPoint* to) {
  if (!from || !to) return kNullValue;
  const double n1 = from->getNorthing(), e1 = from->getEasting(), n2 = to->getNorthing(), e2 = to->getEasting();
  if (!defined(n1) || !defined(e1) || !defined(n2) || !defined(e2)) return kNullValue;
  const double scale = GetState()->ScaleFactor > 0.0 ? GetState()->ScaleFactor : 1.0;
  return std::hypot(n2 - n1, e2 - e1) / scale;
}

double CLindquayApp::PointDirection(const CgPoint* from, const CgPoint* to) {
  if (!from || !to) return kNullValue;
  const double n1 = from->getNorthing(), e1 = from->getEasting(), n2 = to->getNorthing(), e2 = to->getEasting();
  if (!defined(n1) || !defined(e1) || !defined(n2) || !defined(e2)) return kNullValue;
  double az = std::atan2(e2 - e1, n2 - n1) / 0.01745329251994;
  if (az < 0.0) az += 360.0;
  if (az >= 360.0) az -= 360.0;
  return az;
}

void CLindquayApp::GetPnt(CgPoint* point, PNT* record) {
  if (!point || !record) return;
  crds_initPnt(record);
  record->owner = point;
  record->E = point->getEasting();
  record->N = point->getNorthing();
  record->Z = point->getElevation();
  auto copy = [](wchar_t* to, std::size_t size, const CString& from) {
    std::wcsncpy(to, from.GetString(), size - 1);
    to[size - 1] = L'\0';
  };
  copy(record->code, std::size(record->code), point->getCode());
  copy(record->note, std::size(record->note), point->getNote());
  copy(record->name, std::size(record->name), point->getName());
  record->flag = 0;
}

// --- job selection -----------------------------------------------------------------------------------

void CLindquayApp::ApplyDefaultUnitsAndScale() {
  GetState()->ScaleFactor = m_settings.defaultScale;
  double scale = m_settings.defaultScale;
  cogoCalc_setScaleFactor(&scale);
  m_unit.SetDirectionFormat(m_unit.m_nDefaultDirectionFormat, 0);
  m_unit.SetLengthUnit(m_unit.m_nDefaultLengthUnit, 0);
  m_unit.m_nAngleUnit = m_unit.m_nDefaultAngleUnit;
}

UINT CLindquayApp::SelectJob(int once) {
  MapUpdateGuard guard;
  CString d = m_settings.dataPath;
  if (d.Right(1) == L"\\") d = d.Left(d.GetLength() - 1);
  CString p = m_strProgramFolder;
  if (p.Right(1) == L"\\") p = p.Left(p.GetLength() - 1);
  if (d.IsEmpty() || !m_unit.FolderExists(d)) {
    CString f;
    if (p.GetLength() >= 9 && p.Right(9).CompareNoCase(L"\\Programs") == 0) {
      f = p.Left(p.GetLength() - 9) + L"\\Projects";
      if (!m_unit.FolderExists(f)) CreateDirectory(f);
    } else {
      CPrompt notice(L"Varnel Layout");
      notice.ShowNotice(ShellText(22025));
      f = p;
      if (!m_unit.FolderExists(p)) return 0;
    }
    m_settings.dataPath = f + L"\\";
    SaveSettings();
  }
  for (;;) {
    CDlgStart dlg(m_pMainWnd);
    dlg.SetDataPath(m_settings.dataPath);
    dlg.SetRecentProject(m_settings.recentProject);
    const UINT r = static_cast<UINT>(dlg.DoModal(once));
    if (CMainFrame* frame = GetMainFrame()) frame->Show();
    if (r != kProjectNewJob && r != kProjectOpenJob) return 0;
    if (StartChosenJob(r, dlg.GetDataPath(), dlg.GetRecentProject(), dlg.GetSelectedPath())) return r;
    if (once == 1) return 0;
  }
}

BOOL CLindquayApp::StartChosenJob(UINT choice, const CString& dataPath, const CString& name, const CString& folder) {
  if (dataPath != m_settings.dataPath) {
    m_settings.dataPath = dataPath;
    SaveSettings();
  }
  CString path = folder;
  if (path.Right(1) == L"\\") path = path.Left(path.GetLength() - 1);
  if (!(choice == kProjectNewJob ? CreateJob(path) : OpenJob(path))) return FALSE;
  // Only a job that opened becomes the recent job: one that was refused or failed would
  // otherwise replace the job the start menu offers.
  if (job_isValidName(name)) m_settings.recentProject = name;
  SaveSettings();
  return TRUE;
}

BOOL CLindquayApp::OpenJob(const CString& path) {
  ApplyDefaultUnitsAndScale();
  CDocTemplate* t = GetFirstDocTemplate();
  if (!t) return FALSE;
  if (!GetDocument()) t->OpenDocumentFile(nullptr);
  // Any open job is closed first, so that its settings are written before another one opens.
  t->OpenDocumentFile(nullptr);
  if (t->OpenDocumentFile(path)) {
    OnJobOpened();
    return TRUE;
  }
  t->OpenDocumentFile(nullptr);
  return FALSE;
}

BOOL CLindquayApp::CreateJob(const CString& path) {
  CDocTemplate* t = GetFirstDocTemplate();
  if (!t) return FALSE;
  if (!GetDocument()) t->OpenDocumentFile(nullptr);
  if (!GetDocument()) return FALSE;
  t->OpenDocumentFile(nullptr);
  if (!GetDocument()->CreateJob(path)) {
    t->OpenDocumentFile(nullptr);
    return FALSE;
  }
  ApplyDefaultUnitsAndScale();
  EditJobUnits(1);
  OnJobOpened();
  if (CMainFrame* frame = GetMainFrame())
    if (CLindquayView* view = frame->GetMapView()) view->ResetPlanView();
  return TRUE;
}

bool CLindquayApp::ImportCoordinates() {
  const bool done = m_jobServices->ImportCoordinates(GetDataPath());
  if (CMainFrame* frame = GetMainFrame())
    if (CLindquayView* view = frame->GetMapView()) view->ResetPlanView();
  return done;
}

bool CLindquayApp::ExportCoordinates() { return m_jobServices->ExportCoordinates(GetJobFolder()); }
bool CLindquayApp::ExportLandXml() { return m_jobServices->ExportLandXml(GetJobFolder()); }

void CLindquayApp::OnJobOpened() {
  MapUpdateGuard guard;
  SetLineworkMode(0);
  SetCurrentCode(CString());
  m_bJobOpened = 1;
  // The raw file records who opened the job and in which units its records are written.
  m_rawServices->WriteJobHeader(1);
  m_rawServices->WriteMode(m_unit.m_nDirectionFormat, m_unit.m_nLengthUnit, m_unit.m_nAngleUnit,
                           GetState()->ScaleFactor, m_settings.defaultCorr);
  if (CMainFrame* frame = GetMainFrame()) {
    frame->SetCmdMenu();
    if (CLindquayView* view = frame->GetMapView()) view->ResetPlanView();
    CString title;
    title.Format(L"%s - %s", ShellText(20).GetString(), GetDocument() ? GetDocument()->GetJobName().GetString() : L"");
    frame->SetWindowText(title);
  }
}
