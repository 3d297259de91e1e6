/*
 * Loads, saves and checks the settings file, driven by one table that ties each group and key to a
 * field, a kind, a default text and a rule. Loading runs the table through ReadEntry into a copy
 * of the caller's settings, which replaces them at the end; saving runs it through WriteEntry in
 * table order, which is also the order of the puts. Groups outside the table are kept as plain
 * items and put back on saving. All of this goes through the one cache behind the config_
 * functions, so each function that loads or saves the file clears that cache first and again
 * before it returns, and none may be called in the middle of another. The last part finds damaged
 * or missing items and copies a damaged file aside.
 */
#include "app/shell/ProgramSettings.h"

#include <charconv>
#include <cwctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/shell/AdminPassword.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/HostNames.h"
#include "platform/system/SystemError.h"
#include "tools/base/IniSettings.h"
#include "tools/base/RawLineCipher.h"

namespace {

constexpr const wchar_t* kSettings = L"SETTINGS";
constexpr const wchar_t* kDxf = L"DXF";
constexpr const wchar_t* kDisplay = L"DISPLAY";
constexpr const wchar_t* kDefaults = L"DEFAULTS";
constexpr const wchar_t* kShortcuts = L"SHORTCUTS";
constexpr const wchar_t* kStaking = L"STAKING";

// SHORTCUTS is not in the list, so settings_load carries it in keptGroups and settings_save looks
// for it there. A group added to the table must be added here too: otherwise its items would also
// be kept as found, and on saving the kept values would be put after the fresh ones.
bool IsOwnGroup(const CString& g) {
  for (const wchar_t* own : {kSettings, kDxf, kDisplay, kDefaults, kStaking})
    if (g.CompareNoCase(own) == 0) return true;
  return false;
}

// A limit of zero or less means no limit. With n = 32, a text of 40 characters keeps its first 32.
CString CutTo(const CString& s, int n) { return n > 0 && s.GetLength() > n ? s.Left(n) : s; }

// --- writing ----------------------------------------------------------------------------------
// A text from outside (a point name, a path) is stored on one line: the settings syntax has
// no way to carry a line break, so each becomes a blank rather than losing the whole value.
void PutText(const wchar_t* g, const wchar_t* k, const CString& value) {
  CString v = value;
  v.Replace(L'\r', L' ');
  v.Replace(L'\n', L' ');
  // The blanks replace line breaks one for one, so the length tested here is that of the value
  // passed in. Anything past 900 characters is dropped and the caller is not told.
  if (v.GetLength() > 900) v = v.Left(900);
  config_setItemValue(g, k, v);
}
void PutInt(const wchar_t* g, const wchar_t* k, int v) { config_setItemIntValue(g, k, v); }
void PutSwitch(const wchar_t* g, const wchar_t* k, int v) { config_setItemBoolValue(g, k, v); }
void PutDbl(const wchar_t* g, const wchar_t* k, double v) { config_setItemValue(g, k, settings_formatDouble(v)); }

// --- folder names that are not UTF-8 -------------------------------------------------------------
// A folder made elsewhere may have a name that is not UTF-8; each stray byte is held as the
// character U+DC00 + byte, which a text file cannot carry. The item then shows the name with
// "?" for each such byte, and the item "<key>Bytes" beside it holds the name's bytes: printable
// ASCII as it is, every other byte and "%" as %XX. Plain names are written as they always were.

bool IsStrayByte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

bool HasStrayBytes(const CString& name) {
  for (int i = 0; i < name.GetLength(); ++i)
    if (IsStrayByte(name[i])) return true;
  return false;
}

// The length stays the same, and different names can give the same shown text, since each stray
// byte turns into the same "?". That is why the byte form is needed beside it to get the name
// back.
CString ShownName(const CString& name) {
  CString out = name;
  for (int i = 0; i < out.GetLength(); ++i)
    if (IsStrayByte(out[i])) out.SetAt(i, L'?');
  return out;
}

CString BytesItem(const wchar_t* key) { return CString(key) + L"Bytes"; }

// Escapes the host form of the name. The bytes 41 E9 20 give "A%E9%20": the blank is escaped as
// well, and "%" itself becomes "%25", so a "%" in the result can only begin an escape.
CString EscapedBytes(const CString& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : tw::WideToHostName(name.str())) {
    // A plain char may be signed; without the cast, 0xE9 would be negative and the shift below
    // would index outside kHex.
    const auto b = static_cast<unsigned char>(ch);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return CString(out.c_str());
}

// The name the escaped bytes stand for; false when the text is not of the escaped form.
bool UnescapedBytes(const CString& text, CString& name) {
  // The value of one hex digit, or -1 for any other character. Small letters are accepted too,
  // although EscapedBytes writes capitals.
  auto hex = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
  };
  std::string bytes;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == L'%') {
      // Two characters must follow the "%". At i = 0, "%E9" has length 3 and passes, while "%E"
      // has length 2 and is refused.
      if (i + 2 >= text.GetLength()) return false;
      const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      bytes += static_cast<char>(hi * 16 + lo);
      // Steps over the two digits; the loop's own increment then moves past the "%".
      i += 2;
    } else if (c > 0x20 && c < 0x7F) {
      bytes += static_cast<char>(c);
    } else {
      // EscapedBytes never leaves a blank, a control character or a non-ASCII character as it is,
      // so such a text was not made by it and is refused as a whole.
      return false;
    }
  }
  // The name is set only here, so a refused text leaves the caller's value alone. An empty text
  // succeeds with no bytes at all; ReadEntry drops that case through its HasStrayBytes test.
  name = CString(tw::HostNameToWide(bytes).c_str());
  return true;
}

// --- the table ----------------------------------------------------------------------------------
#define TW_TEXT(m) [](ProgramSettings& s) -> CString& { return s.m; }
// These lambdas capture nothing and so convert to plain function pointers. An entry thus holds a
// way to reach its field in whichever ProgramSettings it is given, not the address of one object.
#define TW_INT(m) [](ProgramSettings& s) -> int& { return s.m; }
#define TW_DBL(m) [](ProgramSettings& s) -> double& { return s.m; }
// The stake-out accessors follow s.staking, so that pointer must be set before such an entry is
// read or written. settings_load and settings_save each bind a local object when it is null.
#define TW_STK_TEXT(m) [](ProgramSettings& s) -> CString& { return s.staking->m; }
#define TW_STK_INT(m) [](ProgramSettings& s) -> int& { return s.staking->m; }
#define TW_STK_DBL(m) [](ProgramSettings& s) -> double& { return s.staking->m; }

using Rule = SettingRule;

// With skipEmpty, WriteEntry leaves out an empty text altogether instead of writing an item
// without a value.
SettingsEntry Tx(const wchar_t* g, const wchar_t* k, CString& (*m)(ProgramSettings&), const wchar_t* def,
                 Rule rule = Rule::IfPresent, bool skipEmpty = false) {
  SettingsEntry e{g, k, SettingKind::Text};
  e.text = m;
  e.def = def;
  e.rule = rule;
  e.skipEmpty = skipEmpty;
  return e;
}
// An entry for an id or its description. When needs names another key, the text is taken only if
// the file gives that key a value. maxChars is applied on reading; WriteEntry does not cut to it.
SettingsEntry Id(const wchar_t* g, const wchar_t* k, CString& (*m)(ProgramSettings&), const wchar_t* def, int maxChars,
                 const wchar_t* needs) {
  SettingsEntry e = Tx(g, k, m, def, needs ? Rule::WithId : Rule::IfPresent);
  e.maxChars = maxChars;
  e.needs = needs;
  return e;
}
// What lo and hi do depends on the rule: IfPresent and IfNonZero ignore a value outside them,
// AtLeast raises to lo, Capped lowers to hi, and Always and Colour do not look at them. The
// default lo is written as a subtraction because 2147483648 does not fit an int literal.
SettingsEntry In(const wchar_t* g, const wchar_t* k, int& (*m)(ProgramSettings&), const wchar_t* def,
                 Rule rule = Rule::IfPresent, int lo = -2147483647 - 1, int hi = 2147483647) {
  SettingsEntry e{g, k, SettingKind::Int};
  e.number = m;
  e.def = def;
  e.rule = rule;
  e.lo = lo;
  e.hi = hi;
  return e;
}
// A switch lives in an int field like a number; the changed kind is what makes it read and written
// through the bool functions.
SettingsEntry Sw(const wchar_t* g, const wchar_t* k, int& (*m)(ProgramSettings&), const wchar_t* def,
                 Rule rule = Rule::IfPresent) {
  SettingsEntry e = In(g, k, m, def, rule);
  e.kind = SettingKind::Switch;
  return e;
}
// For a double, ReadEntry does not use def: an item without a number leaves the field as it was.
// For the other kinds def counts only under Rule::Always.
SettingsEntry Db(const wchar_t* g, const wchar_t* k, double& (*m)(ProgramSettings&), const wchar_t* def) {
  SettingsEntry e{g, k, SettingKind::Double};
  e.real = m;
  e.def = def;
  return e;
}

// The order of the entries matters for saving: the items of a group stand together, and
// settings_save puts the key map's group just before the first STAKING entry. The group names the
// place in the file, not the object: StationInterval and OffsetInterval stand in SETTINGS but live
// in the stake-out settings. OcDesc and BsDesc look up their id in the loaded file, not in the
// field, so their place relative to the id does not matter for reading.
std::vector<SettingsEntry> MakeTable() {
  const wchar_t* S = kSettings;
  const wchar_t* X = kDxf;
  const wchar_t* D = kDisplay;
  const wchar_t* F = kDefaults;
  const wchar_t* K = kStaking;
  std::vector<SettingsEntry> t = {
      Tx(S, L"DataPath", TW_TEXT(dataPath), L"", Rule::Folder),
      Tx(S, L"RecentProject", TW_TEXT(recentProject), L"", Rule::HostName),
      Tx(S, L"Language", TW_TEXT(language), L""),
      Sw(S, L"TraceLog", TW_INT(traceLog), L"NO"),
      Sw(S, L"BluetoothOff", TW_INT(bluetoothOff), L"YES"),
      Sw(S, L"PrefixCode", TW_INT(prefixCode), L"NO"),
      In(S, L"StationFormat", TW_INT(stationFormat), L"1"),
      Db(S, L"StationInterval", TW_STK_DBL(stationInterval), L"10"),
      Db(S, L"OffsetInterval", TW_STK_DBL(offsetInterval), L"1"),
      In(S, L"DefaultMeasureMode", TW_INT(defaultMeasureMode), L"2", Rule::IfPresent, 1, 2),
      Sw(S, L"QuickMeasureMode", TW_INT(quickMeasureMode), L"NO"),
      Sw(S, L"TraverseReciprocate", TW_INT(traverseReciprocate), L"NO"),
      Db(S, L"GPSRealTimeMaxAge", TW_DBL(gpsRealTimeMaxAge), L"5"),
      Sw(S, L"GPSAutoStats", TW_INT(gpsAutoStats), L"NO"),
      Sw(S, L"GPSAutoStore", TW_INT(gpsAutoStore), L"NO"),
      Sw(S, L"GPSOnPOZTagging", TW_INT(gpsOnPozTagging), L"NO"),
      Sw(S, L"EP+Record", TW_INT(epRecord), L"NO"),
      In(S, L"CoordinateOrder", TW_INT(coordinateOrder), L"1", Rule::IfNonZero, 1, 3),
      Sw(S, L"AlphaNumericIds", TW_INT(alphaNumericIds), L"NO"),
      Sw(S, L"MultisetInstructions", TW_INT(multisetInstructions), L"YES"),
      In(S, L"PointIDRangeMin", TW_INT(pointIdRangeMin), L"1", Rule::AtLeast, 1),
      In(S, L"PointIDRangeMax", TW_INT(pointIdRangeMax), L"999999", Rule::AtLeast, 2),
      Sw(S, L"PromptNewDesc", TW_INT(promptNewDesc), L"YES"),
      Sw(S, L"TimeStamp", TW_INT(timeStamp), L"NO"),
      In(S, L"StartTips", TW_INT(startTips), L"1", Rule::IfNonZero),
      Sw(S, L"ViewDebug", TW_INT(viewDebug), L"NO"),
      Db(S, L"T2Test(seconds)", TW_DBL(t2TestSeconds), L"0"),
      Sw(S, L"AdminMode", TW_INT(adminMode), L"NO"),
      // Only a file that had a key keeps one.
      Tx(S, L"RawFileKey", TW_TEXT(rawFileKey), L"", Rule::Always, true),
      Tx(S, L"AdminPassword", TW_TEXT(adminPasswordHash), L"", Rule::Password),

      Sw(X, L"DXFExportPoints", TW_INT(dxf.exportPoints), L"YES"),
      Sw(X, L"DXFExportLines", TW_INT(dxf.exportLines), L"YES"),
      Sw(X, L"DXFExportContours", TW_INT(dxf.exportContours), L"YES"),
      Sw(X, L"DXFExportID", TW_INT(dxf.exportId), L"NO"),
      Sw(X, L"DXFExportDesc", TW_INT(dxf.exportDesc), L"NO"),
      Sw(X, L"DXFExportNote", TW_INT(dxf.exportNote), L"NO"),
      Sw(X, L"DXFExportElev", TW_INT(dxf.exportElev), L"NO"),
      Tx(X, L"DXFExportIDLayer", TW_TEXT(dxf.idLayer), L"PNT_ID"),
      Tx(X, L"DXFExportDescLayer", TW_TEXT(dxf.descLayer), L"PNT_DESC"),
      Tx(X, L"DXFExportNoteLayer", TW_TEXT(dxf.noteLayer), L"PNT_NOTE"),
      Tx(X, L"DXFExportElevLayer", TW_TEXT(dxf.elevLayer), L"PNT_ELEV"),
      Db(X, L"DXFExportTextHgt", TW_DBL(dxf.textHeight), L"0.2"),

      In(D, L"DisplayTheme", TW_INT(displayTheme), L"0", Rule::Always),
      In(D, L"MapSize", TW_INT(mapSize), L"1", Rule::IfNonZero),
      In(D, L"MapColour", TW_INT(mapColour), L"2", Rule::Colour),
      Sw(D, L"MonoDisplay", TW_INT(monoDisplay), L"NO"),
      In(D, L"ViewRes", TW_INT(viewRes), L"96", Rule::Capped, 1, kViewResMax),
      Db(D, L"CoordinatesOriented", TW_DBL(coordinatesOriented), L"0"),
      In(D, L"HUDFontSize", TW_INT(hudFontSize), L"13", Rule::IfNonZero),
      In(D, L"ObservationFontSize", TW_INT(observationFontSize), L"11", Rule::IfNonZero),
      Sw(D, L"LargeFont", TW_INT(largeFont), L"NO"),
      Sw(D, L"MenuShortcuts", TW_INT(menuShortcuts), L"NO"),
      Sw(D, L"InstControls", TW_INT(instControls), L"YES"),
      In(D, L"SIPType", TW_INT(sipType), L"1", Rule::IfNonZero),
      Sw(D, L"MapToolbar", TW_INT(mapToolbar), L"YES"),
      In(D, L"ExtendedEditEnable", TW_INT(extendedEditEnable), L"3", Rule::IfNonZero),
      Sw(D, L"SurfaceColours", TW_INT(surfaceColours), L"YES"),
      Sw(D, L"SurfacePreserveTIN", TW_INT(surfacePreserveTin), L"YES"),
      Sw(D, L"LabelID", TW_INT(labelId), L"YES"),
      Sw(D, L"LabelDesc", TW_INT(labelDesc), L"NO"),
      Sw(D, L"LabelElev", TW_INT(labelElev), L"NO"),
      Sw(D, L"LabelLOD", TW_INT(labelLod), L"YES"),
      In(D, L"ResolutionTestH", TW_INT(resolutionTestH), L"640", Rule::IfNonZero),
      In(D, L"ResolutionTestV", TW_INT(resolutionTestV), L"480", Rule::IfNonZero),

      Tx(F, L"DefaultAutomap", TW_TEXT(defaultAutomap), L"", Rule::FileName),
      In(F, L"DefaultLengthUnit", TW_INT(defaultLengthUnit), L"1"),
      In(F, L"DefaultLengthPrec", TW_INT(defaultLengthPrec), L"3"),
      In(F, L"DefaultAngleUnit", TW_INT(defaultAngleUnit), L"8"),
      In(F, L"DefaultAnglePrec", TW_INT(defaultAnglePrec), L"0"),
      In(F, L"DefaultDirection", TW_INT(defaultDirection), L"0"),
      Sw(F, L"DefaultCorr", TW_INT(defaultCorr), L"NO"),
      Db(F, L"DefaultScale", TW_DBL(defaultScale), L"1"),
      Id(F, L"OcID", TW_TEXT(ocId), L"1", 32, nullptr),
      Id(F, L"OcDesc", TW_TEXT(ocDesc), L"", 65, L"OcID"),
      Db(F, L"OcX", TW_DBL(ocX), L"100"),
      Db(F, L"OcY", TW_DBL(ocY), L"100"),
      Db(F, L"OcZ", TW_DBL(ocZ), L"100"),
      Id(F, L"BsID", TW_TEXT(bsId), L"", 32, nullptr),
      Id(F, L"BsDesc", TW_TEXT(bsDesc), L"", 65, L"BsID"),
      Tx(F, L"DatumHorz", TW_TEXT(datumHorz), L"", Rule::Always),
      Tx(F, L"DatumVert", TW_TEXT(datumVert), L"", Rule::Always),
      Tx(F, L"GeoCalcHorz1", TW_TEXT(geoCalcHorz1), L"", Rule::Always),
      Tx(F, L"GeoCalcHorz2", TW_TEXT(geoCalcHorz2), L"", Rule::Always),
      Tx(F, L"GeoCalcVert1", TW_TEXT(geoCalcVert1), L"", Rule::Always),
      Tx(F, L"GeoCalcVert2", TW_TEXT(geoCalcVert2), L"", Rule::Always),

      In(K, L"RefMode", TW_STK_INT(refMode), L"0", Rule::Always),
      Tx(K, L"AddToId", TW_STK_TEXT(addToId), L"", Rule::Always),
      Db(K, L"Tolerance", TW_STK_DBL(tolerance), L"0.03"),
      Db(K, L"CutSlope", TW_STK_DBL(cutSlope), L"0"),
      Db(K, L"FillSlope", TW_STK_DBL(fillSlope), L"0"),
      Tx(K, L"RefPnt", TW_STK_TEXT(refPnt), L"", Rule::Always),
      Tx(K, L"RefLine1", TW_STK_TEXT(refLine1), L"", Rule::Always),
      Tx(K, L"RefLine2", TW_STK_TEXT(refLine2), L"", Rule::Always),
      Sw(K, L"Turn3D", TW_STK_INT(turn3D), L"YES", Rule::Always),
      Sw(K, L"RoboticMode", TW_STK_INT(roboticMode), L"YES", Rule::Always),
      In(K, L"LineMode", TW_STK_INT(lineMode), L"0", Rule::Always),
  };
  return t;
}

#undef TW_TEXT
#undef TW_INT
#undef TW_DBL
#undef TW_STK_TEXT
#undef TW_STK_INT
#undef TW_STK_DBL

bool InRange(const SettingsEntry& e, int v) { return v >= e.lo && v <= e.hi; }

// Takes one item of the loaded file into r by the entry's rule.
void ReadEntry(const SettingsEntry& e, ProgramSettings& r) {
  // On entry r already holds the caller's values, so each path below that assigns nothing keeps
  // the earlier value of the field.
  const wchar_t* g = e.group;
  const wchar_t* k = e.key;
  const CString value = config_getItemValue(g, k);
  switch (e.kind) {
    case SettingKind::Text: {
      CString& m = e.text(r);
      switch (e.rule) {
        // Unlike the other text rules, a missing or empty item here resets the field to the
        // default instead of keeping what it had.
        case Rule::Always: m = value.IsEmpty() ? CString(e.def) : value; break;
        case Rule::Folder:
          if (!value.IsEmpty()) m = value;
          else if (m.IsEmpty() && !CString(config_getItemValue(g, L"DataDir")).IsEmpty())
            m = config_getItemValue(g, L"DataDir");
          // The folder ends in a backslash so that a file name can be added directly: "C:\Jobs"
          // becomes "C:\Jobs\". An empty folder stays empty, as a lone backslash would mean the
          // root.
          if (!m.IsEmpty() && m.Right(1) != L"\\") m += L"\\";
          break;
        case Rule::FileName:
          if (!value.IsEmpty()) {
            // Only the part after the last backslash is kept: "Maps\site.txt" gives "site.txt",
            // and a text without a backslash is taken whole.
            const int slash = value.ReverseFind(L'\\');
            m = slash >= 0 ? value.Mid(slash + 1) : value;
          }
          break;
        case Rule::WithId:
          // The value itself is not tested for being empty, so an id with an empty description
          // clears the field, while a file without the id leaves it alone.
          if (!CString(config_getItemValue(g, e.needs)).IsEmpty()) m = CutTo(value, e.maxChars);
          break;
        case Rule::HostName: {
          if (value.IsEmpty()) break;
          m = value;
          // The byte form counts only while the shown name is still the one written with it.
          CString named;
          // With the shown name "A?" and the bytes "A%E9", the shown form of the bytes is "A?"
          // again and the byte name is taken. If the shown name was changed to "B" by hand, the
          // two differ and "B" stands.
          if (UnescapedBytes(config_getItemValue(g, BytesItem(k)), named) && HasStrayBytes(named) &&
              ShownName(named) == value)
            m = named;
          break;
        }
        case Rule::Password:
          if (admin_isHashForm(value)) m = value;
          else if (!value.IsEmpty()) {  // an older clear value
            // The field holds the hashed form from here on, and the flag tells the caller that the
            // file still had the clear one. The next save writes the hash.
            m = admin_hashPassword(value);
            r.adminPasswordWasClear = true;
          }
          break;
        default:
          if (!value.IsEmpty()) m = CutTo(value, e.maxChars);
          break;
      }
      return;
    }
    case SettingKind::Switch: {
      const int v = config_getItemBoolValue(g, k);
      // -1 means the item gave no yes or no. The field then keeps its value, except under Always,
      // where the default decides.
      if (v != -1) e.number(r) = v;
      else if (e.rule == Rule::Always) e.number(r) = CString(e.def).CompareNoCase(L"YES") == 0 ? 1 : 0;
      return;
    }
    case SettingKind::Double: {
      const double v = config_getItemDblValue(g, k);
      // kNullValue stands for no number, so a plain 0 in the file is taken as a value here, unlike
      // the integer rules that treat 0 as missing.
      if (v != kNullValue) e.real(r) = v;
      return;
    }
    case SettingKind::Int: {
      int& m = e.number(r);
      switch (e.rule) {
        case Rule::IfPresent:
          if (!value.IsEmpty()) {
            // Zero counts as a value under this rule, hence the test for an empty text before the
            // conversion. A number outside the range is ignored, not clamped: DefaultMeasureMode=7
            // lies outside 1 to 2 and the field stays as it was.
            const int v = static_cast<int>(std::wcstol(value, nullptr, 10));
            if (InRange(e, v)) m = v;
          }
          break;
        case Rule::Always:
          m = value.IsEmpty() ? static_cast<int>(std::wcstol(e.def, nullptr, 10)) : config_getItemIntValue(g, k);
          break;
        case Rule::Colour: {
          // WhiteBackground is applied first and a nonzero MapColour then overrides it.
          // WhiteBackground=YES alone gives 2, NO gives 1, and either one with MapColour=5 gives
          // 5.
          const int white = config_getItemBoolValue(g, L"WhiteBackground");
          if (white != -1) m = white ? 2 : 1;
          const int v = config_getItemIntValue(g, k);
          if (v != 0) m = v;
          break;
        }
        default: {
          // Serves AtLeast, Capped and IfNonZero, for which 0 means no value. PointIDRangeMin=-5
          // is raised to 1; a ViewRes above kViewResMax is lowered to it, but one below 1 is
          // ignored; CoordinateOrder=7 is outside 1 to 3 and ignored.
          const int v = config_getItemIntValue(g, k);
          if (v == 0) break;
          if (e.rule == Rule::AtLeast) m = v < e.lo ? e.lo : v;
          else if (e.rule == Rule::Capped) {
            if (v >= e.lo) m = v > e.hi ? e.hi : v;
          } else if (InRange(e, v)) m = v;
          break;
        }
      }
      return;
    }
  }
}

void WriteEntry(const SettingsEntry& e, const ProgramSettings& s) {
  // The accessors are shared with reading; writing only reads through them.
  auto& w = const_cast<ProgramSettings&>(s);
  switch (e.kind) {
    case SettingKind::Text: {
      const CString& v = e.text(w);
      if (e.rule == Rule::Password) {
        // Anything not in the hashed form is written as an empty item, so a clear password in the
        // field does not reach the file.
        PutText(e.group, e.key, admin_isHashForm(v) ? v : CString());
      } else if (e.rule == Rule::HostName && HasStrayBytes(v)) {
        // Both items are written together so that they match on the next load. A name without
        // stray bytes gets the plain item alone, and no old bytes item lingers, because SETTINGS
        // is rebuilt from the table on each save.
        PutText(e.group, e.key, ShownName(v));
        PutText(e.group, BytesItem(e.key), EscapedBytes(v));
      } else if (!(e.skipEmpty && v.IsEmpty())) PutText(e.group, e.key, v);
      return;
    }
    case SettingKind::Int: PutInt(e.group, e.key, e.number(w)); return;
    case SettingKind::Switch: PutSwitch(e.group, e.key, e.number(w)); return;
    case SettingKind::Double: PutDbl(e.group, e.key, e.real(w)); return;
  }
}

}  // namespace

// Built on the first call and shared from then on. Being local to the function, it does not depend
// on the order in which static objects are set up.
const std::vector<SettingsEntry>& settings_table() {
  static const std::vector<SettingsEntry> table = MakeTable();
  return table;
}

CString settings_formatDouble(double value) {
  // Without a precision, to_chars gives the shortest text that reads back as the same double, with
  // a point whatever the locale: 0.2 gives "0.2" and 100 gives "100". Such a text fits easily in
  // 64 characters. No terminator is written, so r.ptr marks the end.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return CString(std::string(buf, r.ptr).c_str());
}

// Loads just the SETTINGS group and needs no ProgramSettings. The result is empty when the file
// cannot be opened or has no language.
CString settings_readLanguage(const CString& path) {
  config_freeAll();
  config_setIniFileName(path);
  CString result;
  if (config_openIniFile() && config_loadGroup(kSettings)) result = config_getItemValue(kSettings, L"Language");
  config_freeAll();
  return result;
}

int settings_load(const CString& path, ProgramSettings& s) {
  config_freeAll();
  config_setIniFileName(path);
  if (!config_openIniFile()) {
    config_freeAll();
    const auto host = tw::HostPath(path.str());
    std::ifstream probe(host, std::ios::binary);
    if (probe.good()) return 0;  // there but unreadable: leave it alone
    // The probe could not open the file either, so one is written from the values in s, and the
    // result is that of the save.
    return settings_save(path, s);
  }
  if (!config_loadAllGroups()) {
    config_freeAll();
    return 1;
  }
  // The copy starts from the caller's values, so items the file does not give keep them. It shares
  // the staking pointer, however: when that is set, the stake-out entries are read straight into
  // the caller's object.
  ProgramSettings r = s;
  StakeoutSettings unbound;
  if (!r.staking) r.staking = &unbound;
  for (const SettingsEntry& e : settings_table()) ReadEntry(e, r);
  // Puts the caller's pointer back, null included; otherwise s would end up pointing at the local
  // object, which is gone after the return.
  r.staking = s.staking;
  rawcipher_loadKeySetting();

  // Everything else (key map, instrument and receiver profiles) is carried over as found.
  r.keptGroups.clear();
  // The cache holds each group once (its parts and spellings gathered) and each of its items
  // once, with the value that the file gives last.
  for (const std::wstring& name : config_groupNames()) {
    CString group(name.c_str());
    if (IsOwnGroup(group)) continue;
    ProgramSettings::Items values;
    for (auto& [item, value] : config_items(name.c_str()))
      values.emplace_back(CString(item.c_str()), CString(value.c_str()));
    r.keptGroups.emplace_back(std::move(group), std::move(values));
  }
  // The kept groups hold their own CString copies by now, so the cache can go before r is handed
  // over.
  config_freeAll();
  s = std::move(r);
  return 1;
}

// Matches INSTRUMENT, or TOTALSTATION and exactly two digits, in any case: TOTALSTATION07 matches,
// TOTALSTATION7 and TOTALSTATION007 do not. The length is tested first so that characters 12 and
// 13 exist when they are looked at.
bool settings_isTotalStationGroup(const CString& group) {
  if (group.CompareNoCase(L"INSTRUMENT") == 0) return true;
  return group.GetLength() == 14 && group.Left(12).CompareNoCase(L"TOTALSTATION") == 0 && iswdigit(group[12]) &&
         iswdigit(group[13]);
}

int settings_save(const CString& path, const ProgramSettings& s, const std::function<void()>& putProfiles) {
  std::vector<SettingsGroupWriter> writers;
  // Without a callback there is no writer and nothing is claimed, so the total-station groups go
  // back as they were loaded. With one, their kept copies are dropped and the callback must put
  // all that should stay in them.
  if (putProfiles) writers.push_back({settings_isTotalStationGroup, putProfiles});
  return settings_save(path, s, writers);
}

int settings_save(const CString& path, const ProgramSettings& s, const std::vector<SettingsGroupWriter>& writers) {
  config_freeAll();
  config_setIniFileName(path);
  auto putKept = [](const CString& group, const ProgramSettings::Items& items) {
    for (const auto& [item, value] : items) PutText(group, item, value);
    // A group without items causes no PutText, so nothing above has named it to the cache; it is
    // passed on by itself.
    if (items.empty()) config_loadGroupTest(group);
  };
  // A claimed group is left to its writer; putting the kept copy too would bring back items the
  // writer no longer has. The first test is there because calling an empty std::function throws.
  auto claimed = [&writers](const CString& group) {
    for (const SettingsGroupWriter& w : writers)
      if (w.claims && w.claims(group)) return true;
    return false;
  };
  // The key map's group sits before the stake-out group; the other kept groups end the file.
  StakeoutSettings initial;
  ProgramSettings bound;
  // Only a null staking costs a copy. The stake-out entries are then written with the initial
  // values of StakeoutSettings, and s itself is not changed. Both locals must live as long as w,
  // which may refer to them.
  if (!s.staking) {
    bound = s;
    bound.staking = &initial;
  }
  const ProgramSettings& w = s.staking ? s : bound;
  bool shortcutsDone = false;
  for (const SettingsEntry& e : settings_table()) {
    // Reached at the first STAKING entry; the flag keeps the later ones from putting the key map
    // again.
    if (!shortcutsDone && CString(e.group) == kStaking) {
      for (const auto& [group, items] : s.keptGroups)
        if (group.CompareNoCase(kShortcuts) == 0) putKept(group, items);
      shortcutsDone = true;
    }
    WriteEntry(e, w);
  }
  for (const auto& [group, items] : s.keptGroups)
    if (group.CompareNoCase(kShortcuts) != 0 && !claimed(group)) putKept(group, items);
  // The writers add to the same cache, so a put must not call a function here that clears it, such
  // as settings_load or settings_readLanguage; everything gathered so far would be lost.
  for (const SettingsGroupWriter& w : writers)
    if (w.put) w.put();

  // The file is opened for writing only once all items are in the cache. config_freeAll runs
  // whether or not the writing worked, and its result counts as well: 1 is returned only when
  // opening, writing and closing all succeeded.
  int ok = config_openIniFileForWrite();
  if (ok) ok = config_wrtAllGroupsToIniFile();
  const int closed = config_freeAll();
  return ok && closed ? 1 : 0;
}

// --- damaged settings files ---------------------------------------------------------------------

namespace {

// A whole number in the plain form the settings writer uses: an optional sign and digits.
bool ReadWholeNumber(const CString& text, int& out) {
  const std::string t = text.ToUtf8();
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars takes a minus sign but neither a plus sign nor leading blanks, so the plus is
  // stepped over here.
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, out);
  // The whole text must be used up. "12abc" stops after the 2 and fails, as do an empty text and a
  // number too large for an int. This is stricter than ReadEntry, whose wcstol takes 12 from
  // "12abc".
  return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

// Reports the first damage found, looking at the lines of the file first, then at the group lines,
// and at the values only when both are sound. A file that cannot be opened gives the initial
// SettingsDamage.
SettingsDamage settings_findDamage(const CString& path, const std::vector<SettingsCheck>& checks,
                                   const std::vector<const wchar_t*>& groups) {
  SettingsDamage d;
  config_freeAll();
  config_setIniFileName(path);
  if (!config_openIniFile()) {
    config_freeAll();
    return d;
  }
  d.kind = config_damage(&d.line);
  // A line that is no setting may be a group's line damaged: it is named as that.
  for (const wchar_t* group : groups) {
    // Only a sound result or a line that is no setting can be turned into a damaged group; any
    // other kind of damage is reported as it is.
    if (d.kind != CONFIG_SOUND && d.kind != CONFIG_DAMAGE_LINE) break;
    const int line = config_damagedGroupLine(group);
    if (line > 0 && (d.kind == CONFIG_SOUND || line == d.line)) {
      d = SettingsDamage{kSettingsDamageGroup, line, group};
      break;
    }
  }
  if (d.kind == CONFIG_SOUND && config_loadAllGroups()) {
    for (const SettingsCheck& c : checks) {
      // An item that is not there is no damage; settings_missingItems lists those.
      if (!config_ItemValid(c.group, c.key)) continue;
      int v = 0;
      // The number is compared only after it was read in full. DefaultLengthUnit=9 is outside 1 to
      // 5, so its key is reported and the search ends.
      if (!ReadWholeNumber(CString(config_getItemValue(c.group, c.key)), v) || v < c.lo || v > c.hi) {
        d.kind = kSettingsDamageValue;
        d.key = c.key;
        break;
      }
    }
  }
  config_freeAll();
  return d;
}

// These limits are for reporting and differ from the table's. CoordinateOrder may be 0 here
// because ReadEntry takes 0 as no value, and the DEFAULTS integers have no limits in the table, so
// ReadEntry would accept DefaultLengthUnit=9.
const std::vector<SettingsCheck>& settings_programChecks() {
  static const std::vector<SettingsCheck> checks = {
      {kSettings, L"DefaultMeasureMode", 1, 2}, {kSettings, L"CoordinateOrder", 0, 3},
      {kDefaults, L"DefaultLengthUnit", 1, 5},  {kDefaults, L"DefaultLengthPrec", 0, 99},
      {kDefaults, L"DefaultAngleUnit", 0, 99},  {kDefaults, L"DefaultAnglePrec", 0, 99},
      {kDefaults, L"DefaultDirection", 0, 2},
  };
  return checks;
}

const std::vector<const wchar_t*>& settings_programGroups() {
  // The instrument group holds the receiver and total-station profiles' list.
  static const std::vector<const wchar_t*> groups = {kSettings, kDxf, kDisplay, kDefaults, kStaking, L"INSTRUMENT"};
  return groups;
}

// Gives the names as group and key, such as "SETTINGS/Language", in table order. When the file
// cannot be read, every entry that is not skipped below counts as missing.
std::vector<CString> settings_missingItems(const CString& path) {
  std::vector<CString> out;
  config_freeAll();
  config_setIniFileName(path);
  const bool read = config_openIniFile() && config_loadAllGroups();
  for (const SettingsEntry& e : settings_table()) {
    if (e.rule == Rule::Password || e.skipEmpty) continue;  // empty by default, nothing to reset
    if (!read || !config_ItemValid(e.group, e.key)) out.push_back(CString(e.group) + L"/" + e.key);
  }
  config_freeAll();
  return out;
}

// Copies the file to the first free name from ".damaged1" to ".damaged999" and returns that name;
// the file itself stays in place. An empty result means that no copy was made.
CString settings_keepDamaged(const CString& path) {
  for (int n = 1; n < 1000; ++n) {
    CString kept;
    kept.Format(L"%s.damaged%d", path.GetString(), n);
    if (GetFileAttributes(kept) != INVALID_FILE_ATTRIBUTES) continue;
    // Never over a copy kept before: the copy fails when the name is taken meanwhile.
    if (CopyFile(path, kept, TRUE)) return kept;
    // A name taken since the test above just moves on to the next number. Any other error, such as
    // a full disk, would most likely meet the next number too, so the search ends.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return CString();
  }
  return CString();
}
