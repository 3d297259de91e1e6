// The driver of "$PLEIQ"/"$PLEIS" receivers against its simulator script over a
// pseudo-terminal (connect, polls, link set-ups, sourcetable, directory pages, files) and its
// reply table on the parser alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/gnss/G2.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Leica.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/LeicaScript.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/ModemAccounts.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/TraceFolder.h"
#include "testing/gnss/WaitFor.h"

namespace {

using tw::testing::LeicaReply;
using tw::testing::LeicaScript;
using tw::testing::WaitFor;
using Lines = std::vector<std::string>;

// Fixture of the link tests. The base brings the pieces the tests use: `script` plays the
// receiver, `port` carries the bytes, and `config`, `host` and `clock` stand around the driver. A
// test fills the profile first, then connects with ConnectVariant, drops the set-up sentences with
// Take(), and compares what a driver call sends through TakeSettings.
class LeicaLink : public tw::testing::ReceiverLink<G2Leica, LeicaScript> {
 protected:
  LeicaLink() : ReceiverLink(71, 0x100002) {}
  // Builds a new driver for the chosen receiver family and starts it. The flags and timings are
  // set before StartTask so that the set-up already runs with them. The result is that of
  // StartTask, where 1 is success.
  int ConnectVariant(int sr500 = 0, int gps900 = 0) {
    driver.make(&config, &port, sr500, gps900);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    // The sourcetable test counts on this value: its 25 detail requests take two pauses, so at
    // least 400 ms.
    driver->m_sourcetablePauseMs = 200;
    return driver->StartTask(1);
  }
  // The sentences sent since the last call, the queue's polls left out.
  Lines TakeSettings() {
    Lines out;
    // The queue sends its two polls at its own pace, so their number between two calls varies and
    // would upset exact comparisons. The match is on the whole sentence: other queries, such as
    // "$PLEIQ,MSG,0,200,0", stay in the result.
    for (const auto& s : Take())
      if (s != "$PLEIQ,TPV,0,200,0" && s != "$PLEIQ,RTD,0,200") out.push_back(s);
    return out;
  }
  // Reads the record through GetLatestData, as a caller of the driver does, while the parser test
  // looks into m_WorkingData. The result is a snapshot: call it again to see what later replies
  // changed.
  G2Data Latest() {
    G2Data d;
    driver->GetLatestData(d);
    return d;
  }
};

// Compares the start of the sent sentences with the full set-up in its order, then waits for the
// queue to fill the record, and last checks the queries that are made on request.
TEST_F(LeicaLink, ConnectSendsTheSetUpAndPollsThePosition) {
  ASSERT_EQ(ConnectVariant(), 1);
  const Lines want = {"$PLEIQ,BAT,0,200",
                      "$PLEIS,STP,0,0",
                      "$PLEIS,CNF,Lindquai",
                      "$PLEIS,PUR,4",
                      "$PLEIS,CFG,16,0",
                      "$PLEIS,ANT,0,AT502 Tripod,0,0,0,0,0,0,0,0,0",
                      "$PLEIS,ANT,0,Leica,Leica,0,0,0,0,0,0,0,0",
                      "$PLEIS,AHT,0,0,0",
                      "$PLEIS,AHT,2,0,0",
                      "$PLEIS,CUT,10",
                      "$PLEIQ,INF,0,200,0,5",
                      "$PLEIQ,INF,0,200,2,5",
                      "$PLEIQ,INF,0,200,2,12",
                      "$PLEIQ,BAT,0,200",
                      "$PLEIS,CFG,64,1",
                      "$PLEIS,RTK,2",
                      "$PLEIS,POE,RTK,0,0"};
  // More sentences than the set-up may have gone out by now, so only the beginning is compared.
  // The size check has to be an ASSERT, because the iterator range below would run past the end of
  // a shorter list.
  const Lines got = TakeSettings();
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(Lines(got.begin(), got.begin() + static_cast<long>(want.size())), want);
  // The mask the driver remembers is the one of the "$PLEIS,CUT,10" sentence above.
  EXPECT_EQ(driver->m_ElevationMask, 10);
  EXPECT_EQ(driver->SupportsGlonass(), 1);
  // The queue polls the position and the correction status.
  ASSERT_TRUE(WaitFor([&] { return Latest().Position.SolutionType == gnss::kSolRtkFixed; }));
  // One snapshot, taken after the wait, serves the position, satellite and hardware checks that
  // follow. The latitude is 47 degrees 30.5 minutes south: 47 + 30.5 / 60 = 47.50833, with a minus
  // sign.
  const G2Data d = Latest();
  EXPECT_NEAR(d.Position.Latitude, -47.5083333333, 1e-9);
  EXPECT_NEAR(d.Position.Longitude, 8.5, 1e-9);
  // The record holds metres per second: 10 knots are 10 * 1852 / 3600, about 5.14.
  EXPECT_NEAR(d.Position.Speed, 10.0 * 1852.0 / 3600.0, 1e-9);
  EXPECT_NEAR(d.Satellites.PDOP, 1.5, 1e-9);
  EXPECT_EQ(d.Satellites.SatellitesUsed, 11);
  EXPECT_EQ(d.Position.Time, gnss::UtcFromFields(2024, 7, 5, 10, 15, 30));
  EXPECT_EQ(d.Hardware.InfoText[0], L"GX1230");
  EXPECT_EQ(d.Hardware.InfoText[2], L"5.03");
  EXPECT_EQ(d.Hardware.PowerText[0], L"70%");
  EXPECT_EQ(d.Hardware.PowerText[1], L"None");
  EXPECT_EQ(d.Hardware.PowerText[2], L"Error");
  // The correction status has a poll of its own, so a fixed solution does not show that its reply
  // has arrived. Hence a second wait.
  ASSERT_TRUE(WaitFor([&] { return Latest().Correction.Format == L"Leica"; }));
  EXPECT_NEAR(Latest().Correction.Age, 1.5, 1e-9);
  EXPECT_EQ(Latest().Correction.LinkQuality, 87);
  // Hardware, correction, satellite and memory queries.
  EXPECT_EQ(driver->RequestCorrectionInfo(), 1);
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  EXPECT_EQ(driver->RequestMemoryInfo(), 1);
  // The requests above return after their replies have been parsed, so this snapshot needs no
  // wait.
  const G2Data q = Latest();
  EXPECT_NEAR(q.Correction.RefLongitude, -11.5, 1e-9);
  EXPECT_EQ(q.Correction.LinkStatus, L"Connected to the Internet");
  ASSERT_EQ(q.Satellites.GetCount(), 3);
  EXPECT_EQ(q.Files.MemoryTotal, 2000000);
  EXPECT_EQ(q.Files.MemoryFree, 1500000);
  // The correction request sends two sentences, RTP and MSG, the satellite request one, SVP, and
  // the memory request two, MEM and MST.
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIQ,RTP,0,200,0", "$PLEIQ,MSG,0,200,0", "$PLEIQ,SVP,0,200,0", "$PLEIQ,MEM,0,200",
                                   "$PLEIQ,MST,0,200"}));
  EXPECT_EQ(driver->StopOutput(), 1);
  EXPECT_EQ(driver->PowerOff(), 1);
}

// Covers two departures from the usual set-up: a configuration set the receiver does not accept,
// and the receiver family that is told its port by number.
TEST_F(LeicaLink, ConfigurationSetFallbackAndTheSr500Variant) {
  script.Refuse("$PLEIS,CNF,Lindquai");
  config.Profile().GNSSPort = 7;
  ASSERT_EQ(ConnectVariant(), 1);
  Lines got = TakeSettings();
  ASSERT_GE(got.size(), 6u);
  // The first two sentences, the battery query and the output stop, are skipped. After the refusal
  // the driver sends SCC for the set and then selects it again, and the set-up goes on to PUR.
  EXPECT_EQ(Lines(got.begin() + 2, got.begin() + 6),
            (Lines{"$PLEIS,CNF,Lindquai", "$PLEIS,SCC,1,Lindquai,Lindquay Tarnwick,Lindquay", "$PLEIS,CNF,Lindquai",
                   "$PLEIS,PUR,4"}));
  // The driver holds a pointer to the port and polls through it, so it has to go before the port
  // is closed and used for the second connection.
  driver.reset();
  port.Close();
  // The SR500 family selects its port instead (GNSSPort 2 is receiver port "3").
  config.Profile().GNSSPort = 2;
  ASSERT_EQ(ConnectVariant(1, 0), 1);
  got = TakeSettings();
  ASSERT_GE(got.size(), 4u);
  // In this variant RPP comes before the output stop, and no CNF sentence stands between the stop
  // and PUR.
  EXPECT_EQ(Lines(got.begin(), got.begin() + 4),
            (Lines{"$PLEIQ,BAT,0,200", "$PLEIS,RPP,3", "$PLEIS,STP,0,0", "$PLEIS,PUR,4"}));
  EXPECT_EQ(driver->RequestSatelliteInfo(), 1);
  // This family's satellite query lacks the last field: the other variant sends
  // "$PLEIQ,SVP,0,200,0".
  EXPECT_EQ(TakeSettings(), Lines{"$PLEIQ,SVP,0,200"});
  // Before any link set-up the link port is empty: no NET,100 sentence.
  EXPECT_EQ(driver->StopLink(), 1);
  EXPECT_EQ(driver->ClearRtkMode(), 1);
  for (const auto& s : TakeSettings()) EXPECT_EQ(s.find("NET,100"), std::string::npos) << s;
}

// A reply answers only the pending sentence of its own type, an acknowledgement only the type it
// names, and a sentence with a wrong checksum nothing.
TEST_F(LeicaLink, RepliesAnswerOnlyTheirOwnSentence) {
  ASSERT_EQ(ConnectVariant(), 1);
  // `result` is what SendSentence returns: 0 for an accepted sentence, 1 for a refused one, 2 when
  // no matching answer came. An acknowledgement of CUT without a code counts as a refusal.
  struct Case {
    const char* reply;
    int result;
  } cases[] = {
      {"PLEIR,ACK,CUT,0", 0},
      {"PLEIR,ACK,CUT,3", 1},
      {"PLEIR,ACK,CUT", 1},
      {"PLEIR,ACK,PUR,0", 2},            // another type's acknowledgement
      {"PLEIR,BAT,0,7,-1,12,0,0,0", 2},  // another type's reply
      {"PLEIR,MSG,0,1,0,0,Connected", 2},
  };
  for (const Case& c : cases) {
    script.SetReply("$PLEIS,CUT,15", LeicaReply(c.reply));
    EXPECT_EQ(driver->SendSentence("$PLEIS,CUT,15", 1), c.result) << c.reply;
  }
  std::string bad = LeicaReply("PLEIR,ACK,CUT,0");
  // The sentence ends in two checksum digits, CR and LF, so size() - 3 is the last digit. Writing
  // '1' over a '0', and '0' over anything else, makes sure that it changes.
  bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
  script.SetReply("$PLEIS,CUT,15", bad);
  const int failures = driver->m_ChecksumFailures.load();
  EXPECT_EQ(driver->SendSentence("$PLEIS,CUT,15", 1), 2);
  // Only growth is asked for, not an exact count.
  EXPECT_GT(driver->m_ChecksumFailures.load(), failures);
  script.SetReply("$PLEIS,CUT,15", "$PLEIR,ACK,CUT,0\r\n");
  // The reply just set has no checksum at all. It answers nothing either, even though its text is
  // the right acknowledgement.
  EXPECT_EQ(driver->SendSentence("$PLEIS,CUT,15", 1), 2);
  // The elevation mask stays when the receiver refuses it.
  script.SetReply("$PLEIS,CUT,15", LeicaReply("PLEIR,ACK,CUT,3"));
  // SetElevationMask reports the other way round from SendSentence: 0 is failure here, while a
  // refused sentence gives 1 there. The mask stays at the 10 of the set-up.
  EXPECT_EQ(driver->SetElevationMask(15), 0);
  EXPECT_EQ(driver->m_ElevationMask, 10);
  // The position poll's "no position" acknowledgement answers it and clears the solution.
  script.SetReply("$PLEIQ,TPV,0,200,0", LeicaReply("PLEIR,ACK,TPV,4"));
  // Code 4 would be a refusal for a setting such as CUT. For the position poll it is a valid
  // answer, so the result is 0.
  EXPECT_EQ(driver->SendSentence("$PLEIQ,TPV,0,200,0", 1), 0);
  EXPECT_EQ(Latest().Position.SolutionType, gnss::kSolNone);
  script.SetReply("$PLEIQ,TPV,0,200,0", LeicaReply("PLEIR,ACK,TPV"));
  // Without a code the acknowledgement does not answer the poll at all, unlike the bare
  // "PLEIR,ACK,CUT" above, which gives 1.
  EXPECT_EQ(driver->SendSentence("$PLEIQ,TPV,0,200,0", 1), 2);
}

// Runs one radio profile through rover, base, refusal, silence, stop and a mode without a link.
// The steps build on each other: the link port found by the first set-up is still used by StopLink
// at the end.
TEST_F(LeicaLink, RadioRoverAndBaseCountEverySentence) {
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 4;
  p.CorrectionPort = 4;
  p.CorrectionMsg = 2;
  p.RadioModel = 4;
  p.RadioChannel = 3;
  host.texts[15159] = L"radio";
  ASSERT_EQ(ConnectVariant(), 1);
  Take();
  // The first argument is 1 for a rover and 2 for a base. CorrectionPort 4 becomes receiver port
  // "13" in the sentences, and RadioChannel 3 is the last field of DCT.
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,STP,0,0", "$PLEIS,NET,100,13,0,0", "$PLEIS,DPM,101,PacificCrest PDL,13",
                                   "$PLEIS,RTK,1,13,13,65535,65535,0,0,4,1", "$PLEIS,DCT,13,PacificCrest PDL,1,3"}));
  EXPECT_EQ(driver->LinkPort(), "13");
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  // A base of the GPS900 (RTK port field "0") with RTCM 2 type 1 and its position.
  driver->m_IsGps900 = 1;
  p.CorrectionMsg = 1;
  p.CorrectionMsgRTCM = 2;
  // The base position goes into the RTK sentence as degrees and minutes: 47.5 becomes
  // 4730.0000000000 and -8.5 becomes -830.0000000000. The station number 17 appears twice, and POB
  // closes the set-up.
  EXPECT_EQ(driver->StartLink(2, nullptr, 47.5, -8.5, 400.0, 17), 1);
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,STP,0,0", "$PLEIS,NET,100,13,0,0", "$PLEIS,DPM,101,PacificCrest PDL,13",
                                   "$PLEIS,RTK,0,3,0,17,17,0,0,3,4730.0000000000,-830.0000000000,400.000,3,12,4,14,10",
                                   "$PLEIS,DCT,13,PacificCrest PDL,1,3", "$PLEIS,POB"}));
  // A refused DCT sentence is sent five times in all, and the set-up fails.
  script.Refuse("$PLEIS,DCT,13,PacificCrest PDL,1,3");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  const Lines c = TakeSettings();
  // The other sentences of the set-up are not of interest here, so only the repeated one is
  // counted.
  EXPECT_EQ(std::count(c.begin(), c.end(), "$PLEIS,DCT,13,PacificCrest PDL,1,3"), 5);
  // An unanswered radio sentence fails it too (it used to report success).
  script.Ignore("$PLEIS,DPM,101,PacificCrest PDL,13");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  Take();
  EXPECT_EQ(driver->StopLink(), 1);
  // Although the last two set-ups failed, the stop still addresses port 13.
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,RTK,2", "$PLEIS,NET,100,13,0,0"}));
  EXPECT_EQ(driver->m_LinkActive.load(), 0);
  // No link set-up: the output stops and starts again.
  p.CorrectionMode = 1;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeSettings(), Lines{"$PLEIS,STP,0,0"});
}

// CorrectionPort 1 becomes receiver port "2". Compared with the radio rover, RTK carries 65534
// followed by an empty field instead of 65535 twice, and DCT takes the dial number as text, so its
// leading zeros survive.
TEST_F(LeicaLink, DialUpRoverWithItsAnyStationNumber) {
  structProfileG2& p = config.Profile();
  p.CorrectionMode = 8;
  p.MobileMode = 2;
  p.CorrectionPort = 1;
  p.CorrectionMsg = 4;
  p.MobileModelSubType = 14;
  p.MobileDialNumber = L"0049891234";
  p.GSMProtocol = 1;
  p.GSMDataRate = 8;
  p.GSMElement = 1;
  ASSERT_EQ(ConnectVariant(1, 0), 1);
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeSettings(),
            (Lines{"$PLEIS,STP,0,0", "$PLEIS,NET,100,2,0,0", "$PLEIS,DPM,101,Siemens MC75,2",
                   "$PLEIS,RTK,1,12,2,65534,,0,0,0,1", "$PLEIS,DCT,2,Siemens MC75,2,0049891234,1,0,5,1,1"}));
  // A dial number holding a separator is refused before any sentence.
  p.MobileDialNumber = L"0049,1";
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  // Not even the output stop went out, so the check runs ahead of the whole set-up.
  EXPECT_TRUE(TakeSettings().empty());
  EXPECT_NE(std::wstring(driver->m_LastError.GetString()).find(L"MobileDialNumber holds the character ','"),
            std::wstring::npos);
}

// Adds modem accounts and a trace on disk, so that the tests can check both the sentences sent and
// what the trace shows of the accounts.
class LeicaModemLink : public LeicaLink {
 protected:
  void SetUp() override {
    // The folder exists before the base sets up and is removed only after the base has torn down,
    // so it outlasts whatever the base starts.
    ASSERT_TRUE(folder_.Make());
    LeicaLink::SetUp();
    host.traceOn = 1;
    structProfileG2& p = config.Profile();
    tw::testing::SetModemAccounts(p);
    p.CorrectionPort = 2;
    p.CorrectionMsg = 2;
    p.MobileModelSubType = 9;
    p.Tolerance = 1;
    // This 24 comes back as the station number in the "$PLEIS,RTK,11,13,5,24" sentences below.
    p.ToleranceReferenceID[1] = 24;
  }
  void TearDown() override {
    LeicaLink::TearDown();
    folder_.Remove();
  }
  std::string Trace() const { return folder_.Trace(); }
  tw::testing::TraceFolder folder_;
};

// StartLink brings up the modem and the caster account with the placeholder mount point "temp".
// ConnectMountpoint later sends NET,102 again with the real name.
TEST_F(LeicaModemLink, NtripCasterThroughTheReceiversModem) {
  ASSERT_EQ(ConnectVariant(), 1);
  Take();
  // The status text appears with the third query, which gives the three MSG sentences expected
  // below. Upper case and the text after it do not matter: the driver still takes the link as
  // connected.
  script.SetLinkStatus("CONNECTED TO THE INTERNET (GPRS)", 3);
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(
      TakeSettings(),
      (Lines{"$PLEIS,STP,0,0", "$PLEIS,DPM,112,Siemens MC45,3", "$PLEIS,NET,100,3,1,0,gsmuser,Gsm-Secret3",
             "$PLEIS,NET,101,Siemens MC45,1,0,,,internet,0,0", "$PLEIS,NET,102,5,2,0,temp,Ntrip-Secret4,casteruser",
             "$PLEIS,PRT,5,2,0,10.0.0.1,2101,0", "$PLEIQ,MSG,0,200,0", "$PLEIQ,MSG,0,200,0", "$PLEIQ,MSG,0,200,0"}));
  EXPECT_EQ(host.waitTexts.back(), L"<15160>");
  // Changing the mount point closes the connection with CTL,128,0, rewrites the account, sets the
  // corrections and opens it again with CTL,128,1. An empty name does only the first step and
  // still succeeds.
  EXPECT_EQ(driver->ConnectMountpoint("MP1", 0, 0), 1);
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,CTL,128,0", "$PLEIS,NET,102,5,2,0,MP1,Ntrip-Secret4,casteruser",
                                   "$PLEIS,RTK,11,13,5,24,,0,6,4,1,1,0,0", "$PLEIS,CTL,128,1"}));
  EXPECT_EQ(driver->ConnectMountpoint("", 0, 0), 1);
  EXPECT_EQ(TakeSettings(), Lines{"$PLEIS,CTL,128,0"});
  // A mount point that would change the sentence is refused before anything is sent.
  EXPECT_EQ(driver->ConnectMountpoint("MP,1", 0, 0), 0);
  // A comma would start a new field, and an asterisk would start the checksum.
  EXPECT_EQ(driver->ConnectMountpoint("MP*1", 0, 0), 0);
  EXPECT_TRUE(TakeSettings().empty());
  // Account fields holding a separator or a control character: nothing of the link is sent.
  for (const wchar_t* bad : {L"a,b", L"a*b", L"a$b", L"a\rb"}) {
    // A '$' would begin a sentence and a CR would end one. The account is checked before the
    // output stop, so the list of sentences is empty.
    config.Profile().NTRIPPassword = bad;
    EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
    EXPECT_TRUE(TakeSettings().empty());
  }
  // A base gets no internet link: nothing is sent and the set-up fails.
  config.Profile().NTRIPPassword = L"Ntrip-Secret4";
  // The password is valid again, so the failure comes from the base role. This refusal falls after
  // the output stop, which is why one sentence is seen.
  EXPECT_EQ(driver->StartLink(2, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(TakeSettings(), Lines{"$PLEIS,STP,0,0"});
  // The driver goes first and the port is closed before the trace is read, so no traffic is added
  // to it any more.
  driver.reset();
  port.Close();
  const std::string t = Trace();
  // Without this check an empty trace would pass the search for secrets below.
  ASSERT_NE(t.find("NET,102"), std::string::npos);
  for (const char* secret : {"Gsm-Secret3", "Ntrip-Secret4", "gsmuser", "casteruser"})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

// Differs from the caster in where the account goes: NET,102 stays without one, and user name and
// password travel in the RTK sentence. RTK and CTL,128,1 are sent at once, before the wait, since
// there is no mount point to choose.
TEST_F(LeicaModemLink, RtkNetworkServerWaitsForTheInternet) {
  structProfileG2& p = config.Profile();
  p.MobileMode = 4;
  p.NetworkType = 2;
  p.NetworkIPAddress = L"10.0.0.2";
  p.NetworkPort = 5001;
  p.NetworkUsername = L"netuser";
  p.NetworkPassword = L"Net-Secret5";
  ASSERT_EQ(ConnectVariant(), 1);
  Take();
  // Lower case is accepted as well. The text comes with the second query, hence two MSG sentences.
  script.SetLinkStatus("connected to the internet", 2);
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(TakeSettings(),
            (Lines{"$PLEIS,STP,0,0", "$PLEIS,DPM,112,Siemens MC45,3", "$PLEIS,NET,100,3,1,0,gsmuser,Gsm-Secret3",
                   "$PLEIS,NET,101,Siemens MC45,1,0,,,internet,0,0", "$PLEIS,NET,102,5,0,0",
                   "$PLEIS,PRT,5,2,0,10.0.0.2,5001,0", "$PLEIS,RTK,11,13,5,24,,0,6,4,1,5,1,netuser,Net-Secret5,0",
                   "$PLEIS,CTL,128,1", "$PLEIQ,MSG,0,200,0", "$PLEIQ,MSG,0,200,0"}));
  // A refused account sentence fails the set-up; the access-point name's answer does not count.
  script.Refuse("$PLEIS,NET,101,Siemens MC45,1,0,,,internet,0,0");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  // The refusal of NET,101 has just been shown to be harmless, so the failure below is due to this
  // sentence.
  script.Refuse("$PLEIS,PRT,5,2,0,10.0.0.2,5001,0");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  driver.reset();
  port.Close();
  const std::string t = Trace();
  for (const char* secret : {"Net-Secret5", "netuser", "Gsm-Secret3"})
    EXPECT_EQ(t.find(secret), std::string::npos) << secret;
}

// RequestSourcetable(0) fetches the names alone, with NET 103. RequestSourcetable(1) then asks for
// the details of each listed name with a NET 104 sentence.
TEST_F(LeicaLink, SourcetableDetailsPauseEveryTenRequests) {
  Lines names;
  for (int i = 0; i < 25; ++i) names.push_back("MP" + std::to_string(i));
  names.push_back("BAD%NAME");  // no mount point: it never enters the list
  script.SetMountpoints(names);
  ASSERT_EQ(ConnectVariant(), 1);
  Take();
  EXPECT_EQ(driver->RequestSourcetable(0), 1);
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,STP,0,0", "$PLEIQ,NET,0,200,103"}));
  // The pauses are measured as a difference on the test's clock, because earlier calls may already
  // have added to it.
  const int64_t paused = clock.PausedMs();
  EXPECT_EQ(driver->RequestSourcetable(1), 1);
  EXPECT_GE(clock.PausedMs() - paused, 400);  // two pauses of 200 ms: before the 11th and the 21st request
  const Lines c = TakeSettings();
  ASSERT_GE(c.size(), 4u);
  // Two sentences come before the first detail request, so it stands at index 2.
  EXPECT_EQ(c[2], "$PLEIQ,NET,0,200,104,MP0");
  // There are 26 names in the script but 25 requests: the refused name is not asked for.
  EXPECT_EQ(
      std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.find(",104,") != std::string::npos; }), 25);
  const G2Data d = Latest();
  ASSERT_EQ(d.Sourcetable.GetCount(), 25);
  // The last entry holds the details of the last valid name, so the list keeps the receiver's
  // order and each reply finds its own entry.
  EXPECT_EQ(d.Sourcetable.GetAt(24)->Identifier, L"Town-MP24");
  EXPECT_EQ(d.Sourcetable.GetAt(24)->Country, L"DEU");
  EXPECT_NEAR(d.Sourcetable.GetAt(24)->Latitude, 48.12, 1e-9);
}

TEST_F(LeicaLink, DirectoryPagesLoggingAndFiles) {
  Lines files;
  // Sizes run from 1999 to 5999 bytes. LOG3 alone has the flag 1 after its date, which marks it as
  // the file being logged.
  for (int i = 0; i < 5; ++i)
    files.push_back("LOG" + std::to_string(i) + ".m00," + std::to_string(1999 + i * 1000) + ",101530,050724," +
                    (i == 3 ? "1" : "0") + ",0,0,0,0,0,0");
  script.SetFiles(files, 2);
  ASSERT_EQ(ConnectVariant(), 1);
  Take();
  // Filled beforehand, so that a call which leaves the buffer alone would be noticed.
  char current[64] = "stale";
  EXPECT_EQ(driver->QueryLogFile(current, sizeof current), 1);
  EXPECT_STREQ(current, "LOG3");
  // Five files at two per page make three pages. The first request has 0 before the name pattern
  // and the following ones have 1.
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIQ,DIR,0,200,1,54,0,DBX\\|.m00", "$PLEIQ,DIR,0,200,1,54,1,DBX\\|.m00",
                                   "$PLEIQ,DIR,0,200,1,54,1,DBX\\|.m00"}));
  G2Data d = Latest();
  ASSERT_EQ(d.Files.GetCount(), 5);
  EXPECT_EQ(d.Files.GetAt(0)->SizeKB, 1);
  EXPECT_EQ(d.Files.GetAt(4)->Name, L"LOG4");
  // The fields "101530,050724" are hours, minutes, seconds and day, month, year: 10:15:30 on 5
  // July 2024.
  EXPECT_EQ(d.Files.GetAt(4)->Time, gnss::UtcFromFields(2024, 7, 5, 10, 15, 30));
  // Four files on two full pages and an empty last one: the files stay.
  files.pop_back();
  script.SetFiles(files, 2);
  EXPECT_EQ(driver->RequestFileList(), 1);
  EXPECT_EQ(Latest().Files.GetCount(), 4);
  // A refused page ends the listing with failure.
  script.Refuse("$PLEIQ,DIR,0,200,1,54,1,DBX\\|.m00");
  Take();
  EXPECT_EQ(driver->RequestFileList(), 0);
  // The first page and the refused second one: a refused page is not asked for again.
  EXPECT_EQ(TakeSettings().size(), 2u);

  config.Profile().RawLoggingActive = 1;
  EXPECT_EQ(driver->StartLogging("JOB1", 50), 1);
  EXPECT_EQ(driver->StartLogging("JOB1", 250), 1);
  EXPECT_EQ(driver->StopLogging(), 1);
  // Separators and quotes turn into underscores and the control character is dropped, so this text
  // is sent as "PT_1___x". The third argument does not reach the sentence.
  EXPECT_EQ(driver->AnnotateLog(1, "PT,1*$\"x\x01", "unused"), 1);
  // With 0 as first argument the call succeeds without sending anything: the list below has a
  // single POQ sentence.
  EXPECT_EQ(driver->AnnotateLog(0, "PT1", ""), 1);
  // The receiver's wildcard is '|', so "*" is sent as "DBX\|.|". That is also why a name holding
  // '|' is refused below: it would match more than one file.
  EXPECT_EQ(driver->DeleteFile("*"), 1);
  EXPECT_EQ(driver->DeleteFile("JOB1"), 1);
  for (const char* bad : {"JOB,1", "..", "A\\B", "A/B", "A|B", "A\"B", ""})
    EXPECT_EQ(driver->DeleteFile(bad), 0) << bad;
  EXPECT_EQ(driver->StartLogging("A,B", 1000), 0);
  // One list for the whole run of calls, so it also proves that the refused names sent nothing. An
  // interval of 50 gives "150,150" in the LOG sentence, and 250 leaves both fields empty.
  EXPECT_EQ(TakeSettings(), (Lines{"$PLEIS,LOG,150,150,10,1,0,JOB1,,0.000,0", "$PLEIS,LOG,,,10,1,0,JOB1,,0.000,0",
                                   "$PLEIS,LOG,0,0,0,1,0,,,0,0", "$PLEIS,POQ,1,PT_1___x,0,0",
                                   "$PLEIS,DEL,1,200,0,DBX\\|.|", "$PLEIS,DEL,1,200,0,DBX\\JOB1.|"}));
}

// The reply table on the parser alone (no command pending: the record changes, nothing is
// answered).
TEST(LeicaParser, ReplyTable) {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  G2Leica d(&config, nullptr, 0, 0);
  // Frames the body as a full sentence with its checksum, since ParseData works on complete
  // sentences.
  auto feed = [&](const std::string& body) {
    const std::string s = tw::testing::Nmea(body);
    return d.ParseData(s.c_str(), static_cast<int>(s.size()));
  };
  // A position sentence in which two fields vary. Their numbers count "PLEIR" as field 1, as the
  // MST comment below does too.
  auto tpv = [](const char* f8, const char* f10) {
    return std::string("PLEIR,TPV,101530.00,050724,1,0,0,") + f8 + ",0," + f10 +
           ",0,0,-4730.5,00830.0,512.3,0.01,0.02,0.03,,,0.9,1.2,0,0,0,11";
  };
  struct Case {
    const char* f8;
    const char* f10;
    int solution;
  } cases[] = {{"254", "0", gnss::kSolRtkFixed},
               {"1", "0", gnss::kSolDgps},
               {"255", "0", gnss::kSolAutonomous},
               {"9", "0", gnss::kSolNone},
               {"2", "1", gnss::kSolNone}};
  for (const Case& c : cases) {
    // With no command pending there is nothing to answer, and ParseData returns 0.
    EXPECT_EQ(feed(tpv(c.f8, c.f10)), 0);
    EXPECT_EQ(d.m_WorkingData.Position.SolutionType, c.solution) << c.f8 << " " << c.f10;
  }
  EXPECT_NEAR(d.m_WorkingData.Position.Latitude, -47.508333333, 1e-8);
  // Speed and course absent: unchanged.
  EXPECT_EQ(d.m_WorkingData.Position.Speed, G2Data().Position.Speed);
  // A position sentence with another field count changes nothing.
  d.m_WorkingData.Position.SolutionType = gnss::kSolNone;
  feed(tpv("254", "0") + ",9");
  EXPECT_EQ(d.m_WorkingData.Position.SolutionType, gnss::kSolNone);
  // INF versions: the SR500 family as given, the others the other way round.
  feed("PLEIR,INF,2,S1,5,1,0,3,5");
  // From the fields 3 and 5 this family gets "3.05" and the others "5.03": the second number is
  // padded to two digits.
  EXPECT_EQ(d.m_WorkingData.Hardware.InfoText[2], L"3.05");
  EXPECT_EQ(d.m_WorkingData.Hardware.InfoText[0], L"SR530");
  feed("PLEIR,INF,9,S1,5,1,0,3,5");
  EXPECT_EQ(d.m_WorkingData.Hardware.InfoText[2], L"5.03");
  feed("PLEIR,INF,99,S1,12,0,1");
  EXPECT_EQ(d.m_WorkingData.Hardware.InfoText[0], L"Unknown");
  EXPECT_EQ(d.SupportsGlonass(), 1);
  // MST: devices 7 read fields 8 and 9, 4 fields 4 and 5, 3 none.
  feed("PLEIR,MST,7,1,2,3,4,5000,1000");
  EXPECT_EQ(d.m_WorkingData.Files.MemoryTotal, 5000);
  // The second number is the memory in use, so 5000 - 1000 leaves 4000 free. In the next case it
  // is 800 - 300 = 500.
  EXPECT_EQ(d.m_WorkingData.Files.MemoryFree, 4000);
  feed("PLEIR,MST,4,800,300");
  EXPECT_EQ(d.m_WorkingData.Files.MemoryFree, 500);
  feed("PLEIR,MST,3,800,300");
  // -1 stands for unknown and replaces the numbers of the previous sentence.
  EXPECT_EQ(d.m_WorkingData.Files.MemoryTotal, -1);
  EXPECT_EQ(d.m_WorkingData.Files.MemoryFree, -1);
  // RTD without corrections; formats by code.
  feed("PLEIR,RTD,0");
  // 99 is the age recorded when there are no corrections.
  EXPECT_EQ(d.m_WorkingData.Correction.Age, 99.0);
  for (auto [code, name] : {std::pair{"3", L"Leica"}, {"22", L"RTCM"}, {"17", L"CMR"}, {"30", L"Unknown"}}) {
    feed(std::string("PLEIR,RTD,1,0,0,2000,-150,1,") + code);
    EXPECT_EQ(d.m_WorkingData.Correction.Format, name) << code;
  }
  EXPECT_EQ(d.m_WorkingData.Correction.LinkQuality, -1);
  // DIR: a name without a point is empty, 1999 bytes are 1 kilobyte.
  d.m_FileCount = 0;
  feed("PLEIR,DIR,1,1,0,NOPOINT,1999,101530,050724,0,0,0,0,0,0,0");
  ASSERT_EQ(d.m_WorkingData.Files.GetCount(), 1);
  EXPECT_EQ(d.m_WorkingData.Files.GetAt(0)->Name, L"");
  EXPECT_EQ(d.m_WorkingData.Files.GetAt(0)->SizeKB, 1);
  // NET 104 for a mount point the list does not hold changes nothing; a huge count reads only
  // what is there.
  feed("PLEIR,NET,103,2,AA,BB");
  feed("PLEIR,NET,104,ZZ,Town");
  ASSERT_EQ(d.m_WorkingData.Sourcetable.GetCount(), 2);
  EXPECT_EQ(d.m_WorkingData.Sourcetable.GetAt(1)->Identifier, L"");
  // The sentence announces two billion satellites but has the fields of one, and one entry is
  // made.
  feed("PLEIR,SVP,0,200,2000000000,5,120,45,7");
  EXPECT_EQ(d.m_WorkingData.Satellites.GetCount(), 1);
  EXPECT_EQ(d.m_WorkingData.Satellites.GetAt(0)->Used, 1);
  // The base coordinate text.
  EXPECT_EQ(G2Leica::FormatBaseCoordinate(47.5), "4730.0000000000");
  EXPECT_EQ(G2Leica::FormatBaseCoordinate(-33.25), "-3315.0000000000");
  EXPECT_EQ(G2Leica::FormatBaseCoordinate(8.5), "830.0000000000");
}

// Follows the way from a receiver code to a driver: the code finds a table row, the row's class
// name finds the factory, and the factory builds the driver from the configuration. The same class
// serves all seven codes, so the two family flags must come out right for each.
TEST(LeicaFactory, EveryReceiverCodeOfTheMakeGetsItsVariant) {
  struct Case {
    int code, sr500, gps900;
  } cases[] = {{0x100001, 0, 0}, {0x100002, 0, 0}, {0x100004, 0, 1}, {0x100008, 1, 0},
               {0x100010, 1, 0}, {0x100020, 1, 0}, {0x100040, 0, 0}};
  tw::testing::FakeG2Host host;
  for (const Case& c : cases) {
    // A new configuration for each code, declared before the driver so that it outlives it.
    CGPSConfig config;
    config.Profile().GNSSModel = c.code;
    config.LoadReceiverModel();
    const G2::DriverRow* row = G2::FindDriverRow(c.code);
    ASSERT_NE(row, nullptr);
    const G2::DriverFactory factory = G2::FindFactory(row->className);
    ASSERT_NE(factory, nullptr);
    // The factory returns a plain pointer that the caller has to delete, so it goes straight into
    // a unique_ptr.
    std::unique_ptr<G2Base> driver(factory(&config, nullptr));
    auto* leica = dynamic_cast<G2Leica*>(driver.get());
    ASSERT_NE(leica, nullptr);
    EXPECT_EQ(leica->m_IsSr500, c.sr500) << std::hex << c.code;
    EXPECT_EQ(leica->m_IsGps900, c.gps900) << std::hex << c.code;
  }
}

}  // namespace
