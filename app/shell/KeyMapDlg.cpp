/*
 * Maps key codes to numbered actions and lets the user edit that map. LookupKey and RunUserButton
 * both end in RunAction, which decides from the screen mode and the instrument whether the action
 * may run now. The live table starts from the defaults and is overlaid by ReadSettings. The dialog
 * edits a second table, which replaces the live one on OK, when WriteSettings puts it into the
 * program settings. Assigning a key is a state of its own, begun in OnCommand and ended by the
 * next key or by Cancel.
 */
#include "app/shell/KeyMapDlg.h"

#include <cwchar>
#include <cwctype>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"

namespace {

constexpr UINT kAssign = 1153, kUserButton = 1151, kDefaults = 1152, kClear = 1154;
constexpr UINT kCheck = 1402, kPromptText = 1368, kGrid = 1150;
constexpr UINT kCoordDbCommand = 1573;

// The key member is the item name in the settings group, so renaming one loses the saved key of
// that action. The code is a virtual-key code, which for letters and digits equals the upper-case
// character; 0 means no key.
struct DefaultRow {
  int action;
  const wchar_t* key;
  UINT text;
  int code;
};

// Rows and action numbers part at row 21 (there is no action 21); everything searches by
// action number or by key, never by row.
constexpr DefaultRow kDefaults43[kKeyMapActions] = {
    {1, L"MeasPnt", 22604, 13},
    {2, L"Sideshot(Auto)", 22608, 'I'},
    {3, L"Sideshot", 22610, 'J'},
    {4, L"TempObs", 22612, 'K'},
    {5, L"DistOffset", 22614, 'E'},
    {6, L"HorzAngOffset", 22616, 'A'},
    {7, L"MultiSet", 22618, 'M'},
    {8, L"Resection", 22620, 'R'},
    {9, L"TargetHgt", 22622, 'T'},
    {10, L"OccupyPnt", 22624, 'O'},
    {11, L"ChkBacksight", 22626, 'N'},
    {12, L"ChkPnt", 22628, 'Q'},
    {13, L"StakePnt", 22630, 'S'},
    {14, L"StakeList", 22632, 'Z'},
    {15, L"Inverse", 22634, 'B'},
    {16, L"TravInter", 22636, 'C'},
    {17, L"StnOffset", 22638, 'Y'},
    {18, L"Calculator", 22640, 'F'},
    {19, L"AutomapLib", 22642, 'D'},
    {20, L"FigureList", 22644, 'L'},
    {22, L"StorePnt", 22648, 'W'},
    {23, L"DeletePnt", 22650, 0},
    {24, L"CoordDB", 22652, 'P'},
    {25, L"AddComment", 22654, 'X'},
    {26, L"RawFileView", 22656, 'U'},
    {27, L"COGOHistory", 22658, 'V'},
    {28, L"MenuHome", 28500, 'H'},
    {38, L"MapLayers", 28519, 8},
    {29, L"SIP", 28502, 0},
    {30, L"EDMMode1", 28504, '1'},
    {31, L"EDMMode2", 28506, '2'},
    {32, L"EDMMode3", 28508, 0},
    {33, L"EDMMode4", 28510, 0},
    {34, L"EDMMode5", 28512, 0},
    {35, L"EDMMode6", 28514, 0},
    {36, L"EDMMode7", 28516, 0},
    {37, L"EDMMode8", 28518, 0},
    {39, L"PrismSrch", 28520, 0},
    {44, L"PrismTrk", 28521, 0},
    {40, L"PrismATR", 28522, 0},
    {41, L"Laser", 28523, 0},
    {42, L"EGL", 28524, 0},
    {43, L"Joystick", 28525, 0},
};

// The total-station services of the application, which answer "none" until the program
// installs its own; null without an application.
CTotalStationServices* TotalStation(CLindquayApp* app) { return app ? &app->GetTotalStationServices() : nullptr; }

// Runs a taken action: the instrument's through the total-station services, the rest on the
// main frame and the application's services. Nothing happens without an application.
void Perform(CLindquayApp* app, int action) {
  if (!app) return;
  if ((action >= 1 && action <= 9) || (action >= 39 && action <= 44)) {
    app->GetTotalStationServices().PerformInstrumentAction(action);
  } else if (action == 24) {
    if (CMainFrame* frame = app->GetMainFrame()) frame->SendMessage(WM_COMMAND, kCoordDbCommand);
  } else if (action == 15) {
    if (CMainFrame* frame = app->GetMainFrame()) frame->ActivateInverseTool(1, nullptr, nullptr, 0);
  } else if (action == 22) {
    app->GetJobServices().EnterPoints();
  } else if (action == 23) {
    app->GetJobServices().UndoLastPoint();
  } else if (action == 28) {
    app->GetMenuApp().ShowMainMenu();
  } else if (action == 18) {
    app->Calculator(CString(), 0);
  } else if (action == 27) {
    app->ShowCogoHistory(CString());
  } else if (action == 25) {
    app->GetRawFileServices().AddComment();
  } else if (action == 26) {
    app->ShowRawFileEditor();
  } else if (action == 38) {
    app->GetMapScreens().RunBackgroundMaps(1, 0);
  } else if (action == 10 || action == 11 || action == 12 || action == 19 || action == 20) {
    app->GetSurveyServices().RunKeyAction(action);
  } else if (action == 13) {
    if (app->GetStakeoutServices().StakePoint(nullptr) < 0) app->GetMenuApp().NotAvailable();
  } else if (action == 14) {
    if (app->ShowStakeList(nullptr) < 0) app->GetMenuApp().NotAvailable();
  }
}

bool IsGnss(UINT t) { return t == 4 || t == 16 || t == 32; }
bool IsTotalStation(UINT t) { return t == 2 || t == 3; }

}  // namespace

// Built on the first call and shared by later ones; callers copy the entries. Slots beyond the
// listed actions stay at their initial values.
const KeyMapEntry* CKeyMapDlg::DefaultTable() {
  static KeyMapEntry table[kKeyMapSlots];
  static bool built = false;
  if (!built) {
    for (int i = 0; i < kKeyMapActions; ++i) {
      table[i].action = kDefaults43[i].action;
      table[i].key = kDefaults43[i].key;
      table[i].name = ShellText(kDefaults43[i].text);
      table[i].code = kDefaults43[i].code;
    }
    built = true;
  }
  return table;
}

// Both tables begin as the defaults, so an action the settings do not mention keeps its default
// key.
CKeyMapDlg::CKeyMapDlg(CWnd* parent) : CXGDialog(2677, parent) {
  const KeyMapEntry* d = DefaultTable();
  for (int i = 0; i < kKeyMapSlots; ++i) m_live[i] = m_edit[i] = d[i];
}

CKeyMapDlg::~CKeyMapDlg() {
  for (auto*& b : m_pButtons) {
    delete b;
    b = nullptr;
  }
  delete m_pGrid;
}

// Letters and digits name themselves, because their virtual-key codes equal the characters: 65
// gives "A". A code without a name is shown in hex, so 200 gives "0xC8".
CString CKeyMapDlg::GetKeyName(int key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return CString(static_cast<wchar_t>(key), 1);
  static const struct {
    int code;
    UINT text;
  } names[] = {{0, 22566},   {8, 22570},   {9, 22569},   {13, 22567},  {16, 22571},  {17, 22572},  {18, 22573},
               {27, 22568},  {32, 22574},  {33, 22579},  {34, 22580},  {35, 22575},  {36, 22576},  {37, 22581},
               {38, 22582},  {39, 22583},  {40, 22584},  {45, 22577},  {46, 22578},  {193, 22597}, {203, 22597},
               {194, 22598}, {204, 22598}, {195, 22599}, {205, 22599}, {196, 22600}, {206, 22600}, {197, 22601}};
  for (const auto& n : names)
    if (n.code == key) return ShellText(n.text);
  if (key >= 112 && key <= 123) return ShellText(22585 + static_cast<UINT>(key - 112));
  CString s;
  s.Format(L"0x%X", key);
  return s;
}

// Reads at most the last two characters as hex digits, which skips a "0x" prefix: "0x4D" becomes
// "4D", 4 * 16 + 13 = 77, the M key. Empty or non-hex text gives false and leaves code untouched.
bool CKeyMapDlg::ParseKeyCode(const CString& value, int& code) {
  CString v = value;
  v.Trim();
  if (v.IsEmpty()) return false;
  const CString tail = v.GetLength() > 2 ? v.Right(2) : v;
  int result = 0;
  for (int i = 0; i < tail.GetLength(); ++i) {
    const wchar_t c = static_cast<wchar_t>(std::towlower(tail[i]));
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else return false;  // not a key code: the entry keeps its key
    result = result * 16 + digit;
  }
  code = result;
  return true;
}

// Overlays the settings on the live table. Items are found by name without regard to case, so
// their order does not matter, and whatever is missing or unreadable keeps its present value.
void CKeyMapDlg::ReadSettings(const ProgramSettings& s) {
  for (const auto& kept : s.keptGroups) {
    const auto& group = kept.first;
    const auto& items = kept.second;  // (a lambda below reads it; clang takes no binding there)
    if (group.CompareNoCase(L"SHORTCUTS") != 0) continue;
    auto find = [&](const wchar_t* item) -> const CString* {
      for (const auto& [name, value] : items)
        if (name.CompareNoCase(item) == 0) return &value;
      return nullptr;
    };
    if (const CString* v = find(L"ShortcutsDisable")) {
      if (v->CompareNoCase(L"YES") == 0) m_bShortcutsDisabled = 1;
      else if (v->CompareNoCase(L"NO") == 0) m_bShortcutsDisabled = 0;
    }
    if (const CString* v = find(L"UserButton")) {
      const int action = static_cast<int>(std::wcstol(v->GetString(), nullptr, 10));
      // Only an action of the table can be the user button's.
      for (int i = 0; action != 0 && i < kKeyMapActions; ++i)
        if (m_live[i].action == action) m_nUserButton = action;
    }
    for (int i = 0; i < kKeyMapActions; ++i) {
      int code = 0;
      // A value of 0x00 is valid and takes the key away from the action, unlike a missing item.
      if (const CString* v = find(m_live[i].key.GetString()); v && ParseKeyCode(*v, code)) m_live[i].code = code;
    }
  }
}

// Writes every action, also those without a key, so that a cleared key comes back as 0x00 rather
// than as the default. Code 77 is written as "0x4D", a form ParseKeyCode reads.
void CKeyMapDlg::WriteSettings(ProgramSettings& s) const {
  ProgramSettings::Items items;
  items.emplace_back(L"ShortcutsDisable", m_bShortcutsDisabled ? L"YES" : L"NO");
  CString v;
  v.Format(L"%d", m_nUserButton);
  items.emplace_back(L"UserButton", v);
  for (int i = 0; i < kKeyMapActions; ++i) {
    v.Format(L"0x%02X", m_live[i].code);
    items.emplace_back(m_live[i].key, v);
  }
  for (auto& [group, old] : s.keptGroups)
    if (group.CompareNoCase(L"SHORTCUTS") == 0) {
      // The group is replaced as a whole and in its old place. The return is needed, since the
      // moved-from items must not be appended below.
      old = std::move(items);
      return;
    }
  s.keptGroups.emplace_back(L"SHORTCUTS", std::move(items));
}

// Returns 1 when an action was taken, else 0. The first row with the code decides alone: if its
// action is refused, a later row with the same key is not tried. Key 0 is turned away because it
// would match the actions without a key.
int CKeyMapDlg::LookupKey(int key, int uiMode) {
  if (m_bShortcutsDisabled || key == 0) return 0;
  for (int i = 0; i < kKeyMapActions; ++i)
    if (m_live[i].code == key) return RunAction(m_live[i].action, key, uiMode);
  return 0;
}

bool CKeyMapDlg::IsKeyFor(int action, int key) const {
  if (m_bShortcutsDisabled || key == 0) return false;
  for (int i = 0; i < kKeyMapActions; ++i)
    if (m_live[i].action == action) return m_live[i].code == key;
  return false;
}

// Passes key 0, as no key is involved, and works even while shortcuts are disabled.
int CKeyMapDlg::RunUserButton(int uiMode) { return RunAction(m_nUserButton, 0, uiMode); }

// Decides first and acts second: the switch sets take from the screen mode, the instrument type
// and its state, and an action left untaken returns 0 without reaching Perform.
int CKeyMapDlg::RunAction(int action, int key, int uiMode) {
  if (action <= 0) return 0;
  CLindquayApp* app = GetLindquayApp();
  CTotalStationServices* station = TotalStation(app);
  const UINT inst = app ? app->GetInstType() : 0;
  const bool survey = uiMode == 3 || uiMode == 4;
  const bool instScreen = survey || uiMode == 7;
  const bool ts = IsTotalStation(inst);
  // A true bar also proves that station is not null, which the next line relies on for its
  // IsOneShotMode call.
  const bool bar = station && station->HasInstrumentBar() == 1;
  const bool oneShot = bar && !IsGnss(inst) && station->IsOneShotMode() == 1;
  bool take = false;
  switch (action) {
    case 1: take = instScreen && bar; break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: take = ts && survey && bar && !oneShot; break;
    case 9: take = ts && instScreen && bar; break;
    case 10:
    case 11: take = ts && survey && !oneShot; break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: take = survey && !oneShot; break;
    case 18:
    case 19:
    case 20:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 28:
    case 38: take = survey; break;
    case 27:
      // In modes 8 and 18 a key that could be part of typed input is left alone, so 5 or N is
      // refused while the default key V works. The key == 0 test is needed for the user button,
      // because wcschr also finds the terminating zero and would refuse it.
      if (survey) take = true;
      else if (uiMode == 8 || uiMode == 18)
        take = key == 0 || !std::wcschr(L"0123456789.-NnSsEeWw", static_cast<wchar_t>(key));
      break;
    case 29: take = false; break;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
      // SetEdmMode must stay last in the chain, because the tests before it guard a change on the
      // instrument. Its argument counts from 0, so action 32 passes 2.
      take = instScreen && inst == 2 && station && station->IsConnected() == 1 && station->SetEdmMode(action - 30) == 1;
      return take ? 1 : 0;  // selecting the mode is the action
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44: take = instScreen && bar; break;
    default: break;
  }
  if (!take) return 0;
  Perform(app, action);
  return 1;
}

// --- the dialog ---------------------------------------------------------------------------------

int CKeyMapDlg::SelectedSlot() const {
  // Grid row 0 is the heading, so row 21 is slot 20, which holds action 22. The result is -1 when
  // the focus is on no action row.
  if (!m_pGrid) return -1;
  const int row = m_pGrid->GetFocusCell().row;
  return row >= 1 && row <= kKeyMapActions ? row - 1 : -1;
}

void CKeyMapDlg::FillRow(int slot) {
  const KeyMapEntry& e = m_edit[slot];
  CString name = e.name;
  if (e.action >= 30 && e.action <= 37) name = ShellText(22562) + ShellText(22561);
  m_pGrid->SetItemText(slot + 1, 0, name);
  m_pGrid->SetItemText(slot + 1, 1, GetKeyName(e.code));
  // The image marks the user button's row and -1 shows none, so moving the mark needs both the old
  // and the new row refilled.
  m_pGrid->SetItemImage(slot + 1, 0, e.action == m_nEditUserButton ? 37 : -1);
}

BOOL CKeyMapDlg::OnInitDialog() {
  SetTitle(ShellText(22548));
  SetKeyLayout(1);
  SetHelpPage(L"Keyboard_Shortcuts.htm");
  CXGDialog::OnInitDialog();
  // A fresh copy on each opening drops key changes left from a cancelled session.
  for (int i = 0; i < kKeyMapSlots; ++i) m_edit[i] = m_live[i];
  m_nEditUserButton = m_nUserButton;
  CLindquayApp* app = GetLindquayApp();
  const bool portrait = !(app && app->IsLandscape());
  const struct {
    UINT id;
    UINT text;
  } buttons[4] = {{kAssign, portrait ? 22555u : 22557u},
                  {kClear, portrait ? 22556u : 22558u},
                  {kUserButton, 22550},
                  {kDefaults, 22552}};
  for (int i = 0; i < 4; ++i) {
    // The object can outlive its window and be opened again, so controls from an earlier run are
    // deleted first. The empty rectangle is enough, as OnPaint places them.
    delete m_pButtons[i];
    m_pButtons[i] = new CButton;
    m_pButtons[i]->Create(ShellText(buttons[i].text), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                          CRect(0, 0, 0, 0), this, buttons[i].id);
  }
  if (CWnd* prompt = GetDlgItem(kPromptText)) prompt->ShowWindow(SW_HIDE);
  delete m_pGrid;
  m_pGrid = new CGridCtrl;
  m_pGrid->Create(CRect(0, 0, 10, 10), this, kGrid);
  m_images.DeleteImageList();
  if (m_images.Create(430, 16, 1, RGB(255, 255, 255))) m_pGrid->SetImageList(&m_images);
  m_pGrid->SetEditable(FALSE);
  m_pGrid->SetListMode(TRUE);
  m_pGrid->SetSingleRowSelection(TRUE);
  m_pGrid->SetColumnCount(2);
  m_pGrid->SetFixedRowCount(1);
  m_pGrid->SetRowCount(kKeyMapActions + 1);
  m_pGrid->SetItemText(0, 0, ShellText(22559));
  m_pGrid->SetItemText(0, 1, ShellText(22560));
  for (int i = 0; i < kKeyMapActions; ++i) FillRow(i);
  m_pGrid->SetFocusCell(1, 0);
  m_pGrid->SelectRows(CCellID(1, 0));
  CheckDlgButton(kCheck, m_bShortcutsDisabled ? BST_CHECKED : BST_UNCHECKED);
  m_bLayoutDirty = 1;
  return FALSE;
}

void CKeyMapDlg::OnSize(UINT type, int cx, int cy) {
  CXGDialog::OnSize(type, cx, cy);
  m_bLayoutDirty = 1;
}

void CKeyMapDlg::OnPaint() {
  // Read before the base class paints, so that a flag cleared there does not cancel the placement
  // below.
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (!dirty || !m_pGrid) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  const int w = r.Width() / 4;
  for (int i = 0; i < 4; ++i)
    if (m_pButtons[i]) m_pButtons[i]->MoveWindow(r.left + i * w, r.top + 3, w, 32);
  CWnd* check = GetDlgItem(kCheck);
  const int checkTop = r.bottom - 20;
  if (check) check->MoveWindow(r.left + 6, checkTop, r.Width() - 12, 16);
  const CRect grid(r.left, r.top + 38, r.right, checkTop - 3);
  m_pGrid->MoveWindow(&grid);
  const int inner = grid.Width() - 4;
  // The second column takes what the division leaves: an inner width of 236 gives 157 and 79.
  m_pGrid->SetColumnWidth(0, inner * 2 / 3);
  m_pGrid->SetColumnWidth(1, inner - inner * 2 / 3);
  if (CWnd* prompt = GetDlgItem(kPromptText))
    prompt->MoveWindow(grid.left + 6, grid.top + 6, grid.Width() - 12, grid.Height() - 12);
}

BOOL CKeyMapDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const int slot = SelectedSlot();
  switch (id) {
    case kCheck: m_bShortcutsDisabled = IsDlgButtonChecked(kCheck) == BST_CHECKED ? 1 : 0; return TRUE;
    case kAssign: {
      if (slot < 0) return TRUE;
      m_nWaitRow = slot;
      CString text;
      text.Format(ShellText(22564), m_edit[slot].name.GetString());
      SetDlgItemText(kPromptText, text);
      m_pGrid->ShowWindow(SW_HIDE);
      if (CWnd* c = GetDlgItem(kCheck)) c->ShowWindow(SW_HIDE);
      if (CWnd* p = GetDlgItem(kPromptText)) p->ShowWindow(SW_SHOW);
      if (CButton* ok = GetKey(0)) ok->EnableWindow(FALSE);
      if (CLindquayApp* app = GetLindquayApp())
        if (CMainFrame* frame = app->GetMainFrame()) {
          // Switches the hot-key registrations for the time of the capture, with number 1 directed
          // to this dialog; EndCapture must switch them back.
          frame->RegisterPPCHotKey(0, nullptr);
          frame->RegisterPPCHotKey(1, GetSafeHwnd());
        }
      SetFocus();
      return TRUE;
    }
    case kClear:
      if (slot >= 0) {
        m_edit[slot].code = 0;
        FillRow(slot);
        m_pGrid->Invalidate();
      }
      return TRUE;
    case kUserButton:
      if (slot >= 0) {
        m_nEditUserButton = m_edit[slot].action;
        for (int i = 0; i < kKeyMapActions; ++i) FillRow(i);
        m_pGrid->Invalidate();
      }
      return TRUE;
    case kDefaults: {
      CPrompt ask(GetTitle(), this);
      if (ask.AskDestructive(ShellText(22563)) == IDOK) {
        const KeyMapEntry* d = DefaultTable();
        for (int i = 0; i < kKeyMapSlots; ++i) m_edit[i] = d[i];
        for (int i = 0; i < kKeyMapActions; ++i) FillRow(i);
        m_pGrid->Invalidate();
      }
      return TRUE;
    }
    default: break;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// Undoes what the assign button set up. Both the captured key and Cancel pass through here, so
// anything added to the start of a capture needs its counterpart in this method.
void CKeyMapDlg::EndCapture() {
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) {
      frame->RegisterPPCHotKey(0, GetSafeHwnd());
      frame->RegisterPPCHotKey(1, nullptr);
    }
  m_pGrid->ShowWindow(SW_SHOW);
  if (CWnd* c = GetDlgItem(kCheck)) c->ShowWindow(SW_SHOW);
  if (CWnd* p = GetDlgItem(kPromptText)) p->ShowWindow(SW_HIDE);
  if (CButton* ok = GetKey(0)) ok->EnableWindow(TRUE);
  m_nWaitRow = -1;
}

// Warns but does not refuse: the same key may stay on two actions, and LookupKey then uses the
// upper row. The search stops at the first match, so one message appears however many rows share
// the key.
void CKeyMapDlg::CheckDuplicate(int slot) {
  const int code = m_edit[slot].code;
  if (code == 0) return;
  for (int i = 0; i < kKeyMapActions; ++i) {
    if (i == slot || m_edit[i].code != code) continue;
    CString text;
    text.Format(ShellText(22602), GetKeyName(code).GetString());
    ShellShowMessage(GetTitle(), text);
    return;
  }
}

BOOL CKeyMapDlg::PreTranslateMessage(MSG* msg) {
  if (m_nWaitRow >= 0 && (msg->message == WM_KEYDOWN || msg->message == WM_HOTKEY)) {
    // Kept aside because EndCapture sets m_nWaitRow back to -1.
    const int slot = m_nWaitRow;
    // WM_HOTKEY carries the virtual key in the high word of lParam, so 0x00C10000 gives 193;
    // WM_KEYDOWN carries it in wParam.
    const int code = msg->message == WM_HOTKEY ? static_cast<int>(HIWORD(static_cast<DWORD>(msg->lParam)))
                                               : static_cast<int>(msg->wParam);
    EndCapture();
    m_edit[slot].code = code;
    FillRow(slot);
    m_pGrid->Invalidate();
    CheckDuplicate(slot);
    // Swallows the key, so that capturing Enter or Esc does not also act on the dialog.
    return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}

void CKeyMapDlg::OnOK() {
  // A capture has to end first, as only EndCapture takes back its hot-key registration.
  if (m_nWaitRow >= 0) return;
  // WriteSettings reads the live table, so the copy has to come before it.
  for (int i = 0; i < kKeyMapSlots; ++i) m_live[i] = m_edit[i];
  m_nUserButton = m_nEditUserButton;
  if (CLindquayApp* app = GetLindquayApp()) {
    WriteSettings(app->Settings());
    app->SaveSettings();
  }
  CXGDialog::OnOK();
}

void CKeyMapDlg::OnCancel() {
  // While a key is awaited, Cancel ends only the waiting; the slot keeps its former key.
  if (m_nWaitRow >= 0) {
    EndCapture();
    return;
  }
  CXGDialog::OnCancel();
}
