#include "app/shell/MenuApp.h"

#include <initializer_list>

#include "app/shell/DlgStart.h"
#include "app/shell/JobPaths.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapTools.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "platform/system/Files.h"

namespace {
constexpr int kBackImage = 2922;

// The program is shutting down (a close request from outside): the menus end instead of coming
// back or asking the exit question.
bool Closing() {
  CLindquayApp* app = GetLindquayApp();
  return !app || app->IsClosing();
}

struct MenuEntry {
  UINT text;
  int value;
  int image;
};

// Runs one of the icon menus that end with the back key; the chosen entry's value, or -1
// when the surveyor went back.
int RunBackMenu(UINT title, const wchar_t* helpPage, std::initializer_list<MenuEntry> entries) {
  MapUpdateGuard guard;
  CMenu1Dlg menu;
  menu.SetTitle(ShellText(title));
  menu.SetHelpPage(helpPage);
  menu.SetKeyLayout(2);
  menu.SetRightKey(CString(), kBackImage);
  for (const MenuEntry& e : entries) menu.AddItem(ShellText(e.text), e.value, e.image);
  if (menu.DoModal(1) != kMenuItemSelected || Closing()) return -1;
  return menu.GetSelectedItem();
}
}  // namespace

void CMenuApp::NotAvailable() { ShellShowMessage(L"Varnel Layout", ShellText(19045)); }

void CMenuApp::ShowMainMenu() {
  m_bReturnToMenu = 0;
  MainMenu();
}

void CMenuApp::MainMenu() {
  MapUpdateGuard guard;
  CLindquayApp* app = GetLindquayApp();
  // The menu takes the place of the plain map screen's bar; its map key brings the bar back.
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->ShowMapToolbar(0);
  if (m_bReturnToJobMenu) {
    m_bReturnToJobMenu = 0;
    if (app && app->GetDocument() && !Closing() && (JobStartMenu(0) == 0 || m_bReturnToMenu)) return;
  }
  while (app && app->GetDocument() && !Closing()) {
    CLindquayDoc* doc = app->GetDocument();
    CMenu1Dlg menu;
    menu.SetTitle(doc->GetJobName().IsEmpty() ? CString(L"Varnel Layout") : doc->GetJobName());
    menu.SetHelpPage(L"Main_Menu_Button.htm");
    menu.SetKeyLayout(1);
    menu.SetLeftKey(ShellText(19000), 2915);
    menu.SetRightKey(ShellText(19001), 595);
    menu.AddItem(ShellText(19002), 0, 2917);
    menu.AddItem(ShellText(19003), 1, 2916);
    menu.AddItem(ShellText(19004), 2, 2912);
    menu.AddItem(ShellText(19005), 3, 2914);
    const int connected = app->GetSurveyServices().IsConnected();
    menu.AddItem(ShellText(connected ? 19007 : 19006), 4, 2913);
    menu.AddItem(ShellText(19008), 6, 2918);
    // A connected GNSS receiver: its tasks, a measurement and the sky plot.
    const int gnss = app->GetGnssServices().IsConnected();
    if (gnss) {
      menu.AddItem(ShellText(26430), 7, 3020);
      menu.AddItem(ShellText(26894), 8, 665);
      menu.AddItem(ShellText(28814), 9, 3021);
    }
    const int r = menu.DoModal(1);
    if (Closing()) return;
    if (r == 1) {
      // To the map, with the bar whose menu key comes back here.
      if (CMainFrame* frame = app->GetMainFrame()) frame->ShowMapToolbar(1);
      return;
    }
    if (r != kMenuItemSelected) {
      if (ExitQuestion()) return;
      continue;
    }
    switch (menu.GetSelectedItem()) {
      case 0:
        if (JobStartMenu(0) == 0 || m_bReturnToMenu) return;
        break;
      case 2:
        if (!CalculationsMenu()) return;
        break;
      case 3:
        if (!DataManagementMenu()) return;
        break;
      case 1:
        if (app->GetSurveyServices().StartSurvey()) return;
        NotAvailable();
        break;
      case 4:
        if (connected) app->GetSurveyServices().Connect(0);
        else if (!app->GetSurveyServices().SelectInstrument()) NotAvailable();
        break;
      case 6:
        // The measure modes run over the map, as from the survey screen: the mode's screen (the
        // station set-up, a tool bar) is then seen at once. The menu makes way first; the frame
        // brings it back when no mode was started.
        if (CMainFrame* frame = app->GetMainFrame()) {
          frame->ShowMapToolbar(1);
          frame->PostMessage(WM_COMMAND, CMainFrame::kMeasureModesCommand, 0);
          return;
        }
        NotAvailable();
        break;
      case 7:
        if (!app->GetGnssServices().ShowTaskMenu()) NotAvailable();
        break;
      case 8:
        if (!app->GetGnssServices().Measure()) NotAvailable();
        break;
      case 9:
        if (!app->GetGnssServices().ShowSkyPlot()) NotAvailable();
        break;
      default: NotAvailable(); break;
    }
  }
}

int CMenuApp::JobStartMenu(int atStart) {
  MapUpdateGuard guard;
  CLindquayApp* app = GetLindquayApp();
  for (;;) {
    if (Closing()) return 1;
    CMenu1Dlg menu;
    menu.SetTitle(L"Varnel Layout");
    menu.SetHelpPage(L"Job_Menu.htm");
    menu.SetKeyLayout(2);
    if (atStart) menu.SetRightKey(ShellText(19009), 595);
    else menu.SetRightKey(CString(), kBackImage);
    const CString recent = app->GetRecentProject();
    if (atStart && job_isValidName(recent)) {
      CString ini;
      ini.Format(L"%s%s\\%s.ini", app->GetDataPath().GetString(), recent.GetString(), recent.GetString());
      if (GetFileAttributes(ini) != INVALID_FILE_ATTRIBUTES) {
        CString text;
        text.Format(ShellText(19010), recent.GetString());
        menu.AddItem(text, 0, 2950);
      }
    }
    menu.AddItem(ShellText(19011), 1, 2947);
    if (!atStart) {
      menu.AddItem(ShellText(19012), 2, 2949);
      menu.AddItem(ShellText(19013), 3, 2948);
    }
    const int r = menu.DoModal(1);
    if (r != kMenuItemSelected || Closing()) return 1;
    switch (menu.GetSelectedItem()) {
      case 0:
        if (app->SelectJob(1) != 0) return 0;
        break;
      case 1: {
        const UINT chosen = app->SelectJob(0);
        if (chosen == kProjectNewJob || chosen == kProjectOpenJob) return atStart ? 0 : 1;
        break;
      }
      case 2:
        if (ImportExportMenu()) return 1;
        break;
      case 3:
        if (SettingsMenu()) return 1;
        break;
      default: break;
    }
  }
}

// An item whose tool did not start (its part not installed, or it refused) did nothing: after
// its notice the surveyor is back in the sub-menu the item was chosen from. The back key returns TRUE (stay in the main menu).
BOOL CMenuApp::CalculationsMenu() {
  int chosen;
  while ((chosen = RunBackMenu(19014, L"Calculations_Menu.htm",
                               {{19015, 0, 2923},
                                {19016, 1, 2925},
                                {19017, 2, 2924},
                                {19019, 3, 2926},
                                {19020, 4, 2930},
                                {19021, 5, 2929},
                                {19042, 6, 2928},
                                {21831, 7, 2926}})) >= 0) {
    // The inverse tool bar over the map; closing it comes back to the main menu.
    CLindquayApp* app = GetLindquayApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (chosen == 0 && frame && frame->ActivateInverseTool(1, nullptr, nullptr, 0)) {
      m_bReturnToMenu = 1;
      return FALSE;
    }
    // Offsets: a line is picked in the map, then the offset bar works on it.
    if (chosen == 2 && frame && frame->GetMapBar(tw::shell::kOffsetRow)) {
      frame->ActivateOffsetTool(1, nullptr, nullptr, 0);
      return FALSE;
    }
    if (chosen == 1 && app && app->HasCalculator()) {
      app->Calculator(CString(), 0);
      continue;
    }
    if (chosen == 7 && app && app->GetSurveyServices().RunTraverseDefinition()) continue;
    // The COGO tools that stay up on their own: the menus make way and come back when they close.
    static const int kTools[8] = {0, 0, 0, 19019, 19020, 19021, 19042, 0};
    if (app && kTools[chosen] && app->GetCogoServices().RunMenuTool(kTools[chosen])) {
      m_bReturnToMenu = 1;
      return FALSE;
    }
    NotAvailable();
  }
  return TRUE;
}

BOOL CMenuApp::DataManagementMenu() {
  for (;;) {
    const int chosen =
        RunBackMenu(19022, L"Data_Management_Menu.htm",
                    {{19023, 0, 2919}, {19024, 1, 2920}, {19025, 2, 2944}, {19043, 3, 2989}, {19044, 4, 2990}});
    if (chosen < 0) return TRUE;
    if (chosen == 0) {
      // The coordinate database stays up on its own; the menus make way for it and come back
      // when it closes (it posts the return-to-menu command).
      CLindquayApp* app = GetLindquayApp();
      CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
      if (!frame) return TRUE;
      m_bReturnToMenu = 1;
      frame->PostMessage(WM_COMMAND, 1573, 0);
      return FALSE;
    }
    // The template bars stay up over the map; the menus come back when they close.
    if (chosen == 3 || chosen == 4) {
      CLindquayApp* app = GetLindquayApp();
      if (app && app->GetCogoServices().RunMenuTool(chosen == 3 ? 19043 : 19044)) {
        m_bReturnToMenu = 1;
        return FALSE;
      }
    }
    // The cut sheet report runs modally and comes back to this menu.
    if (chosen == 2) {
      CLindquayApp* app = GetLindquayApp();
      if (app && app->GetStakeoutServices().CutSheetReport() >= 0) continue;
    }
    // The background map manager stays up on its own (it posts the return-to-menu command).
    if (chosen == 1) {
      CLindquayApp* app = GetLindquayApp();
      if (app && app->GetMapScreens().RunBackgroundMaps(1, 0)) {
        m_bReturnToMenu = 1;
        return FALSE;
      }
    }
    NotAvailable();
  }
}

BOOL CMenuApp::ImportExportMenu() {
  for (;;) {
    const int chosen = RunBackMenu(19031, L"Import_Export_Menu.htm",
                                   {{19032, 0, 0}, {19033, 1, 0}, {19034, 2, 0}, {19035, 3, 0}, {19046, 4, 0}});
    if (chosen < 0) return TRUE;
    CLindquayApp* app = GetLindquayApp();
    if (chosen == 0 && app && app->ImportCoordinates()) continue;
    if (chosen == 1 && app && app->ExportCoordinates()) continue;
    if (chosen == 2 && app && app->GetMapScreens().RunBackgroundMaps(1, 1)) {
      m_bReturnToMenu = 1;
      return TRUE;
    }
    if (chosen == 3 && app && app->ExportDXF()) continue;
    if (chosen == 4 && app && app->ExportLandXml()) continue;
    NotAvailable();
  }
}

BOOL CMenuApp::SettingsMenu() {
  CLindquayApp* app = GetLindquayApp();
  for (;;) {
    const int chosen = RunBackMenu(19036, L"Settings_Menu.htm",
                                   {{19037, 0, 2951}, {19038, 1, 2953}, {19039, 2, 2952}, {19040, 3, 2954}});
    switch (chosen) {
      case -1: return TRUE;
      case 0:
        if (app) app->EditJobUnits(0);
        return TRUE;
      case 2:
        if (app) app->EditJobInfo();
        return TRUE;
      case 3:
        // The settings dialog stays up on its own over the map; the menus make way for it and
        // come back when it closes (it posts the return-to-menu command).
        if (app) {
          m_bReturnToMenu = 1;
          m_bReturnToJobMenu = 1;
          app->ShowSettings(0);
        }
        return TRUE;
      default:
        if (!app || !app->GetSurveyServices().SelectInstrument()) NotAvailable();
        break;
    }
  }
}

BOOL CMenuApp::StakingMenu() {
  for (;;) {
    // The roads (the job's alignment list, the frame's alignment stake-out) have no other way in
    // from the screens: they come after the line stake-out the lines item starts.
    const int item =
        RunBackMenu(19026, L"Staking_Menu.htm",
                    {{19027, 0, 2943}, {19028, 1, 2946}, {19047, 4, 2946}, {19029, 2, 2945}, {19030, 3, 2944}});
    if (item < 0) return TRUE;
    CLindquayApp* app = GetLindquayApp();
    CStakeoutServices* stake = app ? &app->GetStakeoutServices() : nullptr;
    // Point stake-out and the stake height screen hand over to the stake bar: the menu goes.
    int started = -1;
    if (stake && item == 0) started = stake->StakePoint(nullptr);
    else if (stake && item == 1) started = stake->StakeLine(nullptr, 1);
    else if (stake && item == 2) started = stake->StakeHeight();
    else if (stake && item == 3) started = stake->CutSheetReport();
    else if (stake && item == 4) started = stake->StakeAlignmentList();
    if (started < 0) NotAvailable();
    else if (started > 0) return TRUE;
  }
}

BOOL CMenuApp::ExitQuestion() {
  CLindquayApp* app = GetLindquayApp();
  CLindquayDoc* doc = app ? app->GetDocument() : nullptr;
  CPrompt prompt(doc && !doc->GetJobName().IsEmpty() ? doc->GetJobName() : CString(L"Varnel Layout"));
  CString text;
  text.Format(ShellText(19041), L"Varnel Layout");
  if (prompt.AskYesNo(text) != 1) return FALSE;
  app->ShutdownApp();
  return TRUE;
}
