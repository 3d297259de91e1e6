#pragma once
// Wide-text helpers shared by the settings, feature-code, table and list code: the
// t-prefixed wrappers of the runtime's wide string functions, number reading that does not
// depend on the user's locale, trimming, owned copies and byte/wide conversions.

#include <string_view>

#include "platform/framework/values/WinTypes.h"

wchar_t* tstrcpy(wchar_t* dest, LPCTSTR src);
wchar_t* tstrcat(wchar_t* dest, LPCTSTR src);
wchar_t* tstrncpy(wchar_t* dest, LPCTSTR src, std::size_t n);
std::size_t tstrlen(LPCTSTR s);
std::size_t tstrcspn(LPCTSTR s, LPCTSTR reject);
std::size_t tstrspn(LPCTSTR s, LPCTSTR accept);
int tstrcmp(LPCTSTR a, LPCTSTR b);
// Both compare without regard to letter case.
int tstricmp(LPCTSTR a, LPCTSTR b);
int tstrcmpi(LPCTSTR a, LPCTSTR b);
const wchar_t* tstrchr(LPCTSTR s, wchar_t c);
wchar_t* tstrchr(wchar_t* s, wchar_t c);
const wchar_t* tstrrchr(LPCTSTR s, wchar_t c);
wchar_t* tstrrchr(wchar_t* s, wchar_t c);
const wchar_t* tstrstr(LPCTSTR s, LPCTSTR sub);
wchar_t* tstrstr(wchar_t* s, LPCTSTR sub);
const wchar_t* tstrpbrk(LPCTSTR s, LPCTSTR accept);
wchar_t* tstrpbrk(wchar_t* s, LPCTSTR accept);
// Tokens of s (null to go on with the previous text of this thread).
wchar_t* tstrtok(wchar_t* s, LPCTSTR delims);
wchar_t* t_strnset(wchar_t* s, wchar_t c, std::size_t n);
wchar_t* t_strupr(wchar_t* s);
wchar_t* t_strlwr(wchar_t* s);
wchar_t ttoupper(wchar_t c);
int tisdigit(wchar_t c);  // 0-9 only
int tisalpha(wchar_t c);
int tisupper(wchar_t c);
int tisprint(wchar_t c);

// Decimal integers from the leading part of a text (leading blanks skipped, optional sign);
// 0 when the text does not start with a number; values beyond the type's range are clamped.
int tatoi(LPCTSTR s);
long tatol(LPCTSTR s);
// A double from the leading part of a text, as "%lf" reads it, always with "." as the
// decimal point; 0.0 when the text does not start with a number.
double tatof(LPCTSTR s);
// The same; *used (when given) gets the number of characters read, 0 when none.
double str_readDouble(std::wstring_view s, std::size_t* used = nullptr);
// The same on 8-bit text (a byte from 0x80 up ends the number).
double str_readDouble(std::string_view s, std::size_t* used = nullptr);

// Frees *dest (when set) and stores a new copy of src there, or null for a null src.
// Answers the copy (null for a null src or when memory runs out). A text held this way is
// freed by pstrcpy(&text, nullptr).
wchar_t* pstrcpy(wchar_t** dest, LPCTSTR src);

// 1 when the text without surrounding blanks is an optional sign followed only by digits
// (a lone sign counts); 0 for null, empty or a text ending in ".".
int str_isIntStr(LPCTSTR s);
// In place: blanks at both ends; blanks and tabs at both ends.
wchar_t* str_blankChop(wchar_t* s);
wchar_t* str_whitespaceChop(wchar_t* s);

// Each byte to the character of the same value (no code page), and each character to its
// low byte; both copy the terminator. A null argument leaves dest as it is.
wchar_t* wce_bytesToWideStr(wchar_t* dest, const char* src);
char* wce_wideToByteStr(char* dest, LPCTSTR src);
