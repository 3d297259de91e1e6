#pragma once
// The GNSS profile (one per receiver set-up; its fields bear the names of their settings keys),
// the row of the receiver-model table for the current receiver, and the configuration object
// that holds the current ones. The receiver drivers read them through pointers; the
// configuration pages and the profile store fill them.

#include "platform/framework/values/CString.h"

struct structProfileG2 {
  int GNSSModel = 0x400001;  // make bits in the high 16 bits, model bits in the low 16
  int GNSSMode = 4;          // 4 rover, 16 reference, 32 demo
  int GNSSPort = 1;
  int Port = 1;  // -1 = Bluetooth
  int Baud = 0;  // 0 automatic, 1 automatic then the model's preferred rate, else fixed
  int DataBits = 8;
  int StopBits = 0;  // as the port takes it: 0 one, 1 one and a half, 2 two
  int Parity = 0;
  CString BluetoothName, BluetoothAddress, BluetoothPIN;
  int BluetoothParameter = 0;
  CString AntennaModel;
  double AntennaHeight = 0.0;   // metres
  double AntennaARPHorz = 0.0;  // millimetres
  double AntennaARPVert = 0.0;
  double AntennaAPCL1 = 0.0;
  int ReferenceID = -1;
  double ReferenceLatitude = 0.0, ReferenceLongitude = 0.0, ReferenceHeight = 0.0;
  int CorrectionMode = 1;
  int CorrectionPort = 0, CorrectionBaud = 0, CorrectionDataBits = 8, CorrectionStopBits = 0, CorrectionParity = 0,
      CorrectionFlow = 0;
  int CorrectionMsg = 0;
  int CorrectionMsgRTCM = 1;
  int RadioModel = 0, RadioChannel = 0;
  double RadioFrequency = 0.0;
  int RadioRate = 0, RadioProtocol = 0;
  int MobileMode = 0, MobileModelSubType = 0;
  CString MobileDialNumber;
  CString GSMPIN;
  int GSMBand = 0;
  CString GSMAPN, GSMUsername, GSMPassword;
  int GSMDataRate = 0, GSMProtocol = 0, GSMElement = 0;
  int InternetDataPort = 0;
  int InternetMode = 8;    // 4 direct TCP server, 8 NTRIP caster
  CString NTRIPIPAddress;  // at most 200 bytes
  int NTRIPPort = 2101;
  CString NTRIPUsername, NTRIPPassword;  // at most 32 bytes each
  CString NTRIPCasterMountpoint;
  int NTRIPCasterFormat = 0;
  int NTRIPCasterNMEA = 0;
  int NetworkType = 0;
  CString NetworkIPAddress;  // at most 32 bytes
  int NetworkPort = 0;
  CString NetworkUsername, NetworkPassword;
  int NetworkNMEA = 0;
  int OmniStarMode = 0;
  int RawLoggingActive = 0;
  int Tolerance = 0;
  int ToleranceSolution[3] = {0x8000, 0x8000 | 2048, 0x8000 | 2048 | 32};
  int ToleranceSVMask[3] = {10, 10, 10};
  int ToleranceReferenceID[3] = {-1, -1, -1};

  // Widths of the texts the drivers send (bytes, without the terminating zero).
  static constexpr int kMountpointWidth = 64;
  static constexpr int kNtripAddressWidth = 200;
  static constexpr int kNtripCredentialWidth = 32;
};

struct G2ReceiverModel {
  int Code = 0x400001;
  int PreferredBaud = 0;
  int RawLogging = 0;
  int Terminal = 0;
  CString ServiceName[6];
  int ServiceCode[6] = {256, 512, 1024, 4096, 8192, 0x4000};
  CString PowerLabel[3], InfoLabel[10], OptionLabel[10];
  int CorrectionModes = 1;
  int ModemSet = 0;
};

// The tolerance record of the current set, as the GNSS manager reads it.
struct G2Tolerance {
  CString Name;
  int Solution = 0x8000;
  int ReferenceID = -1;
};

class CGPSConfig {
 public:
  virtual ~CGPSConfig() = default;

  structProfileG2& Profile() { return m_profile; }
  G2ReceiverModel& Model() { return m_model; }
  static int GetMake(int code) { return code & static_cast<int>(0xFFFF0000u); }
  // The receiver-model row of the current profile; the window-free part keeps the row it has
  // and only takes over the profile's code.
  virtual void LoadReceiverModel() { m_model.Code = m_profile.GNSSModel; }
  // Kind 0: the measured height; 1: vertical height to the L1 phase centre; 2: to the antenna
  // reference point. Metres.
  double GetAntennaHeight(int kind) const;
  G2Tolerance GetTolerance() const;
  // The tolerance notes the raw writer compares against; cleared at every connect.
  void ClearToleranceNotes() {
    m_toleranceNote[0].Empty();
    m_toleranceNote[1].Empty();
  }

 private:
  structProfileG2 m_profile;
  G2ReceiverModel m_model;
  CString m_toleranceNote[2];
};
