#pragma once
// The modem and caster accounts the link tests of the receivers' own modems use: a GSM account
// behind a PIN and a caster account.

#include "app/gnss/GnssProfile.h"

namespace tw::testing {

inline void SetModemAccounts(structProfileG2& p) {
  p.CorrectionMode = 8;
  p.MobileMode = 8;
  p.GSMPIN = L"4711";
  p.GSMAPN = L"internet";
  p.GSMUsername = L"gsmuser";
  p.GSMPassword = L"Gsm-Secret3";
  p.NTRIPIPAddress = L"10.0.0.1";
  p.NTRIPPort = 2101;
  p.NTRIPUsername = L"casteruser";
  p.NTRIPPassword = L"Ntrip-Secret4";
}

}  // namespace tw::testing
