#pragma once
// Starting the application framework in a test program or a demo: the framework once, and the
// default resource library made current unless one already is.

#include <string>

#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"

namespace tw::testing {

// False, with the reason in error, when the resource library cannot be loaded.
inline bool StartFramework(std::string* error = nullptr) {
  AfxWinInit();
  if (tw::res::CurrentModule()) return true;
  HINSTANCE h = tw::res::LoadDefaultModule(error);
  if (!h) return false;
  AfxSetResourceHandle(h);
  return true;
}

}  // namespace tw::testing
