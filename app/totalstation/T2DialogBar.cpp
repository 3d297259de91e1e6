/*
 * Runs a tool bar window that carries either the total-station buttons or the GNSS buttons.
 * RebuildButtons fills one of the two sets in m_buttons and has to run before Layout can place
 * anything; from then on the presence of the tasks button tells Layout, UpdateButtons and
 * WindowProc which set is live. Clicks enter through OnCommand, are passed to the core, the
 * instrument, the host or the GNSS side, and the handlers refresh the window through
 * UpdateButtons, which compares before it writes. Other threads queue prompts through ShowMessage
 * under a mutex, and a posted message has the window's own thread show them.
 */
#include "app/totalstation/T2DialogBar.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "platform/system/Threads.h"

namespace {

// Registered once, on the first call. The id is a run-time value, the same for this string in
// every process of the session, so it cannot be a case label and WindowProc compares it with an
// if.
UINT G2MessageId() {
  static const UINT id = RegisterWindowMessage(L"G2_Message");
  return id;
}
// The position here is the slot in m_buttons: 0 to 6 are the total-station set, 7 to 11 the GNSS
// set. The rectangle arrays in Layout follow the same order, so a reordering has to be made in
// both places.
constexpr UINT kIds[CT2DialogBar::kButtonSlots] = {
    CT2DialogBar::kMeasure,    CT2DialogBar::kMode, CT2DialogBar::kHeight, CT2DialogBar::kTracking,
    CT2DialogBar::kSettings,   CT2DialogBar::kEdm,  CT2DialogBar::kSearch, CT2DialogBar::kTasks,
    CT2DialogBar::kSatellites, CT2DialogBar::kDop,  CT2DialogBar::kFollow, CT2DialogBar::kGnssMeasure};
// The slots of the GNSS set.
constexpr int kTasksSlot = 7, kSatellitesSlot = 8, kDopSlot = 9, kFollowSlot = 10, kGnssMeasureSlot = 11;

bool IsGnssType(int type) { return type == 4 || type == 16 || type == 32; }

// A shared do-nothing side whose queries answer 0 or empty text, so that callers of Gnss() need no
// null check.
T2GnssSide& NoReceiver() {
  static T2GnssSide none;
  return none;
}

constexpr auto Text = &T2UiText;
constexpr int kMetre = 1;
constexpr UINT kDoubleTapMs = 500;  // the system's double-click time

// CRect takes edges, not sizes: x 10 with width 30 gives a right edge of 40.
CRect ToRect(const t2bar::Rect& r) { return CRect(r.x, r.y, r.x + r.w, r.y + r.h); }

// Skips empty slots, since the buttons of the other set are null, and calls EnableWindow only on a
// real change so that repeated refreshes do not repaint.
void EnableButton(CBtn* b, bool on) {
  if (b && b->GetSafeHwnd() && (b->IsWindowEnabled() != 0) != on) b->EnableWindow(on ? TRUE : FALSE);
}
// Adds to sets only when the state really changes; UpdateButtons returns that total.
void CheckButton(CBtn* b, bool on, int& sets) {
  const int check = on ? BST_CHECKED : BST_UNCHECKED;
  if (!b || !b->GetSafeHwnd() || b->GetCheck() == check) return;
  b->SetCheck(check);
  ++sets;
}
}  // namespace

CT2DialogBar::CT2DialogBar(T2& t2, T2BarHost& host, int instrumentType)
    : m_t2(t2), m_host(host), m_core(t2, host), m_type(instrumentType) {}

CT2DialogBar::~CT2DialogBar() = default;

// Null for an unknown id and for a button the present instrument does not have, so callers test
// the result.
CBtn* CT2DialogBar::Button(UINT id) const {
  for (int i = 0; i < kButtonSlots; ++i)
    if (kIds[i] == id) return m_buttons[i].get();
  return nullptr;
}

// Switches the bar to another instrument or model. Both sets are cleared first, so at most one of
// them exists afterwards; the mode is chosen before the final UpdateButtons, which derives
// captions and enabled states from it.
void CT2DialogBar::RebuildButtons(int instrumentType) {
  m_type = instrumentType;
  for (auto& b : m_buttons) {
    // The window is destroyed while its C++ object still exists; only then is the object released.
    if (b && b->GetSafeHwnd()) b->DestroyWindow();
    b.reset();
  }
  m_searching = 0;
  // Layout returns at once while this flag is unset, so it has to be set before the calls below.
  SetInitialized(1);
  m_core.ChooseModeForRebuild();
  const CRect none(0, 0, 10, 10);
  if (IsGnssType(m_type)) {
    // Tasks, satellites, DOP, follow, GNSS measure; the tasks and follow buttons keep the
    // default font.
    auto add = [&](int slot, int icon, int iconSize, const CString& hint, int check, int ownFont, int height,
                   int bold) {
      // The slot takes ownership of the new button. The 10 by 10 rectangle is only a placeholder
      // until Layout moves it.
      CBtn* b = CBtn::AddButton(this, kIds[slot], none, icon, icon, 0, hint, check, ownFont, height, bold, 0, iconSize);
      m_buttons[slot].reset(b);
    };
    add(kTasksSlot, 2960, 24, Text(28314, L"Instrument"), 0, 0, 12, 0);
    add(kSatellitesSlot, 421, 26, Text(28303, L"Satellites"), 0, 1, 16, 1);
    add(kDopSlot, 0, 32, Text(28305, L"DOP"), 0, 1, 12, 1);
    add(kFollowSlot, 422, 16, Text(28308, L"Follow position"), 1, 0, 12, 0);
    add(kGnssMeasureSlot, 665, 32, Text(28309, L"Measure"), 1, 1, 12, 1);
    if (CBtn* b = m_buttons[kSatellitesSlot].get()) b->SetWindowText(Text(28304, L"SV"));
    if (CBtn* b = m_buttons[kDopSlot].get()) b->SetWindowText(Text(28306, L"DOP"));
    m_layoutPending = 1;
    Layout();
    UpdateButtons();
    return;
  }
  const T2Model m = m_t2.ModelCopy();
  // Remembered so that the refresh in WindowProc can tell when a different model has connected and
  // the optional buttons need making again.
  m_builtModel = m.code;
  auto add = [&](int slot, int icon, const CString& hint, int check) {
    CBtn* b = CBtn::AddButton(this, kIds[slot], none, icon, icon, 0, hint, check, 1, 12, 0, 0, 32);
    m_buttons[slot].reset(b);
  };
  add(0, 665, Text(28309, L"Measure"), 1);
  add(1, 0, Text(28311, L"Measure mode"), 0);
  add(2, 0, Text(28312, L"Target height"), 1);
  // A model with tracking gets no icon here but the text "Trk" below; the others get icon 422.
  add(3, t2models::HasTracking(m) ? 0 : 422, Text(28313, L"Tracking"), 1);
  add(4, 2960, Text(28314, L"Instrument"), 0);
  // Slots 5 and 6 may stay null. Layout and UpdateButtons check for that, so no placeholder is
  // needed.
  if (m_type != 3) add(5, 0, Text(28327, L"EDM mode"), 0);
  if (t2models::CanSearch(m)) add(6, 2970, Text(28315, L"Search"), 0);
  if (m_buttons[3] && t2models::HasTracking(m)) m_buttons[3]->SetWindowText(L"Trk");
  m_layoutPending = 1;
  Layout();
  UpdateButtons();
}

// Places the buttons once per request. When the bar is not initialized or has no width yet,
// m_layoutPending stays set and the next OnSize or OnPaint tries again. A client area of 320 by 60
// gives rows, 60 by 320 a column, and a square one also a column.
void CT2DialogBar::Layout() {
  CRect client;
  GetClientRect(&client);
  if (!m_layoutPending || !GetInitialized() || client.Width() <= 0) return;
  // Along the bottom edge (portrait) the buttons stand in rows, else in a column.
  const bool rows = client.Width() > client.Height();
  if (m_buttons[kTasksSlot]) {
    const t2bar::GnssLayout g =
        rows ? t2bar::GnssRowsLayout(client.Width()) : t2bar::GnssButtonsLayout(client.Width(), client.Height());
    // Same order as slots 7 to 11, because the loop adds its index to kTasksSlot.
    const t2bar::Rect* rects[5] = {&g.tasks, &g.satellites, &g.dop, &g.follow, &g.measure};
    for (int i = 0; i < 5; ++i)
      if (CBtn* b = m_buttons[kTasksSlot + i].get(); b && b->GetSafeHwnd()) b->MoveWindow(ToRect(*rects[i]));
    m_layoutPending = 0;
    Invalidate();
    return;
  }
  // Tells the layout functions which optional buttons exist, so that the arrangement fits the set
  // that was really made.
  const bool search = m_buttons[6] != nullptr, edm = m_buttons[5] != nullptr;
  const t2bar::Layout l = rows ? t2bar::TotalStationRowsLayout(client.Width(), search, edm)
                               : t2bar::TotalStationLayout(client.Width(), client.Height(), search, edm, 1);
  const t2bar::Rect* rects[7] = {&l.measure, &l.mode, &l.height, &l.tracking, &l.settings, &l.edm, &l.search};
  for (int i = 0; i < 7; ++i)
    if (m_buttons[i] && m_buttons[i]->GetSafeHwnd()) m_buttons[i]->MoveWindow(ToRect(*rects[i]));
  m_layoutPending = 0;
  Invalidate();
}

CSize CT2DialogBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  // Docked along the bottom edge the bar takes two rows of buttons, not its column's height.
  const CSize column = CXGToolbar::CalcFixedLayout(stretch, horizontal);
  return horizontal ? CSize(column.cx, t2bar::kRowsHeight) : column;
}

// Catches up on a layout that could not run earlier. Layout invalidates the window but clears its
// flag first, so the following paint does not start another round.
void CT2DialogBar::OnPaint() {
  CXGToolbar::OnPaint();
  Layout();
}

void CT2DialogBar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  m_layoutPending = 1;
  Layout();
}

// Reads the present text and writes only a different one, which spares a repaint on each worker
// refresh.
void CT2DialogBar::SetCaption(CBtn* b, const CString& text, int& sets) {
  if (!b || !b->GetSafeHwnd()) return;
  CString now;
  b->GetWindowText(now);
  if (now == text) return;
  b->SetWindowText(text);
  ++sets;
}

// Brings each button in line with the instrument and the core's mode. The result counts captions,
// the tracking check and the search icon; enabling and the height button's check are not counted.
int CT2DialogBar::UpdateButtons() {
  if (m_buttons[kTasksSlot]) return UpdateGnssButtons();
  int sets = 0;
  const bool connected = m_t2.IsConnected() == 1;
  const bool ready = m_t2.IsStationReady() == 1;
  const int mode = m_core.MeasureMode();
  const T2Model m = m_t2.ModelCopy();
  const auto enable = EnableButton;
  // Mode 4 needs a resection target; 0, 3, 18, 19 and 28 run without a station; 31 is never ready;
  // each other mode needs a station. Mode 21 before setup is therefore not ready, and its measure
  // button is disabled.
  const bool modeReady =
      mode == 4 ? m_host.HasResectionTarget()
                : mode == 0 || mode == 3 || mode == 18 || mode == 19 || mode == 28 || (mode != 31 && ready);
  // Without a station the key stays live to say where to set one up.
  enable(Button(kMeasure), connected && (modeReady || mode == t2bar::kNoStationMode));
  SetCaption(Button(kMeasure),
             connected && modeReady && mode != t2bar::kNoStationMode && m_t2.AtrOn() ? CString(L"ATR") : CString(),
             sets);
  enable(Button(kMode), connected);
  CString caption = Text(t2bar::ModeCaptionId(mode), L"");
  // A suffix id of 0 means that the mode's caption stands alone.
  if (const int suffix = t2bar::ModeSuffixId(mode, m_core.Settings())) caption += Text(suffix, L"");
  SetCaption(Button(kMode), caption, sets);
  enable(Button(kHeight), connected);
  {
    const int kind = HeightKindInUse();
    CString height;
    // Three decimals in the unit the instrument object keeps: 1.5 is shown as 1.500 after the
    // prefix.
    height.Format(L"%.3f", m_t2.GetTargetHeight(kind));
    SetCaption(Button(kHeight), Text(28300, L"HT ") + height, sets);
    const int check = kind == 3 ? BST_CHECKED : BST_UNCHECKED;
    if (CBtn* b = Button(kHeight); b && b->GetSafeHwnd() && b->GetCheck() != check) b->SetCheck(check);
  }
  enable(Button(kTracking), connected && ready);
  CheckButton(Button(kTracking), m_t2.TrackingOn() == 1, sets);
  const std::wstring edmName = t2models::EdmModeShortName(m, m_t2.CurrentProfile().edmMode);
  enable(Button(kEdm), connected && !t2models::EdmModeName(m, 0).empty());
  SetCaption(Button(kEdm), CString(L"EDM\n") + CString(edmName.c_str()), sets);
  if (CBtn* s = Button(kSearch)) {
    enable(s, connected && t2models::CanSearch(m));
    int icon = 0, sound = 0;
    // The icon comparison also limits the sound: it plays once when the lock state changes, not at
    // each refresh.
    if (t2bar::LockIcon(m_searching, m_t2.PrismLocked(), &icon, &sound) && s->GetIcon() != icon) {
      s->SetIcon(icon, CSize(24, 24));
      m_host.PlaySound(sound);
      s->Invalidate();
      // Paints now rather than at the next idle moment, because OnSearch goes straight on into the
      // search call after this refresh.
      s->UpdateWindow();
      ++sets;
    }
  }
  return sets;
}

// May be called before the window exists; the refresh is then left to RebuildButtons.
void CT2DialogBar::SetGnssSide(T2GnssSide* gnss) {
  m_gnss = gnss;
  if (GetSafeHwnd()) UpdateButtons();
}

T2GnssSide& CT2DialogBar::Gnss() const { return m_gnss ? *m_gnss : NoReceiver(); }

// The tasks button is left as it is, so its menu can be opened without a connection. Measuring
// also needs a position fix.
int CT2DialogBar::UpdateGnssButtons() {
  T2GnssSide& g = Gnss();
  int sets = 0;
  const bool connected = g.IsConnected() == 1;
  EnableButton(Button(kSatellites), connected);
  EnableButton(Button(kDop), connected);
  EnableButton(Button(kFollow), connected);
  EnableButton(Button(kGnssMeasure), connected && g.HasPositionFix() == 1);
  SetCaption(Button(kSatellites), g.SatelliteCountText(), sets);
  SetCaption(Button(kDop), g.DopText(), sets);
  SetCaption(Button(kGnssMeasure), g.CurrentSolutionText(), sets);
  CheckButton(Button(kGnssMeasure), g.IsMeasuring() == 1, sets);
  return sets;
}

void CT2DialogBar::OnGnssMeasure() {
  Gnss().Measure(m_core.MeasureMode());
  m_host.PlaySound(2);
  UpdateButtons();
}

void CT2DialogBar::OnSatellites() {
  if (HasMapView()) Gnss().ShowSkyPlot();
  UpdateButtons();
}

bool CT2DialogBar::HasMapView() const {
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  return frame && frame->GetMapView() != nullptr;
}

// Reads the pressed state from the button itself. A GNSS bar has no tracking button and so answers
// 0.
int CT2DialogBar::IsMapFollow() const {
  CBtn* b = Button(kTracking);
  return b && b->GetSafeHwnd() && b->GetCheck() == BST_CHECKED ? 1 : 0;
}

// UpdateGnssButtons does not touch the follow check, so the state set here survives its refreshes.
void CT2DialogBar::CheckFollowButton(int checked) {
  int sets = 0;
  CheckButton(Button(kFollow), checked != 0, sets);
}

bool CT2DialogBar::WaitForDoubleTap() {
  // A second tap while the first is handled arrives as another click of the search button.
  m_secondTaps = 0;
  // Ten rounds of 50 ms, ended early by a second tap. Pumping delivers that tap through OnCommand
  // to OnSearch, which counts it because m_searchBusy is already set.
  for (int round = 0; round < 10 && m_secondTaps == 0; ++round) {
    CPortClock::Current().Wait(nullptr, kDoubleTapMs / 10);
    tw::PumpMessages();
  }
  return m_secondTaps > 0;
}

// Search and lock: a single tap on a locked prism releases it and the next search tries to lock
// again first; a double tap searches anew. Unlocked, search (not in a reflectorless EDM mode,
// where the prompt says why).
void CT2DialogBar::OnSearch() {
  // Reached again from the message pump while the first tap is still being handled; the click is
  // only counted and must not start a second search.
  if (m_searchBusy) {
    ++m_secondTaps;
    return;
  }
  m_searchBusy = true;
  {
    MapUpdateGuard guard;
    // The lock state is read after the wait, because messages handled meanwhile may have changed
    // it.
    const bool twice = WaitForDoubleTap();
    const int lock = m_t2.PrismLocked();
    int search = -1;  // the re-lock-first flag of the search to run; -1 none
    if (lock == 1 && twice) {
      search = 0;
    } else if (lock == 1) {
      m_t2.SetLock(0);
      // Only releases here: search stays -1. The next tap finds the lock at 0 and passes this 1 to
      // SearchPrism.
      m_relockFirst = 1;
    } else if (lock == 0) {
      if (t2models::IsReflectorlessMode(m_t2.ModelCopy(), m_t2.CurrentProfile().edmMode)) m_host.Prompt(28321, 28320);
      else search = m_relockFirst;
    }
    if (search >= 0) {
      m_searching = 1;
      UpdateButtons();
      int cancel = 0;
      // A search the user cancelled ends without the failure prompt.
      if (m_t2.SearchPrism(search, &cancel) != 1 && !cancel) m_host.Prompt(28321, 28320);
      // Used up by one search, whatever its result, so the search after it starts afresh.
      m_relockFirst = 0;
    }
  }
  m_searching = 0;
  m_searchBusy = false;
  UpdateButtons();
}

void CT2DialogBar::OnTargetHeight() {
  MapUpdateGuard guard;
  // Clears the pressed look while the dialog is open; UpdateButtons presses it again if target
  // kind 3 is in use.
  if (CBtn* b = Button(kHeight); b && b->GetSafeHwnd()) b->SetCheck(BST_UNCHECKED);
  const double before = m_t2.GetTargetHeight(HeightKindInUse());
  if (!m_host.TargetHeightDialog()) {
    UpdateButtons();
    return;
  }
  // The kind is asked for again because it may have changed during the dialog.
  const double after = m_t2.GetTargetHeight(HeightKindInUse());
  if (after != before) {
    CLindquayApp* app = GetLindquayApp();
    // The core is given the height in the display unit; without an application object the
    // unconverted value is used.
    const double shown = app ? app->GetSurveyUtility().ConvertLength(after, kMetre, 0) : after;
    m_core.SetLastTargetHeight(shown);
    m_core.UpdateObservation();
  }
  UpdateButtons();
}

// Kinds 2 and 3 keep their own height; any other value, such as 0, falls back to kind 1.
int CT2DialogBar::HeightKindInUse() const {
  const int kind = m_t2.TargetKind();
  return kind == 2 || kind == 3 ? kind : 1;
}

void CT2DialogBar::OnMeasureModeOptions() {
  t2bar::ModeOptionsMenu options = t2bar::ModeOptions(m_core.MeasureMode(), m_core.Settings());
  // A mode without options of its own leads straight to the list of modes.
  if (options.titleId == 0) {
    RunMeasureModesMenu();
    return;
  }
  {
    MapUpdateGuard guard;
    CMenu1Dlg menu;
    menu.SetTitle(Text(static_cast<UINT>(options.titleId), L""));
    if (*options.helpPage) menu.SetHelpPage(options.helpPage);
    // The item id is its index, so the chosen id leads back to its option; -1 stands for a closed
    // menu.
    for (size_t i = 0; i < options.items.size(); ++i)
      menu.AddItem(Text(static_cast<UINT>(options.items[i].textId), L""), static_cast<int>(i), 0);
    const int chosen = menu.DoModal(1) == kMenuItemSelected ? menu.GetSelectedItem() : -1;
    if (chosen >= 0 && chosen < static_cast<int>(options.items.size()))
      m_core.RunModeOption(options.items[static_cast<size_t>(chosen)]);
  }
  UpdateButtons();
}

void CT2DialogBar::OnEdmMenu() {
  {
    MapUpdateGuard guard;
    RunEdmModeMenu(m_t2, 0);
  }
  UpdateButtons();
}

// Modes 25 to 27 open windows or map tools and are started here; the core runs the others.
void CT2DialogBar::RunMeasureMode(int mode) {
  if (mode == 25) {
    CLindquayApp* app = GetLindquayApp();
    CT2ScanDlg scan(m_t2, m_host, app ? app->IsLandscape() : 0, GetParent());
    scan.DoModal();
  } else if (mode == 26 || mode == 27) {
    // The map's add-invert tool and the baseline tool: tool bars over the map that close
    // themselves back to the screen they were opened from.
    CLindquayApp* app = GetLindquayApp();
    if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) {
      if (mode == 26) frame->ActivateInvertTool(1);
      else frame->ActivateBaselineTool(1);
    }
  } else {
    m_core.RunMeasureMode(mode);
  }
  UpdateButtons();
}

// The measure-modes menu: 1 when a mode was chosen and started.
int CT2DialogBar::RunMeasureModesMenu() {
  if (m_t2.IsConnected() != 1) {
    AfxMessageBox(Text(28472, L"No total station is connected."), MB_OK);
    return 0;
  }
  CMenu1Dlg menu;
  menu.SetTitle(Text(28471, L"Measure modes"));
  menu.SetHelpPage(L"measurement_modes.htm");
  struct Item {
    UINT text;
    int mode, icon;
    const wchar_t* fallback;
  };
  const Item always[] = {
      {28455, 18, 2931, L"Station setup"}, {28466, 4, 2932, L"Resection"}, {28427, 28, 2991, L"Reference line"}};
  const Item readyItems[] = {{28330, 21, 2933, L"Benchmark"},
                             {28468, 22, 2935, L"Check backsight"},
                             {28459, 23, 2934, L"Check shot"},
                             {28432, 2, 2962, L"Measure and store"}};
  // The bar's further modes, each under its own caption; those that reduce or store shots from
  // the station only once it is set up.
  const Item moreAlways[] = {{28328, 3, 2962, L"Multi-set"},
                             {28753, 15, 2929, L"Trilateration"},
                             {28325, 19, 2913, L"Occupy room"},
                             {65180, 26, 633, L"Add invert"},
                             {65181, 27, 2927, L"Baseline offset"}};
  const Item moreReady[] = {{28340, 5, 2946, L"Angle offset"},          {28341, 7, 2946, L"Distance offset"},
                            {28339, 6, 2945, L"Remote height"},         {28346, 8, 2928, L"Manual distance"},
                            {28342, 9, 2953, L"Manual shot"},           {28343, 10, 2930, L"Planar projection"},
                            {28347, 11, 2946, L"Line intersection"},    {28349, 12, 2946, L"Line angle offset"},
                            {28348, 13, 2946, L"Line distance offset"}, {28350, 14, 2946, L"Perpendicular point"},
                            {28351, 24, 2926, L"Move instrument"},      {15249, 25, 2942, L"Point scanning"}};
  const bool ready = m_t2.IsStationReady() == 1;
  // Each item's id is its mode number, which is why the selection can go directly to
  // RunMeasureMode. Without a station the menu has 3 + 5 = 8 entries, with one 3 + 4 + 5 + 12 =
  // 24.
  for (const Item& i : always) menu.AddItem(Text(i.text, i.fallback), i.mode, i.icon);
  if (ready)
    for (const Item& i : readyItems) menu.AddItem(Text(i.text, i.fallback), i.mode, i.icon);
  for (const Item& i : moreAlways) menu.AddItem(Text(i.text, i.fallback), i.mode, i.icon);
  if (ready)
    for (const Item& i : moreReady) menu.AddItem(Text(i.text, i.fallback), i.mode, i.icon);
  if (menu.DoModal(1) != kMenuItemSelected) return 0;
  RunMeasureMode(menu.GetSelectedItem());
  UpdateButtons();
  return 1;
}

BOOL CT2DialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kMeasure:
      m_core.OnMeasure();
      UpdateButtons();
      return TRUE;
    case kMode: OnMeasureModeOptions(); return TRUE;
    case kTracking:
      m_t2.SetTracking(m_t2.TrackingOn() ? 0 : 1, 1);
      UpdateButtons();
      return TRUE;
    case kSearch: OnSearch(); return TRUE;
    case kEdm: OnEdmMenu(); return TRUE;
    case kSettings:
      // Calling an empty std::function would throw, so a bar without a settings menu only
      // refreshes.
      if (m_settingsMenu) m_settingsMenu();
      UpdateButtons();
      return TRUE;
    case kHeight: OnTargetHeight(); return TRUE;
    case kTasks:
      Gnss().ShowTaskMenu();
      UpdateButtons();
      return TRUE;
    case kSatellites: OnSatellites(); return TRUE;
    case kDop:
      Gnss().NextDopDisplay();
      UpdateButtons();
      return TRUE;
    case kFollow:
      Gnss().OnFollowPosition();
      UpdateButtons();
      return TRUE;
    case kGnssMeasure: OnGnssMeasure(); return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

void CT2DialogBar::ShowMessage(const CString& title, const CString& text, int openCoordinateSystem) {
  {
    // The lock covers just the push and is released before posting. The prompt is queued first, so
    // the handler finds it when the message arrives.
    std::lock_guard<std::mutex> lock(m_promptLock);
    m_prompts.push_back({title, text, openCoordinateSystem});
  }
  if (GetSafeHwnd()) PostMessage(G2MessageId(), 0, 0);
}

void CT2DialogBar::OnG2Message() {
  // A prompt's own message loop may deliver the next "G2_Message": the outer call shows it.
  if (m_promptShowing) return;
  m_promptShowing = true;
  for (;;) {
    PendingPrompt next;
    {
      // The entry is taken out under the lock but shown after its release; otherwise ShowMessage
      // would block for as long as the prompt is open. With three prompts queued the first message
      // shows all three, and the later ones find an empty queue.
      std::lock_guard<std::mutex> lock(m_promptLock);
      if (m_prompts.empty()) break;
      next = m_prompts.front();
      m_prompts.pop_front();
    }
    m_host.MessagePrompt(next.title.str(), next.text.str());
    if (next.openCoordinateSystem == 1) m_host.ChooseCoordinateSystem();
  }
  m_promptShowing = false;
}

LRESULT CT2DialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Message 3: a worker's refresh after a reply. A connection to another model than the buttons
  // were made for (its search and tracking buttons differ) makes them again.
  if (message == 3) {
    // Only the total-station set depends on the model, and only while connected is the model code
    // compared.
    if (!m_buttons[kTasksSlot] && m_t2.IsConnected() == 1 && m_t2.ModelCopy().code != m_builtModel)
      RebuildButtons(m_type);
    else UpdateButtons();
    return 0;
  }
  if (message == G2MessageId()) {
    OnG2Message();
    return 0;
  }
  return CXGToolbar::WindowProc(message, wParam, lParam);
}
