#pragma once
// GSI words (GSI-8 and GSI-16) as instruments write them and the GSI parsers read them.
//
// Stateless; safe on any thread.

#include <string>

namespace t2gsi {

struct Word {
  int index = -1;    // word index, 11 point number, 21 horizontal angle ...
  char unit = 0;     // unit code
  char sign = '+';   // '+' or '-'
  std::string data;  // 8 (GSI-8) or 16 (GSI-16) data characters
};

// The data width of a block of words (a reply line or a line of a file): 16 (GSI-16) when its
// first word begins '*', else 8. Only the block's first word carries the '*'; the words after it
// have the block's width without it.
int BlockDigits(const std::string& block);
// A word of the given data width (8 or 16): "21.324+12345678" or "21.324+0000000012345678"; a
// 16-digit word may begin '*'. Only blanks may follow the data. false when the word does not
// have exactly the width's length, or its index or sign is bad.
bool ReadWord(const std::string& text, int digits, Word& out);
// A word on its own (a block of one): "21.324+12345678" or "*21.324+0000000012345678".
bool ReadWord(const std::string& text, Word& out);
// True when every data character is a digit.
bool Numeric(const Word& w);
// The angle in degrees, in the unit the word names: '2' 400 gon, '3' decimal degrees, '4'
// sexagesimal DDDMMSSs, '5' 6400 mil; the sign is the caller's (the tilt words carry one). false
// for another unit or non-numeric data.
bool Angle(const Word& w, double& degrees);
// An angle word's unit code is one Angle reads.
bool IsAngleUnit(char unit);
// What the unit code stands for, for a message ("unit code 1 (feet)"), read or not.
std::wstring UnitName(char unit);
// The signed distance in metres: unit '0' mm, '1' 1/1000 ft, '6' 1/10 mm, '7' 1/10000 ft,
// '8' 1/100 mm.
bool Distance(const Word& w, double& metres);

}  // namespace t2gsi
