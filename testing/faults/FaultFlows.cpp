// The program under outside faults, one variant a run, started by run_faults.sh: killed (-9) at
// the n-th call that changes a file under the device folder (testing/faults/WriteHook.h) while
// points are stored, coordinates are imported or the program saves on exit, a device folder on
// a nearly full file system, and each job and settings file truncated or with a flipped byte
// before the job is opened again. Each run prints one line
// "RESULT variant reached crash lost clear_error" for the table: reached 0 means the fault did
// not happen (the n-th write never came).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/faults/WriteHook.h"

using namespace tw::acceptance;
namespace fs = std::filesystem;

namespace {

const wchar_t* kJob = L"Site1";

// The run's own notes, outside the device folder so that the program's writes alone are
// counted: the points the surveyor saw stored (one name a line) and every message the program
// showed in any session of the run (the sessions are processes of their own).
struct Notes {
  fs::path folder;
  // The sessions' processes write to the test's own notes.
  Notes() : folder(TestFolder("twfault")) {}
  ~Notes() {
    std::error_code ignored;
    if (!std::getenv("TW_KEEP_FLOW_FOLDER") && !IsSessionReplay()) fs::remove_all(folder, ignored);
  }
  std::string progress() const { return (folder / "progress.txt").string(); }
  std::string messages() const { return (folder / "messages.txt").string(); }
  // The screens of those messages as the driver describes them, one after the other.
  std::string screens() const { return (folder / "screens.txt").string(); }
};
const Notes* g_notes = nullptr;

void NoteMessage(const std::string& where, Driver& d) {
  const std::string screen = d.Describe();
  std::fprintf(stderr, "MESSAGE %s: %s\n", where.c_str(), screen.c_str());
  std::ofstream(g_notes->messages(), std::ios::app) << where << "\n";
  std::ofstream(g_notes->screens(), std::ios::app) << screen << "\n";
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The active screen's title, or the title of the screen on top when none is active (after a
// message the toolkit may leave no window active).
std::wstring TitleOf(Driver& d) {
  std::wstring t = d.Title();
  if (!t.empty()) return t;
  const std::string s = d.Describe();
  const size_t a = s.find('"'), b = a == std::string::npos ? a : s.find('"', a + 1);
  return b == std::string::npos ? std::wstring() : std::wstring(s.begin() + a + 1, s.begin() + b);
}

// Waits for the screen titled `wanted`; a message on the way (a screen of its own with an OK or
// Yes key, not the screen left, `before`) is noted and answered. False when the program went
// back to `before` after a message instead.
bool Reach(Driver& d, const std::wstring& wanted, const std::wstring& before, bool* message) {
  bool answered = false;
  for (int n = 0; n < 6; ++n) {
    std::wstring title;
    d.WaitFor(
        [&] {
          title = TitleOf(d);
          if (title.find(wanted) != std::wstring::npos) return true;
          if (!before.empty() && title.find(before) != std::wstring::npos) return answered;
          if (title.empty()) return false;
          return d.ShowsText(L"OK") || d.ShowsText(L"Yes");
        },
        "the screen or a message");
    if (title.find(wanted) != std::wstring::npos) return true;
    if (!before.empty() && title.find(before) != std::wstring::npos) return false;
    *message = answered = true;
    NoteMessage("on the way", d);
    // Answered once it has gone: the next wait must not take it for the screen after it.
    const std::string shown = d.Describe();
    d.Tap(d.ShowsText(L"OK") ? L"OK" : L"Yes");
    d.WaitFor([&] { return d.Describe() != shown; }, "the message to go");
  }
  d.Fail("more messages than expected");
}

// The main menu's Exit and Yes, then every message the program shows on its way out (a save
// that failed) noted and answered until the program has ended.
void ExitAnswering(Driver& d, bool* message) {
  d.Tap(L"Exit");
  d.WaitText(L"Leave Varnel Layout?");
  for (int n = 0; n < 6; ++n) {
    // Answered once it has gone: the next wait must not take it for a message after it.
    const std::string shown = d.Describe();
    d.Tap(n == 0 || !d.ShowsText(L"OK") ? L"Yes" : L"OK");
    if (!d.WaitForOrEnd([&] { return d.Describe() != shown; }, "the answered screen to go")) return;
    if (!d.WaitForOrEnd([&] { return !d.Title().empty() && (d.ShowsText(L"OK") || d.ShowsText(L"Yes")); }, "a message"))
      return;
    *message = true;
    NoteMessage("on exit", d);
  }
  d.Fail("more messages than expected");
}

// From the start: the job opened from the project manager, messages on the way answered; false
// when the job did not open (the program said why).
bool OpenJob(Driver& d, bool* message) {
  Reach(d, L"Tip of the day", L"", message);
  d.Tap(L"OK");
  Reach(d, L"Varnel Layout", L"Tip of the day", message);
  d.Tap(L"Open or new job");
  Reach(d, L"Project manager", L"Varnel Layout", message);
  // The job chosen in the list (settings that were lost choose none).
  const auto rows = d.GridRows(kPointGrid);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(kJob) != std::wstring::npos) {
      d.TapGridRow(kPointGrid, static_cast<int>(i));
      break;
    }
  d.Tap(L"Open");
  return Reach(d, kJob, L"Project manager", message);
}

// Stores points from.. from+count-1 in the open job; after each store the name goes to the
// progress file (the surveyor saw the point stored). Stops at a message (disk full).
void StorePoints(Driver& d, int from, int count, bool* message) {
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (int i = from; i < from + count; ++i) {
    const std::wstring name = std::to_wstring(i);
    KeyInPoint(d, name, L"", std::to_wstring(1000 + i), L"2000", L"100");
    d.WaitFor(
        [&] {
          if (d.ShowsText(L"Point ID") && d.TextOf(kPointName) != name) return true;
          return !d.ShowsText(L"Point ID") && d.ShowsText(L"OK");
        },
        "the next point or a message");
    if (!d.ShowsText(L"Point ID")) {
      *message = true;
      NoteMessage("on storing " + std::to_string(i), d);
      d.Tap(L"OK");
      d.WaitText(L"Point ID");
      d.Tap(L"Cancel");
      d.WaitScreen(L"Coordinate database");
      BackToMainMenu(d, kJob);
      return;
    }
    std::ofstream(g_notes->progress(), std::ios::app) << i << "\n";
  }
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
  BackToMainMenu(d, kJob);
}

// The coordinates file the import reads: points 101.. 100+count, one a line, with a header.
constexpr int kImported = 36;
const wchar_t* kImportName = L"0import.csv";
std::string ImportFile() {
  std::string text = "Name,Northing,Easting,Elevation,Code\n";
  for (int i = 101; i <= 100 + kImported; ++i)
    text += std::to_string(i) + "," + std::to_string(3000 + i) + ".125," + std::to_string(4000 + i) + ".5,101.25,\n";
  return text;
}

// Job → Import / export → Import coordinates with the file; once the program says how many
// points came in, they all go to the progress file.
void ImportPoints(Driver& d, bool* message) {
  d.Tap(L"Job");
  d.WaitScreen(L"Varnel Layout");
  d.Tap(L"Import / export");
  d.WaitScreen(L"Import / export");
  d.Tap(L"Import coordinates");
  d.WaitGone(L"Import / export");
  d.WaitText(L"Open");
  TapFileInList(d, kImportName);
  d.Tap(L"Open");  // waits for the key to come on
  d.WaitFor([&] { return d.ShowsText(L"Points imported") || d.ShowsText(L"could not"); }, "the import's notice");
  if (d.ShowsText(L"Points imported: " + std::to_wstring(kImported) + L".")) {
    for (int i = 101; i <= 100 + kImported; ++i) std::ofstream(g_notes->progress(), std::ios::app) << i << "\n";
  } else {
    *message = true;
    NoteMessage("on importing", d);
  }
  d.Tap(L"OK");
  d.WaitScreen(L"Import / export");
  BackToMainMenu(d, kJob);
}

// From the job's main menu: the survey screen's Stake → Roads, a new road with its start (the
// job's LandXML document is written), then back to the main menu; once the road list shows it,
// "road" goes to the progress file.
void MakeRoad(Driver& d) {
  constexpr int kDrawToolClose = 2691;
  d.Tap(L"Survey");
  d.WaitScreen(L"Varnel Layout - " + std::wstring(kJob));
  d.TapId(kDrawToolClose);
  d.Tap(L"Stake");
  d.WaitScreen(L"Stake out");
  d.Tap(L"Roads");
  d.WaitScreen(L"Roads");
  NewRoad(d, L"RoadA", L"100", L"1000", L"2000");
  d.Tap(L"OK");
  d.WaitScreen(L"Roads");
  d.WaitFor(
      [&] {
        for (const auto& row : d.GridRows(kPointGrid))
          if (row.find(L"RoadA") != std::wstring::npos) return true;
        return false;
      },
      "the road in the list");
  std::ofstream(g_notes->progress(), std::ios::app) << "road\n";
  d.Tap(L"Close");
  d.WaitGone(L"Roads");
  for (int i = 0; i < 4 && d.Title() != kJob; ++i) {
    const std::wstring before = d.Title();
    if (d.ShowsText(L"Menu")) d.Tap(L"Menu");
    else d.TapId(kBackKey);
    d.WaitGone(before);
  }
  d.WaitScreen(kJob);
}

// The roads of the job's LandXML document as an independent reader (lxml) sees it, one name a
// line; "unreadable" when it does not parse.
std::set<std::string> RoadsOf(const fs::path& file) {
  if (!fs::exists(file)) return {};
  int status = 0;
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys; from lxml import etree; t = etree.parse(sys.argv[1]); "
      "[print(a.get('name')) for a in t.iter('{*}Alignment')]\" '" +
          file.string() + "'",
      &status);
  if (status != 0) return {"unreadable"};
  std::set<std::string> names;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

std::set<std::string> Lines(const std::string& path) {
  std::set<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

// A settings file's items, "GROUP/item" to value, as the bytes stand (a value written again in
// another encoding counts as changed only when its bytes differ in ASCII).
std::map<std::string, std::string> Items(const fs::path& file) {
  std::map<std::string, std::string> out;
  std::ifstream in(file, std::ios::binary);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      group = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[group + "/" + line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// The settings the surveyor relies on: the program's and the job's files.
struct Settings {
  std::map<std::string, std::string> program, job;
};
Settings ReadSettings(const DeviceFolder& device) {
  return {Items(device.Programs() / "Tarnwell.ini"), Items(device.Projects() / "Site1" / "Site1.ini")};
}
// The items of `before` that `after` lost or holds with another value.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> out;
  for (const auto& [key, value] : before) {
    if (key == "SETTINGS/StartTips") continue;  // the next tip of the day: moves on at each start
    const auto it = after.find(key);
    if (it == after.end() || it->second != value) out.push_back(key + "=" + value);
  }
  return out;
}

// A file kept aside as damaged ("<name>.damaged<N>") anywhere under the device folder.
bool DamagedCopyKept(const DeviceFolder& device) {
  for (const auto& e : fs::recursive_directory_iterator(device.Root()))
    if (e.path().filename().string().find(".damaged") != std::string::npos) return true;
  return false;
}

// After a restart: whether the program opened the job (a message on the way noted), the points
// its table keeps and the settings as the program left them.
struct Check {
  bool crash = false, message = false;
  std::set<std::string> shown, roads;
  Settings settings;
};

Check CheckSession(const DeviceFolder& device) {
  Check c;
  const std::string messageFile = (g_notes->folder / "message.txt").string();
  const SessionResult r = RunSession(device, [&](Driver& d) {
    bool message = false;
    const bool opened = OpenJob(d, &message);
    if (message) std::ofstream(messageFile) << 1;
    if (!opened) {
      d.Terminate();
      return;
    }
    OpenCoordinateDatabase(d);
    BackToMainMenu(d, kJob);
    ExitAnswering(d, &message);
    if (message) std::ofstream(messageFile) << 1;
  });
  c.crash = !r.flowPassed;
  c.message = fs::exists(messageFile);
  // What the table keeps, as an independent reader sees it after the program has gone.
  for (const auto& p : ReadPointsTable(device.Projects() / "Site1" / "Site1.dbf")) c.shown.insert(p.name);
  c.settings = ReadSettings(device);
  c.roads = RoadsOf(device.Projects() / "Site1" / "Site1.xml");
  return c;
}

// Lost: a point the surveyor saw stored that the table no longer has, or a setting changed
// without a message saying so and the damaged file kept aside. A crash: the program after the
// fault did not open the job and end as the flow expects, or the session under the fault hung,
// crashed or met what its flow did not expect (`faultFailed`).
void Report(const std::string& variant, bool reached, bool faultFailed, const Check& c,
            const std::set<std::string>& kept, bool messageBefore, const Settings* settingsBefore,
            const DeviceFolder& device) {
  int lost = 0;
  for (const auto& p : kept)
    if (p == "road") {
      if (c.roads.count("RoadA") == 0) {
        ++lost;
        std::fprintf(stderr, "LOST road RoadA\n");
      }
    } else if (c.shown.count(p) == 0) {
      ++lost;
      std::fprintf(stderr, "LOST point %s\n", p.c_str());
    }
  const bool clear = c.message || messageBefore || fs::exists(g_notes->messages());
  if (settingsBefore) {
    std::vector<std::string> changed = Changed(settingsBefore->program, c.settings.program);
    for (const std::string& item : Changed(settingsBefore->job, c.settings.job)) changed.push_back("job " + item);
    for (const std::string& item : changed) std::fprintf(stderr, "SETTING changed: %s\n", item.c_str());
    if (!changed.empty() && !(clear && DamagedCopyKept(device))) ++lost;
  }
  if (faultFailed) std::fprintf(stderr, "FAULT SESSION FAILED: %s\n", variant.c_str());
  if (c.crash) std::fprintf(stderr, "CHECK SESSION FAILED: %s\n", variant.c_str());
  std::printf("RESULT %s %d %d %d %d\n", variant.c_str(), reached ? 1 : 0, c.crash || faultFailed ? 1 : 0, lost,
              clear ? 1 : 0);
  std::fflush(stdout);
}

// A new job with three points, the program left normally; then settings a surveyor chose
// (other than the defaults, so that a file reset to them shows), as an earlier run saved them.
void SetUpJob(const DeviceFolder& device) {
  bool message = false;
  RunSession(device, [&](Driver& d) {
    NewMetricJob(d, kJob);
    StorePoints(d, 1, 3, &message);
    ExitAnswering(d, &message);
  });
  // The run's own messages only; removed once, by the test (a session's process that does the
  // test's steps again would remove what the sessions before it noted).
  if (!IsSessionReplay()) fs::remove(g_notes->messages());
  const fs::path ini = device.Programs() / "Tarnwell.ini";
  std::string text = device.Read(ini);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"StationFormat=1", "StationFormat=2"},
                                                                                 {"HudFontSize=13", "HudFontSize=15"}})
    if (const size_t at = text.find("\n" + from); at != std::string::npos) text.replace(at + 1, from.size(), to);
  device.Write(ini, text);
}

// The session that is killed: the hook armed before the program starts, counting only while
// the operation runs.
SessionResult KilledSession(const DeviceFolder& device, long n, const std::function<void(Driver&, bool*)>& operation,
                            bool countFromStart, bool* message) {
  SessionOptions options;
  const std::string log = Env("TW_FAULT_LOG");
  options.prepare = [&] {
    if (!tw::faults::ArmWriteHook(device.Root().string(), n, log)) {
      std::fprintf(stderr, "the write hook could not be armed\n");
      std::_Exit(104);
    }
  };
  options.limit = std::chrono::seconds(90);
  return RunSession(
      device,
      [&](Driver& d) {
        if (countFromStart) tw::faults::StartCounting();
        if (!OpenJob(d, message)) return;
        operation(d, message);
      },
      options);
}

}  // namespace

// TW_FAULT_WRITE=n, TW_FAULT_OP=store|import|save: killed at the n-th write to the device
// folder while the operation runs (TW_FAULT_LOG: each write counted, one a line).
TEST(Faults, DISABLED_KillAtWrite) {
  const long n = std::atol(Env("TW_FAULT_WRITE").c_str());
  const std::string op = Env("TW_FAULT_OP").empty() ? "store" : Env("TW_FAULT_OP");
  ASSERT_GT(n, 0);
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
  if (op == "import") device.Write(device.Projects() / kImportName, ImportFile());
  const Settings before = ReadSettings(device);
  bool message = false;
  const SessionResult killed = KilledSession(
      device, n,
      [&](Driver& d, bool* message) {
        if (op == "store") {
          tw::faults::StartCounting();
          StorePoints(d, 4, 3, message);
          tw::faults::StopCounting();
        } else if (op == "import") {
          tw::faults::StartCounting();
          ImportPoints(d, message);
          tw::faults::StopCounting();
        } else {
          // Counted from the start: the program settings saved on opening the job, a point (the
          // table and the raw file), a road (the job's LandXML document), then the exit (the job
          // settings, the figures, the tables).
          StorePoints(d, 4, 1, message);
          MakeRoad(d);
        }
        ExitAnswering(d, message);
      },
      op == "save", &message);
  // Killed by the hook, or ended otherwise before its flow did (a hang, a crash).
  const bool failed = !killed.flowPassed && killed.signal != SIGKILL;
  const bool reached = killed.signal == SIGKILL || failed;
  const Check c = CheckSession(device);
  Report("kill-" + op + "@" + std::to_string(n), reached, failed, c, Lines(notes.progress()), message, &before, device);
}

// TW_FAULT_FILE=<path under the job folder or Programs/...>, TW_FAULT_MODE=half|empty|flip.
TEST(Faults, DISABLED_DamagedFile) {
  const std::string file = Env("TW_FAULT_FILE"), mode = Env("TW_FAULT_MODE");
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
  const Settings before = ReadSettings(device);
  const fs::path target = device.Root() / file;
  std::string bytes = device.Read(target);
  const bool reached = !bytes.empty();
  if (mode == "half") bytes.resize(bytes.size() / 2);
  else if (mode == "empty") bytes.clear();
  else if (mode == "flip" && !bytes.empty()) bytes[bytes.size() / 3] ^= 0x5A;
  if (reached) device.Write(target, bytes);
  const Check c = CheckSession(device);
  // The points live in the table: a damaged table may lose them, but it must say so. A damaged
  // settings file may lose its items, but it must say so and keep the file aside.
  Report(mode + ":" + file, reached, false, c, Lines(notes.progress()), false, &before, device);
}

// TW_FAULT_FREE_KB: the device folder's file system (TMPDIR, a small tmpfs) filled up to that
// much free space, then points stored until the disk is full.
TEST(Faults, DISABLED_DiskFull) {
  const long freeKb = std::atol(Env("TW_FAULT_FREE_KB").c_str());
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
  const Settings before = ReadSettings(device);
  // The filler lies beside the device folder, on its file system, and is written in the
  // session's process just before the program starts (the test's folders then in place).
  const fs::path filler = TestFolder("twfill") / "filler.bin";
  bool message = false;
  SessionOptions options;
  options.limit = std::chrono::seconds(300);
  options.prepare = [&] {
    struct statvfs s {};
    if (statvfs(device.Root().c_str(), &s) != 0) return;
    const long long room = static_cast<long long>(s.f_bavail) * s.f_frsize - freeKb * 1024LL;
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    for (long long done = 0; done < room; done += 4096) out.write(block.data(), 4096);
  };
  const SessionResult full = RunSession(
      device,
      [&](Driver& d) {
        if (!OpenJob(d, &message)) return;
        StorePoints(d, 4, 25, &message);
        ExitAnswering(d, &message);
      },
      options);
  std::error_code ignored;
  fs::remove_all(filler.parent_path(), ignored);
  const Check c = CheckSession(device);
  // Settings a full disk kept from being written stay as they were, or the program says so.
  Report("full@" + std::to_string(freeKb) + "KB", true, !full.flowPassed, c, Lines(notes.progress()), message, &before,
         device);
}

// A disk that fills while points are stored (every write that adds data refused from then
// on): the point that cannot be stored and the settings that cannot be saved on the way out
// are each reported, the program ends, and once there is room again the job opens with every
// point stored before and its settings as they were.
TEST(Faults, AFullDiskIsReportedAndLosesNothingStoredBefore) {
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
  const Settings before = ReadSettings(device);
  SessionOptions options;
  options.prepare = [&] {
    if (!tw::faults::ArmWriteHook(device.Root().string(), 1, Env("TW_FAULT_LOG"), tw::faults::Fault::kDiskFull)) {
      std::fprintf(stderr, "the write hook could not be armed\n");
      std::_Exit(104);
    }
  };
  const SessionResult full = RunSession(
      device,
      [&](Driver& d) {
        bool message = false;
        ASSERT_TRUE(OpenJob(d, &message));
        StorePoints(d, 4, 1, &message);
        tw::faults::StartCounting();  // the disk is full from here on
        StorePoints(d, 5, 2, &message);
        ExitAnswering(d, &message);
      },
      options);
  EXPECT_TRUE(full.flowPassed);
  const std::set<std::string> messages = Lines(notes.messages());
  EXPECT_EQ(messages, (std::set<std::string>{"on storing 5", "on exit"}));
  const Check c = CheckSession(device);
  EXPECT_FALSE(c.crash);
  EXPECT_FALSE(c.message);  // the files as they were: nothing to report on opening
  EXPECT_EQ(Lines(notes.progress()), (std::set<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(c.shown, (std::set<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Changed(before.program, c.settings.program), std::vector<std::string>{});
  EXPECT_EQ(Changed(before.job, c.settings.job), std::vector<std::string>{});
}

// A points table that is no table any more (emptied, cut inside its header): opening the job
// says so once, naming the file, and the job is not opened; the table and the job's other
// files (the raw file with the points' records among them) stay as they were.
TEST(Faults, APointsTableThatIsNoTableIsNamedOnceAndLeftAsItIs) {
  for (const size_t kept : {size_t{0}, size_t{100}}) {
    Notes notes;
    g_notes = &notes;
    DeviceFolder device;
    SetUpJob(device);
    const fs::path job = device.Projects() / "Site1";
    device.Write(job / "Site1.dbf", device.Read(job / "Site1.dbf").substr(0, kept));
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::directory_iterator(job)) files[e.path()] = device.Read(e.path());
    const fs::path opened = notes.folder / "opened.txt";
    RunSession(device, [&](Driver& d) {
      bool message = false;
      if (OpenJob(d, &message)) std::ofstream(opened) << 1;
      d.Terminate();
    });
    EXPECT_FALSE(fs::exists(opened)) << kept;
    EXPECT_EQ(FileBytes(notes.messages()), "on the way\n") << kept;  // one message
    const std::string screens = FileBytes(notes.screens());
    EXPECT_NE(screens.find("The job's points table Site1.dbf cannot be read: the file is empty, damaged or no points "
                           "table. The job is not opened, and the file is left as it is."),
              std::string::npos)
        << screens;
    std::map<fs::path, std::string> after;
    for (const auto& e : fs::directory_iterator(job)) after[e.path()] = device.Read(e.path());
    EXPECT_EQ(after, files) << kept;
  }
}

// The hook itself: the C library's streams, the C++ streams and the system calls are counted
// alike, files outside the folder are not, and the process dies on entering the n-th call, or
// finds the disk full from it on.
TEST(Faults, TheWriteHookCountsEveryWriteUnderTheFolderAndKillsOrFillsTheDiskAtTheNth) {
  Notes notes;
  const fs::path folder = notes.folder / "device", log = notes.folder / "log.txt";
  fs::create_directories(folder);
  const auto writes = [&](long at, tw::faults::Fault fault) {
    const pid_t child = fork();
    if (child == 0) {
      if (!tw::faults::ArmWriteHook(folder.string(), at, log.string(), fault)) _exit(2);
      bool streamFailed = false;
      tw::faults::StartCounting();
      std::FILE* f = std::fopen((folder / "a.txt").c_str(), "w");
      std::fputs("stream", f);
      std::fclose(f);
      std::ofstream(notes.folder / "outside.txt") << "not counted";
      {
        std::ofstream out(folder / "b.tmp");
        out << "c++ stream";
        out.flush();
        streamFailed = out.fail();
        const int fd = ::open((folder / "b.tmp").c_str(), O_WRONLY);
        ::fsync(fd);
        ::close(fd);
      }
      std::rename((folder / "b.tmp").c_str(), (folder / "b.txt").c_str());
      tw::faults::StopCounting();
      std::FILE* after = std::fopen((folder / "after.txt").c_str(), "w");
      std::fputs("not counted", after);
      std::fclose(after);
      if (fault == tw::faults::Fault::kDiskFull) _exit(streamFailed ? 0 : 4);
      _exit(tw::faults::CountedWrites() == 4 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  };
  const auto logged = [&] {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log);
    return text;
  };
  const auto clear = [&] {
    for (const char* name : {"a.txt", "b.tmp", "b.txt", "after.txt"}) fs::remove(folder / name);
  };
  const int whole = writes(0, tw::faults::Fault::kKill);
  ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
  EXPECT_EQ(logged(), "1 write a.txt\n2 write b.tmp\n3 fsync b.tmp\n4 rename b.txt\n");
  clear();

  // Full from the second call: the C++ stream's write fails and writes nothing; the rename is
  // made.
  const int full = writes(2, tw::faults::Fault::kDiskFull);
  ASSERT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 0) << full;
  const std::string fullLog = logged();
  EXPECT_EQ(fullLog.rfind("1 write a.txt\n2 write b.tmp ENOSPC\n", 0), 0u) << fullLog;
  EXPECT_NE(fullLog.find(" rename b.txt\n"), std::string::npos) << fullLog;
  EXPECT_EQ(FileBytes(folder / "a.txt"), "stream");
  EXPECT_TRUE(fs::exists(folder / "b.txt"));
  EXPECT_EQ(FileBytes(folder / "b.txt"), "");
  clear();

  const int killed = writes(3, tw::faults::Fault::kKill);
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  EXPECT_TRUE(fs::exists(folder / "b.tmp"));  // killed before its fsync: never renamed
  EXPECT_FALSE(fs::exists(folder / "b.txt"));
}
