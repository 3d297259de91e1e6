// Frame, view, document, document template and docked bars.

#include "platform/framework/DocView.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

using namespace tw::detail;

// --- bars ------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) { return m_sizeDefault; }

// The search starts at the parent and climbs, so with nested frames the nearest one is returned; a
// bar with no frame above it gives nullptr.
CFrameWnd* CControlBar::GetDockingFrame() const {
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
  return nullptr;
}

// Takes the bar out of the main frame's list once its window is gone, so that RecalcLayout does
// not walk over a pointer to a bar that may be freed next. Unlike frames and views, a bar is not
// deleted here: its owner keeps the object.
void CControlBar::PostNcDestroy() {
  if (CFrameWnd* f = static_cast<CFrameWnd*>(AfxGetMainWnd())) {
    if (f->IsKindOf(RUNTIME_CLASS(CFrameWnd))) f->RemoveControlBar(this);
  }
}

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
END_MESSAGE_MAP()

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() {
  // The window goes first, while the object and its template controls still exist; only then does
  // Release give up what BuildDialog left in m_build.
  if (m_hWnd) DestroyWindow();
  m_build.Release();
}

// Builds the bar as a hidden child, fills its controls through UpdateData(FALSE), and only then
// registers and shows it, so the controls hold their values when the bar first appears. Returns
// FALSE without a parent or when the template cannot be built.
BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
  if (!parent) return FALSE;
  m_dwStyle = style & (CBRS_ALIGN_ANY | 0x0F00);
  // Popup and caption styles are stripped because the bar lives inside its parent. WS_VISIBLE is
  // stripped too: showing is left to the end of this method, which tests the caller's style
  // instead.
  if (!BuildDialog(this, templateId, parent, WS_CHILD, WS_POPUP | WS_CAPTION | WS_VISIBLE, id, m_build)) return FALSE;
  // The template's size becomes the fixed size that CalcFixedLayout reports to the frame's layout.
  m_sizeDefault = m_build.size;
  UpdateData(FALSE);
  if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) static_cast<CFrameWnd*>(parent)->AddControlBar(this);
  if (style & WS_VISIBLE) {
    ShowWindow(SW_SHOWNA);
    // RecalcLayout skips bars that are not visible, so the layout has to run after ShowWindow for
    // this bar to get its place.
    if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) static_cast<CFrameWnd*>(parent)->RecalcLayout();
  }
  return TRUE;
}

BOOL CDialogBar::PreTranslateMessage(MSG* msg) {
  // Only keyboard messages are offered to DialogNavigate, which gives the bar the Tab, Enter and
  // Escape handling of a dialog. Whatever it does not consume goes on to the base class.
  if (msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && DialogNavigate(this, msg)) return TRUE;
  return CControlBar::PreTranslateMessage(msg);
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL) { return m_sizeDefault; }

BOOL CDialogBar::UpdateData(BOOL saveAndValidate) {
  // CDataExchange::Fail never returns normally; an exception that leaves DoDataExchange ends the
  // exchange here and becomes FALSE. Members exchanged before the failure keep their new values.
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (...) { return FALSE; }
  return TRUE;
}

// --- CFrameWnd -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() {
  // Covers a frame deleted without passing through PostNcDestroy, so the application does not keep
  // a dangling main window pointer.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCTSTR,
                       DWORD exStyle, CCreateContext* context) {
  m_strTitle = title ? title : L"";
  return CreateEx(exStyle, className ? className : L"TwFrame", title, style, rect, parent, 0, context);
}

// Creates the frame hidden at full screen size, with the title from the string resource of the
// same id, or else the application's name, or else an empty title. The view is made during this
// call, since Create hands the context on to OnCreate; InitialUpdateFrame shows the frame later.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  if (!title.LoadString(resourceId)) title = AfxGetApp() && AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : L"";
  const RECT rc{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!Create(nullptr, title, style & ~WS_VISIBLE, rc, parent, nullptr, 0, context)) return FALSE;
  if (HICON icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(resourceId))) {
    // The frame is not on the screen yet, and its icon is only the window manager's: it is
    // drawn once the frame has shown, unless another icon was set meanwhile.
    m_impl->icon = icon;
    if (QWidget* w = WidgetOf(this))
      QTimer::singleShot(0, w, [w, icon] {
        WndImpl* impl = FromWidget(w);
        if (impl && impl->wnd && impl->icon == icon && !w->testAttribute(Qt::WA_SetWindowIcon))
          impl->wnd->SetIcon(icon, TRUE);
      });
  }
  return TRUE;
}

// Returning -1 makes window creation fail, so a frame whose view cannot be made is not left half
// built: LoadFrame then returns FALSE and CreateNewFrame nullptr.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  if (context && context->m_pNewViewClass) {
    if (!CreateView(context)) return -1;
  }
  return 0;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* o = context->m_pNewViewClass->CreateObject();
  // The runtime class may name something that is not a view; such an object is deleted, and a null
  // result from CreateObject takes the same path harmlessly.
  auto* view = dynamic_cast<CView*>(o);
  if (!view) {
    delete o;
    return nullptr;
  }
  CRect rc;
  GetClientRect(&rc);
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, id, context)) return nullptr;
  // The first view created becomes the active one; later views do not displace it.
  if (!m_pViewActive) m_pViewActive = view;
  return view;
}

void CFrameWnd::AddControlBar(CControlBar* bar) {
  // Each bar is listed once, since a duplicate would take its strip out of the client area twice.
  // ShowControlBar relies on this and adds its bar on every call.
  if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end()) m_bars.push_back(bar);
}
void CFrameWnd::RemoveControlBar(CControlBar* bar) {
  m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}

// Each visible bar cuts its strip off the remaining rectangle, and the pane gets what is left. In
// an 800x600 client area, a top bar 30 high, a bottom bar 20 high and a left bar 100 wide put the
// left bar at (0,30) with size 100x550 and the pane at (100,30) with size 700x550. Bars on the
// same side stack inwards in list order.
void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  CRect rc;
  GetClientRect(&rc);
  // Top and bottom bars span the width; left and right bars fill the height between them.
  for (CControlBar* bar : m_bars) {
    if (!bar->m_hWnd || !bar->IsWindowVisible()) continue;
    const DWORD al = bar->m_dwStyle & CBRS_ALIGN_ANY;
    const CSize sz = bar->CalcFixedLayout(TRUE, al == CBRS_ALIGN_TOP || al == CBRS_ALIGN_BOTTOM);
    if (al == CBRS_ALIGN_TOP) {
      bar->MoveWindow(rc.left, rc.top, rc.Width(), sz.cy);
      rc.top += sz.cy;
    } else if (al == CBRS_ALIGN_BOTTOM) {
      bar->MoveWindow(rc.left, rc.bottom - sz.cy, rc.Width(), sz.cy);
      rc.bottom -= sz.cy;
    }
  }
  // A second pass is needed because side bars take their height from what all top and bottom bars
  // have left, whatever the order in the list.
  for (CControlBar* bar : m_bars) {
    if (!bar->m_hWnd || !bar->IsWindowVisible()) continue;
    const DWORD al = bar->m_dwStyle & CBRS_ALIGN_ANY;
    const CSize sz = bar->CalcFixedLayout(TRUE, FALSE);
    if (al == CBRS_ALIGN_LEFT) {
      bar->MoveWindow(rc.left, rc.top, sz.cx, rc.Height());
      rc.left += sz.cx;
    } else if (al == CBRS_ALIGN_RIGHT) {
      bar->MoveWindow(rc.right - sz.cx, rc.top, sz.cx, rc.Height());
      rc.right -= sz.cx;
    }
  }
  if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))) {
    // Bars can use up more than the client area, which would make the remaining width or height
    // negative; it is clamped to 0.
    pane->MoveWindow(rc.left, rc.top, std::max(0, static_cast<int>(rc.Width())),
                     std::max(0, static_cast<int>(rc.Height())));
  }
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
  if (!bar || !bar->m_hWnd) return;
  AddControlBar(bar);
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

void CFrameWnd::OnClose() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Documents are closed while the frame and its views still exist. Closing a frame that is not
    // the main window leaves the documents alone.
    if (CDocTemplate* t = app->GetFirstDocTemplate()) t->CloseAllDocuments(FALSE);
  }
  // Destroying the window leads to PostNcDestroy, which deletes this object, so no member may be
  // touched after this call.
  DestroyWindow();
}

void CFrameWnd::OnSetFocus(CWnd* old) {
  // The frame passes the focus on to its active view, so that keyboard input reaches the view when
  // the frame is activated.
  if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
  else CWnd::OnSetFocus(old);
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The pointer is cleared before the quit message is posted and the object deleted, so code
    // that runs later finds no main window instead of a freed one.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  // Frames are made on the heap by their template or the program and go with their window.
  delete this;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // Commands travel from the active view (which tries its document after itself) to the frame and
  // then to the application. The first handler that returns TRUE ends the search.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (old == view) return;
  // The new view is stored before either notification, so both handlers already see it as the
  // frame's active view. The old view is told first.
  m_pViewActive = view;
  if (notify && old) old->OnActivateView(FALSE, view, old);
  if (notify && view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  CView* view = m_pViewActive;
  if (!view) {
    if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)); pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
      view = static_cast<CView*>(pane);
  }
  if (view) {
    // CreateView has usually set this view as active already, and SetActiveView returns early when
    // nothing changes. Clearing the field first makes the activation go through, with no old view
    // to notify.
    m_pViewActive = nullptr;
    SetActiveView(view);
    view->OnInitialUpdate();
  }
  (void)doc;
  // The layout runs after the view's initial update and before the frame is shown, so the window
  // appears with its bars and pane in place.
  RecalcLayout();
  if (makeVisible) ActivateFrame();
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  // The first frame shown goes on the screen before its child windows are shown: the toolkit
  // connects its accessibility bridge to the session bus when the first child window shows,
  // and without a session bus that waits for dbus-launch. The children are shown again at
  // once, before anything is painted. (No frame looks at its children while it is shown.)
  static bool firstFrameShown = false;
  std::vector<QPointer<QWidget>> children;
  QWidget* w = WidgetOf(this);
  if (!firstFrameShown && w && w->isWindow() && !w->isVisible()) {
    firstFrameShown = true;
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      // Children that were explicitly hidden are left out, so the loop after ShowWindow does not
      // reveal them. QPointer turns null if a child is destroyed while the frame is being shown.
      if (child && !child->isWindow() && !child->isHidden()) {
        children.emplace_back(child);
        child->setVisible(false);
      }
    }
  }
  ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
  for (const QPointer<QWidget>& child : children)
    if (child) child->setVisible(true);
  BringWindowToTop();
}

// --- CView -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()

CView::CView() = default;
CView::~CView() {
  // RemoveView ignores a view that is no longer listed. After PostNcDestroy or the document's
  // destructor the pointer is null and this is skipped.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // The view joins its document while its window is being created, so m_pDocument is set before
  // OnInitialUpdate runs.
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  if (QWidget* w = WidgetOf(this)) w->setFocusPolicy(Qt::ClickFocus);
  return 0;
}

CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
  return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

void CView::PostNcDestroy() {
  // The document forgets the view before the object is deleted; clearing the pointer then keeps
  // the destructor from removing it a second time.
  if (m_pDocument) m_pDocument->RemoveView(this);
  m_pDocument = nullptr;
  delete this;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- CDocument -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;
CDocument::~CDocument() {
  // Views may outlive their document. Their back pointers are cleared so that their destructors
  // and command routing do not reach into a deleted object.
  for (POSITION p = m_viewList.GetHeadPosition(); p;) static_cast<CView*>(m_viewList.GetNext(p))->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}
// The base version reads nothing: it empties the document and marks it unmodified, and a derived
// class loads the data. The path is stored by the template, through SetPathName, only after this
// returns TRUE.
BOOL CDocument::OnOpenDocument(LPCTSTR) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}
BOOL CDocument::OnSaveDocument(LPCTSTR) {
  SetModifiedFlag(FALSE);
  return TRUE;
}
void CDocument::OnCloseDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
}
void CDocument::DeleteContents() {}
BOOL CDocument::SaveModified() { return TRUE; }
BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }
void CDocument::SetPathName(LPCTSTR path, BOOL) {
  m_strPathName = path ? path : L"";
  // The later of the two separators wins, and the title is what follows it: for "C:\data\a.txt"
  // the last one is at 7, so Mid(8) gives "a.txt". Without a separator both searches give -1, and
  // Mid(0) keeps the whole string.
  const int slash = std::max(m_strPathName.ReverseFind(L'\\'), m_strPathName.ReverseFind(L'/'));
  SetTitle(m_strPathName.Mid(slash + 1));
}
void CDocument::AddView(CView* view) {
  // A view already in the list is not added again, so UpdateAllViews calls each view once.
  if (!view || m_viewList.Find(view)) return;
  m_viewList.AddTail(view);
  view->m_pDocument = this;
}
void CDocument::RemoveView(CView* view) {
  if (POSITION p = m_viewList.Find(view)) m_viewList.RemoveAt(p);
}
POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
CView* CDocument::GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  for (POSITION p = m_viewList.GetHeadPosition(); p;) {
    // GetNext moves the position on before OnUpdate is called, so a view may remove itself from
    // the list in its handler. The sender is skipped; a null sender updates every view.
    CView* v = static_cast<CView*>(m_viewList.GetNext(p));
    if (v != sender) v->OnUpdate(sender, hint, hintObject);
  }
}

// --- templates -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocument* CDocTemplate::CreateNewDocument() {
  CObject* o = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
  auto* doc = dynamic_cast<CDocument*>(o);
  if (!doc) {
    delete o;
    return nullptr;
  }
  // The back link is set here, before the frame and view are created, so they can already reach
  // the template through the document.
  doc->m_pDocTemplate = this;
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
  CObject* o = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto* frame = dynamic_cast<CFrameWnd*>(o);
  if (!frame) {
    delete o;
    return nullptr;
  }
  // The context lives on this stack frame. OnCreate of the frame and of the view read it during
  // LoadFrame; nothing may keep a pointer to it afterwards.
  CCreateContext context;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context))
    return nullptr;  // deleted by PostNcDestroy
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  if (frame) frame->InitialUpdateFrame(doc, makeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  for (POSITION p = GetFirstDocPosition(); p;) {
    if (CDocument* d = GetNextDoc(p)) d->OnCloseDocument();
  }
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

// The template owns its document. Deleting it also detaches any views still listed.
CSingleDocTemplate::~CSingleDocTemplate() { delete m_pOnlyDoc; }

// The first call creates document, frame and view; later calls load into the same document and
// only refresh its views. A null or empty path means a new document. Returns nullptr when creation
// or loading fails, or when SaveModified refuses to let the present contents go.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (!doc) {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    m_pOnlyDoc = doc;
    created = true;
    frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
      // The frame has already been disposed of, so only the document is left to delete. The
      // pointer is reset so that the next call starts afresh.
      delete doc;
      m_pOnlyDoc = nullptr;
      return nullptr;
    }
    CWinApp* app = AfxGetApp();
    // The frame becomes the main window before the document is loaded, so code called while
    // loading can already find it. An existing main window is kept.
    if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  } else {
    POSITION p = doc->GetFirstViewPosition();
    CView* v = p ? doc->GetNextView(p) : nullptr;
    frame = v ? v->GetParentFrame() : nullptr;
    if (!doc->SaveModified()) return nullptr;
  }
  const BOOL ok = (path && *path) ? doc->OnOpenDocument(path) : doc->OnNewDocument();
  if (!ok) {
    // A document that cannot open stays as it was: a fresh one is emptied again.
    if (created) doc->OnNewDocument();
    return nullptr;
  }
  // The path and title change only after a successful load, so after a failed one the document
  // keeps its earlier name.
  if (path && *path) doc->SetPathName(path);
  if (created) InitialUpdateFrame(frame, doc, makeVisible);
  else doc->UpdateAllViews(nullptr);
  return doc;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // There is at most one document, so any non-null value serves as its position. It is a marker,
  // not an address, and must not be dereferenced.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<std::intptr_t>(1)) : nullptr;
}
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  // Clearing the position ends the caller's loop after this one document.
  pos = nullptr;
  return m_pOnlyDoc;
}
