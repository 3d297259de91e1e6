/*
 * Copies one total-station profile between its struct and a named settings group, key by key.
 * GroupName turns a profile number into the group that Read and Write take. Both build their
 * numbered port keys through PortKey and limit text through Cut, so those keys and the text limits
 * match in both directions. The other keys are spelled out separately in Read and Write, so a new
 * field has to be added to both under the same spelling. Nothing here saves the settings file;
 * that is left to the caller.
 */
#include "app/totalstation/T2Profile.h"

#include <cwchar>

#include "tools/base/IniSettings.h"

namespace {

// The capacity counts a terminating null, as for a character array: 150 keeps at most 149
// characters. It must be at least 1, because 0 would wrap capacity - 1 to a huge size. A null text
// gives an empty string.
std::wstring Cut(const wchar_t* text, size_t capacity) {
  std::wstring s = text ? text : L"";
  if (s.size() >= capacity) s.resize(capacity - 1);
  return s;
}

// Port numbers in keys start at 1: n = 2 with "Baud" gives "Port2Baud", and the port number itself
// sits under "Port1Port" or "Port2Port".
std::wstring PortKey(int n, const wchar_t* what) {
  wchar_t key[64];
  std::swprintf(key, 64, L"Port%d%ls", n, what);
  return key;
}

int Int(const wchar_t* group, const wchar_t* key) { return config_getItemIntValue(group, key); }
double Dbl(const wchar_t* group, const wchar_t* key) { return config_getItemDblValue(group, key); }
int Bool(const wchar_t* group, const wchar_t* key) { return config_getItemBoolValue(group, key); }

// Overwrites the whole block except reserved, which is neither read nor written.
void ReadPortBlock(T2PortBlock& b, const wchar_t* group, int n) {
  b.port = Int(group, PortKey(n, L"Port").c_str());
  b.baud = Int(group, PortKey(n, L"Baud").c_str());
  b.parity = Int(group, PortKey(n, L"Parity").c_str());
  b.dataBits = Int(group, PortKey(n, L"DataBits").c_str());
  b.stopBits = Int(group, PortKey(n, L"StopBits").c_str());
  b.btName = Cut(config_getItemValue(group, PortKey(n, L"BluetoothName").c_str()), 100);
  b.btAddress = Cut(config_getItemValue(group, PortKey(n, L"BluetoothAddress").c_str()), 30);
  b.btPin = Cut(config_getItemValue(group, PortKey(n, L"BluetoothPIN").c_str()), 30);
  b.btParameter = Cut(config_getItemValue(group, PortKey(n, L"BluetoothParameter").c_str()), 200);
}

}  // namespace

namespace t2profile {

void SetDefaults(structProfileT2& p) {
  // Saved first because the assignment below resets the whole struct, search record included. A
  // flag of 1 stays 1, while the name becomes empty and edmTimeOut returns to -1.
  const int32_t keepAuto = p.search.autoSearch;
  p = structProfileT2{};
  p.search.autoSearch = keepAuto;
}

// Pads to two digits without limiting them: 3 gives "TOTALSTATION03", 100 gives "TOTALSTATION100".
std::wstring GroupName(int n) {
  wchar_t group[32];
  std::swprintf(group, 32, L"%ls%02d", L"TOTALSTATION", n);
  return group;
}

void Read(structProfileT2& p, const wchar_t* g) {
  p.name = Cut(config_getItemValue(g, L"Profile"), 150);
  p.modelCode = static_cast<uint32_t>(Int(g, L"Make&Model"));
  // A non-empty "Port" value selects the single-port layout; an absent or empty one selects the
  // numbered keys.
  const wchar_t* single = config_getItemValue(g, L"Port");
  if (single && *single) {
    // This branch leaves the second port and the first port's Bluetooth texts as the caller passed
    // them in, so a reused struct keeps its earlier values there.
    p.ports[0].port = Int(g, L"Port");
    p.ports[0].baud = Int(g, L"Baud");
    p.ports[0].parity = Int(g, L"Parity");
    p.ports[0].dataBits = Int(g, L"DataBits");
    p.ports[0].stopBits = Int(g, L"StopBits");
  } else {
    ReadPortBlock(p.ports[0], g, 1);
    ReadPortBlock(p.ports[1], g, 2);
  }
  p.prismOffsetFS = Dbl(g, L"PrismOffsetFS");
  p.prismOffsetBS = Dbl(g, L"PrismOffsetBS");
  p.prismOffsetRL = Dbl(g, L"PrismOffsetRL");
  p.prismOffsetApply = Bool(g, L"PrismOffsetApply");
  p.edmTimeOut = Int(g, L"EDMTimeOut");
  p.edmMode = Int(g, L"EDMMode");
  p.eglLevel = Int(g, L"EGLLevel");
  p.edmDistMin = Dbl(g, L"EDMDistMin");
  p.edmDistMax = Dbl(g, L"EDMDistMax");
  p.edmDistStdDev = Dbl(g, L"EDMDistStdDev");
  p.toleranceHorzAngle = Dbl(g, L"ToleranceHorzAngle");
  p.toleranceVertAngle = Dbl(g, L"ToleranceVertAngle");
  p.toleranceDistance = Dbl(g, L"ToleranceDistance");
  p.search.mode = Int(g, L"SearchMode");
  // Replaces the flag that SetDefaults preserves, so after a read the group's value counts.
  p.search.autoSearch = Bool(g, L"SearchAuto");
  p.search.rangeHorz = Dbl(g, L"SearchRangeHorz");
  p.search.rangeVert = Dbl(g, L"SearchRangeVert");
  p.search.centerHorz = Dbl(g, L"SearchCenterHorz");
  p.search.centerVert = Dbl(g, L"SearchCenterVert");
  p.radioConnection = Int(g, L"RadioConnection");
  p.radioChannel = Int(g, L"RadioChannel");
  p.radioAddressStation = Int(g, L"RadioAddressStation");
  p.radioAddressRemote = Int(g, L"RadioAddressRemote");
  p.targetHeightIR = Dbl(g, L"TargetHeightIR");
  p.targetHeightRL = Dbl(g, L"TargetHeightRL");
  p.targetHeightTemp = Dbl(g, L"TargetHeightTemp");
  p.userAtInstrument = Bool(g, L"UserAtInstrument");
}

void Write(const structProfileT2& p, const wchar_t* g) {
  // Cut again on the way out, since the name may have been changed in memory after Read limited
  // it.
  config_setItemValue(g, L"Profile", Cut(p.name.c_str(), 150).c_str());
  // Codes above 2147483647 go out as negative numbers; the cast back to unsigned in Read restores
  // the same bits, so 4294967295 travels as -1.
  config_setItemIntValue(g, L"Make&Model", static_cast<int>(p.modelCode));
  // Both ports are written under numbered keys, whichever layout the profile was read from.
  for (int n = 1; n <= 2; ++n) {
    const T2PortBlock& b = p.ports[n - 1];
    config_setItemIntValue(g, PortKey(n, L"Port").c_str(), b.port);
    config_setItemIntValue(g, PortKey(n, L"Baud").c_str(), b.baud);
    config_setItemIntValue(g, PortKey(n, L"Parity").c_str(), b.parity);
    config_setItemIntValue(g, PortKey(n, L"DataBits").c_str(), b.dataBits);
    config_setItemIntValue(g, PortKey(n, L"StopBits").c_str(), b.stopBits);
    config_setItemValue(g, PortKey(n, L"BluetoothName").c_str(), Cut(b.btName.c_str(), 100).c_str());
    config_setItemValue(g, PortKey(n, L"BluetoothAddress").c_str(), Cut(b.btAddress.c_str(), 30).c_str());
    // The PIN stays in memory: the key is kept, its value never written.
    config_setItemValue(g, PortKey(n, L"BluetoothPIN").c_str(), L"");
    config_setItemValue(g, PortKey(n, L"BluetoothParameter").c_str(), Cut(b.btParameter.c_str(), 200).c_str());
  }
  config_setItemDblValue(g, L"PrismOffsetFS", p.prismOffsetFS);
  config_setItemDblValue(g, L"PrismOffsetBS", p.prismOffsetBS);
  config_setItemDblValue(g, L"PrismOffsetRL", p.prismOffsetRL);
  // Only exactly 1 is stored as true; another non-zero value is stored as false. The same holds
  // for the two other flags below.
  config_setItemBoolValue(g, L"PrismOffsetApply", p.prismOffsetApply == 1);
  config_setItemIntValue(g, L"EDMMode", p.edmMode);
  config_setItemIntValue(g, L"EDMTimeOut", p.edmTimeOut);
  config_setItemIntValue(g, L"EGLLevel", p.eglLevel);
  config_setItemDblValue(g, L"EDMDistMin", p.edmDistMin);
  config_setItemDblValue(g, L"EDMDistMax", p.edmDistMax);
  config_setItemDblValue(g, L"EDMDistStdDev", p.edmDistStdDev);
  config_setItemDblValue(g, L"ToleranceHorzAngle", p.toleranceHorzAngle);
  config_setItemDblValue(g, L"ToleranceVertAngle", p.toleranceVertAngle);
  config_setItemDblValue(g, L"ToleranceDistance", p.toleranceDistance);
  config_setItemIntValue(g, L"SearchMode", p.search.mode);
  config_setItemBoolValue(g, L"SearchAuto", p.search.autoSearch == 1);
  config_setItemDblValue(g, L"SearchRangeHorz", p.search.rangeHorz);
  config_setItemDblValue(g, L"SearchRangeVert", p.search.rangeVert);
  config_setItemDblValue(g, L"SearchCenterHorz", p.search.centerHorz);
  config_setItemDblValue(g, L"SearchCenterVert", p.search.centerVert);
  config_setItemIntValue(g, L"RadioConnection", p.radioConnection);
  config_setItemIntValue(g, L"RadioChannel", p.radioChannel);
  config_setItemIntValue(g, L"RadioAddressStation", p.radioAddressStation);
  config_setItemIntValue(g, L"RadioAddressRemote", p.radioAddressRemote);
  config_setItemDblValue(g, L"TargetHeightIR", p.targetHeightIR);
  config_setItemDblValue(g, L"TargetHeightRL", p.targetHeightRL);
  config_setItemDblValue(g, L"TargetHeightTemp", p.targetHeightTemp);
  config_setItemBoolValue(g, L"UserAtInstrument", p.userAtInstrument == 1);
}

}  // namespace t2profile
