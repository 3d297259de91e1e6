#pragma once
// Text helpers with which the reply parsers cut instrument replies into fields and the commands
// get their checksums. Every helper works on zero-terminated byte strings and copes with any
// reply bytes: a damaged reply yields 0 (no value), never a read outside the text.
//
// Stateless; safe on any thread.

#include <string>

namespace t2fields {

// The number of separator-delimited fields (separators + 1); 0 when the text is empty or
// longer than 1999 bytes.
int CountFields(const char* text, char separator);
// Field n (0-based) without separators; 0 when the text is empty, longer than 2000 bytes or has
// no field n.
int GetField(const char* text, char separator, int n, std::string& out);
// The field's value when it is not empty and holds only "0123456789.-+"; else 0 and out untouched.
int GetFieldDouble(const char* text, char separator, int n, double& out);
// As GetFieldDouble, converted towards zero.
int GetFieldInt(const char* text, char separator, int n, int& out);
// Characters first..last inclusive; 0 when first < 0, last < first or last is beyond the text.
int GetSubstring(const char* text, int first, int last, std::string& out);
int GetSubstringDouble(const char* text, int first, int last, double& out);
// The count digits at positions [from, from + count) of a fixed-position record as a number;
// false when one is missing or not a digit.
bool DigitsAt(const std::string& text, size_t from, size_t count, double& out);
// Overwrites the first occurrence of oldPart with newPart when both have the same length.
void ReplaceCommandPart(std::string& command, const std::string& oldPart, const std::string& newPart);
// Appends the XOR of all bytes as a signed byte "%03d" and ETX: "C" becomes "C067\x03".
void AppendXorChecksum(std::string& command);
// Appends the byte sum modulo 256, less 100 until at most 99, as "%02d" and ETX.
void AppendSumChecksum(std::string& command);

}  // namespace t2fields
