#pragma once
// The receiver table (one row per receiver model the program can configure) and the antenna
// table (one row per antenna with its offsets and calibration record). Both are constant
// data; the rows are copied, never written. Where a cell lets the configuration pages offer a
// choice, an empty text or a zero mask offers nothing.

#include <cstdint>

namespace gnssui {

struct G2ReceiverModel {
  uint32_t Code = 0;                  // make in the high 16 bits, model in the low 16
  const wchar_t* Name = L"";          // shown in the model list
  uint32_t ModeMask = 0;              // GNSS modes the model may be used in (4 or 20)
  uint32_t Flag = 0;                  // 1: the receiver has a terminal the surveyor may type into
  const char* PortAvailability = "";  // "1" per receiver port kind that may be chosen
  uint32_t WorkingBaud = 0;           // rate after the automatic baud search (profile Baud 1)
  const wchar_t* PortLabel[10] = {};
  const wchar_t* BatteryLabel[3] = {};
  const wchar_t* VersionLabel[10] = {};
  const wchar_t* OptionLabel[10] = {};
  uint32_t CorrectionModes = 0;
  uint32_t CorrectionPortMask[5] = {};
  const char* CorrectionBaud = "";  // "1" per baud position (0 automatic, 1.. the fixed rates)
  uint32_t CorrectionParity = 0, CorrectionDataBits = 0, CorrectionStopBits = 0;
  const char* CorrectionLinks = "";  // "1" per CorrectionFlow index 0..7
  uint32_t MessageFormats = 0;       // 1 RTCM 2, 2 RTCM 3, 4 CMR, 8 CMR+, 16.. proprietary
  uint32_t Rtcm2Types = 0;           // 1 RTK, 2 DGPS, 4 both
  uint32_t RadioModels = 0;
  uint32_t RadioModelsRestricted = 0;
  uint32_t ModemKinds = 0;
  uint32_t MobileModes = 0;
  uint32_t ModemOptions = 0;  // 4 PIN, 8 data rate, 16 element, 32 protocol, 64 band, 256 retries, 512 models
  const char* OptionList = "";
  uint32_t InternetModes = 0;
  uint32_t InternetDataPort = 0;
  uint32_t LBandFlags = 0;
  const wchar_t* SpecialLabel[3] = {};  // solution types 1024, 512, 256
  uint32_t SpecialCode[3] = {};
  const wchar_t* FurtherLabel[3] = {};  // solution types 0x4000, 8192, 4096
  uint32_t FurtherCode[3] = {};
  uint32_t PostProcessing = 0;
  uint32_t LogNameLength = 0;
  const char* LogIntervals = "";
  uint32_t FileList = 0, DeleteAllFiles = 0, DeleteOneFile = 0, ReportsLogFile = 0, PointAnnotations = 0;
  uint32_t SolutionTypes = 0;
  uint32_t ElevationMask = 0;
  uint32_t ReferenceIds = 0;
  uint32_t LastFlag = 0;

  // The names the receiver interface reads the row by.
  uint32_t PreferredBaud() const { return WorkingBaud; }
  uint32_t RawLoggingCapability() const { return PostProcessing; }
  uint32_t TerminalCapability() const { return Flag; }
};

struct G2Antenna {
  uint32_t UserDefined = 0;
  uint32_t Make = 0;
  const wchar_t* Name = L"";
  double L1Offset = 0.0;  // mm above the antenna reference point
  double L2Offset = 0.0;
  const wchar_t* MeasuringPoint = L"";
  double VerticalOffset = 0.0;    // mm from the measuring point up to the reference point
  double HorizontalOffset = 0.0;  // mm, the radius for slant heights
  const wchar_t* NgsRecord = L"";
};

// The tables, in row order.
int GetReceiverCount();
const G2ReceiverModel* GetReceiverRow(int index);
const G2ReceiverModel* FindReceiverRow(uint32_t code);
int GetAntennaCount();
const G2Antenna* GetAntenna(int index);

// The make of a model code (the low 16 bits cleared).
inline uint32_t GetMake(uint32_t code) { return code & 0xFFFF0000u; }
// 1 when pos lies inside text and the character there is '1'.
int IsCharSet(const char* text, int pos);
// 2 << index for 0..9, else 1.
int SolutionBitOfIndex(int index);

}  // namespace gnssui
