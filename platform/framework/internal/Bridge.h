#pragma once
// Inside the framework only: how windows sit on the toolkit's widgets. Every widget the
// framework creates is a Bridge<Q...>: its event() hands the toolkit's events to
// TranslateEvent (EventTranslator.cpp), the one place where they become window messages.

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QImage>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Wnd.h"
#include "platform/resources/ResourceLibrary.h"

class QAbstractScrollArea;

namespace tw::detail {

class WndImpl;

// The part every framework widget shares.
class BridgeBase {
 public:
  virtual ~BridgeBase() = default;
  virtual QWidget* Widget() = 0;
  // The toolkit's own handling of an event, bypassing the translation.
  virtual bool NativeEvent(QEvent* e) = 0;
  virtual bool NativeViewportEvent(QEvent*) { return false; }
  virtual QWidget* Viewport() { return nullptr; }
  WndImpl* impl = nullptr;
};

bool TranslateEvent(BridgeBase* b, QEvent* e);
bool TranslateViewportEvent(BridgeBase* b, QEvent* e);

template <class Base>
class Bridge : public Base, public BridgeBase {
 public:
  template <class... A>
  explicit Bridge(A&&... a) : Base(std::forward<A>(a)...) {}
  QWidget* Widget() override { return this; }
  bool NativeEvent(QEvent* e) override { return Base::event(e); }

 protected:
  bool event(QEvent* e) override { return TranslateEvent(this, e); }
};

// Scroll-area widgets (multi-line edit, tree, list) get their mouse input on a viewport.
template <class Base>
class AreaBridge : public Bridge<Base> {
 public:
  template <class... A>
  explicit AreaBridge(A&&... a) : Bridge<Base>(std::forward<A>(a)...) {}
  bool NativeViewportEvent(QEvent* e) override { return Base::viewportEvent(e); }
  QWidget* Viewport() override { return Base::viewport(); }

 protected:
  bool viewportEvent(QEvent* e) override { return TranslateViewportEvent(this, e); }
};

enum class Kind {
  Generic,
  Edit,
  MultiEdit,
  Button,
  Static,
  Combo,
  ListBox,
  ScrollBar,
  Progress,
  Slider,
  Spin,
  Tree,
  List
};

struct ScrollState {
  int nMin = 0, nMax = 100, nPos = 0, nTrackPos = 0;
  UINT nPage = 0;
};

class WndImpl {
 public:
  CWnd* wnd = nullptr;
  HWND hwnd = nullptr;
  QPointer<QWidget> widget;
  BridgeBase* bridge = nullptr;
  Kind kind = Kind::Generic;
  std::wstring className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  HFONT font = nullptr;
  HICON icon = nullptr;
  bool destroying = false;
  bool created = false;  // WM_CREATE has run
  bool isDialog = false;
  long long seq = 0;
  long long activated = 0;  // top-level windows: when it was last activated (0: never)

  // Top-level windows are placed by their outer rectangle, frame included. Until a window
  // manager has put its frame around the window the frame is unknown; the window is fitted
  // again when it turns up, so the whole frame keeps to the rectangle asked for.
  bool placed = false;
  QRect outer;               // position of the frame; size of the frame, or of the client area
  bool clientSized = false;  // the size is the client area's (dialogs from templates)
  QMargins fittedMargins;
  QRect fittedClient;  // the client area as fitted last

  // Timers: our id <-> the toolkit's id.
  std::map<UINT_PTR, int> timers;
  std::map<int, UINT_PTR> timerIds;
  std::map<UINT_PTR, TIMERPROC> timerProcs;

  // Painting: a window that draws itself draws into this image; a paint shows it.
  QImage backing;
  bool erasePending = true;
  bool paintDcUsed = false;
  bool inPaint = false;
  QImage& Backing();

  // The toolkit event being translated, and whether default handling asked for it.
  QEvent* native = nullptr;
  UINT nativeMsg = 0;
  bool passNative = false;

  // Control state the toolkit widgets do not keep the way our code expects.
  ScrollState scroll;           // scroll bar, slider, spin, progress (nMin..nMax, nPos)
  int step = 10;                // progress step
  ScrollState vbar, hbar;       // the window's own scroll bars
  HWND buddy = nullptr;         // spin button
  int limitText = 0;            // multi-line edit limit
  bool notify = true;           // false while the framework itself changes a control
  std::wstring text;            // text of windows that have no text widget
  bool ownerDraw = false;       // drawn by DrawItem (owner-drawn buttons and statics)
  int dropHeight = 0;           // combo box: the height asked for, list included
  HBITMAP image = nullptr;      // static or button picture
  void* controlData = nullptr;  // per-kind extra data (tree/list: owned elsewhere)

  // Control-specific default handling of a message; false when the kind has none.
  bool ControlDefault(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Text of the window, whatever widget it has.
  std::wstring GetText() const;
  void SetText(const std::wstring& t);
  void OnFocusChange(bool gained);

  // Sends WM_COMMAND with a notification code to the parent (the control's own table sees
  // it first through reflection).
  void NotifyParent(UINT code);
  // Sends WM_NOTIFY to the parent with the header filled in; returns the parent's answer.
  LRESULT NotifyParent(NMHDR& hdr, UINT code);
};

// Creates the toolkit's application object on first use (tests, programs without AfxWinMain)
// and the dispatcher of posted messages.
void EnsureApplication();
// Modal loops: DoModal runs one; EndModalLoop ends the innermost one of that window.
int RunModalLoop(CWnd* wnd);
void EndModalLoop(CWnd* wnd, int result);
bool InModalLoop(CWnd* wnd);
// True while the modal loops are being ended (tw::EndModalLoopsThen): no new one starts.
bool EndingModals();

// Top-level windows: owner, stacking and activation.
// The framework keeps the stacking order of its top-level windows itself (the toolkit has none
// to ask for without a window manager): a window raised goes on top with the windows it owns
// above it, in their order, so an owned window is never covered by its owner.
void ZOrderAdd(HWND hwnd);
void ZOrderRemove(HWND hwnd);
void ZOrderToBottom(HWND hwnd);
const std::vector<HWND>& ZOrder();  // top first
void RaiseTopLevel(WndImpl* impl);
// Raises and activates a top-level window; a window blocked by a modal window gives the
// activation to that modal window instead.
void ActivateTopLevel(QWidget* top);
// After the active top-level window closing was hidden: activates its owner, or else the
// topmost visible window.
void ActivateSuccessor(WndImpl* closing);
// True when a modal window other than w's own window (or one it owns) takes the input.
bool BlockedByModal(const QWidget* w);
// The owner a dialog gets when it opens: the window that is in front for the given parent
// (or the main window), i.e. the last activated visible dialog owned by its top-level window.
CWnd* SafeOwner(CWnd* parent);
// The owner of a top-level window (null for an unowned one or a child window).
WndImpl* OwnerOf(const WndImpl* impl);
// Places a top-level window by its outer rectangle (frame included) and fits it again when
// the window manager's frame changed.
// A window manager may put its frame around a window that already stands where it goes, without
// moving it, so the frame is looked at again: on moves and sizes, on paints (deferred) and a
// little after the window was shown.
void PlaceTopLevel(WndImpl* impl, const QRect& outer);
// The same for a window whose client area has the given size (the frame goes around it).
void PlaceTopLevelClient(WndImpl* impl, const QPoint& framePos, const QSize& client);
// Moves the frame to the point, the size kept the way it was given.
void MoveTopLevel(WndImpl* impl, const QPoint& framePos);
bool FrameChanged(WndImpl* impl);
void RefitTopLevel(WndImpl* impl);
void ScheduleRefit(WndImpl* impl, int delayMs);

// Sequence numbers give the order of siblings (creation order, changed by z-order moves);
// tab order and GetWindow follow it.
long long NextSequence();

// The handle table.
WndImpl* Lookup(HWND hwnd);
HWND Register(WndImpl* impl);
void Unregister(HWND hwnd);
WndImpl* FromWidget(const QWidget* w);

// Widget creation by window class (Controls.cpp, TreeList.cpp); null for a plain window.
QWidget* CreateControlWidget(WndImpl* impl, QWidget* parent);
QWidget* CreateTreeWidget(WndImpl* impl, QWidget* parent);
QWidget* CreateListViewWidget(WndImpl* impl, QWidget* parent);
// The height a control really takes for a requested one (a combo box's list hangs below it).
int ControlHeight(WndImpl* impl, int requested);
QString StripMnemonic(const QString& s);

QWidget* WidgetOf(const CWnd* w);
QWidget* WidgetOf(HWND h);

// Conversions shared by the framework's files.
UINT VirtualKeyFromQt(int key, const QString& text);
int QtKeyFromVirtualKey(UINT vk);
UINT KeyStateFlags();

// Message dispatch with the current message kept for Default().
LRESULT Dispatch(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp);

// Fonts and colours (Gdi.cpp).
QFont FontFromHandle(HFONT f);
QColor ToQColor(COLORREF c);
// Text of disabled controls in the system's grey, whatever colour the enabled text has.
void GreyDisabledText(QPalette& p);
COLORREF FromQColor(const QColor& c);
QImage* BitmapImage(HBITMAP b);
QImage IconImage(HICON icon, int cx, int cy);
HICON IconFromImage(const QImage& img);
HBITMAP BitmapFromImage(const QImage& img);
QFont FontFromLogFont(const LOGFONT& lf);
HICON IconFromResource(const tw::res::IconData& data);
// Brush colour of a solid brush (false for others).
bool BrushColor(HBRUSH b, COLORREF& c);

// A DC that draws on a window's backing image.
void BeginWindowDc(CDC* dc, CWnd* wnd, bool paint);

// Cursors: the shape a cursor handle stands for, and setting it on the window that is
// answering WM_SETCURSOR.
int CursorShape(HCURSOR c);
void SetCursorOnTarget(const QCursor& c);

// The dialog font and its base units (Dialog.cpp).
QFont DefaultGuiFont();

}  // namespace tw::detail
