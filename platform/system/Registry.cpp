#include "platform/system/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw {
namespace {

constexpr DWORD ERROR_KEY_DELETED = 1018;

struct Value {
  std::wstring name;  // as first written
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::wstring path;                     // as first written
  std::map<std::wstring, Value> values;  // by folded name
};

std::wstring Fold(std::wstring_view s) {
  std::wstring out(s);
  for (auto& c : out) {
    if (c >= L'A' && c <= L'Z') c += 32;
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 32;
  }
  return out;
}

struct Stamp {
  long long mtimeSec = -1, mtimeNsec = 0, size = -1;
  unsigned long long inode = 0;
  bool operator==(const Stamp&) const = default;
};

struct Registry {
  std::mutex lock;
  std::string loadedFrom;  // the host file the cache holds, empty = nothing loaded
  Stamp stamp;
  bool damaged = false;                         // the file held lines that could not be read
  std::map<std::wstring, Key> keys;             // by folded path
  std::map<std::uintptr_t, std::wstring> open;  // open key handles to folded paths
  std::uintptr_t next = 0x1000;
};

Registry& Reg() {
  static auto* r = new Registry;
  return *r;
}

std::string FilePath() { return DeviceRoot() + "/Registry.txt"; }

Stamp StampOf(const std::string& path) {
  Stamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
  }
  return s;
}

std::string Quote(std::wstring_view text) {
  std::string out = "\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (static_cast<unsigned long>(c) < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += WideToUtf8(std::wstring_view(&c, 1));
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at pos; answers false when it is not one.
bool Unquote(const std::string& line, size_t& pos, std::wstring& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string bytes;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      out = Utf8ToWide(bytes);
      return true;
    }
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    const char e = line[pos];
    if (e == '"' || e == '\\') {
      bytes += e;
    } else if (e == 'x' && pos + 2 < line.size() && HexDigit(line[pos + 1]) >= 0 && HexDigit(line[pos + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(line[pos + 1]) * 16 + HexDigit(line[pos + 2]));
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

std::wstring TextOf(const Value& v) {
  std::wstring text;
  for (size_t i = 0; i + sizeof(wchar_t) <= v.data.size(); i += sizeof(wchar_t)) {
    wchar_t c;
    std::memcpy(&c, v.data.data() + i, sizeof c);
    text += c;
  }
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::vector<BYTE> DataOfText(std::wstring_view text) {
  std::vector<BYTE> data((text.size() + 1) * sizeof(wchar_t), 0);
  std::memcpy(data.data(), text.data(), text.size() * sizeof(wchar_t));
  return data;
}

bool ParseValueLine(const std::string& line, Value& v) {
  size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else if (!Unquote(line, pos, v.name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  const std::string rest = line.substr(pos);
  if (!rest.empty() && rest[0] == '"') {
    std::wstring text;
    size_t p = 0;
    if (!Unquote(rest, p, text) || p != rest.size()) return false;
    v.type = REG_SZ;
    v.data = DataOfText(text);
    return true;
  }
  if (rest.rfind("dword:", 0) == 0 && rest.size() == 14) {
    DWORD n = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(rest[i]);
      if (d < 0) return false;
      n = n * 16 + static_cast<DWORD>(d);
    }
    v.type = REG_DWORD;
    v.data.resize(4);
    std::memcpy(v.data.data(), &n, 4);
    return true;
  }
  if (rest.rfind("hex(", 0) == 0) {
    const size_t close = rest.find("):");
    if (close == std::string::npos) return false;
    DWORD type = 0;
    for (size_t i = 4; i < close; ++i) {
      const int d = HexDigit(rest[i]);
      if (d < 0) return false;
      type = type * 16 + static_cast<DWORD>(d);
    }
    std::vector<BYTE> data;
    for (size_t i = close + 2; i < rest.size();) {
      if (i + 1 >= rest.size() || HexDigit(rest[i]) < 0 || HexDigit(rest[i + 1]) < 0) return false;
      data.push_back(static_cast<BYTE>(HexDigit(rest[i]) * 16 + HexDigit(rest[i + 1])));
      i += 2;
      if (i < rest.size()) {
        if (rest[i] != ',') return false;
        ++i;
      }
    }
    v.type = type;
    v.data = std::move(data);
    return true;
  }
  return false;
}

// Reads the file into the cache. With Reg().lock held.
void Load(const std::string& path) {
  auto& r = Reg();
  r.keys.clear();
  r.damaged = false;
  r.loadedFrom = path;
  r.stamp = StampOf(path);
  std::string bytes;
  if (!ReadFileBytes(DevicePathFromHost(path), bytes)) return;
  Key* current = nullptr;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string::npos || close < 2) {
        r.damaged = true;
        current = nullptr;
        continue;
      }
      const std::wstring keyPath = Utf8ToWide(line.substr(1, close - 1));
      Key& key = r.keys[Fold(keyPath)];
      if (key.path.empty()) key.path = keyPath;
      current = &key;
      continue;
    }
    Value v;
    if (!current || !ParseValueLine(line, v)) {
      r.damaged = true;
      continue;
    }
    current->values[Fold(v.name)] = std::move(v);
  }
}

void EnsureFresh() {
  auto& r = Reg();
  const std::string path = FilePath();
  if (path != r.loadedFrom || !(StampOf(path) == r.stamp)) Load(path);
}

std::string Serialise() {
  std::string out = "; The controller's registry, kept by the program.\n";
  for (const auto& [folded, key] : Reg().keys) {
    out += "\n[" + WideToUtf8(key.path) + "]\n";
    for (const auto& [vf, v] : key.values) {
      out += v.name.empty() ? std::string("@") : Quote(v.name);
      out += '=';
      if (v.type == REG_SZ) {
        out += Quote(TextOf(v));
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD n;
        std::memcpy(&n, v.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        out += buf;
      } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
        for (size_t i = 0; i < v.data.size(); ++i) {
          std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
          out += buf;
        }
      }
      out += '\n';
    }
  }
  return out;
}

// Runs change on a fresh copy of the registry and writes the result, all under the file lock
// that every program on this device root takes for a change.
template <class Change>
LONG Modify(Change change) {
  auto& r = Reg();
  const std::string path = FilePath();
  const std::string lockPath = path + ".lock";
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
  Load(path);
  LONG result = change();
  if (result == ERROR_SUCCESS) {
    if (r.damaged) {
      std::string old;
      if (ReadFileBytes(DevicePathFromHost(path), old)) WriteFileAtomically(DevicePathFromHost(path + ".bad"), old);
      r.damaged = false;
    }
    if (WriteFileAtomically(DevicePathFromHost(path), Serialise())) {
      r.stamp = StampOf(path);
    } else {
      result = static_cast<LONG>(ERROR_CANTWRITE);
      r.loadedFrom.clear();  // the cache holds a change the file does not
    }
  }
  if (lockFd >= 0) ::close(lockFd);
  return result;
}

// The folded full path of key + subKey; false for an unknown key handle.
bool FullPath(HKEY key, LPCWSTR subKey, std::wstring& path, std::wstring& display) {
  auto& r = Reg();
  const auto k = reinterpret_cast<std::uintptr_t>(key);
  if (key == HKEY_LOCAL_MACHINE) display = L"HKEY_LOCAL_MACHINE";
  else if (key == HKEY_CURRENT_USER) display = L"HKEY_CURRENT_USER";
  else if (key == HKEY_CLASSES_ROOT) display = L"HKEY_CLASSES_ROOT";
  else if (auto it = r.open.find(k); it != r.open.end())
    display = r.keys.count(it->second) ? r.keys[it->second].path : it->second;
  else return false;
  if (subKey) {
    std::wstring_view sub(subKey);
    size_t start = 0;
    while (start <= sub.size()) {
      size_t end = sub.find(L'\\', start);
      if (end == std::wstring_view::npos) end = sub.size();
      if (end > start) {
        display += L'\\';
        display += sub.substr(start, end - start);
      }
      start = end + 1;
    }
  }
  path = Fold(display);
  return true;
}

bool IsRoot(const std::wstring& folded) { return folded.find(L'\\') == std::wstring::npos; }

// With the lock held: the key an open handle or a root names.
Key* KeyOf(HKEY key, LONG& error) {
  auto& r = Reg();
  EnsureFresh();
  std::wstring path, display;
  if (!FullPath(key, nullptr, path, display)) {
    error = static_cast<LONG>(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto it = r.keys.find(path);
  if (it == r.keys.end()) {
    if (IsRoot(path)) {
      error = static_cast<LONG>(ERROR_FILE_NOT_FOUND);  // nothing stored under the root yet
      return nullptr;
    }
    error = static_cast<LONG>(ERROR_KEY_DELETED);
    return nullptr;
  }
  return &it->second;
}

HKEY NewHandle(const std::wstring& folded) {
  auto& r = Reg();
  const std::uintptr_t h = r.next;
  r.next += 4;
  r.open[h] = folded;
  return reinterpret_cast<HKEY>(h);
}

}  // namespace

void ReloadRegistry() {
  std::lock_guard<std::mutex> guard(Reg().lock);
  Reg().loadedFrom.clear();
}

}  // namespace tw

using namespace tw;

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(Reg().lock);
  EnsureFresh();
  std::wstring path, display;
  if (!FullPath(key, subKey, path, display)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (!IsRoot(path) && !Reg().keys.count(path)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition) {
  if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (subKey) {
    for (const wchar_t* c = subKey; *c; ++c)
      if (static_cast<unsigned long>(*c) < 0x20) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard<std::mutex> guard(Reg().lock);
  std::wstring path, display;
  if (!FullPath(key, subKey, path, display)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  bool created = false;
  LONG rc = ERROR_SUCCESS;
  if (!IsRoot(path)) {
    EnsureFresh();
    if (!Reg().keys.count(path)) {
      rc = Modify([&]() -> LONG {
        // The key and each missing parent below the root.
        for (size_t pos = path.find(L'\\'); pos != std::wstring::npos; pos = path.find(L'\\', pos + 1)) {
          const size_t end = path.find(L'\\', pos + 1);
          const std::wstring part = path.substr(0, end);
          Key& k = Reg().keys[part];
          if (k.path.empty()) {
            k.path = display.substr(0, end);
            created = true;
          }
        }
        return ERROR_SUCCESS;
      });
    }
  }
  if (rc != ERROR_SUCCESS) return rc;
  *result = NewHandle(path);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> guard(Reg().lock);
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  return Reg().open.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                 : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegDeleteKey(HKEY key, LPCWSTR subKey) {
  if (!subKey || !*subKey) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(Reg().lock);
  std::wstring path, display;
  if (!FullPath(key, subKey, path, display)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  return Modify([&]() -> LONG {
    auto& keys = Reg().keys;
    if (!keys.count(path)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    const std::wstring prefix = path + L'\\';
    for (const auto& [p, k] : keys)
      if (p.compare(0, prefix.size(), prefix) == 0) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    keys.erase(path);
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (size > 0 && !data) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (type == REG_DWORD && size != 4) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(Reg().lock);
  std::wstring path, display;
  if (!FullPath(key, nullptr, path, display)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (IsRoot(path)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  return Modify([&]() -> LONG {
    auto it = Reg().keys.find(path);
    if (it == Reg().keys.end()) return static_cast<LONG>(ERROR_KEY_DELETED);
    Value v;
    v.name = name ? name : L"";
    v.type = type;
    v.data.assign(data, data + size);
    if (type == REG_SZ) v.data = DataOfText(TextOf(v));  // always NUL-terminated when stored
    it->second.values[Fold(v.name)] = std::move(v);
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(Reg().lock);
  LONG error = ERROR_SUCCESS;
  Key* k = KeyOf(key, error);
  if (!k) return error;
  auto it = k->values.find(Fold(name ? name : L""));
  if (it == k->values.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  const Value& v = it->second;
  if (type) *type = v.type;
  const DWORD needed = static_cast<DWORD>(v.data.size());
  if (data) {
    if (*size < needed) {
      *size = needed;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    std::memcpy(data, v.data.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCWSTR name) {
  std::lock_guard<std::mutex> guard(Reg().lock);
  std::wstring path, display;
  if (!FullPath(key, nullptr, path, display)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  return Modify([&]() -> LONG {
    auto it = Reg().keys.find(path);
    if (it == Reg().keys.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    return it->second.values.erase(Fold(name ? name : L"")) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  });
}
