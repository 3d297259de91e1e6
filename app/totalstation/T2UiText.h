#pragma once
// A resource text by number for the instrument's windows, or the fallback when the resource
// library has none.

#include "platform/framework/Afx.h"

inline CString T2UiText(UINT id, const wchar_t* fallback) {
  CString t;
  if (id == 0 || !t.LoadString(id) || t.IsEmpty()) t = fallback;
  return t;
}
