#pragma once
// The program's own menus: the job menu at start, the main menu and its sub-menus, and the
// exit question. A menu item that starts a tool on the map sets the return-to-menu flag; the
// main window's command ID_RETURN_TO_MENU then brings the main menu back when the tool ends.

#include "platform/framework/values/WinTypes.h"

class CMenuApp {
 public:
  void ShowMainMenu();
  void MainMenu();
  int JobStartMenu(int atStart);
  BOOL CalculationsMenu();
  BOOL DataManagementMenu();
  BOOL ImportExportMenu();
  BOOL SettingsMenu();
  BOOL StakingMenu();
  BOOL ExitQuestion();
  // An item whose work another part of the program does, not yet in this build.
  void NotAvailable();

  int m_bReturnToMenu = 0;
  // Set when the program settings were opened from the job menu's settings: when the menus come
  // back, the job menu they were opened from comes first (its back key leads to the main menu).
  int m_bReturnToJobMenu = 0;
};
