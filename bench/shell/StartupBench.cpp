// Run: bench_startup [rounds] [program] (default 7 rounds, TW_BENCH_SHORT=1: 2; the program
// built beside the benchmark unless another is named, e.g. an older build's), best under
// `taskset -c N`; bench_startup --instructions [program]: one start of each under callgrind,
// the instructions until each asks for its first window to be mapped.
// The program's first window beside a bare Qt window of the same size (bench_bare_window), each
// started afresh on a virtual X display in alternating rounds: the time from starting the
// process to the X server mapping its first window, and the process's resident size and the
// processor time its threads have had at that moment (steadier than the wall time where other
// work shares the machine). Prints each round, the median and range of each, and the ratios (ours / bare) of the
// medians (goal: at most 1.5 for both) and their range over the rounds. The program runs on a
// device folder of its own, prepared by one start before the rounds (the first start lays out
// the sample job and the mapping folder), and is asked to end (SIGTERM) once its window shows,
// as the bare window is. The display is DISPLAY's, or an Xvfb the benchmark starts when there
// is none. The machine's load average is printed before and after.
// With TW_BENCH_SESSION_BUS=1 both run in a D-Bus session of the benchmark's own (a private
// dbus-daemon), as on a desktop or a device: without one, the toolkit's accessibility bridge
// starts dbus-launch to find the session bus when the first window with child widgets shows,
// before that window maps (a bare window maps first and meets the same wait after).
// Each round also starts the bare window holding one line of text (TW_BARE_TEXT=1), whose
// toolkit reads the font configuration and registers the fonts before it maps, as any window
// that shows text does: printed beside the goal's figures, for what the first text costs.

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kScreen = "480x640";

bool Short() {
  const char* s = std::getenv("TW_BENCH_SHORT");
  return s && *s && std::string(s) != "0";
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "?";
  std::string out;
  int count = 0;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) {
      if (count++ < 16) out += (out.empty() ? "" : ",") + std::to_string(i);
    }
  return count > 16 ? std::to_string(count) + " cores" : out;
}

// The processor time all the process's threads have had so far, in seconds (the scheduler's
// own count, to the nanosecond): unlike the wall time, it does not grow while other work on a
// shared machine holds the processor.
double ProcessorSeconds(pid_t pid) {
  std::error_code ec;
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) * 1e-9;
  }
  return total;
}

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Starts a helper program that writes one line on the pipe whose number takes the place of the
// argument "{fd}"; that line, empty when none came. pid: the helper's, to end it later.
std::string StartAndReadLine(std::vector<std::string> args, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  // Everything made before the fork: the child only executes the program.
  std::vector<char*> argv;
  for (std::string& a : args) {
    if (a == "{fd}") a = std::to_string(fds[1]);
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  if (pid < 0) pid = 0;
  return line;
}

// An Xvfb of our own when there is no display; its display name.
pid_t g_xvfb = 0;
std::string StartXvfb() {
  const std::string number =
      StartAndReadLine({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, g_xvfb);
  return number.empty() ? "" : ":" + number;
}

// A session bus of our own; its address, empty when none could be started.
pid_t g_bus = 0;
std::string StartSessionBus() {
  return StartAndReadLine({"dbus-daemon", "--session", "--nofork", "--print-address", "{fd}"}, g_bus);
}

struct Display {
  xcb_connection_t* c = nullptr;
  bool Open(const std::string& name) {
    c = xcb_connect(name.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
  }
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
  }
  // Waits for the next top-level window to be mapped; false past the limit.
  bool WaitMapped(Clock::time_point limit) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const bool mapped = (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
        free(e);
        if (mapped) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
  }
};

struct Start {
  double seconds = -1;
  long residentKb = -1;
  double processor = 0;
};

// Starts the program, waits for its first window, reads its size, asks it to end and waits.
// Under callgrind when `counted` names a file: the instructions until the first window's map
// request are written to `counted`.1 (the dump made when the program first asks for a window
// to be mapped).
Start Run(Display& x, const std::string& program, const std::string& display, const std::string& device,
          bool text = false, const std::string& counted = "") {
  x.Drain();
  Start s;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("TW_SCREEN", kScreen, 1);
    setenv("TW_DEVICE_ROOT", device.c_str(), 1);
    if (text) setenv("TW_BARE_TEXT", "1", 1);
    const std::string folder = std::filesystem::path(program).parent_path().string();
    if (!counted.empty()) {
      const std::string out = "--callgrind-out-file=" + counted;
      execlp("valgrind", "valgrind", "-q", "--tool=callgrind", "--dump-before=xcb_map_window", out.c_str(),
             program.c_str(), folder.c_str(), nullptr);
    } else {
      execl(program.c_str(), program.c_str(), folder.c_str(), nullptr);
    }
    _exit(127);
  }
  if (pid < 0) return s;
  if (x.WaitMapped(t0 + std::chrono::seconds(counted.empty() ? 60 : 300))) {
    s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    s.residentKb = ResidentKb(pid);
    s.processor = ProcessorSeconds(pid);
  }
  kill(pid, SIGTERM);
  // A program that does not end on the request is ended.
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return s;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return s;
}

// Ends the Xvfb and the session bus the benchmark started, on every way out.
void EndHelpers() {
  for (pid_t* helper : {&g_xvfb, &g_bus})
    if (*helper > 0) {
      kill(*helper, SIGTERM);
      waitpid(*helper, nullptr, 0);
      *helper = 0;
    }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Line(const char* what, const std::vector<double>& v, const char* unit, double scale) {
  std::printf("%-22s median %8.3f %s  range %.3f-%.3f\n", what, Median(v) * scale, unit,
              *std::min_element(v.begin(), v.end()) * scale, *std::max_element(v.begin(), v.end()) * scale);
}

// The instructions a start took until its first window's map request, from callgrind's dump;
// -1 when there is none (valgrind missing, or no window).
long long CountedInstructions(const std::string& counted) {
  std::ifstream in(counted + ".1");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("totals:", 0) == 0) return std::atoll(line.c_str() + 7);
  return -1;
}

// --instructions: one start of each under callgrind, the instructions until the map request
// (the X server's work and the waits not counted): unlike the times, the same on a busy machine
// as on an idle one.
int CountStarts(Display& x, const std::string& program, const std::string& bare, const std::string& display,
                const std::string& device) {
  struct Kind {
    const char* name;
    const std::string* path;
    bool text;
  } kinds[] = {{"ours", &program, false}, {"bare", &bare, false}, {"bare with text", &bare, true}};
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) {
    std::fprintf(stderr, "--instructions needs valgrind\n");
    return 1;
  }
  long long counts[3];
  for (int k = 0; k < 3; ++k) {
    const std::string counted = device + "/callgrind." + std::to_string(k);
    Run(x, *kinds[k].path, display, device, kinds[k].text, counted);
    counts[k] = CountedInstructions(counted);
    if (counts[k] < 0) {
      std::fprintf(stderr, "%s: no count (no window, or callgrind wrote none)\n", kinds[k].name);
      return 1;
    }
    std::printf("%-15s %12lld instructions to the first window\n", kinds[k].name, counts[k]);
  }
  std::printf("ratio of instructions: %.2f; ours / bare with text: %.2f\n", double(counts[0]) / double(counts[1]),
              double(counts[0]) / double(counts[2]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::atexit(EndHelpers);
  const bool counting = argc > 1 && std::string(argv[1]) == "--instructions";
  const int rounds = counting ? 0 : argc > 1 ? std::max(1, std::atoi(argv[1])) : Short() ? 2 : 7;
  const std::string program = argc > 2 ? argv[2] : TW_PROGRAM_PATH, bare = TW_BARE_PATH;
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  if (display.empty()) display = StartXvfb();
  Display x;
  if (display.empty() || !x.Open(display)) {
    std::fprintf(stderr, "no X display (DISPLAY, or Xvfb to start one)\n");
    return 1;
  }
  const char* bus = std::getenv("TW_BENCH_SESSION_BUS");
  if (bus && *bus && std::string(bus) != "0") {
    const std::string address = StartSessionBus();
    if (address.empty()) {
      std::fprintf(stderr, "no session bus (dbus-daemon)\n");
      return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    std::printf("in a session bus of its own\n");
  }
  std::string device = (std::filesystem::temp_directory_path() / "twstartupXXXXXX").string();
  if (!mkdtemp(device.data())) return 1;
  const std::string runs = counting ? "one start each under callgrind" : std::to_string(rounds) + " rounds";
  std::printf("first window: %s beside %s, %s, %s, cores %s, load %s\n",
              std::filesystem::path(program).filename().c_str(), std::filesystem::path(bare).filename().c_str(),
              kScreen, runs.c_str(), Cores().c_str(), LoadAverage().c_str());
  // The first start lays out the device folder.
  if (Run(x, program, display, device).seconds < 0) {
    std::fprintf(stderr, "the program showed no window\n");
    return 1;
  }
  if (counting) {
    const int status = CountStarts(x, program, bare, display, device);
    xcb_disconnect(x.c);
    std::error_code ignored;
    std::filesystem::remove_all(device, ignored);
    return status;
  }
  std::vector<double> ourTime, bareTime, ourRss, bareRss, timeRatio, rssRatio, textTime, textRss, ourCpu, bareCpu,
      textCpu;
  for (int r = 0; r < rounds; ++r) {
    // Each goes first in every other round.
    Start ours, peer;
    if (r % 2) {
      peer = Run(x, bare, display, device);
      ours = Run(x, program, display, device);
    } else {
      ours = Run(x, program, display, device);
      peer = Run(x, bare, display, device);
    }
    const Start text = Run(x, bare, display, device, true);
    if (text.seconds >= 0) {
      textTime.push_back(text.seconds);
      textRss.push_back(text.residentKb / 1024.0);
      textCpu.push_back(text.processor);
    }
    if (ours.seconds < 0 || peer.seconds < 0) {
      std::fprintf(stderr, "round %d: a window did not show\n", r + 1);
      continue;
    }
    ourTime.push_back(ours.seconds);
    bareTime.push_back(peer.seconds);
    ourRss.push_back(ours.residentKb / 1024.0);
    bareRss.push_back(peer.residentKb / 1024.0);
    ourCpu.push_back(ours.processor);
    bareCpu.push_back(peer.processor);
    timeRatio.push_back(ours.seconds / peer.seconds);
    rssRatio.push_back(static_cast<double>(ours.residentKb) / static_cast<double>(peer.residentKb));
    std::printf("round %d: ours %.3f s %.1f MB, bare %.3f s %.1f MB, ratio %.2f / %.2f\n", r + 1, ours.seconds,
                ours.residentKb / 1024.0, peer.seconds, peer.residentKb / 1024.0, timeRatio.back(), rssRatio.back());
    std::fflush(stdout);
  }
  if (ourTime.empty()) return 1;
  Line("ours: first window", ourTime, "s", 1);
  Line("bare: first window", bareTime, "s", 1);
  Line("ours: resident", ourRss, "MB", 1);
  Line("bare: resident", bareRss, "MB", 1);
  std::printf("ratio of medians: time %.2f, resident %.2f (goal 1.5)\n", Median(ourTime) / Median(bareTime),
              Median(ourRss) / Median(bareRss));
  Line("ratio by round: time", timeRatio, " ", 1);
  Line("ratio by round: res.", rssRatio, " ", 1);
  Line("ours: processor time", ourCpu, "s", 1);
  Line("bare: processor time", bareCpu, "s", 1);
  std::printf("ratio of processor times: %.2f\n", Median(ourCpu) / Median(bareCpu));
  if (!textTime.empty()) {
    Line("bare with text: window", textTime, "s", 1);
    Line("bare with text: res.", textRss, "MB", 1);
    std::printf("ours / bare with text: time %.2f, resident %.2f, processor time %.2f\n",
                Median(ourTime) / Median(textTime), Median(ourRss) / Median(textRss), Median(ourCpu) / Median(textCpu));
  }
  std::printf("load after: %s\n", LoadAverage().c_str());
  xcb_disconnect(x.c);
  std::error_code ignored;
  std::filesystem::remove_all(device, ignored);
  return 0;
}
