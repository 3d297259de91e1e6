// Ending the program from outside: SIGTERM, SIGINT and SIGHUP run the normal shut-down on the
// user-interface thread and the program exits 0; a second signal ends a program whose
// user-interface thread does not answer.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string said;

  bool Start(const char* mode) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The signals act as they do by default in the child, whatever this process was started
    // with (a job started in the background of a script ignores SIGINT, and so would its child).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(TW_END_PROBE), const_cast<char*>(mode), nullptr};
    const int rc = posix_spawn(&pid, TW_END_PROBE, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
    return rc == 0;
  }
  // Reads what the child says until the text appears or the time is up.
  bool WaitFor(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (said.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) return said.find(text) != std::string::npos;
      said.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The wait status once the child ended, or -1 when it still runs after ms (it is killed then).
  int Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        char buf[256];  // what it said last (its end of the pipe is closed now)
        for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

}  // namespace

TEST(EndSession, SignalsRunTheNormalShutDownAndTheProgramExitsZero) {
  const struct {
    const char* mode;
    int sig;
  } cases[] = {{"idle", SIGTERM}, {"idle", SIGINT}, {"idle", SIGHUP}, {"modal", SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + strsignal(c.sig));
    Child child;
    ASSERT_TRUE(child.Start(c.mode));
    ASSERT_TRUE(child.WaitFor("ready", 10000)) << child.said;
    ASSERT_EQ(::kill(child.pid, c.sig), 0);
    const int status = child.Wait(10000);
    ASSERT_NE(status, -1) << "still running; said: " << child.said;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(child.said.find("closing"), std::string::npos) << child.said;
    EXPECT_NE(child.said.find("shut down"), std::string::npos) << child.said;
  }
}

// A signal while an operation pumps messages on the user-interface thread (no modal loop runs)
// closes the program once the operation has returned to the main loop, not under it.
TEST(EndSession, ASignalDuringAPumpClosesAfterThePumpReturns) {
  Child child;
  ASSERT_TRUE(child.Start("pump"));
  ASSERT_TRUE(child.WaitFor("ready", 10000)) << child.said;
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  const int status = child.Wait(10000);
  ASSERT_NE(status, -1) << "still running; said: " << child.said;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const size_t returned = child.said.find("pump returned, window there");
  ASSERT_NE(returned, std::string::npos) << child.said;
  EXPECT_GT(child.said.find("closing"), returned) << child.said;
  EXPECT_NE(child.said.find("shut down"), std::string::npos) << child.said;
}

TEST(EndSession, ASecondSignalEndsAProgramThatDoesNotAnswer) {
  Child child;
  ASSERT_TRUE(child.Start("stuck"));
  ASSERT_TRUE(child.WaitFor("ready", 10000)) << child.said;
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(child.Wait(0), -1);  // the first one waits for the user-interface thread
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  const int status = child.Wait(5000);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status) << "; said: " << child.said;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(child.said.find("shut down"), std::string::npos);
}
