#pragma once
// The launcher's work between the splash and the end: shortcuts to itself, the memory check,
// finding (and refreshing) the main program, and starting it with the launcher's folder.
//
// The two launchers differ only in a few constants (LauncherConfig). Everything that would
// wait for a person or for time goes through the hooks, so tests run each step without a
// window: the questions and messages, the wait after the start, the free memory and the
// launcher's own path.

#include <functional>
#include <string>
#include <vector>

namespace tw::launcher {

struct LauncherConfig {
  std::wstring programName;  // the main program's file name without extension
  std::wstring productName;  // title, messages and the shortcut's name
  std::vector<std::wstring> shortcutFolders;
  // The hand-held build keeps one shortcut: in the Start Menu when it was there, else in its
  // Programs folder. Otherwise a shortcut goes into every folder.
  bool moveShortcut = false;
  // SHA-256 (64 lower-case hex digits) of the program this launcher was built with: the only
  // packed program it installs. Empty: it installs none.
  std::string programDigest;
};

// The splash picture for a screen: landscape 144 when wider than high, else portrait 145.
unsigned SplashBitmapFor(int screenWidth, int screenHeight);

// SHA-256 of a host file as 64 lower-case hex digits; empty when it cannot be read.
std::string FileDigest(const std::string& hostPath);

class LauncherSteps {
 public:
  explicit LauncherSteps(LauncherConfig config);

  // Yes/No question; true for Yes.
  std::function<bool(const std::wstring& question)> askYesNo;
  // A message with an OK button.
  std::function<void(const std::wstring& message)> report;
  // Waits the given milliseconds (the pause after the start that keeps the splash up).
  std::function<void(unsigned milliseconds)> sleep;
  // Available physical memory in bytes.
  std::function<unsigned long long()> availableMemory;
  // Wait cursor on (true) and off around the copy.
  std::function<void(bool)> waitCursor;
  // The launcher's own controller path; empty takes the module file name.
  std::wstring modulePath;

  // The whole launch; 1 when the main program was started, 0 otherwise.
  int Launch();

  // The steps, in the order Launch takes them.
  std::wstring OwnPath() const;
  void PlaceShortcuts(const std::wstring& ownPath) const;
  // False when memory is short and the user chose not to go on.
  bool MemoryAllowsStart() const;
  // The controller path of the program to start; empty (after a message) when there is none
  // that may be started.
  std::wstring LocateProgram(const std::wstring& folder) const;
  bool Start(const std::wstring& program, const std::wstring& folder) const;

  const LauncherConfig& Config() const { return config_; }

 private:
  bool InstallPacked(const std::wstring& packed, const std::wstring& installed) const;

  LauncherConfig config_;
};

}  // namespace tw::launcher
