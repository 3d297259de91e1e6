#pragma once
// Point pattern files (".pattern"): plane offsets (X east, Y north, job distance unit) that the
// pattern tool lays down around a job point. Line 1 "Point pattern version=1", then "X,Y" with
// three decimals per complete entry; written with CR LF, read with either line end.

#include <vector>

#include "platform/framework/values/CString.h"

// One offset; an entry is complete (drawn, written, placed) only when both values are set.
struct Pattern {
  double X = 0.0;
  double Y = 0.0;
  int xSet = 0;
  int ySet = 0;
  bool Complete() const { return xSet && ySet; }
};

// Reads a pattern file: the first line is skipped whatever it holds; in every other line (its
// first 299 bytes) commas count as spaces and the first two numbers are X and Y. A line without
// two finite decimal numbers ("nan", "inf" and hexadecimal numbers are no such numbers) is
// skipped. The entries are emptied first; false when the path is empty or cannot be opened.
bool pattern_read(const CString& path, std::vector<Pattern>& entries);
// Writes the complete entries; false when the file cannot be created or written.
bool pattern_write(const CString& path, const std::vector<Pattern>& entries);
// One decimal number at p after blanks (sign, digits, point, exponent), p moved past it; false
// for anything else, "nan", "inf" and hexadecimal numbers included.
bool cogo_readDecimal(const char*& p, double& out);
// One line's two numbers by the rules above; false when it has none.
bool pattern_parseLine(const char* line, double& x, double& y);
