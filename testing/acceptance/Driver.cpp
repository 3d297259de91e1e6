#include "testing/acceptance/Driver.h"

#include <gtest/gtest.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "app/ProgramMain.h"
#include "platform/framework/Afx.h"
#include "platform/framework/UiThread.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"

namespace tw::acceptance {
namespace {

// A session that crashes prints where (the frames' addresses, for addr2line on the test program)
// before it goes.
extern "C" void OnCrash(int sig) {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  const char head[] = "SESSION CRASHED; frames:\n";
  [[maybe_unused]] ssize_t w = ::write(2, head, sizeof head - 1);
  ::backtrace_symbols_fd(frames, n, 2);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Failed checks of the running test so far (a session's child starts with its parent's).
int FailedChecks() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return 0;
  const ::testing::TestResult* result = info->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

// Set once the program's entry has returned: the flow's waits for the user-interface thread end.
std::atomic<bool> g_programEnded{false};

std::string Narrow(const std::wstring& w) { return tw::WideToUtf8(w); }

std::wstring Plain(std::wstring text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size() && text[i + 1] != L'&') continue;
    out += text[i];
  }
  return out;
}

std::wstring WindowText(CWnd* w) {
  CString s;
  w->GetWindowText(s);
  return std::wstring(s.GetString());
}

// The visible controls under the window, depth first, in the framework's child order.
void Collect(CWnd* parent, std::vector<Control>& out) {
  for (CWnd* c = parent->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
    if (!c->IsWindowVisible()) continue;
    Control k;
    k.hwnd = c->GetSafeHwnd();
    k.text = Plain(WindowText(c));
    k.id = c->GetDlgCtrlID();
    k.enabled = c->IsWindowEnabled() != FALSE;
    if (tw::detail::WndImpl* impl = c->Impl()) k.className = impl->className;
    k.focused = CWnd::GetFocus() == c;
    out.push_back(k);
    Collect(c, out);
  }
}

// Input posted as the window system delivers it (spontaneous): the toolkit then moves the
// focus on a tap as it does for a person's.
// A posted event reaches its receiver as a sent one, so the event is handed over from a queued
// call instead, marked as the window system's.
void PostInput(QObject* target, QEvent* e) {
  QPointer<QObject> to(target);
  std::shared_ptr<QEvent> event(e);
  QMetaObject::invokeMethod(
      qApp,
      [to, event] {
        if (!to) return;
        QSpontaneKeyEvent::setSpontaneous(event.get());
        qApp->notify(to, event.get());
      },
      Qt::QueuedConnection);
}

void PostKey(QObject* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
  PostInput(target, new QKeyEvent(QEvent::KeyPress, key, mods, text));
  PostInput(target, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

// Keys straight to a pop-up's list, which reads them itself.
void PostListKey(QObject* target, int key, const QString& text = QString()) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void PostClickAt(QWidget* w, QPointF local) {
  const QPointF window = w->mapTo(w->window(), local);
  const QPointF global = w->mapToGlobal(local);
  PostInput(w, new QMouseEvent(QEvent::MouseButtonPress, local, window, global, Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier));
  PostInput(w, new QMouseEvent(QEvent::MouseButtonRelease, local, window, global, Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier));
}

void PostClick(QWidget* w) { PostClickAt(w, QRectF(w->rect()).center()); }

std::wstring PlainQ(const QString& s) { return Plain(s.toStdWString()); }

QWidget* FocusWidget() {
  if (CWnd* f = CWnd::GetFocus())
    if (QWidget* w = tw::detail::WidgetOf(f)) return w;
  return QApplication::focusWidget();
}

// The screen a person sees and taps: the active window, or with none active (nothing handed the
// activation on) the topmost visible one.
CWnd* Screen() {
  if (CWnd* a = CWnd::GetActiveWindow(); a && a->IsWindowVisible()) return a;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h)) return CWnd::FromHandle(h);
  return nullptr;
}

}  // namespace

void PostTap(QWidget* w) { PostClick(w); }

std::chrono::milliseconds Driver::DefaultLimit() {
  const char* env = std::getenv("TW_FLOW_LIMIT_MS");
  return std::chrono::milliseconds(env && std::atoi(env) > 0 ? std::atoi(env) : 20000);
}

void Driver::OnUi(const std::function<void()>& job) {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::string error;
  };
  auto state = std::make_shared<State>();
  tw::PostToUiThread([state, job] {
    std::string error;
    try {
      job();
    } catch (const std::exception& e) { error = e.what(); }
    std::lock_guard<std::mutex> lock(state->m);
    state->done = true;
    state->error = error;
    state->cv.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(state->m);
  while (!state->done) {
    if (g_programEnded) throw FlowFailure("the program ended while the flow waited for it");
    if (std::chrono::steady_clock::now() > deadline)
      throw FlowFailure("the user-interface thread did not answer (busy or blocked)");
    state->cv.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (!state->error.empty()) throw FlowFailure(state->error);
}

std::wstring Driver::Title() {
  std::wstring title;
  OnUi([&] {
    if (CWnd* a = Screen()) title = WindowText(a);
  });
  return title;
}

std::vector<Control> Driver::Controls() {
  std::vector<Control> out;
  OnUi([&] {
    if (CWnd* a = Screen()) Collect(a, out);
  });
  return out;
}

std::string Driver::Describe() {
  std::string s = "screen \"" + Narrow(Title()) + "\":";
  for (const Control& c : Controls()) {
    if (c.text.empty() && c.className.empty()) continue;
    s += "\n  [" + std::to_string(c.id) + " " + Narrow(c.className) + (c.enabled ? "" : " disabled") +
         (c.focused ? " focused" : "") + "] " + Narrow(c.text);
  }
  return s;
}

void Driver::Note(const std::string& step) {
  // TW_FLOW_TRACE=1 also prints each step with the time since the flow began.
  static const auto begun = std::chrono::steady_clock::now();
  if (std::getenv("TW_FLOW_TRACE"))
    std::fprintf(
        stderr, "[%lld ms] %s\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count()),
        step.c_str());
  steps_.push_back(step);
  if (steps_.size() > 8) steps_.erase(steps_.begin());
}

void Driver::Fail(const std::string& what) {
  std::string screen = "after:";
  for (const std::string& step : steps_) screen += " " + step + ";";
  screen += "\n";
  try {
    screen += Describe();
  } catch (const FlowFailure&) { screen = "(the screen could not be read)"; }
  throw FlowFailure(what + "\n" + screen);
}

void Driver::WaitUntil(const std::function<bool()>& uiCondition, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool met = false;
    OnUi([&] { met = uiCondition(); });
    if (met) return;
    if (std::chrono::steady_clock::now() > deadline) Fail("waited in vain for " + what);
    // A poll of the condition, not a wait for a time: the screen is looked at again.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

void Driver::WaitFor(const std::function<bool()>& condition, const std::string& what) {
  Note("until " + what);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) Fail("waited in vain for " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

std::wstring Driver::WaitScreen(const std::wstring& titlePart) {
  Note("screen \"" + Narrow(titlePart) + "\"");
  std::wstring title;
  WaitUntil(
      [&] {
        CWnd* a = Screen();
        if (!a || !a->IsWindowVisible()) return false;
        title = WindowText(a);
        return title.find(titlePart) != std::wstring::npos;
      },
      "the screen \"" + Narrow(titlePart) + "\"");
  // TW_FLOW_TRACE=1 prints every screen a flow reaches (for writing flows).
  if (std::getenv("TW_FLOW_TRACE")) std::fprintf(stderr, "%s\n", Describe().c_str());
  return title;
}

void Driver::WaitGone(const std::wstring& titlePart) {
  WaitUntil(
      [&] {
        CWnd* a = Screen();
        return !a || WindowText(a).find(titlePart) == std::wstring::npos;
      },
      "the screen \"" + Narrow(titlePart) + "\" to go");
}

bool Driver::ShowsText(const std::wstring& textPart) {
  for (const Control& c : Controls())
    if (c.text.find(textPart) != std::wstring::npos) return true;
  return false;
}

void Driver::WaitText(const std::wstring& textPart) {
  Note("text \"" + Narrow(textPart) + "\"");
  WaitUntil(
      [&] {
        std::vector<Control> all;
        if (CWnd* a = Screen()) Collect(a, all);
        for (const Control& c : all)
          if (c.text.find(textPart) != std::wstring::npos) return true;
        return false;
      },
      "the text \"" + Narrow(textPart) + "\"");
}

void Driver::TapWhere(const std::function<bool(const Control&)>& match, const std::string& what) {
  Note(what);
  // The control may come a moment after its screen (menus make their buttons on first paint).
  WaitUntil(
      [&] {
        CWnd* a = Screen();
        if (!a) return false;
        std::vector<Control> all;
        Collect(a, all);
        for (const Control& c : all) {
          if (!c.enabled || !match(c)) continue;
          QWidget* w = tw::detail::WidgetOf(static_cast<HWND>(c.hwnd));
          if (!w || !w->isVisible()) continue;
          PostClick(w);
          return true;
        }
        return false;
      },
      what);
  Settle();
}

void Driver::Tap(const std::wstring& text) {
  const std::wstring wanted = Plain(text);
  TapWhere([&](const Control& c) { return c.text == wanted; }, "a key \"" + Narrow(text) + "\" to tap");
}

void Driver::TapPrefix(const std::wstring& prefix) {
  TapWhere([&](const Control& c) { return c.text.rfind(prefix, 0) == 0; },
           "a key starting \"" + Narrow(prefix) + "\" to tap");
}

void Driver::TapId(int id) {
  TapWhere([&](const Control& c) { return c.id == id; }, "the control " + std::to_string(id) + " to tap");
}

namespace {
CWnd* ControlOnActive(int id) {
  CWnd* a = Screen();
  if (!a) return nullptr;
  std::vector<Control> all;
  Collect(a, all);
  for (const Control& c : all)
    if (c.id == id) return CWnd::FromHandle(static_cast<HWND>(c.hwnd));
  return nullptr;
}
}  // namespace

void Driver::Settle() {
  // Queued after the input just posted: returns once the input has been handled (or has opened
  // a screen whose own loop now runs).
  OnUi([] {});
}

void Driver::TapAt(int id, int x, int y) {
  WaitUntil(
      [&] {
        CWnd* c = ControlOnActive(id);
        QWidget* w = c ? tw::detail::WidgetOf(c) : nullptr;
        if (!w || !c->IsWindowEnabled()) return false;
        PostClickAt(w, QPointF(x, y));
        return true;
      },
      "the control " + std::to_string(id) + " to tap at " + std::to_string(x) + "," + std::to_string(y));
  Settle();
}

std::vector<std::wstring> Driver::GridRows(int id, bool selectedMark) {
  std::vector<std::wstring> rows;
  bool found = false;
  OnUi([&] {
    auto* grid = dynamic_cast<CGridCtrl*>(ControlOnActive(id));
    if (!grid) return;
    found = true;
    for (int r = grid->GetFixedRowCount(); r < grid->GetRowCount(); ++r) {
      std::wstring row = selectedMark && grid->IsCellSelected(r, grid->GetColumnCount() > 1 ? 1 : 0) ? L"*" : L"";
      for (int c = 0; c < grid->GetColumnCount(); ++c) {
        if (c) row += L"|";
        row += grid->GetItemText(r, c).GetString();
      }
      rows.push_back(row);
    }
  });
  if (!found) Fail("no grid " + std::to_string(id) + " on the screen");
  return rows;
}

void Driver::TapGridRow(int id, int row) {
  Note("grid row " + std::to_string(row));
  QWidget* target = nullptr;
  QPointF at;
  OnUi([&] {
    auto* grid = dynamic_cast<CGridCtrl*>(ControlOnActive(id));
    if (!grid) return;
    const int r = grid->GetFixedRowCount() + row;
    if (r >= grid->GetRowCount()) return;
    grid->EnsureVisible(r, 0);
    RECT rect;
    if (!grid->GetCellRect(r, 0, &rect)) return;
    target = tw::detail::WidgetOf(grid);
    at = QPointF((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
  });
  if (!target) Fail("no row " + std::to_string(row) + " in the grid " + std::to_string(id) + " to tap");
  OnUi([&] { PostClickAt(target, at); });
  Settle();
}

void Driver::Type(const std::wstring& text) {
  Note("type \"" + Narrow(text) + "\"");
  OnUi([&] {
    QWidget* w = FocusWidget();
    if (!w) throw FlowFailure("no field has the focus to type \"" + Narrow(text) + "\" into");
    for (wchar_t ch : text) {
      const QString s(QChar(static_cast<char16_t>(ch)));
      int key = QChar(static_cast<char16_t>(ch)).toUpper().unicode();
      if (ch == L'.') key = Qt::Key_Period;
      if (ch == L'-') key = Qt::Key_Minus;
      if (ch == L' ') key = Qt::Key_Space;
      PostKey(w, key, Qt::NoModifier, s);
    }
  });
  Settle();
}

void Driver::Key(int qtKey, int modifiers) {
  OnUi([&] {
    QWidget* w = FocusWidget();
    if (!w) {
      if (CWnd* a = Screen()) w = tw::detail::WidgetOf(a);
    }
    if (!w) throw FlowFailure("no window to press a key on");
    QString text;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) text = "\r";
    if (qtKey == Qt::Key_Space) text = " ";
    if (qtKey == Qt::Key_Tab) text = "\t";
    if (qtKey == Qt::Key_Escape) text = QString(QChar(27));
    const auto mods = static_cast<Qt::KeyboardModifiers>(modifiers);
    PostKey(w, qtKey, mods, text);
  });
  Settle();
}

void Driver::Fill(int id, const std::wstring& text) {
  TapId(id);
  // The tap gives the field the focus before anything typed after it arrives.
  WaitUntil(
      [&] {
        CWnd* f = CWnd::GetFocus();
        return f && f->GetDlgCtrlID() == id;
      },
      "the field " + std::to_string(id) + " to take the focus");
  Key(Qt::Key_A, Qt::ControlModifier);
  Type(text);
  WaitUntil(
      [&] {
        CWnd* f = CWnd::GetFocus();
        return f && f->GetDlgCtrlID() == id && WindowText(f) == text;
      },
      "the field " + std::to_string(id) + " to hold \"" + Narrow(text) + "\"");
}

void Driver::ChoosePopup(const std::wstring& item) {
  const std::wstring wanted = Plain(item);
  WaitUntil(
      [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible()) return false;
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
          for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && PlainQ(a->text()) == wanted) {
              PostClickAt(menu, QRectF(menu->actionGeometry(a)).center());
              return true;
            }
          return false;
        }
        for (QAbstractItemView* view : popup->findChildren<QAbstractItemView*>()) {
          QAbstractItemModel* model = view->model();
          if (!model) continue;
          for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (PlainQ(model->data(index).toString()) != wanted) continue;
            // The list takes no release that comes as fast after it opened as a script's:
            // the keys a person uses on the list instead (to the item, then Enter).
            const int from = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
            const int key = row >= from ? Qt::Key_Down : Qt::Key_Up;
            for (int i = 0; i < std::abs(row - from); ++i) PostListKey(view, key);
            PostListKey(view, Qt::Key_Return, "\r");
            return true;
          }
        }
        return false;
      },
      "the item \"" + Narrow(item) + "\" in a pop-up");
}

void Driver::Choose(int id, const std::wstring& item) {
  if (TextOf(id) == Plain(item)) return;
  TapId(id);
  ChoosePopup(item);
  WaitUntil(
      [&] {
        CWnd* a = Screen();
        if (!a) return false;
        CWnd* c = a->GetDlgItem(id);
        return c && Plain(WindowText(c)) == Plain(item) && !QApplication::activePopupWidget();
      },
      "the box " + std::to_string(id) + " to show \"" + Narrow(item) + "\"");
}

std::wstring Driver::TextOf(int id) {
  std::wstring text;
  bool found = false;
  OnUi([&] {
    CWnd* a = Screen();
    if (!a) return;
    std::vector<Control> all;
    Collect(a, all);
    for (const Control& c : all)
      if (c.id == id) {
        text = c.text;
        found = true;
        return;
      }
  });
  if (!found) Fail("no control " + std::to_string(id) + " on the screen");
  return text;
}

void Driver::Terminate() { ::kill(::getpid(), SIGTERM); }

DeviceFolder::DeviceFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "twflowXXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  // As the first run leaves it: the sample job, the help pages, the demo receiver's recording.
  const std::filesystem::path sample = std::filesystem::path(TW_SOURCE_DIR) / "resources" / "sample";
  const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing;
  std::filesystem::create_directories(root_ / "Programs" / "Help");
  std::filesystem::create_directories(root_ / "Projects");
  std::filesystem::copy(sample / "Projects", root_ / "Projects", options);
  std::filesystem::copy(sample / "Help", root_ / "Programs" / "Help", options);
  std::filesystem::copy(sample / "Programs" / "DemoNMEA.txt", root_ / "Programs" / "DemoNMEA.txt", options);
  std::ofstream(root_ / ".sample-placed").flush();
}

DeviceFolder::~DeviceFolder() {
  if (std::getenv("TW_KEEP_FLOW_FOLDER")) {
    std::fprintf(stderr, "device folder kept: %s\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string DeviceFolder::Read(const std::filesystem::path& path) const {
  std::ifstream in(path.is_absolute() ? path : root_ / path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void DeviceFolder::Write(const std::filesystem::path& path, const std::string& bytes) const {
  const std::filesystem::path p = path.is_absolute() ? path : root_ / path;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

SessionResult RunSession(const DeviceFolder& device, const std::function<void(Driver&)>& flow,
                         const SessionOptions& options) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The program, as main starts it, on the device folder.
    ::setenv("TW_DEVICE_ROOT", device.Root().c_str(), 1);
    ::setenv("TW_SCREEN", options.screen.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    tw::SetDeviceRoot(device.Root().string());
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) ::signal(sig, OnCrash);
    if (options.prepare) options.prepare();
    std::atomic<int> verdict{101};  // 101: the flow did not end
    const int failedBefore = FailedChecks();
    std::thread driver([&] {
      Driver d;
      try {
        d.OnUi([] {});  // the program is up
        flow(d);
        verdict = FailedChecks() > failedBefore ? 102 : 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "FLOW FAILED: %s\n", e.what());
        std::fflush(stderr);
        // Nothing of the flow can go on; the program goes with it.
        std::_Exit(103);
      }
    });
    char name[] = "VarnelLayoutWM6";
    char* argv[] = {name, nullptr};
    const int rc = RunFieldProgram(1, argv);
    g_programEnded = true;
    driver.join();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(verdict == 0 ? rc : verdict.load());
  }
  SessionResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      result.timedOut = true;
      ADD_FAILURE() << "the session did not end within " << options.limit.count() << " s";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    result.flowPassed = code < 101;
    result.exitCode = result.flowPassed ? code : -1;
    if (code == 101) ADD_FAILURE() << "the program ended before the flow did";
    if (code == 102) ADD_FAILURE() << "a check inside the flow failed (above)";
    if (code == 103) ADD_FAILURE() << "the flow failed (above)";
  } else {
    ADD_FAILURE() << "the program died on signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace tw::acceptance
