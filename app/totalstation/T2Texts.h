#pragma once
// Resource patterns come from the language library, a file from outside: a pattern is used
// only when its one conversion suits the argument, else the built-in wording is.
//
// Stateless; safe on any thread.

#include <string>

namespace t2texts {

// kind: 'd' an integer, 's' a text, 'f' a double. 1 when the pattern has exactly one
// conversion of that kind (and any number of "%%").
bool Suits(const std::wstring& pattern, char kind);
// The same for several conversions in order (kinds "dd": two integers).
bool SuitsAll(const std::wstring& pattern, const char* kinds);
std::wstring WithInt(const std::wstring& pattern, const wchar_t* fallback, int value);
// One to three integers (count); the fallback takes the same ones.
std::wstring WithInts(const std::wstring& pattern, const wchar_t* fallback, int a, int b, int c, int count);
std::wstring WithText(const std::wstring& pattern, const wchar_t* fallback, const std::wstring& value);
std::wstring WithDouble(const std::wstring& pattern, const wchar_t* fallback, double value);

}  // namespace t2texts
