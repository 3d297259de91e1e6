#pragma once
// The stack calculator's arithmetic: twenty tagged slots (slot 0 is x, the top), the typed
// entry with its caret and selection, the key functions by key code, unit conversion and the
// DD.MMSS forms, the number text and the stack file. No windows: the calculator dialog shows
// the state and hands taps and keys over.

#include <cstdint>
#include <functional>

#include "platform/framework/values/CString.h"

struct CalcSlot {
  double value = 0.0;
  int32_t tag = 0;  // 0 empty, 1 plain, 2 m, 3 ft, 4 US ft, 5 rad, 6 deg, 7 grad
};

class CalcEngine {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kMaxEntry = 20;
  // Messages a key may give (0 when none).
  static constexpr int kMsgFewValues = 20684;
  static constexpr int kMsgInfinite = 20685;
  static constexpr int kMsgNotANumber = 20686;
  static constexpr int kMsgUnits = 20687;

  CalcSlot slot[kSlots];
  CString entry;
  int caret = 0;
  int selStart = 0, selEnd = 0;  // selection of the entry, empty when equal
  int entryMode = 0;
  int shift = 0;

  // Runs a key (codes 1 to 41 of the key table). selectedRow is the one selected stack-list
  // row (0 shows slot 19), -1 when not exactly one is selected. Returns the message the key
  // gives, 0 when none.
  int RunKey(int code, int selectedRow = -1);
  void TypeChar(wchar_t c);
  void Backspace();
  void SetEntryMode(int on);
  // Enter: pushes the typed number, or duplicates the top; 1 when something happened.
  int Push();
  void PushValue(double value, int32_t tag);
  void Drop();
  int Count() const;  // values in the contiguous run from the top
  // The result text: the top value and its unit suffix, empty for an empty top.
  CString ResultText() const;

  static CString FormatValue(double value);
  static const wchar_t* Suffix(int32_t tag);
  static double FloorTol(double t);
  static double DmsToDegrees(double a);
  static double DegreesToDms(double a);
  // false when a length would become an angle or the other way round.
  static bool ConvertUnits(int32_t from, double value, int32_t to, double& out);
  // The leading number of a text, 0 when it has none.
  static double LeadingNumber(const CString& text);
  // 0 for a finite value, else the message it gives.
  static int CheckFinite(double v);

  // The stack file: whole 12-byte records only (a short file fills the slots it covers); a
  // record with a tag outside 0 to 7 or a value that is not finite becomes an empty slot.
  // Written through a temporary file that replaces the old one when complete.
  int LoadStack(const CString& path);
  int SaveStack(const CString& path) const;
  static std::string EncodeStack(const CalcSlot* slots);

 private:
  void PushDown();
  int TwoValue(const std::function<double(double y, double x)>& op, bool check);
  int OneValue(const std::function<double(double x)>& op, bool check);
  int Trig(int code);
  int ToUnit(int32_t tag);
  int DmsKey();
  int DmsAddSub();
  int PolarRect();
  void ChangeSign();
  void DeleteSelection();
};
