/*
 * Settles a file name in the caller's buffer, either through the host's dialog hook or by
 * completing the name already there, and separately extracts the bare name from a path. The buffer
 * is both input and output, and is changed only on success.
 */
#include "surface/contour/FileName.h"

#include "surface/engine/SurfaceEngine.h"

#include <cstring>
#include <string>

int g_file_dialog = 1;

int GetFileName(char* name, int size, const char* ext, const char* title, int /*flags*/) {
  if (!name || size <= 0) return -1;
  if (g_file_dialog) {
    if (!g_engine_hooks.file_name) return -1;
    char answer[521];
    std::memset(answer, 0, sizeof answer);
    std::strncpy(answer, name, sizeof answer - 1);
    if (g_engine_hooks.file_name(answer, int(sizeof answer), ext, title ? title : "") != 0) return -1;
    // The hook may have filled the whole buffer, so it is terminated again before strlen.
    answer[sizeof answer - 1] = '\0';
    const size_t n = std::strlen(answer);
    if (n + 1 > size_t(size)) return -1;
    std::memcpy(name, answer, n + 1);
    return 0;
  }
  const std::string pattern = ext ? std::string("*.") + ext : std::string("*.*");
  if (!name[0]) {
    engine_message(20447, "\nFile name needed");
    return -1;
  }
  std::string chosen(name, strnlen(name, size_t(size)));
  // "plan" with ext "dxf" becomes "plan.dxf"; a dot anywhere, even in a folder name, leaves the
  // name as it is.
  if (chosen.find('.') == std::string::npos && pattern != "*.*") chosen += pattern.substr(1);
  if (chosen.size() + 1 > size_t(size)) return -1;
  std::memcpy(name, chosen.c_str(), chosen.size() + 1);
  return 0;
}

// "C:\jobs\site.dat" gives "site"; a path ending in '\' gives an empty result and still returns 0.
// Room for strlen(path) + 1 characters in result is enough.
int path_base_name(const char* path, char* result) {
  if (!path || !result) return 1;
  int end = int(std::strlen(path)) - 1;
  while (end >= 0 && path[end] == ' ') --end;
  if (end < 0) return 1;
  int k = end;
  while (k >= 0 && path[k] != '.' && path[k] != '\\' && path[k] != ':') --k;
  int first, last;
  if (k > 0 && path[k] == '.') {
    last = k - 1;
    int b = k - 1;
    while (b >= 0 && path[b] != '\\' && path[b] != ':') --b;
    first = b + 1;
  } else {
    last = end;
    first = k + 1;  // after the separator found, or after a leading dot, or at the start
  }
  const int n = last >= first ? last - first + 1 : 0;
  std::memcpy(result, path + first, size_t(n));
  result[n] = '\0';
  return 0;
}
