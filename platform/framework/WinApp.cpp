// The application object, message boxes, system colours and metrics, cursors and icons, and
// the shell's services.

#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "platform/framework/DocView.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/resources/ResourceLibrary.h"

using namespace tw::detail;

namespace {

// Starts the toolkit, runs the one application object and supplies Win32-style system services on
// top of Qt. AfxWinMain builds the QApplication, takes the object that the CWinApp constructor
// recorded, and calls InitInstance, Run and ExitInstance in that order. Signals reach the same
// object through a pipe and a socket notifier, so a request to end is handled as an ordinary
// event. Message boxes, cursors, icons and bitmaps turn Win32-style arguments into Qt objects,
// with resources looked up in the given module or the current one. The colour table and the input
// panel state each have a mutex of their own.
CWinApp* g_app = nullptr;
// While set, it answers instead of a real box, except once the modal loops are being ended, which
// MessageBox checks first.
tw::MessageBoxHook g_boxHook = nullptr;
// Depth of nested wait cursors. Only the steps 0 to 1 and 1 to 0 touch Qt's override cursor, so
// nested users need a single restore.
int g_waitLevel = 0;

// Guards g_sysColors. It is not recursive: release it before calling anything that reads colours
// through GetSysColor.
std::mutex g_colorMutex;
// The controller's classic colour scheme.
COLORREF g_sysColors[kSysColorCount] = {RGB(200, 200, 200), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
                                        RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                                        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                                        RGB(255, 255, 225), RGB(212, 208, 200), RGB(0, 0, 0)};

// Starts from the palette in force, so roles not set here keep their colours. GetSysColor locks
// for each colour, so the caller must not hold g_colorMutex.
void ApplyPalette() {
  // The cast gives null without an application, and also for one without a user interface. The
  // table then just keeps its colours until InitToolkit applies them.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
  p.setColor(QPalette::Button, ToQColor(GetSysColor(COLOR_BTNFACE)));
  p.setColor(QPalette::WindowText, ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
  p.setColor(QPalette::ButtonText, ToQColor(GetSysColor(COLOR_BTNTEXT)));
  p.setColor(QPalette::Base, ToQColor(GetSysColor(COLOR_WINDOW)));
  p.setColor(QPalette::Text, ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
  p.setColor(QPalette::Highlight, ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
  p.setColor(QPalette::HighlightedText, ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  p.setColor(QPalette::Light, ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
  p.setColor(QPalette::Dark, ToQColor(GetSysColor(COLOR_BTNSHADOW)));
  p.setColor(QPalette::Shadow, ToQColor(GetSysColor(COLOR_3DDKSHADOW)));
  GreyDisabledText(p);
  QApplication::setPalette(p);
}

// May run more than once: the application is made only when missing, while font and palette are
// set each time. MessageBox relies on this to open a box before AfxWinMain has run.
void InitToolkit(int argc, char** argv) {
  if (!QCoreApplication::instance()) {
    // QApplication keeps referring to argc and argv for its whole life, so the copies are static.
    // With argc 0 the result is one argument, "tw", followed by the closing null.
    static int s_argc = 0;
    static std::vector<std::string> s_args;
    static std::vector<char*> s_argv;
    s_args.clear();
    for (int i = 0; i < argc; ++i) s_args.emplace_back(argv[i]);
    if (s_args.empty()) s_args.emplace_back("tw");
    s_argv.clear();
    // Pointers are taken only once every string is in place; a growing s_args could move the
    // strings and leave earlier pointers dangling.
    for (auto& a : s_args) s_argv.push_back(a.data());
    s_argv.push_back(nullptr);
    s_argc = static_cast<int>(s_args.size());
    new QApplication(s_argc, s_argv.data());
  }
  // Finds the instance made above, so here it only resets the number format and creates the
  // dispatcher that takes over posts already waiting.
  EnsureApplication();
  QApplication::setFont(DefaultGuiFont());
  // Hiding the last visible window must not end the event loop; WM_QUIT ends it, by way of
  // DeliverPosted.
  QApplication::setQuitOnLastWindowClosed(false);
  ApplyPalette();
}

CString AppName() {
  if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
  return L"";
}

}  // namespace

namespace tw {
void SetMessageBoxHook(MessageBoxHook hook) { g_boxHook = hook; }
}  // namespace tw

// --- CWinApp ---------------------------------------------------------------------------------------

struct CWinApp::Impl {
  // Owned: the application's destructor deletes them.
  std::vector<CDocTemplate*> templates;
};

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName), m_impl(new Impl) { g_app = this; }

// The templates are deleted while AfxGetApp can still answer. g_app is cleared only when it still
// names this object, so one constructed later stays registered.
CWinApp::~CWinApp() {
  for (CDocTemplate* t : m_impl->templates) delete t;
  delete m_impl;
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

// The close is posted, not sent, so its handlers run from the queue after the caller has returned.
void CWinApp::OnEndSessionRequest() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->PostMessage(WM_CLOSE);
  else PostQuitMessage(0);
}
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::OnIdle(LONG) { return FALSE; }

// The result is the code given to PostQuitMessage, which DeliverPosted hands to
// QCoreApplication::exit.
int CWinApp::Run() {
  EnsureApplication();
  return QApplication::exec();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return msg ? WalkPreTranslateTree(*msg) : FALSE; }

// The first window to answer TRUE consumes the message. The window without WS_CHILD is still
// asked, then the walk stops, so the owner of a dialog does not see the dialog's messages.
BOOL CWinApp::WalkPreTranslateTree(MSG& msg) {
  for (CWnd* w = CWnd::FromHandle(msg.hwnd); w;) {
    if (w->PreTranslateMessage(&msg)) return TRUE;
    if (!(w->GetStyle() & WS_CHILD)) break;
    w = w->GetParent();
  }
  return FALSE;
}

void CWinApp::DoWaitCursor(int n) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (n > 0) {
    // Only the sign of n counts: DoWaitCursor(3) adds one level. Two starts and two ends set the
    // cursor at the first start and restore it at the last end.
    if (g_waitLevel++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (n < 0) {
    // An end without a start is ignored, so it cannot take away an override cursor set by other
    // code.
    if (g_waitLevel > 0 && --g_waitLevel == 0) QApplication::restoreOverrideCursor();
  }
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursor(nullptr, MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }

// Takes ownership, so a template must be added once only and not deleted by the caller.
void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  if (tmpl) m_impl->templates.push_back(tmpl);
}
CDocTemplate* CWinApp::GetFirstDocTemplate() const {
  return m_impl->templates.empty() ? nullptr : m_impl->templates.front();
}
CDocument* CWinApp::OpenDocumentFile(LPCTSTR path) {
  CDocTemplate* t = GetFirstDocTemplate();
  return t ? t->OpenDocumentFile(path) : nullptr;
}
void CWinApp::OnFileNew() {
  if (CDocTemplate* t = GetFirstDocTemplate()) t->OpenDocumentFile(nullptr);
}
void CWinApp::OnFileOpen() {}

CWinApp* AfxGetApp() { return g_app; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return tw::res::CurrentModule(); }
void AfxSetResourceHandle(HINSTANCE module) { tw::res::SetCurrentModule(module); }

// --- ending on a signal -------------------------------------------------------------------------------

namespace {

// Read end first, write end second. A read end of 0 or more also marks the installation as done.
int g_endPipe[2] = {-1, -1};
// Set by the handler, cleared by the user-interface thread when it takes the request up.
std::atomic<int> g_endPending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here: a flag, write(), and for a second signal the default action.
extern "C" void OnEndSignal(int sig) {
  // The first signal finds 0 and goes on to write. One arriving before TakeEndRequest clears the
  // flag finds 1 and is raised again with the default action, which strikes when this handler
  // returns.
  if (g_endPending.exchange(1) != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  // write() may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  const char byte = static_cast<char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &byte, 1);
  errno = savedErrno;
}

void TakeEndRequest() {
  char buffer[16];
  // The read end does not block, so the loop ends when the pipe is empty. Emptying comes before
  // clearing the flag: the other way round, a signal in between could lose its byte and leave the
  // flag set with nothing to wake the notifier.
  while (::read(g_endPipe[0], buffer, sizeof buffer) > 0) {}
  // Cleared before the application is called, so a signal during a long shutdown becomes a new
  // request instead of ending the process.
  g_endPending = 0;
  if (CWinApp* app = AfxGetApp()) app->OnEndSessionRequest();
  else PostQuitMessage(0);
}

}  // namespace

// The pipe and notifier come first and the handlers last, so a handler never writes to a pipe that
// does not exist. A second call answers true and installs nothing.
bool tw::InstallEndSessionSignals() {
  EnsureApplication();
  if (g_endPipe[0] >= 0) return true;
  if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_endPipe[0] = g_endPipe[1] = -1;
    return false;
  }
  // The application is the parent and deletes the notifier. Both must belong to the same thread,
  // so this runs on the user-interface thread.
  auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { TakeEndRequest(); });
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls are resumed where the system allows it, instead of failing with
  // EINTR.
  sa.sa_flags = SA_RESTART;
  bool ok = true;
  for (int sig : kEndSignals) {
    // A signal the program was started to ignore (nohup) stays ignored.
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    // The call stands left of the &&, so the remaining signals are still installed after one has
    // failed.
    ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
  }
  return ok;
}

BOOL AfxWinInit(int argc, char** argv) {
  InitToolkit(argc, argv);
  return TRUE;
}

int AfxWinMain(int argc, char** argv) {
  InitToolkit(argc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  if (argc > 1) {
    // Static because m_lpCmdLine points into its buffer. Only the first argument is passed on.
    static CString cmdLine;
    cmdLine = CString::FromUtf8(argv[1]);
    app->m_strCmdLine = cmdLine;
    app->m_lpCmdLine = cmdLine.GetBuffer();
  }
  tw::InstallEndSessionSignals();
  int code = 0;
  if (app->InitInstance()) { code = app->Run(); }
  // Runs even when InitInstance refused to start.
  const int exitCode = app->ExitInstance();
  // A code from Run other than 0 wins: 2 from Run and 3 from ExitInstance give 2, while 0 and 3
  // give 3.
  return code != 0 ? code : exitCode;
}

// --- message boxes ---------------------------------------------------------------------------------

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
  const CString t = text ? text : L"";
  const CString c = caption ? CString(caption) : AppName();
  // No box may open while the program is ending. A box with only OK is answered IDOK, any other
  // type IDCANCEL, even one without a Cancel button such as MB_YESNO.
  if (tw::detail::EndingModals()) return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  if (g_boxHook) return g_boxHook(t, c, type);
  InitToolkit(0, nullptr);
  // The box opens above the window in front (the owner given, or the dialog open over it) and
  // gives the activation back to it when it closes.
  CWnd* ownerWnd = owner ? CWnd::FromHandle(owner) : nullptr;
  if (ownerWnd) ownerWnd = SafeOwner(ownerWnd);
  // The handle is kept, not the pointer: the owner may be destroyed while the box is open, and the
  // lookup after exec then finds nothing.
  const HWND ownerHandle = ownerWnd ? ownerWnd->m_hWnd : nullptr;
  QMessageBox box(WidgetOf(ownerHandle) ? WidgetOf(ownerHandle)->window() : nullptr);
  box.setWindowTitle(QString::fromStdWString(c.str()));
  box.setText(QString::fromStdWString(t.str()));
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct B {
    QMessageBox::StandardButton q;
    int id;
  };
  std::vector<B> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons all;
  for (const B& b : buttons) all |= b.q;
  box.setStandardButtons(all);
  // MB_YESNO with MB_DEFBUTTON2 picks index 1, the No button; a box with one button stays at 0.
  const std::size_t def = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[def].q);
  const int r = box.exec();
  // The box must be gone before the activation: while it is the active modal widget,
  // ActivateTopLevel would treat the owner as blocked.
  box.hide();
  if (QWidget* back = WidgetOf(ownerHandle); back && back->isVisible()) ActivateTopLevel(back);
  for (const B& b : buttons)
    if (b.q == r) return b.id;
  // Reached when the result matches none of the offered buttons.
  return buttons.size() > 1 ? IDCANCEL : IDOK;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  return MessageBox(main ? main->m_hWnd : nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT) { return AfxMessageBox(tw::res::TextOrMissing(textId).c_str(), type); }

// --- system colours and metrics ---------------------------------------------------------------------

COLORREF GetSysColor(int index) {
  std::lock_guard<std::mutex> lock(g_colorMutex);
  return (index >= 0 && index < kSysColorCount) ? g_sysColors[index] : 0;
}

// Null arrays are accepted only with a count of 0. Indices outside the table are skipped and the
// call still answers TRUE.
BOOL SetSysColors(int count, const int* indices, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!indices || !values))) return FALSE;
  {
    std::lock_guard<std::mutex> lock(g_colorMutex);
    for (int i = 0; i < count; ++i)
      if (indices[i] >= 0 && indices[i] < kSysColorCount) g_sysColors[indices[i]] = values[i];
  }
  // The lock was released at the end of the block above, because ApplyPalette locks the same mutex
  // through GetSysColor.
  ApplyPalette();
  if (CWnd* main = AfxGetMainWnd()) {
    main->SendMessage(WM_SYSCOLORCHANGE);
    main->SendMessageToDescendants(WM_SYSCOLORCHANGE);
    main->Invalidate();
  }
  return TRUE;
}

int GetSystemMetrics(int index) {
  // -1 means the environment has not been read yet, 0 that it gave no usable size. It is read at
  // the first call only.
  static int simW = -1, simH = -1;
  if (simW < 0) {
    simW = simH = 0;
    if (const char* s = std::getenv("TW_SCREEN")) {
      int w = 0, h = 0;
      // Both sides must lie between 160 and 8192: "480x640" is taken, "100x640" is refused as a
      // whole.
      if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w >= 160 && h >= 160 && w <= 8192 && h <= 8192) {
        simW = w;
        simH = h;
      }
    }
  }
  QScreen* screen = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  // The simulated size comes first, then the primary screen, then 640 by 480 when there is
  // neither.
  const QSize size = simW > 0 ? QSize(simW, simH) : screen ? screen->size() : QSize(640, 480);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return size.width();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: return size.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 13;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 26;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

void MessageBeep(UINT) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

// --- cursors and icons -----------------------------------------------------------------------------

namespace tw::detail {
// Reverses LoadCursor. Null and any other value outside the 256 numbers from 0x10000 give the
// arrow.
int CursorShape(HCURSOR c) {
  const auto v = reinterpret_cast<std::uintptr_t>(c);
  return v >= 0x10000 && v < 0x10100 ? static_cast<int>(v - 0x10000) : Qt::ArrowCursor;
}
}  // namespace tw::detail

HCURSOR LoadCursor(HINSTANCE, LPCTSTR name) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (static_cast<int>(reinterpret_cast<std::uintptr_t>(name))) {
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    case 32651: shape = Qt::WhatsThisCursor; break;
    default: break;
  }
  // A cursor handle is only a number, with nothing to free: Qt::WaitCursor is 3, so its handle is
  // 0x10003.
  return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x10000 + shape));
}

HICON LoadIcon(HINSTANCE module, LPCTSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  // These numbers mean the built-in icons only without a module; with one they are looked up like
  // any other. The index is the distance from 32512, so 32515 takes entry 3, the warning.
  if (id >= 32512 && id <= 32516 && !module) {
    static const char* glyphs[] = {"logo,#404080", "error,#C00000", "question,#2060C0", "warning,#E0A000",
                                   "info,#2060C0"};
    tw::res::IconData d;
    d.glyph = true;
    d.glyphSpec = glyphs[id - 32512];
    return IconFromResource(d);
  }
  auto mod = module ? tw::res::Module(module) : tw::res::Current();
  // A module handle that finds no library falls back to the current one.
  if (!mod && module) mod = tw::res::Current();
  const tw::res::IconData* data = mod ? mod->Icon(id) : nullptr;
  return data ? IconFromResource(*data) : nullptr;
}

HBITMAP LoadBitmap(HINSTANCE module, LPCTSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  auto mod = module ? tw::res::Module(module) : tw::res::Current();
  if (!mod && module) mod = tw::res::Current();
  const std::string* bytes = mod ? mod->Bitmap(id) : nullptr;
  if (!bytes) return nullptr;
  QImage img;
  // Data that cannot be read as an image gives null, not an empty bitmap.
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()))) return nullptr;
  return BitmapFromImage(img);
}

HANDLE LoadImage(HINSTANCE module, LPCTSTR name, UINT type, int cx, int cy, UINT) {
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmap(module, name);
    case IMAGE_ICON: {
      HICON icon = LoadIcon(module, name);
      // Both sizes must be positive, or the icon is returned as loaded. The image is drawn before
      // the first icon is destroyed, and the caller gets the new one.
      if (icon && cx > 0 && cy > 0) {
        const QImage img = IconImage(icon, cx, cy);
        DestroyIcon(icon);
        return IconFromImage(img);
      }
      return icon;
    }
    case IMAGE_CURSOR: return LoadCursor(module, name);
    default: return nullptr;
  }
}

// --- shell -----------------------------------------------------------------------------------------

namespace {
std::mutex g_sipMutex;
SIPINFO g_sip;
bool g_sipOn = false;
}  // namespace

BOOL SHFullScreen(HWND hwnd, DWORD state) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return FALSE;
  // A child's handle acts on its top-level window. When both task bar flags are set, hiding wins.
  w = w->window();
  if (state & SHFS_HIDETASKBAR) {
    // The whole window, frame included, covers the screen.
    const QRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (WndImpl* impl = FromWidget(w)) PlaceTopLevel(impl, screen);
    else w->setGeometry(screen);
    // With a simulated screen the window keeps the size just placed instead of filling the real
    // one.
    if (!std::getenv("TW_SCREEN") && w->isVisible()) w->showFullScreen();
  } else if (state & SHFS_SHOWTASKBAR) {
    if (w->isFullScreen()) w->showNormal();
  }
  return TRUE;
}

BOOL SipShowIM(DWORD flags) {
  std::lock_guard<std::mutex> lock(g_sipMutex);
  g_sipOn = (flags & SIPF_ON) != 0;
  return TRUE;
}

BOOL SipGetInfo(SIPINFO* info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> lock(g_sipMutex);
  *info = g_sip;
  // The stored record supplies the rectangles; size and on/off flag are filled in afresh for each
  // call.
  info->cbSize = sizeof(SIPINFO);
  info->fdwFlags = g_sipOn ? SIPF_ON : 0;
  return TRUE;
}

BOOL SipSetDefaultRect(const RECT* rc) {
  if (!rc) return FALSE;
  std::lock_guard<std::mutex> lock(g_sipMutex);
  g_sip.rcSipRect = *rc;
  return TRUE;
}

BOOL SipSetCurrentIM(const CLSID*) { return TRUE; }

BOOL ShellOpen(LPCTSTR path) {
  if (!path || !*path) return FALSE;
  const QString p = QString::fromWCharArray(path);
  // Text containing "://" is taken as an address, anything else as the path of a local file.
  const QUrl url = p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p);
  return QDesktopServices::openUrl(url) ? TRUE : FALSE;
}
