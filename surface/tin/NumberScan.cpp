#include "surface/tin/NumberScan.h"

#include "surface/engine/SurfaceEngine.h"

#include <cctype>

static bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

const char* skip_digits(const char* text) {
  if (*text == '-' || *text == '+') ++text;
  while (is_digit(*text)) ++text;
  return text;
}

const char* skip_number(const char* text) {
  const char* p = skip_digits(text);
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) ++p;
  }
  if ((*p == 'E' || *p == 'e') && is_number_start(p + 1)) p = skip_digits(p + 1);
  return p;
}

bool is_whole_number(const char* text) { return text && is_number_start(text) && *skip_number(text) == '\0'; }
