#pragma once
// Value objects: attribute values with a "nothing" mark, and the static writers that format
// every attribute value the model writes. Numbers are written "%.8lf " and "%d " (one blank
// after the number, inside attribute quotes too), texts XML-escaped.

#include "platform/framework/values/CString.h"
#include "tools/model/Object.h"

class FStream;

class ValueObject {
 public:
  ValueObject() = default;
  ValueObject(const ValueObject&) = default;
  ValueObject& operator=(const ValueObject&) = default;
  virtual bool isNothing() const { return nothing_; }
  virtual void setToNothing() { nothing_ = true; }

 protected:
  bool nothing_ = true;
};

class StringObject : public ValueObject {
 public:
  // The text escaped for XML; nothing for an empty text.
  static void streamOut(const CString& text, FStream& stream);
};

class BooleanObject : public ValueObject {
 public:
  static const wchar_t* const kstrTrue;
  static const wchar_t* const kstrFalse;

  BooleanObject() = default;
  explicit BooleanObject(bool value) : value_(value) { nothing_ = false; }
  virtual bool value() const { return value_; }
  virtual void setValue(bool value) {
    value_ = value;
    nothing_ = false;
  }
  virtual CString toString() const { return value_ ? kstrTrue : kstrFalse; }
  static void streamOut(bool value, FStream& stream);

 private:
  bool value_ = false;
};

class IntegerObject : public ValueObject {
 public:
  virtual int value() const { return value_; }
  virtual void setValue(int value) {
    value_ = value;
    nothing_ = false;
  }
  virtual void toStream(FStream& stream) const;
  virtual CString toString() const;
  static void streamOut(int value, FStream& stream);

 private:
  int value_ = 0;
};

class DoubleObject : public ValueObject {
 public:
  virtual double value() const { return value_; }
  virtual void setValue(double value) {
    value_ = value;
    nothing_ = false;
  }
  virtual void toStream(FStream& stream) const;
  virtual CString toString() const;
  static void streamOut(double value, FStream& stream);

 private:
  double value_ = 0.0;
};

// An enumeration value; 0 ("null" in every table) means nothing.
class EnumObject {
 public:
  int value() const { return value_; }
  void setValue(int value) { value_ = value; }
  bool isNothing() const { return value_ == 0; }
  void setToNothing() { value_ = 0; }

 private:
  int value_ = 0;
};

// Northing, easting and elevation: the coordinate base of points and vertical elements.
// A coordinate is present when it is greater than the null value.
class DoubleCollection : public Object {
 public:
  DoubleCollection() : Object(nullptr) {}
  DoubleCollection(const DoubleCollection&) = default;
  DoubleCollection& operator=(const DoubleCollection&) = default;

  double getNorthing() const { return northing_; }
  void setNorthing(double v) { northing_ = v; }
  bool hasValue_Northing() const { return IsDefinedValue(northing_); }
  void resetValue_Northing() { northing_ = kNullValue; }
  double getEasting() const { return easting_; }
  void setEasting(double v) { easting_ = v; }
  bool hasValue_Easting() const { return IsDefinedValue(easting_); }
  void resetValue_Easting() { easting_ = kNullValue; }
  double getElevation() const { return elevation_; }
  void setElevation(double v) { elevation_ = v; }
  bool hasValue_Elevation() const { return IsDefinedValue(elevation_); }
  void resetValue_Elevation() { elevation_ = kNullValue; }

  // Northing, easting and elevation, each "%.8lf " and only when present.
  virtual void toStream(FStream& stream);

 protected:
  double northing_ = kNullValue;
  double easting_ = kNullValue;
  double elevation_ = kNullValue;
};

// Writes " name=\"" (the opening of an attribute value); the value and the closing quote follow.
void WriteAttrOpen(FStream& stream, const wchar_t* name);
void WriteAttrClose(FStream& stream);
// Whole attributes in the house form.
void WriteAttr(FStream& stream, const wchar_t* name, const CString& text);
void WriteAttr(FStream& stream, const wchar_t* name, double value);
