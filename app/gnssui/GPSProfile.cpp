/*
 * Copies narrow and wide text into fixed arrays: an overlong source is cut ("abcdef" into size 4
 * gives "abc"), the remainder is zero-filled, and a null source gives empty text.
 */
#include "app/gnssui/GPSProfile.h"

namespace gnssui {

void CopyText(wchar_t* dest, std::size_t size, const wchar_t* src) {
  if (size == 0) return;
  std::size_t i = 0;
  for (; src && src[i] != 0 && i + 1 < size; ++i) dest[i] = src[i];
  for (std::size_t j = i; j < size; ++j) dest[j] = 0;
}

void CopyText(char* dest, std::size_t size, const char* src) {
  if (size == 0) return;
  std::size_t i = 0;
  for (; src && src[i] != 0 && i + 1 < size; ++i) dest[i] = src[i];
  for (std::size_t j = i; j < size; ++j) dest[j] = 0;
}

}  // namespace gnssui
