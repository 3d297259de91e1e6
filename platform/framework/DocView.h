/*
 * Ties together a program's data, the windows that show it and the frame around them. A document
 * keeps a list of its views and each view points back to its document, so one change can be passed
 * to the other views with a sender and a hint. A frame keeps the active view and a list of its
 * bars. A template holds the runtime classes of a document, a frame and a view, and a create
 * context takes such links down the window creation calls to CreateView. The links are raw
 * pointers, so an object must be unhooked from the others before it goes.
 */
#pragma once
// Frame, view, document, document template and the bars docked in a frame.
//
// The frame lays its visible control bars along its edges (top and bottom bars across the
// whole width in creation order, then left and right bars between them) and gives the rest
// to the view. Commands are routed view, document, frame, application.

#include "platform/framework/Dialog.h"

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

// Handed through Create or LoadFrame to CreateView. Each member starts as null, so a caller fills
// in what it knows, and both calls also accept no context at all.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  DWORD m_dwStyle = 0;  // CBRS_ALIGN_* and borders
  CSize m_sizeDefault;
  // CDialogBar replaces this with its own rule, so ask for a bar's size through the virtual call
  // and do not read m_sizeDefault directly.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style; }
  // Asks the window and not a stored flag, so there is no second visibility state to keep in step.
  BOOL IsVisible() const { return IsWindowVisible(); }
  CFrameWnd* GetDockingFrame() const;
  void PostNcDestroy() override;
};

// A bar made from a dialog template, docked on one edge of its frame.
class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
  DECLARE_MESSAGE_MAP()
 public:
  CDialogBar();
  ~CDialogBar() override;
  virtual BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
  BOOL PreTranslateMessage(MSG* msg) override;
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  // Empty here, so a bar with no bound controls need not override it.
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  tw::detail::DialogBuild m_build;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Null until a view is made active, so users of GetActiveView must test the result.
  CView* m_pViewActive = nullptr;

  BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
              const RECT& rect = RECT{0, 0, 640, 480}, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
              DWORD exStyle = 0, CCreateContext* context = nullptr);
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;
  void OnSetFocus(CWnd* old) override;
  void PostNcDestroy() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual void RecalcLayout(BOOL notify = TRUE);
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  void ActivateFrame(int cmdShow = -1);
  // Changes only the stored text; nothing in this call touches the window's caption.
  void SetTitle(LPCTSTR title) { m_strTitle = title; }
  CString GetTitle() const { return m_strTitle; }

  // Bars register themselves when they are created in this frame.
  void AddControlBar(CControlBar* bar);
  void RemoveControlBar(CControlBar* bar);

 protected:
  virtual CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  CString m_strTitle;
  // Raw pointers in the order of registration, which the layout depends on. A bar has to leave
  // through RemoveControlBar before it is deleted, or the next walk over the list would use a dead
  // pointer.
  std::vector<CControlBar*> m_bars;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
  DECLARE_MESSAGE_MAP()
 public:
  CView();
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  CFrameWnd* GetParentFrame() const;
  // Pure virtual, so a view class must supply its drawing before it can be created.
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
  void OnPaint() override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void PostNcDestroy() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  // Null while the view is not attached to a document.
  CDocument* m_pDocument = nullptr;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR path);
  virtual BOOL OnSaveDocument(LPCTSTR path);
  virtual void OnCloseDocument();
  virtual void DeleteContents();
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual void SetPathName(LPCTSTR path, BOOL addToMru = TRUE);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetTitle(LPCTSTR title) { m_strTitle = title; }
  const CString& GetTitle() const { return m_strTitle; }
  // Virtual, so a document may work out its state in another way; ask here and do not read
  // m_bModified.
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  // Starts a walk over the views: pass the same POSITION to GetNextView, which moves it on, until
  // it becomes null.
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& pos) const;
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bAutoDelete = TRUE;

 protected:
  CString m_strPathName;
  CString m_strTitle;
  BOOL m_bModified = FALSE;
  CPtrList m_viewList;
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) = 0;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  virtual void CloseAllDocuments(BOOL endSession);
  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;
  // With a path: opens it into the one document (made, with its frame and view, on first use);
  // without: a new empty document. Null when the document refuses.
  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  // Null while no document exists, so a walk over this template's documents yields one at most.
  CDocument* m_pOnlyDoc = nullptr;
};
