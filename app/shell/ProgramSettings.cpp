#include "app/shell/ProgramSettings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/shell/AdminPassword.h"
#include "platform/system/DevicePath.h"
#include "tools/base/IniSettings.h"
#include "tools/base/RawLineCipher.h"

namespace {

constexpr const wchar_t* kSettings = L"SETTINGS";
constexpr const wchar_t* kDxf = L"DXF";
constexpr const wchar_t* kDisplay = L"DISPLAY";
constexpr const wchar_t* kDefaults = L"DEFAULTS";
constexpr const wchar_t* kShortcuts = L"SHORTCUTS";
constexpr const wchar_t* kStaking = L"STAKING";

bool IsOwnGroup(const CString& g) {
  for (const wchar_t* own : {kSettings, kDxf, kDisplay, kDefaults, kStaking})
    if (g.CompareNoCase(own) == 0) return true;
  return false;
}

// --- reading by rule --------------------------------------------------------------------------
void TextNonEmpty(const wchar_t* g, const wchar_t* k, CString& out) {
  CString v = config_getItemValue(g, k);
  if (!v.IsEmpty()) out = v;
}
void TextAlways(const wchar_t* g, const wchar_t* k, CString& out) { out = config_getItemValue(g, k); }
bool IntNonEmpty(const wchar_t* g, const wchar_t* k, int& out) {
  CString v = config_getItemValue(g, k);
  if (v.IsEmpty()) return false;
  out = static_cast<int>(std::wcstol(v, nullptr, 10));
  return true;
}
bool IntNonZero(const wchar_t* g, const wchar_t* k, int& out) {
  const int v = config_getItemIntValue(g, k);
  if (v == 0) return false;
  out = v;
  return true;
}
void DblDefined(const wchar_t* g, const wchar_t* k, double& out) {
  const double v = config_getItemDblValue(g, k);
  if (v != kNullValue) out = v;
}
void SwitchPresent(const wchar_t* g, const wchar_t* k, int& out) {
  const int v = config_getItemBoolValue(g, k);
  if (v != -1) out = v;
}
CString CutTo(const CString& s, int n) { return s.GetLength() > n ? s.Left(n) : s; }

// --- writing ----------------------------------------------------------------------------------
// A text from outside (a point name, a path) is stored on one line: the settings syntax has
// no way to carry a line break, so each becomes a blank rather than losing the whole value.
void PutText(const wchar_t* g, const wchar_t* k, const CString& value) {
  CString v = value;
  v.Replace(L'\r', L' ');
  v.Replace(L'\n', L' ');
  if (v.GetLength() > 900) v = v.Left(900);
  config_setItemValue(g, k, v);
}
void PutInt(const wchar_t* g, const wchar_t* k, int v) { config_setItemIntValue(g, k, v); }
void PutSwitch(const wchar_t* g, const wchar_t* k, int v) { config_setItemBoolValue(g, k, v); }
void PutDbl(const wchar_t* g, const wchar_t* k, double v) { config_setItemValue(g, k, settings_formatDouble(v)); }

// Group and item names of a settings file in file order, for the groups this program keeps
// without knowing them. Values are taken from the settings-file interface, which knows the
// quoting rules.
std::vector<std::pair<CString, std::vector<CString>>> ScanNames(const CString& path) {
  std::vector<std::pair<CString, std::vector<CString>>> out;
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line.erase(0, b);
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      const auto e = line.find(']');
      if (e == std::string::npos) continue;
      out.emplace_back(CString(line.substr(1, e - 1).c_str()), std::vector<CString>{});
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || out.empty()) continue;
    std::string item = line.substr(0, eq);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    if (!item.empty()) out.back().second.emplace_back(CString(item.c_str()));
  }
  return out;
}

}  // namespace

CString settings_formatDouble(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return CString(std::string(buf, r.ptr).c_str());
}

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
    return settings_save(path, s);
  }
  if (!config_loadAllGroups()) {
    config_freeAll();
    return 1;
  }
  ProgramSettings r = s;
  const wchar_t* g = kSettings;
  TextNonEmpty(g, L"DataPath", r.dataPath);
  if (r.dataPath.IsEmpty()) TextNonEmpty(g, L"DataDir", r.dataPath);
  if (!r.dataPath.IsEmpty() && r.dataPath.Right(1) != L"\\") r.dataPath += L"\\";
  TextNonEmpty(g, L"RecentProject", r.recentProject);
  TextNonEmpty(g, L"Language", r.language);
  SwitchPresent(g, L"PrefixCode", r.prefixCode);
  IntNonEmpty(g, L"StationFormat", r.stationFormat);
  DblDefined(g, L"StationInterval", r.stationInterval);
  DblDefined(g, L"OffsetInterval", r.offsetInterval);
  SwitchPresent(g, L"TraceLog", r.traceLog);
  SwitchPresent(g, L"BluetoothOff", r.bluetoothOff);
  int mode = 0;
  if (IntNonEmpty(g, L"DefaultMeasureMode", mode) && (mode == 1 || mode == 2)) r.defaultMeasureMode = mode;
  SwitchPresent(g, L"QuickMeasureMode", r.quickMeasureMode);
  SwitchPresent(g, L"TraverseReciprocate", r.traverseReciprocate);
  SwitchPresent(g, L"GPSAutoStats", r.gpsAutoStats);
  SwitchPresent(g, L"GPSAutoStore", r.gpsAutoStore);
  SwitchPresent(g, L"EP+Record", r.epRecord);
  DblDefined(g, L"GPSRealTimeMaxAge", r.gpsRealTimeMaxAge);
  SwitchPresent(g, L"GPSOnPOZTagging", r.gpsOnPozTagging);
  int order = 0;
  if (IntNonZero(g, L"CoordinateOrder", order) && order >= 1 && order <= 3) r.coordinateOrder = order;
  SwitchPresent(g, L"AlphaNumericIds", r.alphaNumericIds);
  SwitchPresent(g, L"MultisetInstructions", r.multisetInstructions);
  if (IntNonZero(g, L"PointIDRangeMin", r.pointIdRangeMin) && r.pointIdRangeMin < 1) r.pointIdRangeMin = 1;
  if (IntNonZero(g, L"PointIDRangeMax", r.pointIdRangeMax) && r.pointIdRangeMax < 2) r.pointIdRangeMax = 2;
  SwitchPresent(g, L"PromptNewDesc", r.promptNewDesc);
  SwitchPresent(g, L"TimeStamp", r.timeStamp);
  IntNonZero(g, L"StartTips", r.startTips);
  SwitchPresent(g, L"ViewDebug", r.viewDebug);
  DblDefined(g, L"T2Test(seconds)", r.t2TestSeconds);
  SwitchPresent(g, L"AdminMode", r.adminMode);
  r.rawFileKey = config_getItemValue(g, L"RawFileKey");
  rawcipher_loadKeySetting();
  {
    CString stored = config_getItemValue(g, L"AdminPassword");
    if (admin_isHashForm(stored)) r.adminPasswordHash = stored;
    else if (!stored.IsEmpty()) {  // an older clear value
      r.adminPasswordHash = admin_hashPassword(stored);
      r.adminPasswordWasClear = true;
    }
  }

  g = kDxf;
  SwitchPresent(g, L"DXFExportPoints", r.dxf.exportPoints);
  SwitchPresent(g, L"DXFExportLines", r.dxf.exportLines);
  SwitchPresent(g, L"DXFExportContours", r.dxf.exportContours);
  SwitchPresent(g, L"DXFExportID", r.dxf.exportId);
  SwitchPresent(g, L"DXFExportDesc", r.dxf.exportDesc);
  SwitchPresent(g, L"DXFExportNote", r.dxf.exportNote);
  SwitchPresent(g, L"DXFExportElev", r.dxf.exportElev);
  TextNonEmpty(g, L"DXFExportIDLayer", r.dxf.idLayer);
  TextNonEmpty(g, L"DXFExportDescLayer", r.dxf.descLayer);
  TextNonEmpty(g, L"DXFExportNoteLayer", r.dxf.noteLayer);
  TextNonEmpty(g, L"DXFExportElevLayer", r.dxf.elevLayer);
  DblDefined(g, L"DXFExportTextHgt", r.dxf.textHeight);

  g = kDisplay;
  r.displayTheme = config_getItemIntValue(g, L"DisplayTheme");
  {
    const int white = config_getItemBoolValue(g, L"WhiteBackground");
    if (white != -1) r.mapColour = white ? 2 : 1;
  }
  IntNonZero(g, L"MapColour", r.mapColour);
  SwitchPresent(g, L"MonoDisplay", r.monoDisplay);
  {
    int res = 0;
    if (IntNonZero(g, L"ViewRes", res) && res > 0) r.viewRes = res > kViewResMax ? kViewResMax : res;
  }
  DblDefined(g, L"CoordinatesOriented", r.coordinatesOriented);
  IntNonZero(g, L"HUDFontSize", r.hudFontSize);
  IntNonZero(g, L"MapSize", r.mapSize);
  IntNonZero(g, L"ObservationFontSize", r.observationFontSize);
  SwitchPresent(g, L"LargeFont", r.largeFont);
  SwitchPresent(g, L"MenuShortcuts", r.menuShortcuts);
  SwitchPresent(g, L"InstControls", r.instControls);
  IntNonZero(g, L"SIPType", r.sipType);
  SwitchPresent(g, L"MapToolbar", r.mapToolbar);
  IntNonZero(g, L"ExtendedEditEnable", r.extendedEditEnable);
  SwitchPresent(g, L"SurfacePreserveTIN", r.surfacePreserveTin);
  SwitchPresent(g, L"SurfaceColours", r.surfaceColours);
  SwitchPresent(g, L"LabelID", r.labelId);
  SwitchPresent(g, L"LabelDesc", r.labelDesc);
  SwitchPresent(g, L"LabelElev", r.labelElev);
  SwitchPresent(g, L"LabelLOD", r.labelLod);
  IntNonZero(g, L"ResolutionTestH", r.resolutionTestH);
  IntNonZero(g, L"ResolutionTestV", r.resolutionTestV);

  g = kDefaults;
  IntNonEmpty(g, L"DefaultLengthUnit", r.defaultLengthUnit);
  IntNonEmpty(g, L"DefaultLengthPrec", r.defaultLengthPrec);
  IntNonEmpty(g, L"DefaultAngleUnit", r.defaultAngleUnit);
  IntNonEmpty(g, L"DefaultAnglePrec", r.defaultAnglePrec);
  IntNonEmpty(g, L"DefaultDirection", r.defaultDirection);
  SwitchPresent(g, L"DefaultCorr", r.defaultCorr);
  DblDefined(g, L"DefaultScale", r.defaultScale);
  {
    CString id = config_getItemValue(g, L"OcID");
    if (!id.IsEmpty()) {
      r.ocId = CutTo(id, 32);
      r.ocDesc = CutTo(config_getItemValue(g, L"OcDesc"), 65);
    }
  }
  DblDefined(g, L"OcX", r.ocX);
  DblDefined(g, L"OcY", r.ocY);
  DblDefined(g, L"OcZ", r.ocZ);
  {
    CString id = config_getItemValue(g, L"BsID");
    if (!id.IsEmpty()) {
      r.bsId = CutTo(id, 32);
      r.bsDesc = CutTo(config_getItemValue(g, L"BsDesc"), 65);
    }
  }
  {
    CString automap = config_getItemValue(g, L"DefaultAutomap");
    if (!automap.IsEmpty()) {
      const int slash = automap.ReverseFind(L'\\');
      r.defaultAutomap = slash >= 0 ? automap.Mid(slash + 1) : automap;
    }
  }
  TextAlways(g, L"DatumHorz", r.datumHorz);
  TextAlways(g, L"DatumVert", r.datumVert);
  TextAlways(g, L"GeoCalcHorz1", r.geoCalcHorz1);
  TextAlways(g, L"GeoCalcHorz2", r.geoCalcHorz2);
  TextAlways(g, L"GeoCalcVert1", r.geoCalcVert1);
  TextAlways(g, L"GeoCalcVert2", r.geoCalcVert2);

  g = kStaking;
  r.refMode = config_getItemIntValue(g, L"RefMode");
  TextAlways(g, L"AddToId", r.addToId);
  DblDefined(g, L"Tolerance", r.tolerance);
  DblDefined(g, L"CutSlope", r.cutSlope);
  DblDefined(g, L"FillSlope", r.fillSlope);
  TextAlways(g, L"RefPnt", r.refPnt);
  TextAlways(g, L"RefLine1", r.refLine1);
  TextAlways(g, L"RefLine2", r.refLine2);
  const int turn = config_getItemBoolValue(g, L"Turn3D");
  r.turn3D = turn == -1 ? 1 : turn;
  const int robotic = config_getItemBoolValue(g, L"RoboticMode");
  r.roboticMode = robotic == -1 ? 1 : robotic;
  r.lineMode = config_getItemIntValue(g, L"LineMode");

  // Everything else (key map, instrument and receiver profiles) is carried over as found.
  r.keptGroups.clear();
  for (const auto& [group, items] : ScanNames(path)) {
    if (IsOwnGroup(group)) continue;
    bool seen = false;
    for (const auto& k : r.keptGroups) seen = seen || k.first.CompareNoCase(group) == 0;
    if (seen) continue;
    ProgramSettings::Items values;
    for (const CString& item : items) {
      bool dup = false;
      for (const auto& v : values) dup = dup || v.first == item;
      if (!dup) values.emplace_back(item, CString(config_getItemValue(group, item)));
    }
    r.keptGroups.emplace_back(group, std::move(values));
  }
  config_freeAll();
  s = std::move(r);
  return 1;
}

int settings_save(const CString& path, const ProgramSettings& s) {
  config_freeAll();
  config_setIniFileName(path);
  const wchar_t* g = kSettings;
  PutText(g, L"DataPath", s.dataPath);
  PutText(g, L"RecentProject", s.recentProject);
  PutText(g, L"Language", s.language);
  PutSwitch(g, L"TraceLog", s.traceLog);
  PutSwitch(g, L"BluetoothOff", s.bluetoothOff);
  PutSwitch(g, L"PrefixCode", s.prefixCode);
  PutInt(g, L"StationFormat", s.stationFormat);
  PutDbl(g, L"StationInterval", s.stationInterval);
  PutDbl(g, L"OffsetInterval", s.offsetInterval);
  PutInt(g, L"DefaultMeasureMode", s.defaultMeasureMode);
  PutSwitch(g, L"QuickMeasureMode", s.quickMeasureMode);
  PutSwitch(g, L"TraverseReciprocate", s.traverseReciprocate);
  PutDbl(g, L"GPSRealTimeMaxAge", s.gpsRealTimeMaxAge);
  PutSwitch(g, L"GPSAutoStats", s.gpsAutoStats);
  PutSwitch(g, L"GPSAutoStore", s.gpsAutoStore);
  PutSwitch(g, L"GPSOnPOZTagging", s.gpsOnPozTagging);
  PutSwitch(g, L"EP+Record", s.epRecord);
  PutInt(g, L"CoordinateOrder", s.coordinateOrder);
  PutSwitch(g, L"AlphaNumericIds", s.alphaNumericIds);
  PutSwitch(g, L"MultisetInstructions", s.multisetInstructions);
  PutInt(g, L"PointIDRangeMin", s.pointIdRangeMin);
  PutInt(g, L"PointIDRangeMax", s.pointIdRangeMax);
  PutSwitch(g, L"PromptNewDesc", s.promptNewDesc);
  PutSwitch(g, L"TimeStamp", s.timeStamp);
  PutInt(g, L"StartTips", s.startTips);
  PutSwitch(g, L"ViewDebug", s.viewDebug);
  PutDbl(g, L"T2Test(seconds)", s.t2TestSeconds);
  PutSwitch(g, L"AdminMode", s.adminMode);
  if (!s.rawFileKey.IsEmpty()) PutText(g, L"RawFileKey", s.rawFileKey);
  PutText(g, L"AdminPassword", admin_isHashForm(s.adminPasswordHash) ? s.adminPasswordHash : CString());

  g = kDxf;
  PutSwitch(g, L"DXFExportPoints", s.dxf.exportPoints);
  PutSwitch(g, L"DXFExportLines", s.dxf.exportLines);
  PutSwitch(g, L"DXFExportContours", s.dxf.exportContours);
  PutSwitch(g, L"DXFExportID", s.dxf.exportId);
  PutSwitch(g, L"DXFExportDesc", s.dxf.exportDesc);
  PutSwitch(g, L"DXFExportNote", s.dxf.exportNote);
  PutSwitch(g, L"DXFExportElev", s.dxf.exportElev);
  PutText(g, L"DXFExportIDLayer", s.dxf.idLayer);
  PutText(g, L"DXFExportDescLayer", s.dxf.descLayer);
  PutText(g, L"DXFExportNoteLayer", s.dxf.noteLayer);
  PutText(g, L"DXFExportElevLayer", s.dxf.elevLayer);
  PutDbl(g, L"DXFExportTextHgt", s.dxf.textHeight);

  g = kDisplay;
  PutInt(g, L"DisplayTheme", s.displayTheme);
  PutInt(g, L"MapSize", s.mapSize);
  PutInt(g, L"MapColour", s.mapColour);
  PutSwitch(g, L"MonoDisplay", s.monoDisplay);
  PutInt(g, L"ViewRes", s.viewRes);
  PutDbl(g, L"CoordinatesOriented", s.coordinatesOriented);
  PutInt(g, L"HUDFontSize", s.hudFontSize);
  PutInt(g, L"ObservationFontSize", s.observationFontSize);
  PutSwitch(g, L"LargeFont", s.largeFont);
  PutSwitch(g, L"MenuShortcuts", s.menuShortcuts);
  PutSwitch(g, L"InstControls", s.instControls);
  PutInt(g, L"SIPType", s.sipType);
  PutSwitch(g, L"MapToolbar", s.mapToolbar);
  PutInt(g, L"ExtendedEditEnable", s.extendedEditEnable);
  PutSwitch(g, L"SurfaceColours", s.surfaceColours);
  PutSwitch(g, L"SurfacePreserveTIN", s.surfacePreserveTin);
  PutSwitch(g, L"LabelID", s.labelId);
  PutSwitch(g, L"LabelDesc", s.labelDesc);
  PutSwitch(g, L"LabelElev", s.labelElev);
  PutSwitch(g, L"LabelLOD", s.labelLod);
  PutInt(g, L"ResolutionTestH", s.resolutionTestH);
  PutInt(g, L"ResolutionTestV", s.resolutionTestV);

  g = kDefaults;
  PutText(g, L"DefaultAutomap", s.defaultAutomap);
  PutInt(g, L"DefaultLengthUnit", s.defaultLengthUnit);
  PutInt(g, L"DefaultLengthPrec", s.defaultLengthPrec);
  PutInt(g, L"DefaultAngleUnit", s.defaultAngleUnit);
  PutInt(g, L"DefaultAnglePrec", s.defaultAnglePrec);
  PutInt(g, L"DefaultDirection", s.defaultDirection);
  PutSwitch(g, L"DefaultCorr", s.defaultCorr);
  PutDbl(g, L"DefaultScale", s.defaultScale);
  PutText(g, L"OcID", s.ocId);
  PutText(g, L"OcDesc", s.ocDesc);
  PutDbl(g, L"OcX", s.ocX);
  PutDbl(g, L"OcY", s.ocY);
  PutDbl(g, L"OcZ", s.ocZ);
  PutText(g, L"BsID", s.bsId);
  PutText(g, L"BsDesc", s.bsDesc);
  PutText(g, L"DatumHorz", s.datumHorz);
  PutText(g, L"DatumVert", s.datumVert);
  PutText(g, L"GeoCalcHorz1", s.geoCalcHorz1);
  PutText(g, L"GeoCalcHorz2", s.geoCalcHorz2);
  PutText(g, L"GeoCalcVert1", s.geoCalcVert1);
  PutText(g, L"GeoCalcVert2", s.geoCalcVert2);

  auto putKept = [](const CString& group, const ProgramSettings::Items& items) {
    for (const auto& [item, value] : items) PutText(group, item, value);
    if (items.empty()) config_loadGroupTest(group);
  };
  for (const auto& [group, items] : s.keptGroups)
    if (group.CompareNoCase(kShortcuts) == 0) putKept(group, items);

  g = kStaking;
  PutInt(g, L"RefMode", s.refMode);
  PutText(g, L"AddToId", s.addToId);
  PutDbl(g, L"Tolerance", s.tolerance);
  PutDbl(g, L"CutSlope", s.cutSlope);
  PutDbl(g, L"FillSlope", s.fillSlope);
  PutText(g, L"RefPnt", s.refPnt);
  PutText(g, L"RefLine1", s.refLine1);
  PutText(g, L"RefLine2", s.refLine2);
  PutSwitch(g, L"Turn3D", s.turn3D);
  PutSwitch(g, L"RoboticMode", s.roboticMode);
  PutInt(g, L"LineMode", s.lineMode);

  for (const auto& [group, items] : s.keptGroups)
    if (group.CompareNoCase(kShortcuts) != 0) putKept(group, items);

  int ok = config_openIniFileForWrite();
  if (ok) ok = config_wrtAllGroupsToIniFile();
  const int closed = config_freeAll();
  return ok && closed ? 1 : 0;
}
