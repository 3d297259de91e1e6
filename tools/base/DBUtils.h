#pragma once
// Conversions between the program's wide strings and the 8-bit texts of table fields.
//
// Field texts are kept in the ANSI code page (Windows-1252), so every character the code page
// holds is written as its byte and read back as the same character; a character it cannot
// hold is written as '?'.

#include "platform/framework/values/CString.h"

class Field4;

class DBUtils {
 public:
  // The decimal integer at the start of the text (blanks and a sign allowed); 0 when none.
  static int ConvertInteger(const CString& text);

  // Writes the text as 8-bit characters into a buffer of size bytes (always terminated; a
  // longer text is cut).
  static void ConvertString(const CString& text, char* buffer, int size);
  // 8-bit text (terminated) to wide characters.
  static void ConvertString(const char* text, CString* out);
  // The field's text, trailing blanks removed.
  static void ConvertString(Field4* field, CString* out);
  static CString GetString(Field4* field);
  // The field's 8-bit text, trailing blanks removed, into a buffer of size bytes (always
  // terminated; a longer text is cut).
  static void ConvertString(Field4* field, char* buffer, int size);
  // Assigns the text to the field, which pads it with blanks to its width (or cuts it).
  static void ConvertString(const char* text, Field4* field);
  static void ConvertString(CString* text, Field4* field);
  static void ConvertString(const CString& text, Field4* field);
};
