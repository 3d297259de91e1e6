#include "platform/system/DevicePath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/system/SystemError.h"
#include "platform/system/HostNames.h"
#include "platform/system/TextCodec.h"

namespace tw {
namespace {

struct RootState {
  std::mutex lock;
  std::string overrideRoot;
  std::wstring programFolder;  // empty: environment or default
  std::string created;         // the last root known to exist
};

RootState& State() {
  static auto* s = new RootState;
  return *s;
}

std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string DefaultRoot() {
  if (const char* env = std::getenv("TW_DEVICE_ROOT"); env && *env) return env;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/tarnwell/device";
}

// Letter case folding for the controller's case-blind names: ASCII and Latin-1 letters, which
// covers the names the program and its users write.
wchar_t Fold(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder that is called part, with the letter case it has on disk: the exact
// name when it exists, else the single entry equal without regard to case, else part itself
// (a name still to be created).
std::string ResolvePart(const std::string& folder, const std::wstring& part) {
  const std::string exact = WideToHostName(part);
  if (Exists(folder + "/" + exact)) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return exact;
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir)) {
    // A name kept elsewhere in its lossy UTF-8 reading (U+FFFD for a stray byte) still finds
    // its single entry.
    if (SameIgnoringCase(HostNameToWide(e->d_name), part) || SameIgnoringCase(Utf8ToWide(e->d_name), part)) {
      found = e->d_name;
      ++matches;
    }
  }
  ::closedir(dir);
  return matches == 1 ? found : exact;
}

}  // namespace

std::string DeviceRoot() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string root = StripTrailingSlashes(s.overrideRoot.empty() ? DefaultRoot() : s.overrideRoot);
  if (root != s.created && MakeFolders(root)) s.created = root;
  return root;
}

void SetDeviceRoot(const std::string& hostPath) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.overrideRoot = hostPath;
}

bool DevicePathToHost(std::wstring_view path, std::string& host) {
  if (path.empty() || path.find(L'\0') != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (path.front() == L'/') {
    host = WideToHostName(path);
    return true;
  }
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring_view::npos) end = path.size();
    std::wstring part(path.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (parts.empty()) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
      }
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string result = DeviceRoot();
  bool resolving = true;
  for (const auto& part : parts) {
    const std::string name = resolving ? ResolvePart(result, part) : WideToHostName(part);
    result += "/";
    result += name;
    if (resolving && !Exists(result)) resolving = false;
  }
  host = std::move(result);
  return true;
}

std::string HostPath(std::wstring_view path) {
  std::string host;
  if (!DevicePathToHost(path, host)) return {};
  return host;
}

std::wstring DevicePathFromHost(std::string_view host) {
  const std::string root = DeviceRoot();
  if (host == root) return L"\\";
  if (host.size() > root.size() && host.substr(0, root.size()) == root && host[root.size()] == '/') {
    std::wstring rest = HostNameToWide(host.substr(root.size()));
    for (auto& c : rest)
      if (c == L'/') c = L'\\';
    return rest;
  }
  return HostNameToWide(host);
}

bool IsSafeName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c == L'\\' || c == L'/' || c == L':' || static_cast<unsigned long>(c) < 0x20) return false;
  }
  return true;
}

bool SafeJoin(std::wstring_view folder, std::wstring_view name, std::wstring& out) {
  if (!IsSafeName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::wstring joined(folder);
  if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  joined += name;
  out = std::move(joined);
  return true;
}

std::wstring ProgramFolder() {
  auto& s = State();
  std::wstring folder;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    folder = s.programFolder;
  }
  if (folder.empty()) {
    const char* env = std::getenv("TW_PROGRAM_FOLDER");
    folder = env && *env ? HostNameToWide(env) : std::wstring(L"\\Programs");
  }
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

void SetProgramFolder(std::wstring_view folder) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.programFolder = folder;
}

std::wstring TempFolder() {
  const std::string host = HostPath(L"\\Temp");
  if (!host.empty()) MakeFolders(host);
  return L"\\Temp\\";
}

}  // namespace tw
