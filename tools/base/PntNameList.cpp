#include "tools/base/PntNameList.h"

#include <memory>
#include <string>
#include <vector>

#include "tools/calc/Crds.h"

namespace {

struct NameRange {
  std::wstring from;
  std::wstring to;
};

struct NameList {
  int handle = 0;
  std::vector<NameRange> ranges;
};

struct ListState {
  std::vector<std::unique_ptr<NameList>> lists;
  int lastHandle = 0;
  int current = -1;
};

ListState& L() {
  static ListState state;
  return state;
}

std::vector<NameRange> Parse(LPCTSTR input) {
  std::vector<NameRange> ranges;
  if (input == nullptr) return ranges;
  std::wstring text(input);
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return ranges;
  text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
  for (std::size_t at = text.find(L".."); at != std::wstring::npos; at = text.find(L"..", at + 1))
    text.replace(at, 2, L"-");

  NameRange range;
  bool hasFrom = false;
  auto endRange = [&](const std::wstring& name) {
    if (!hasFrom) range.from = name;
    range.to = name;
    ranges.push_back(range);
    range = NameRange();
    hasFrom = false;
  };
  std::size_t pos = 0;
  for (;;) {
    const std::size_t blank = text.find(L' ', pos);
    const std::size_t dash = text.find(L'-', pos);
    if (blank != std::wstring::npos && (dash == std::wstring::npos || blank < dash)) {
      endRange(text.substr(pos, blank - pos));
      pos = blank + 1;
    } else if (dash != std::wstring::npos) {
      range.from = text.substr(pos, dash - pos);
      hasFrom = true;
      pos = dash + 1;
    } else {
      if (pos < text.size()) endRange(text.substr(pos));
      break;
    }
  }
  return ranges;
}

int MakeList(LPCTSTR text) {
  std::vector<NameRange> ranges = Parse(text);
  if (ranges.empty()) return 0;
  ListState& s = L();
  auto list = std::make_unique<NameList>();
  list->handle = ++s.lastHandle;
  list->ranges = std::move(ranges);
  s.lists.push_back(std::move(list));
  return s.lastHandle;
}

NameList* Find(int handle) {
  for (auto& l : L().lists)
    if (l->handle == handle) return l.get();
  return nullptr;
}

}  // namespace

int parse_listStr(int, LPCTSTR text) {
  parse_freeMem();
  const int handle = MakeList(text);
  L().current = handle > 0 ? handle : -1;
  return handle;
}

int parse_listStrHandle(int, LPCTSTR text) { return MakeList(text); }

int parse_nameIsInList(LPCTSTR name) {
  const NameList* list = Find(L().current);
  if (list == nullptr || name == nullptr) return 0;
  for (const NameRange& r : list->ranges)
    if (crds_nameIsInList(name, r.from.c_str(), r.to.c_str())) return 1;
  return 0;
}

int parse_idIsInList(long id) {
  wchar_t name[33] = {};
  crds_idToStr(&id, name);
  if (name[0] == 0) return 0;
  return parse_nameIsInList(name);
}

void parse_freeMem() {
  ListState& s = L();
  if (s.current > 0) parse_freeHandle(s.current);
  s.current = -1;
}

void parse_freeHandle(int handle) {
  ListState& s = L();
  for (auto it = s.lists.begin(); it != s.lists.end(); ++it) {
    if ((*it)->handle == handle) {
      s.lists.erase(it);
      break;
    }
  }
  if (s.current == handle) s.current = -1;
  if (s.lists.empty()) s.lastHandle = 0;
}

int parse_rangeCount(int handle) {
  const NameList* list = Find(handle);
  return list ? static_cast<int>(list->ranges.size()) : 0;
}

int parse_getRange(int handle, int index, CString& from, CString& to) {
  const NameList* list = Find(handle);
  if (list == nullptr || index < 0 || index >= static_cast<int>(list->ranges.size())) return 0;
  from = list->ranges[static_cast<std::size_t>(index)].from;
  to = list->ranges[static_cast<std::size_t>(index)].to;
  return 1;
}
