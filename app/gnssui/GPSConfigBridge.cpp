#include "app/gnssui/GPSConfigBridge.h"

#include "app/gnss/GnssProfile.h"
#include "platform/system/TextCodec.h"

namespace gnssui {
namespace {
CString Ansi(const char* text) { return CString(tw::AnsiToWide(text).c_str()); }
}  // namespace

void CopyToReceiverConfig(const structProfileG2& p, const G2ReceiverModel& model, ::CGPSConfig& out) {
  ::structProfileG2& r = out.Profile();
  r.GNSSModel = p.GNSSModel;
  r.GNSSMode = p.GNSSMode;
  r.GNSSPort = p.GNSSPort;
  r.Port = p.Port;
  r.Baud = p.Baud;
  r.DataBits = p.DataBits;
  // The port takes 0 for one stop bit and 2 for two.
  r.StopBits = p.StopBits == 2 ? 2 : 0;
  r.Parity = p.Parity;
  r.BluetoothName = p.BluetoothName;
  r.BluetoothAddress = p.BluetoothAddress;
  r.BluetoothPIN = p.BluetoothPIN;
  r.AntennaModel = p.AntennaModel;
  r.AntennaHeight = p.AntennaHeight;
  r.AntennaARPHorz = p.AntennaARPHorz;
  r.AntennaARPVert = p.AntennaARPVert;
  r.AntennaAPCL1 = p.AntennaAPCL1;
  r.ReferenceID = p.ReferenceID;
  r.ReferenceLatitude = p.ReferenceLatitude;
  r.ReferenceLongitude = p.ReferenceLongitude;
  r.ReferenceHeight = p.ReferenceHeight;
  r.CorrectionMode = p.CorrectionMode;
  r.CorrectionPort = p.CorrectionPort;
  r.CorrectionBaud = p.CorrectionBaud;
  r.CorrectionDataBits = p.CorrectionDataBits;
  r.CorrectionStopBits = p.CorrectionStopBits;
  r.CorrectionParity = p.CorrectionParity;
  r.CorrectionFlow = p.CorrectionFlow;
  r.CorrectionMsg = p.CorrectionMsg;
  r.CorrectionMsgRTCM = p.CorrectionMsgRTCM;
  r.RadioModel = p.RadioModel;
  r.RadioChannel = p.RadioChannel;
  r.RadioFrequency = p.RadioFrequency;
  r.RadioRate = p.RadioRate;
  r.RadioProtocol = p.RadioProtocol;
  r.MobileMode = p.MobileMode;
  r.MobileModelSubType = p.MobileModelSubType;
  r.MobileDialNumber = Ansi(p.MobileDialNumber);
  r.GSMPIN = Ansi(p.GSMPIN);
  r.GSMBand = p.GSMBand;
  r.GSMAPN = Ansi(p.GSMAPN);
  r.GSMUsername = Ansi(p.GSMUsername);
  r.GSMPassword = Ansi(p.GSMPassword);
  r.GSMDataRate = p.GSMDataRate;
  r.GSMProtocol = p.GSMProtocol;
  r.GSMElement = p.GSMElement;
  r.InternetDataPort = p.InternetDataPort;
  r.InternetMode = p.InternetMode;
  r.NTRIPIPAddress = Ansi(p.NTRIPIPAddress);
  r.NTRIPPort = p.NTRIPPort;
  r.NTRIPUsername = Ansi(p.NTRIPUsername);
  r.NTRIPPassword = Ansi(p.NTRIPPassword);
  r.NTRIPCasterMountpoint = Ansi(p.NTRIPCasterMountpoint);
  r.NTRIPCasterFormat = p.NTRIPCasterFormat;
  r.NTRIPCasterNMEA = p.NTRIPCasterNMEA;
  r.NetworkType = p.NetworkType;
  r.NetworkIPAddress = Ansi(p.NetworkIPAddress);
  r.NetworkPort = p.NetworkPort;
  r.NetworkUsername = Ansi(p.NetworkUsername);
  r.NetworkPassword = Ansi(p.NetworkPassword);
  r.NetworkNMEA = p.NetworkNMEA;
  r.OmniStarMode = p.OmniStarMode;
  r.RawLoggingActive = p.RawLoggingActive;
  r.Tolerance = p.Tolerance;
  for (int i = 0; i < 3; ++i) {
    r.ToleranceSolution[i] = p.Tol[i].Solution;
    r.ToleranceSVMask[i] = p.Tol[i].SVMask;
    r.ToleranceReferenceID[i] = p.Tol[i].ReferenceID;
  }

  ::G2ReceiverModel& m = out.Model();
  m.Code = static_cast<int>(model.Code ? model.Code : static_cast<uint32_t>(p.GNSSModel));
  m.PreferredBaud = static_cast<int>(model.PreferredBaud());
  m.RawLogging = static_cast<int>(model.RawLoggingCapability());
  m.Terminal = static_cast<int>(model.TerminalCapability());
  for (int i = 0; i < 3; ++i) {
    m.PowerLabel[i] = model.BatteryLabel[i] ? model.BatteryLabel[i] : L"";
    // The record names solution types 256, 512, 1024, 4096, 8192, 0x4000 in that order; the
    // row lists 1024, 512, 256 and 0x4000, 8192, 4096.
    m.ServiceName[2 - i] = model.SpecialLabel[i] ? model.SpecialLabel[i] : L"";
    m.ServiceName[5 - i] = model.FurtherLabel[i] ? model.FurtherLabel[i] : L"";
  }
  for (int i = 0; i < 10; ++i) {
    m.InfoLabel[i] = model.VersionLabel[i] ? model.VersionLabel[i] : L"";
    m.OptionLabel[i] = model.OptionLabel[i] ? model.OptionLabel[i] : L"";
  }
  m.CorrectionModes = static_cast<int>(model.CorrectionModes);
}

void StoreFoundBaud(CGPSConfig& config, int baud) {
  if (baud <= 1) return;  // 0 and 1 ask for a search; a search never finds them
  config.Edit([baud](structProfileG2& p) { p.Baud = baud; });
  config.SaveSettings();
}

void StoreBluetoothDevice(CGPSConfig& config, const CString& name, const CString& address, const CString& pin) {
  config.Edit([&](structProfileG2& p) {
    SetText(p.BluetoothName, name.GetString());
    SetText(p.BluetoothAddress, address.GetString());
    SetText(p.BluetoothPIN, pin.GetString());
    SetText(p.BluetoothParameter, L"");
  });
  config.SaveSettings();
}

void StoreCorrectionPort(CGPSConfig& config, int baud, int flow) {
  config.Edit([baud, flow](structProfileG2& p) {
    p.CorrectionBaud = baud;
    p.CorrectionFlow = flow;
  });
  config.SaveSettings();
}

int ExchangeLBandRecord(CGPSConfig& config, ::CGPSConfig& receiver, int request, G2RadioInfo* record,
                        const std::function<int(int, G2RadioInfo*)>& startLBand) {
  ::structProfileG2& r = receiver.Profile();
  if (request == 4) {
    const structProfileG2 p = config.CopyCurrentProfile();
    r.RadioChannel = p.RadioChannel;
    r.RadioProtocol = p.RadioProtocol;
    r.RadioFrequency = p.RadioFrequency;
  }
  const int result = startLBand(request, record);
  if (request == 3 && result == 1) {
    const int satellite = r.RadioProtocol;
    const double megahertz = r.RadioFrequency;
    config.Edit([&](structProfileG2& q) {
      q.RadioProtocol = satellite;
      q.RadioFrequency = megahertz;
    });
  }
  return result == 1 ? 1 : 0;
}

}  // namespace gnssui
