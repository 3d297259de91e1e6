#include "testing/acceptance/Driver.h"

#include <gtest/gtest.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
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
#include "app/shell/OptionTree.h"
#include "platform/framework/Afx.h"
#include "platform/framework/UiThread.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"
#include "testing/WaitFor.h"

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
  // The window system hands a tap to the innermost widget under it (a list's rows take taps in
  // the list's viewport, not in its frame).
  if (QWidget* inner = w->childAt(local.toPoint())) {
    local = inner->mapFrom(w, local);
    w = inner;
  }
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

std::chrono::milliseconds Driver::DefaultLimit() { return tw::testing::WaitLimit(); }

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

bool Driver::WaitForOrEnd(const std::function<bool()>& condition, const std::string& what) {
  Note("until " + what + " or the program's end");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (g_programEnded) return false;
    try {
      if (condition()) return true;
    } catch (const FlowFailure&) {
      // The screen was read while the program went.
      if (g_programEnded) return false;
      throw;
    }
    if (std::chrono::steady_clock::now() > deadline) Fail("waited in vain for " + what + " or the program's end");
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

void Driver::TapWhere(const std::function<bool(const Control&)>& match, const std::string& what,
                      const std::function<std::pair<double, double>(int, int)>& at) {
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
          if (at) {
            const auto [x, y] = at(w->width(), w->height());
            PostClickAt(w, QPointF(x, y));
          } else {
            PostClick(w);
          }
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

void Driver::TapHelpIcon() {
  // The title bar draws its icons from the right, the help icon first: 16 pixels wide, one in
  // from the edge, two down.
  TapWhere([](const Control& c) { return c.className == L"TwXGHeader"; },
           "the help icon of the screen's title bar to tap",
           [](int width, int) { return std::pair<double, double>(width - 9.0, 10.0); });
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

namespace {
// The shown row of an option list under the window whose label is the text, with its tree.
COptionTreeItem* OptionRow(CWnd* parent, const std::wstring& label) {
  for (CWnd* c = parent->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
    if (!c->IsWindowVisible()) continue;
    if (auto* tree = dynamic_cast<COptionTree*>(c)) {
      for (COptionTreeItem* row : tree->VisibleRows())
        if (Plain(std::wstring(row->GetLabelText().GetString())) == Plain(label) && !row->m_bHidden) return row;
    }
    if (COptionTreeItem* row = OptionRow(c, label)) return row;
  }
  return nullptr;
}
}  // namespace

void Driver::TapOption(const std::wstring& label) {
  Note("tap the option \"" + Narrow(label) + "\"");
  WaitUntil(
      [&] {
        CWnd* a = Screen();
        COptionTreeItem* row = a ? OptionRow(a, label) : nullptr;
        if (!row || row->IsReadOnly() || !row->GetTree()->IsWindowEnabled()) return false;
        row->GetTree()->EnsureItemVisible(row);
        QWidget* list = tw::detail::WidgetOf(row->GetTree()->GetList());
        if (!list || !list->isVisible()) return false;
        const CRect r = row->GetAttributeRect();
        // Right of the value's left edge, where the row's value is drawn.
        PostClickAt(list, QPointF(r.left + std::min(8, r.Width() / 2), (r.top + r.bottom) / 2.0));
        return true;
      },
      "the option \"" + Narrow(label) + "\" to tap");
  Settle();
}

void Driver::FillOption(const std::wstring& label, const std::wstring& text) {
  TapOption(label);
  auto editing = [&](bool holding) {
    CWnd* a = Screen();
    COptionTreeItem* row = a ? OptionRow(a, label) : nullptr;
    auto* edit = dynamic_cast<COptionTreeItemEdit*>(row);
    return edit && CWnd::GetFocus() == edit && (!holding || edit->GetWindowText().GetString() == text);
  };
  WaitUntil([&] { return editing(false); }, "the option \"" + Narrow(label) + "\" to open its field");
  Key(Qt::Key_A, Qt::ControlModifier);
  Type(text);
  WaitUntil([&] { return editing(true); }, "the option \"" + Narrow(label) + "\" to hold \"" + Narrow(text) + "\"");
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

void Driver::CloseMainWindow() {
  Note("the main window's close");
  OnUi([] {
    QWidget* w = tw::detail::WidgetOf(AfxGetMainWnd());
    if (w) QCoreApplication::postEvent(w->window(), new QCloseEvent);
  });
}

namespace {

namespace fs = std::filesystem;

// A session runs in a process of its own that starts afresh: the test program executed again
// with TW_FLOW_SESSION, which runs the same test up to that session and then the session itself
// in place (a fork of the test's process would copy its other threads' locks, e.g. the
// allocator's, held forever in the child). There the test's steps before the session see the
// device folders as the test saw them: each starts fresh, and an earlier session, instead of
// running, leaves its folder as the test found it after that session (a copy the test took)
// and gives back its result. The test's own folders are put aside meanwhile and brought back
// for the session; its other folders (TestFolder) are its own ones.
struct EarlierSession {
  SessionResult result;
  std::string after;  // the device folder as the session left it
};

struct Replay {
  bool active = false;
  int session = -1;  // the session to run here
  std::vector<EarlierSession> earlier;
  std::vector<std::string> folders;  // the test's folders, in the order it made them
};

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(sep, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Where a session's process puts a folder of the test aside while it runs the test again.
fs::path Aside(const fs::path& folder) { return folder.string() + ".aside"; }

const Replay& ReplayOfThisProcess() {
  static const Replay replay = [] {
    Replay r;
    const std::string session = Env("TW_FLOW_SESSION");
    if (session.empty()) return r;
    r.active = true;
    r.session = std::atoi(session.c_str());
    // One line a session: exit code, passed, timed out, signal, then the folder's copy.
    for (const std::string& line : Split(Env("TW_FLOW_SESSION_RESULTS"), '\n')) {
      EarlierSession e;
      int passed = 0, timedOut = 0, used = 0;
      if (std::sscanf(line.c_str(), "%d,%d,%d,%d,%n", &e.result.exitCode, &passed, &timedOut, &e.result.signal,
                      &used) == 4 &&
          used > 0) {
        e.result.flowPassed = passed != 0;
        e.result.timedOut = timedOut != 0;
        e.result.killed = e.result.signal == SIGKILL;
        e.after = line.substr(static_cast<size_t>(used));
      }
      r.earlier.push_back(e);
    }
    r.folders = Split(Env("TW_FLOW_SESSION_FOLDERS"), '\n');
    return r;
  }();
  return replay;
}

// The running test's sessions and folders so far (reset as each test starts).
struct TestRecord {
  int sessions = 0;
  std::vector<EarlierSession> done;
  std::vector<std::string> folders;
  std::vector<std::string> aside;  // in a session's process: the test's device folders put aside
};
TestRecord g_test;

// In a session's process: the session runs (its checks' failures are printed), then ended with
// the exit code the parent reads.
std::atomic<bool> g_inSession{false};
int g_sessionExit = 105;  // 105: the test did not come to its session again

// Thrown once the session has run in its own process: the test's body unwinds (its simulators
// and helper processes end) and the process ends with the session's code as the test ends.
struct SessionRan {};

void RemoveCopies(const TestRecord& record) {
  std::error_code ignored;
  for (const EarlierSession& e : record.done)
    if (!e.after.empty()) fs::remove_all(e.after, ignored);
}

class SessionListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { g_test = TestRecord{}; }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!g_inSession || !result.failed()) return;
    std::printf("%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                result.message());
    std::fflush(stdout);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!ReplayOfThisProcess().active) {
      RemoveCopies(g_test);
      return;
    }
    if (g_sessionExit == 105)
      std::fprintf(stderr, "FLOW FAILED: the test did not come to its session %d again in the session's process\n",
                   ReplayOfThisProcess().session);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(g_sessionExit);
  }
};

// Installed before the tests run; a session's process prints only its session's failures.
[[maybe_unused]] const bool g_listening = [] {
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  if (ReplayOfThisProcess().active) delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new SessionListener);
  return true;
}();

// The folder's content replaced by the copy's.
void RestoreFolder(const fs::path& folder, const fs::path& copy) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(copy, folder, fs::copy_options::recursive);
}

// The test's device folders, put aside while the test ran again, back in their places.
void BringBackAside(const std::vector<std::string>& folders) {
  for (const std::string& f : folders) {
    if (!fs::exists(Aside(f))) continue;
    std::error_code ignored;
    fs::remove_all(f, ignored);
    fs::rename(Aside(f), f);
  }
}

// The session, in this process: the program, as main starts it, on the device folder; the exit
// code the parent reads in g_sessionExit.
void RunSessionHere(const DeviceFolder& device, const std::function<void(Driver&)>& flow,
                    const SessionOptions& options) {
  ::setenv("TW_DEVICE_ROOT", device.Root().c_str(), 1);
  ::setenv("TW_SCREEN", options.screen.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  tw::SetDeviceRoot(device.Root().string());
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) ::signal(sig, OnCrash);
  g_inSession = true;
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
  g_inSession = false;
  g_sessionExit = verdict == 0 ? rc : verdict.load();
}

// The environment of a session's process: this one's, without what would make its test
// program write the test's report or run another share of the tests, with the session to run.
std::vector<std::string> SessionEnvironment(int session) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string one = *e;
    if (one.rfind("GTEST_", 0) == 0 || one.rfind("TW_FLOW_SESSION", 0) == 0) continue;
    env.push_back(one);
  }
  env.push_back("TW_FLOW_SESSION=" + std::to_string(session));
  std::string results;
  for (const EarlierSession& e : g_test.done) {
    const SessionResult& r = e.result;
    results += (results.empty() ? "" : "\n") + std::to_string(r.exitCode) + "," + (r.flowPassed ? "1" : "0") + "," +
               (r.timedOut ? "1" : "0") + "," + std::to_string(r.signal) + "," + e.after;
  }
  env.push_back("TW_FLOW_SESSION_RESULTS=" + results);
  std::string folders;
  for (const std::string& f : g_test.folders) folders += (folders.empty() ? "" : "\n") + f;
  env.push_back("TW_FLOW_SESSION_FOLDERS=" + folders);
  return env;
}

// The session's result kept with a copy of its device folder as it left it.
SessionResult Done(const DeviceFolder& device, const SessionResult& result) {
  EarlierSession e;
  e.result = result;
  // TW_FLOW_COPIES: where the copies go when the temporary directory is too small for them.
  const std::string place = Env("TW_FLOW_COPIES");
  std::string pattern = ((place.empty() ? fs::temp_directory_path() : fs::path(place)) / "twflowafterXXXXXX").string();
  if (mkdtemp(pattern.data())) {
    e.after = pattern;
    std::error_code failed;
    fs::copy(device.Root(), e.after, fs::copy_options::recursive, failed);
    if (failed) ADD_FAILURE() << "the device folder could not be copied: " << failed.message();
  }
  g_test.done.push_back(e);
  return result;
}

}  // namespace

std::filesystem::path TestFolder(const std::string& prefix) {
  const Replay& replay = ReplayOfThisProcess();
  const size_t index = g_test.folders.size();
  if (replay.active && index < replay.folders.size()) {
    g_test.folders.push_back(replay.folders[index]);
    return replay.folders[index];
  }
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  g_test.folders.push_back(pattern);
  return pattern;
}

bool IsSessionReplay() { return ReplayOfThisProcess().active; }

DeviceFolder::DeviceFolder() {
  root_ = TestFolder("twflow");
  // In a session's process the test's folder is put aside (it comes back for the session) and
  // the test's steps start on a fresh one in its place.
  if (IsSessionReplay() && fs::exists(root_)) {
    fs::rename(root_, Aside(root_));
    g_test.aside.push_back(root_.string());
    fs::create_directories(root_);
    aside_ = true;
  }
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
  // The test's own folder, in a session's process: the test removes it.
  if (aside_) return;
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
  const int session = g_test.sessions++;
  const Replay& replay = ReplayOfThisProcess();
  if (replay.active) {
    if (session < replay.session) {
      // The folder as the test found it after this session.
      const EarlierSession e =
          session < static_cast<int>(replay.earlier.size()) ? replay.earlier[session] : EarlierSession{};
      if (!e.after.empty()) RestoreFolder(device.Root(), e.after);
      return e.result;
    }
    BringBackAside(g_test.aside);
    RunSessionHere(device, flow, options);
    throw SessionRan{};
  }
  // Everything the child needs is made before the fork: the child only executes the program.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) throw std::runtime_error("a session runs inside a test");
  std::vector<std::string> args = {"/proc/self/exe",
                                   std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
                                   "--gtest_also_run_disabled_tests"};
  const std::vector<std::string> env = SessionEnvironment(session);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  static const char execFailed[] = "FLOW FAILED: the session's process could not start the test program\n";
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    [[maybe_unused]] ssize_t w = ::write(2, execFailed, sizeof execFailed - 1);
    ::_exit(106);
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
      BringBackAside(g_test.folders);
      result.timedOut = true;
      ADD_FAILURE() << "the session did not end within " << options.limit.count() << " s";
      return Done(device, result);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A session's process that ended before its session leaves the folders put aside.
  BringBackAside(g_test.folders);
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    result.flowPassed = code < 101;
    result.exitCode = result.flowPassed ? code : -1;
    if (code == 101) ADD_FAILURE() << "the program ended before the flow did";
    if (code == 102) ADD_FAILURE() << "a check inside the flow failed (above)";
    if (code == 103) ADD_FAILURE() << "the flow failed (above)";
    if (code == 105) ADD_FAILURE() << "the session's process did not come to the session (above)";
    if (code == 106) ADD_FAILURE() << "the session's process did not start (above)";
  } else {
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.killed = result.signal == SIGKILL;
    if (!(result.killed && options.killedByFlow)) ADD_FAILURE() << "the program died on signal " << result.signal;
  }
  return Done(device, result);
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
