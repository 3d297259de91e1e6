#pragma once
// A system library loaded by its shared-object name when it is first needed (dlopen), not when
// the program starts: libraries that only later screens and features use (the coordinate
// systems, pictures, sound, Bluetooth, the secrets' cipher) cost the first window their
// loading and linking otherwise. A feature asks Load() before it starts and tells the user the
// reason when the library is missing; the functions of the library are then defined by the
// module that uses it, each forwarding to the library's function of that name
// (TW_FORWARD_TO_LIBRARY), so that the callers and the compiler see the library's own header.
// A user makes its object once and never destroys it: static objects may still call the
// library while the program ends.

#include <mutex>
#include <string>

namespace tw {

class LibraryByName {
 public:
  // soname: the shared-object name ("libtiff.so.6"); what: what it is, for the messages
  // ("picture (TIFF)").
  constexpr LibraryByName(const char* soname, const char* what) : soname_(soname), what_(what) {}
  LibraryByName(const LibraryByName&) = delete;
  LibraryByName& operator=(const LibraryByName&) = delete;

  // Loads the library once (later calls give the first answer); false with the reason, a
  // sentence for the user, when it cannot be loaded.
  bool Load(std::string* error = nullptr);
  // The library's symbol of that name; nullptr without the library or the symbol.
  void* Symbol(const char* name);
  // The same for a forwarding function: a feature has checked Load() before it calls one, so a
  // missing library or function here is a broken installation, and the program ends with the
  // reason on the standard error.
  void* Required(const char* name);
  const char* Soname() const { return soname_; }

 private:
  const char* soname_;
  const char* what_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tw

// Defines `tw::LibraryByName& accessor()`: the library's one object, made at the first call and
// never destroyed.
#define TW_LIBRARY_BY_NAME(accessor, soname, what)                 \
  tw::LibraryByName& accessor() {                                  \
    static auto* tw_library = new tw::LibraryByName(soname, what); \
    return *tw_library;                                            \
  }

// Defines the library function name (declared by the library's header) as a call of the
// library's own function of that name, found once.
#define TW_FORWARD_TO_LIBRARY(library, ret, name, params, args)                                           \
  ret name params {                                                                                       \
    static const auto tw_library_function = reinterpret_cast<decltype(&name)>((library).Required(#name)); \
    return tw_library_function args;                                                                      \
  }
