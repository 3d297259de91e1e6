// A flow given on the command line, for writing flows: every screen it reaches is printed.
//   TW_FLOW_STEPS='tap:Survey;wait:Survey;id:2;type:12;key:return;choose:897=Metres;pop:Item;help:'
//   acceptance_explore --gtest_also_run_disabled_tests
// The sample job's main menu is where it starts (the tip closed, Demo opened).

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/system/TextCodec.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

TEST(Explore, DISABLED_Steps) {
  DeviceFolder device;
  const char* steps = std::getenv("TW_FLOW_STEPS");
  const std::string script = steps ? steps : "";
  const SessionResult r = RunSession(device, [&](Driver& d) {
    OpenSampleJob(d);
    std::stringstream in(script);
    std::string step;
    // Steps are cut at each semicolon, so an argument cannot hold one itself.
    while (std::getline(in, step, ';')) {
      // Only the first colon splits, so "wait:Road: A1" waits for "Road: A1". A step without a
      // colon, such as "help", is taken whole as the verb, because substr up to npos runs to the
      // end.
      const auto colon = step.find(':');
      const std::string verb = step.substr(0, colon);
      const std::wstring arg = tw::Utf8ToWide(colon == std::string::npos ? "" : step.substr(colon + 1));
      if (verb == "tap") d.Tap(arg);
      else if (verb == "prefix") d.TapPrefix(arg);
      else if (verb == "id") d.TapId(std::stoi(tw::WideToUtf8(arg)));
      else if (verb == "wait") d.WaitScreen(arg);
      else if (verb == "text") d.WaitText(arg);
      else if (verb == "type") d.Type(arg);
      else if (verb == "pop") d.ChoosePopup(arg);
      else if (verb == "row") d.TapGridRow(1150, std::stoi(tw::WideToUtf8(arg)));
      else if (verb == "help") d.TapHelpIcon();
      else if (verb == "key")
        d.Key(arg == L"return" ? Qt::Key_Return : arg == L"escape" ? Qt::Key_Escape : Qt::Key_Tab);
      else if (verb == "choose") {
        // "897=Metres" is cut at the first equals sign into the box's id 897 and the item Metres;
        // the item may hold further equals signs.
        const auto eq = arg.find(L'=');
        d.Choose(std::stoi(tw::WideToUtf8(arg.substr(0, eq))), arg.substr(eq + 1));
      }
      // Reached only when the step succeeded, since a failing step throws out of the flow. A verb
      // that matches no branch does nothing to the program, and the screen is printed as it
      // stands.
      std::fprintf(stderr, "--- %s\n%s\n", step.c_str(), d.Describe().c_str());
    }
    d.Terminate();
  });
  EXPECT_TRUE(r.flowPassed);
}
