#pragma once
// Small helpers of the converter's tests and demos: a numbered text, and the geoid list's
// "no geoid" entry as the job system takes it.

#include <string>

#include "platform/framework/values/CString.h"

inline CString Text(UINT id) {
  CString t;
  t.LoadString(id);
  return t;
}

inline std::string NoGeoid() {
  CString t = Text(27030);
  std::string out;
  for (int i = 0; i < t.GetLength(); ++i) out += static_cast<char>(t[i]);
  return out;
}
