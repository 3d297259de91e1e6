#include "testing/acceptance/TotalStation.h"

#include <cmath>
#include <cstdio>

#include "testing/acceptance/Flows.h"

namespace tw::acceptance {

void WriteTotalStationProfile(const DeviceFolder& device) {
  device.Write(device.Programs() / "Tarnwell.ini",
               "[INSTRUMENT]\nType=2\nTotalStationProfile=1\n[TOTALSTATION01]\nProfile=Simulator\n"
               "Make&Model=65552\nPort=9\nBaud=115200\nParity=0\nDataBits=8\nStopBits=1\nTargetHeightIR=1.5\n"
               "EDMDistMin=0\nEDMDistMax=10000\nEDMDistStdDev=0.01\nPrismOffsetFS=0\nPrismOffsetBS=0\n"
               "PrismOffsetRL=0\nTargetHeightRL=0\nTargetHeightTemp=0\nToleranceHorzAngle=10\n"
               "ToleranceVertAngle=10\nToleranceDistance=0.05\n");
}

void Reduce(const Shot& s, double n0, double e0, double z0, double hi, double ht, double& n, double& e, double& z) {
  const double rad = 3.14159265358979323846 / 180.0;
  const double hd = s.sd * std::sin(s.zenith * rad);
  n = n0 + hd * std::cos(s.hz * rad);
  e = e0 + hd * std::sin(s.hz * rad);
  z = z0 + hi + s.sd * std::cos(s.zenith * rad) - ht;
}

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void ConnectInstrument(Driver& d, const std::wstring& job) {
  d.Tap(L"Instrument");
  d.WaitScreen(L"Instrument");
  d.Tap(L"Connect");
  d.WaitScreen(L"Electronic level");
  d.Tap(L"OK");
  d.WaitScreen(job);
}

void OpenSurveyScreen(Driver& d, const std::wstring& job) {
  d.Tap(L"Survey");
  d.WaitScreen(L"Varnel Layout - " + job);
  d.TapId(kDrawToolClose);
}

void MeasureAndStore(Driver& d, Instrument& instrument, const Shot& shot, const std::wstring& code) {
  instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
  d.TapId(kMeasureKey);
  d.WaitScreen(L"Store point");
  d.Fill(kPointCode, code);
  d.Tap(L"Store");
  d.WaitScreen(L"Varnel Layout - ");
}

}  // namespace tw::acceptance
