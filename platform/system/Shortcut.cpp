#include "platform/system/Shortcut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/system/DevicePath.h"
#include "platform/system/Process.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw {
namespace {

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return out;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "";
}

std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return data;
  const std::string home = Home();
  return home.empty() ? "" : home + "/.local/share";
}

// The desktop folder as the user's folder settings name it.
std::string DesktopFolder() {
  const char* desktop = std::getenv("XDG_DESKTOP_DIR");
  if (desktop && *desktop == '/') return desktop;
  const std::string home = Home();
  if (home.empty()) return {};
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return home + "/Desktop";
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path) {
  if (IsFolder(path)) return true;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The string-value escapes of the Desktop Entry format.
std::string EscapeString(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && i == 0) out += "\\s";
    else out += c;
  }
  return out;
}

bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

struct ShortcutTarget {
  std::string folder;   // host folder of the entry
  bool create = false;  // may be made when missing
  std::wstring name;    // shortcut name without ".lnk"
};

bool Locate(std::wstring_view shortcut, ShortcutTarget& out) {
  const size_t sep = shortcut.find_last_of(L"\\/");
  if (sep == std::wstring_view::npos) return false;
  const std::wstring folder = Lower(shortcut.substr(0, sep + 1));
  std::wstring name(shortcut.substr(sep + 1));
  if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == L".lnk") name.resize(name.size() - 4);
  if (!IsSafeName(name)) return false;
  const std::string data = DataHome();
  if (folder == L"\\windows\\start menu\\" && !data.empty()) {
    out = {data + "/applications", true, name};
  } else if (folder == L"\\windows\\start menu\\programs\\" && !data.empty()) {
    out = {data + "/applications/programs", true, name};
  } else if (folder == L"\\windows\\desktop\\") {
    const std::string desktop = DesktopFolder();
    if (desktop.empty() || !IsFolder(desktop)) return false;
    out = {desktop, false, name};
  } else {
    return false;
  }
  return true;
}

std::string IconName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z')) out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  return out;
}

}  // namespace

std::string ShortcutEntryPath(std::wstring_view shortcut) {
  ShortcutTarget target;
  if (!Locate(shortcut, target)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return {};
  }
  return target.folder + "/" + WideToUtf8(target.name) + ".desktop";
}

std::string DesktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeString(quoted);
}

std::string DesktopEntryText(const std::string& name, const std::string& hostPath, const std::string& icon) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeString(name) + "\n";
  if (!icon.empty()) text += "Icon=" + EscapeString(icon) + "\n";
  text += "Exec=" + DesktopExecArgument(hostPath) + "\n";
  text += "TryExec=" + EscapeString(hostPath) + "\n";
  text += "Terminal=false\n";
  return text;
}

BOOL DeleteShortcut(LPCWSTR shortcut) {
  if (!shortcut) return FALSE;
  const std::string path = ShortcutEntryPath(shortcut);
  if (path.empty()) return FALSE;
  if (::unlink(path.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // namespace tw

BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target) {
  if (!shortcut || !target) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring program(target);
  if (program.size() >= 2 && program.front() == L'"' && program.back() == L'"')
    program = program.substr(1, program.size() - 2);
  std::string host = tw::ResolveProgram(program);
  if (host.empty() && !tw::DevicePathToHost(program, host)) return FALSE;
  // A path the entry cannot carry on one line is refused rather than cut.
  if (host.empty() || tw::HasControl(host)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  tw::ShortcutTarget where;
  if (!tw::Locate(shortcut, where)) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (where.create ? !tw::MakeFolder(where.folder) : !tw::IsFolder(where.folder)) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string name = tw::WideToUtf8(where.name);
  const std::string path = where.folder + "/" + name + ".desktop";
  const std::string text = tw::DesktopEntryText(name, host, tw::IconName(name));
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  bool ok = ::fchmod(fd, 0644) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    tw::SetLastErrorFromErrno(errno);
    ::unlink(temp.c_str());
    return FALSE;
  }
  return TRUE;
}
