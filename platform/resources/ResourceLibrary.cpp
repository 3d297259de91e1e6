#include "platform/resources/ResourceLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/framework/values/CString.h"
#include "platform/system/TextCodec.h"

namespace tw::res {

namespace {

// Records by their numbers, each a run of bytes: those of a library read from a file are
// views into the module's one copy of the file, so that reading a library of thousands of
// records makes no copy of each; those added are held here. In the order of their numbers,
// which is the order a library is written in.
class ByteRecords {
 public:
  // False when the number is taken.
  bool Add(UINT id, std::string_view bytes) { return Put(id, bytes); }
  bool AddOwned(UINT id, std::string bytes) {
    if (Find(id)) return false;
    owned_.push_back(std::move(bytes));
    return Put(id, owned_.back());
  }
  const std::string_view* Find(UINT id) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& e, UINT wanted) { return e.first < wanted; });
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
  }
  bool Has(UINT id) const { return Find(id) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  using Entry = std::pair<UINT, std::string_view>;
  bool Put(UINT id, std::string_view bytes) {
    if (entries_.empty() || entries_.back().first < id) {
      entries_.emplace_back(id, bytes);
      return true;
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& e, UINT wanted) { return e.first < wanted; });
    if (it != entries_.end() && it->first == id) return false;
    entries_.emplace(it, id, bytes);
    return true;
  }
  std::vector<Entry> entries_;
  std::deque<std::string> owned_;
};

}  // namespace

struct ResourceModule::Impl {
  // The library's file as read; the texts and dialog templates below are views into it.
  std::shared_ptr<const std::string> file;
  // Kept as the library holds them (UTF-8) and made wide when asked for: a program asks for a
  // few hundred of some three thousand texts.
  ByteRecords texts;
  // A library's dialog templates are checked when it is read and made when first asked for
  // (a program shows a few of some two hundred): their bytes until then.
  ByteRecords dialogBytes;
  mutable std::mutex dialogLock;
  mutable std::map<UINT, DialogTemplate> dialogs;  // made from their bytes, or added
  std::size_t addedDialogs = 0;
  std::map<UINT, std::string> bitmaps;
  std::map<UINT, IconData> icons;
  std::map<UINT, std::string> sounds;
};

namespace {

constexpr std::uint32_t kVersion = 1;
// Guards against absurd sizes in damaged files before anything is allocated.
constexpr std::uint32_t kMaxRecords = 1u << 20;

class Reader {
 public:
  explicit Reader(const std::string& b, std::size_t pos = 0, std::size_t end = std::string::npos)
      : b_(b), pos_(pos), end_(end == std::string::npos ? b.size() : end) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == end_; }
  std::size_t pos() const { return pos_; }

  bool Bytes(std::size_t n, std::string& out) {
    if (!ok_ || end_ - pos_ < n) return ok_ = false;
    out.assign(b_, pos_, n);
    pos_ += n;
    return true;
  }
  void Skip(std::size_t n) {
    if (!ok_ || end_ - pos_ < n) ok_ = false;
    else pos_ += n;
  }
  template <class T>
  T Num() {
    if (!ok_ || end_ - pos_ < sizeof(T)) {
      ok_ = false;
      return T{};
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
    pos_ += sizeof(T);
    T out;
    std::memcpy(&out, &v, sizeof(T));
    return out;
  }
  std::wstring Str() {
    const auto n = Num<std::uint16_t>();
    std::string s;
    if (!Bytes(n, s)) return {};
    return Utf8ToWide(s);
  }

 private:
  const std::string& b_;
  std::size_t pos_;
  std::size_t end_;
  bool ok_ = true;
};

class Writer {
 public:
  template <class T>
  void Num(T v) {
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  void Str(const std::wstring& w) {
    std::string s = WideToUtf8(w);
    if (s.size() > 0xFFFF) s.resize(0xFFFF);
    Num<std::uint16_t>(static_cast<std::uint16_t>(s.size()));
    out += s;
  }
  std::string out;
};

std::string DialogBytes(const DialogTemplate& d) {
  Writer w;
  w.Num<std::uint32_t>(d.style);
  w.Num<std::uint32_t>(d.exStyle);
  w.Num<std::int16_t>(d.x);
  w.Num<std::int16_t>(d.y);
  w.Num<std::int16_t>(d.cx);
  w.Num<std::int16_t>(d.cy);
  w.Str(d.caption);
  w.Str(d.fontFace);
  w.Num<std::uint16_t>(static_cast<std::uint16_t>(d.pointSize));
  w.Num<std::uint16_t>(static_cast<std::uint16_t>(d.items.size()));
  for (const auto& it : d.items) {
    w.Num<std::int32_t>(it.id);
    w.Str(it.className);
    w.Num<std::int16_t>(it.x);
    w.Num<std::int16_t>(it.y);
    w.Num<std::int16_t>(it.cx);
    w.Num<std::int16_t>(it.cy);
    w.Num<std::uint32_t>(it.style);
    w.Num<std::uint32_t>(it.exStyle);
    w.Str(it.text);
  }
  return w.out;
}

bool ParseDialog(const std::string& b, std::size_t from, std::size_t to, DialogTemplate& d) {
  Reader r(b, from, to);
  d.style = r.Num<std::uint32_t>();
  d.exStyle = r.Num<std::uint32_t>();
  d.x = r.Num<std::int16_t>();
  d.y = r.Num<std::int16_t>();
  d.cx = r.Num<std::int16_t>();
  d.cy = r.Num<std::int16_t>();
  d.caption = r.Str();
  d.fontFace = r.Str();
  d.pointSize = r.Num<std::uint16_t>();
  const auto n = r.Num<std::uint16_t>();
  for (unsigned i = 0; i < n && r.ok(); ++i) {
    DialogItemTemplate it;
    it.id = r.Num<std::int32_t>();
    it.className = r.Str();
    it.x = r.Num<std::int16_t>();
    it.y = r.Num<std::int16_t>();
    it.cx = r.Num<std::int16_t>();
    it.cy = r.Num<std::int16_t>();
    it.style = r.Num<std::uint32_t>();
    it.exStyle = r.Num<std::uint32_t>();
    it.text = r.Str();
    if (it.className.empty()) return false;
    d.items.push_back(std::move(it));
  }
  return r.ok() && r.atEnd();
}

// The same walk as ParseDialog without making the template.
bool CheckDialog(const std::string& b, std::size_t from, std::size_t to) {
  Reader r(b, from, to);
  auto skipText = [&r] {
    const auto n = r.Num<std::uint16_t>();
    r.Skip(n);
    return n;
  };
  r.Num<std::uint32_t>();
  r.Num<std::uint32_t>();
  for (int i = 0; i < 4; ++i) r.Num<std::int16_t>();
  skipText();
  skipText();
  r.Num<std::uint16_t>();
  const auto n = r.Num<std::uint16_t>();
  for (unsigned i = 0; i < n && r.ok(); ++i) {
    r.Num<std::int32_t>();
    if (skipText() == 0) return false;
    for (int k = 0; k < 4; ++k) r.Num<std::int16_t>();
    r.Num<std::uint32_t>();
    r.Num<std::uint32_t>();
    skipText();
  }
  return r.ok() && r.atEnd();
}

// --- module table ----------------------------------------------------------------------------
std::mutex g_mutex;
std::map<std::uintptr_t, std::shared_ptr<const ResourceModule>> g_modules;
std::uintptr_t g_nextHandle = 1;
std::uintptr_t g_current = 0;
// What CurrentModule answers: g_current while it is loaded, else 0. Written under g_mutex
// whenever either changes, read without it (the module is asked for on every text).
std::atomic<std::uintptr_t> g_currentLoaded{0};
void NoteCurrent() { g_currentLoaded.store(g_modules.count(g_current) ? g_current : 0, std::memory_order_release); }

HINSTANCE ToHandle(std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }
std::uintptr_t FromHandle(HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h); }

bool StringLoader(UINT id, std::wstring& out) { return LoadText(id, out); }

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  f.seekg(0);
  return static_cast<bool>(f.read(out.data(), size)) || size == 0;
}

bool IsFile(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

}  // namespace

ResourceModule::ResourceModule() : impl_(std::make_shared<Impl>()) {}

bool ResourceModule::Parse(std::string read, std::string& error) {
  auto fresh = std::make_shared<Impl>();
  fresh->file = std::make_shared<const std::string>(std::move(read));
  const std::string& bytes = *fresh->file;
  Reader r(bytes);
  std::string magic;
  if (!r.Bytes(4, magic) || magic != "TWRS") {
    error = "not a resource library";
    return false;
  }
  const auto version = r.Num<std::uint32_t>();
  const auto count = r.Num<std::uint32_t>();
  if (!r.ok() || version != kVersion) {
    error = "unsupported resource library version";
    return false;
  }
  if (count > kMaxRecords) {
    error = "damaged resource library (record count)";
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto kind = r.Num<std::uint16_t>();
    r.Num<std::uint16_t>();
    const auto id = r.Num<std::uint32_t>();
    const auto size = r.Num<std::uint32_t>();
    const std::size_t start = r.pos();
    r.Skip(size);
    if (!r.ok()) {
      error = "damaged resource library (record " + std::to_string(i) + " cut short)";
      return false;
    }
    const std::string_view record = std::string_view(bytes).substr(start, size);
    // The rarer kinds keep copies of their own.
    auto payload = [record] { return std::string(record); };
    bool fresh_id = true;
    switch (static_cast<Kind>(kind)) {
      case Kind::Text: fresh_id = fresh->texts.Add(id, record); break;
      case Kind::Dialog: {
        if (!CheckDialog(bytes, start, start + size)) {
          error = "damaged dialog template " + std::to_string(id);
          return false;
        }
        fresh_id = fresh->dialogBytes.Add(id, record);
        break;
      }
      case Kind::Bitmap: fresh_id = fresh->bitmaps.emplace(id, payload()).second; break;
      case Kind::Icon: {
        if (record.empty() || static_cast<unsigned char>(record[0]) > 1) {
          error = "damaged icon " + std::to_string(id);
          return false;
        }
        IconData icon;
        icon.glyph = record[0] == 1;
        (icon.glyph ? icon.glyphSpec : icon.imageBytes) = std::string(record.substr(1));
        fresh_id = fresh->icons.emplace(id, std::move(icon)).second;
        break;
      }
      case Kind::Sound: fresh_id = fresh->sounds.emplace(id, payload()).second; break;
      default: error = "unknown resource kind " + std::to_string(kind); return false;
    }
    if (!fresh_id) {
      error = "resource " + std::to_string(id) + " appears twice";
      return false;
    }
  }
  if (!r.atEnd()) {
    error = "damaged resource library (trailing bytes)";
    return false;
  }
  impl_ = std::move(fresh);
  return true;
}

std::string ResourceModule::Serialize() const {
  Writer w;
  w.out = "TWRS";
  w.Num<std::uint32_t>(kVersion);
  const std::size_t total = impl_->texts.size() + impl_->dialogBytes.size() + impl_->addedDialogs +
                            impl_->bitmaps.size() + impl_->icons.size() + impl_->sounds.size();
  w.Num<std::uint32_t>(static_cast<std::uint32_t>(total));
  auto record = [&w](Kind k, UINT id, std::string_view payload) {
    w.Num<std::uint16_t>(static_cast<std::uint16_t>(k));
    w.Num<std::uint16_t>(0);
    w.Num<std::uint32_t>(id);
    w.Num<std::uint32_t>(static_cast<std::uint32_t>(payload.size()));
    w.out += payload;
  };
  for (const auto& [id, t] : impl_->texts) record(Kind::Text, id, t);
  {
    std::map<UINT, std::string> all;
    for (const auto& [id, b] : impl_->dialogBytes) all.emplace(id, std::string(b));
    std::lock_guard<std::mutex> lock(impl_->dialogLock);
    for (const auto& [id, d] : impl_->dialogs) all.emplace(id, DialogBytes(d));
    for (const auto& [id, b] : all) record(Kind::Dialog, id, b);
  }
  for (const auto& [id, b] : impl_->bitmaps) record(Kind::Bitmap, id, b);
  for (const auto& [id, ic] : impl_->icons)
    record(Kind::Icon, id, std::string(1, ic.glyph ? '\1' : '\0') + (ic.glyph ? ic.glyphSpec : ic.imageBytes));
  for (const auto& [id, s] : impl_->sounds) record(Kind::Sound, id, s);
  return w.out;
}

bool ResourceModule::Text(UINT id, std::wstring& out) const {
  const std::string_view* text = impl_->texts.Find(id);
  if (!text) return false;
  out = Utf8ToWide(*text);
  return true;
}
const DialogTemplate* ResourceModule::Dialog(UINT id) const {
  std::lock_guard<std::mutex> lock(impl_->dialogLock);
  const auto it = impl_->dialogs.find(id);
  if (it != impl_->dialogs.end()) return &it->second;
  const std::string_view* raw = impl_->dialogBytes.Find(id);
  if (!raw) return nullptr;
  DialogTemplate d;
  const std::string bytes(*raw);
  if (!ParseDialog(bytes, 0, bytes.size(), d)) return nullptr;  // checked when read
  return &impl_->dialogs.emplace(id, std::move(d)).first->second;
}
const std::string* ResourceModule::Bitmap(UINT id) const {
  const auto it = impl_->bitmaps.find(id);
  return it == impl_->bitmaps.end() ? nullptr : &it->second;
}
const IconData* ResourceModule::Icon(UINT id) const {
  const auto it = impl_->icons.find(id);
  return it == impl_->icons.end() ? nullptr : &it->second;
}
const std::string* ResourceModule::Sound(UINT id) const {
  const auto it = impl_->sounds.find(id);
  return it == impl_->sounds.end() ? nullptr : &it->second;
}
bool ResourceModule::AddText(UINT id, std::wstring text) { return impl_->texts.AddOwned(id, WideToUtf8(text)); }
bool ResourceModule::AddDialog(UINT id, DialogTemplate dlg) {
  if (impl_->dialogBytes.Has(id)) return false;
  std::lock_guard<std::mutex> lock(impl_->dialogLock);
  const bool added = impl_->dialogs.emplace(id, std::move(dlg)).second;
  if (added) ++impl_->addedDialogs;
  return added;
}
bool ResourceModule::AddBitmap(UINT id, std::string bytes) {
  return impl_->bitmaps.emplace(id, std::move(bytes)).second;
}
bool ResourceModule::AddIcon(UINT id, IconData icon) { return impl_->icons.emplace(id, std::move(icon)).second; }
bool ResourceModule::AddSound(UINT id, std::string bytes) { return impl_->sounds.emplace(id, std::move(bytes)).second; }

std::size_t ResourceModule::Count(Kind kind) const {
  switch (kind) {
    case Kind::Text: return impl_->texts.size();
    case Kind::Dialog: return impl_->dialogBytes.size() + impl_->addedDialogs;
    case Kind::Bitmap: return impl_->bitmaps.size();
    case Kind::Icon: return impl_->icons.size();
    case Kind::Sound: return impl_->sounds.size();
  }
  return 0;
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<std::size_t>(n));
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

std::string FindLibrary(const std::string& fileName) {
  if (fileName.empty()) return {};
  if (fileName.find('/') != std::string::npos) return IsFile(fileName) ? fileName : std::string();
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("TW_RESOURCE_PATH")) {
    std::string s(env);
    std::size_t start = 0;
    while (start <= s.size()) {
      const auto colon = s.find(':', start);
      const std::string d = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!d.empty()) dirs.push_back(d);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  dirs.push_back(ProgramFolder());
#ifdef TW_RESOURCE_BUILD_DIR
  dirs.push_back(TW_RESOURCE_BUILD_DIR);
#endif
  for (const auto& d : dirs) {
    const std::string p = d + "/" + fileName;
    if (IsFile(p)) return p;
  }
  return {};
}

namespace {
HINSTANCE LoadModuleFromBytes(std::string bytes, const std::string& path, std::string* error);
}  // namespace

HINSTANCE LoadModule(const std::string& path, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  return LoadModuleFromBytes(std::move(bytes), path, error);
}

HINSTANCE LoadModuleFromMemory(const void* data, std::size_t size, const std::string& path, std::string* error) {
  if (!data && size > 0) {
    if (error) *error = path + ": no data";
    return nullptr;
  }
  return LoadModuleFromBytes(data ? std::string(static_cast<const char*>(data), size) : std::string(), path, error);
}

namespace {

HINSTANCE LoadModuleFromBytes(std::string bytes, const std::string& path, std::string* error) {
  std::string why;
  auto mod = std::make_shared<ResourceModule>();
  if (!mod->Parse(std::move(bytes), why)) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  mod->path = Utf8ToWide(path);
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::uintptr_t h = g_nextHandle++;
  g_modules[h] = std::move(mod);
  NoteCurrent();
  return ToHandle(h);
}

}  // namespace

HINSTANCE LoadDefaultModule(std::string* error) {
  const std::string path = FindLibrary(kDefaultLibraryName);
  if (path.empty()) {
    if (error) *error = "missing " + std::string(kDefaultLibraryName);
    return nullptr;
  }
  return LoadModule(path, error);
}

bool FreeModule(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto h = FromHandle(module);
  if (g_current == h) g_current = 0;
  const bool freed = g_modules.erase(h) > 0;
  NoteCurrent();
  return freed;
}

std::shared_ptr<const ResourceModule> Module(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_modules.find(FromHandle(module));
  return it == g_modules.end() ? nullptr : it->second;
}

void SetCurrentModule(HINSTANCE module) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_current = FromHandle(module);
    NoteCurrent();
  }
  SetStringLoader(&StringLoader);
}

HINSTANCE CurrentModule() { return ToHandle(g_currentLoaded.load(std::memory_order_acquire)); }

std::shared_ptr<const ResourceModule> Current() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_modules.find(g_current);
  return it == g_modules.end() ? nullptr : it->second;
}

bool LoadText(UINT id, std::wstring& out) {
  const auto mod = Current();
  return mod && mod->Text(id, out);
}

std::wstring TextOrMissing(UINT id) {
  std::wstring s;
  return LoadText(id, s) ? s : std::wstring(L"???");
}

}  // namespace tw::res

int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
  const auto mod = module ? tw::res::Module(module) : tw::res::Current();
  std::wstring s;
  if (!mod || !mod->Text(id, s) || !buffer || bufferMax <= 0) return 0;
  const int n = std::min<int>(static_cast<int>(s.size()), bufferMax - 1);
  std::wmemcpy(buffer, s.data(), static_cast<std::size_t>(n));
  buffer[n] = L'\0';
  return n;
}
