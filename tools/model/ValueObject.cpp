/*
 * Turns typed values into the text written to a stream. The static streamOut functions fix the
 * form of each type, and the two WriteAttr functions put such a text between the attribute's
 * opening and its closing quote. The numeric toStream methods first check that there is a value;
 * the static numeric writers leave that to the caller.
 */
#include "tools/model/ValueObject.h"

#include "tools/model/FStream.h"
#include "tools/model/ModelText.h"

const wchar_t* const BooleanObject::kstrTrue = L"true";
const wchar_t* const BooleanObject::kstrFalse = L"false";

void StringObject::streamOut(const CString& text, FStream& stream) {
  if (text.IsEmpty()) return;
  stream.write(tw::model::XmlEscape(text));
}

void BooleanObject::streamOut(bool value, FStream& stream) { stream.write(value ? kstrTrue : kstrFalse); }

void IntegerObject::toStream(FStream& stream) const {
  if (!isNothing()) streamOut(value_, stream);
}

CString IntegerObject::toString() const { return CString::Formatted(L"%d", value_); }

// Whole numbers without the blank the real numbers carry: the schema's integer types refuse it.
void IntegerObject::streamOut(int value, FStream& stream) { stream.write(CString::Formatted(L"%d", value)); }

void DoubleObject::toStream(FStream& stream) const {
  if (!isNothing()) streamOut(value_, stream);
}

CString DoubleObject::toString() const { return tw::model::FormatDouble(value_); }

// Eight decimals, so 12.5 goes out as "12.50000000 "; the blank at the end is what keeps the
// coordinates of DoubleCollection::toStream apart.
void DoubleObject::streamOut(double value, FStream& stream) { stream.write(CString::Formatted(L"%.8lf ", value)); }

void DoubleCollection::toStream(FStream& stream) {
  if (hasValue_Northing()) DoubleObject::streamOut(northing_, stream);
  if (hasValue_Easting()) DoubleObject::streamOut(easting_, stream);
  if (hasValue_Elevation()) DoubleObject::streamOut(elevation_, stream);
}

void WriteAttrOpen(FStream& stream, const wchar_t* name) {
  stream.write(L" ");
  stream.write(name);
  stream.write(L"=\"");
}

void WriteAttrClose(FStream& stream) { stream.write(L"\""); }

// An empty text still gives the attribute, with nothing between its quotes; a caller that wants it
// left out must test first.
void WriteAttr(FStream& stream, const wchar_t* name, const CString& text) {
  WriteAttrOpen(stream, name);
  StringObject::streamOut(text, stream);
  WriteAttrClose(stream);
}

void WriteAttr(FStream& stream, const wchar_t* name, double value) {
  WriteAttrOpen(stream, name);
  DoubleObject::streamOut(value, stream);
  WriteAttrClose(stream);
}
