/*
 * Turns calculator key codes into changes to a twenty-slot stack of tagged values and to a typed
 * entry. RunKey is the hub: character keys edit the entry, while keys that work on numbers first
 * push a pending entry and then call a handler, which finds x in slot 0 and y in slot 1. Handlers
 * return 0 or a message code, and a handler that refuses leaves its operands as they were. The
 * shift flag picks a key's second function, and RunKey clears it afterwards for the keys
 * concerned.
 */
#include "app/cogo/CalcEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/system/Files.h"

namespace {

double Pi() { return 4.0 * std::atan(1.0); }

int Kind(int32_t tag) {
  if (tag >= 2 && tag <= 4) return 1;  // length
  if (tag >= 5 && tag <= 7) return 2;  // angle
  return 0;
}

}  // namespace

// --- numbers ----------------------------------------------------------------------------------------

CString CalcEngine::FormatValue(double value) {
  char buf[64];
  // Ten significant digits: 1234567.891234 shows as 1234567.891. The zero trimming below needs
  // both of its tests, or 100 would shrink to 1 and 1.5E+10 to 1.5E+1.
  std::snprintf(buf, sizeof buf, "%.*G", 10, value);
  std::string s = buf;
  if (s.find('.') != std::string::npos && s.find('E') == std::string::npos)
    while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return CString(s.c_str());
}

const wchar_t* CalcEngine::Suffix(int32_t tag) {
  static const wchar_t* const kSuffix[] = {L"", L"", L"_m", L"_ft", L"_ftUS", L"_r", L"_\u00B0", L"_grad"};
  return tag >= 0 && tag <= 7 ? kSuffix[tag] : L"";
}

// A fraction above 0.9999999999 counts as the next whole number. In binary 0.29 * 100 is
// 28.999999999999996, so a plain floor would read 28 minutes where this reads 29.
double CalcEngine::FloorTol(double t) {
  const double whole = std::floor(t);
  return t - whole > 0.9999999999 ? whole + 1.0 : whole;
}

// Packs decimal degrees as DD.MMSS: 30.5125 splits into 30 degrees, 30.75 minutes cut to 30, and
// 0.0125 * 3600 = 45 seconds, giving 30.3045. The sign is put back last, so negative angles split
// the same way.
double CalcEngine::DegreesToDms(double a) {
  const double v = std::fabs(a);
  double d = FloorTol(v);
  double m = FloorTol((v - d) * 60.0);
  double s = ((v - d) - m * (1.0 / 60.0)) * 3600.0;
  // Seconds above 59.999 count as a full minute and carry upward, so 29.9999999 becomes 30 and not
  // 29 degrees, 59 minutes and 60 seconds.
  if (s > 59.999) s = 60.0;
  if (s >= 60.0) {
    s -= 60.0;
    m += 1.0;
  }
  if (m >= 60.0) {
    m -= 60.0;
    d += 1.0;
  }
  const double r = d + m * 0.01 + s * 0.0001;
  return a < 0 ? -r : r;
}

double CalcEngine::DmsToDegrees(double a) {
  const double v = std::fabs(a);
  const double d = FloorTol(v);
  const double m = FloorTol((v - d) * 100.0);
  const double s = ((v - d) - m * 0.01) * 10000.0;
  const double r = s * (1.0 / 3600.0) + m * (1.0 / 60.0) + d;
  return a < 0 ? -r : r;
}

// Goes through metres or degrees, so a unit needs just one factor in and one out: 100 ft becomes
// 30.48 m, then 99.9998 US ft. Tags 0 and 1 pass unscaled, as if already in the base unit. When a
// length meets an angle, out is not written.
bool CalcEngine::ConvertUnits(int32_t from, double value, int32_t to, double& out) {
  const int kf = Kind(from), kt = Kind(to);
  if (kf && kt && kf != kt) return false;
  double base = value;
  switch (from) {
    case 3: base *= 0.3048; break;
    case 4: base *= 0.3048006096012192; break;
    case 5: base *= 180.0 / Pi(); break;
    case 7: base *= 0.9; break;
    default: break;
  }
  switch (to) {
    case 3: base *= 3.280839895013123; break;
    case 4: base *= 3.2808333333333337; break;
    case 5: base /= 180.0 / Pi(); break;
    case 7: base *= 1.1111111111111112; break;
    default: break;
  }
  out = base;
  return true;
}

double CalcEngine::LeadingNumber(const CString& text) {
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  const double v = std::wcstod(s, &end);
  // Text without a number leaves end at s. wcstod can also return infinity, for 1E999 for example,
  // so that becomes 0 too.
  return end == s || !std::isfinite(v) ? 0.0 : v;
}

int CalcEngine::CheckFinite(double v) {
  if (std::isnan(v)) return kMsgNotANumber;
  if (std::isinf(v)) return kMsgInfinite;
  return 0;
}

// --- stack ------------------------------------------------------------------------------------------

int CalcEngine::Count() const {
  // Stops at the first empty slot, so values below a gap do not count as operands.
  int n = 0;
  while (n < kSlots && slot[n].tag != 0) ++n;
  return n;
}

void CalcEngine::PushDown() {
  // Runs from the bottom up so that a slot is copied before it is overwritten. The value in slot
  // 19 falls off; slot 0 keeps its value, which is how Push duplicates the top.
  for (int i = kSlots - 1; i > 0; --i) slot[i] = slot[i - 1];
}

void CalcEngine::PushValue(double value, int32_t tag) {
  PushDown();
  slot[0] = {value, tag};
}

void CalcEngine::Drop() {
  for (int i = 0; i < kSlots - 1; ++i) slot[i] = slot[i + 1];
  slot[kSlots - 1] = {};
}

CString CalcEngine::ResultText() const {
  if (slot[0].tag == 0) return CString();
  return FormatValue(slot[0].value) + Suffix(slot[0].tag);
}

// --- entry ------------------------------------------------------------------------------------------

void CalcEngine::SetEntryMode(int on) {
  entryMode = on ? 1 : 0;
  if (!entryMode) {
    entry.Empty();
    caret = selStart = selEnd = 0;
  }
}

void CalcEngine::DeleteSelection() {
  const int a = std::min(selStart, selEnd), b = std::max(selStart, selEnd);
  if (a < b && b <= entry.GetLength()) {
    entry.Delete(a, b - a);
    caret = a;
  }
  selStart = selEnd = caret;
}

void CalcEngine::TypeChar(wchar_t c) {
  if (!entryMode) SetEntryMode(1);
  // Removing the selection before the length test lets a character replace selected text even in a
  // full entry.
  DeleteSelection();
  if (entry.GetLength() >= kMaxEntry) return;
  caret = std::clamp(caret, 0, entry.GetLength());
  entry.Insert(caret, c);
  selStart = selEnd = ++caret;
}

void CalcEngine::Backspace() {
  if (!entryMode) return;
  if (selStart != selEnd) return DeleteSelection();
  if (caret <= 0) return;
  caret = std::min(caret, entry.GetLength());
  entry.Delete(caret - 1, 1);
  selStart = selEnd = --caret;
}

int CalcEngine::Push() {
  // A typed number goes in as plain (tag 1); a duplicated top keeps its unit. SetEntryMode(0)
  // clears the text, so it has to come after the number is read.
  if (entryMode && !entry.IsEmpty()) {
    PushValue(LeadingNumber(entry), 1);
  } else if (slot[0].tag != 0) {
    PushDown();
  } else {
    return 0;
  }
  SetEntryMode(0);
  return 1;
}

// Acts on the exponent when the caret is past an E, else on the whole number. With 12E5 and the
// caret at the end, pos is 3 and the text becomes 12E-5; a second press gives 12E+5. The caret
// moves only when a character is inserted.
void CalcEngine::ChangeSign() {
  int pos = 0;
  for (int i = std::min(caret, entry.GetLength()) - 1; i >= 0; --i)
    if (entry[i] == L'e' || entry[i] == L'E') {
      pos = i + 1;
      break;
    }
  if (entry[pos] == L'-') {
    entry.SetAt(pos, L'+');
  } else if (entry[pos] == L'+') {
    entry.SetAt(pos, L'-');
  } else {
    entry.Insert(pos, L'-');
    ++caret;
  }
  selStart = selEnd = caret;
}

// --- key functions ----------------------------------------------------------------------------------

int CalcEngine::TwoValue(const std::function<double(double, double)>& op, bool check) {
  if (Count() < 2) return kMsgFewValues;
  // 8 Enter 2 minus gives 8 - 2 = 6. The result goes into slot 1 as a plain number and Drop lifts
  // it to the top. With check on, a result that is not finite returns before a slot changes, so 1
  // / 0 leaves both operands in place.
  const double r = op(slot[1].value, slot[0].value);
  if (check)
    if (const int m = CheckFinite(r)) return m;
  slot[1] = {r, 1};
  Drop();
  return 0;
}

int CalcEngine::OneValue(const std::function<double(double)>& op, bool check) {
  if (Count() < 1) return kMsgFewValues;
  const double r = op(slot[0].value);
  if (check)
    if (const int m = CheckFinite(r)) return m;
  slot[0] = {r, 1};
  return 0;
}

int CalcEngine::Trig(int code) {
  if (Count() < 1) return kMsgFewValues;
  double r = 0.0;
  if (shift) {
    const double x = slot[0].value;
    r = (code == 28 ? std::asin(x) : code == 29 ? std::acos(x) : std::atan(x)) * 180.0 / Pi();
    if (const int m = CheckFinite(r)) return m;
    slot[0] = {r, 6};
    return 0;
  }
  double rad = 0.0;
  // A plain number is taken as degrees; a length is refused.
  if (!ConvertUnits(slot[0].tag == 1 ? 6 : slot[0].tag, slot[0].value, 5, rad)) return kMsgUnits;
  if (code == 30) {
    r = std::tan(rad);
    // The tangent of 90 degrees comes out near 1.6E16 because pi is rounded; making it infinite
    // lets CheckFinite report it. Likewise the sine of 180 degrees, near 1.2E-16, is set to 0
    // below.
    if (std::fabs(r) > 1e15) r = INFINITY;
  } else {
    r = code == 28 ? std::sin(rad) : std::cos(rad);
    if (std::fabs(r) < 1.0 / 1e15) r = 0.0;
  }
  if (const int m = CheckFinite(r)) return m;
  slot[0] = {r, 1};
  return 0;
}

int CalcEngine::ToUnit(int32_t tag) {
  if (Count() < 1) return kMsgFewValues;
  // A plain number just takes the tag, while a tagged one is converted: 5, m, ft gives 5_m and
  // then 16.40419948_ft.
  if (slot[0].tag == 1) {
    slot[0].tag = tag;
    return 0;
  }
  double out = 0.0;
  if (!ConvertUnits(slot[0].tag, slot[0].value, tag, out)) return kMsgUnits;
  slot[0] = {out, tag};
  return 0;
}

int CalcEngine::DmsKey() {
  if (Count() < 1) return kMsgFewValues;
  if (!shift) {
    if (slot[0].tag != 1) return kMsgUnits;
    slot[0] = {DmsToDegrees(slot[0].value), 6};
    return 0;
  }
  double deg = 0.0;
  if (!ConvertUnits(slot[0].tag == 1 ? 6 : slot[0].tag, slot[0].value, 6, deg)) return kMsgUnits;
  slot[0] = {DegreesToDms(deg), 1};
  return 0;
}

int CalcEngine::DmsAddSub() {
  if (Count() < 2) return kMsgFewValues;
  if (slot[0].tag != 1) return kMsgUnits;
  const double y = DmsToDegrees(slot[1].value), x = DmsToDegrees(slot[0].value);
  // Adding in decimal degrees and packing again does the carrying: 10.3045 and 20.4530 give
  // 31.1615.
  slot[1] = {DegreesToDms(shift ? y - x : y + x), 1};
  Drop();
  return 0;
}

int CalcEngine::PolarRect() {
  if (Count() < 2) return kMsgFewValues;
  if (!shift) {
    double rad = 0.0;
    if (!ConvertUnits(slot[0].tag == 1 ? 6 : slot[0].tag, slot[0].value, 5, rad)) return kMsgUnits;
    // The distance is copied because slot 1 is overwritten before the sine needs it. Distance 10
    // in y and 30 degrees in x leave 8.660254038 in y and 5 in x.
    const double dist = slot[1].value;
    slot[1] = {dist * std::cos(rad), 1};
    slot[0] = {dist * std::sin(rad), 1};
    return 0;
  }
  const double x = slot[0].value, y = slot[1].value;
  slot[1] = {std::sqrt(x * x + y * y), 1};
  // With x as the first argument, 5 in x and 8.660254038 in y give back 30 degrees.
  slot[0] = {std::atan2(x, y) * 180.0 / Pi(), 6};
  return 0;
}

int CalcEngine::RunKey(int code, int selectedRow) {
  if (code >= 1 && code <= 12) {
    static const wchar_t kChars[] = L"0123456789.E";
    TypeChar(kChars[code - 1]);
    return 0;
  }
  // A number still being typed is pushed before these keys run, so 3 Enter 4 + needs no second
  // Enter.
  const bool pending = code == 14 || code == 15 || code == 16 || code == 17 || code == 24 || (code >= 26 && code <= 41);
  if (pending && entryMode) Push();
  const int wasShift = shift;
  int msg = 0;
  switch (code) {
    case 13: Backspace(); break;
    case 14: msg = TwoValue([](double y, double x) { return y + x; }, false); break;
    case 15: msg = TwoValue([](double y, double x) { return y - x; }, false); break;
    case 16: msg = TwoValue([](double y, double x) { return y / x; }, true); break;
    case 17: msg = TwoValue([](double y, double x) { return y * x; }, false); break;
    case 18: Push(); break;
    case 19:
      if (!entryMode && Count() > 0) {
        // The value becomes text, so its unit and the digits past the tenth are lost when it is
        // pushed again.
        entry = FormatValue(slot[0].value);
        Drop();
        entryMode = 1;
        caret = selStart = selEnd = entry.GetLength();
      }
      break;
    case 20:
      if (entryMode) SetEntryMode(0);
      else if (Count() > 0) Drop();
      break;
    case 21:
      if (!entryMode)
        for (auto& s : slot) s = {};
      break;
    case 22:
      if (entryMode) break;
      if (selectedRow >= 0 && selectedRow < kSlots) {
        // Row 0 shows slot 19, so row 17 means slot 2: its value goes to the top, slots 0 and 1
        // move down one, and the slots below stay.
        const int from = kSlots - 1 - selectedRow;
        if (slot[from].tag == 0) break;
        const CalcSlot moved = slot[from];
        for (int i = from; i > 0; --i) slot[i] = slot[i - 1];
        slot[0] = moved;
      } else if (Count() >= 2) {
        std::swap(slot[0], slot[1]);
      } else {
        msg = kMsgFewValues;
      }
      break;
    case 23:
      if (entryMode) ChangeSign();
      else if (Count() > 0) slot[0].value = -slot[0].value;
      break;
    case 24:
      if (shift) PushValue(Pi(), 1);
      else msg = OneValue([](double x) { return 1.0 / x; }, true);
      break;
    case 26: msg = OneValue([this](double x) { return shift ? std::pow(10.0, x) : std::log10(x); }, true); break;
    case 27: msg = OneValue([this](double x) { return shift ? std::exp(x) : std::log(x); }, true); break;
    case 28:
    case 29:
    case 30: msg = Trig(code); break;
    case 31:
    case 32:
      if (!shift) {
        msg = OneValue([code](double x) { return code == 31 ? std::pow(x, 2.0) : std::sqrt(x); }, true);
      } else {
        msg = TwoValue([code](double y, double x) { return std::pow(y, code == 31 ? x : 1.0 / x); }, true);
      }
      break;
    case 33: msg = ToUnit(2); break;
    case 34: msg = ToUnit(3); break;
    case 35: msg = ToUnit(4); break;
    case 36: msg = ToUnit(6); break;
    case 37: msg = ToUnit(5); break;
    case 38: msg = ToUnit(7); break;
    case 39: msg = PolarRect(); break;
    case 40: msg = DmsKey(); break;
    case 41: msg = DmsAddSub(); break;
    default: break;
  }
  // The shift ends after the keys that use it.
  const bool worked = msg != kMsgFewValues;
  // Codes 26 to 30 keep the shift when there are too few values, so the same function is still
  // selected once a number is in. Codes 24, 31, 32 and 39 to 41 end it whatever the message; digit
  // and unit keys leave it on.
  if ((code >= 26 && code <= 30 && worked) || (wasShift && (code == 24 || code == 31 || code == 32)) ||
      (code >= 39 && code <= 41))
    shift = 0;
  return msg;
}

// --- stack file -------------------------------------------------------------------------------------

std::string CalcEngine::EncodeStack(const CalcSlot* slots) {
  // Twelve bytes per slot, low byte first: eight for the bits of the double, four for the tag, 240
  // in all. Writing byte by byte keeps struct padding and the machine's byte order out of the
  // file.
  std::string bytes;
  for (int i = 0; i < kSlots; ++i) {
    uint64_t bits = 0;
    std::memcpy(&bits, &slots[i].value, 8);
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
    const uint32_t tag = static_cast<uint32_t>(slots[i].tag);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((tag >> (8 * b)) & 0xFF));
  }
  return bytes;
}

int CalcEngine::LoadStack(const CString& path) {
  std::string bytes;
  if (!tw::ReadFileBytes(path.str(), bytes)) return 0;
  // A cut-off last record is dropped, so 30 bytes give 2 records, and a longer file stays within
  // the array. Slots past the last record keep what they held.
  const int records = static_cast<int>(std::min<size_t>(bytes.size() / 12, kSlots));
  for (int i = 0; i < records; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 12 * i;
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b) bits |= static_cast<uint64_t>(p[b]) << (8 * b);
    uint32_t tag = 0;
    for (int b = 0; b < 4; ++b) tag |= static_cast<uint32_t>(p[8 + b]) << (8 * b);
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    const int32_t t = static_cast<int32_t>(tag);
    slot[i] = (t < 0 || t > 7 || !std::isfinite(value)) ? CalcSlot{} : CalcSlot{value, t};
  }
  return 1;
}

int CalcEngine::SaveStack(const CString& path) const {
  return tw::WriteFileAtomically(path.str(), EncodeStack(slot)) ? 1 : 0;
}
