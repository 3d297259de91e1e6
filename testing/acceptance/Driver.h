#pragma once
// The acceptance layer: the assembled field program run as `main` runs it, in a process of its
// own, driven by a flow that presses what a surveyor presses. A session starts the test
// program afresh in a child process (see RunSession), which makes the device folder current,
// starts the flow on a thread of its own and runs the program's entry; the flow taps buttons, menu items and soft keys by their texts, types into
// the focused field and waits for screens by their titles, all through the toolkit's own input
// events on the real windows. The parent waits for the child and reads what the surveyor keeps
// (the points table, the raw file, the settings) once the program has gone.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tw::acceptance {

// A tap in the middle of the widget, posted as the window system delivers a person's (call on
// the user-interface thread): for a window the driver's own taps do not reach, which go to the
// active screen.
void PostTap(QWidget* w);

// A flow's step that found what it waited for missing; the message names the step and shows
// the screen as it stood.
struct FlowFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One control of a screen as a person sees it.
struct Control {
  void* hwnd = nullptr;
  std::wstring text;
  std::wstring className;
  int id = 0;
  bool enabled = true;
  bool focused = false;
};

class Driver {
 public:
  // The time a step waits for its screen before the flow fails (generous: the machine may be
  // loaded; a flow never waits for a fixed time).
  std::chrono::milliseconds limit{DefaultLimit()};
  // 20 s, or TW_FLOW_LIMIT_MS (shorter while writing a flow).
  static std::chrono::milliseconds DefaultLimit();

  // The active screen's title ("" when none is active).
  std::wstring Title();
  // Waits until the active screen's title holds the text; returns the title.
  std::wstring WaitScreen(const std::wstring& titlePart);
  // Waits until the active screen's title no longer holds the text.
  void WaitGone(const std::wstring& titlePart);
  // Waits until some visible control of the active screen holds the text.
  void WaitText(const std::wstring& textPart);
  // Waits until the condition (asked again and again, it may read the screen) holds.
  void WaitFor(const std::function<bool()>& condition, const std::string& what);
  // Waits until the condition holds (true) or the program has ended (false): for what the
  // program may still show on its way out, e.g. a message that a save on exit failed.
  bool WaitForOrEnd(const std::function<bool()>& condition, const std::string& what);
  // True when a visible control of the active screen holds the text now.
  bool ShowsText(const std::wstring& textPart);

  // Taps the visible, enabled control of the active screen whose text is the given one (an
  // '&' marking a key letter is ignored; the first match in the screen's order).
  void Tap(const std::wstring& text);
  // Taps the visible, enabled control with the id on the active screen.
  void TapId(int id);
  // Taps a visible, enabled control of the active screen whose text starts with the given one.
  void TapPrefix(const std::wstring& prefix);
  // Taps the control with the id at a point of its client area.
  void TapAt(int id, int x, int y);
  // Taps the help icon (the question mark at the right end of the active screen's title bar).
  void TapHelpIcon();
  // Types the text into the focused control, key by key.
  void Type(const std::wstring& text);
  // Presses a key (the toolkit's key code, e.g. Qt::Key_Return) on the focused control.
  void Key(int qtKey, int modifiers = 0);
  // Taps the field with the id, selects its text and types the new one.
  void Fill(int id, const std::wstring& text);
  // Chooses the item of the combo box with the id as a person does: taps the box and the item
  // in the list that drops down.
  void Choose(int id, const std::wstring& item);
  // Taps the item of the open pop-up (a menu or a combo box's list).
  void ChoosePopup(const std::wstring& item);
  // The text of the control with the id on the active screen.
  std::wstring TextOf(int id);
  // Taps the value of the option list's row with the label (the first row shown with it on the
  // active screen), as a person opens the row's field or list.
  void TapOption(const std::wstring& label);
  // Opens the option list's text row with the label, selects its text and types the new one.
  void FillOption(const std::wstring& label, const std::wstring& text);

  // The visible controls of the active screen, in order.
  std::vector<Control> Controls();
  // The active screen as text, for messages: title, then each visible control.
  std::string Describe();
  // Fails the flow with the message and the screen.
  [[noreturn]] void Fail(const std::string& what);

  // The rows of the grid with the id on the active screen, each row's cells joined by '|'
  // (the fixed header rows left out); with selectedMark a selected row starts with '*'.
  std::vector<std::wstring> GridRows(int id, bool selectedMark = false);
  // Taps the grid's row (0 is the first row under the header) in its first cell.
  void TapGridRow(int id, int row);

  // Runs the job on the user-interface thread and waits for it to return.
  void OnUi(const std::function<void()>& job);

  // Ends the program the way the system does (SIGTERM: settings saved, normal exit).
  void Terminate();
  // Closes the main window the way the window system does (its title bar's close button).
  void CloseMainWindow();

 private:
  void Note(const std::string& step);
  std::vector<std::string> steps_;  // the flow's last steps, for a failure's message
  void Settle();
  void WaitUntil(const std::function<bool()>& uiCondition, const std::string& what);
  // Taps the first visible, enabled control that matches: in its middle, or at the point `at`
  // gives for its width and height.
  void TapWhere(const std::function<bool(const Control&)>& match, const std::string& what,
                const std::function<std::pair<double, double>(int, int)>& at = nullptr);
};

// What a session starts with.
struct SessionOptions {
  // Screen size, as TW_SCREEN gives it.
  std::string screen = "480x640";
  // Extra environment for the program (e.g. TW_COM9 for an instrument's terminal).
  std::map<std::string, std::string> environment;
  // Runs in the session's process before the program starts (simulators the flow drives, mapped
  // to the program's ports).
  std::function<void()> prepare;
  // The whole session's limit: the child is killed and the session fails past it.
  std::chrono::seconds limit{120};
  // The flow kills the program itself (SIGKILL, as a flat battery would): that end is no failure.
  bool killedByFlow = false;
};

struct SessionResult {
  int exitCode = -1;  // the program's exit code; -1 when it was killed or crashed
  bool timedOut = false;
  bool flowPassed = false;  // the flow ran to its end
  int signal = 0;           // the signal that ended the program, if one did
  bool killed = false;      // the program died of SIGKILL
};

// A fresh device folder laid out as the first run of the program leaves it (the sample job,
// the help pages and the demo receiver's recording); removed at the end.
class DeviceFolder {
 public:
  DeviceFolder();
  ~DeviceFolder();
  DeviceFolder(const DeviceFolder&) = delete;
  DeviceFolder& operator=(const DeviceFolder&) = delete;
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Projects() const { return root_ / "Projects"; }
  std::filesystem::path Programs() const { return root_ / "Programs"; }
  // A file's bytes ("" when missing).
  std::string Read(const std::filesystem::path& path) const;
  void Write(const std::filesystem::path& path, const std::string& bytes) const;

 private:
  std::filesystem::path root_;
  bool aside_ = false;  // in a session's process: the test's own folder, put aside meanwhile
};

// A fresh temporary folder of the running test (the prefix then six characters), for what the
// test and its sessions share outside the device folder; in a session's process the test's own
// folder again. The test removes it.
std::filesystem::path TestFolder(const std::string& prefix);

// True in a session's process while it runs the test up to the session (the test's earlier
// sessions then give back their results without running).
bool IsSessionReplay();

// Runs the program once on the device folder with the flow; returns when the program has ended.
// The session's process is the test program started again for the running test: the test runs
// up to this session there and then the session. The test's steps before it are done again on
// fresh device folders, an earlier session leaving its folder as the test found it after it
// (and giving back its result); the session then runs on the test's own folder. Simulators and
// helpers made before a session are made again in that process, and the flow talks to those;
// what a step before a session does outside the device folders is done twice.
SessionResult RunSession(const DeviceFolder& device, const std::function<void(Driver&)>& flow,
                         const SessionOptions& options = {});

// Output of a command run to its end (for real peers: python3, xmllint, ogrinfo); the exit
// code in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace tw::acceptance
