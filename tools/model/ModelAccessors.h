#pragma once
// The accessor quad of an attribute kept with a presence byte: get returns the value, set
// stores it and marks it present, hasValue_ answers the mark, resetValue_ clears the mark
// and keeps the value. The value lives in `member`, the mark in `has_member`.

#define TW_MODEL_QUAD(Type, Name, member)                       \
  virtual Type get##Name() const { return member; }             \
  virtual void set##Name(Type v) {                              \
    member = v;                                                 \
    has_##member = true;                                        \
  }                                                             \
  virtual bool hasValue_##Name() const { return has_##member; } \
  virtual void resetValue_##Name() { has_##member = false; }

#define TW_MODEL_TEXT_QUAD(Name, member) TW_MODEL_QUAD(CString, Name, member)
#define TW_MODEL_DOUBLE_QUAD(Name, member) TW_MODEL_QUAD(double, Name, member)
#define TW_MODEL_ENUM_QUAD(Enum, Name, member) TW_MODEL_QUAD(Enum::Values, Name, member)

// Quads whose presence lives in the value itself: a number is present when it is greater
// than the null value (reset stores the null value), an enumeration or count when it is not
// 0 (reset stores 0), a text when it is not empty (reset empties it).
#define TW_MODEL_NULLABLE_DOUBLE_QUAD(Name, member)                       \
  virtual double get##Name() const { return member; }                     \
  virtual void set##Name(double v) { member = v; }                        \
  virtual bool hasValue_##Name() const { return IsDefinedValue(member); } \
  virtual void resetValue_##Name() { member = kNullValue; }

#define TW_MODEL_NONZERO_QUAD(Type, Name, member)              \
  virtual Type get##Name() const { return member; }            \
  virtual void set##Name(Type v) { member = v; }               \
  virtual bool hasValue_##Name() const { return member != 0; } \
  virtual void resetValue_##Name() { member = 0; }

#define TW_MODEL_NONEMPTY_TEXT_QUAD(Name, member)                    \
  virtual CString get##Name() const { return member; }               \
  virtual void set##Name(CString v) { member = v; }                  \
  virtual bool hasValue_##Name() const { return !member.IsEmpty(); } \
  virtual void resetValue_##Name() { member.Empty(); }
