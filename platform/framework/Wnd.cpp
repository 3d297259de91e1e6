// Windows: the handle table, message dispatch and posting, and CWnd itself.

#include "platform/framework/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/framework/UiThread.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

namespace tw::detail {
namespace {

// The handle table and the stacking order outlive every static object of the program: windows
// that static objects own are still destroyed after this file's statics would have gone.
std::mutex& TableMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<std::uintptr_t, WndImpl*>& Table() {
  static auto* t = new std::unordered_map<std::uintptr_t, WndImpl*>;
  return *t;
}
// Guarded by the table mutex. Starting at 0x100 keeps handles apart from null and from the small
// values that SetWindowPos reads as stacking positions.
std::uintptr_t g_nextHandle = 0x100;
// One rising count for both creation and activation, so a larger number is the later event. The
// first number handed out is 1, which lets SafeOwner read an activation number above 0 as "has
// been active".
std::atomic<long long> g_sequence{0};
// Milliseconds that a send from another thread waits for its handler to start. It does not limit
// how long the handler runs.
std::atomic<DWORD> g_sendTimeout{5000};

// A message waiting on the user-interface thread's queue. A send from another thread carries
// its rendezvous: the sender may give up (Abandoned) only while the message still waits, so a
// handler never runs on arguments the sender has taken back.
struct SentCall {
  // Guards state and result, which the sender and the user-interface thread both use.
  std::mutex m;
  std::condition_variable cv;
  // DeliverPosted moves Pending to Running and then to Done; the sender may move Pending to
  // Abandoned. There is no way from Running to Abandoned.
  enum State { Pending, Running, Done, Abandoned } state = Pending;
  LRESULT result = 0;
};

// Messages and jobs share one event type and one receiver, so the toolkit's queue keeps them in a
// single order.
const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::User + 101);

// Carries either a message, with a rendezvous when it was sent, or a job. The toolkit deletes the
// event after delivery; shared ownership keeps the SentCall alive when the sender has already
// given up and left.
struct PostedEvent : QEvent {
  PostedEvent(const MSG& m, std::shared_ptr<SentCall> c) : QEvent(kPostedType), msg(m), call(std::move(c)) {}
  explicit PostedEvent(std::function<void()> j) : QEvent(kPostedType), job(std::move(j)) {}
  MSG msg{};
  std::shared_ptr<SentCall> call;
  std::function<void()> job;  // a job instead of a message
};

// Receives the posted events. It belongs to the application's thread, so event() runs there
// whichever thread posted.
class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override;
};

// Null until EnsureApplication makes it; posts go to g_pending until then.
Dispatcher* g_dispatcher = nullptr;
std::mutex g_pendingMutex;
// Posted before the application existed: messages, or jobs (a message's place holds none).
std::vector<std::pair<MSG, std::function<void()>>> g_pending;

// The message being handled on this thread. Dispatch fills it in, and CWnd::Default reads it to
// repeat the message with its original arguments.
struct CurrentMsg {
  CWnd* wnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
};
thread_local CurrentMsg t_current;

// One running RunModalLoop. The loop pointer refers to a local of that call, so it is valid only
// while the entry is in g_modal.
struct ModalLoop {
  CWnd* wnd;
  QEventLoop* loop;
  int result;
};
// Innermost last; user-interface thread only.
std::vector<ModalLoop> g_modal;
// While set, the modal loops are being ended: the job runs when the last has returned.
bool g_endingModals = false;
void PostJob(std::function<void()> job);
std::function<void()> g_afterModals;
// How many of tw::PumpMessages / tw::PumpUntil run inside an event loop: an operation
// that lets messages through while it works continues after the pump returns.
int g_pumpDepth = 0;

// Called whenever a modal loop or a nested pump ends. It does nothing until the last of both is
// gone, so the final one to return posts the job.
void FinishEndingModals() {
  if (!g_endingModals || !g_modal.empty() || g_pumpDepth > 0) return;
  // From the main loop, once the stack of the returned loops has unwound.
  PostJob([] {
    // Delivered by a loop or a pump started on the way back: it posts again when it returns.
    if (!g_modal.empty() || g_pumpDepth > 0) return;
    // The loops stay refused: the program is ending, and code still on the way back from the
    // ended screens must not open new ones.
    auto then = std::move(g_afterModals);
    // A moved-from function has no guaranteed state. Clearing it makes a second job, posted by
    // another loop on its way back, find nothing to run.
    g_afterModals = nullptr;
    if (then) then();
  });
}

// Without an application object the windows are still asked, so programs that only drive windows
// behave the same.
bool PreTranslateChain(MSG& msg) {
  if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(&msg);
  return CWinApp::WalkPreTranslateTree(msg);
}

void DeliverPosted(const MSG& original, const std::shared_ptr<SentCall>& call) {
  if (call) {
    // The message is claimed under the lock. From Running on the sender waits without a limit, so
    // pointers in its arguments stay valid; an abandoned message is dropped here.
    std::lock_guard<std::mutex> lock(call->m);
    if (call->state == SentCall::Abandoned) return;
    call->state = SentCall::Running;
  }
  LRESULT r = 0;
  // A copy, because PreTranslateMessage may change it.
  MSG msg = original;
  // Quit ends the modal loops, innermost first, with -1 and then the main loop with the exit code.
  // RunModalLoop turns the -1 into its result unless a result was already set.
  if (msg.message == WM_QUIT && !msg.hwnd) {
    for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it) it->loop->exit(-1);
    QCoreApplication::exit(static_cast<int>(msg.wParam));
  } else if (WndImpl* impl = Lookup(msg.hwnd); impl && impl->wnd) {
    // Sent messages skip the pre-translation; only posted ones can be consumed by it.
    if (call || !PreTranslateChain(msg)) {
      // PreTranslateMessage may have changed the message or sent it elsewhere.
      if (WndImpl* target = Lookup(msg.hwnd); target && target->wnd)
        r = Dispatch(target->wnd, msg.message, msg.wParam, msg.lParam);
    }
  }
  // Reported even when the window has vanished meanwhile, with result 0, or the sender would wait
  // for ever.
  if (call) {
    std::lock_guard<std::mutex> lock(call->m);
    call->result = r;
    call->state = SentCall::Done;
    call->cv.notify_all();
  }
}

// A posted event is made on the sender's thread and handed over by the toolkit's own lock,
// which thread checkers cannot see; the sender and the user-interface thread also meet under
// this lock, so the hand-over is visible to them too.
std::mutex g_handOver;

bool Dispatcher::event(QEvent* e) {
  { std::lock_guard<std::mutex> lock(g_handOver); }
  if (e->type() != kPostedType) return QObject::event(e);
  auto* pe = static_cast<PostedEvent*>(e);
  if (pe->job) pe->job();
  else DeliverPosted(pe->msg, pe->call);
  return true;
}

void Post(const MSG& msg, std::shared_ptr<SentCall> call) {
  if (!g_dispatcher) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    // Tested again under the mutex, because EnsureApplication creates the dispatcher while holding
    // it: the message is then either stored before the waiting list is handed over, or posted
    // directly.
    if (!g_dispatcher) {
      g_pending.emplace_back(msg, nullptr);
      return;
    }
  }
  // The toolkit owns the event from postEvent on.
  auto* event = new PostedEvent(msg, std::move(call));
  std::lock_guard<std::mutex> lock(g_handOver);
  QCoreApplication::postEvent(g_dispatcher, event);
}

// Follows the same steps as Post and uses the same queue, so jobs and messages keep their order
// among each other.
void PostJob(std::function<void()> job) {
  if (!g_dispatcher) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    if (!g_dispatcher) {
      g_pending.emplace_back(MSG{}, std::move(job));
      return;
    }
  }
  auto* event = new PostedEvent(std::move(job));
  std::lock_guard<std::mutex> lock(g_handOver);
  QCoreApplication::postEvent(g_dispatcher, event);
}

// The fallback command line. QApplication keeps referring to these, so they must outlive it.
int g_argc = 1;
char g_arg0[] = "tw";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

long long NextSequence() { return ++g_sequence; }

void EnsureApplication() {
  // Used when no command line was handed in; InitToolkit makes the application itself before it
  // calls here.
  if (!QCoreApplication::instance()) { new QApplication(g_argc, g_argv); }
  // The toolkit sets the process locale from the environment; numbers are always written
  // with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  if (!g_dispatcher) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    g_dispatcher = new Dispatcher;
    // The first caller decides where the dispatcher is created; moving it makes sure that its
    // events are delivered on the application's thread.
    g_dispatcher->moveToThread(QCoreApplication::instance()->thread());
    // Waiting entries are posted in the order they were stored. An empty job marks an entry that
    // is a message.
    for (auto& [m, job] : g_pending)
      QCoreApplication::postEvent(g_dispatcher, job ? new PostedEvent(std::move(job)) : new PostedEvent(m, nullptr));
    // The entries were handed over above; leaving them would keep moved-out jobs in the list.
    g_pending.clear();
  }
}

// Blocks in a loop of its own until EndModalLoop, a quit message or EndModalLoopsThen tells that
// loop to exit. The result travels in the g_modal entry, not in the exit code, which is only used
// to recognise a quit.
int RunModalLoop(CWnd* wnd) {
  // A dialog that was being made when the program began to end (its initialisation asked a
  // question meanwhile) ends as cancelled instead of starting its loop.
  if (g_endingModals) return IDCANCEL;
  QEventLoop loop;
  g_modal.push_back({wnd, &loop, 0});
  const int code = loop.exec(QEventLoop::DialogExec);
  int result = code;
  // The entry is searched afresh by the address of the loop: nested loops may have grown the
  // vector and moved its elements, and the same window can have more than one entry.
  for (auto it = g_modal.begin(); it != g_modal.end(); ++it) {
    if (it->loop == &loop) {
      result = it->result;
      // A quit with no result set gives -1; a result set before the quit, such as IDOK, is kept.
      if (code == -1 && result == 0) result = -1;
      g_modal.erase(it);
      break;
    }
  }
  // This loop's entry is already erased, so when it was the last one the waiting job can be posted
  // now.
  if (g_endingModals) FinishEndingModals();
  return result;
}

// Searches from the innermost loop outwards and ends one only. The loop returns once control is
// back in it, not inside this call. For a window without a loop nothing happens, so DestroyWindow
// can call it every time.
void EndModalLoop(CWnd* wnd, int result) {
  for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it) {
    if (it->wnd == wnd) {
      it->result = result;
      it->loop->exit(0);
      return;
    }
  }
}

bool EndingModals() { return g_endingModals; }

bool InModalLoop(CWnd* wnd) {
  for (const auto& m : g_modal)
    if (m.wnd == wnd) return true;
  return false;
}

// Gives null for a null, unknown or destroyed handle. The lock covers the table only, not the
// object returned: that one is used on the user-interface thread, while other threads take the
// answer as a mere yes or no.
WndImpl* Lookup(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(TableMutex());
  const auto it = Table().find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == Table().end() ? nullptr : it->second;
}

HWND Register(WndImpl* impl) {
  std::lock_guard<std::mutex> lock(TableMutex());
  // Handles are never reused, so a late post to a destroyed window cannot reach a new one.
  const std::uintptr_t h = g_nextHandle++;
  Table()[h] = impl;
  impl->hwnd = reinterpret_cast<HWND>(h);
  return impl->hwnd;
}

void Unregister(HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    Table().erase(reinterpret_cast<std::uintptr_t>(hwnd));
  }
  ZOrderRemove(hwnd);
}

// Null for plain toolkit widgets, and for a bridge whose window has already been taken apart.
WndImpl* FromWidget(const QWidget* w) {
  auto* b = dynamic_cast<const BridgeBase*>(w);
  return b ? b->impl : nullptr;
}

QWidget* WidgetOf(const CWnd* w) { return (w && w->Impl()) ? w->Impl()->widget.data() : nullptr; }
QWidget* WidgetOf(HWND h) {
  WndImpl* i = Lookup(h);
  return i ? i->widget.data() : nullptr;
}

LRESULT Dispatch(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages nest: a handler may send another one. Restoring the saved copy lets Default() repeat
  // the right message afterwards. The window is not touched after WindowProc, so a handler may
  // destroy it.
  const CurrentMsg saved = t_current;
  t_current = {wnd, msg, wp, lp};
  const LRESULT r = wnd->WindowProc(msg, wp, lp);
  t_current = saved;
  return r;
}

// --- top-level windows: stacking, activation, owners, placement ------------------------------------

namespace {
// Top-level windows, top first (user-interface thread only); never destroyed, as the table.
std::vector<HWND>& ZOrderList() {
  static auto* z = new std::vector<HWND>;
  return *z;
}

bool IsTopLevel(const WndImpl* i) { return i && i->widget && i->widget->isWindow(); }

// Platforms without a screen (the tests') keep no stacking of their own; the framework's
// record is all there is.
bool PlatformStacks() {
  static const bool stacks = [] {
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
  }();
  return stacks;
}

// True when owner is the owner of w, or the owner of its owner, and so on.
bool OwnedBy(const WndImpl* w, const WndImpl* owner) {
  // Starts at the owner, so a window does not count as owned by itself. Ownership passes through
  // several levels.
  for (const WndImpl* o = OwnerOf(w); o; o = OwnerOf(o))
    if (o == owner) return true;
  return false;
}

// w and the windows it owns, lowest first, in the order they are to stack.
void CollectRaised(WndImpl* w, std::vector<WndImpl*>& out) {
  // Going through the list from the bottom keeps the present order within the group. With X, B, A,
  // M from the top, and A and B owned by M, the result is M, A, B. RaiseTopLevel inserts each at
  // the front in turn, giving B, A, M, X.
  out.push_back(w);
  for (auto it = ZOrderList().rbegin(); it != ZOrderList().rend(); ++it) {
    WndImpl* o = Lookup(*it);
    if (o && o != w && OwnerOf(o) == w) CollectRaised(o, out);
  }
}

QMargins FrameMarginsOf(QWidget* w) {
  // No margins are known until the native window exists. Zero margins are used until then, and
  // FrameChanged notices the difference later.
  if (!w->isWindow() || !w->testAttribute(Qt::WA_WState_Created) || !w->windowHandle()) return {};
  return w->windowHandle()->frameMargins();
}

// The last window asked to come to the front, and how often the request was repeated.
QPointer<QWidget> g_activationWanted;
int g_activationRetries = 0;
constexpr int kActivationCheckMs = 150;
constexpr int kActivationRetries = 3;

// The toolkit counts a tool window as active while its owner is and then sends no request, and a
// window manager gives the focus to a window of its own choice when the window above closes,
// sometimes after our request. So the request goes to the platform window directly, and a check
// shortly after repeats it when the focus went to an owner of the window or to nothing. A window
// activated since (by the person or the program) replaces the wanted one and is left alone.
void RequestActivation(QWidget* top) {
  if (QWindow* handle = top->windowHandle()) {
    handle->requestActivate();
  } else {
    top->activateWindow();
  }
}

// True for the active window, and for the window last asked to come to the front while the
// request is on its way: closing it hands the activation on just the same.
bool ActiveOrWanted(QWidget* w) { return w->isActiveWindow() || (w == g_activationWanted && w->isVisible()); }

void CheckActivation() {
  QWidget* top = g_activationWanted;
  // The pointer is null when the window has been destroyed. A hidden or blocked window is not
  // pressed to the front either.
  if (!top || !top->isVisible() || BlockedByModal(top)) return;
  QWidget* active = QApplication::activeWindow();
  if (active == top) return;
  if (active) {
    bool owner = false;
    // The request is repeated only when the focus is with an owner of the wanted window, at
    // whatever level. Another active window was chosen since and keeps the focus.
    for (QWidget* p = top->parentWidget(); p && !owner; p = p->parentWidget()) owner = p->window() == active;
    if (!owner) return;
  }
  // Counted before the comparison: with a limit of 3 the first three failed checks repeat the
  // request and the fourth gives up.
  if (++g_activationRetries > kActivationRetries) return;
  RequestActivation(top);
  // The window is the timer's context, so the check is dropped when the window is destroyed.
  QTimer::singleShot(kActivationCheckMs, top, CheckActivation);
}
}  // namespace

void ZOrderAdd(HWND hwnd) {
  // Removing first keeps each handle in the list once.
  ZOrderRemove(hwnd);
  ZOrderList().insert(ZOrderList().begin(), hwnd);
}

void ZOrderRemove(HWND hwnd) { std::erase(ZOrderList(), hwnd); }

void ZOrderToBottom(HWND hwnd) {
  ZOrderRemove(hwnd);
  ZOrderList().push_back(hwnd);
}

const std::vector<HWND>& ZOrder() { return ZOrderList(); }

// Null for child windows, for windows without a parent, and when the parent's top-level widget is
// no window of this framework. The parent may be a control inside the owner, hence the step up to
// its top-level widget.
WndImpl* OwnerOf(const WndImpl* impl) {
  if (!IsTopLevel(impl)) return nullptr;
  QWidget* p = impl->widget->parentWidget();
  return p ? FromWidget(p->window()) : nullptr;
}

void RaiseTopLevel(WndImpl* impl) {
  if (!IsTopLevel(impl)) return;
  std::vector<WndImpl*> group;
  CollectRaised(impl, group);
  // The whole group leaves the list before it is inserted again, so no handle is listed twice.
  for (WndImpl* g : group) ZOrderRemove(g->hwnd);
  for (WndImpl* g : group) ZOrderList().insert(ZOrderList().begin(), g->hwnd);
  if (!PlatformStacks()) return;
  // Raised lowest first, so the highest of the group ends on top. Hidden windows change place in
  // the record only.
  for (WndImpl* g : group)
    if (g->widget && g->widget->isVisible()) g->widget->raise();
}

bool BlockedByModal(const QWidget* w) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !w) return false;
  // The modal window itself is free, and so is a window that it owns at whatever level; that is
  // how a dialog opened from a dialog stays usable.
  for (const QWidget* p = w->window(); p; p = p->parentWidget())
    if (p == modal) return false;
  return true;
}

void ActivateTopLevel(QWidget* top) {
  if (!top) return;
  top = top->window();
  if (BlockedByModal(top)) {
    // The window comes forward, the input stays with the modal window above it.
    RaiseTopLevel(FromWidget(top));
    top = QApplication::activeModalWidget();
  }
  if (WndImpl* i = FromWidget(top)) {
    RaiseTopLevel(i);
    i->activated = NextSequence();  // the toolkit reports the activation later
  } else if (PlatformStacks()) {
    top->raise();
  }
  RequestActivation(top);
  if (PlatformStacks()) {
    // A new target starts with a fresh retry count. A check still waiting from an earlier request
    // looks at this variable too, so it no longer presses for the old window.
    g_activationWanted = top;
    g_activationRetries = 0;
    QTimer::singleShot(kActivationCheckMs, top, CheckActivation);
  }
}

void ActivateSuccessor(WndImpl* closing) {
  // The owner's group comes first: the owner, or the highest window it owns that is still shown
  // (a progress window owned by the main window gives the activation back to the list open over
  // the main window, not to the main window under it); then the highest window shown at all.
  WndImpl* owner = OwnerOf(closing);
  // An owner that is going or hidden cannot take the activation, so its group gets no preference.
  if (owner && (owner->destroying || !owner->widget->isVisible())) owner = nullptr;
  QWidget* next = nullptr;
  // Pass 0 accepts only the owner and the windows it owns, pass 1 takes whatever is shown. Without
  // a usable owner the search starts at pass 1.
  for (int pass = owner ? 0 : 1; pass < 2 && !next; ++pass) {
    for (std::size_t k = 0; !next && k < ZOrderList().size(); ++k) {
      WndImpl* i = Lookup(ZOrderList()[k]);
      // The list is topmost first, so the first window left over is the highest. Windows owned by
      // the closing one are passed over because they go with it.
      if (!i || i == closing || i->destroying || !IsTopLevel(i) || !i->widget->isVisible() || OwnedBy(i, closing))
        continue;
      if (pass == 0 && i != owner && !OwnedBy(i, owner)) continue;
      next = i->widget;
    }
  }
  // When no other window is shown, no activation is requested.
  if (next) ActivateTopLevel(next);
}

CWnd* SafeOwner(CWnd* parent) {
  // Without a live parent the main window stands in; without that there is no owner at all.
  CWnd* w = parent && parent->m_hWnd ? parent : AfxGetMainWnd();
  if (!w || !w->m_hWnd) return nullptr;
  w = w->GetTopLevelParent();
  WndImpl* top = w ? w->Impl() : nullptr;
  if (!top) return w;
  WndImpl* best = nullptr;
  for (HWND h : ZOrderList()) {
    WndImpl* i = Lookup(h);
    // Only dialogs that are shown and owned by the top-level window qualify, directly or through
    // other windows.
    if (!i || !i->wnd || i->destroying || !i->isDialog || !i->widget->isVisible() || !OwnedBy(i, top)) continue;
    // The highest activation number wins: of two dialogs numbered 12 and 30 the one with 30 was
    // used last and becomes the owner.
    if (!best || i->activated > best->activated) best = i;
  }
  // If none of the dialogs has been active yet, the top-level window itself is the owner.
  return best && best->activated > 0 ? best->wnd : w;
}

namespace {
// Turns the wanted outer rectangle into the client size that the toolkit expects. An outer size of
// 200 by 100, with margins of 4 left, right and below and 24 above, leaves a client area of 192 by
// 72. The margins may still be unknown here; RefitTopLevel repeats the step once they change.
void Fit(WndImpl* impl) {
  QWidget* w = impl->widget;
  const QMargins m = FrameMarginsOf(w);
  impl->placed = true;
  // Kept so that FrameChanged can compare them with the margins known later.
  impl->fittedMargins = m;
  const QSize size = impl->outer.size();
  // Here the stored size is already that of the client area, so no frame is taken off.
  if (impl->clientSized) w->resize(size);
  else w->resize(std::max(0, size.width() - m.left() - m.right()), std::max(0, size.height() - m.top() - m.bottom()));
  // A window's position is that of its frame (before the frame is known, the window manager is
  // asked to put the frame there).
  w->move(impl->outer.topLeft());
  // RefitTopLevel compares owned windows with this rectangle to find those that covered the client
  // area.
  impl->fittedClient = w->geometry();
}
}  // namespace

void PlaceTopLevel(WndImpl* impl, const QRect& outer) {
  if (!IsTopLevel(impl)) return;
  impl->outer = outer;
  impl->clientSized = false;
  Fit(impl);
}

void PlaceTopLevelClient(WndImpl* impl, const QPoint& framePos, const QSize& client) {
  if (!IsTopLevel(impl)) return;
  // In this mode outer holds the frame's position but the client's size. The flag below tells Fit
  // so; code that reads outer must look at both.
  impl->outer = QRect(framePos, client);
  impl->clientSized = true;
  Fit(impl);
}

void MoveTopLevel(WndImpl* impl, const QPoint& framePos) {
  if (!IsTopLevel(impl)) return;
  // A window never placed has no stored rectangle yet, so it is taken from the screen. The size
  // then stays as it is while the position changes.
  if (!impl->placed) impl->outer = impl->widget->frameGeometry();
  impl->outer.moveTopLeft(framePos);
  Fit(impl);
}

bool FrameChanged(WndImpl* impl) {
  // True, for example, after a first fit with zero margins once the window manager has added a
  // title bar. Windows never placed through these functions are left alone.
  return IsTopLevel(impl) && impl->placed && FrameMarginsOf(impl->widget) != impl->fittedMargins;
}

void RefitTopLevel(WndImpl* impl) {
  if (!FrameChanged(impl)) return;
  // Both rectangles must be read before Fit overwrites them.
  const QRect fittedClient = impl->fittedClient, lastClient = impl->widget->geometry();
  Fit(impl);
  const QRect newClient = impl->widget->geometry();
  // A window it owns laid over its whole client area, before the frame came, keeps covering
  // it, as if the frame had been there from the start.
  for (HWND h : std::vector<HWND>(ZOrderList())) {
    // The loop runs over a copy of the list, so placing a window may change the stacking without
    // upsetting it.
    WndImpl* o = Lookup(h);
    if (!o || o == impl || OwnerOf(o) != impl || !IsTopLevel(o)) continue;
    const QRect f = o->widget->frameGeometry();
    // Only a window whose frame matched one of the earlier client rectangles exactly is moved
    // along; one placed elsewhere by the program keeps its place.
    if (f != newClient && (f == fittedClient || f == lastClient)) PlaceTopLevel(o, newClient);
  }
}

void ScheduleRefit(WndImpl* impl, int delayMs) {
  if (!IsTopLevel(impl) || !impl->placed) return;
  // The handle is captured, not the pointer: the window may be destroyed before the timer fires,
  // and as handles are never reused the lookup then finds nothing.
  const HWND h = impl->hwnd;
  QTimer::singleShot(delayMs, QCoreApplication::instance(), [h] {
    if (WndImpl* i = Lookup(h)) RefitTopLevel(i);
  });
}

QImage& WndImpl::Backing() {
  const QSize sz = widget ? widget->size() : QSize(1, 1);
  // At least one pixel each way, because an image of no size cannot be painted on.
  const QSize want(std::max(1, sz.width()), std::max(1, sz.height()));
  // On a change of size the old picture is copied to the top left corner and the rest is white.
  // The erase flag then asks for a fresh background; at the same size the image is returned
  // untouched.
  if (backing.size() != want) {
    QImage fresh(want, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!backing.isNull()) {
      QPainter p(&fresh);
      p.drawImage(0, 0, backing);
    }
    backing = fresh;
    erasePending = true;
  }
  return backing;
}

void WndImpl::NotifyParent(UINT code) {
  // CreateEx switches notify off while it sets the first text, so the parent hears nothing about a
  // control that is still being made.
  if (!notify || !wnd) return;
  CWnd* parent = wnd->GetParent();
  if (!parent) return;
  ::SendMessage(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(hwnd));
}

LRESULT WndImpl::NotifyParent(NMHDR& hdr, UINT code) {
  // The header is filled in even when nothing is sent. The parent gets a pointer to it, which is
  // valid because the send returns only after the handler.
  hdr.hwndFrom = hwnd;
  hdr.idFrom = static_cast<UINT_PTR>(id);
  hdr.code = code;
  if (!notify || !wnd) return 0;
  CWnd* parent = wnd->GetParent();
  if (!parent) return 0;
  return ::SendMessage(parent->m_hWnd, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&hdr));
}

}  // namespace tw::detail

using namespace tw::detail;

namespace tw {

void SetSendMessageTimeout(DWORD ms) { g_sendTimeout = ms; }

bool EndModalLoopsThen(std::function<void()> then) {
  if (g_endingModals) return true;  // already under way; the first request's job runs
  QWidget* popup = QApplication::activePopupWidget();
  // With nothing to end, the job is neither run nor kept; the caller must go on with the shutdown
  // itself.
  if (g_modal.empty() && !popup && g_pumpDepth == 0) return false;
  // Set before anything is closed, so code that runs while the pop-ups close cannot start a new
  // modal loop.
  g_endingModals = true;
  g_afterModals = std::move(then);
  while (QWidget* p = QApplication::activePopupWidget()) {
    // A pop-up that refuses to close would otherwise keep this loop running for ever.
    if (!p->close()) break;
  }
  // The loops are only told to exit here; they return one after the other once control is back in
  // them. Each result is IDCANCEL, whatever was set before.
  for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it) {
    it->result = IDCANCEL;
    it->loop->exit(0);
  }
  // Posts the job at once when only pop-ups were open. Otherwise it does nothing yet, and the last
  // loop or pump to return does it.
  FinishEndingModals();
  return true;
}

bool EndingModalLoops() { return g_endingModals; }

void PostToUiThread(std::function<void()> job) {
  // An empty job must not be posted: Dispatcher::event tells jobs from messages by whether the job
  // is set.
  if (job) PostJob(std::move(job));
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Before the application exists every thread counts, so SendMessage then calls the window
  // directly instead of waiting for a queue that nobody serves.
  return !app || QThread::currentThread() == app->thread();
}

namespace {
// Counts a pump run from inside an event loop (an operation working from a message handler)
// while it runs; the shutdown waiting for it goes on once the last has returned. A pump that
// is itself the outermost loop (tests, small tools) is not waited for.
struct PumpScope {
  const bool nested = QThread::currentThread()->loopLevel() > 0;
  PumpScope() {
    if (nested) ++g_pumpDepth;
  }
  ~PumpScope() {
    if (nested && --g_pumpDepth == 0) FinishEndingModals();
  }
  PumpScope(const PumpScope&) = delete;
  PumpScope& operator=(const PumpScope&) = delete;
};
}  // namespace

void PumpMessages() {
  if (!QCoreApplication::instance()) return;
  PumpScope scope;
  // Handlers may post further messages, so a single round could leave some behind. The fixed
  // number of rounds also ends the pump when a handler keeps posting.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

bool PumpUntil(bool (*cond)(void*), void* arg, DWORD timeoutMs) {
  EnsureApplication();
  PumpScope scope;
  QElapsedTimer t;
  t.start();
  // The condition is tested before the time, so one that already holds gives true even with a
  // timeout of 0.
  while (!cond(arg)) {
    if (static_cast<DWORD>(t.elapsed()) >= timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

}  // namespace tw

// --- free functions -----------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null handle is allowed, as a quit message has none. For a real handle this is only an early
  // check: if the window goes before delivery, DeliverPosted drops the message.
  if (hwnd && !Lookup(hwnd)) return FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  Post(m, nullptr);
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // On the user-interface thread the handler is called directly, so a sent message overtakes those
  // already posted.
  if (tw::IsUiThread()) {
    WndImpl* impl = Lookup(hwnd);
    return (impl && impl->wnd) ? Dispatch(impl->wnd, message, wParam, lParam) : 0;
  }
  if (!Lookup(hwnd)) return 0;
  auto call = std::make_shared<SentCall>();
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  Post(m, call);
  std::unique_lock<std::mutex> lock(call->m);
  // The deadline is fixed once, so waking without cause does not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_sendTimeout.load());
  while (call->state != SentCall::Done) {
    // The state is checked again after a timeout, because the handler may have started just then.
    // Giving up is allowed only while it has not.
    if (call->state == SentCall::Pending && call->cv.wait_until(lock, deadline) == std::cv_status::timeout &&
        call->state == SentCall::Pending) {
      call->state = SentCall::Abandoned;
      return 0;
    }
    // Once the handler runs there is no time limit: its arguments may point into this thread's
    // stack, so this call must not return before it.
    if (call->state == SentCall::Running) call->cv.wait(lock);
  }
  return call->result;
}

UINT RegisterWindowMessage(LPCTSTR name) {
  static std::mutex m;
  static std::map<std::wstring, UINT> ids;
  static UINT next = kFirstRegisteredMessage;
  if (!name || !*name) return 0;
  std::lock_guard<std::mutex> lock(m);
  // The same name gives the same number for as long as the program runs, whichever thread asks.
  // New names count upwards, and 0 is returned for an empty name or when the range is used up.
  const auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  if (next > kLastRegisteredMessage) return 0;
  ids[name] = next;
  return next++;
}

void PostQuitMessage(int exitCode) {
  MSG m;
  // No window is set; a quit message with none is what DeliverPosted takes as the end of the
  // program.
  m.message = WM_QUIT;
  m.wParam = static_cast<WPARAM>(exitCode);
  Post(m, nullptr);
}

BOOL IsWindow(HWND hwnd) { return Lookup(hwnd) != nullptr; }
// This and the following functions look the handle up and pass the call to the CWnd. A handle that
// is unknown, or whose window has no CWnd attached, gives FALSE, 0 or null.
BOOL IsWindowVisible(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->IsWindowVisible() : FALSE;
}
BOOL ShowWindow(HWND hwnd, int cmd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->ShowWindow(cmd) : FALSE;
}
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->EnableWindow(enable) : FALSE;
}
BOOL DestroyWindow(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->DestroyWindow() : FALSE;
}
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->InvalidateRect(rc, erase);
  return TRUE;
}
BOOL UpdateWindow(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->UpdateWindow();
  return TRUE;
}
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  CWnd* p = CWnd::FromHandle(hwnd);
  if (!p) return FALSE;
  p->MoveWindow(x, y, w, h, repaint);
  return TRUE;
}
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  CWnd* p = CWnd::FromHandle(hwnd);
  if (!p) return FALSE;
  CWnd* a = reinterpret_cast<std::intptr_t>(after) <= 1 && reinterpret_cast<std::intptr_t>(after) >= -2
                ? reinterpret_cast<CWnd*>(after)
                : CWnd::FromHandle(after);
  return p->SetWindowPos(a, x, y, cx, cy, flags);
}
BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
  CWnd* p = CWnd::FromHandle(hwnd);
  if (!p || !rc) return FALSE;
  p->GetWindowRect(rc);
  return TRUE;
}
BOOL GetClientRect(HWND hwnd, LPRECT rc) {
  CWnd* p = CWnd::FromHandle(hwnd);
  if (!p || !rc) return FALSE;
  p->GetClientRect(rc);
  return TRUE;
}
HWND GetParent(HWND hwnd) {
  CWnd* p = CWnd::FromHandle(hwnd);
  return (p && p->GetParent()) ? p->GetParent()->m_hWnd : nullptr;
}
HWND GetDlgItem(HWND dlg, int id) {
  CWnd* p = CWnd::FromHandle(dlg);
  CWnd* c = p ? p->GetDlgItem(id) : nullptr;
  return c ? c->m_hWnd : nullptr;
}
HWND GetFocus() {
  CWnd* w = CWnd::GetFocus();
  return w ? w->m_hWnd : nullptr;
}
HWND SetFocus(HWND hwnd) {
  CWnd* old = CWnd::GetFocus();
  if (CWnd* w = CWnd::FromHandle(hwnd)) w->SetFocus();
  return old ? old->m_hWnd : nullptr;
}
HWND GetForegroundWindow() {
  CWnd* w = CWnd::GetActiveWindow();
  return w ? w->m_hWnd : nullptr;
}
BOOL SetForegroundWindow(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->SetForegroundWindow();
  return TRUE;
}
HWND GetDesktopWindow() { return nullptr; }
// With a handle this is the child created first; with null it is the topmost entry of the
// framework's own stacking record.
HWND GetTopWindow(HWND hwnd) {
  if (hwnd) {
    CWnd* w = CWnd::FromHandle(hwnd);
    CWnd* c = w ? w->GetWindow(GW_CHILD) : nullptr;
    return c ? c->m_hWnd : nullptr;
  }
  return ZOrderList().empty() ? nullptr : ZOrderList().front();
}
HWND GetWindow(HWND hwnd, UINT cmd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  CWnd* r = w ? w->GetWindow(cmd) : nullptr;
  return r ? r->m_hWnd : nullptr;
}
LONG GetWindowLong(HWND hwnd, int index) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->GetStyle());
    case GWL_EXSTYLE: return static_cast<LONG>(w->GetExStyle());
    case GWL_ID: return w->GetDlgCtrlID();
    default: return 0;
  }
}
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return 0;
  const LONG old = GetWindowLong(hwnd, index);
  switch (index) {
    // Removing all old bits and adding the new value replaces the style as a whole. Going through
    // ModifyStyle also carries out what the visible and disabled bits ask for.
    case GWL_STYLE: w->ModifyStyle(static_cast<DWORD>(old), static_cast<DWORD>(value)); break;
    case GWL_EXSTYLE: w->ModifyStyleEx(static_cast<DWORD>(old), static_cast<DWORD>(value)); break;
    case GWL_ID: w->SetDlgCtrlID(value); break;
    default: return 0;
  }
  return old;
}
HWND FindWindow(LPCTSTR, LPCTSTR) { return nullptr; }
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->SetTimer(id, elapse, proc) : 0;
}
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  CWnd* w = CWnd::FromHandle(hwnd);
  return w ? w->KillTimer(id) : FALSE;
}
BOOL ScreenToClient(HWND hwnd, LPPOINT p) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->ScreenToClient(p);
  return TRUE;
}
BOOL ClientToScreen(HWND hwnd, LPPOINT p) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->ClientToScreen(p);
  return TRUE;
}
BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  const QPoint q = QCursor::pos();
  p->x = q.x();
  p->y = q.y();
  return TRUE;
}
CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

// --- CWnd ------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd) {
    // Too late for the derived class's handlers; the window goes quietly.
    if (m_impl) {
      // The window is detached before anything else, so messages caused by the steps below no
      // longer reach the half-destroyed object.
      m_impl->wnd = nullptr;
      m_impl->destroying = true;
    }
    // Local copies, because the members are cleared before the clean-up uses them.
    HWND h = m_hWnd;
    WndImpl* impl = m_impl;
    m_hWnd = nullptr;
    m_impl = nullptr;
    if (impl) {
      for (auto& [id, qt] : impl->timers) {
        if (impl->widget) impl->widget->killTimer(qt);
      }
      // The widget lives on until deleteLater takes effect; with its link cleared, FromWidget
      // gives null instead of a deleted object.
      if (impl->bridge) impl->bridge->impl = nullptr;
      if (impl->widget) {
        // Children that still have C++ owners keep their handles until those go.
        impl->widget->hide();
        impl->widget->deleteLater();
      }
      Unregister(h);
      delete impl;
    }
  }
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context) {
  // WS_CHILD is added, so this form needs a parent that has a window.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int w, int h,
                    HWND parent, HMENU idOrMenu, LPVOID param) {
  const RECT rc{x, y, x + w, y + h};
  return CreateEx(exStyle, className, windowName, style, rc, FromHandle(parent),
                  static_cast<UINT>(reinterpret_cast<std::uintptr_t>(idOrMenu)), param);
}

// Creates the window in a fixed order: PreCreateWindow may still change the request, then the
// widget is made and registered, text and state are set, PreSubclassWindow and WM_CREATE run, and
// the window is shown last. A CWnd has one window at a time, so a second call on a live one fails.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  EnsureApplication();
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hwndParent = parent ? parent->m_hWnd : nullptr;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  cs.hMenu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id));
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // Read back because PreCreateWindow may have changed it. Parent, class, size and id are taken
  // from the structure for the same reason.
  style = static_cast<DWORD>(cs.style);
  const bool child = (style & WS_CHILD) != 0;
  CWnd* parentWnd = FromHandle(cs.hwndParent);
  QWidget* parentWidget = parentWnd ? WidgetOf(parentWnd) : nullptr;
  if (child && !parentWidget) return FALSE;

  auto* impl = new WndImpl;
  impl->wnd = this;
  impl->className = cs.lpszClass ? cs.lpszClass : L"";
  impl->style = style;
  impl->exStyle = cs.dwExStyle;
  // The menu field carries the control's id for a child. For other windows it is no id, so 0 is
  // stored.
  impl->id = child ? static_cast<int>(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;
  // ChildImpls sorts by this number, which makes creation order the order of tabbing and of
  // GetWindow.
  impl->seq = NextSequence();

  QWidget* widget = CreateControlWidget(impl, child ? parentWidget : nullptr);
  // Null means the class is no built-in control, so a plain widget is used that sends its events
  // to this window.
  if (!widget) {
    auto* generic = new Bridge<QWidget>(child ? parentWidget : nullptr);
    // The window paints all of itself (its background image is erased by WM_ERASEBKGND).
    if (child) {
      generic->setAttribute(Qt::WA_OpaquePaintEvent);
      generic->setAttribute(Qt::WA_NoSystemBackground);
    }
    generic->setMouseTracking(true);
    generic->setFocusPolicy(Qt::NoFocus);
    widget = generic;
  }
  impl->widget = widget;
  // The link back from widget to window, which FromWidget follows.
  impl->bridge = dynamic_cast<BridgeBase*>(widget);
  if (impl->bridge) impl->bridge->impl = impl;
  m_impl = impl;
  // Registered before the first message is sent, so handlers of WM_CREATE can already use the
  // handle.
  m_hWnd = Register(impl);

  if (!child) {
    Qt::WindowFlags flags = Qt::Window;
    // WS_CAPTION is made of two bits, and only both together mean a title bar; hence the
    // comparison with the whole value.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
    if (parentWidget) {
      // A pop-up with no caption bit becomes a tool window, other owned windows become dialogs.
      // The owner is the top-level window of the given parent, even when that parent is a control.
      flags |= (style & WS_POPUP) && !(style & WS_CAPTION) ? Qt::Tool : Qt::Dialog;
      widget->setParent(parentWidget->window(), flags);
    } else {
      widget->setWindowFlags(flags);
    }
    if (exStyle & WS_EX_TOPMOST) widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ZOrderAdd(m_hWnd);
    PlaceTopLevel(impl, QRect(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy)));
  } else {
    widget->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, ControlHeight(impl, cs.cy)));
  }
  // Setting the first text must not reach the parent as if the user had typed it.
  impl->notify = false;
  if (windowName) impl->SetText(windowName);
  impl->notify = true;
  widget->setEnabled(!(style & WS_DISABLED));

  PreSubclassWindow();
  // A handler refuses the window by returning -1; DestroyWindow then takes everything down,
  // including children it has made.
  if (Dispatch(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  // The handler may have destroyed the window itself, in which case the earlier pointer is no
  // longer valid.
  impl = m_impl;
  if (!impl) return FALSE;
  // From here on GetStyle believes the widget when it says hidden. Before, the wish to be visible
  // in the style was still to be carried out.
  impl->created = true;
  if (impl->style & WS_VISIBLE) {
    widget->show();
  } else {
    widget->hide();
  }
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

// Takes the window down in order: WM_DESTROY while the children still exist, then the children,
// timers and WM_NCDESTROY, then activation, handle and widget, and PostNcDestroy last. The
// destroying flag makes a second call from one of these handlers return FALSE.
BOOL CWnd::DestroyWindow() {
  if (!m_hWnd || !m_impl || m_impl->destroying) return FALSE;
  WndImpl* impl = m_impl;
  impl->destroying = true;
  const HWND h = m_hWnd;
  // The active window going hands the activation on, as closing it would.
  const bool wasActive =
      impl->widget && impl->widget->isWindow() && impl->widget->isVisible() && ActiveOrWanted(impl->widget);
  // Released while the window can still receive WM_CAPTURECHANGED.
  if (GetCapture() == this) ReleaseCapture();
  Dispatch(this, WM_DESTROY, 0, 0);
  // Children (and owned windows) go before their parent.
  if (impl->widget) {
    const auto kids = impl->widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* k : kids) {
      // Null for a widget whose window is already gone, so a child that went while a sibling was
      // destroyed is not destroyed twice.
      WndImpl* ki = FromWidget(k);
      if (ki && ki->wnd) ki->wnd->DestroyWindow();
    }
  }
  for (auto& [id, qt] : impl->timers) {
    if (impl->widget) impl->widget->killTimer(qt);
  }
  impl->timers.clear();
  impl->timerIds.clear();
  // A handler may have attached the window to another CWnd or detached it; this object then gets
  // no further message.
  if (m_impl == impl) Dispatch(this, WM_NCDESTROY, 0, 0);
  // A modal loop running for this window would otherwise have nothing left to end it.
  EndModalLoop(this, IDCANCEL);
  // The successor is chosen while the window is still registered and its data alive, because the
  // search needs its owner. It is hidden first, so that it cannot keep the focus.
  if (wasActive && impl->widget) {
    impl->widget->hide();
    ActivateSuccessor(impl);
  }
  Unregister(h);
  if (impl->bridge) impl->bridge->impl = nullptr;
  if (impl->widget) {
    // The focus leaves with the window instead of moving on to a sibling that is itself about
    // to go (the toolkit hands the focus on when a focused widget hides).
    if (QWidget* f = QApplication::focusWidget(); f && (f == impl->widget || impl->widget->isAncestorOf(f)))
      f->clearFocus();
    impl->widget->hide();
    impl->widget->deleteLater();
  }
  // Read before the data is deleted. It may differ from this object when the window was attached
  // elsewhere meanwhile.
  CWnd* self = impl->wnd;
  delete impl;
  if (self) {
    self->m_impl = nullptr;
    self->m_hWnd = nullptr;
    // Last of all, because an override may delete the object. The links are cleared before, so its
    // destructor finds no window, and no member is used afterwards.
    self->PostNcDestroy();
  }
  return TRUE;
}

// Takes over an existing window: the former CWnd loses its handle but stays alive, and messages go
// to this object from now on. This object must not have a window yet. PreSubclassWindow runs here
// as in CreateEx, so set-up placed there serves both ways.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  WndImpl* impl = Lookup(hwnd);
  if (!impl || m_hWnd) return FALSE;
  CWnd* old = impl->wnd;
  if (old == this) return TRUE;
  if (old) {
    old->m_hWnd = nullptr;
    old->m_impl = nullptr;
  }
  impl->wnd = this;
  m_impl = impl;
  m_hWnd = hwnd;
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// The window lives on without a CWnd; messages to it give 0 until another object takes it over.
HWND CWnd::UnsubclassWindow() {
  if (!m_impl) return nullptr;
  HWND h = m_hWnd;
  m_impl->wnd = nullptr;
  m_impl = nullptr;
  m_hWnd = nullptr;
  return h;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  WndImpl* i = Lookup(hwnd);
  return i ? i->wnd : nullptr;
}

// --- messages ---------------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Handlers come first; the default behaviour runs only for a message that nothing took.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Commands and notifications have routes of their own. Other messages look in the message map
// first and then go to the virtual handler. The base version of such a handler calls Default(), so
// TRUE here does not mean that the default behaviour was skipped.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (result) *result = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    if (!OnNotify(wParam, lParam, &r)) return FALSE;
    if (result) *result = r;
    return TRUE;
  }
  // An entry in the map takes the place of the virtual handler; the switch below is then not
  // reached.
  if (const tw::MessageEntry* e = FindEntry({tw::MsgKind::Message, tw::MsgKind::Registered}, message, 0)) {
    bool handled = true;
    r = e->invoke(this, 0, wParam, lParam, handled);
    if (result) *result = r;
    return TRUE;
  }
  // Read as signed values, so positions left of or above the window stay negative.
  const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  const UINT flags = static_cast<UINT>(wParam);
  switch (message) {
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); break;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); break;
    case WM_CLOSE: OnClose(); break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)); break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(wParam)); break;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, pt); break;
    case WM_LBUTTONUP: OnLButtonUp(flags, pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, pt); break;
    case WM_RBUTTONUP: OnRButtonUp(flags, pt); break;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, pt); break;
    case WM_MBUTTONUP: OnMButtonUp(flags, pt); break;
    case WM_MOUSEMOVE: OnMouseMove(flags, pt); break;
    // The turn of the wheel is signed: a high word of 0xFF88 becomes -120, not 65416.
    case WM_MOUSEWHEEL: r = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), pt); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_HOTKEY: OnHotKey(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETCURSOR:
      r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // These messages have consecutive numbers, so the distance from the first is the control
      // type: WM_CTLCOLORSTATIC gives 6.
      r = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                               FromHandle(reinterpret_cast<HWND>(lParam)),
                                               message - WM_CTLCOLORMSGBOX));
      break;
    case WM_HSCROLL:
      OnHScroll(LOWORD(wParam), HIWORD(wParam),
                reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
      break;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), HIWORD(wParam),
                reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
      break;
    case WM_GETDLGCODE: r = OnGetDlgCode(); break;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCTSTR>(lParam)); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam))); break;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); break;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), pt); break;
    // The parent receives the request and hands it to the control that is to be drawn. Without a
    // CWnd for the control the message counts as not handled.
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      CWnd* item = dis ? FromHandle(dis->hwndItem) : nullptr;
      if (!item) return FALSE;
      item->DrawItem(dis);
      r = TRUE;
      break;
    }
    default: return FALSE;
  }
  if (result) *result = r;
  return TRUE;
}

LRESULT CWnd::Default() {
  // Works only inside the handling of a message of this very window. The stored arguments are
  // used, so changes that a handler made to its parameters have no effect.
  if (t_current.wnd != this) return 0;
  return DefWindowProc(t_current.msg, t_current.wp, t_current.lp);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  const HWND ctrl = reinterpret_cast<HWND>(lParam);
  // A command with a control's handle is offered to the control first. Only when that declines is
  // it routed by id and code, as menu commands are from the start.
  if (ctrl) {
    CWnd* child = FromHandle(ctrl);
    LRESULT r = 0;
    if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return FALSE;
  // The control itself is asked first, then this window's map is searched by code and id.
  if (CWnd* child = FromHandle(hdr->hwndFrom)) {
    if (child->OnChildNotify(WM_NOTIFY, 0, lParam, result)) return TRUE;
  }
  const tw::MessageEntry* e =
      FindEntry({tw::MsgKind::Notify, tw::MsgKind::NotifyRange}, hdr->code, static_cast<UINT>(hdr->idFrom));
  if (!e) return FALSE;
  LRESULT r = 0;
  bool handled = true;
  // The second argument carries the address of r, where the handler leaves its result.
  e->invoke(this, static_cast<UINT>(hdr->idFrom), reinterpret_cast<WPARAM>(&r), lParam, handled);
  if (result) *result = r;
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    const UINT code = HIWORD(wParam);
    const tw::MessageEntry* e = FindEntry({tw::MsgKind::ControlReflect, tw::MsgKind::ControlReflectEx}, code, 0);
    if (!e) return FALSE;
    bool handled = true;
    e->invoke(this, 0, 0, 0, handled);
    // An entry that sets handled to false lets the notification go on to the parent, although it
    // has run.
    return handled;
  }
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    const tw::MessageEntry* e = FindEntry({tw::MsgKind::NotifyReflect, tw::MsgKind::NotifyReflectEx}, hdr->code, 0);
    if (!e) return FALSE;
    LRESULT r = 0;
    bool handled = true;
    e->invoke(this, 0, reinterpret_cast<WPARAM>(&r), lParam, handled);
    if (handled && result) *result = r;
    return handled;
  }
  return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Each child gets the message before its own children do; siblings follow in the order of their
// creation.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
    c->SendMessage(message, wParam, lParam);
    if (deep) c->SendMessageToDescendants(message, wParam, lParam, deep);
  }
}

HBRUSH CWnd::CtlColor(CDC*, UINT) { return nullptr; }
void CWnd::DrawItem(LPDRAWITEMSTRUCT) {}

// --- default handlers -------------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// This and the handlers below only repeat the current message through Default(). An override that
// calls its base version therefore gets the control's normal behaviour.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // The control may answer for itself first.
  if (wnd && wnd != this) {
    if (HBRUSH b = wnd->CtlColor(dc, ctlColor)) return b;
  }
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }

// --- tree -------------------------------------------------------------------------------------------

namespace {

// Direct children with a CWnd, in creation order. The toolkit's own child list is not used as it
// stands, because raising or lowering a widget changes it. Owned top-level windows are left out.
std::vector<WndImpl*> ChildImpls(const CWnd* w) {
  std::vector<WndImpl*> out;
  QWidget* widget = WidgetOf(w);
  if (!widget) return out;
  for (QObject* o : widget->children()) {
    auto* cw = qobject_cast<QWidget*>(o);
    if (!cw || cw->isWindow()) continue;
    if (WndImpl* i = FromWidget(cw); i && i->wnd) out.push_back(i);
  }
  std::sort(out.begin(), out.end(), [](WndImpl* a, WndImpl* b) { return a->seq < b->seq; });
  return out;
}

bool IsTabStop(WndImpl* i) {
  // Visibility is judged relative to the parent, so tab stops can be found before the dialog
  // itself is on the screen.
  return (i->style & WS_TABSTOP) && i->widget && i->widget->isVisibleTo(i->widget->parentWidget()) &&
         i->widget->isEnabled();
}

}  // namespace

CWnd* CWnd::GetParent() const {
  QWidget* w = WidgetOf(this);
  if (!w) return nullptr;
  // Steps over toolkit widgets in between that belong to no CWnd. For a top-level window the
  // result is its owner.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (WndImpl* i = FromWidget(p); i && i->wnd) return i->wnd;
  }
  return nullptr;
}

CWnd* CWnd::SetParent(CWnd* parent) {
  CWnd* old = GetParent();
  QWidget* w = WidgetOf(this);
  QWidget* pw = WidgetOf(parent);
  if (!w) return nullptr;
  // Asked before the move, because changing the parent hides the widget; it is shown again below.
  const bool visible = w->isVisible() || (m_impl->style & WS_VISIBLE);
  // A child style makes it a plain child inside the new parent. Otherwise it keeps its window
  // flags and is only owned by it.
  w->setParent(pw, pw && (m_impl->style & WS_CHILD) ? Qt::Widget : w->windowFlags());
  if (visible) w->show();
  return old;
}

// Stops at the first window without WS_CHILD, so a dialog gives itself and not its owner.
CWnd* CWnd::GetTopLevelParent() const {
  const CWnd* w = this;
  while (w && w->GetParent() && (w->GetStyle() & WS_CHILD)) w = w->GetParent();
  return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetWindow(UINT cmd) const {
  switch (cmd) {
    case GW_CHILD: {
      const auto kids = ChildImpls(this);
      return kids.empty() ? nullptr : kids.front()->wnd;
    }
    case GW_OWNER: return GetParent();
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!(GetStyle() & WS_CHILD)) {
        // Top-level windows in their stacking order, the topmost first.
        const auto& z = ZOrderList();
        const auto at = std::find(z.begin(), z.end(), m_hWnd);
        if (z.empty() || at == z.end()) return nullptr;
        if (cmd == GW_HWNDFIRST) return FromHandle(z.front());
        if (cmd == GW_HWNDLAST) return FromHandle(z.back());
        if (cmd == GW_HWNDNEXT) return at + 1 != z.end() ? FromHandle(*(at + 1)) : nullptr;
        return at != z.begin() ? FromHandle(*(at - 1)) : nullptr;
      }
      CWnd* parent = GetParent();
      if (!parent || !(GetStyle() & WS_CHILD)) return nullptr;
      // Children count as siblings in creation order, whatever their stacking on the screen.
      const auto sibs = ChildImpls(parent);
      if (sibs.empty()) return nullptr;
      if (cmd == GW_HWNDFIRST) return sibs.front()->wnd;
      if (cmd == GW_HWNDLAST) return sibs.back()->wnd;
      for (std::size_t i = 0; i < sibs.size(); ++i) {
        if (sibs[i] != m_impl) continue;
        if (cmd == GW_HWNDNEXT) return i + 1 < sibs.size() ? sibs[i + 1]->wnd : nullptr;
        return i > 0 ? sibs[i - 1]->wnd : nullptr;
      }
      return nullptr;
    }
    default: return nullptr;
  }
}

CWnd* CWnd::GetDlgItem(int id) const {
  // Direct children only. When two share an id, the one created first is found.
  for (WndImpl* i : ChildImpls(this))
    if (i->id == id) return i->wnd;
  return nullptr;
}
void CWnd::GetDlgItem(int id, HWND* out) const {
  CWnd* c = GetDlgItem(id);
  if (out) *out = c ? c->m_hWnd : nullptr;
}
int CWnd::GetDlgCtrlID() const { return m_impl ? m_impl->id : 0; }
int CWnd::SetDlgCtrlID(int id) {
  if (!m_impl) return 0;
  const int old = m_impl->id;
  m_impl->id = id;
  return old;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctrl, BOOL previous) const {
  std::vector<WndImpl*> stops;
  // The starting control is included even when it is no tab stop, so that its place is known; it
  // is not returned unless it is one.
  for (WndImpl* i : ChildImpls(this))
    if (IsTabStop(i) || (ctrl && i->wnd == ctrl)) stops.push_back(i);
  if (stops.empty()) return nullptr;
  int at = -1;
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (ctrl && stops[i]->wnd == ctrl) at = static_cast<int>(i);
  const int n = static_cast<int>(stops.size());
  for (int step = 1; step <= n; ++step) {
    // Adding n before the last remainder keeps the index positive. Going back from entry 0 of 4
    // gives ((0 - 1) % 4 + 4) % 4 = 3. Without a starting control the search begins at the first
    // entry, or at the last when going back.
    const int k = at < 0 ? (previous ? n - step : step - 1) : ((at + (previous ? -step : step)) % n + n) % n;
    // After n steps the search is back at the start, so a control that is the only tab stop is its
    // own successor.
    if (IsTabStop(stops[static_cast<std::size_t>(k)])) return stops[static_cast<std::size_t>(k)]->wnd;
  }
  return nullptr;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctrl, BOOL previous) const {
  const auto kids = ChildImpls(this);
  int at = -1;
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->wnd == ctrl) at = static_cast<int>(i);
  // A control that is not a direct child has no group here.
  if (at < 0) return nullptr;
  // The group runs from the nearest WS_GROUP at or before the control up to the next one that has
  // it, or to the ends of the list.
  int first = at, last = at;
  while (first > 0 && !(kids[static_cast<std::size_t>(first)]->style & WS_GROUP)) --first;
  while (last + 1 < static_cast<int>(kids.size()) && !(kids[static_cast<std::size_t>(last + 1)]->style & WS_GROUP))
    ++last;
  const int n = last - first + 1;
  // Wraps within the group. With the group at indices 1 to 3 and the control at 3, the next is 1 +
  // (2 + 1) % 3 = 1; going back from 1 gives 3.
  const int k = first + (((at - first) + (previous ? -1 : 1)) % n + n) % n;
  return kids[static_cast<std::size_t>(k)]->wnd;
}

BOOL CWnd::IsChild(const CWnd* wnd) const {
  // Starts at the parent, so a window is not its own child. The climb passes top-level windows
  // too, so an owned dialog counts.
  for (const CWnd* p = wnd ? wnd->GetParent() : nullptr; p; p = p->GetParent())
    if (p == this) return TRUE;
  return FALSE;
}

CWnd* CWnd::ChildWindowFromPoint(POINT p) const {
  QWidget* w = WidgetOf(this);
  if (!w) return nullptr;
  // Where children overlap, the one created first wins. When none is hit the window itself is
  // returned, without testing whether the point lies inside it.
  for (WndImpl* i : ChildImpls(this)) {
    if (i->widget && i->widget->isVisible() && i->widget->geometry().contains(p.x, p.y)) return i->wnd;
  }
  return const_cast<CWnd*>(this);
}

CWnd* CWnd::WindowFromPoint(POINT screen) {
  QWidget* w = QApplication::widgetAt(screen.x, screen.y);
  // The widget under the point may be a toolkit part of a control; the climb ends at the nearest
  // one with a CWnd.
  for (; w; w = w->parentWidget())
    if (WndImpl* i = FromWidget(w); i && i->wnd) return i->wnd;
  return nullptr;
}

// --- state ------------------------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int cmd) {
  QWidget* w = WidgetOf(this);
  if (!w) return FALSE;
  // Returned at the end: the state before the call, not whether it succeeded.
  const BOOL was = w->isVisible() || (m_impl->style & WS_VISIBLE) ? TRUE : FALSE;
  if (cmd == SW_HIDE) {
    m_impl->style &= ~WS_VISIBLE;
    // Hiding the active window hands the activation to the window below it (its owner first),
    // so the screen never stays on a window that cannot be seen or has no input.
    const bool wasActive = w->isWindow() && w->isVisible() && ActiveOrWanted(w);
    // The test above comes first, since a hidden window no longer counts as active and its
    // successor would not be chosen.
    w->hide();
    if (wasActive) ActivateSuccessor(m_impl);
  } else {
    m_impl->style |= WS_VISIBLE;
    if (cmd == SW_SHOWMAXIMIZED) w->showMaximized();
    else if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE) w->showMinimized();
    else w->show();
    // SW_SHOWNOACTIVATE and SW_SHOWNA show the window but leave the focus where it is.
    if (w->isWindow() && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA) ActivateTopLevel(w);
  }
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* w = WidgetOf(this);
  if (!w) return FALSE;
  // Visible by its own state and its parents' (whether the screen shows it is another matter).
  for (const CWnd* p = this; p; p = (p->GetStyle() & WS_CHILD) ? p->GetParent() : nullptr)
    if (!(p->GetStyle() & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = WidgetOf(this);
  return w && w->isEnabled();
}

BOOL CWnd::EnableWindow(BOOL enable) {
  QWidget* w = WidgetOf(this);
  if (!w) return FALSE;
  // The result is whether the window was disabled before, so TRUE does not mean success.
  const BOOL wasDisabled = !w->isEnabled();
  if (enable) m_impl->style &= ~WS_DISABLED;
  else m_impl->style |= WS_DISABLED;
  w->setEnabled(enable != 0);
  return wasDisabled;
}

DWORD CWnd::GetStyle() const {
  if (!m_impl) return 0;
  DWORD s = m_impl->style;
  if (m_impl->widget) {
    // The widget is the authority on being visible, counted relative to its parent. A hidden one
    // loses the bit only once creation is over; until then the stored wish remains.
    if (m_impl->widget->isVisibleTo(m_impl->widget->parentWidget()) ||
        (!m_impl->widget->parentWidget() && m_impl->widget->isVisible()))
      s |= WS_VISIBLE;
    else if (m_impl->created) s &= ~WS_VISIBLE;
  }
  return s;
}
DWORD CWnd::GetExStyle() const { return m_impl ? m_impl->exStyle : 0; }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  if (!m_impl) return FALSE;
  const DWORD old = GetStyle();
  // Removal comes first, so a bit named in both arguments ends up set.
  const DWORD now = (old & ~remove) | add;
  // FALSE also when nothing changed, not only when there is no window.
  if (now == old) return FALSE;
  m_impl->style = now;
  // Shown without activation: a change of style must not move the focus.
  if ((old ^ now) & WS_VISIBLE) ShowWindow((now & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  if ((old ^ now) & WS_DISABLED) EnableWindow(!(now & WS_DISABLED));
  LRESULT r = 0;
  m_impl->ControlDefault(WM_NULL, 0, 0, r);  // lets a control take up changed style bits
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  if (!m_impl) return FALSE;
  const DWORD old = m_impl->exStyle;
  m_impl->exStyle = (old & ~remove) | add;
  return old != m_impl->exStyle;
}

void CWnd::SetWindowText(LPCTSTR text) {
  if (m_impl) m_impl->SetText(text ? text : L"");
}
void CWnd::GetWindowText(CString& text) const { text = m_impl ? CString(m_impl->GetText()) : CString(); }
int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
  if (!buffer || maxCount <= 0) return 0;
  const std::wstring t = m_impl ? m_impl->GetText() : std::wstring();
  // One place is kept for the closing null: a buffer of 5 takes four characters of a longer text,
  // and the result is 4.
  const int n = std::min(static_cast<int>(t.size()), maxCount - 1);
  std::wmemcpy(buffer, t.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}
int CWnd::GetWindowTextLength() const { return m_impl ? static_cast<int>(m_impl->GetText().size()) : 0; }

void CWnd::SetFont(CFont* font, BOOL redraw) {
  if (!m_impl || !font) return;
  m_impl->font = font->m_hObject;
  if (m_impl->widget) {
    m_impl->widget->setFont(FontFromHandle(m_impl->font));
    if (redraw) m_impl->widget->update();
  }
}

CFont* CWnd::GetFont() const {
  if (!m_impl) return nullptr;
  // A window that was given no font answers with the stock font, so callers get one to measure
  // with.
  return m_impl->font ? CFont::FromHandle(m_impl->font) : CFont::FromHandle(::GetStockObject(DEFAULT_GUI_FONT));
}

HICON CWnd::SetIcon(HICON icon, BOOL) {
  if (!m_impl) return nullptr;
  // The previous icon is handed back and not destroyed here.
  HICON old = m_impl->icon;
  m_impl->icon = icon;
  if (m_impl->widget && icon) m_impl->widget->setWindowIcon(QIcon(QPixmap::fromImage(IconImage(icon, 32, 32))));
  return old;
}

// --- geometry ---------------------------------------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
  QWidget* wg = WidgetOf(this);
  if (!wg) return;
  // For a top-level window the rectangle includes the frame; for a child it is relative to the
  // parent. Negative sizes become 0 in both cases.
  if (wg->isWindow()) PlaceTopLevel(m_impl, QRect(x, y, std::max(0, w), std::max(0, h)));
  else wg->setGeometry(x, y, std::max(0, w), std::max(0, ControlHeight(m_impl, h)));
  if (repaint) wg->update();
}
void CWnd::MoveWindow(LPCRECT rc, BOOL repaint) {
  if (rc) MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  QWidget* w = WidgetOf(this);
  if (!w) return FALSE;
  if (w->isWindow()) {
    // Top-level windows: position and size of the outer rectangle, frame included.
    if (!(flags & SWP_NOSIZE))
      PlaceTopLevel(m_impl, QRect((flags & SWP_NOMOVE) ? w->frameGeometry().topLeft() : QPoint(x, y),
                                  QSize(std::max(0, cx), std::max(0, cy))));
    else if (!(flags & SWP_NOMOVE)) MoveTopLevel(m_impl, QPoint(x, y));
  } else {
    cy = ControlHeight(m_impl, cy);
    if (!(flags & SWP_NOMOVE) && !(flags & SWP_NOSIZE)) w->setGeometry(x, y, std::max(0, cx), std::max(0, cy));
    else if (!(flags & SWP_NOMOVE)) w->move(x, y);
    else if (!(flags & SWP_NOSIZE)) w->resize(std::max(0, cx), std::max(0, cy));
  }
  // Handles only the stacking: null and -1 bring the window to the front, 1 sends it to the back.
  if (!(flags & SWP_NOZORDER)) {
    const auto special = reinterpret_cast<std::intptr_t>(insertAfter);
    if (special == 0 || special == -1) {
      if (w->isWindow()) RaiseTopLevel(m_impl);
      else w->raise();
    } else if (special == 1) {
      if (w->isWindow()) { ZOrderToBottom(m_hWnd); }
      w->lower();
    } else if (QWidget* a = WidgetOf(insertAfter)) {
      w->stackUnder(a);
    }
  }
  // Shown last, so the window appears at its new place and size.
  if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

// Right and bottom lie just outside the window: left 10 and width 100 give right 110, where
// QRect::right() would give 109. Without a widget the rectangle is all zero.
void CWnd::GetWindowRect(LPRECT rc) const {
  if (!rc) return;
  QWidget* w = WidgetOf(this);
  if (!w) {
    *rc = RECT{};
    return;
  }
  if (w->isWindow()) {
    // A top-level window's rectangle takes in its frame.
    const QRect f = w->frameGeometry();
    *rc = RECT{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
    return;
  }
  const QPoint tl = w->mapToGlobal(QPoint(0, 0));
  *rc = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
}

void CWnd::GetClientRect(LPRECT rc) const {
  if (!rc) return;
  QWidget* w = WidgetOf(this);
  *rc = w ? RECT{0, 0, w->width(), w->height()} : RECT{};
}

namespace {
QPoint GlobalOrigin(const CWnd* wnd) {
  QWidget* w = WidgetOf(wnd);
  // With no widget the origin is 0, so the conversions leave their coordinates unchanged.
  if (!w) return QPoint();
  // The client area's corner (a top-level window's position is that of its frame).
  return w->isWindow() ? w->geometry().topLeft() : w->mapToGlobal(QPoint(0, 0));
}
}  // namespace

void CWnd::ClientToScreen(LPPOINT p) const {
  if (!p) return;
  const QPoint o = GlobalOrigin(this);
  p->x += o.x();
  p->y += o.y();
}
void CWnd::ClientToScreen(LPRECT rc) const {
  if (!rc) return;
  const QPoint o = GlobalOrigin(this);
  CRect(rc).OffsetRect(0, 0);
  rc->left += o.x();
  rc->right += o.x();
  rc->top += o.y();
  rc->bottom += o.y();
}
void CWnd::ScreenToClient(LPPOINT p) const {
  if (!p) return;
  const QPoint o = GlobalOrigin(this);
  p->x -= o.x();
  p->y -= o.y();
}
void CWnd::ScreenToClient(LPRECT rc) const {
  if (!rc) return;
  const QPoint o = GlobalOrigin(this);
  rc->left -= o.x();
  rc->right -= o.x();
  rc->top -= o.y();
  rc->bottom -= o.y();
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT rc) const {
  if (!rc) return;
  ClientToScreen(rc);
  // A null target leaves the result in screen coordinates.
  if (to) to->ScreenToClient(rc);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const {
  for (UINT i = 0; i < count; ++i) {
    ClientToScreen(&pts[i]);
    if (to) to->ScreenToClient(&pts[i]);
  }
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  QRect area;
  // The given window is preferred, then the parent or owner; without either the window is centred
  // on the screen.
  CWnd* owner = alternateOwner ? alternateOwner : GetParent();
  if (owner && WidgetOf(owner)) {
    CRect r;
    owner->GetWindowRect(&r);
    area = QRect(r.left, r.top, r.Width(), r.Height());
  } else {
    const CSize s(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    area = QRect(0, 0, s.cx, s.cy);
  }
  const QSize size = w->isWindow() ? w->frameGeometry().size() : w->size();
  // On a screen of 640 by 480 the centre is 319, 239, as QRect counts its last pixel inside. A
  // window of 200 by 100 then goes to 219, 189.
  QPoint tl(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
  if (w->isWindow()) {
    MoveTopLevel(m_impl, tl);
    return;
  }
  // The point is in screen coordinates, but a child is moved in those of its parent.
  if (w->parentWidget()) tl = w->parentWidget()->mapFromGlobal(tl);
  w->move(tl);
}

void CWnd::BringWindowToTop() {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  if (w->isWindow()) RaiseTopLevel(m_impl);
  else w->raise();
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT) {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  if (scrollRect)
    w->scroll(dx, dy,
              QRect(scrollRect->left, scrollRect->top, scrollRect->right - scrollRect->left,
                    scrollRect->bottom - scrollRect->top));
  else w->scroll(dx, dy);
}

// --- drawing ----------------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rc, BOOL erase) {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  // Only ever set here, so an earlier request to erase survives a later call without one.
  if (erase) m_impl->erasePending = true;
  if (rc) w->update(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top));
  else w->update();
}
void CWnd::ValidateRect(LPCRECT) {}
void CWnd::UpdateWindow() {
  QWidget* w = WidgetOf(this);
  // Paints before returning, where InvalidateRect only asks for it. Nothing is painted while the
  // window is hidden or SetRedraw has switched updates off.
  if (w && w->isVisible() && w->updatesEnabled()) w->repaint();
}
BOOL CWnd::RedrawWindow(LPCRECT rc, CRgn*, UINT flags) {
  // Invalidating comes before updating, so with both flags the new region is part of the immediate
  // painting.
  if (flags & RDW_INVALIDATE) InvalidateRect(rc, (flags & RDW_ERASE) != 0);
  if (flags & RDW_UPDATENOW) UpdateWindow();
  return TRUE;
}
void CWnd::SetRedraw(BOOL redraw) {
  QWidget* w = WidgetOf(this);
  if (!w) return;
  w->setUpdatesEnabled(redraw != 0);
}

CDC* CWnd::GetDC() {
  if (!m_impl) return nullptr;
  // The caller owns the context and must give it to ReleaseDC, which deletes it.
  auto* dc = new CClientDC(this);
  return dc;
}
int CWnd::ReleaseDC(CDC* dc) {
  delete dc;
  return 1;
}

void CWnd::Print(CDC* dc, DWORD) const {
  QWidget* w = WidgetOf(this);
  CBitmap* bmp = dc ? dc->GetCurrentBitmap() : nullptr;
  QImage* img = bmp ? BitmapImage(bmp->m_hObject) : nullptr;
  // The window is drawn straight into the bitmap selected in the context; without one nothing is
  // printed.
  if (!w || !img) return;
  w->ensurePolished();
  // Asking for the id creates the native window, so one that has never been shown can be drawn
  // too.
  if (!w->testAttribute(Qt::WA_WState_Created)) w->winId();
  QPainter p(img);
  w->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

// --- focus, activation, capture -----------------------------------------------------------------------

CWnd* CWnd::SetFocus() {
  CWnd* old = GetFocus();
  QWidget* w = WidgetOf(this);
  if (!w) return old;
  // (A tool window counts as active while its owner is: compare with the active window itself.)
  if (QWidget* top = w->window(); top && QApplication::activeWindow() != top && top->isVisible()) {
    if (QWindow* handle = top->windowHandle()) {
      handle->requestActivate();
    } else {
      top->activateWindow();
    }
  }
  // The toolkit remembers this for a window that is not active yet; the widget gets the focus when
  // the window does.
  w->setFocus(Qt::OtherFocusReason);
  return old;
}

CWnd* CWnd::GetFocus() {
  QWidget* f = QApplication::focusWidget();
  if (!f) {
    // With no control focused, the active window itself has the focus.
    if (QWidget* a = QApplication::activeWindow()) f = a->focusWidget() ? a->focusWidget() : a;
  }
  // The focus may be on an inner toolkit part; the nearest widget above it with a CWnd is the
  // answer.
  for (; f; f = f->parentWidget())
    if (WndImpl* i = FromWidget(f); i && i->wnd) return i->wnd;
  return nullptr;
}

CWnd* CWnd::SetActiveWindow() {
  CWnd* old = GetActiveWindow();
  if (QWidget* w = WidgetOf(this)) ActivateTopLevel(w->window());
  return old;
}

CWnd* CWnd::GetActiveWindow() {
  QWidget* a = QApplication::activeWindow();
  WndImpl* i = a ? FromWidget(a) : nullptr;
  return i ? i->wnd : nullptr;
}

namespace {
// Becomes null by itself when the widget is destroyed, so no capture outlives its window.
QPointer<QWidget> g_capture;
}

CWnd* CWnd::SetCapture() {
  CWnd* old = GetCapture();
  QWidget* w = WidgetOf(this);
  if (w) {
    g_capture = w;
    w->grabMouse();
  }
  return old;
}

CWnd* CWnd::GetCapture() {
  if (!g_capture) return nullptr;
  WndImpl* i = FromWidget(g_capture);
  return i ? i->wnd : nullptr;
}

BOOL ReleaseCapture() {
  if (g_capture) {
    QWidget* w = g_capture;
    // Cleared before the message is sent, so the handler finds no capture and may set a new one.
    g_capture = nullptr;
    w->releaseMouse();
    if (WndImpl* i = FromWidget(w); i && i->wnd) Dispatch(i->wnd, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

// --- timers -----------------------------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
  // The toolkit's timers can be started only on the thread that owns the widget.
  if (!m_impl || !m_impl->widget || !tw::IsUiThread()) return 0;
  // A timer with the same id is replaced, not added.
  KillTimer(id);
  // An interval of 0 would fire as fast as the event loop turns, so 1 millisecond is the least.
  const int qt = m_impl->widget->startTimer(static_cast<int>(std::max<UINT>(elapse, 1)), Qt::PreciseTimer);
  if (qt == 0) return 0;
  // Two maps are kept in step: id to toolkit timer for stopping it, and toolkit timer to id for
  // telling which one fired.
  m_impl->timers[id] = qt;
  m_impl->timerIds[qt] = id;
  if (proc) m_impl->timerProcs[id] = proc;
  else m_impl->timerProcs.erase(id);
  return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  if (!m_impl) return FALSE;
  const auto it = m_impl->timers.find(id);
  if (it == m_impl->timers.end()) return FALSE;
  if (m_impl->widget) m_impl->widget->killTimer(it->second);
  // The toolkit's number is read from the entry, so this must come before that entry is erased.
  m_impl->timerIds.erase(it->second);
  m_impl->timers.erase(it);
  m_impl->timerProcs.erase(id);
  return TRUE;
}

// --- dialog items -----------------------------------------------------------------------------------

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
  if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}
int CWnd::GetDlgItemText(int id, CString& text) const {
  // Emptied first, so a missing item gives an empty text and length 0.
  text.Empty();
  if (CWnd* c = GetDlgItem(id)) c->GetWindowText(text);
  return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  CString s;
  // The same bits read as signed or unsigned: 4294967295 is written as -1 in the signed form.
  if (isSigned) s.Format(L"%d", static_cast<int>(value));
  else s.Format(L"%u", value);
  SetDlgItemText(id, s);
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  CString s;
  GetDlgItemText(id, s);
  s.Trim();
  wchar_t* end = nullptr;
  errno = 0;
  const long long v = isSigned ? std::wcstoll(s, &end, 10) : static_cast<long long>(std::wcstoull(s, &end, 10));
  // The whole text must be the number: "12a" stops at the letter and fails, as does an empty text
  // or one too large to convert.
  const bool ok = !s.IsEmpty() && end && *end == 0 && errno == 0;
  if (translated) *translated = ok;
  // 0 stands for failure as well as for a real zero; translated tells them apart.
  return ok ? static_cast<UINT>(v) : 0;
}
void CWnd::CheckDlgButton(int id, UINT check) {
  if (CWnd* c = GetDlgItem(id)) c->SendMessage(BM_SETCHECK, check);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* c = GetDlgItem(id);
  return c ? static_cast<UINT>(c->SendMessage(BM_GETCHECK)) : 0;
}
void CWnd::CheckRadioButton(int first, int last, int check) {
  // Every button of the range is set, so the others are cleared. A check value outside the range
  // clears them all.
  for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(id)) return id;
  return 0;
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* c = GetDlgItem(id);
  return c ? c->SendMessage(message, wParam, lParam) : 0;
}

// --- the window's own scroll bars ------------------------------------------------------------------

namespace {
ScrollState* BarState(WndImpl* impl, int bar) {
  if (!impl) return nullptr;
  if (bar == SB_CTL) return &impl->scroll;
  // Whatever is neither SB_CTL nor SB_HORZ is taken as the vertical bar.
  return bar == SB_HORZ ? &impl->hbar : &impl->vbar;
}
}  // namespace

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL) {
  ScrollState* s = BarState(m_impl, bar);
  if (!s || !info) return FALSE;
  if (info->fMask & SIF_RANGE) {
    s->nMin = info->nMin;
    s->nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->nPage = info->nPage;
  if (info->fMask & SIF_POS) s->nPos = info->nPos;
  // The last position leaves a full page in view: a range of 0 to 99 with a page of 10 ends at 90,
  // with no page at 99. The outer max keeps the limits in order when the page is larger than the
  // range.
  const int maxPos = std::max(s->nMin, s->nMax - std::max(0, static_cast<int>(s->nPage) - 1));
  // Done after all fields are stored and on every call, so a smaller range or larger page also
  // pulls in a position set earlier.
  s->nPos = std::clamp(s->nPos, s->nMin, maxPos);
  LRESULT r = 0;
  // Lets a scroll bar control take up the new values; for the window's own bars only the state is
  // stored.
  if (bar == SB_CTL) m_impl->ControlDefault(WM_NULL, 0, 0, r);
  return TRUE;
}
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  ScrollState* s = BarState(m_impl, bar);
  if (!s || !info) return FALSE;
  // A mask in the structure wins over the argument, which serves only when that mask is 0.
  const UINT m = info->fMask ? info->fMask : mask;
  if (m & SIF_RANGE) {
    info->nMin = s->nMin;
    info->nMax = s->nMax;
  }
  if (m & SIF_PAGE) info->nPage = s->nPage;
  if (m & SIF_POS) info->nPos = s->nPos;
  if (m & SIF_TRACKPOS) info->nTrackPos = s->nTrackPos;
  return TRUE;
}
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  ScrollState* s = BarState(m_impl, bar);
  if (!s) return 0;
  const int old = s->nPos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  // Goes through SetScrollInfo, so the position is held within the range; the position before the
  // call is returned.
  SetScrollInfo(bar, &si, redraw);
  return old;
}
int CWnd::GetScrollPos(int bar) const {
  ScrollState* s = BarState(m_impl, bar);
  return s ? s->nPos : 0;
}
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(bar, &si, redraw);
}
void CWnd::ShowScrollBar(UINT bar, BOOL show) {
  if (!m_impl) return;
  if (bar == SB_CTL) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    return;
  }
  // A value that is neither horizontal nor vertical means both bars.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  if (show) m_impl->style |= bits;
  else m_impl->style &= ~bits;
}
