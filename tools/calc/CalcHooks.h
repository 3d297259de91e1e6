#pragma once
// What the calculation library needs of the application: point ids resolved to names, the
// point-name range test, and the error message box with its beep. The library stays free of
// windows and of the job's point store; the application installs its own hooks at start-up.
//
// State: the installed hooks, one set for every thread. Any thread that computes may call
// them, so an application's hooks must be safe to call from any thread (a message box is
// posted to the user-interface thread, never shown from a worker).

#include "platform/framework/values/CString.h"

class CalcAppHooks {
 public:
  virtual ~CalcAppHooks() = default;
  // The name of the point the id stands for; false when the id resolves to no point.
  virtual bool PointIdName(long id, CString& name);
  // 1 when name lies in the range first..last by the job's point-name rules.
  virtual int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last);
  // Shows text in a message box with the error icon (the beep has already sounded).
  virtual void ErrorBox(const CString& text);
  // The system's error beep.
  virtual void ErrorBeep();
};

// Installs the application's hooks; null restores the defaults (no points, no windows).
void calc_setAppHooks(CalcAppHooks* hooks);
CalcAppHooks& calc_appHooks();

// The library's only user-interface operations.
int err_box(CString title, CString message, CString detail);
void beep();
int proc_box(int value, const void* anything);
