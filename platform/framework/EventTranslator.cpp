// The one place where the toolkit's events become window messages, and where a window's
// default handling (DefWindowProc) goes back to the toolkit.
//
// The controller's application keys (0xC1-0xCF) have no keys of their own on a desktop
// keyboard; they are taken from these keys:
//   F1 .. F12           -> 0xC1 .. 0xCC
//   Shift+F1 .. F3      -> 0xCD .. 0xCF
// A key registered as a hot key (RegisterHotKey) goes to its window as WM_HOTKEY; otherwise the
// focused window sees WM_KEYDOWN/WM_KEYUP with the application key code.

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <map>
#include <mutex>

#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

namespace tw::detail {
namespace {

// One registration. The key itself is not stored here because it is the map's index, which also
// means that a key has one owner at a time.
struct HotKey {
  HWND hwnd;
  int id;
  UINT modifiers;
};
// Guards g_hotKeys. HandleKey copies the entry it finds and lets go of the lock before it posts.
std::mutex g_hotMutex;
std::map<UINT, HotKey> g_hotKeys;  // by virtual key

// The window now being asked for its cursor. SetCursor receives no window, so HandleMouse sets
// this just around the WM_SETCURSOR dispatch and clears it afterwards.
thread_local HWND t_cursorTarget = nullptr;
// The modifier keys as the translated events left them (GetKeyState answers from this, as the
// original answers for the message being handled, not for the hardware at this instant).
Qt::KeyboardModifiers g_mods;
// Updated by mouse events other than the wheel; GetKeyState reads the left button from it.
Qt::MouseButtons g_buttons;

// Takes the event's modifiers but forces the bit of the key that is itself changing. On the
// release of Shift, for example, the Shift bit is cleared even if the event still reports it.
void TrackModifiers(QKeyEvent* e) {
  Qt::KeyboardModifiers m = e->modifiers();
  const bool down = e->type() == QEvent::KeyPress;
  const Qt::KeyboardModifier bit = e->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                   : e->key() == Qt::Key_Control ? Qt::ControlModifier
                                   : e->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                                 : Qt::NoModifier;
  if (bit != Qt::NoModifier) m.setFlag(bit, down);
  g_mods = m;
}

// Alt has no MK_ flag and is left out. Shift with Control gives 0x0004 | 0x0008 = 0x000C.
UINT Modifiers(Qt::KeyboardModifiers m) {
  UINT f = 0;
  if (m & Qt::ShiftModifier) f |= MK_SHIFT;
  if (m & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

UINT MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  UINT f = Modifiers(m);
  if (b & Qt::LeftButton) f |= MK_LBUTTON;
  if (b & Qt::RightButton) f |= MK_RBUTTON;
  if (b & Qt::MiddleButton) f |= MK_MBUTTON;
  return f;
}

// Relies on the Windows numbering, in which down, up and double click follow one another for each
// button: WM_RBUTTONDOWN is 0x0204, so a right release is 0x0205 and a right double click 0x0206.
// For a move the base value is not used.
UINT MouseMessage(QEvent::Type t, Qt::MouseButton b) {
  const int base = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  switch (t) {
    case QEvent::MouseButtonPress: return static_cast<UINT>(base);
    case QEvent::MouseButtonRelease: return static_cast<UINT>(base + 1);
    case QEvent::MouseButtonDblClick: return static_cast<UINT>(base + 2);
    default: return WM_MOUSEMOVE;
  }
}

// The application key a desktop key stands for, or 0.
UINT AppKey(int key, Qt::KeyboardModifiers mods) {
  // Must be tested before the plain range, which also contains F1 to F3. Shift+F2 gives 0xCD + 1 =
  // 0xCE, plain F2 gives 0xC2, and Shift+F5 falls through to 0xC5.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F3 && (mods & Qt::ShiftModifier))
    return 0xCD + static_cast<UINT>(key - Qt::Key_F1);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0xC1 + static_cast<UINT>(key - Qt::Key_F1);
  return 0;
}

// The message is passed by reference, so a handler may rewrite it even when it does not take it;
// callers must go on with the changed message.
bool PreTranslate(MSG& msg) {
  if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(&msg) != 0;
  return CWinApp::WalkPreTranslateTree(msg) != 0;
}

// Sends one input message through PreTranslateMessage and the window; true when it came back
// to the default handling with the toolkit event still matching.
enum class Outcome { Consumed, Handled, Default };
// Leaves the toolkit event in the window's impl while the message is dispatched. If the handlers
// pass the message on, DefWindowProc finds the event there and sets passNative, which becomes
// Default here. The caller then gives the event to the toolkit itself. Consumed means that
// PreTranslateMessage took the message or that its window is gone.
Outcome Deliver(MSG msg, QEvent* native) {
  const MSG original = msg;
  if (PreTranslate(msg)) return Outcome::Consumed;
  WndImpl* impl = Lookup(msg.hwnd);
  if (!impl || !impl->wnd) return Outcome::Consumed;
  // A message that was rewritten or sent to another window no longer describes the toolkit event.
  // The event is then withheld, and DefWindowProc builds a new one from the message where it can.
  const bool same = msg.message == original.message && msg.wParam == original.wParam && msg.hwnd == original.hwnd;
  // A handler may run a message loop and so come back here for the same window. The outer call's
  // state is saved and put back for that case.
  QEvent* savedNative = impl->native;
  const UINT savedMsg = impl->nativeMsg;
  const bool savedPass = impl->passNative;
  impl->native = same ? native : nullptr;
  impl->nativeMsg = msg.message;
  impl->passNative = false;
  Dispatch(impl->wnd, msg.message, msg.wParam, msg.lParam);
  bool pass = false;
  // The handler may have destroyed the window, so impl is touched again only if the handle still
  // leads to the same object. Otherwise the result is Handled, and no caller passes the event to a
  // dead window.
  if (WndImpl* still = Lookup(msg.hwnd); still == impl) {
    pass = impl->passNative;
    impl->native = savedNative;
    impl->nativeMsg = savedMsg;
    impl->passNative = savedPass;
  }
  return pass ? Outcome::Default : Outcome::Handled;
}

MSG MakeMsg(WndImpl* impl, UINT message, WPARAM wp, LPARAM lp) {
  MSG m;
  m.hwnd = impl->hwnd;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  // The cast keeps the low 32 bits of the milliseconds, so the time wraps about every 49.7 days
  // and is useful only for differences.
  m.time = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
  return m;
}

// A key press reaches only a window a person can see and use: shown, enabled and not behind a
// modal window that has the input.
bool TakesKeys(QWidget* w) { return w->isVisible() && w->isEnabled() && !BlockedByModal(w); }

// Turns one key event into a hot key post, or into WM_KEYDOWN followed by one WM_CHAR per
// character, or into WM_KEYUP. The toolkit afterwards gets just the part that the window did not
// claim. A true result means that the event is finished.
bool HandleKey(BridgeBase* b, QKeyEvent* e) {
  // Comes before the early exits, so that the modifier state stays right even when the key is
  // dropped.
  TrackModifiers(e);
  WndImpl* impl = b->impl;
  if (!TakesKeys(b->Widget())) {
    // Accepted although it is dropped, because an ignored key event would travel on to the parent
    // widget.
    e->accept();
    return true;
  }
  const bool down = e->type() == QEvent::KeyPress;
  UINT vk = AppKey(e->key(), e->modifiers());
  const bool appKey = vk != 0;
  if (!appKey) vk = VirtualKeyFromQt(e->key(), e->text());
  // Hot keys act on the press alone; the release goes on as an ordinary WM_KEYUP.
  if (down && vk) {
    HotKey hk{};
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(g_hotMutex);
      const auto it = g_hotKeys.find(vk);
      if (it != g_hotKeys.end()) {
        hk = it->second;
        found = true;
      }
    }
    // An entry whose window no longer exists is passed over, and the key goes to the focused
    // window as usual.
    if (found && IsWindow(hk.hwnd)) {
      ::PostMessage(hk.hwnd, WM_HOTKEY, static_cast<WPARAM>(hk.id),
                    MAKELPARAM(static_cast<WORD>(hk.modifiers), static_cast<WORD>(vk)));
      return true;
    }
  }
  // With neither a key code nor text there is no message to make, so only the toolkit sees the
  // event.
  if (!vk && e->text().isEmpty()) return b->NativeEvent(e);
  // Follows the Windows layout: repeat count 1 in the low word, bit 30 for a key that was already
  // down, bit 31 for a release. A first press is 0x00000001, a repeat 0x40000001 and a release
  // 0xC0000001.
  const LPARAM lp = static_cast<LPARAM>(1u | (e->isAutoRepeat() ? (1u << 30) : 0u) | (down ? 0u : (3u << 30)));
  // Kept by value because a handler may destroy the window, and impl with it. Each later step
  // looks the handle up again before it goes on.
  const HWND h = impl->hwnd;
  if (!down) {
    // A character without a key code has no WM_KEYUP form.
    if (!vk) return b->NativeEvent(e);
    const Outcome o = Deliver(MakeMsg(impl, WM_KEYUP, vk, lp), e);
    return o == Outcome::Default && Lookup(h) ? b->NativeEvent(e) : true;
  }
  // Starts as Default so that text without a key code, which skips WM_KEYDOWN, does not count as
  // claimed by the window.
  Outcome keyOutcome = Outcome::Default;
  if (vk) {
    keyOutcome = Deliver(MakeMsg(impl, WM_KEYDOWN, vk, lp), e);
    if (keyOutcome == Outcome::Consumed || !Lookup(h)) return true;
  }
  // Characters follow the key unless PreTranslateMessage took the key.
  bool charsDefault = true;
  // Application keys produce no characters. Other text is sent one UTF-16 unit at a time, so a
  // character outside the basic plane arrives as two WM_CHAR messages.
  const QString text = appKey ? QString() : e->text();
  for (const QChar c : text) {
    if (!Lookup(h)) return true;
    const Outcome o = Deliver(MakeMsg(impl, WM_CHAR, c.unicode(), lp), e);
    // The text is passed on whole or not at all: one claimed character holds back the rest too.
    if (o != Outcome::Default) charsDefault = false;
  }
  if (!Lookup(h) || !b->impl) return true;
  // Nothing was claimed, so the original event can go through unchanged.
  if (keyOutcome == Outcome::Default && charsDefault) return b->NativeEvent(e);
  // The window took the character but not the key. An edit whose WM_CHAR handler rejects "x" gets
  // the X key with empty text and therefore inserts nothing.
  if (keyOutcome == Outcome::Default) {
    QKeyEvent bare(e->type(), e->key(), e->modifiers(), QString(), e->isAutoRepeat());
    return b->NativeEvent(&bare);
  }
  // The reverse case: the key was handled but its text was not, so the text goes on under an
  // unknown key and cannot trigger the key's own action again.
  if (charsDefault && !text.isEmpty()) {
    QKeyEvent chars(e->type(), Qt::Key_unknown, e->modifiers(), text, e->isAutoRepeat());
    return b->NativeEvent(&chars);
  }
  return true;
}

// Builds the mouse message, lets the window choose a cursor where that applies, and then delivers
// it. viewport tells that the event came from the inner widget of a scrolling control, which
// decides both the coordinates and the toolkit handler used at the end.
bool HandleMouse(BridgeBase* b, QEvent* e, bool viewport) {
  WndImpl* impl = b->impl;
  QWidget* w = b->Widget();
  QPoint pos;
  UINT message = WM_MOUSEMOVE;
  WPARAM wp = 0;
  LPARAM lp = 0;
  if (e->type() == QEvent::Wheel) {
    auto* we = static_cast<QWheelEvent*>(e);
    // As in Windows, WM_MOUSEWHEEL carries screen coordinates, while the other mouse messages
    // carry positions inside the window.
    const QPoint g = we->globalPosition().toPoint();
    message = WM_MOUSEWHEEL;
    // The high word holds the signed turn. One notch towards the user is -120, stored as 0xFF88,
    // and the receiver must read it back as a short.
    wp = MAKEWPARAM(static_cast<WORD>(MouseFlags(we->buttons(), we->modifiers())),
                    static_cast<WORD>(static_cast<short>(we->angleDelta().y())));
    lp = PointToLParam(g.x(), g.y());
  } else {
    auto* me = static_cast<QMouseEvent*>(e);
    g_mods = me->modifiers();
    g_buttons = me->buttons();
    pos = me->position().toPoint();
    // Handlers expect positions relative to the control, not to its viewport, which may be set in
    // by a border or a header.
    if (viewport && b->Viewport()) pos = b->Viewport()->mapTo(w, pos);
    message = MouseMessage(e->type(), me->button());
    wp = MouseFlags(me->buttons(), me->modifiers());
    lp = PointToLParam(pos.x(), pos.y());
    if (message == WM_MOUSEMOVE && impl->wnd) {
      // The window chooses the cursor before it sees the move.
      t_cursorTarget = impl->hwnd;
      Dispatch(impl->wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(impl->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      t_cursorTarget = nullptr;
      // The cursor handler may have destroyed the window; the bridge then has no impl, and the
      // message must not be sent.
      if (!b->impl) return true;
    }
    // A press asks for the cursor again, now with the button message in the high word, so a
    // handler can tell a click from a move.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
      t_cursorTarget = impl->hwnd;
      Dispatch(impl->wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(impl->hwnd), MAKELPARAM(HTCLIENT, message));
      t_cursorTarget = nullptr;
      if (!b->impl) return true;
    }
  }
  const Outcome o = Deliver(MakeMsg(impl, message, wp, lp), e);
  // Accepting stops the toolkit from offering the same mouse event to the parent widget, where it
  // would be translated a second time.
  if (o != Outcome::Default || !b->impl) {
    e->accept();
    return true;
  }
  return viewport ? b->NativeViewportEvent(e) : b->NativeEvent(e);
}

void FillCtlColor(WndImpl* impl, QPainter& p, const QRect& r) {
  // The window's own background: dialogs ask themselves (WM_CTLCOLORDLG), others take the
  // window colour.
  COLORREF c = GetSysColor(impl->isDialog ? COLOR_BTNFACE : COLOR_WINDOW);
  if (impl->isDialog && impl->wnd) {
    // This memory DC is there only to give the handler a valid handle. The returned brush is used,
    // while colours set on the DC are not read.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const LRESULT brush =
        Dispatch(impl->wnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(impl->hwnd));
    COLORREF bc = 0;
    // Without a brush, or with one whose colour cannot be read, the system colour chosen above
    // stays.
    if (brush && BrushColor(reinterpret_cast<HBRUSH>(brush), bc)) c = bc;
  }
  p.fillRect(r, ToQColor(c));
}

// Colours of a standard control from its parent's WM_CTLCOLOR answer.
void ApplyCtlColor(WndImpl* impl) {
  UINT msg = 0;
  switch (impl->kind) {
    case Kind::Static: msg = WM_CTLCOLORSTATIC; break;
    case Kind::Button:
      // Push buttons and default push buttons have types 0 and 1. Check boxes, radio buttons and
      // group boxes have higher types and ask as static controls, as they do in Windows.
      msg = (impl->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
      break;
    case Kind::Edit:
    // A read-only edit asks as a static control, so a parent that colours only WM_CTLCOLOREDIT
    // does not affect it.
    case Kind::MultiEdit: msg = (impl->style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT; break;
    case Kind::Combo:
    case Kind::ListBox: msg = WM_CTLCOLORLISTBOX; break;
    default: return;
  }
  CWnd* parent = impl->wnd ? impl->wnd->GetParent() : nullptr;
  if (!parent) return;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const COLORREF defText = GetSysColor(COLOR_WINDOWTEXT);
  // Set beforehand so that a parent which leaves the text colour alone gets the system one; the
  // colour is read back from the DC after the dispatch.
  dc.SetTextColor(defText);
  const LRESULT brush = Dispatch(parent, msg, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(impl->hwnd));
  QWidget* w = impl->widget;
  if (!w) return;
  QPalette pal = w->palette();
  // The toolkit paints edit fields and lists with Base and Text, other controls with Window and
  // WindowText. A colour put in the wrong role would not show.
  const QPalette::ColorRole bgRole =
      (impl->kind == Kind::Edit || impl->kind == Kind::MultiEdit || impl->kind == Kind::ListBox) ? QPalette::Base
                                                                                                 : QPalette::Window;
  const QPalette::ColorRole fgRole = (bgRole == QPalette::Base) ? QPalette::Text : QPalette::WindowText;
  COLORREF bc = 0;
  if (brush && BrushColor(reinterpret_cast<HBRUSH>(brush), bc)) {
    pal.setColor(bgRole, ToQColor(bc));
    if (impl->kind == Kind::Static || impl->kind == Kind::Button) pal.setColor(QPalette::Button, ToQColor(bc));
    // A plain widget does not paint its Window colour by itself, so the fill has to be switched
    // on.
    if (!w->autoFillBackground() && bgRole == QPalette::Window) w->setAutoFillBackground(true);
  }
  pal.setColor(fgRole, ToQColor(dc.GetTextColor()));
  if (impl->kind == Kind::Button) pal.setColor(QPalette::ButtonText, ToQColor(dc.GetTextColor()));
  GreyDisabledText(pal);
  // This runs while painting, and setPalette asks for another paint. Setting an equal palette each
  // time would keep the control repainting without end.
  if (pal != w->palette()) w->setPalette(pal);
}

// Generic windows are drawn by their handlers into a backing image that is then copied to the
// widget. Standard controls are painted by the toolkit when WM_PAINT reaches the default handling,
// and the image is laid over them only if the handler drew through a paint DC.
bool HandlePaint(BridgeBase* b, QPaintEvent* e) {
  WndImpl* impl = b->impl;
  QWidget* w = b->Widget();
  // A paint that arrives while the window is already painting goes to the toolkit and does not
  // start WM_PAINT again.
  if (impl->inPaint) return b->NativeEvent(e);
  const bool generic = impl->kind == Kind::Generic;
  if (w->isWindow() && FrameChanged(impl)) ScheduleRefit(impl, 0);
  if (!generic) ApplyCtlColor(impl);
  impl->inPaint = true;
  impl->paintDcUsed = false;
  if (generic && impl->erasePending) {
    // Cleared before the dispatch, so that a new request made by the handler lasts until the next
    // paint.
    impl->erasePending = false;
    QImage& img = impl->Backing();
    CDC dc;
    BeginWindowDc(&dc, impl->wnd, true);
    const HWND h = impl->hwnd;
    // Zero means that the handler did not erase. The default handling fills the image itself and
    // returns 1, so the fill here serves handlers that answer zero on their own.
    if (!Dispatch(impl->wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0) && Lookup(h)) {
      QPainter p(&img);
      FillCtlColor(impl, p, img.rect());
    }
    if (!Lookup(h)) return true;
  }
  // The same arrangement as in Deliver: DefWindowProc recognises WM_PAINT by these fields and sets
  // passNative.
  impl->native = e;
  impl->nativeMsg = WM_PAINT;
  impl->passNative = false;
  const HWND h = impl->hwnd;
  Dispatch(impl->wnd, WM_PAINT, 0, 0);
  // The window was destroyed while it painted, so neither impl nor the widget may be touched.
  if (Lookup(h) != impl) return true;
  impl->native = nullptr;
  impl->inPaint = false;
  const bool native = impl->passNative;
  impl->passNative = false;
  // Comes before the image is copied, because the toolkit's painting would otherwise cover what
  // the handler drew.
  if (native && !generic) b->NativeEvent(e);
  if (generic || impl->paintDcUsed) {
    QPainter p(w);
    p.drawImage(0, 0, impl->Backing());
  }
  return true;
}

}  // namespace

// Outside a WM_SETCURSOR dispatch there is no target widget, and the call changes nothing on the
// screen.
void SetCursorOnTarget(const QCursor& c) {
  QWidget* w = WidgetOf(t_cursorTarget);
  if (w) w->setCursor(c);
}

// Scrolling controls receive the mouse on their inner viewport. Only mouse and wheel events are
// translated here; the rest, painting included, stays with the toolkit.
bool TranslateViewportEvent(BridgeBase* b, QEvent* e) {
  if (!b->impl || !b->impl->wnd) return b->NativeViewportEvent(e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return HandleMouse(b, e, true);
    default: return b->NativeViewportEvent(e);
  }
}

// Keys, mouse, paint and close go to the window first. Size, move, show, focus, enable and
// activation go to the toolkit first, so that handlers already see the widget in its new state.
// After a dispatch b->impl is tested before further use, since the handler may have destroyed the
// window.
bool TranslateEvent(BridgeBase* b, QEvent* e) {
  WndImpl* impl = b->impl;
  if (!impl || !impl->wnd) return b->NativeEvent(e);
  CWnd* wnd = impl->wnd;
  QWidget* w = b->Widget();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      if (b->Viewport()) return b->NativeEvent(e);  // the viewport translated it
      return HandleMouse(b, e, false);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return HandleKey(b, static_cast<QKeyEvent*>(e));
    case QEvent::Paint: return HandlePaint(b, static_cast<QPaintEvent*>(e));
    case QEvent::Timer: {
      const int qt = static_cast<QTimerEvent*>(e)->timerId();
      const auto it = impl->timerIds.find(qt);
      // Not a timer started through this window, so it belongs to the toolkit widget.
      if (it == impl->timerIds.end()) return b->NativeEvent(e);
      const UINT_PTR id = it->second;
      const auto proc = impl->timerProcs.find(id);
      // A timer with a callback calls it directly; no WM_TIMER is sent and PreTranslateMessage
      // does not see it.
      if (proc != impl->timerProcs.end()) {
        proc->second(impl->hwnd, WM_TIMER, id, static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch()));
      } else {
        MSG m = MakeMsg(impl, WM_TIMER, id, 0);
        if (!PreTranslate(m)) {
          // Looked up from the message, because PreTranslateMessage may have changed the target or
          // destroyed the window.
          if (WndImpl* t = Lookup(m.hwnd); t && t->wnd) Dispatch(t->wnd, m.message, m.wParam, m.lParam);
        }
      }
      return true;
    }
    case QEvent::Resize: {
      const bool r = b->NativeEvent(e);
      const QSize s = static_cast<QResizeEvent*>(e)->size();
      // The next paint erases the whole background again, as the old picture no longer fits the
      // new size.
      impl->erasePending = true;
      Dispatch(wnd, WM_SIZE, SIZE_RESTORED, PointToLParam(s.width(), s.height()));
      if (b->impl) RefitTopLevel(b->impl);
      return r;
    }
    case QEvent::Move: {
      const bool r = b->NativeEvent(e);
      // A top-level window reports where its client area went (its position is its frame's).
      const QPoint at = w->isWindow() ? w->geometry().topLeft() : w->pos();
      Dispatch(wnd, WM_MOVE, 0, PointToLParam(at.x(), at.y()));
      if (b->impl) RefitTopLevel(b->impl);
      return r;
    }
    case QEvent::Show:
    case QEvent::Hide: {
      const bool r = b->NativeEvent(e);
      if (b->impl) Dispatch(wnd, WM_SHOWWINDOW, e->type() == QEvent::Show, 0);
      if (b->impl && e->type() == QEvent::Show && w->isWindow()) {
        RefitTopLevel(b->impl);
        ScheduleRefit(b->impl, 100);
        ScheduleRefit(b->impl, 500);
      }
      return r;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(e);
      const bool r = b->NativeEvent(e);
      // An opening menu or drop-down list borrows the focus and gives it back. Reporting that
      // would make the window act as if the user had left it.
      if (fe->reason() == Qt::PopupFocusReason || !b->impl) return r;
      // A window whose own window is going takes no focus messages: its handlers would reach
      // into windows already destroyed.
      for (QWidget* p = w; p; p = p->parentWidget())
        if (WndImpl* i = FromWidget(p); i && i->destroying) return r;
      const bool in = e->type() == QEvent::FocusIn;
      CWnd* other = nullptr;
      if (!in) {
        if (QWidget* f = QApplication::focusWidget(); f && f != w) {
          // The focus may sit in an inner part of a control, so the walk goes up to the nearest
          // widget that has a window. Only WM_KILLFOCUS names the other window; WM_SETFOCUS
          // carries null.
          for (; f && !other; f = f->parentWidget())
            if (WndImpl* i = FromWidget(f)) other = i->wnd;
        }
      }
      Dispatch(wnd, in ? WM_SETFOCUS : WM_KILLFOCUS, reinterpret_cast<WPARAM>(other ? other->m_hWnd : nullptr), 0);
      if (b->impl) b->impl->OnFocusChange(in);
      return r;
    }
    case QEvent::EnabledChange: {
      const bool r = b->NativeEvent(e);
      Dispatch(wnd, WM_ENABLE, w->isEnabled(), 0);
      return r;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      // Stamped before any handler runs, so code called by WM_ACTIVATE already finds the new
      // value.
      if (e->type() == QEvent::WindowActivate && w->isWindow()) impl->activated = NextSequence();
      const bool r = b->NativeEvent(e);
      if (w->isWindow()) Dispatch(wnd, WM_ACTIVATE, e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
      return r;
    }
    case QEvent::Close:
      // The window decides: WM_CLOSE's default handling destroys it.
      e->ignore();
      // The event stays ignored, so the toolkit does not close the widget by itself. A handler
      // that does not pass WM_CLOSE on keeps the window open.
      Dispatch(wnd, WM_CLOSE, 0, 0);
      return true;
    default: return b->NativeEvent(e);
  }
}

// Returns 0 for keys without a code here, and HandleKey then delivers their text as WM_CHAR alone.
// Shift+1 on a US keyboard arrives as an exclamation mark key and takes that path. Letters give
// the capital's code whatever Shift says.
UINT VirtualKeyFromQt(int key, const QString& text) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // The toolkit reports Shift+Tab as a separate key; handlers see VK_TAB and learn of Shift from
    // GetKeyState.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    // The context menu key. It must not be confused with VK_MENU, which is the Windows code for
    // Alt.
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Slash: return VK_OEM_2;
    default: break;
  }
  if (text.size() == 1 && text[0].unicode() >= 0x20) return 0;  // a character without a key code
  return 0;
}

// Not an exact inverse: Return and Enter both became VK_RETURN, which comes back as Return. Codes
// not listed, such as VK_SHIFT, become an unknown key.
int QtKeyFromVirtualKey(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

UINT KeyStateFlags() { return Modifiers(g_mods); }

}  // namespace tw::detail

using namespace tw::detail;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  if (!IsWindow(hwnd) || vk == 0) return FALSE;
  std::lock_guard<std::mutex> lock(g_hotMutex);
  const auto it = g_hotKeys.find(vk);
  // Refused only while another living window holds the key. The same window replaces its earlier
  // id and modifiers, and the entry of a destroyed window is taken over.
  if (it != g_hotKeys.end() && it->second.hwnd != hwnd && IsWindow(it->second.hwnd)) return FALSE;
  // MOD_WIN is dropped, so WM_HOTKEY does not report it: MOD_CONTROL | MOD_WIN, 0x000A, is kept as
  // 0x0002.
  g_hotKeys[vk] = HotKey{hwnd, id, modifiers & ~static_cast<UINT>(MOD_WIN)};
  return TRUE;
}

// The map is ordered by key, so the id has to be searched for. One entry is removed per call; an
// id registered for two keys needs two calls.
BOOL UnregisterHotKey(HWND hwnd, int id) {
  std::lock_guard<std::mutex> lock(g_hotMutex);
  for (auto it = g_hotKeys.begin(); it != g_hotKeys.end(); ++it) {
    if (it->second.hwnd == hwnd && it->second.id == id) {
      g_hotKeys.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

// A held key sets the top bit, which makes the SHORT negative. The toggle bit is not set, and keys
// other than the four tested here read as up.
SHORT GetKeyState(int vk) {
  const Qt::KeyboardModifiers m = g_mods;
  bool down = false;
  if (vk == static_cast<int>(VK_SHIFT)) down = m & Qt::ShiftModifier;
  else if (vk == static_cast<int>(VK_CONTROL)) down = m & Qt::ControlModifier;
  else if (vk == static_cast<int>(VK_MENU)) down = m & Qt::AltModifier;
  else if (vk == static_cast<int>(VK_LBUTTON)) down = g_buttons & Qt::LeftButton;
  return down ? static_cast<SHORT>(0x8000) : 0;
}
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// Tries three things in order: the control's own handling, the toolkit event behind the message,
// and last a default worked out from the message alone. The last serves messages that a program
// sent itself or that PreTranslateMessage changed.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WndImpl* impl = m_impl;
  if (!impl) return 0;
  LRESULT r = 0;
  if (impl->ControlDefault(message, wParam, lParam, r)) return r;
  // A toolkit event behind this very message: let the toolkit handle it after the window.
  if (impl->native && impl->nativeMsg == message) {
    // Only leaves a mark; Deliver or HandlePaint runs the toolkit after the handlers have
    // returned. Code that follows a call to the default handling therefore still sees the old
    // state, such as an edit's text before the typed character.
    impl->passNative = true;
    return 0;
  }
  QWidget* w = impl->widget;
  switch (message) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_SETTEXT: impl->SetText(lParam ? reinterpret_cast<LPCTSTR>(lParam) : L""); return TRUE;
    case WM_GETTEXT: return GetWindowText(reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return GetWindowTextLength();
    case WM_SETFONT:
      impl->font = reinterpret_cast<HFONT>(wParam);
      if (w) w->setFont(FontFromHandle(impl->font));
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(impl->font);
    case WM_SETREDRAW:
      if (w) w->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_ERASEBKGND: {
      // Standard controls paint their own background, so the message is reported as done.
      if (impl->kind != Kind::Generic) return 1;
      QPainter p(&impl->Backing());
      FillCtlColor(impl, p, impl->Backing().rect());
      return 1;
    }
    case WM_PAINT:
      // The repaint comes back through HandlePaint as a real paint event. The inPaint test keeps a
      // handler from starting it again from inside.
      if (w && !impl->inPaint) w->repaint();
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
      // The parent had no colour of its own, so the child is asked. The subtraction gives the
      // CTLCOLOR_ number: WM_CTLCOLORSTATIC, 0x0138, less 0x0132 is 6. A dialog asking about
      // itself gets 0, and the caller's default colour stays.
      if (child && child != this)
        return reinterpret_cast<LRESULT>(
            child->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), message - WM_CTLCOLORMSGBOX));
      return 0;
    }
    case WM_SETCURSOR: return FALSE;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (!w || !impl->bridge) return 0;
      const int key = QtKeyFromVirtualKey(static_cast<UINT>(wParam));
      QString text;
      // No character comes with a bare key message, so it is rebuilt for digits, letters and
      // space. Without Shift, 'A' (65) becomes 65 + 32 = 97, 'a'; other keys carry no text.
      if (message == WM_KEYDOWN &&
          ((wParam >= '0' && wParam <= '9') || (wParam >= 'A' && wParam <= 'Z') || wParam == VK_SPACE)) {
        const bool shift = g_mods & Qt::ShiftModifier;
        text = QChar(static_cast<char16_t>(wParam >= 'A' && wParam <= 'Z' && !shift ? wParam + 32 : wParam));
      }
      QKeyEvent ke(message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, g_mods, text);
      impl->bridge->NativeEvent(&ke);
      return 0;
    }
    case WM_CHAR: {
      // Control characters such as the 0x0D of Enter are dropped, because the key message already
      // stands for them.
      if (!w || !impl->bridge || wParam < 0x20) return 0;
      QKeyEvent ke(QEvent::KeyPress, Qt::Key_unknown, g_mods, QString(QChar(static_cast<char16_t>(wParam))));
      impl->bridge->NativeEvent(&ke);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // A generic window has no toolkit behaviour to trigger, so an unhandled click ends here.
      if (!w || !impl->bridge || impl->kind == Kind::Generic) return 0;
      const QPointF local(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
      const Qt::MouseButton button = message == WM_MOUSEMOVE ? Qt::NoButton : right ? Qt::RightButton : Qt::LeftButton;
      const QEvent::Type type = message == WM_MOUSEMOVE                                    ? QEvent::MouseMove
                                : (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) ? QEvent::MouseButtonPress
                                : message == WM_LBUTTONDBLCLK                              ? QEvent::MouseButtonDblClick
                                                                                           : QEvent::MouseButtonRelease;
      // The toolkit lists the buttons still down after the event, so a release must not include
      // its own button. A move made here carries none and does not count as a drag.
      const Qt::MouseButtons held =
          (type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) ? Qt::NoButton : Qt::MouseButtons(button);
      // The reverse of the mapping in HandleMouse: control coordinates go back to the viewport,
      // which is the part that handles the mouse.
      if (QWidget* vp = impl->bridge->Viewport()) {
        const QPointF vpos = vp->mapFrom(w, local.toPoint());
        QMouseEvent me(type, vpos, vp->mapToGlobal(vpos), button, held, Qt::NoModifier);
        impl->bridge->NativeViewportEvent(&me);
      } else {
        QMouseEvent me(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
        impl->bridge->NativeEvent(&me);
      }
      return 0;
    }
    default: return 0;
  }
}

// Remembers one cursor for the whole program and returns the one before it, null on the first
// call. The widget changes only while its window is answering WM_SETCURSOR.
HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  SetCursorOnTarget(QCursor(static_cast<Qt::CursorShape>(CursorShape(cursor))));
  return old;
}
