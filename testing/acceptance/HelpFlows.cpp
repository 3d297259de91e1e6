// Flows of the help pages against the program: each menu's page names every item the menu
// offers, the pages of the lists say what Escape does there as the program does it, and the
// survey screen's page describes the point-pattern bar its Pattern key opens.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {

// The help viewer's text; the menus' item keys; the view-control bar's page and help keys.
constexpr int kHelpText = 2901, kFirstItem = 50000, kLastItem = 50099, kViewPage = 1739, kViewHelp = 23;

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return s;
}

// The page the help icon of the active screen opens; back on the screen afterwards.
std::wstring HelpOfScreen(Driver& d) {
  const std::wstring title = d.Title();
  d.TapHelpIcon();
  d.WaitScreen(L"Help");
  const std::wstring page = d.TextOf(kHelpText);
  d.Tap(L"OK");
  d.WaitScreen(title);
  return page;
}

// The survey screen's page: the view-control bar's help key (on its second page), its current
// tool bar; the bar's first page again afterwards.
std::wstring HelpOfSurveyScreen(Driver& d) {
  d.TapId(kViewPage);
  d.TapId(kViewHelp);
  d.ChoosePopup(L"Current tool bar");
  d.WaitScreen(L"Help");
  const std::wstring page = d.TextOf(kHelpText);
  d.Tap(L"OK");
  d.WaitGone(L"Help");
  d.TapId(kViewPage);
  return page;
}

// An item's name: its text without the value some items show after it ("Tolerance mode:
// Autonomous", "Tolerances" over "[RTK Fixed]").
std::wstring ItemName(const std::wstring& text) {
  const size_t end = std::min({text.find(L'\n'), text.find(L": "), text.find(L" [")});
  return end == std::wstring::npos ? text : text.substr(0, end);
}

// Every item of the active menu appears on its help page by its name.
void ExpectPageNamesItems(Driver& d, const std::string& menu) {
  std::vector<std::wstring> items;
  for (const Control& c : d.Controls())
    if (c.id >= kFirstItem && c.id <= kLastItem) items.push_back(ItemName(c.text));
  ASSERT_FALSE(items.empty()) << menu << ": " << d.Describe();
  const std::wstring page = Lower(HelpOfScreen(d));
  for (const std::wstring& item : items)
    EXPECT_NE(page.find(Lower(item)), std::wstring::npos)
        << menu << ": the help page does not name \"" << tw::WideToUtf8(item) << "\":\n"
        << tw::WideToUtf8(page);
  EXPECT_EQ(page.find(L"not in this version"), std::wstring::npos) << menu << ": " << tw::WideToUtf8(page);
}

// The back key of a sub-menu (its right key, an arrow without a text).
void Back(Driver& d) { d.TapId(2); }

}  // namespace

// The main menu (with an instrument connected and with a receiver), the job, calculations, data,
// import / export, settings, instrument configuration, measure modes, stake-out and GNSS task
// menus.
TEST(HelpPages, EachMenusPageNamesItsItems) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    const struct {
      const wchar_t* path[2];
      const wchar_t* title;
    } menus[] = {{{L"Job", nullptr}, L"Varnel Layout"},
                 {{L"Job", L"Import / export"}, L"Import / export"},
                 {{L"Job", L"Settings"}, L"Settings"},
                 {{L"Calculations", nullptr}, L"Calculations"},
                 {{L"Data", nullptr}, L"Data management"}};
    for (const auto& m : menus) {
      for (const wchar_t* item : m.path)
        if (item) d.Tap(item);
      d.WaitScreen(m.title);
      ExpectPageNamesItems(d, tw::WideToUtf8(m.title));
      Back(d);
      d.WaitScreen(L"Demo");
    }
    // The instrument's configuration menus: the total station's and the receiver's.
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    for (const wchar_t* instrument : {L"Total station", L"GNSS rover"}) {
      d.Tap(instrument);
      d.TapId(kConfigure);
      d.WaitGone(L"Instrument");
      ExpectPageNamesItems(d, tw::WideToUtf8(instrument) + " configuration");
      Back(d);
      d.WaitScreen(L"Instrument");
    }
    // The demonstration total station: the measure modes.
    d.Tap(L"Demonstration");
    d.Tap(L"Connect");
    d.WaitScreen(L"Demo");
    ExpectPageNamesItems(d, "main menu");
    d.Tap(L"Measure modes");
    d.WaitScreen(L"Measure modes");
    ExpectPageNamesItems(d, "measure modes");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Demo");
    // The survey screen's Stake key: the stake-out menu.
    OpenSurveyWithoutFirstPoint(d);
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake out");
    ExpectPageNamesItems(d, "stake out");
    Back(d);
    d.WaitGone(L"Stake out");
    // The demonstration receiver: the main menu's GNSS items.
    d.Tap(L"Menu");
    d.WaitScreen(L"Demo");
    d.Tap(L"Disconnect");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    d.Tap(L"GNSS demonstration");
    d.Tap(L"Connect");
    // The system where the demonstration receiver's recording lies (at 123°W): outside it the
    // program would say so as soon as the receiver's first position came.
    ChooseSystemOnConnect(d, {L"World", L"EPSG:32610 - WGS 84 / UTM zone 10N", L"No geoid"});
    d.WaitScreen(L"Demo");
    d.WaitText(L"GNSS Measurement");
    ExpectPageNamesItems(d, "main menu with a receiver");
    d.Tap(L"GNSS Tasks");
    d.WaitScreen(L"GNSS Tasks");
    ExpectPageNamesItems(d, "GNSS tasks");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Escape closes no screen but the coordinate database: the code list stays, and its page says
// so; the coordinate database goes, as its page says.
TEST(HelpPages, TheListsPagesSayWhatEscapeDoes) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    d.Tap(L"Survey");
    d.WaitText(L"Store a first point");
    d.Tap(L"Yes");
    d.WaitScreen(L"Store point");
    d.Tap(L"Code list");
    d.WaitScreen(L"Automap list");
    d.Key(Qt::Key_Escape);
    EXPECT_EQ(d.Title(), L"Automap list") << "Escape closed the code list";
    const std::wstring codes = Lower(HelpOfScreen(d));
    EXPECT_EQ(codes.find(L"escape) goes back"), std::wstring::npos) << tw::WideToUtf8(codes);
    EXPECT_NE(codes.find(L"escape does not close"), std::wstring::npos) << tw::WideToUtf8(codes);
    d.Tap(L"Cancel");
    d.WaitScreen(L"Store point");
    d.Tap(L"Cancel");
    d.WaitGone(L"Store point");
    d.Tap(L"Menu");
    d.WaitScreen(L"Demo");
    OpenCoordinateDatabase(d);
    const std::wstring database = Lower(HelpOfScreen(d));
    EXPECT_NE(database.find(L"escape leaves the screen"), std::wstring::npos) << tw::WideToUtf8(database);
    d.Key(Qt::Key_Escape);
    d.WaitGone(L"Coordinate database");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The survey screen's Pattern key opens the point-pattern bar, and the screen's page describes
// it as a working tool.
TEST(HelpPages, TheSurveyScreensPageDescribesThePatternBar) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    OpenSurveyWithoutFirstPoint(d);
    const std::wstring survey = Lower(HelpOfSurveyScreen(d));
    EXPECT_NE(survey.find(L"pattern"), std::wstring::npos) << tw::WideToUtf8(survey);
    EXPECT_EQ(survey.find(L"not in this version"), std::wstring::npos) << tw::WideToUtf8(survey);
    d.Tap(L"Pattern");
    d.WaitText(L"Ref. point");
    const std::wstring pattern = Lower(HelpOfSurveyScreen(d));
    EXPECT_NE(pattern.find(L"the pattern bar"), std::wstring::npos) << tw::WideToUtf8(pattern);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
