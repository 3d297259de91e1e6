#pragma once
// Command targets and their message tables.
//
// Standard window messages reach a window through its virtual handlers (OnPaint, OnTimer,
// OnLButtonDown, ...); a class overrides the ones it needs. Commands, control notifications,
// WM_NOTIFY codes, user messages and registered messages are found in a short table per class,
// searched from the most derived class to its bases:
//
//   class CStakeBar : public CDialogBar {
//     DECLARE_MESSAGE_MAP()
//     void OnMeasure();
//     LRESULT OnT2(WPARAM, LPARAM);
//   };
//   BEGIN_MESSAGE_MAP(CStakeBar, CDialogBar)
//     ON_COMMAND(2042, OnMeasure)
//     ON_REGISTERED_MESSAGE(WM_T2_MESSAGE, OnT2)
//   END_MESSAGE_MAP()
//
// Handlers are named without their class (OnMeasure, not &CStakeBar::OnMeasure). The
// ON_WM_xxx() entries of the standard messages may stand in a table; they add nothing,
// the virtual handler is what runs.

#include "platform/framework/values/Values.h"
#include "platform/framework/values/WinMessages.h"
#include "platform/framework/values/WinStyles.h"

class CCmdTarget;
class CCmdUI;

namespace tw {

enum class MsgKind : unsigned char {
  End,
  Message,           // a window message by number: LRESULT (WPARAM, LPARAM)
  Registered,        // a registered message held in a variable: LRESULT (WPARAM, LPARAM)
  Command,           // WM_COMMAND id (menu, accelerator, or BN_CLICKED of a button): void ()
  CommandRange,      // void (UINT id)
  UpdateUI,          // void (CCmdUI*)
  UpdateUIRange,     // void (CCmdUI*)
  Control,           // WM_COMMAND notification code from control id: void ()
  ControlRange,      // void (UINT id)
  ControlReflect,    // the control's own notification: void ()
  ControlReflectEx,  // BOOL (): FALSE lets the parent see it too
  Notify,            // WM_NOTIFY code from control id: void (NMHDR*, LRESULT*)
  NotifyRange,       // void (UINT id, NMHDR*, LRESULT*)
  NotifyReflect,     // void (NMHDR*, LRESULT*)
  NotifyReflectEx    // BOOL (NMHDR*, LRESULT*)
};

// Runs one table entry; for the Ex kinds 'handled' takes the handler's answer.
using MsgInvoker = LRESULT (*)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam, bool& handled);

struct MessageEntry {
  MsgKind kind = MsgKind::End;
  UINT message = 0;                  // window message or notification code
  const UINT* registered = nullptr;  // for Registered: the variable holding the id
  UINT idFirst = 0;
  UINT idLast = 0;
  MsgInvoker invoke = nullptr;
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageEntry* entries;
};

template <class C, void (C::*F)()>
LRESULT CallVoid(CCmdTarget* t, UINT, WPARAM, LPARAM, bool&) {
  (static_cast<C*>(t)->*F)();
  return 0;
}
template <class C, void (C::*F)(UINT)>
LRESULT CallId(CCmdTarget* t, UINT id, WPARAM, LPARAM, bool&) {
  (static_cast<C*>(t)->*F)(id);
  return 0;
}
template <class C, BOOL (C::*F)()>
LRESULT CallBool(CCmdTarget* t, UINT, WPARAM, LPARAM, bool& handled) {
  handled = (static_cast<C*>(t)->*F)() != 0;
  return 0;
}
template <class C, void (C::*F)(CCmdUI*)>
LRESULT CallUpdate(CCmdTarget* t, UINT, WPARAM, LPARAM lp, bool&) {
  (static_cast<C*>(t)->*F)(reinterpret_cast<CCmdUI*>(lp));
  return 0;
}
template <class C, LRESULT (C::*F)(WPARAM, LPARAM)>
LRESULT CallMessage(CCmdTarget* t, UINT, WPARAM wp, LPARAM lp, bool&) {
  return (static_cast<C*>(t)->*F)(wp, lp);
}
// Notifications: lParam is the NMHDR, wParam the LRESULT* that receives the answer.
template <class C, void (C::*F)(NMHDR*, LRESULT*)>
LRESULT CallNotify(CCmdTarget* t, UINT, WPARAM wp, LPARAM lp, bool&) {
  (static_cast<C*>(t)->*F)(reinterpret_cast<NMHDR*>(lp), reinterpret_cast<LRESULT*>(wp));
  return 0;
}
template <class C, void (C::*F)(UINT, NMHDR*, LRESULT*)>
LRESULT CallNotifyId(CCmdTarget* t, UINT id, WPARAM wp, LPARAM lp, bool&) {
  (static_cast<C*>(t)->*F)(id, reinterpret_cast<NMHDR*>(lp), reinterpret_cast<LRESULT*>(wp));
  return 0;
}
template <class C, BOOL (C::*F)(NMHDR*, LRESULT*)>
LRESULT CallNotifyBool(CCmdTarget* t, UINT, WPARAM wp, LPARAM lp, bool& handled) {
  handled = (static_cast<C*>(t)->*F)(reinterpret_cast<NMHDR*>(lp), reinterpret_cast<LRESULT*>(wp)) != 0;
  return 0;
}

}  // namespace tw

// Codes of OnCmdMsg besides the control notification codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Looks nID/nCode up in the message tables and runs the handler. nCode is CN_COMMAND,
  // CN_UPDATE_COMMAND_UI (pExtra is the CCmdUI) or a control notification code. Frames route
  // further (view, document, application).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  virtual const tw::MessageMap* GetMessageMap() const;
  static const tw::MessageMap* GetThisMessageMap();

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Finds the first table entry of these kinds for the message/code and id, walking to the
  // base tables; null when none.
  const tw::MessageEntry* FindEntry(std::initializer_list<tw::MsgKind> kinds, UINT message, UINT id) const;
};

// The state of one command for its update handler (enable, check, text).
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  CString m_strText;
  BOOL m_bTextChanged = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE) {
    m_bEnabled = on;
    m_bEnableChanged = TRUE;
  }
  virtual void SetCheck(int check = 1) { m_nCheck = check; }
  virtual void SetRadio(BOOL on = TRUE) { m_nCheck = on ? 1 : 0; }
  virtual void SetText(LPCTSTR text) {
    m_strText = text;
    m_bTextChanged = TRUE;
  }
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Runs the update handler of the command in the target; FALSE when it has none.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const tw::MessageMap* GetThisMessageMap(); \
  const tw::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const tw::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const tw::MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                        \
    using TheBaseClass = baseClass;                                                     \
    static const tw::MessageEntry entries[] = {
#define END_MESSAGE_MAP()                                                     \
  tw::MessageEntry {}                                                         \
  }                                                                           \
  ;                                                                           \
  static const tw::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                                \
  }

#define TW_MEMBER(type, fn) static_cast<type>(&ThisClass::fn)

#define ON_COMMAND(id, fn)                \
  tw::MessageEntry{tw::MsgKind::Command,  \
                   WM_COMMAND,            \
                   nullptr,               \
                   static_cast<UINT>(id), \
                   static_cast<UINT>(id), \
                   &tw::CallVoid<ThisClass, TW_MEMBER(void (ThisClass::*)(), fn)>},
#define ON_COMMAND_RANGE(first, last, fn)     \
  tw::MessageEntry{tw::MsgKind::CommandRange, \
                   WM_COMMAND,                \
                   nullptr,                   \
                   static_cast<UINT>(first),  \
                   static_cast<UINT>(last),   \
                   &tw::CallId<ThisClass, TW_MEMBER(void (ThisClass::*)(UINT), fn)>},
#define ON_UPDATE_COMMAND_UI(id, fn)      \
  tw::MessageEntry{tw::MsgKind::UpdateUI, \
                   WM_COMMAND,            \
                   nullptr,               \
                   static_cast<UINT>(id), \
                   static_cast<UINT>(id), \
                   &tw::CallUpdate<ThisClass, TW_MEMBER(void (ThisClass::*)(CCmdUI*), fn)>},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) \
  tw::MessageEntry{tw::MsgKind::UpdateUIRange,      \
                   WM_COMMAND,                      \
                   nullptr,                         \
                   static_cast<UINT>(first),        \
                   static_cast<UINT>(last),         \
                   &tw::CallUpdate<ThisClass, TW_MEMBER(void (ThisClass::*)(CCmdUI*), fn)>},
#define ON_MESSAGE(msg, fn)                \
  tw::MessageEntry{tw::MsgKind::Message,   \
                   static_cast<UINT>(msg), \
                   nullptr,                \
                   0,                      \
                   0,                      \
                   &tw::CallMessage<ThisClass, TW_MEMBER(LRESULT (ThisClass::*)(WPARAM, LPARAM), fn)>},
#define ON_REGISTERED_MESSAGE(var, fn)      \
  tw::MessageEntry{tw::MsgKind::Registered, \
                   0,                       \
                   &(var),                  \
                   0,                       \
                   0,                       \
                   &tw::CallMessage<ThisClass, TW_MEMBER(LRESULT (ThisClass::*)(WPARAM, LPARAM), fn)>},
#define ON_CONTROL(code, id, fn)                               \
  tw::MessageEntry{                                            \
      tw::MsgKind::Control,  static_cast<UINT>(code), nullptr, \
      static_cast<UINT>(id), static_cast<UINT>(id),   &tw::CallVoid<ThisClass, TW_MEMBER(void (ThisClass::*)(), fn)>},
#define ON_CONTROL_RANGE(code, first, last, fn) \
  tw::MessageEntry{tw::MsgKind::ControlRange,   \
                   static_cast<UINT>(code),     \
                   nullptr,                     \
                   static_cast<UINT>(first),    \
                   static_cast<UINT>(last),     \
                   &tw::CallId<ThisClass, TW_MEMBER(void (ThisClass::*)(UINT), fn)>},
#define ON_CONTROL_REFLECT(code, fn)            \
  tw::MessageEntry{tw::MsgKind::ControlReflect, \
                   static_cast<UINT>(code),     \
                   nullptr,                     \
                   0,                           \
                   0,                           \
                   &tw::CallVoid<ThisClass, TW_MEMBER(void (ThisClass::*)(), fn)>},
#define ON_CONTROL_REFLECT_EX(code, fn)           \
  tw::MessageEntry{tw::MsgKind::ControlReflectEx, \
                   static_cast<UINT>(code),       \
                   nullptr,                       \
                   0,                             \
                   0,                             \
                   &tw::CallBool<ThisClass, TW_MEMBER(BOOL (ThisClass::*)(), fn)>},
#define ON_NOTIFY(code, id, fn)             \
  tw::MessageEntry{tw::MsgKind::Notify,     \
                   static_cast<UINT>(code), \
                   nullptr,                 \
                   static_cast<UINT>(id),   \
                   static_cast<UINT>(id),   \
                   &tw::CallNotify<ThisClass, TW_MEMBER(void (ThisClass::*)(NMHDR*, LRESULT*), fn)>},
#define ON_NOTIFY_RANGE(code, first, last, fn) \
  tw::MessageEntry{tw::MsgKind::NotifyRange,   \
                   static_cast<UINT>(code),    \
                   nullptr,                    \
                   static_cast<UINT>(first),   \
                   static_cast<UINT>(last),    \
                   &tw::CallNotifyId<ThisClass, TW_MEMBER(void (ThisClass::*)(UINT, NMHDR*, LRESULT*), fn)>},
#define ON_NOTIFY_REFLECT(code, fn)            \
  tw::MessageEntry{tw::MsgKind::NotifyReflect, \
                   static_cast<UINT>(code),    \
                   nullptr,                    \
                   0,                          \
                   0,                          \
                   &tw::CallNotify<ThisClass, TW_MEMBER(void (ThisClass::*)(NMHDR*, LRESULT*), fn)>},
#define ON_NOTIFY_REFLECT_EX(code, fn)           \
  tw::MessageEntry{tw::MsgKind::NotifyReflectEx, \
                   static_cast<UINT>(code),      \
                   nullptr,                      \
                   0,                            \
                   0,                            \
                   &tw::CallNotifyBool<ThisClass, TW_MEMBER(BOOL (ThisClass::*)(NMHDR*, LRESULT*), fn)>},

#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)

// Standard messages go to the virtual handlers; their table entries are accepted and empty.
#define ON_WM_CREATE()
#define ON_WM_DESTROY()
#define ON_WM_PAINT()
#define ON_WM_ERASEBKGND()
#define ON_WM_SIZE()
#define ON_WM_MOVE()
#define ON_WM_TIMER()
#define ON_WM_CLOSE()
#define ON_WM_SETFOCUS()
#define ON_WM_KILLFOCUS()
#define ON_WM_ACTIVATE()
#define ON_WM_SHOWWINDOW()
#define ON_WM_ENABLE()
#define ON_WM_LBUTTONDOWN()
#define ON_WM_LBUTTONUP()
#define ON_WM_LBUTTONDBLCLK()
#define ON_WM_RBUTTONDOWN()
#define ON_WM_RBUTTONUP()
#define ON_WM_MBUTTONDOWN()
#define ON_WM_MBUTTONUP()
#define ON_WM_MOUSEMOVE()
#define ON_WM_MOUSEWHEEL()
#define ON_WM_KEYDOWN()
#define ON_WM_KEYUP()
#define ON_WM_CHAR()
#define ON_WM_SYSKEYDOWN()
#define ON_WM_HOTKEY()
#define ON_WM_SETCURSOR()
#define ON_WM_CTLCOLOR()
#define ON_WM_CTLCOLOR_REFLECT()
#define ON_WM_HSCROLL()
#define ON_WM_VSCROLL()
#define ON_WM_GETDLGCODE()
#define ON_WM_DRAWITEM()
#define ON_WM_SETTINGCHANGE()
#define ON_WM_WININICHANGE()
#define ON_WM_CAPTURECHANGED()
#define ON_WM_NCDESTROY()
#define ON_WM_MOVE_SIZE()
