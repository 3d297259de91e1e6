// The README's "Try it without an instrument", followed as a newcomer follows it, so that it
// cannot drift from the program. Each of its recipes (a "###" part) gives two commands and a
// numbered list of steps:
//  - the first command starts a simulator under build/: it is run as written (from the build
//    folder), and scripts/run must build it; the path it prints is the simulator's terminal;
//  - the second sets the port variable TW_COM<n> for scripts/run: the session's program (the
//    one scripts/run starts, as main starts it) gets that variable with the printed path;
//  - in the steps, **Text** taps the key, button or menu item of that text on the screen, or
//    chooses the item of that text in the screen's list box that holds it; *Title* waits for the
//    screen of that title; `text` is typed into the focused field. Everything else is prose.
// What a recipe promises is then read from what the surveyor keeps.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Wnd.h"
#include "platform/system/TextCodec.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {

namespace fs = std::filesystem;

struct Recipe {
  std::string title;
  std::vector<std::string> commands;
  std::vector<std::string> steps;
};

std::string Trim(std::string s) {
  const auto hash = s.find(" #");
  if (hash != std::string::npos) s.erase(hash);
  const auto first = s.find_first_not_of(' ');
  const auto last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The recipes of the README's section "Try it without an instrument".
std::vector<Recipe> ReadmeRecipes() {
  std::ifstream in(fs::path(TW_SOURCE_DIR) / "README.md");
  std::vector<Recipe> recipes;
  bool inSection = false, inStep = false;
  const std::regex step(R"(^\d+\. (.*))");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Try it without an instrument";
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("### ", 0) == 0) {
      recipes.push_back({line.substr(4), {}, {}});
      inStep = false;
    } else if (recipes.empty() || line.empty()) {
      inStep = false;
    } else if (std::regex_match(line, m, step)) {
      recipes.back().steps.push_back(m[1]);
      inStep = true;
    } else if (inStep && line.rfind("   ", 0) == 0) {
      recipes.back().steps.back() += " " + Trim(line);
    } else if (!inStep && recipes.back().steps.empty() && line.rfind("    ", 0) == 0) {
      recipes.back().commands.push_back(Trim(line));
    }
  }
  return recipes;
}

// A program started by a command line of the shell, its standard input held open (the
// simulators run until it closes) and the first line it prints read.
class Started {
 public:
  explicit Started(const std::string& command) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // The first line, waited for on the pipe (the simulator prints it once its terminal is up).
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (::poll(&p, 1, 20000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
    ::close(out[0]);
  }
  ~Started() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  const std::string& FirstLine() const { return firstLine_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string firstLine_;
};

// The visible list box of the active screen that holds the item; 0 when none does.
int ListHolding(Driver& d, const std::wstring& item) {
  int id = 0;
  const std::vector<Control> controls = d.Controls();
  d.OnUi([&] {
    for (const Control& c : controls) {
      auto* box = dynamic_cast<CComboBox*>(CWnd::FromHandle(static_cast<HWND>(c.hwnd)));
      if (!id && box && c.enabled && box->FindStringExact(-1, item.c_str()) >= 0) id = c.id;
    }
  });
  return id;
}

// **Text**: the control of that text tapped, or the item chosen in the list box holding it.
void TapOrChoose(Driver& d, const std::wstring& text) {
  bool tap = false;
  int list = 0;
  d.WaitFor(
      [&] {
        for (const Control& c : d.Controls())
          if (c.enabled && c.text == text && c.className.find(L"ComboBox") == std::wstring::npos) tap = true;
        if (!tap) list = ListHolding(d, text);
        return tap || list != 0;
      },
      "a key, button or list item \"" + tw::WideToUtf8(text) + "\"");
  if (tap) d.Tap(text);
  else d.Choose(list, text);
}

// One step of a recipe, done word for word.
void Follow(Driver& d, const std::string& step) {
  const std::regex marks(R"(\*\*([^*]+)\*\*|\*([^*]+)\*|`([^`]+)`)");
  for (auto it = std::sregex_iterator(step.begin(), step.end(), marks); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) TapOrChoose(d, tw::Utf8ToWide(m[1].str()));
    else if (m[2].matched) d.WaitScreen(tw::Utf8ToWide(m[2].str()));
    else d.Type(tw::Utf8ToWide(m[3].str()));
  }
}

const Recipe* Find(const std::vector<Recipe>& recipes, const std::string& titlePart) {
  for (const Recipe& r : recipes)
    if (r.title.find(titlePart) != std::string::npos) return &r;
  return nullptr;
}

// The recipe's two commands: the simulator's program under the build folder, which scripts/run
// builds, and the port variable scripts/run is started with.
struct Commands {
  std::string simulator, variable;
};
Commands ReadCommands(const Recipe& r) {
  Commands c;
  EXPECT_EQ(r.commands.size(), 2u) << r.title;
  if (r.commands.size() != 2) return c;
  const std::string& sim = r.commands[0];
  EXPECT_EQ(sim.rfind("build/", 0), 0u) << sim;
  const std::string program = sim.substr(0, sim.find(' '));
  EXPECT_TRUE(fs::exists(fs::path(TW_BUILD_DIR) / program.substr(6))) << program << " is not built";
  std::ifstream run(fs::path(TW_SOURCE_DIR) / "scripts" / "run");
  const std::string script((std::istreambuf_iterator<char>(run)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find(" " + fs::path(program).filename().string()), std::string::npos)
      << "scripts/run does not build " << program;
  c.simulator = std::string(TW_BUILD_DIR) + "/" + sim.substr(6);
  std::smatch m;
  const std::regex withPort(R"(^(TW_COM[1-9])=\S+ scripts/run$)");
  EXPECT_TRUE(std::regex_match(r.commands[1], m, withPort)) << r.commands[1];
  if (m.size() > 1) c.variable = m[1];
  return c;
}

// A session of the recipe: its simulator started in the session's process, the port variable
// set to the terminal it printed, and its steps followed; `after` then runs in the flow.
SessionResult RunRecipe(const DeviceFolder& device, const Recipe& recipe, const std::function<void(Driver&)>& after) {
  const Commands c = ReadCommands(recipe);
  std::unique_ptr<Started> simulator;
  SessionOptions options;
  options.prepare = [&] {
    simulator = std::make_unique<Started>(c.simulator);
    ASSERT_EQ(simulator->FirstLine().rfind("/dev/pts/", 0), 0u) << c.simulator << " printed " << simulator->FirstLine();
    ::setenv(c.variable.c_str(), simulator->FirstLine().c_str(), 1);
  };
  return RunSession(
      device,
      [&](Driver& d) {
        for (const std::string& step : recipe.steps) Follow(d, step);
        after(d);
        d.Terminate();
      },
      options);
}

}  // namespace

// The GNSS recipe: the receiver simulator connected on the sample rover profile, the coordinate
// system chosen on the connect, a point measured and stored; the coordinate database lists it
// and the points table holds it where cs2cs puts the simulator's position in that system.
TEST(Readme, AGnssReceiverIsConnectedAndAPointStored) {
  const std::vector<Recipe> recipes = ReadmeRecipes();
  const Recipe* recipe = Find(recipes, "GNSS receiver");
  ASSERT_TRUE(recipe) << "README.md: no GNSS receiver under \"Try it without an instrument\"";
  ASSERT_FALSE(recipe->steps.empty());
  DeviceFolder device;
  const SessionResult r = RunRecipe(device, *recipe, [&](Driver& d) {
    d.WaitScreen(L"Coordinate database");
    d.WaitFor([&] { return !d.GridRows(kPointGrid).empty(); }, "the coordinate database's rows");
    const std::vector<std::wstring> rows = d.GridRows(kPointGrid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind(L"1|", 0), 0u) << tw::WideToUtf8(rows[0]);
  });
  ASSERT_TRUE(r.flowPassed);
  // tw_gnsssim's position: 50.102057613 N, 8.687242798 E, 110 m with no geoid separation.
  int status = 0;
  std::istringstream proj(
      RunCommand("echo '50.102057613 8.687242798 110' | cs2cs -f %.4f EPSG:4326 EPSG:32632", &status));
  double east = 0, north = 0, elevation = 0;
  proj >> east >> north >> elevation;
  ASSERT_EQ(status, 0);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Site1" / "Site1.dbf");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].name, "1");
  EXPECT_NEAR(points[0].north, north, 0.001);
  EXPECT_NEAR(points[0].east, east, 0.001);
  EXPECT_NEAR(points[0].elevation, elevation, 0.001);
}

// The total-station recipe: the GeoCOM simulator connected through the instrument's make,
// model and ports; the program holds the connection.
TEST(Readme, ATotalStationIsConnected) {
  const std::vector<Recipe> recipes = ReadmeRecipes();
  const Recipe* recipe = Find(recipes, "total station");
  ASSERT_TRUE(recipe) << "README.md: no total station under \"Try it without an instrument\"";
  ASSERT_FALSE(recipe->steps.empty());
  DeviceFolder device;
  const SessionResult r = RunRecipe(device, *recipe, [&](Driver& d) {
    int connected = 0;
    d.OnUi([&] { connected = GetLindquayApp()->GetSurveyServices().IsConnected(); });
    EXPECT_EQ(connected, 1);
  });
  ASSERT_TRUE(r.flowPassed);
}
