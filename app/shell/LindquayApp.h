#pragma once
// The application object: start-up and shut-down, the program settings, the open job and the
// services every other part of the program reaches through it. One instance, defined by the
// program's main file.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/shell/GnssServices.h"
#include "app/shell/JobServices.h"
#include "app/shell/MapScreens.h"
#include "app/shell/SurfaceScreens.h"
#include "app/shell/PointScreens.h"
#include "app/shell/MenuApp.h"
#include "app/shell/ProgramSettings.h"
#include "app/shell/RawFileServices.h"
#include "app/shell/SurveyServices.h"
#include "app/shell/StakeoutServices.h"
#include "app/shell/CogoServices.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/TotalStationServices.h"
#include "platform/framework/Afx.h"
#include "tools/base/LQBaseApp.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CKeyMapDlg;
class CKeyPadDlg;
class CLindquayDoc;
class CMainFrame;
class CSettingsDlg;
class CWaitDlg;
class SurfaceLQ;

// The tools library reaches the program through the CLQBaseApp hooks.
class CLindquayApp : public CLQBaseApp {
  DECLARE_MESSAGE_MAP()
 public:
  CLindquayApp();
  ~CLindquayApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // --- start-up and shut-down -------------------------------------------------------------------
  void OnStartupCommand();
  void ShutdownApp();
  // A request from outside to end the program (the system shutting down, a terminal's
  // interrupt): the normal shut-down without the exit question. The program settings and the
  // open job's settings are written first, then the main window closes, which ends every open
  // dialog and the program with exit code 0. A second request while closing does nothing.
  void OnCloseRequest();
  // The framework calls this on SIGTERM, SIGINT and SIGHUP.
  void OnEndSessionRequest() override { OnCloseRequest(); }
  // The shutdown of a close request, once no screen of its own loop is open.
  void FinishClose();
  int IsClosing() const { return m_bClosing; }
  // ShutdownApp has run: the main window's close that it sends ends the program.
  int IsShutDown() const { return m_bShutDown; }
  int SetRunningStatus(int running);
  CString SelectResourceLibrary(int search);
  BOOL LoadResourceLibrary();
  // Makes the mapping folder of a fresh device (the coordinate converter's geoid grids).
  void PrepareMappingFolder();
  void SetLanguageDll(const CString& path) { m_settings.language = path; }
  void ApplyDisplayTheme();
  void SetSurfaceDefaults();
  int HasCamera();

  // --- program settings ---------------------------------------------------------------------------
  // Reads the settings file: the damage check, the program settings, and the total-station and
  // GNSS profiles (the readers below). At the start the profiles wait for the first window
  // (FinishDeferredStart), since the first screen shows none of them; the instrument type they
  // carry is taken at once. A save reads them first.
  void LoadSettings();
  // The profiles not read yet are read now from the settings file.
  void LoadPendingProfiles();
  void SaveSettings();
  CString GetSettingsPath() const;
  ProgramSettings& Settings() { return m_settings; }

  // --- services -----------------------------------------------------------------------------------
  CLindquayDoc* GetDocument() const;
  CString GetJobFolder() const;
  CString GetDataPath() const { return m_settings.dataPath; }
  CString GetModuleFolder() const { return m_strProgramFolder; }
  CString GetProgramFolder() const { return m_strProgramFolder; }
  void SetProgramFolder(const CString& folder) { m_strProgramFolder = folder; }
  CString GetRecentProject() const { return m_settings.recentProject; }
  CSurveyUtility& GetSurveyUtility() { return m_unit; }
  CMainFrame* GetMainFrame() const;
  CString GetDefaultFeatureFile();
  void SetDefaultAutomap(const CString& path) { m_settings.defaultAutomap = path; }
  void SetLastNote(const CString& note) { m_strLastNote = note; }
  CString GetLastNote() const { return m_strLastNote; }
  int GetViewDebug() const { return m_settings.viewDebug; }
  CJobServices& GetJobServices() { return *m_jobServices; }
  void SetJobServices(std::unique_ptr<CJobServices> services);
  // The raw observation file and the shell's records to it (installed by the program).
  CRawFileServices& GetRawFileServices() { return *m_rawServices; }
  void SetRawFileServices(std::unique_ptr<CRawFileServices> services);
  CTDSRaw* GetRawFile() { return m_rawServices->RawFile(); }
  // The job's figures and automap list document (the program makes them; null without).
  CFigures* GetFigures() { return m_jobServices->Figures(); }
  CEdFcfDoc* GetFcfDoc() { return m_jobServices->FcfDoc(); }
  // The automap list on the code: when an entry is chosen the code becomes it (1), else the
  // code stays (0).
  int SelectAutomapEntry(CString& code) { return m_jobServices->SelectAutomapEntry(code); }
  // The ASCII coordinate import from the data folder (the map returns to the plan view after
  // it) and the export into the job folder; false when the program has neither.
  bool ImportCoordinates();
  bool ExportCoordinates();
  bool ExportLandXml();
  void ShowRawFileEditor() { m_rawServices->ShowRawFileEditor(); }
  // The GNSS receiver's services (installed by the program).
  CGnssServices& GetGnssServices() { return *m_gnssServices; }
  void SetGnssServices(std::unique_ptr<CGnssServices> services);
  // The total-station object and its profiles (installed by the program).
  CTotalStationServices& GetTotalStationServices() { return *m_totalStation; }
  void SetTotalStationServices(std::unique_ptr<CTotalStationServices> services);
  T2* GetT2() override { return m_totalStation->TotalStation(); }
  void SetInstType(unsigned int type) { m_nInstType = type; }
  // 1 on a controller with a built-in GNSS receiver; 0 here (tests set 1).
  int GetControllerType() const { return m_controllerType; }
  void SetControllerType(int type) { m_controllerType = type; }
  // The settings of the program's other parts (the GNSS profiles): a reader runs after the
  // program settings and the total-station profiles were loaded, with the settings file's
  // path; the writers run with every save (see settings_save).
  void AddSettingsReader(std::function<void(const CString& path)> reader) {
    m_settingsReaders.push_back(std::move(reader));
  }
  void AddSettingsWriter(SettingsGroupWriter writer) { m_settingsWriters.push_back(std::move(writer)); }
  // Station setup and measuring (installed by the program).
  CSurveyServices& GetSurveyServices() { return *m_survey; }
  void SetSurveyServices(std::unique_ptr<CSurveyServices> services);
  // Stake-out: its manager and settings (installed by the program).
  CStakeoutServices& GetStakeoutServices() { return *m_stakeout; }
  void SetStakeoutServices(std::unique_ptr<CStakeoutServices> services);
  // The stake list screen, made by stake-out on first use and kept, shown for a caller (null:
  // none); -1 when stake-out is not available.
  int ShowStakeList(CWnd* caller) { return m_stakeout->ShowStakeList(caller); }
  CCogoServices& GetCogoServices() { return *m_cogo; }
  // The area dialog of the COGO tools (null when they are not installed).
  CXGDialog* GetAreaCalcDlg() { return m_cogo->GetAreaCalcDlg(); }
  CXGDialog* GetRotTransPage() { return m_cogo->GetRotTransPage(); }
  void SetCogoServices(std::unique_ptr<CCogoServices> services);
  // The job's COGO history in the results viewer (title text 22024 when empty).
  void ShowCogoHistory(const CString& title);
  CPointScreens& GetPointScreens() { return *m_pointScreens; }
  void SetPointScreens(std::unique_ptr<CPointScreens> screens);
  CMapScreens& GetMapScreens() { return *m_mapScreens; }
  void SetMapScreens(std::unique_ptr<CMapScreens> screens);
  CBackGndMgrDlg* GetBackgroundMgrDlg() { return m_mapScreens->BackgroundMgr(); }
  BOOL ExportDXF() { return m_mapScreens->ExportDXF() ? TRUE : FALSE; }
  // The surface screens (the road and surface editors install them).
  CSurfaceScreens& GetSurfaceScreens() { return *m_surfaceScreens; }
  void SetSurfaceScreens(std::unique_ptr<CSurfaceScreens> screens);
  CSurfaceMgrDlg* GetSurfaceMgrDlg() { return m_surfaceScreens->SurfaceMgr(); }
  CSurfaceVolumeDlg* GetSurfaceVolumeDlg() { return m_surfaceScreens->SurfaceVolume(); }
  // The current surface (none at start): the surface lists preselect it, alignment stake-out
  // takes elevations from it. Cleared when the job's model is reset.
  SurfaceLQ* m_pCurrentSurface = nullptr;
  CMenuApp& GetMenuApp() { return m_menuApp; }
  CString* GetJobInfo() { return m_jobInfo; }

  double GetContourInterval();
  void SetContourInterval(double value);
  double GetSurfaceMinZ();
  void SetSurfaceMinZ(double value);
  double GetSurfaceGridSize();
  void SetSurfaceGridSize(double value);
  double GetSurfaceMaxSide();
  void SetSurfaceMaxSide(double value);
  void SetSurfaceTinOrGrid(int value);

  // 1 the task succeeded, 0 it failed, 2 the surveyor cancelled or it ran past
  // m_waitDeadlineMs (said in a message): the caller tells the task to stop.
  int RunWaitDialog(const CString& title, const CString& text);
  uint32_t m_waitDeadlineMs = 180000;
  void UpdateWaitDialog(const CString& text);
  void FinishWaitDialog(int ok, const CString& text);
  int CheckFreeMemory(double requiredKb, int warn);
  CString GetHelpFolder();
  // Opens a help page of the help folder in the program's own help viewer.
  void ShowHelpPage(const CString& page);
  int IsAdminMode(int warn);
  int AdminLogin(const CString& entry);
  // Sets a new administrator password (kept only as a salted hash) and saves the settings.
  // Only in administrator mode, and never to an empty password; 1 when it was set.
  int SetAdminPassword(const CString& password);
  CString GetRoleText(int code);
  CString GetDTMAttributeText(int code);
  CString GetPntSurvText(int code);
  CString GetPointGeometryText(int code);
  void LogCogoResults(const CString& text);
  void EditJobUnits(int mode);
  // The job information page; on OK the eight job texts take the page's values.
  void EditJobInfo();
  // The eight job texts (each cut to 64 characters), written to the job settings file at once.
  void SetJobInfo(const CString* texts);
  // The program settings dialog (kept between calls), opened on a group: 0 all, 1 stake-out,
  // 3 map labels.
  void ShowSettings(int group);
  CSettingsDlg* GetSettingsDlg() const { return m_settingsDlg.get(); }
  void SetLineworkMode(int command);
  int GetLineworkMode() const { return m_nLineworkMode; }
  void SetCurrentCode(const CString& code);
  // The measure tool bar's current code (0 without the bar) and its feature record.
  int GetCurrentCode(CString& code) { return m_survey->GetCurrentCode(code); }
  FEATURE_CONTROL* GetCurrentFeature() { return m_survey->GetCurrentFeature(); }
  int IsMapUpdateEnabled() const;
  void SetMapUpdateEnabled(int on) { m_bMapUpdates = on; }
  int GetMapUpdateFlag() const { return m_bMapUpdates; }
  // Screens that hold the map still (MapUpdateGuard) while they are up, nested.
  void HoldMapUpdates(bool on) { m_nMapHolds += on ? 1 : -1; }
  bool AreMapUpdatesHeld() const { return m_nMapHolds > 0; }
  void SetCoordinatesOriented(double azimuth) { m_settings.coordinatesOriented = azimuth; }
  int IsStartupFinished() const { return m_bStartupFinished; }
  // The start-up leaves what the first window does not need until it shows (the start-up
  // command's first step, FinishDeferredStart): the running mark, the mapping folder, the local
  // transformation's dialogs, the coordinate-system library and the main frame's tool bars.
  // False when the program cannot go on (it is then ending, having said why).
  bool DefersToolbars() const { return m_bDeferredStart; }
  bool FinishDeferredStart();
  // The start-up command has come back from the first menus: the main frame's start-up timer
  // starts now and turns the map's updates on after its second tick.
  void FinishStartup();
  // The face and height of the map's label fonts.
  CString GetMapFontName() const { return m_strMapFontName; }
  void SetMapFontName(const CString& name) { m_strMapFontName = name; }
  int GetMapFontHeight() const { return m_nMapFontHeight; }
  void SetMapFontHeight(int height) { m_nMapFontHeight = height; }
  int IsJobOpened() const { return m_bJobOpened; }
  // Back to the state before the first job was opened (a process that runs the application
  // more than once, as a test program does, starts each run there).
  void ForgetOpenedJob() { m_bJobOpened = 0; }

  // --- job selection ------------------------------------------------------------------------------
  UINT SelectJob(int once);
  BOOL OpenJob(const CString& path);
  // Creates (kProjectNewJob) or opens (kProjectOpenJob) the job the project manager chose in
  // the data folder it shows; only a job that opens becomes the recent job.
  BOOL StartChosenJob(UINT choice, const CString& dataPath, const CString& name, const CString& folder);
  BOOL CreateJob(const CString& path);
  void OnJobOpened();
  void ApplyDefaultUnitsAndScale();

  // --- hooks of the tools library ---------------------------------------------------------------
  int GetFontLarge() override { return m_settings.largeFont; }
  int IsDesktop() override { return m_nLayout == 1947 ? 1 : 0; }
  int GetScreenWidth() override { return m_nScreenWidth; }
  int GetScreenHeight() override { return m_nScreenHeight; }
  CPoint GetXGDialogPosition() override { return CPoint(-1, -1); }
  CString Calculator(CString start, int flag) override;
  // 0 while the program has no calculator: the keys that would open it stay disabled.
  int HasCalculator() const { return m_cogo->HasCalculator(); }
  // The COGO tools (installed by the program) and the local transformation's dialogs.
  CLTParamDlg* GetLTParamDlg() { return m_cogo->LTParamDlg(); }
  CLTPairsDlg* GetLTPairsDlg() { return m_cogo->LTPairsDlg(); }
  unsigned int GetSIPType() override { return static_cast<UINT>(m_settings.sipType); }
  void KeyPad(CWnd* target, int numeric, int password) override;
  CKeyMapDlg* GetKeyMap() override;
  // The map view once the map window has made it (the installed map service answers).
  NDCView* GetNDCView() override;
  int IsLandscape() override { return m_bLandscape; }
  unsigned int GetExtendedEditEnable() override { return static_cast<UINT>(m_settings.extendedEditEnable); }
  unsigned int GetInstType() override { return m_nInstType; }
  // Plays the sound of a kind (1 to 7, wave resources 69, 72, 71, 74, 76, 65, 614)
  // asynchronously; any other kind is the exclamation beep.
  void playSound(int kind) override;
  static UINT SoundWave(int kind);
  int GetMonochrome() override { return m_settings.monoDisplay; }
  int GetStartTips() override { return m_settings.startTips; }
  structAppColours* GetAppColoursPtr() override { return &m_colours; }
  HINSTANCE GetResourceHandle() override { return m_hResource; }
  int GetLayoutMode() override { return m_nLayout; }
  TSC_STAT* GetState() override { return m_survey->State(); }
  int IsLanguageEnglish() override { return m_bDefaultLanguage; }
  int GetFullScreen() override { return m_bFullScreen; }
  Code4* GetCodebase() override;
  int GetAlphaNumericID() override { return m_settings.alphaNumericIds; }
  CString GetBuildProd() override { return L"Varnel Layout"; }
  CString GetBuildVer() override { return L"2.1.3.4"; }
  int crds_IsPntInUse(const wchar_t* name, long* out) override;
  int crds_readPnt(PNT* pnt) override;
  CgPoint* LxDoc_ResolvePntRefBase(const wchar_t* name) override;
  // The job's point-access object, from the job services.
  CSvPnts_LQBase* GetPointsBase() override;
  // An edit field's "store a new point" item: a point entered by hand through the job services.
  int CEditEx_PopupEditPntsDlg(CString* name) override;
  // The laser distance meter of the total-station link: edit fields offer its reading while a
  // total station that is one is connected.
  int CEditEx_IsValidDisto() override;
  int CEditEx_GetDistoDist(CString* out) override;
  void CEditEx_SetDistoPost(CWnd* wnd) override;
  int CEditEx_GetDistoDeviceStr(CString* out) override;
  HBITMAP LoadBitmapTW(unsigned int id) override;
  HICON LoadIconTW(unsigned int id) override;

  // The on-screen keypad, made on first use and kept; null before the first use.
  CKeyPadDlg* GetKeyPadDlg() const { return m_pKeyPad.get(); }

  // --- texts, messages and job points (the unit object's, SurveyUtilityCalls.h) ---------------
  // Text number id of the resource library; "???" when it has no such text.
  CString LoadText(UINT id);
  // The message dialog with a title and a message given by text number, its header's help key
  // on the help page when one is given.
  void ShowMessage(UINT titleId, UINT textId, const wchar_t* helpPage);
  // The open job's point of that name (names compared exactly); null for an empty name and
  // when no job is open.
  CgPoint* NameLookup(const CString& name);
  CString PointName(const CgPoint* point);
  void PointCoordinates(const CgPoint* point, double& northing, double& easting, double& elevation);
  // Horizontal grid distance (the survey's scale factor divides it) and azimuth in degrees,
  // 0 to 360; the null value when a point or a coordinate is missing.
  double PointDistance(const CgPoint* from, const CgPoint* to);
  double PointDirection(const CgPoint* from, const CgPoint* to);
  // Fills a point record from a job point (code, note, name, coordinates, owner; flag 0).
  void GetPnt(CgPoint* point, PNT* record);

  // Set by the main frame when it measures the screen.
  void SetScreenSize(int width, int height);
  // The map's scale bar: on at every start, not kept in the settings file.
  int GetScaleBar() const { return m_nScaleBar; }
  void SetScaleBar(int on) { m_nScaleBar = on ? 1 : 0; }

 private:
  void OnFileNewCmd() { OnFileNew(); }

  ProgramSettings m_settings;
  int m_nScaleBar = 1;
  CSurveyUtility m_unit;
  CMenuApp m_menuApp;
  std::unique_ptr<CJobServices> m_jobServices;
  std::unique_ptr<CRawFileServices> m_rawServices = std::make_unique<CRawFileServices>();
  std::unique_ptr<CPointScreens> m_pointScreens = std::make_unique<CPointScreens>();
  std::unique_ptr<CMapScreens> m_mapScreens = std::make_unique<CMapScreens>();
  std::unique_ptr<CSurfaceScreens> m_surfaceScreens = std::make_unique<CSurfaceScreens>();
  std::unique_ptr<CGnssServices> m_gnssServices = std::make_unique<CGnssServices>();
  std::unique_ptr<CTotalStationServices> m_totalStation = std::make_unique<CTotalStationServices>();
  std::unique_ptr<CStakeoutServices> m_stakeout = std::make_unique<CStakeoutServices>();
  std::unique_ptr<CCogoServices> m_cogo = std::make_unique<CCogoServices>();
  std::unique_ptr<CSettingsDlg> m_settingsDlg;
  CWnd* m_settingsOwner = nullptr;  // the main window the settings dialog was made over
  std::unique_ptr<CSurveyServices> m_survey = std::make_unique<CSurveyServices>();
  CString m_jobInfo[8];
  structAppColours m_colours;

  CString m_strProgramFolder;
  CString m_strHelpFolder;
  CString m_strLastNote;
  CString m_strMapFontName = L"tahoma.ttf";
  int m_nMapFontHeight = 13;
  HINSTANCE m_hResource = nullptr;
  HANDLE m_hMutex = nullptr;
  // Set while a start-up has not read the settings file yet: a copy that stops before then
  // (a refused second copy, say) writes no settings over the running copy's.
  int m_bSettingsHeld = 0;
  // This copy marked the program as running, so it alone clears the mark.
  int m_bMarkedRunning = 0;
  HICON m_hIcon = nullptr;
  int m_bDefaultLanguage = 1;
  int m_bMapUpdates = 0;
  int m_bStartupFinished = 0;
  bool m_bDeferredStart = false;
  // LoadSettings leaves the profiles to LoadPendingProfiles (the start sets it).
  bool m_bDeferProfiles = false;
  bool m_bProfilesPending = false;
  int m_nMapHolds = 0;
  int m_bJobOpened = 0;
  int m_nLineworkMode = 0;
  int m_bCamera = 0;
  int m_bMemoryCheck = 1;
  int m_bAdminMode = 0;
  int m_bClosing = 0;
  int m_bShutDown = 0;
  UINT m_nInstType = 64;
  int m_controllerType = 0;
  std::vector<std::function<void(const CString&)>> m_settingsReaders;
  std::vector<SettingsGroupWriter> m_settingsWriters;
  int m_nScreenWidth = 320;
  int m_nScreenHeight = 240;
  int m_bLandscape = 1;
  int m_bFullScreen = 1;
  int m_nLayout = 1;
  BYTE m_savedSuggWords = 0;

  std::unique_ptr<CKeyPadDlg> m_pKeyPad;
  std::unique_ptr<CKeyMapDlg> m_pKeyMap;

  // Guards m_pWaitDlg and the pending end against the worker threads' wait functions. A task
  // that ends before its wait dialog exists leaves its end here; the dialog applies it when it
  // opens.
  std::mutex m_waitLock;
  CWaitDlg* m_pWaitDlg = nullptr;
  int m_nPendingWaitEnd = 0;  // 0 none, else the "WaitUpdate" parameter (1 failed, 2 succeeded)
  CString m_strPendingWaitText;
  // A dialog ended by Cancel or its deadline before its task: that task's end is dropped.
  bool m_bWaitAbandoned = false;
};

// The application object, for the parts of the program that have no pointer to it.
CLindquayApp* GetLindquayApp();

// What the surveyor is told about a damaged settings file: what is wrong with it, where it was
// kept (kept empty: no copy could be made) and the items it no longer held.
CString DamagedSettingsText(const CString& path, const SettingsDamage& damage, const CString& kept,
                            const std::vector<CString>& reset);

// Command ids of the start-up work flow and of returning to the menus.
constexpr UINT ID_STARTUP = 46;
constexpr UINT ID_RETURN_TO_MENU = 2589;
