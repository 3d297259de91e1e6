#include "platform/system/LibraryByName.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace tw {

bool LibraryByName::Load(std::string* error) {
  std::call_once(once_, [this] {
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      error_ = std::string("The ") + what_ + " library " + soname_ + " cannot be loaded";
      if (why) error_.append(": ").append(why);
    }
  });
  if (!handle_ && error) *error = error_;
  return handle_ != nullptr;
}

void* LibraryByName::Symbol(const char* name) { return Load() ? dlsym(handle_, name) : nullptr; }

void* LibraryByName::Required(const char* name) {
  void* f = Symbol(name);
  if (!f) {
    if (handle_) std::fprintf(stderr, "%s has no %s\n", soname_, name);
    else std::fprintf(stderr, "%s\n", error_.c_str());
    std::abort();
  }
  return f;
}

}  // namespace tw
