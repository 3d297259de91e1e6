#pragma once
// The driver of host units built around the board that speaks the data-collector packets
// (TrimblePacket.h): the A20 (every board packet inside a '^' device packet of code 11, its power,
// radio, modem, caster and base set-up through further '^' codes), the nV3 (board packets on the
// port, '$' modem packets switch the unit's data path, corrections from the controller's client)
// and the V30 (board packets on the port; the unit's own "$$" frames, exchanged with the port in
// its '$' framing, read mode 512, for status, link, radio, GSM and caster settings).
//
// Outputs nest: StopOutput and StartOutput count in m_OutputHold and only the outermost start
// sends the output records. The "$$" exchanges switch the port's framing back to STX/ETX on every
// path (one scope guard). Credentials go out only without control characters (and the caster's
// user without ':', which would shift its "user:password" pair); every form of a secret sent
// (plain, Base64, cut to its field) is registered with the port's trace mask first. Mount points
// pass the base's check before they reach the unit.
//
// The correction age is 0 with every position: the board's record set carries no age, and the
// board leaves RTK by itself when corrections stop.
//
// Threads: the operations run on the calling thread; ParseData, the report assembler and the V30
// status are the monitor thread's (the status is read by SetV30Config under m_statusLock; the
// port index is atomic). Record changes from senders are posted (RecordEdits).

#include <atomic>
#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/RecordEdits.h"
#include "app/gnss/drivers/TrimblePacket.h"

class G2TBD900 : public G2Base {
 public:
  struct V30Status {
    char SerialText[8] = {};
    int Year = 0, Month = 0, Day = 0;
    unsigned char Version2 = 0, Version1 = 0, BatteryVolts = 0, BatteryPercent = 0, ModuleType = 0, ModuleVersion = 0,
                  Mode = 0, Link = 0, Channel = 0, Power = 0, RadioSetting = 0, Unused = 0;
  };
  enum Unit { kOther = 0, kA20 = 1, kNV3 = 2, kV30 = 3 };

  G2TBD900(CGPSConfig* config, CGPSSerial* port);
  ~G2TBD900() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override { return 1; }
  int RequestSatelliteInfo() override { return 1; }
  int OnSkyPlotOpened() override { return 1; }
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int, int) override { return 1; }
  int HasLinkPage() override { return 1; }
  int RequestSourcetable(int answer) override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int RequestBasePosition() override;
  // The reference position the A20 reports (degrees, metres); 1 read.
  int RequestBasePosition(double* latitude, double* longitude, double* height);
  int GetCapabilities() override { return 96; }
  int ParseData(const char* bytes, int length) override;
  int ParseV30Reply(const unsigned char* bytes, int length);

  // A board packet into buffer; length 0 with an output type other than 0xFF makes the data the
  // output-on record of that GSOF type. 0 when the data exceed 255 bytes.
  int BuildPacket(unsigned char* buffer, int type, const unsigned char* data, int length, int withHeader,
                  int outputType);
  // 0 accepted, 1 refused (also data over 255 bytes), 2 no reply.
  int SendPacket(int type, const unsigned char* data, int length, int withHeader, int outputType, int timeout);
  int SendAppFile(const unsigned char* records, int length) { return SendPacket(100, records, length, 1, 0xFF, -1); }
  static int FrameV30(unsigned char* buffer, int n);
  static int GetIpOctet(const char* address, int index);
  int QueryV30Status();
  int SetV30Caster();
  int SetV30GprsLogin();
  int SetV30Config(const V30Status& status);
  V30Status GetV30Status();
  Unit UnitKind() const;

  std::atomic<int> m_PortIndex{0};
  int m_V30Port = 1;
  int m_OutputHold = 0;
  // Waits of the units (tests shorten them).
  DWORD m_v30ConfigWaitMs = 8000;
  DWORD m_signalWaitMs = 1000;

 private:
  int SendV30(const unsigned char* frame, int n);
  int Caret(int code, const std::string& payload, std::string* reply = nullptr);
  int StartLinkA20(int kind, G2RadioInfo* record, double latitude, double longitude, double height, int stationId);
  int StartLinkNV3();
  int StartLinkV30(int kind, G2RadioInfo* record, double latitude, double longitude, double height, int stationId);
  bool FetchSourcetable();
  // A credential for the unit: no control character (nor the characters given); registered with
  // the trace mask. False (m_LastError says which setting) when refused.
  bool CheckSecret(const char* setting, const std::string& value, const char* refused, bool secret);
  int CurrentMask() const;

  gnss::board::GsofAssembler m_Gsof;
  std::mutex m_statusLock;
  V30Status m_V30Status;
  std::atomic<bool> m_v30Framing{false};
  gnss::RecordEdits m_edits;
  friend class V30Exchange;
};
