#pragma once
// A total-station profile: one named set of what the user configures for an instrument (model,
// the settings of the instrument and radio ports, prism constants, target heights, EDM limits,
// tolerances, the search window, the radio link, the guide-light level), and its reading from
// and writing to the program settings file's groups through the settings API.
//
// A Bluetooth PIN is kept in memory only: it is written as an empty value, and a PIN read from
// an older file is used but gone at the next save.
//
// Plain data; the functions work on the settings API's cache (one thread at a time).

#include <cstdint>
#include <string>

struct T2PortBlock {
  int32_t port = 1;  // -1 Bluetooth virtual port
  int32_t baud = 9600;
  int32_t dataBits = 8;
  int32_t stopBits = 1;
  int32_t parity = 0;  // 0 none, 1 odd, 2 even
  int32_t reserved = 0;
  std::wstring btName, btAddress, btPin, btParameter;  // cut to 100, 30, 30, 200 characters
};

struct T2SearchRecord {
  int32_t mode = 0;                                                        // one search-mode bit
  double rangeHorz = 30, rangeVert = 30, centerHorz = 0, centerVert = 90;  // degrees
  int32_t autoSearch = 0;
};

struct structProfileT2 {
  std::wstring name;  // at most 149 characters
  uint32_t modelCode = 0;
  T2PortBlock ports[2];
  double prismOffsetFS = 0, prismOffsetBS = 0, prismOffsetRL = 0;
  int32_t prismOffsetApply = 1;
  double targetHeightIR = 0, targetHeightRL = 0, targetHeightTemp = 0;
  int32_t edmMode = 0;
  int32_t edmTimeOut = -1;
  double edmDistMin = 0, edmDistMax = 10000, edmDistStdDev = 0.01;
  double toleranceHorzAngle = 30, toleranceVertAngle = 30, toleranceDistance = 0.01;
  T2SearchRecord search;
  int32_t radioConnection = 1, radioChannel = 1, radioAddressStation = 1, radioAddressRemote = 1;
  int32_t eglLevel = 3;
  int32_t userAtInstrument = 1;
};

namespace t2profile {

// The defaults of a new profile; the search record's automatic flag is left as it was.
void SetDefaults(structProfileT2& p);
// Reads one profile from a cached group. Missing keys take the settings API's defaults.
// A group with "Port" set (the single-port layout of older files) fills the first port only.
void Read(structProfileT2& p, const wchar_t* group);
// Puts one profile into a cached group, keys in file order; the PINs are written empty.
void Write(const structProfileT2& p, const wchar_t* group);
// "TOTALSTATION%02d".
std::wstring GroupName(int n);

}  // namespace t2profile
