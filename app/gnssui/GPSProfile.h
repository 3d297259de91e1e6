#pragma once
// The GNSS profile: everything the program needs to work with one receiver set-up. Each field
// bears the name of its key in the program settings file. Texts are fixed, zero-terminated
// arrays (the receiver drivers format them as they stand); the array size counts the
// terminating zero, so a field of size N holds at most N - 1 characters. 8-bit texts are
// Windows-1252.

#include <cstddef>

namespace gnssui {

// GNSS modes (also the application's instrument type).
constexpr int kModeRover = 4;
constexpr int kModeReference = 16;
constexpr int kModeDemo = 32;

// One of the three tolerance modes of a profile.
struct GnssToleranceBlock {
  wchar_t Desc[200] = {};
  int RealTime = 1;
  int Observations = 5;
  int Solution = 8;
  int SVs = 5;
  int SVMask = 10;
  double PDOP = 4.0;
  int ReferenceID = -1;
  double StdDevHorz = 5.0;
  double StdDevVert = 5.0;
  int Time = 5;
  int PostProcess = 0;
  int PPUsage = 0;
  int PPTime[5] = {30, 25, 20, 15, 10};  // occupation by satellite count 4..8
};

struct structProfileG2 {
  wchar_t GNSSProfile[150] = {};
  int GNSSModel = 0x400001;
  int GNSSMode = 1;
  int GNSSPort = 0;
  int Port = 1;
  int Baud = 38400;
  int DataBits = 8;
  int StopBits = 1;
  int Parity = 0;
  int Flow = 0;
  wchar_t BluetoothName[100] = {};
  wchar_t BluetoothAddress[30] = {};
  wchar_t BluetoothPIN[30] = {};
  wchar_t BluetoothParameter[200] = {};
  wchar_t AntennaModel[100] = L"User Defined";
  int AntennaUserDefined = 0;  // not stored: 1 when the chosen row is the user-defined one
  double AntennaHeight = 0.0;  // metres, as measured to the measuring point
  wchar_t AntennaDesc[100] = {};
  double AntennaAPCL1 = 0.0;  // millimetres
  double AntennaARPHorz = 0.0;
  double AntennaARPVert = 0.0;
  wchar_t ReferenceDesc[100] = {};
  int ReferenceID = 1;
  double ReferenceLatitude = 0.0;
  double ReferenceLongitude = 0.0;
  double ReferenceHeight = 0.0;
  int CorrectionMode = 1;
  int CorrectionPort = 1;
  int CorrectionBaud = 38400;
  int CorrectionDataBits = 8;
  int CorrectionStopBits = 1;
  int CorrectionParity = 0;
  int CorrectionFlow = 0;
  // Not stored: the Bluetooth device of the correction link.
  wchar_t CorrectionBluetoothName[100] = {};
  wchar_t CorrectionBluetoothAddress[30] = {};
  wchar_t CorrectionBluetoothPIN[30] = {};
  wchar_t CorrectionBluetoothParameter[200] = {};
  int CorrectionMsg = 4;
  int CorrectionMsgRTCM = 1;
  int RadioModel = 1;
  int RadioChannel = 0;
  double RadioFrequency = 0.0;
  int RadioRate = 0;
  int RadioProtocol = 0;
  int RadioPower = 0;
  int MobileModel = 1;
  int MobileModelSubType = 0;
  int MobileMode = 1;
  char MobileDialNumber[32] = {};
  int MobileDialDelay = 1;
  int MobileDialRetry = 3;
  char MobileATInit[5][70] = {};
  char MobileATDial[70] = {};
  char MobileATHangup[70] = {};
  char MobileATEscape[70] = {};
  char GSMPIN[100] = {};
  int GSMDataRate = 0;
  int GSMProtocol = 0;
  int GSMElement = 0;
  int GSMBand = 0;
  char GSMAPN[50] = {};
  char GSMUsername[32] = {};
  char GSMPassword[32] = {};
  int InternetDataPort = 0;
  int InternetMode = 8;
  char NTRIPIPAddress[200] = {};
  unsigned short NTRIPPort = 0;
  char NTRIPUsername[32] = {};
  char NTRIPPassword[32] = {};
  char NTRIPCasterMountpoint[102] = {};
  int NTRIPCasterFormat = 0;
  int NTRIPCasterNMEA = 0;
  int NetworkType = 0;
  char NetworkIPAddress[32] = {};
  unsigned short NetworkPort = 0;
  char NetworkUsername[32] = {};
  char NetworkPassword[32] = {};
  int NetworkNMEA = 0;
  int OmniStarMode = 1;
  int Omnistar[10] = {};
  char RawLoggingFilename[80] = {};
  double RawLoggingRate = 10.0;
  int RawLoggingActive = 0;
  int Tolerance = 0;
  GnssToleranceBlock Tol[3];
  int AutoRecordMode = 1;
  double AutoRecordDistance = 5.0;
  int AutoRecordTime = 5;
};

// Copies src into a fixed text field, cut to its width; always terminated.
void CopyText(wchar_t* dest, std::size_t size, const wchar_t* src);
void CopyText(char* dest, std::size_t size, const char* src);
template <std::size_t N>
void SetText(wchar_t (&dest)[N], const wchar_t* src) {
  CopyText(dest, N, src);
}
template <std::size_t N>
void SetText(char (&dest)[N], const char* src) {
  CopyText(dest, N, src);
}

}  // namespace gnssui
