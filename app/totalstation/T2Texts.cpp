/*
 * Formats numbers and texts through patterns that are checked before they reach swprintf. Each
 * With function uses its pattern only when the conversions match the arguments in number, order
 * and type, and otherwise formats with the fallback. The fallback itself is not checked, so a
 * caller must pass one that takes the same arguments.
 */
#include "app/totalstation/T2Texts.h"

#include <cstring>
#include <cwchar>

namespace t2texts {

bool Suits(const std::wstring& pattern, char kind) {
  const char kinds[2] = {kind, 0};
  return SuitsAll(pattern, kinds);
}

bool SuitsAll(const std::wstring& pattern, const char* kinds) {
  size_t conversions = 0;
  const size_t wanted = std::strlen(kinds);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != L'%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
      ++i;
      continue;
    }
    // Skips flags, width and precision. '*' is not among them, so "%*d" is refused: it would take
    // an extra argument.
    size_t j = i + 1;
    while (j < pattern.size() && std::wcschr(L"0123456789.-+ #", pattern[j]) && pattern[j] != 0) ++j;
    bool longText = false;
    if (j < pattern.size() && pattern[j] == L'l') {
      longText = true;
      ++j;
    }
    if (j >= pattern.size() || conversions >= wanted) return false;
    const char kind = kinds[conversions];
    const wchar_t c = pattern[j];
    bool ok = false;
    if (kind == 'd') ok = !longText && (c == L'd' || c == L'i');
    // A wide argument needs "%ls"; in standard swprintf a plain "%s" reads narrow characters.
    if (kind == 's') ok = longText && c == L's';
    if (kind == 'f') ok = !longText && std::wcschr(L"fgeFGE", c) && c != 0;
    if (!ok) return false;
    ++conversions;
    i = j;
  }
  // Too few conversions are refused as well: "%d" against "dd" ends at 1 of 2.
  return conversions == wanted;
}

namespace {
const wchar_t* Pick(const std::wstring& pattern, const wchar_t* fallback, char kind) {
  return !pattern.empty() && Suits(pattern, kind) ? pattern.c_str() : fallback;
}
}  // namespace

std::wstring WithInt(const std::wstring& pattern, const wchar_t* fallback, int value) {
  wchar_t buf[512];
  if (std::swprintf(buf, 512, Pick(pattern, fallback, 'd'), value) < 0) return fallback;
  return buf;
}

std::wstring WithInts(const std::wstring& pattern, const wchar_t* fallback, int a, int b, int c, int count) {
  const char* kinds = count == 1 ? "d" : count == 2 ? "dd" : "ddd";
  const wchar_t* chosen = !pattern.empty() && SuitsAll(pattern, kinds) ? pattern.c_str() : fallback;
  wchar_t buf[512];
  // All three values are passed whatever the count; swprintf ignores surplus arguments.
  if (std::swprintf(buf, 512, chosen, a, b, c) < 0) return fallback;
  return buf;
}

std::wstring WithText(const std::wstring& pattern, const wchar_t* fallback, const std::wstring& value) {
  wchar_t buf[1024];
  if (std::swprintf(buf, 1024, Pick(pattern, fallback, 's'), value.substr(0, 400).c_str()) < 0) return fallback;
  return buf;
}

std::wstring WithDouble(const std::wstring& pattern, const wchar_t* fallback, double value) {
  wchar_t buf[512];
  if (std::swprintf(buf, 512, Pick(pattern, fallback, 'f'), value) < 0) return fallback;
  return buf;
}

}  // namespace t2texts
