/*
 * Keeps the list of GNSS instrument profiles, reads them from and writes them to the settings
 * file, and builds the tolerance note for a job. One table of keys drives both directions: each
 * entry names a stored key and finds its field in a record, so reading and writing cannot disagree
 * on a name or kind. Callers work on a current record, m_profile, which is a copy of a list entry;
 * selecting copies the entry in, and storing copies it back, so edits reach the list and the file
 * only after a store. A slot for each of the demo, rover and reference modes remembers which entry
 * that mode uses. Secrets are held in clear in memory and protected in the file, and one that
 * cannot be opened is carried along in its stored form.
 */
#include "app/gnssui/GPSConfig.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

#include "app/gnssui/ProfileSecret.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/framework/Controls.h"
#include "platform/system/TextCodec.h"
#include "tools/base/IniSettings.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

constexpr wchar_t kInstrument[] = L"INSTRUMENT";
// Compared with what GetMake gives for a receiver code; it picks out the rows whose mode mask
// ModeMaskOf may replace.
constexpr uint32_t kMakeNmea = 0x400000;

// --- The stored keys ------------------------------------------------------------------------

enum class KeyKind { Int, UShort, Double, Bool, Wide, Ansi, WideSecret, AnsiSecret };

// One stored key. The field is found by a plain function pointer rather than an address, so the
// same table serves whichever record is passed in. The kind must match the field's real type,
// because readers and writers cast the untyped pointer by it without a further check.
struct Key {
  CString name;
  KeyKind kind;
  void* (*field)(structProfileG2&, int);  // the field of the record (int: the block or line)
  int arg = 0;
  // Counted in characters with the terminator, so the longest text that fits is size - 1. Numbers
  // and flags leave it 0.
  std::size_t size = 0;  // texts: the array size
};

// The lambda captures nothing, which lets it convert to the function pointer in Key. The
// expression has to use the names p and i; the cast of i to void keeps fields that need no index
// free of an unused-parameter warning.
#define TW_FIELD(expr) [](structProfileG2& p, int i) -> void* { return (void)i, static_cast<void*>(&(expr)); }

// The keys in the order the file holds them.
const std::vector<Key>& Keys() {
  // Built on first use and not changed afterwards, so the pointers FindKey hands out stay valid
  // for the rest of the run.
  static const std::vector<Key> keys = [] {
    std::vector<Key> k;
    auto add = [&k](const wchar_t* name, KeyKind kind, void* (*f)(structProfileG2&, int), std::size_t size = 0) {
      k.push_back({name, kind, f, 0, size});
    };
    auto addAt = [&k](const CString& name, KeyKind kind, void* (*f)(structProfileG2&, int), int arg,
                      std::size_t size = 0) {
      k.push_back({name, kind, f, arg, size});
    };
    // Serves only to give the sizes of the text arrays; no value is taken from it.
    structProfileG2 probe;
    add(L"GNSSProfile", KeyKind::Wide, TW_FIELD(p.GNSSProfile), std::size(probe.GNSSProfile));
    add(L"GNSSModel", KeyKind::Int, TW_FIELD(p.GNSSModel));
    add(L"GNSSMode", KeyKind::Int, TW_FIELD(p.GNSSMode));
    add(L"GNSSPort", KeyKind::Int, TW_FIELD(p.GNSSPort));
    add(L"Port", KeyKind::Int, TW_FIELD(p.Port));
    add(L"Baud", KeyKind::Int, TW_FIELD(p.Baud));
    add(L"Parity", KeyKind::Int, TW_FIELD(p.Parity));
    add(L"DataBits", KeyKind::Int, TW_FIELD(p.DataBits));
    add(L"StopBits", KeyKind::Int, TW_FIELD(p.StopBits));
    add(L"Flow", KeyKind::Int, TW_FIELD(p.Flow));
    add(L"BluetoothName", KeyKind::Wide, TW_FIELD(p.BluetoothName), std::size(probe.BluetoothName));
    add(L"BluetoothAddress", KeyKind::Wide, TW_FIELD(p.BluetoothAddress), std::size(probe.BluetoothAddress));
    add(L"BluetoothPIN", KeyKind::WideSecret, TW_FIELD(p.BluetoothPIN), std::size(probe.BluetoothPIN));
    add(L"BluetoothParameter", KeyKind::Wide, TW_FIELD(p.BluetoothParameter), std::size(probe.BluetoothParameter));
    add(L"AntennaModel", KeyKind::Wide, TW_FIELD(p.AntennaModel), std::size(probe.AntennaModel));
    add(L"AntennaHeight", KeyKind::Double, TW_FIELD(p.AntennaHeight));
    add(L"AntennaDesc", KeyKind::Wide, TW_FIELD(p.AntennaDesc), std::size(probe.AntennaDesc));
    add(L"AntennaAPCL1", KeyKind::Double, TW_FIELD(p.AntennaAPCL1));
    add(L"AntennaARPHorz", KeyKind::Double, TW_FIELD(p.AntennaARPHorz));
    add(L"AntennaARPVert", KeyKind::Double, TW_FIELD(p.AntennaARPVert));
    add(L"ReferenceDesc", KeyKind::Wide, TW_FIELD(p.ReferenceDesc), std::size(probe.ReferenceDesc));
    add(L"ReferenceID", KeyKind::Int, TW_FIELD(p.ReferenceID));
    add(L"ReferenceLatitude", KeyKind::Double, TW_FIELD(p.ReferenceLatitude));
    add(L"ReferenceLongitude", KeyKind::Double, TW_FIELD(p.ReferenceLongitude));
    add(L"ReferenceHeight", KeyKind::Double, TW_FIELD(p.ReferenceHeight));
    add(L"CorrectionMode", KeyKind::Int, TW_FIELD(p.CorrectionMode));
    add(L"CorrectionPort", KeyKind::Int, TW_FIELD(p.CorrectionPort));
    add(L"CorrectionBaud", KeyKind::Int, TW_FIELD(p.CorrectionBaud));
    add(L"CorrectionParity", KeyKind::Int, TW_FIELD(p.CorrectionParity));
    add(L"CorrectionDataBits", KeyKind::Int, TW_FIELD(p.CorrectionDataBits));
    add(L"CorrectionStopBits", KeyKind::Int, TW_FIELD(p.CorrectionStopBits));
    add(L"CorrectionFlow", KeyKind::Int, TW_FIELD(p.CorrectionFlow));
    add(L"CorrectionMsg", KeyKind::Int, TW_FIELD(p.CorrectionMsg));
    add(L"CorrectionMsgRTCM", KeyKind::Int, TW_FIELD(p.CorrectionMsgRTCM));
    add(L"RadioModel", KeyKind::Int, TW_FIELD(p.RadioModel));
    add(L"RadioChannel", KeyKind::Int, TW_FIELD(p.RadioChannel));
    add(L"RadioFrequency", KeyKind::Double, TW_FIELD(p.RadioFrequency));
    add(L"RadioRate", KeyKind::Int, TW_FIELD(p.RadioRate));
    add(L"RadioProtocol", KeyKind::Int, TW_FIELD(p.RadioProtocol));
    add(L"RadioPower", KeyKind::Int, TW_FIELD(p.RadioPower));
    add(L"MobileModel", KeyKind::Int, TW_FIELD(p.MobileModel));
    add(L"MobileModelSubType", KeyKind::Int, TW_FIELD(p.MobileModelSubType));
    add(L"MobileMode", KeyKind::Int, TW_FIELD(p.MobileMode));
    add(L"MobileDialNumber", KeyKind::Ansi, TW_FIELD(p.MobileDialNumber), std::size(probe.MobileDialNumber));
    add(L"MobileDialDelay", KeyKind::Int, TW_FIELD(p.MobileDialDelay));
    add(L"MobileDialRetry", KeyKind::Int, TW_FIELD(p.MobileDialRetry));
    // The file counts from 1 and the array from 0: MobileATInit1 goes to element 0, MobileATInit5
    // to element 4.
    for (int i = 0; i < 5; ++i) {
      CString name;
      name.Format(L"MobileATInit%d", i + 1);
      addAt(name, KeyKind::Ansi, TW_FIELD(p.MobileATInit[i]), i, std::size(probe.MobileATInit[0]));
    }
    add(L"MobileATDial", KeyKind::Ansi, TW_FIELD(p.MobileATDial), std::size(probe.MobileATDial));
    add(L"MobileATHangup", KeyKind::Ansi, TW_FIELD(p.MobileATHangup), std::size(probe.MobileATHangup));
    add(L"MobileATEscape", KeyKind::Ansi, TW_FIELD(p.MobileATEscape), std::size(probe.MobileATEscape));
    add(L"GSMPIN", KeyKind::AnsiSecret, TW_FIELD(p.GSMPIN), std::size(probe.GSMPIN));
    add(L"GSMAPN", KeyKind::Ansi, TW_FIELD(p.GSMAPN), std::size(probe.GSMAPN));
    add(L"GSMUsername", KeyKind::Ansi, TW_FIELD(p.GSMUsername), std::size(probe.GSMUsername));
    add(L"GSMPassword", KeyKind::AnsiSecret, TW_FIELD(p.GSMPassword), std::size(probe.GSMPassword));
    add(L"GSMDataRate", KeyKind::Int, TW_FIELD(p.GSMDataRate));
    add(L"GSMProtocol", KeyKind::Int, TW_FIELD(p.GSMProtocol));
    add(L"GSMElement", KeyKind::Int, TW_FIELD(p.GSMElement));
    add(L"GSMBand", KeyKind::Int, TW_FIELD(p.GSMBand));
    add(L"InternetDataPort", KeyKind::Int, TW_FIELD(p.InternetDataPort));
    add(L"InternetMode", KeyKind::Int, TW_FIELD(p.InternetMode));
    add(L"NTRIPIPAddress", KeyKind::Ansi, TW_FIELD(p.NTRIPIPAddress), std::size(probe.NTRIPIPAddress));
    add(L"NTRIPPort", KeyKind::UShort, TW_FIELD(p.NTRIPPort));
    add(L"NTRIPUsername", KeyKind::Ansi, TW_FIELD(p.NTRIPUsername), std::size(probe.NTRIPUsername));
    add(L"NTRIPPassword", KeyKind::AnsiSecret, TW_FIELD(p.NTRIPPassword), std::size(probe.NTRIPPassword));
    add(L"NTRIPCasterMountpoint", KeyKind::Ansi, TW_FIELD(p.NTRIPCasterMountpoint),
        std::size(probe.NTRIPCasterMountpoint));
    add(L"NTRIPCasterFormat", KeyKind::Int, TW_FIELD(p.NTRIPCasterFormat));
    add(L"NTRIPCasterNMEA", KeyKind::Bool, TW_FIELD(p.NTRIPCasterNMEA));
    add(L"NetworkType", KeyKind::Int, TW_FIELD(p.NetworkType));
    add(L"NetworkNMEA", KeyKind::Bool, TW_FIELD(p.NetworkNMEA));
    add(L"NetworkIPAddress", KeyKind::Ansi, TW_FIELD(p.NetworkIPAddress), std::size(probe.NetworkIPAddress));
    add(L"NetworkPort", KeyKind::UShort, TW_FIELD(p.NetworkPort));
    add(L"NetworkUsername", KeyKind::Ansi, TW_FIELD(p.NetworkUsername), std::size(probe.NetworkUsername));
    add(L"NetworkPassword", KeyKind::AnsiSecret, TW_FIELD(p.NetworkPassword), std::size(probe.NetworkPassword));
    add(L"OmniStarMode", KeyKind::Int, TW_FIELD(p.OmniStarMode));
    for (int i = 0; i < 10; ++i) {
      CString name;
      name.Format(L"Omnistar%02d", i + 1);
      addAt(name, KeyKind::Int, TW_FIELD(p.Omnistar[i]), i);
    }
    add(L"RawLoggingFilename", KeyKind::Ansi, TW_FIELD(p.RawLoggingFilename), std::size(probe.RawLoggingFilename));
    add(L"RawLoggingRate", KeyKind::Double, TW_FIELD(p.RawLoggingRate));
    add(L"RawLoggingActive", KeyKind::Bool, TW_FIELD(p.RawLoggingActive));
    add(L"AutoRecordMode", KeyKind::Bool, TW_FIELD(p.AutoRecordMode));
    add(L"AutoRecordDistance", KeyKind::Double, TW_FIELD(p.AutoRecordDistance));
    add(L"AutoRecordTime", KeyKind::Int, TW_FIELD(p.AutoRecordTime));
    add(L"Tolerance", KeyKind::Int, TW_FIELD(p.Tolerance));
    for (int b = 0; b < 3; ++b) {
      // Adds one key for tolerance block b. With b = 1 the suffix PDOP gives the name
      // Tolerance2PDOP and the argument 1, which leads to Tol[1].
      auto tol = [&](const wchar_t* suffix, KeyKind kind, void* (*f)(structProfileG2&, int), std::size_t size = 0) {
        CString name;
        name.Format(L"Tolerance%d%ls", b + 1, suffix);
        addAt(name, kind, f, b, size);
      };
      tol(L"Desc", KeyKind::Wide, TW_FIELD(p.Tol[i].Desc), std::size(probe.Tol[0].Desc));
      tol(L"Observations", KeyKind::Int, TW_FIELD(p.Tol[i].Observations));
      tol(L"Solution", KeyKind::Int, TW_FIELD(p.Tol[i].Solution));
      tol(L"SVs", KeyKind::Int, TW_FIELD(p.Tol[i].SVs));
      tol(L"SVMask", KeyKind::Int, TW_FIELD(p.Tol[i].SVMask));
      tol(L"PDOP", KeyKind::Double, TW_FIELD(p.Tol[i].PDOP));
      tol(L"ReferenceID", KeyKind::Int, TW_FIELD(p.Tol[i].ReferenceID));
      tol(L"StdDevHorz", KeyKind::Double, TW_FIELD(p.Tol[i].StdDevHorz));
      tol(L"StdDevVert", KeyKind::Double, TW_FIELD(p.Tol[i].StdDevVert));
      tol(L"Time", KeyKind::Int, TW_FIELD(p.Tol[i].Time));
      tol(L"RealTime", KeyKind::Bool, TW_FIELD(p.Tol[i].RealTime));
      tol(L"PostProcess", KeyKind::Bool, TW_FIELD(p.Tol[i].PostProcess));
      tol(L"PPUsage", KeyKind::Int, TW_FIELD(p.Tol[i].PPUsage));
      // Position 0 stands for 4 satellites and position 4 for 8. For b = 2 and n = 3 the name is
      // Tolerance3PPTime7SV and the argument 2 * 8 + 3 = 19, which is taken apart again as 19 / 8
      // = 2 and 19 % 8 = 3. The positions must stay below 8 for this to work.
      for (int n = 0; n < 5; ++n) {
        CString suffix;
        suffix.Format(L"PPTime%dSV", n + 4);
        CString name;
        name.Format(L"Tolerance%d%ls", b + 1, suffix.GetString());
        // The block and the satellite count share the argument: block * 8 + position.
        k.push_back({name, KeyKind::Int, [](structProfileG2& p, int i) -> void* { return &p.Tol[i / 8].PPTime[i % 8]; },
                     b * 8 + n, 0});
      }
    }
    return k;
  }();
  return keys;
}

#undef TW_FIELD

// Gives null for a name that is not in the table. ReadProfile dereferences the result at once, so
// the names it asks for must stay in Keys().
const Key* FindKey(const wchar_t* name) {
  for (const Key& k : Keys())
    if (k.name == name) return &k;
  return nullptr;
}

// Accepts the text only when the whole of it is a decimal number, with blanks or tabs allowed
// after it: "12 " gives 12, while "12a" and an empty text fail. The output may be written even
// when the result is false.
bool ParseInt(const CString& text, long long& out) {
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  out = std::wcstoll(s, &end, 10);
  if (end == s || errno != 0) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  return *end == 0;
}

bool ParseDouble(const CString& text, double& out) {
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  out = std::wcstod(s, &end);
  // The finite test turns away "inf" and "nan", which wcstod accepts, and numbers too large for a
  // double.
  if (end == s || !std::isfinite(out)) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  return *end == 0;
}

// Windows-1252 bytes of a wide text; false when a character has no byte there.
bool ToAnsi(const CString& text, std::string& out) {
  out.clear();
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t ch = text[i];
    const char b = tw::AnsiCharFromWide(ch);
    // The conversion's '?' is taken as its mark for a character without a byte, so a real question
    // mark in the text has to be told apart here.
    if (b == '?' && ch != L'?') return false;
    out += b;
  }
  return true;
}

}  // namespace

// --- Construction and defaults --------------------------------------------------------------

CGPSConfig::CGPSConfig() { m_profile = NewRecord(); }

CGPSConfig::~CGPSConfig() { FreeProfiles(); }

// The three tolerance blocks go from loose to tight: solution 8 at 5.0, 2048 at 0.1 and 0x8000 at
// 0.03 for both deviations. On controller type 1 the second and third both become solution 32 at
// 2.0, and the first stays. The names come from the string resources at the moment of the call, so
// a record made before those are ready has to be made again.
structProfileG2 CGPSConfig::NewRecord() {
  structProfileG2 p;
  static const UINT kDesc[3] = {26512, 26518, 26520};
  static const int kSolution[3] = {8, 2048, 0x8000};
  static const double kStdDev[3] = {5.0, 0.1, 0.03};
  for (int i = 0; i < 3; ++i) {
    SetText(p.Tol[i].Desc, CLoadStr(kDesc[i]).GetString());
    p.Tol[i].Solution = kSolution[i];
    p.Tol[i].StdDevHorz = p.Tol[i].StdDevVert = kStdDev[i];
  }
  CLindquayApp* app = GetLindquayApp();
  if (app && app->GetControllerType() == 1) {
    p.Port = 4;
    p.Baud = 4800;
    for (int i = 1; i < 3; ++i) {
      SetText(p.Tol[i].Desc, CLoadStr(26521).GetString());
      p.Tol[i].Solution = 32;
      p.Tol[i].StdDevHorz = p.Tol[i].StdDevVert = 2.0;
    }
  }
  return p;
}

// Resets the current record and the three slots but leaves the list alone. The record then no
// longer belongs to the entry its slot points at; StoreCurrentProfile's comparison of names is
// what keeps it from overwriting that entry when the names differ.
void CGPSConfig::SetDefaults() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_profile = NewRecord();
  }
  m_index[0] = m_index[1] = m_index[2] = 0;
  CLindquayApp* app = GetLindquayApp();
  if (app && app->GetControllerType() == 1) app->SetInstType(kModeRover);
  Changed();
}

void CGPSConfig::Trace(const CString& text) const {
  if (m_trace) m_trace(text);
  else std::fprintf(stderr, "%ls\n", text.GetString());
}

// Turns a mode into its place in m_index: demo 0, rover 1, reference 2, the order in which the
// GNSSProfile keys are read and written. Other modes give -1, which callers must test before
// indexing.
int CGPSConfig::ModeSlot(int mode) const {
  switch (mode) {
    case kModeDemo: return 0;
    case kModeRover: return 1;
    case kModeReference: return 2;
    default: return -1;
  }
}

// --- Reading ----------------------------------------------------------------------------------

void CGPSConfig::LoadProfiles(const CString& path) {
  // Whatever an earlier use left in the settings store is dropped first. When the file cannot be
  // opened the method ends before FreeProfiles, so the profiles already in memory survive.
  config_freeAll();
  config_setIniFileName(path);
  if (!config_openIniFile()) {
    config_freeAll();
    return;
  }
  config_loadAllGroups();
  CLindquayApp* app = GetLindquayApp();
  const int type = config_getItemIntValue(kInstrument, L"Type");
  if (type != 0 && app) app->SetInstType(static_cast<unsigned int>(type));
  FreeProfiles();
  SecretKeyTrouble refused = SecretKeyTrouble::None;
  if (config_loadGroupTest(kInstrument)) {
    // Groups are read as GNSS01, GNSS02 and so on, and the first one missing ends the list, so the
    // numbering must have no gaps. SaveProfiles keeps to this by numbering the entries afresh.
    for (int n = 1;; ++n) {
      CString group;
      group.Format(L"%ls%02d", L"GNSS", n);
      if (!config_loadGroupTest(group)) break;
      // ReadProfile collects here the secrets it could not open. It is emptied for each group,
      // which also brings it back to a known state after the move below.
      m_reading.clear();
      ReadProfile(group);
      AddProfile(m_profile.GNSSProfile, m_profile.GNSSMode);
      if (m_reading.empty()) continue;
      // Only the first trouble is remembered, so the user gets one message after the whole file is
      // read instead of one per profile.
      if (refused == SecretKeyTrouble::None) refused = SecretKeyTroubleKind();
      std::lock_guard<std::mutex> guard(m_lock);
      // Filed under the address of the record just added. The list holds its records by
      // unique_ptr, so the address stays the same while the list grows.
      m_unreadSecrets[m_profiles.back().get()] = std::move(m_reading);
    }
  }
  // The file holds these numbers counted from 1. A stored 3 becomes index 2, and a missing key or
  // a stored 0 becomes -1, meaning no profile. This replaces the slots that AddProfile set while
  // the groups were read.
  const wchar_t* const keys[3] = {L"GNSSProfileDem", L"GNSSProfileRov", L"GNSSProfileRef"};
  for (int i = 0; i < 3; ++i)
    m_index[i] = config_ItemValid(kInstrument, keys[i]) ? config_getItemIntValue(kInstrument, keys[i]) - 1 : -1;
  config_freeAll();
  if (refused != SecretKeyTrouble::None) TellKeyRefused(refused);
  // The profile of the program's instrument type is the current one from the start.
  if (app) {
    // The numbers from the file were not checked against the list when they were read, so the
    // range is tested here before the entry is used.
    const int slot = ModeSlot(static_cast<int>(app->GetInstType()));
    if (slot >= 0 && m_index[slot] >= 0 && m_index[slot] < GetProfileCount()) SelectProfile(m_index[slot]);
  }
}

void CGPSConfig::ReadProfile(const CString& group) {
  // Every group starts from a new record: a key missing here never inherits another profile's.
  structProfileG2 p = NewRecord();
  // A key with an empty value counts as missing, so the default stays and no complaint is traced.
  auto present = [&group](const wchar_t* key) {
    return config_ItemValid(group, key) && *config_getItemValue(group, key) != 0;
  };
  auto refuse = [&](const Key& k, const wchar_t* why) {
    CString text;
    text.Format(L"GNSS profile [%ls] %ls: %ls; the default is kept.", group.GetString(), k.name.GetString(), why);
    Trace(text);
  };
  // Reads one key's stored value (under the name `from`) into the key's field.
  auto read = [&](const Key& k, const wchar_t* from) {
    if (!present(from)) return false;
    const CString value = config_getItemValue(group, from);
    void* field = k.field(p, k.arg);
    switch (k.kind) {
      case KeyKind::Int: {
        long long v = 0;
        // The comma expression reports the reason and then yields false. Values outside 32 bits,
        // such as 2147483648, are refused rather than cut to fit.
        if (!ParseInt(value, v) || v < -2147483647LL - 1 || v > 2147483647LL) return refuse(k, L"not a number"), false;
        *static_cast<int*>(field) = static_cast<int>(v);
        return true;
      }
      case KeyKind::UShort: {
        long long v = 0;
        if (!ParseInt(value, v) || v < 0 || v > 65535) return refuse(k, L"not a port number 0-65535"), false;
        *static_cast<unsigned short*>(field) = static_cast<unsigned short>(v);
        return true;
      }
      case KeyKind::Double: {
        double v = 0;
        if (!ParseDouble(value, v)) return refuse(k, L"not a number"), false;
        *static_cast<double*>(field) = v;
        return true;
      }
      case KeyKind::Bool: {
        // True is whatever the settings reader takes for true, or any whole number other than 0,
        // such as -1 or 2. Anything else counts as false, so a flag is not refused.
        const int v = config_getItemBoolValue(group, from);
        long long n = 0;
        *static_cast<int*>(field) = v == 1 || (ParseInt(value, n) && n != 0) ? 1 : 0;
        return true;
      }
      case KeyKind::Wide: {
        // A text as long as the array is refused too, since the terminator needs a place. Refusing
        // keeps the default, where cutting would leave a wrong name or address that looks right.
        if (static_cast<std::size_t>(value.GetLength()) >= k.size) return refuse(k, L"too long"), false;
        CopyText(static_cast<wchar_t*>(field), k.size, value.GetString());
        return true;
      }
      case KeyKind::Ansi: {
        std::string bytes;
        if (!ToAnsi(value, bytes)) return refuse(k, L"a character outside Windows-1252"), false;
        if (bytes.size() >= k.size) return refuse(k, L"too long"), false;
        CopyText(static_cast<char*>(field), k.size, bytes.c_str());
        return true;
      }
      case KeyKind::WideSecret:
      case KeyKind::AnsiSecret: {
        std::string stored;
        if (!ToAnsi(value, stored)) stored = tw::WideToUtf8(value.GetString());  // a clear wide PIN
        std::string plain;
        // There are three outcomes: Failed keeps the stored form, Plain means the file held clear
        // text, and otherwise the opened secret is in plain.
        const SecretRead r = UnprotectSecret(stored, plain);
        if (r == SecretRead::Failed) {
          // Kept as stored: a key put right later opens it again.
          m_reading.emplace_back(k.name, stored);
          // Tells trouble with the key, which may be put right later, from a value that does not
          // open although the key itself is in order.
          if (SecretKeyTroubleKind() != SecretKeyTrouble::None) {
            CString why;
            why.Format(L"cannot be read now (%hs) and stays as stored", SecretKeyProblem().c_str());
            return refuse(k, why), false;
          }
          return refuse(k, L"cannot be decrypted and must be entered again (it stays as stored until then)"), false;
        }
        if (r == SecretRead::Plain) {
          // An older file's clear value, as the file holds it.
          if (k.kind == KeyKind::WideSecret) {
            if (static_cast<std::size_t>(value.GetLength()) >= k.size) return refuse(k, L"too long"), false;
            CopyText(static_cast<wchar_t*>(field), k.size, value.GetString());
            return true;
          }
          // Converted again from the file's value, because the stored text may be UTF-8 by now if
          // the first conversion failed, and a narrow field takes Windows-1252 only.
          if (!ToAnsi(value, plain)) return refuse(k, L"a character outside Windows-1252"), false;
        }
        if (k.kind == KeyKind::WideSecret) {
          // SaveProfiles protects wide secrets as UTF-8, so they are decoded the same way here,
          // and the length is judged in wide characters after decoding. Narrow secrets go through
          // as bytes.
          const std::wstring wide = tw::Utf8ToWide(plain);
          if (wide.size() >= k.size) return refuse(k, L"too long"), false;
          CopyText(static_cast<wchar_t*>(field), k.size, wide.c_str());
        } else {
          if (plain.size() >= k.size) return refuse(k, L"too long"), false;
          CopyText(static_cast<char*>(field), k.size, plain.c_str());
        }
        return true;
      }
    }
    return false;
  };

  // Decides which names the direct server's settings are read under. With this key the loop below
  // reads the Network keys; without it, or with an empty one, the loop passes over them and the
  // older names are read near the end.
  const bool hasNetworkNmea = present(L"NetworkNMEA");
  for (const Key& k : Keys()) {
    const CString& name = k.name;
    // Kept for the older keys below.
    if (name == L"GSMAPN" || name == L"GSMUsername" || name == L"GSMPassword") continue;
    if (!hasNetworkNmea && name.Left(7) == L"Network") continue;
    // Falls back to the older name when the present one gives nothing: Tolerance1ReferenceID loses
    // its last 11 characters and becomes Tolerance1RefID. A 0 under the older name is turned into
    // -1, while a 0 under the present name stays 0. The checks in GPSAveraging.cpp compare the
    // station only for ids of 0 and above.
    if (name.Left(9) == L"Tolerance" && name.Right(11) == L"ReferenceID") {
      if (!read(k, name)) {
        CString old = name.Left(name.GetLength() - 11) + L"RefID";
        int& id = *static_cast<int*>(k.field(p, k.arg));
        if (read(k, old) && id == 0) id = -1;
      }
      continue;
    }
    read(k, name);
  }
  // A 0 is replaced whether the key was missing or the file really held 0. The same goes for the
  // times below, which take the value a new tolerance block has.
  if (p.GNSSModel == 0) p.GNSSModel = 0x400001;
  for (auto& t : p.Tol)
    for (int n = 0; n < 5; ++n)
      if (t.PPTime[n] == 0) t.PPTime[n] = GnssToleranceBlock().PPTime[n];

  // The modem account: the older "Internet" keys first, the GSM keys when any of them is empty.
  const Key* apn = FindKey(L"GSMAPN");
  const Key* user = FindKey(L"GSMUsername");
  const Key* pass = FindKey(L"GSMPassword");
  // Taken before the older keys are read, so despite its name it holds the defaults of the three
  // account fields, which the loop above skipped.
  structProfileG2 internet = p;
  read(*apn, L"InternetAPN");
  read(*user, L"InternetUsername");
  read(*pass, L"InternetPassword");
  // The account is taken as a whole from one set of keys. If the older keys give an access point
  // and a user but no password, all three fields go back to their defaults and are read from the
  // GSM keys, so the two sets are never mixed.
  if (!p.GSMAPN[0] || !p.GSMUsername[0] || !p.GSMPassword[0]) {
    SetText(p.GSMAPN, internet.GSMAPN);
    SetText(p.GSMUsername, internet.GSMUsername);
    SetText(p.GSMPassword, internet.GSMPassword);
    read(*apn, L"GSMAPN");
    read(*user, L"GSMUsername");
    read(*pass, L"GSMPassword");
  }
  // Files without NetworkNMEA name the direct server's keys "GPRS…".
  if (!hasNetworkNmea) {
    // The older names fill the same fields, and errors are traced under the present name.
    // SaveProfiles writes only the names in Keys(), so a saved profile has the present ones.
    read(*FindKey(L"NetworkType"), L"GPRSNetwork");
    read(*FindKey(L"NetworkIPAddress"), L"GPRSIPAddress");
    read(*FindKey(L"NetworkPort"), L"GPRSPort");
    read(*FindKey(L"NetworkUsername"), L"GPRSID1");
    read(*FindKey(L"NetworkPassword"), L"GPRSID2");
  }
  // The record was put together in a local copy and is published in one step, so a thread copying
  // the current profile never sees it half read.
  std::lock_guard<std::mutex> guard(m_lock);
  m_profile = p;
}

// --- Writing ----------------------------------------------------------------------------------

void CGPSConfig::SaveProfiles() {
  // Must come first: the loop below writes the list, and edits made to the current record would
  // otherwise be missing from the file.
  StoreCurrentProfile();
  CLindquayApp* app = GetLindquayApp();
  if (m_profiles.empty()) {
    // The samples start from a new record made now: the one made with this object may predate
    // the program's texts (the tolerance names).
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_profile = NewRecord();
    }
    const bool builtIn = app && app->GetControllerType() == 1;
    AddProfile(L"Demo Sample", kModeDemo);
    AddProfile(builtIn ? L"Internal GPS" : L"Rover Sample", kModeRover);
    AddProfile(L"Reference Sample", kModeReference);
    // The program's own mode keeps its profile current.
    const int slot = app ? ModeSlot(static_cast<int>(app->GetInstType())) : -1;
    if (slot >= 0) SelectProfile(m_index[slot]);
  }
  if (app) config_setItemIntValue(kInstrument, L"Type", static_cast<int>(app->GetInstType()));
  // The counterpart of the reading side: index 0 is written as 1, and -1, no profile, as 0, which
  // reads back as -1.
  config_setItemIntValue(kInstrument, L"GNSSProfileDem", m_index[0] + 1);
  config_setItemIntValue(kInstrument, L"GNSSProfileRov", m_index[1] + 1);
  config_setItemIntValue(kInstrument, L"GNSSProfileRef", m_index[2] + 1);

  // Held until all profiles are written, so neither a record nor its unread secrets change
  // halfway. The lock is not recursive and Trace is called under it, so the function that receives
  // the trace must not call a method here that takes m_lock.
  std::lock_guard<std::mutex> guard(m_lock);
  for (std::size_t n = 0; n < m_profiles.size(); ++n) {
    CString group;
    group.Format(L"%ls%02d", L"GNSS", static_cast<int>(n + 1));
    structProfileG2& p = *m_profiles[n];
    UnreadSecrets* unread = nullptr;
    if (auto it = m_unreadSecrets.find(&p); it != m_unreadSecrets.end()) unread = &it->second;
    // The stored form of a secret that could not be read, taken out once a value replaces it.
    auto keptForm = [unread](const CString& key, bool replaced) {
      std::string kept;
      if (!unread) return kept;
      for (auto it = unread->begin(); it != unread->end(); ++it)
        if (it->first == key) {
          kept = it->second;
          // Erasing makes the iterator invalid, so the value is copied before it and the loop is
          // left right after it.
          if (replaced) unread->erase(it);
          break;
        }
      return kept;
    };
    for (const Key& k : Keys()) {
      void* field = k.field(p, k.arg);
      switch (k.kind) {
        case KeyKind::Int: config_setItemIntValue(group, k.name, *static_cast<int*>(field)); break;
        case KeyKind::UShort: config_setItemIntValue(group, k.name, *static_cast<unsigned short*>(field)); break;
        case KeyKind::Double: config_setItemDblValue(group, k.name, *static_cast<double*>(field)); break;
        case KeyKind::Bool: config_setItemBoolValue(group, k.name, *static_cast<int*>(field)); break;
        case KeyKind::Wide: config_setItemValue(group, k.name, static_cast<wchar_t*>(field)); break;
        case KeyKind::Ansi:
          config_setItemValue(group, k.name, tw::AnsiToWide(static_cast<char*>(field)).c_str());
          break;
        case KeyKind::WideSecret:
        case KeyKind::AnsiSecret: {
          const std::string plain = k.kind == KeyKind::WideSecret ? tw::WideToUtf8(static_cast<wchar_t*>(field))
                                                                  : std::string(static_cast<char*>(field));
          std::string stored;
          if (plain.empty()) {
            // An empty field means either that there is no secret or that it could not be opened
            // on reading. In the second case the stored form goes back unchanged, so saving while
            // the key is unavailable does not lose the password; in the first case this is empty.
            stored = keptForm(k.name, false);
          } else if (ProtectSecret(plain, stored)) {
            // The new value has replaced the unread one, so the old form is forgotten. Otherwise
            // clearing the field later would bring the old secret back into the file.
            keptForm(k.name, true);
          } else {
            // The clear text is not written when it cannot be protected. The form stored before
            // goes back if there is one, or else an empty value, and the trace says which.
            stored = keptForm(k.name, false);
            CString text;
            text.Format(L"GNSS profile [%ls] %ls: %hs; the value is not stored%ls.", group.GetString(),
                        k.name.GetString(), SecretKeyProblem().c_str(),
                        stored.empty() ? L"" : L" (the one stored before is kept)");
            Trace(text);
          }
          config_setItemValue(group, k.name, tw::AnsiToWide(stored).c_str());
          break;
        }
      }
    }
  }
}

// Matches exactly GNSS and two digits, in either case: GNSS07 and gnss07 belong to the profiles,
// GNSS7 does not.
bool CGPSConfig::IsProfileGroup(const CString& group) {
  return group.GetLength() == 6 && group.Left(4).CompareNoCase(L"GNSS") == 0 && iswdigit(group[4]) &&
         iswdigit(group[5]);
}

// Both callbacks hold this object's address, so it must live for as long as the app may read or
// write its settings.
void CGPSConfig::InstallSettings(CLindquayApp& app) {
  app.AddSettingsReader([this](const CString& path) { LoadProfiles(path); });
  app.AddSettingsWriter({IsProfileGroup, [this] { SaveProfiles(); }});
}

// --- The list ---------------------------------------------------------------------------------

void CGPSConfig::AddProfile(const CString& name, int mode) {
  {
    // The current record itself is renamed and given the mode, and a copy goes into the list. The
    // new profile therefore starts with the current settings and is the current one afterwards.
    std::lock_guard<std::mutex> guard(m_lock);
    SetText(m_profile.GNSSProfile, name.GetString());
    m_profile.GNSSMode = mode;
    m_profiles.push_back(std::make_unique<structProfileG2>(m_profile));
  }
  const int slot = ModeSlot(mode);
  if (slot >= 0) m_index[slot] = GetProfileCount() - 1;
  Changed();
}

// Replaces the current record without storing it, so edits worth keeping need StoreCurrentProfile
// first. An index outside the list leaves the record as it is, but the receiver row is still
// loaded again for it.
void CGPSConfig::SelectProfile(int index) {
  if (index >= 0 && index < GetProfileCount()) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_profile = *m_profiles[static_cast<std::size_t>(index)];
    }
    const int slot = ModeSlot(m_profile.GNSSMode);
    if (slot >= 0) m_index[slot] = index;
  }
  LoadReceiverModel();
}

void CGPSConfig::StoreCurrentProfile() {
  const int slot = ModeSlot(m_profile.GNSSMode);
  if (slot < 0) return;
  const int index = m_index[slot];
  if (index < 0 || index >= GetProfileCount()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  structProfileG2& entry = *m_profiles[static_cast<std::size_t>(index)];
  // The names must agree, because the slot may point at an entry the current record was not copied
  // from. Renaming only the current record therefore stops it from being stored.
  if (std::wcscmp(entry.GNSSProfile, m_profile.GNSSProfile) == 0) entry = m_profile;
}

// An index outside the list is ignored. If entry 1 goes, another mode's index 3 becomes 2, so it
// still means the same profile.
void CGPSConfig::DeleteProfile(int index) {
  if (index < 0 || index >= GetProfileCount()) return;
  int deletedSlot;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    deletedSlot = ModeSlot(m_profiles[static_cast<std::size_t>(index)]->GNSSMode);
    // Done while the record still exists: the map goes by address, and a record made later could
    // get the same address and inherit these secrets.
    m_unreadSecrets.erase(m_profiles[static_cast<std::size_t>(index)].get());
    m_profiles.erase(m_profiles.begin() + index);
  }
  // The other modes' indexes follow their entries; the deleted mode's is chosen again by the
  // instrument dialog.
  for (int s = 0; s < 3; ++s)
    if (s != deletedSlot && m_index[s] > index) --m_index[s];
}

// The two go together, since the map's keys are the addresses of the list's records. The current
// record and the slots are left as they are.
void CGPSConfig::FreeProfiles() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_profiles.clear();
  m_unreadSecrets.clear();
}

// Gives the cause and the remedy as separate texts, for both the message after loading and the
// check before new secrets are entered. Kinds without a case of their own get the general pair.
void CGPSConfig::KeyTroubleTexts(SecretKeyTrouble trouble, CString& why, CString& mend) {
  const CString path(tw::Utf8ToWide(SecretKeyPath()).c_str());
  switch (trouble) {
    case SecretKeyTrouble::OpenToOthers:
      why.Format(CLoadStr(26532).GetString(), path.GetString());
      mend.Format(CLoadStr(26535).GetString(), path.GetString());
      break;
    case SecretKeyTrouble::OtherOwner:
      why.Format(CLoadStr(26533).GetString(), path.GetString());
      mend = CLoadStr(26536);
      break;
    case SecretKeyTrouble::NoFolder:
      why = CLoadStr(26538);
      mend = CLoadStr(26539);
      break;
    case SecretKeyTrouble::NoLibrary:
      why = tw::Utf8ToWide(SecretKeyProblem()).c_str();
      mend = CLoadStr(26541);
      break;
    default:
      why.Format(CLoadStr(26534).GetString(), path.GetString());
      mend = CLoadStr(26537);
      break;
  }
}

void CGPSConfig::TellKeyRefused(SecretKeyTrouble trouble) const {
  CString why, mend, text;
  KeyTroubleTexts(trouble, why, mend);
  text.Format(CLoadStr(26531).GetString(), why.GetString());
  ShellShowMessage(CLoadStr(26530), text + L"\n" + mend);
}

bool CGPSConfig::CanStoreNewSecrets(CString& message) const {
  std::string stored;
  // Tries the very step SaveProfiles depends on with a throwaway value and drops the result. The
  // message is written only when that fails.
  if (ProtectSecret("-", stored)) return true;
  CString why, mend;
  KeyTroubleTexts(SecretKeyTroubleKind(), why, mend);
  message.Format(CLoadStr(26540).GetString(), why.GetString());
  message += L"\n" + mend;
  return false;
}

// Besides filling the list it makes the chosen profile current, so unsaved edits to the record are
// replaced. Each item carries its index in the full list, because its position in the box counts
// only profiles of this mode. When the mode has no profile, the slot and the record stay
// unchanged.
void CGPSConfig::FillProfileCombo(CComboBox* combo, int mode) {
  if (!combo) return;
  combo->ResetContent();
  for (int i = 0; i < GetProfileCount(); ++i)
    if (m_profiles[static_cast<std::size_t>(i)]->GNSSMode == mode)
      ComboAddItem(combo, m_profiles[static_cast<std::size_t>(i)]->GNSSProfile, static_cast<unsigned long>(i));
  const int slot = ModeSlot(mode);
  if (slot < 0 || combo->GetCount() == 0) return;
  ComboSelectByData(combo, static_cast<unsigned long>(m_index[slot]));
  // A mode whose profile is gone takes its first profile.
  if (combo->GetCurSel() < 0) combo->SetCurSel(0);
  const int index = static_cast<int>(ComboGetSelData(combo));
  m_index[slot] = index;
  SelectProfile(index);
}

int CGPSConfig::GetProfileCount() const { return static_cast<int>(m_profiles.size()); }

// Hands out a copy made under the lock, so the caller can use it while the list changes. When the
// index is out of range, out is left untouched.
bool CGPSConfig::GetProfile(int index, structProfileG2& out) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (index < 0 || index >= static_cast<int>(m_profiles.size())) return false;
  out = *m_profiles[static_cast<std::size_t>(index)];
  return true;
}

int CGPSConfig::GetCurrentIndex(int mode) const {
  const int slot = ModeSlot(mode);
  return slot < 0 ? -1 : m_index[slot];
}

// Only notes the index: it is not checked against the list, and the record is not loaded as
// SelectProfile does.
void CGPSConfig::SetCurrentIndex(int mode, int index) {
  const int slot = ModeSlot(mode);
  if (slot >= 0) m_index[slot] = index;
}

// The change runs while m_lock is held, so it must work on the record it is given and not call
// methods here that take the lock. Changed follows once the lock is free.
void CGPSConfig::Edit(const std::function<void(structProfileG2&)>& change) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    change(m_profile);
  }
  Changed();
}

structProfileG2 CGPSConfig::CopyCurrentProfile() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_profile;
}

// --- Tables -----------------------------------------------------------------------------------

uint32_t CGPSConfig::ModeMaskOf(const G2ReceiverModel& row) const {
  // Replaces the row's own mask instead of adding to it; 20 has the bits 16 and 4 set.
  if (m_nmeaForReference && GetMake(row.Code) == kMakeNmea) return 20;
  return row.ModeMask;
}

int CGPSConfig::IsMakeAvailable(int mode, uint32_t make) const {
  const uint32_t bits = static_cast<uint32_t>(mode);
  for (int i = 0; i < GetReceiverCount(); ++i) {
    const G2ReceiverModel* row = GetReceiverRow(i);
    // Every bit of the mode has to be in the mask. With mask 20, mode 4 passes, but 6 does not, as
    // 20 & 6 is only 4. A mode of 0 passes for every row.
    if ((ModeMaskOf(*row) & bits) == bits && GetMake(row->Code) == make) return 1;
  }
  return 0;
}

void CGPSConfig::FillModelCombo(CComboBox* combo, int mode, uint32_t make) {
  if (!combo) return;
  combo->ResetContent();
  const uint32_t bits = static_cast<uint32_t>(mode);
  for (int i = 0; i < GetReceiverCount(); ++i) {
    const G2ReceiverModel* row = GetReceiverRow(i);
    if ((ModeMaskOf(*row) & bits) == bits && GetMake(row->Code) == make) ComboAddItem(combo, row->Name, row->Code);
  }
  ComboSelectByData(combo, static_cast<uint32_t>(m_profile.GNSSModel));
  LoadReceiverModelRow(static_cast<uint32_t>(m_profile.GNSSModel));
}

// An unknown code leaves the row loaded before in place and reports no change.
void CGPSConfig::LoadReceiverModelRow(uint32_t code) {
  const G2ReceiverModel* row = FindReceiverRow(code);
  if (!row) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);  // the tolerance note reads the codes from any thread
    m_model = *row;
  }
  CLindquayApp* app = GetLindquayApp();
  // In debug view, NMEA receivers are offered for reference profiles for the rest of the run.
  if (GetMake(code) == kMakeNmea && app && app->GetViewDebug()) m_nmeaForReference = true;
  // Keeps the copied row in step with what ModeMaskOf answers for the same receiver.
  if (m_nmeaForReference && GetMake(code) == kMakeNmea) m_model.ModeMask = 20;
  Changed();
}

void CGPSConfig::LoadReceiverModel() { LoadReceiverModelRow(static_cast<uint32_t>(m_profile.GNSSModel)); }

const G2Antenna* CGPSConfig::FindAntenna() const {
  for (int i = 0; i < GetAntennaCount(); ++i)
    if (std::wcscmp(GetAntenna(i)->Name, m_profile.AntennaModel) == 0) return GetAntenna(i);
  return nullptr;
}

void CGPSConfig::ChooseAntenna(const G2Antenna& row) {
  Edit([&row](structProfileG2& p) {
    SetText(p.AntennaModel, row.Name);
    p.AntennaUserDefined = static_cast<int>(row.UserDefined);
    // A user-defined antenna has no offsets of its own to give, so those already in the profile,
    // and the measuring point's text, stay as they are.
    if (row.UserDefined) return;
    p.AntennaAPCL1 = row.L1Offset;
    p.AntennaARPVert = row.VerticalOffset;
    p.AntennaARPHorz = row.HorizontalOffset;
    SetText(p.AntennaDesc, row.MeasuringPoint);
  });
}

// Kind 0 is the height as measured, kind 2 the vertical height with the vertical offset added, and
// kind 1 that plus the L1 offset; other kinds give 0. The height is in metres and the offsets in
// millimetres. For a height of 2.0 with offsets of 1200 horizontal, 50 vertical and 80 L1, the
// root of 4 - 1.44 is 1.6, so kind 2 gives 1.65 and kind 1 gives 1.73.
double CGPSConfig::AntennaHeight(const structProfileG2& p, int kind) {
  const double h = p.AntennaHeight, r = p.AntennaARPHorz / 1000.0, v = p.AntennaARPVert / 1000.0,
               l1 = p.AntennaAPCL1 / 1000.0;
  if (kind == 0) return h;
  if (kind != 1 && kind != 2) return 0.0;
  const double square = h * h - r * r;
  // A slope shorter than the horizontal offset makes no triangle, and the root would not be a
  // number.
  if (square < 0) return 0.0;
  return std::sqrt(square) + v + (kind == 1 ? l1 : 0.0);
}

double CGPSConfig::GetAntennaHeight(int kind) const { return AntennaHeight(m_profile, kind); }

// --- Tolerance notes --------------------------------------------------------------------------

CString CGPSConfig::GetLastToleranceNote() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lastToleranceNote;
}

void CGPSConfig::SetLastToleranceNote(const CString& note) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lastToleranceNote = note;
}

// A built note is never empty, so after this WriteToleranceNote writes the next one even if it
// equals the last.
void CGPSConfig::ClearToleranceNotes() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lastToleranceNote.Empty();
}

// Some solutions have fixed codes, and 32 and 128 share one. Six others depend on the loaded
// receiver row: 512 takes SpecialCode[1] and 8192 takes FurtherCode[1]. An unknown solution gives
// an empty text. It takes m_lock for the row, so it must not be called with that lock held.
CString CGPSConfig::SolutionCodeText(int solution) const {
  static constexpr int kSpecial[3] = {1024, 512, 256};
  static constexpr int kFurther[3] = {0x4000, 8192, 4096};
  CString out;
  switch (solution) {
    case 8: return L"2";
    case 32:
    case 128: return L"6";
    case 64: return L"7";
    case 2048: return L"3";
    case 0x8000: return L"4";
    default: break;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  for (int i = 0; i < 3; ++i) {
    if (solution == kSpecial[i]) out.Format(L"%d", static_cast<int>(m_model.SpecialCode[i]));
    if (solution == kFurther[i]) out.Format(L"%d", static_cast<int>(m_model.FurtherCode[i]));
  }
  return out;
}

CString CGPSConfig::BuildToleranceNote() const {
  // Working on one copy keeps the note's values from a single state of the profile and leaves the
  // lock free for SolutionCodeText.
  structProfileG2 p = CopyCurrentProfile();
  // A tolerance number outside 0 to 2 falls back to the first block.
  const GnssToleranceBlock& t = p.Tol[p.Tolerance >= 0 && p.Tolerance < 3 ? p.Tolerance : 0];
  auto toJob = [this](double metres) { return m_lengthToJob ? m_lengthToJob(metres) : metres; };
  CString note;
  note.Format(L"GPS Tolerance: Sol=%s,Elev=%d,PDOP=%.1f,SVs=%d,RefID=%d,HRMS=%.3f,VRMS=%.3f,Obs=%d,Time=%d",
              SolutionCodeText(t.Solution).GetString(), t.SVMask, t.PDOP, t.SVs, t.ReferenceID, toJob(t.StdDevHorz),
              toJob(t.StdDevVert), t.Observations, t.Time);
  return note;
}

// Gives 1 only when a note was really written, and 0 when it equals the last one, when no writer
// is set or when the writer fails. The note is remembered only after success, so a failed one is
// tried again at the next call. A lock apart from m_lock is needed because reading and setting the
// last note take m_lock themselves.
int CGPSConfig::WriteToleranceNote() {
  CString note = BuildToleranceNote();
  // Held while writing, so two threads never write the same note twice.
  std::lock_guard<std::mutex> write(m_noteLock);
  if (note == GetLastToleranceNote()) return 0;
  if (!m_noteWriter || !m_noteWriter(note)) return 0;
  SetLastToleranceNote(note);
  return 1;
}

}  // namespace gnssui
