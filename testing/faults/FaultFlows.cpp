// The program under outside faults, one variant a run, started by run_faults.sh: killed (-9) at
// the n-th write to the job's and the settings' files while points are stored and the program
// saves on exit (strace's fault injection), a device folder on a nearly full file system, and
// each job and settings file truncated or with a flipped byte before the job is opened again.
// Each run prints one line "RESULT variant reached crash lost clear_error" for the table:
// reached 0 means the fault did not happen (the n-th write never came).

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;
namespace fs = std::filesystem;

namespace {

const wchar_t* kJob = L"Site1";
// Every message the program showed in any session of the run (the sessions are processes of
// their own), one line each.
std::string g_messages;

void NoteMessage(const std::string& where, Driver& d) {
  std::fprintf(stderr, "MESSAGE %s: %s\n", where.c_str(), d.Describe().c_str());
  std::ofstream(g_messages, std::ios::app) << where << "\n";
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
    d.Tap(d.ShowsText(L"OK") ? L"OK" : L"Yes");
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

// Stores points 1.. count in the open job; after each store the name goes to the progress file
// (the surveyor saw the point stored). Stops at a message (disk full).
void StorePoints(Driver& d, int from, int count, const std::string& progress, bool* message) {
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (int i = from; i < from + count; ++i) {
    const std::wstring name = std::to_wstring(i);
    KeyInPoint(d, name, L"", std::to_wstring(1000 + i), L"2000", L"100");
    std::wstring next;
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
    std::ofstream(progress, std::ios::app) << i << "\n";
  }
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
  BackToMainMenu(d, kJob);
}

std::set<std::string> Lines(const std::string& path) {
  std::set<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

// After a restart: whether the program opened the job (a message on the way noted) and the
// points its table keeps.
struct Check {
  bool crash = false, message = false;
  std::set<std::string> shown;
};

Check CheckSession(const DeviceFolder& device) {
  Check c;
  const std::string messageFile = (device.Root() / "message.txt").string();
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
  return c;
}

void Report(const std::string& variant, bool reached, const Check& c, const std::set<std::string>& kept,
            bool messageBefore) {
  int lost = 0;
  for (const auto& p : kept) lost += c.shown.count(p) == 0;
  std::printf("RESULT %s %d %d %d %d\n", variant.c_str(), reached ? 1 : 0, c.crash ? 1 : 0, lost,
              (c.message || messageBefore || fs::exists(g_messages)) ? 1 : 0);
  std::fflush(stdout);
}

// A new job with three points, the program left normally.
void SetUpJob(const DeviceFolder& device, const std::string& progress) {
  g_messages = (device.Root() / "messages.txt").string();
  bool message = false;
  RunSession(device, [&](Driver& d) {
    NewMetricJob(d, kJob);
    StorePoints(d, 1, 3, progress, &message);
    ExitProgram(d);
  });
  fs::remove(g_messages);  // the run's own messages only
}

}  // namespace

// TW_FAULT_WRITE=n: killed at the n-th write to the job's files or the settings.
TEST(Faults, DISABLED_KillAtWrite) {
  const int n = std::atoi(Env("TW_FAULT_WRITE").c_str());
  ASSERT_GT(n, 0);
  DeviceFolder device;
  const std::string progress = (device.Root() / "progress.txt").string();
  SetUpJob(device, progress);
  const fs::path job = device.Projects() / "Site1";
  std::string paths;
  for (const auto& e : fs::directory_iterator(job)) paths += " -P '" + e.path().string() + "'";
  paths += " -P '" + (device.Programs() / "Tarnwell.ini").string() + "'";
  for (const char* more : {"Site1.dbf", "Site1.raw", "Site1_automap.csv", "Site1.xml", "Site1.cdx"})
    paths += " -P '" + (job / more).string() + "'";
  SessionOptions options;
  options.prepare = [&] {
    const std::string cmd =
        "strace -qq -f -o /dev/null -e trace=write,pwrite64,writev,ftruncate -e inject=write,"
        "pwrite64,writev,ftruncate:signal=SIGKILL:when=" +
        std::to_string(n) + paths + " -p " + std::to_string(getpid()) + " &";
    std::system(cmd.c_str());
    // Attached when the process has a tracer.
    for (int i = 0; i < 500; ++i) {
      std::ifstream status("/proc/self/status");
      std::string line;
      while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0 && std::atoi(line.c_str() + 10) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  options.limit = std::chrono::seconds(60);
  bool message = false;
  const SessionResult killed = RunSession(
      device,
      [&](Driver& d) {
        if (!OpenJob(d, &message)) return;
        StorePoints(d, 4, 3, progress, &message);
        ExitProgram(d);
      },
      options);
  const bool reached = !killed.flowPassed && !killed.timedOut;
  const Check c = CheckSession(device);
  Report("kill@" + std::to_string(n), reached, c, Lines(progress), message);
}

// TW_FAULT_FILE=<path under the job folder or Programs/...>, TW_FAULT_MODE=half|empty|flip.
TEST(Faults, DISABLED_DamagedFile) {
  const std::string file = Env("TW_FAULT_FILE"), mode = Env("TW_FAULT_MODE");
  DeviceFolder device;
  const std::string progress = (device.Root() / "progress.txt").string();
  SetUpJob(device, progress);
  const fs::path target = device.Root() / file;
  std::string bytes = device.Read(target);
  const bool reached = !bytes.empty();
  if (mode == "half") bytes.resize(bytes.size() / 2);
  else if (mode == "empty") bytes.clear();
  else if (mode == "flip" && !bytes.empty()) bytes[bytes.size() / 3] ^= 0x5A;
  if (reached) device.Write(target, bytes);
  const Check c = CheckSession(device);
  // The points live in the table: a damaged table may lose them, but it must say so.
  std::set<std::string> kept = Lines(progress);
  Report(mode + ":" + file, reached, c, kept, false);
}

// TW_FAULT_FREE_KB: the device folder's file system (TMPDIR, a small tmpfs) filled up to that
// much free space, then points stored until the disk is full.
TEST(Faults, DISABLED_DiskFull) {
  const long freeKb = std::atol(Env("TW_FAULT_FREE_KB").c_str());
  DeviceFolder device;
  const std::string progress = (device.Root() / "progress.txt").string();
  SetUpJob(device, progress);
  struct statvfs s {};
  ASSERT_EQ(statvfs(device.Root().c_str(), &s), 0);
  const long long room = static_cast<long long>(s.f_bavail) * s.f_frsize - freeKb * 1024LL;
  if (room > 0) {
    std::ofstream filler(device.Root() / "filler.bin", std::ios::binary);
    const std::string block(4096, 'x');
    for (long long done = 0; done < room; done += 4096) filler.write(block.data(), 4096);
  }
  bool message = false;
  SessionOptions options;
  options.limit = std::chrono::seconds(300);
  RunSession(
      device,
      [&](Driver& d) {
        if (!OpenJob(d, &message)) return;
        StorePoints(d, 4, 25, progress, &message);
        ExitProgram(d);
      },
      options);
  std::filesystem::remove(device.Root() / "filler.bin");
  const Check c = CheckSession(device);
  Report("full@" + std::to_string(freeKb) + "KB", true, c, Lines(progress), message);
}
