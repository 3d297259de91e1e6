#include "tools/base/IniSettings.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/Files.h"
#include "tools/base/FileUtils.h"
#include "tools/base/TextUtils.h"

namespace {

constexpr wchar_t kDefaultName[] = L"TARNWELL.INI";
constexpr wchar_t kComment = L';';
constexpr wchar_t kGroupStart = L'[';

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The key of an item line: the text before its first "=", blanks before the "=" not counted;
// false for a line without "=" or with a ";" before it.
bool KeyOf(std::wstring_view line, std::wstring_view& key) {
  const std::size_t eq = line.find(L'=');
  if (eq == std::wstring_view::npos) return false;
  const std::size_t semi = line.find(kComment);
  if (semi != std::wstring_view::npos && semi < eq) return false;
  key = line.substr(0, eq);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  return true;
}

// An index of entries (a group's item lines, the cache's groups, the file's group lines) by
// their names, so that a file of many groups or of groups with many items is loaded, read and
// written in time proportional to its size: open addressing in one table at most half full,
// each place a name's hash and the entry's number plus one (0: empty). The names themselves
// are the entries' own; the caller tells whether an entry bears the name looked for.
class NameIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  template <class Same>
  std::size_t Find(std::size_t hash, Same same) const {
    if (places_.empty()) return npos;
    const std::size_t mask = places_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Place& p = places_[at];
      if (p.entry == 0) return npos;
      if (p.hash == static_cast<uint32_t>(hash) && same(p.entry - 1)) return p.entry - 1;
    }
  }
  void Insert(std::size_t hash, std::size_t entry) {
    if (2 * (used_ + 1) > places_.size()) Grow();
    Put(static_cast<uint32_t>(hash), static_cast<uint32_t>(entry + 1));
    ++used_;
  }
  void Clear() {
    places_.clear();
    places_.shrink_to_fit();
    used_ = 0;
  }

 private:
  struct Place {
    uint32_t hash = 0;
    uint32_t entry = 0;
  };
  void Put(uint32_t hash, uint32_t entry) {
    const std::size_t mask = places_.size() - 1;
    std::size_t at = hash & mask;
    while (places_[at].entry != 0) at = (at + 1) & mask;
    places_[at] = {hash, entry};
  }
  void Grow() {
    std::vector<Place> old(places_.empty() ? 16 : 2 * places_.size());
    old.swap(places_);
    for (const Place& p : old)
      if (p.entry != 0) Put(p.hash, p.entry);
  }
  std::vector<Place> places_;
  std::size_t used_ = 0;
};

// FNV-1a over the key's characters.
std::size_t KeyHash(std::wstring_view key) {
  uint64_t h = 1469598103934665603ULL;
  for (const wchar_t c : key) {
    h ^= static_cast<uint64_t>(c);
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// Letter case does not tell groups apart.
wchar_t Lower(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// FNV-1a over the name in small letters.
std::size_t NameHash(std::wstring_view name) {
  uint64_t h = 1469598103934665603ULL;
  for (const wchar_t c : name) {
    h ^= static_cast<uint64_t>(Lower(c));
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// One group of the cache. A line keeps its place while other lines of the group come and go,
// so that a value handed out stays where it is until its own item is set again. Keyed lines
// are found by their keys.
struct config_group {
  std::wstring name;
  std::deque<std::wstring> lines;
  NameIndex byKey;
  // The line after the one found last: items are mostly read in the order of their lines, and
  // that one is looked at before the index.
  mutable std::size_t hint = 0;
  // The number of the line with the key, or NameIndex::npos.
  std::size_t FindKey(std::wstring_view key, std::size_t hash) const {
    return byKey.Find(hash, [&](std::size_t k) {
      std::wstring_view other;
      return KeyOf(lines[k], other) && other == key;
    });
  }
};

enum class OpenMode { None, Read, Write };

// A group line of the file being read: its name, where the line starts, where reading goes on
// after it, and the next group line of the same name (npos: none).
struct GroupLine {
  std::wstring name;
  std::size_t start = 0, after = 0, next = NameIndex::npos;
  std::size_t last = 0;  // for the first of a name: the last of that name
};

struct ConfigState {
  std::wstring fileName;
  OpenMode mode = OpenMode::None;
  // Reading: the whole file, the reading position and the current line.
  std::wstring text;
  bool textLent = false;  // the text is the kept read's (LastRead), given back on closing
  std::size_t pos = 0;
  std::wstring line;
  std::size_t lineStart = 0;  // where the current line starts
  // The file's group lines in file order, the first of each name in the index; made when the
  // first group is looked up by its name.
  bool indexed = false;
  std::vector<GroupLine> groupLines;
  NameIndex groupLinesByName;
  // Writing: where to and what so far.
  std::wstring writePath;
  std::wstring out;
  // The line numbers (from 1) of the physical lines of the file read that are longer than
  // CONFIG_MAX_LINE.
  std::vector<int> longLines;
  // The cache, in order, and its groups by their names.
  std::vector<std::unique_ptr<config_group>> groups;
  NameIndex byName;
  config_group* current = nullptr;
  // Whether the cache holds, unchanged, the groups that loading all of the file read last gave
  // (see LastRead): they go back there when the cache is freed.
  bool lent = false;
};

ConfigState& S() {
  static ConfigState state;
  return state;
}

// While reads are kept (config_keepReads), the file read last as it was read: its bytes,
// their text and long lines, and the groups that loading all of them into an empty cache
// gave. Only a file of up to kRememberedBytes is kept. The groups are lent to the cache
// rather than copied: a cache that is freed unchanged gives them back, one that changes keeps
// them and the next loading reads the text again.
constexpr std::size_t kRememberedBytes = 256 * 1024;
struct LastRead {
  int keeping = 0;
  std::wstring fileName;
  std::string bytes;
  std::wstring text;
  std::vector<int> longLines;
  // The text's group lines, once a reader has indexed them (lent with the text).
  bool indexed = false;
  std::vector<GroupLine> groupLines;
  NameIndex groupLinesByName;
  bool loaded = false;
  std::vector<std::unique_ptr<config_group>> groups;
  NameIndex byName;
  std::size_t lineStart = 0;
};

LastRead& Last() {
  static LastRead last;
  return last;
}

// Whether the text being read is the file read last, so far unread.
bool ReadsLastFromStart() {
  const ConfigState& s = S();
  const LastRead& last = Last();
  return s.mode == OpenMode::Read && s.pos == 0 && s.line.empty() && !last.fileName.empty() &&
         last.fileName == s.fileName && s.textLent;
}

// Forgets the file read last, and so what the cache was lent of it.
void ForgetLast() {
  LastRead& last = Last();
  const int keeping = last.keeping;
  last = LastRead();
  last.keeping = keeping;
  S().lent = false;
  S().textLent = false;
}

std::wstring_view TrimBlanks(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ---- the line reader ----

bool TooLong(std::size_t length) { return length > static_cast<std::size_t>(CONFIG_MAX_LINE); }

// The line numbers (from 1) of the physical lines longer than CONFIG_MAX_LINE without their
// line feeds.
std::vector<int> LongLines(const std::wstring& text) {
  std::vector<int> out;
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find(L'\n', pos);
    const std::size_t end = lf == std::wstring::npos ? text.size() : lf;
    ++number;
    if (TooLong(end - pos)) out.push_back(number);
    pos = end + 1;
  }
  return out;
}

// The next physical line without its line feed; false at the end of the text. A line longer
// than CONFIG_MAX_LINE is never split into lines of its own: it is read as an empty line,
// or, when it starts a group, as a group line without a name, so that the items under it
// belong to no group rather than to the group before it.
bool ReadChunk(std::wstring_view& chunk) {
  ConfigState& s = S();
  if (s.pos >= s.text.size()) return false;
  s.lineStart = s.pos;
  const std::size_t lf = s.text.find(L'\n', s.pos);
  const std::size_t end = lf == std::wstring::npos ? s.text.size() : lf;
  if (TooLong(end - s.pos)) {
    const std::size_t first = s.text.find_first_not_of(L" \t", s.pos);
    chunk = first < end && s.text[first] == kGroupStart ? std::wstring_view(L"[") : std::wstring_view();
  } else {
    chunk = std::wstring_view(s.text.data() + s.pos, end - s.pos);
  }
  s.pos = end == s.text.size() ? end : end + 1;
  return true;
}

// A value enclosed in double quotes right after the first "=" keeps what lies between the
// quotes, ";" included. The closing quote is the last character of the line, or else the
// first quote after which only blanks and a comment follow. Answers false when the line is
// not of that form.
bool ReadQuotedItem(std::wstring_view raw, std::wstring& line) {
  const std::size_t eq = raw.find(L'=');
  if (eq == std::wstring_view::npos || eq + 1 >= raw.size() || raw[eq + 1] != L'"') return false;
  const std::size_t semi = raw.find(kComment);
  if (semi != std::wstring_view::npos && semi < eq) return false;
  const std::size_t open = eq + 1;
  std::size_t close = std::wstring_view::npos;
  const std::size_t last = raw.find_last_not_of(L" \t");
  if (last != std::wstring_view::npos && raw[last] == L'"' && last > open) {
    close = last;
  } else {
    for (std::size_t q = raw.find(L'"', open + 1); q != std::wstring_view::npos; q = raw.find(L'"', q + 1)) {
      std::size_t k = q + 1;
      while (k < raw.size() && IsBlank(raw[k])) ++k;
      if (k == raw.size() || raw[k] == kComment) {
        close = q;
        break;
      }
    }
  }
  if (close == std::wstring_view::npos) return false;
  std::wstring_view key = raw.substr(0, eq + 1);
  while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
  line.assign(key);
  line.append(raw.substr(open + 1, close - open - 1));
  return true;
}

// The line a physical line reads as: its comment cut, trimmed, and quotes taken off its
// value; false for a whole-line comment.
bool TakeLine(std::wstring_view raw, std::wstring& line) {
  const std::size_t eq = raw.find(L'=');
  if (eq != std::wstring_view::npos && eq + 1 < raw.size() && raw[eq + 1] == L'"' && ReadQuotedItem(raw, line))
    return true;
  const std::size_t semi = raw.find(kComment);
  if (semi != std::wstring_view::npos) raw = raw.substr(0, semi);
  if (raw.empty() && semi == 0) return false;
  const std::wstring_view t = TrimBlanks(raw);
  // The "=" of the line as trimmed, when it is before the comment.
  const std::size_t at =
      eq < raw.size() ? eq - static_cast<std::size_t>(t.data() - raw.data()) : std::wstring_view::npos;
  if (at != std::wstring_view::npos && at + 1 < t.size() - 1 && t[at + 1] == L'"' && t.back() == L'"') {
    std::wstring quoted;
    quoted.reserve(t.size() - 2);
    quoted.append(t.substr(0, at + 1));
    quoted.append(t.substr(at + 2, t.size() - at - 3));
    line = std::move(quoted);
  } else if (line.capacity() >= t.size()) {
    line.assign(t);
  } else {
    line = std::wstring(t);
  }
  return true;
}

// Reads the next line that is not a whole-line comment.
bool ReadLine(std::wstring& line) {
  std::wstring_view chunk;
  while (ReadChunk(chunk))
    if (TakeLine(chunk, line)) return true;
  return false;
}

bool IsGroupLine(const std::wstring& line) { return !line.empty() && line[0] == kGroupStart; }

// The name in a group line: without the "[" and without the "]" when there is one.
std::wstring GroupName(const std::wstring& line) {
  std::wstring_view name(line);
  name.remove_prefix(1);
  if (!name.empty() && name.back() == L']') name.remove_suffix(1);
  return std::wstring(name);
}

bool FindNextGroupLine() {
  ConfigState& s = S();
  if (IsGroupLine(s.line)) return true;
  while (ReadLine(s.line)) {
    if (IsGroupLine(s.line)) return true;
  }
  s.line.clear();
  return false;
}

// ---- the cache ----

config_group* LookUp(LPCTSTR name) {
  ConfigState& s = S();
  if (name == nullptr) return nullptr;
  const std::wstring_view wanted(name);
  if (s.current != nullptr && (s.current->name == wanted || EqualNoCase(s.current->name, wanted))) return s.current;
  const std::size_t at =
      s.byName.Find(NameHash(wanted), [&](std::size_t k) { return EqualNoCase(s.groups[k]->name, wanted); });
  s.current = at == NameIndex::npos ? nullptr : s.groups[at].get();
  return s.current;
}

// A group line must read back as the same group: a name that is not empty, holds no ";" or
// line break, and whose "[name]" line fits in CONFIG_MAX_LINE.
bool GroupNameAllowed(LPCTSTR group) {
  if (group == nullptr || *group == 0) return false;
  const std::wstring_view name(group);
  return name.find_first_of(L";\r\n") == std::wstring_view::npos && !TooLong(name.size() + 2);
}

config_group* LookUpOrCreate(LPCTSTR name) {
  if (config_group* g = LookUp(name)) return g;
  if (!GroupNameAllowed(name)) return nullptr;
  ConfigState& s = S();
  s.lent = false;
  auto g = std::make_unique<config_group>();
  g->name = name;
  s.byName.Insert(NameHash(g->name), s.groups.size());
  s.groups.push_back(std::move(g));
  s.current = s.groups.back().get();
  return s.current;
}

// A keyed line replaces the item's line, which may have been written by hand with blanks
// before its "="; any other line is appended.
void StoreLine(config_group& g, std::wstring line) {
  S().lent = false;
  std::wstring_view key;
  if (KeyOf(line, key)) {
    const std::size_t hash = KeyHash(key);
    const std::size_t at = g.FindKey(key, hash);
    if (at != NameIndex::npos) {
      g.lines[at] = std::move(line);
      return;
    }
    g.byKey.Insert(hash, g.lines.size());
  }
  g.lines.push_back(std::move(line));
}

void ReadItems(config_group* g) {
  ConfigState& s = S();
  s.line.clear();
  std::wstring line;
  while (ReadLine(line)) {
    if (IsGroupLine(line)) {
      s.line = std::move(line);
      return;
    }
    if (!line.empty() && g != nullptr) {
      StoreLine(*g, std::move(line));
      line = std::wstring();
    }
  }
}

// The first line of the group that starts with "item=". A line that does is the one its key
// (the text before its first "=") finds in the group's index, since storing a line under a
// key replaces the key's line; an item name that itself holds "=" or ";" is looked for line
// by line.
const std::wstring* FindItemLine(LPCTSTR group, LPCTSTR item) {
  if (item == nullptr) return nullptr;
  const config_group* g = LookUp(group);
  if (g == nullptr) return nullptr;
  const std::wstring_view name(item);
  auto named = [&name](const std::wstring& line) {
    return line.size() > name.size() && line[name.size()] == L'=' && line.compare(0, name.size(), name) == 0;
  };
  if (g->hint < g->lines.size() && named(g->lines[g->hint])) return &g->lines[g->hint++];
  if (name.find_first_of(L"=;") == std::wstring_view::npos) {
    const std::size_t at = g->FindKey(name, KeyHash(name));
    if (at == NameIndex::npos || !named(g->lines[at])) return nullptr;
    g->hint = at + 1;
    return &g->lines[at];
  }
  const std::wstring prefix = std::wstring(item) + L'=';
  for (const auto& line : g->lines)
    if (line.compare(0, prefix.size(), prefix) == 0) return &line;
  return nullptr;
}

LPCTSTR ValueOf(const std::wstring* line) {
  if (line == nullptr) return L"";
  return line->c_str() + line->find(L'=') + 1;
}

// ---- writing ----

// The line as it goes into the file: a value that the reader would cut or trim, or whose
// own quotes it would take off, is enclosed in double quotes.
std::wstring WrittenForm(const std::wstring& line) {
  const std::size_t eq = line.find(L'=');
  if (eq == std::wstring::npos) return line;
  const std::wstring_view value(line.c_str() + eq + 1);
  const bool quote = value.find(kComment) != std::wstring_view::npos ||
                     (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) ||
                     (value.size() >= 2 && value.front() == L'"' && value.back() == L'"');
  if (!quote) return line;
  std::wstring out(line, 0, eq + 1);
  out += L'"';
  out += value;
  out += L'"';
  return out;
}

void WriteGroup(const config_group& g) {
  ConfigState& s = S();
  s.out += L'[';
  s.out += g.name;
  s.out += L"]\n";
  for (const auto& line : g.lines) {
    s.out += WrittenForm(line);
    s.out += L'\n';
  }
  s.out += L'\n';
}

bool HasLineBreak(std::wstring_view s) { return s.find_first_of(L"\r\n") != std::wstring_view::npos; }

bool ItemNameAllowed(LPCTSTR item) {
  if (item == nullptr || *item == 0) return false;
  const std::wstring_view name(item);
  if (name.find_first_of(L"=;\r\n") != std::wstring_view::npos) return false;
  if (name.front() == kGroupStart || IsBlank(name.front()) || IsBlank(name.back())) return false;
  return true;
}

// Ends the open file; a file opened for writing replaces the one on disk now.
int CloseOpenFile() {
  ConfigState& s = S();
  int ok = 1;
  if (s.mode == OpenMode::Write) ok = file_writeWideText(s.writePath.c_str(), s.out);
  s.mode = OpenMode::None;
  if (s.textLent) {
    LastRead& last = Last();
    last.text = std::move(s.text);
    if (s.indexed) {
      last.groupLines = std::move(s.groupLines);
      last.groupLinesByName = std::move(s.groupLinesByName);
      last.indexed = true;
    }
  }
  s.textLent = false;
  s.text.clear();
  s.text.shrink_to_fit();
  s.out.clear();
  s.out.shrink_to_fit();
  s.writePath.clear();
  s.pos = 0;
  s.line.clear();
  s.lineStart = 0;
  s.indexed = false;
  s.groupLines.clear();
  s.groupLines.shrink_to_fit();
  s.groupLinesByName.Clear();
  return ok;
}

void EnsureName() {
  if (S().fileName.empty()) config_setIniFileName(nullptr);
}

std::wstring FormatDouble(double value) {
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  std::wstring out;
  for (const char* p = buffer; p != r.ptr; ++p) out += static_cast<wchar_t>(*p);
  return out;
}

}  // namespace

int config_setIniFileName(LPCTSTR path) {
  S().fileName = path != nullptr ? std::wstring(path) : file_defaultDirPath(kDefaultName).str();
  return 1;
}

int config_openIniFile() {
  CloseOpenFile();
  EnsureName();
  ConfigState& s = S();
  s.longLines.clear();
  std::string bytes;
  if (!file_exists(s.fileName.c_str()) || !tw::ReadFileBytes(s.fileName, bytes)) return 0;
  LastRead& last = Last();
  if (!last.fileName.empty() && last.fileName == s.fileName && last.bytes == bytes) {
    s.text = std::move(last.text);
    s.textLent = true;
    if (last.indexed) {
      s.groupLines = std::move(last.groupLines);
      s.groupLinesByName = std::move(last.groupLinesByName);
      s.indexed = true;
      last.indexed = false;
    }
    s.longLines = last.longLines;
  } else {
    file_decodeMarkedText(bytes, s.text);
    s.longLines = LongLines(s.text);
    ForgetLast();
    if (last.keeping > 0 && bytes.size() <= kRememberedBytes) {
      last.fileName = s.fileName;
      last.bytes = std::move(bytes);
      s.textLent = true;
      last.longLines = s.longLines;
    }
  }
  s.pos = 0;
  s.line.clear();
  s.mode = OpenMode::Read;
  return 1;
}

int config_openIniFileForWrite() {
  CloseOpenFile();
  EnsureName();
  ConfigState& s = S();
  // Appending neither empties nor changes the file; it proves that the file can be written
  // (or created) before anything is gathered for it.
  FILE* probe = _wfopen(s.fileName.c_str(), L"ab");
  if (probe == nullptr) return 0;
  std::fclose(probe);
  s.writePath = s.fileName;
  s.out.clear();
  s.mode = OpenMode::Write;
  return 1;
}

int config_loadAllGroups() {
  ConfigState& s = S();
  if (s.mode == OpenMode::None) return 0;
  if (s.mode != OpenMode::Read) return 1;
  const bool fresh = s.groups.empty() && ReadsLastFromStart();
  LastRead& last = Last();
  if (fresh && last.loaded) {
    s.groups = std::move(last.groups);
    s.byName = std::move(last.byName);
    last.groups.clear();
    last.byName.Clear();
    last.loaded = false;
    s.lent = true;
    s.current = nullptr;
    s.pos = s.text.size();
    s.lineStart = last.lineStart;
    return 1;
  }
  while (FindNextGroupLine()) {
    const std::wstring name = GroupName(s.line);
    config_group* g = LookUpOrCreate(name.c_str());
    ReadItems(g);
  }
  if (fresh) {
    last.lineStart = s.lineStart;
    s.lent = true;
  }
  return 1;
}

namespace {

// The file's group lines, read once as the reader reads them; the reading position is kept.
void IndexGroupLines() {
  ConfigState& s = S();
  if (s.indexed) return;
  s.indexed = true;
  const std::size_t pos = s.pos, lineStart = s.lineStart;
  const std::wstring line = s.line;
  s.pos = 0;
  std::wstring read;
  std::wstring_view chunk;
  while (ReadChunk(chunk)) {
    // Only a line whose first character after blanks is "[" reads as a group line.
    const std::size_t lead = chunk.find_first_not_of(L" \t");
    if (lead == std::wstring_view::npos || chunk[lead] != kGroupStart) continue;
    if (!TakeLine(chunk, read) || !IsGroupLine(read)) continue;
    const std::size_t number = s.groupLines.size();
    GroupLine g{GroupName(read), s.lineStart, s.pos};
    g.last = number;
    const std::size_t hash = NameHash(g.name);
    const std::size_t first =
        s.groupLinesByName.Find(hash, [&](std::size_t k) { return EqualNoCase(s.groupLines[k].name, g.name); });
    if (first == NameIndex::npos) {
      s.groupLinesByName.Insert(hash, number);
    } else {
      s.groupLines[s.groupLines[first].last].next = number;
      s.groupLines[first].last = number;
    }
    s.groupLines.push_back(std::move(g));
  }
  s.pos = pos;
  s.lineStart = lineStart;
  s.line = line;
}

// Reads the items of the first group line named like g (letter case ignored), searching from
// the reading position (the current line included when it is a group line) and then once more
// from the start; the group lines are found through their index, not by reading up to them.
void LoadGroupFromFile(config_group* g) {
  ConfigState& s = S();
  IndexGroupLines();
  const std::size_t first = s.groupLinesByName.Find(
      NameHash(g->name), [&](std::size_t k) { return EqualNoCase(s.groupLines[k].name, g->name); });
  if (first == NameIndex::npos) {
    // Not in the file: the reading ends where a search through the whole file would.
    s.pos = s.text.size();
    s.line.clear();
    return;
  }
  const std::size_t from = IsGroupLine(s.line) ? s.lineStart : s.pos;
  std::size_t chosen = first;
  while (chosen != NameIndex::npos && s.groupLines[chosen].start < from) chosen = s.groupLines[chosen].next;
  const GroupLine& found = s.groupLines[chosen != NameIndex::npos ? chosen : first];
  s.pos = found.after;
  s.lineStart = found.start;
  ReadItems(g);
}

}  // namespace

int config_loadGroup(LPCTSTR group) {
  ConfigState& s = S();
  if (s.mode == OpenMode::None) return 0;
  config_group* g = LookUpOrCreate(group);
  if (g == nullptr) return 0;
  if (s.mode == OpenMode::Read) LoadGroupFromFile(g);
  return 1;
}

int config_loadGroupTest(LPCTSTR group) {
  ConfigState& s = S();
  if (s.mode == OpenMode::None) return 0;
  config_group* g = LookUp(group);
  if (g == nullptr) return 0;
  if (s.mode == OpenMode::Read) LoadGroupFromFile(g);
  return 1;
}

int config_ItemValid(LPCTSTR group, LPCTSTR item) { return FindItemLine(group, item) != nullptr ? 1 : 0; }

LPCTSTR config_getItemValue(LPCTSTR group, LPCTSTR item) { return ValueOf(FindItemLine(group, item)); }

const char* config_getItemCharValue(LPCTSTR group, LPCTSTR item) {
  static char buffer[CONFIG_MAX_CHAR_VALUE + 1];
  const std::wstring_view value = config_getItemValue(group, item);
  std::size_t n = 0;
  for (; n < value.size() && n < static_cast<std::size_t>(CONFIG_MAX_CHAR_VALUE); ++n)
    buffer[n] = static_cast<char>(value[n] & 0xFF);
  buffer[n] = 0;
  return buffer;
}

int config_getItemStrValue(wchar_t* dest, int n, LPCTSTR group, LPCTSTR item) {
  if (dest == nullptr || n < 0) return 0;
  const std::wstring_view value = config_getItemValue(group, item);
  const std::size_t count = value.size() < static_cast<std::size_t>(n) ? value.size() : static_cast<std::size_t>(n);
  std::wmemcpy(dest, value.data(), count);
  dest[count] = 0;
  dest[n] = 0;
  return 1;
}

int config_getItemIntValue(LPCTSTR group, LPCTSTR item) { return tatoi(config_getItemValue(group, item)); }

double config_getItemDblValue(LPCTSTR group, LPCTSTR item) {
  LPCTSTR value = config_getItemValue(group, item);
  if (*value == 0) return kNullValue;
  return tatof(value);
}

int config_getItemBoolValue(LPCTSTR group, LPCTSTR item) {
  LPCTSTR value = config_getItemValue(group, item);
  if (*value == 0) return -1;
  for (LPCTSTR yes : {L"YES", L"ON", L"OK", L"TRUE"})
    if (tstricmp(value, yes) == 0) return 1;
  return std::wcsstr(value, L"OKAY") != nullptr ? 1 : 0;
}

int config_setItemValue(LPCTSTR group, LPCTSTR item, LPCTSTR value) {
  if (!GroupNameAllowed(group) || !ItemNameAllowed(item)) return 0;
  std::wstring line(item);
  line += L'=';
  if (value != nullptr) {
    if (HasLineBreak(value)) return 0;
    line += value;
  }
  if (WrittenForm(line).size() > static_cast<std::size_t>(CONFIG_MAX_LINE)) return 0;
  config_group* g = LookUpOrCreate(group);
  if (g == nullptr) return 0;
  StoreLine(*g, std::move(line));
  return 1;
}

int config_setItemCharValue(LPCTSTR group, LPCTSTR item, const char* value) {
  if (value == nullptr) return config_setItemValue(group, item, nullptr);
  std::wstring wide;
  for (const char* p = value; *p != 0; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return config_setItemValue(group, item, wide.c_str());
}

int config_setItemIntValue(LPCTSTR group, LPCTSTR item, int value) {
  return config_setItemValue(group, item, std::to_wstring(value).c_str());
}

int config_setItemBoolValue(LPCTSTR group, LPCTSTR item, int value) {
  return config_setItemValue(group, item, value != 0 ? L"YES" : L"NO");
}

int config_setItemDblValue(LPCTSTR group, LPCTSTR item, double value) {
  return config_setItemValue(group, item, FormatDouble(value).c_str());
}

int config_wrtGroupToIniFile(LPCTSTR group) {
  if (S().mode != OpenMode::Write) return 0;
  const config_group* g = LookUp(group);
  if (g == nullptr) return 0;
  WriteGroup(*g);
  return 1;
}

int config_wrtAllGroupsToIniFile() {
  ConfigState& s = S();
  if (s.mode != OpenMode::Write || s.groups.empty()) return 0;
  for (const auto& g : s.groups) WriteGroup(*g);
  return 1;
}

int config_skippedLongLines(int* firstLine) {
  const std::vector<int>& lines = S().longLines;
  if (firstLine != nullptr) *firstLine = lines.empty() ? 0 : lines.front();
  return static_cast<int>(lines.size());
}

int config_damage(int* line) {
  const ConfigState& s = S();
  auto answer = [line](int kind, int number) {
    if (line != nullptr) *line = number;
    return kind;
  };
  if (s.mode != OpenMode::Read) return answer(CONFIG_SOUND, 0);
  const std::wstring& text = s.text;
  // Nothing at all is a file cut short before its first line: this interface writes none.
  if (text.empty()) return answer(CONFIG_DAMAGE_CUT, 1);
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find(L'\n', pos);
    const std::size_t end = lf == std::wstring::npos ? text.size() : lf;
    ++number;
    std::wstring_view raw(text.data() + pos, end - pos);
    if (!raw.empty() && raw.back() == L'\r') raw.remove_suffix(1);
    // The decoder gives U+FFFD for bytes the file's encoding does not define.
    for (wchar_t c : raw) {
      if (c >= 0x20 && c < 0x7F) continue;  // printable ASCII, the most of any file
      if ((c < 0x20 && c != L'\t') || c == 0x7F || c == 0xFFFD || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
          c == 0x9D)
        return answer(CONFIG_DAMAGE_BYTES, number);
    }
    if (lf == std::wstring::npos) return answer(CONFIG_DAMAGE_CUT, number);
    if (TooLong(end - pos)) return answer(CONFIG_DAMAGE_LONG, number);
    const std::wstring_view t = TrimBlanks(raw);
    const bool fine = t.empty() || t.front() == kComment ||
                      (t.front() == kGroupStart ? t.find(L']') != std::wstring_view::npos
                                                : t.find(L'=') != std::wstring_view::npos && t.front() != L'=');
    if (!fine) return answer(CONFIG_DAMAGE_LINE, number);
    pos = end + 1;
  }
  return answer(CONFIG_SOUND, 0);
}

namespace {

// Whether a and b differ by at most one byte changed, lost or added, letter case aside.
bool OneEditApart(std::wstring_view a, std::wstring_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && Lower(a[i]) == Lower(b[i])) ++i;
  if (a.size() == b.size()) return EqualNoCase(a.substr(i + (i < a.size())), b.substr(i + (i < b.size())));
  return EqualNoCase(a.substr(i), b.substr(i + 1));
}

}  // namespace

int config_damagedGroupLine(LPCTSTR group) {
  ConfigState& s = S();
  if (s.mode != OpenMode::Read || group == nullptr || *group == 0) return 0;
  IndexGroupLines();
  const std::wstring_view name(group);
  if (s.groupLinesByName.Find(NameHash(name), [&](std::size_t k) { return EqualNoCase(s.groupLines[k].name, name); }) !=
      NameIndex::npos)
    return 0;
  const std::wstring wanted = L"[" + std::wstring(name) + L"]";
  int number = 0;
  for (std::size_t pos = 0; pos < s.text.size();) {
    const std::size_t lf = s.text.find(L'\n', pos);
    const std::size_t end = lf == std::wstring::npos ? s.text.size() : lf;
    ++number;
    std::wstring_view raw(s.text.data() + pos, end - pos);
    if (!raw.empty() && raw.back() == L'\r') raw.remove_suffix(1);
    if (OneEditApart(TrimBlanks(raw), wanted)) return number;
    pos = end + 1;
  }
  return 0;
}

std::vector<std::wstring> config_groupNames() {
  std::vector<std::wstring> out;
  out.reserve(S().groups.size());
  for (const auto& g : S().groups) out.push_back(g->name);
  return out;
}

std::vector<std::pair<std::wstring, std::wstring>> config_items(LPCTSTR group) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const config_group* g = LookUp(group);
  if (g == nullptr) return out;
  for (const std::wstring& line : g->lines) {
    std::wstring_view key;
    if (KeyOf(line, key) && !key.empty()) out.emplace_back(key, std::wstring_view(line).substr(line.find(L'=') + 1));
  }
  return out;
}

int config_closeFile() { return CloseOpenFile(); }

void config_keepReads(int keep) {
  LastRead& last = Last();
  last.keeping += keep ? 1 : -1;
  if (last.keeping <= 0) {
    last.keeping = 0;
    ForgetLast();
  }
}

int config_freeAll() {
  const int ok = CloseOpenFile();
  ConfigState& s = S();
  if (s.lent) {
    // Given back as they were made: no item found yet.
    LastRead& last = Last();
    for (const auto& g : s.groups) g->hint = 0;
    last.groups = std::move(s.groups);
    last.byName = std::move(s.byName);
    last.loaded = true;
    s.lent = false;
  }
  s.groups.clear();
  s.byName.Clear();
  s.current = nullptr;
  s.longLines.clear();
  s.fileName.clear();
  return ok;
}
