/*
 * Keeps the pointer through which the library reaches the application, with do-nothing defaults so
 * calls work before anything is installed. err_box and beep go through it.
 */
#include "tools/calc/CalcHooks.h"

#include <atomic>

bool CalcAppHooks::PointIdName(long, CString&) { return false; }
int CalcAppHooks::NameIsInList(const wchar_t*, const wchar_t*, const wchar_t*) { return 0; }
void CalcAppHooks::ErrorBox(const CString&) {}
void CalcAppHooks::ErrorBeep() {}

namespace {
CalcAppHooks g_defaultHooks;
std::atomic<CalcAppHooks*> g_hooks{&g_defaultHooks};
}  // namespace

// Only the pointer is stored, so the installed object must outlive its use.
void calc_setAppHooks(CalcAppHooks* hooks) { g_hooks.store(hooks ? hooks : &g_defaultHooks); }

CalcAppHooks& calc_appHooks() { return *g_hooks.load(); }

int err_box(CString title, CString message, CString detail) {
  if (title.IsEmpty() && message.IsEmpty() && detail.IsEmpty()) return 0;
  CString text = title;
  // Line breaks follow only non-empty parts.
  if (!title.IsEmpty()) text += L"\n";
  text += message;
  if (!message.IsEmpty()) text += L"\n";
  text += detail;
  beep();
  calc_appHooks().ErrorBox(text);
  return 1;
}

void beep() { calc_appHooks().ErrorBeep(); }

int proc_box(int value, const void*) { return value; }
