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
};
const Notes* g_notes = nullptr;

void NoteMessage(const std::string& where, Driver& d) {
  std::fprintf(stderr, "MESSAGE %s: %s\n", where.c_str(), d.Describe().c_str());
  std::ofstream(g_notes->messages(), std::ios::app) << where << "\n";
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
    ExitProgram(d);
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
// without a message saying so and the damaged file kept aside.
void Report(const std::string& variant, bool reached, const Check& c, const std::set<std::string>& kept,
            bool messageBefore, const Settings* settingsBefore, const DeviceFolder& device) {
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
  std::printf("RESULT %s %d %d %d %d\n", variant.c_str(), reached ? 1 : 0, c.crash ? 1 : 0, lost, clear ? 1 : 0);
  std::fflush(stdout);
}

// A new job with three points, the program left normally; then settings a surveyor chose
// (other than the defaults, so that a file reset to them shows), as an earlier run saved them.
void SetUpJob(const DeviceFolder& device) {
  bool message = false;
  RunSession(device, [&](Driver& d) {
    NewMetricJob(d, kJob);
    StorePoints(d, 1, 3, &message);
    ExitProgram(d);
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
// the operation runs. Returns whether the kill came.
bool KilledSession(const DeviceFolder& device, long n, const std::function<void(Driver&, bool*)>& operation,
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
  const SessionResult killed = RunSession(
      device,
      [&](Driver& d) {
        if (countFromStart) tw::faults::StartCounting();
        if (!OpenJob(d, message)) return;
        operation(d, message);
      },
      options);
  return !killed.flowPassed && !killed.timedOut;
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
  const bool reached = KilledSession(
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
        ExitProgram(d);
      },
      op == "save", &message);
  const Check c = CheckSession(device);
  Report("kill-" + op + "@" + std::to_string(n), reached, c, Lines(notes.progress()), message, &before, device);
}

// TW_FAULT_FILE=<path under the job folder or Programs/...>, TW_FAULT_MODE=half|empty|flip.
TEST(Faults, DISABLED_DamagedFile) {
  const std::string file = Env("TW_FAULT_FILE"), mode = Env("TW_FAULT_MODE");
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
  const fs::path target = device.Root() / file;
  std::string bytes = device.Read(target);
  const bool reached = !bytes.empty();
  if (mode == "half") bytes.resize(bytes.size() / 2);
  else if (mode == "empty") bytes.clear();
  else if (mode == "flip" && !bytes.empty()) bytes[bytes.size() / 3] ^= 0x5A;
  if (reached) device.Write(target, bytes);
  const Check c = CheckSession(device);
  // The points live in the table: a damaged table may lose them, but it must say so.
  Report(mode + ":" + file, reached, c, Lines(notes.progress()), false, nullptr, device);
}

// TW_FAULT_FREE_KB: the device folder's file system (TMPDIR, a small tmpfs) filled up to that
// much free space, then points stored until the disk is full.
TEST(Faults, DISABLED_DiskFull) {
  const long freeKb = std::atol(Env("TW_FAULT_FREE_KB").c_str());
  Notes notes;
  g_notes = &notes;
  DeviceFolder device;
  SetUpJob(device);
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
  RunSession(
      device,
      [&](Driver& d) {
        if (!OpenJob(d, &message)) return;
        StorePoints(d, 4, 25, &message);
        ExitProgram(d);
      },
      options);
  std::error_code ignored;
  fs::remove_all(filler.parent_path(), ignored);
  const Check c = CheckSession(device);
  Report("full@" + std::to_string(freeKb) + "KB", true, c, Lines(notes.progress()), message, nullptr, device);
}

// The hook itself: the C library's streams, the C++ streams and the system calls are counted
// alike, files outside the folder are not, and the process dies on entering the n-th call.
TEST(Faults, TheWriteHookCountsEveryWriteUnderTheFolderAndKillsAtTheNth) {
  Notes notes;
  const fs::path folder = notes.folder / "device", log = notes.folder / "log.txt";
  fs::create_directories(folder);
  const auto writes = [&](long killAt) {
    const pid_t child = fork();
    if (child == 0) {
      if (!tw::faults::ArmWriteHook(folder.string(), killAt, log.string())) _exit(2);
      tw::faults::StartCounting();
      std::FILE* f = std::fopen((folder / "a.txt").c_str(), "w");
      std::fputs("stream", f);
      std::fclose(f);
      std::ofstream(notes.folder / "outside.txt") << "not counted";
      {
        std::ofstream out(folder / "b.tmp");
        out << "c++ stream";
        out.flush();
        const int fd = ::open((folder / "b.tmp").c_str(), O_WRONLY);
        ::fsync(fd);
        ::close(fd);
      }
      std::rename((folder / "b.tmp").c_str(), (folder / "b.txt").c_str());
      tw::faults::StopCounting();
      std::FILE* after = std::fopen((folder / "after.txt").c_str(), "w");
      std::fputs("not counted", after);
      std::fclose(after);
      _exit(tw::faults::CountedWrites() == 4 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  };
  const int whole = writes(0);
  ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
  std::ifstream in(log);
  const std::string counted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(counted, "1 write a.txt\n2 write b.tmp\n3 fsync b.tmp\n4 rename b.txt\n");
  for (const char* name : {"a.txt", "b.tmp", "b.txt", "after.txt"}) fs::remove(folder / name);

  const int killed = writes(3);
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  EXPECT_TRUE(fs::exists(folder / "b.tmp"));  // killed before its fsync: never renamed
  EXPECT_FALSE(fs::exists(folder / "b.txt"));
}
