// The GNSS profiles in the program settings file: what older and hand-edited files give, what a
// save writes (checked by Python's configparser and cryptography's AES-GCM), the list
// operations, and the protected secrets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/ProfileSecret.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/Controls.h"
#include "platform/system/TextCodec.h"
#include "testing/PeerTool.h"
#include "tools/base/IniSettings.h"

using namespace gnssui;

namespace {

class GPSConfigTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    setenv("TW_SECRET_KEY_FILE", Host("key/secret.key").c_str(), 1);
    TestApp().SetInstType(kModeRover);
    TestApp().SetControllerType(0);
    cfg.SetTraceSink([this](const CString& t) { traces.push_back(t); });
  }
  void TearDown() override {
    unsetenv("TW_SECRET_KEY_FILE");
    ShellTest::TearDown();
  }
  const CString kPath = L"\\Programs\\Tarnwell.ini";
  void WriteIni(const std::string& text) { std::ofstream(Host("Programs/Tarnwell.ini"), std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(Host("Programs/Tarnwell.ini"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Saves the program settings with the profiles, as the application does.
  void Save(CGPSConfig& c) {
    ASSERT_EQ(settings_save(kPath, ProgramSettings{}, {{CGPSConfig::IsProfileGroup, [&c] { c.SaveProfiles(); }}}), 1);
  }
  structProfileG2 At(const CGPSConfig& c, int i) {
    structProfileG2 p;
    EXPECT_TRUE(c.GetProfile(i, p)) << i;
    return p;
  }
  bool TracesMention(const char* text) const {
    for (const CString& t : traces)
      if (t.Find(CString(text)) >= 0) return true;
    return false;
  }
  CGPSConfig cfg;
  std::vector<CString> traces;
};

// The loading rules, one file each.
TEST_F(GPSConfigTest, LoadingRulesOfOlderAndPartialFiles) {
  struct Case {
    const char* what;
    const char* ini;
    int profiles;
    std::function<void(GPSConfigTest&, CGPSConfig&)> check;
  };
  const Case cases[] = {
      {"no INSTRUMENT group: the GNSS groups are not read", "[GNSS01]\nGNSSProfile=A\nGNSSMode=4\n", 0,
       [](GPSConfigTest&, CGPSConfig& c) { EXPECT_EQ(c.GetCurrentIndex(kModeRover), -1); }},
      {"GNSS01, GNSS02 and GNSS04: the gap ends the list",
       "[INSTRUMENT]\nType=16\nGNSSProfileRov=2\nGNSSProfileRef=1\n"
       "[GNSS01]\nGNSSProfile=Base\nGNSSMode=16\n[GNSS02]\nGNSSProfile=Rover\nGNSSMode=4\n"
       "[GNSS04]\nGNSSProfile=Lost\nGNSSMode=4\n",
       2,
       [](GPSConfigTest& t, CGPSConfig& c) {
         EXPECT_EQ(TestApp().GetInstType(), 16u);
         EXPECT_EQ(c.GetCurrentIndex(kModeRover), 1);
         EXPECT_EQ(c.GetCurrentIndex(kModeReference), 0);
         EXPECT_EQ(c.GetCurrentIndex(kModeDemo), -1);     // missing key
         EXPECT_STREQ(c.Current().GNSSProfile, L"Base");  // the instrument type's profile is current
         EXPECT_STREQ(t.At(c, 1).GNSSProfile, L"Rover");
       }},
      {"the old reference-ID key, 0 meaning any; model 0; post-processing times 0",
       "[INSTRUMENT]\nType=4\n[GNSS01]\nGNSSProfile=Old\nGNSSMode=4\nGNSSModel=0\nTolerance1RefID=0\n"
       "Tolerance2RefID=7\nTolerance3ReferenceID=9\nTolerance3RefID=5\nTolerance1PPTime5SV=0\n"
       "Tolerance1PPTime6SV=44\n",
       1,
       [](GPSConfigTest& t, CGPSConfig&) {
         const structProfileG2 p = t.At(t.cfg, 0);
         EXPECT_EQ(p.GNSSModel, 0x400001);
         EXPECT_EQ(p.Tol[0].ReferenceID, -1);
         EXPECT_EQ(p.Tol[1].ReferenceID, 7);
         EXPECT_EQ(p.Tol[2].ReferenceID, 9);
         EXPECT_EQ(p.Tol[0].PPTime[1], 25);
         EXPECT_EQ(p.Tol[0].PPTime[2], 44);
       }},
      {"the GPRS keys stand for the direct server's when NetworkNMEA is missing",
       "[INSTRUMENT]\n[GNSS01]\nGNSSProfile=G\nGNSSMode=4\nGPRSNetwork=3\nGPRSIPAddress=10.0.0.7\n"
       "GPRSPort=2102\nGPRSID1=surveyor\nGPRSID2=s3cret\nNetworkIPAddress=ignored\n"
       "[GNSS02]\nGNSSProfile=N\nGNSSMode=4\nNetworkNMEA=YES\nNetworkIPAddress=10.0.0.8\nGPRSIPAddress=ignored\n",
       2,
       [](GPSConfigTest& t, CGPSConfig&) {
         const structProfileG2 g = t.At(t.cfg, 0), n = t.At(t.cfg, 1);
         EXPECT_EQ(g.NetworkType, 3);
         EXPECT_STREQ(g.NetworkIPAddress, "10.0.0.7");
         EXPECT_EQ(g.NetworkPort, 2102);
         EXPECT_STREQ(g.NetworkUsername, "surveyor");
         EXPECT_EQ(std::strcmp(g.NetworkPassword, "s3cret"), 0);
         EXPECT_EQ(g.NetworkNMEA, 0);
         EXPECT_STREQ(n.NetworkIPAddress, "10.0.0.8");
         EXPECT_EQ(n.NetworkNMEA, 1);
       }},
      {"the Internet keys win only when all three are set",
       "[INSTRUMENT]\n[GNSS01]\nGNSSProfile=I\nGNSSMode=4\nInternetAPN=web.apn\nInternetUsername=u\n"
       "InternetPassword=p\nGSMAPN=gsm.apn\n[GNSS02]\nGNSSProfile=J\nGNSSMode=4\nInternetAPN=web.apn\n"
       "GSMAPN=gsm.apn\nGSMUsername=gu\n",
       2,
       [](GPSConfigTest& t, CGPSConfig&) {
         EXPECT_STREQ(t.At(t.cfg, 0).GSMAPN, "web.apn");
         EXPECT_STREQ(t.At(t.cfg, 0).GSMUsername, "u");
         EXPECT_STREQ(t.At(t.cfg, 1).GSMAPN, "gsm.apn");
         EXPECT_STREQ(t.At(t.cfg, 1).GSMUsername, "gu");
       }},
      {"a missing key keeps the new record's value, never the previous group's or the file's null",
       "[INSTRUMENT]\n[GNSS01]\nGNSSProfile=A\nGNSSMode=4\nAntennaHeight=1.5\nBaud=9600\n"
       "Tolerance2PDOP=2.5\nNTRIPCasterMountpoint=MOUNT1\n[GNSS02]\nGNSSProfile=B\nGNSSMode=4\n",
       2,
       [](GPSConfigTest& t, CGPSConfig&) {
         const structProfileG2 b = t.At(t.cfg, 1);
         EXPECT_EQ(b.AntennaHeight, 0.0);
         EXPECT_EQ(b.Baud, 38400);
         EXPECT_EQ(b.Tol[1].PDOP, 4.0);
         EXPECT_EQ(b.Tol[0].RealTime, 1);
         EXPECT_EQ(b.AutoRecordMode, 1);
         EXPECT_STREQ(b.NTRIPCasterMountpoint, "");
         EXPECT_STREQ(b.AntennaModel, L"User Defined");
         EXPECT_EQ(t.At(t.cfg, 0).Tol[1].PDOP, 2.5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.ini);
    TestApp().SetInstType(kModeReference);
    cfg.LoadProfiles(kPath);
    EXPECT_EQ(cfg.GetProfileCount(), c.profiles);
    c.check(*this, cfg);
  }
}

// A first start: no file, no profiles; the first save adds the three samples.
TEST_F(GPSConfigTest, FirstStartSavesTheThreeSamples) {
  cfg.LoadProfiles(kPath);
  EXPECT_EQ(cfg.GetProfileCount(), 0);
  cfg.SetDefaults();
  Save(cfg);
  ASSERT_EQ(cfg.GetProfileCount(), 3);
  EXPECT_STREQ(At(cfg, 0).GNSSProfile, L"Demo Sample");
  EXPECT_EQ(At(cfg, 0).GNSSMode, kModeDemo);
  EXPECT_STREQ(At(cfg, 1).GNSSProfile, L"Rover Sample");
  EXPECT_STREQ(At(cfg, 2).GNSSProfile, L"Reference Sample");
  // The rover's profile stays the current one.
  EXPECT_STREQ(cfg.Current().GNSSProfile, L"Rover Sample");
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("GNSSProfileDem=1"), std::string::npos);
  EXPECT_NE(ini.find("GNSSProfileRov=2"), std::string::npos);
  EXPECT_NE(ini.find("GNSSProfileRef=3"), std::string::npos);
  EXPECT_NE(ini.find("Type=4"), std::string::npos);

  // A controller with a built-in receiver: its own defaults and the rover's name.
  TestApp().SetControllerType(1);
  CGPSConfig builtIn;
  builtIn.SetDefaults();
  EXPECT_EQ(builtIn.Current().Port, 4);
  EXPECT_EQ(builtIn.Current().Baud, 4800);
  EXPECT_EQ(builtIn.Current().Tol[2].Solution, 32);
  EXPECT_EQ(builtIn.Current().Tol[1].StdDevHorz, 2.0);
  EXPECT_EQ(TestApp().GetInstType(), static_cast<unsigned>(kModeRover));
  Save(builtIn);
  EXPECT_STREQ(At(builtIn, 1).GNSSProfile, L"Internal GPS");
  TestApp().SetControllerType(0);
}

// The save writes the keys it reads (the tolerance block's last keys after its time), a second
// load gives the same file, and Python's configparser and AES-GCM read it.
TEST_F(GPSConfigTest, SaveRoundTripsAndPeersReadIt) {
  WriteIni(
      "[INSTRUMENT]\nType=4\nTotalStation=kept\nGNSSProfileRov=1\n"
      "[GNSS01]\nGNSSProfile=Caster rover\nGNSSMode=4\nGNSSModel=65538\nBaud=115200\nAntennaModel=Altus APS-3 (2)\n"
      "AntennaHeight=1.8\nNTRIPIPAddress=caster.example.net\nNTRIPPort=2101\nNTRIPUsername=rover\n"
      "NTRIPPassword=plain-legacy-pass\nBluetoothPIN=1234\nNTRIPCasterMountpoint=RTCM3_MAX\n"
      "MobileDialNumber=+49 30 \xe9\x80\nTolerance2RealTime=NO\nTolerance2PostProcess=YES\nTolerance2PPUsage=3\n"
      "Tolerance2PPTime7SV=12\nReferenceDesc=Pfeiler Nord\nInternetAPN=old\nGPRSPort=1\n"
      "[GNSS02]\nGNSSProfile=Base\nGNSSMode=16\nGSMPIN=0000\n");
  cfg.LoadProfiles(kPath);
  ASSERT_EQ(cfg.GetProfileCount(), 2);
  EXPECT_EQ(std::strcmp(cfg.Current().NTRIPPassword, "plain-legacy-pass"), 0);
  EXPECT_STREQ(cfg.Current().MobileDialNumber, "+49 30 \xe9\x80");
  EXPECT_EQ(cfg.Current().Tol[1].RealTime, 0);

  Save(cfg);
  const std::string first = ReadIni();
  std::filesystem::copy_file(Host("Programs/Tarnwell.ini"), Host("first.ini"));
  // The clear legacy secrets are protected; the kept INSTRUMENT keys stay; the legacy keys go.
  EXPECT_EQ(first.find("plain-legacy-pass"), std::string::npos);
  EXPECT_EQ(first.find("BluetoothPIN=1234"), std::string::npos);
  EXPECT_NE(first.find("NTRIPPassword=tw1:"), std::string::npos);
  EXPECT_EQ(first.find("InternetAPN"), std::string::npos);
  EXPECT_EQ(first.find("GPRSPort"), std::string::npos);
  const size_t time = first.find("Tolerance2Time="), realTime = first.find("Tolerance2RealTime=NO");
  ASSERT_NE(realTime, std::string::npos);
  EXPECT_LT(time, realTime);
  EXPECT_NE(first.find("Tolerance2PostProcess=YES"), std::string::npos);
  EXPECT_NE(first.find("Tolerance2PPUsage=3"), std::string::npos);
  EXPECT_NE(first.find("Tolerance2PPTime7SV=12"), std::string::npos);

  CGPSConfig again;
  again.LoadProfiles(kPath);
  ASSERT_EQ(again.GetProfileCount(), 2);
  EXPECT_EQ(std::strcmp(again.Current().NTRIPPassword, "plain-legacy-pass"), 0);
  EXPECT_STREQ(again.Current().BluetoothPIN, L"1234");
  EXPECT_EQ(again.Current().Tol[1].PPTime[3], 12);
  EXPECT_STREQ(again.Current().ReferenceDesc, L"Pfeiler Nord");
  Save(again);

  std::ofstream(Host("expected.txt")) << "GNSS01 NTRIPPassword plain-legacy-pass\nGNSS01 BluetoothPIN 1234\n"
                                         "GNSS02 GSMPIN 0000\nGNSS02 NTRIPPassword \n";
  const std::string peer = tw::testing::RunTool("/usr/bin/python3 '" TW_GNSSUI_TEST_DIR "/profile_peer.py' '" +
                                                Host("first.ini") + "' '" + Host("Programs/Tarnwell.ini") + "' '" +
                                                Host("key/secret.key") + "' '" + Host("expected.txt") + "'");
  EXPECT_EQ(peer, "OK\n");
  // The key file is the user's own.
  EXPECT_EQ(std::filesystem::status(Host("key/secret.key")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Values a hand-edited file cannot hold are refused, named in a trace without their value.
TEST_F(GPSConfigTest, RefusedValuesKeepTheDefault) {
  const std::string longPass(40, 'x');
  // A UTF-8 file (with its mark), so that it can hold a character Windows-1252 has not.
  WriteIni(
      "\xef\xbb\xbf[INSTRUMENT]\n[GNSS01]\nGNSSProfile=R\nGNSSMode=4\nNTRIPIPAddress=caster\xce\xa9\nNTRIPPassword=" +
      longPass + "\nNTRIPPort=70000\nBaud=fast\nNTRIPUsername=\xe2\x82\xac\xe2\x82\xac\nNTRIPCasterMountpoint=" +
      std::string(120, 'M') + "\nGSMPassword=tw1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nAntennaHeight=1.2.3\n");
  cfg.LoadProfiles(kPath);
  const structProfileG2 p = At(cfg, 0);
  EXPECT_STREQ(p.NTRIPPassword, "");
  EXPECT_EQ(p.NTRIPPort, 0);
  EXPECT_EQ(p.Baud, 38400);
  EXPECT_STREQ(p.NTRIPCasterMountpoint, "");
  EXPECT_STREQ(p.GSMPassword, "");  // ciphertext is never taken as the password
  EXPECT_EQ(p.AntennaHeight, 0.0);
  EXPECT_STREQ(p.NTRIPUsername, "\x80\x80");  // the euro sign is in Windows-1252
  EXPECT_STREQ(p.NTRIPIPAddress, "");
  for (const char* key : {"NTRIPIPAddress", "NTRIPPassword", "NTRIPPort", "Baud", "NTRIPCasterMountpoint",
                          "GSMPassword", "AntennaHeight"})
    EXPECT_TRUE(TracesMention(key)) << key;
  for (const CString& t : traces) {
    EXPECT_EQ(t.Find(CString(longPass.c_str())), -1);
    EXPECT_EQ(t.Find(L"tw1:"), -1);
  }
}

TEST_F(GPSConfigTest, ListOperations) {
  cfg.SetDefaults();
  cfg.AddProfile(L"Demo", kModeDemo);
  cfg.AddProfile(L"Rover A", kModeRover);
  cfg.AddProfile(L"Base", kModeReference);
  cfg.AddProfile(L"Rover B", kModeRover);
  EXPECT_EQ(cfg.GetCurrentIndex(kModeRover), 3);
  EXPECT_EQ(cfg.GetCurrentIndex(kModeReference), 2);

  // Editing the current profile reaches its entry only while the names agree.
  cfg.Edit([](structProfileG2& p) { p.Baud = 9600; });
  cfg.StoreCurrentProfile();
  EXPECT_EQ(At(cfg, 3).Baud, 9600);
  cfg.Edit([](structProfileG2& p) {
    p.Baud = 4800;
    SetText(p.GNSSProfile, L"Renamed");
  });
  cfg.StoreCurrentProfile();
  EXPECT_EQ(At(cfg, 3).Baud, 9600);

  // Deleting entry 1 (a rover) moves the reference's index down with its entry; the rover's
  // own index is left for the instrument dialog.
  cfg.DeleteProfile(1);
  EXPECT_EQ(cfg.GetProfileCount(), 3);
  EXPECT_EQ(cfg.GetCurrentIndex(kModeReference), 1);
  EXPECT_EQ(cfg.GetCurrentIndex(kModeRover), 3);
  EXPECT_STREQ(At(cfg, 1).GNSSProfile, L"Base");

  // The instrument dialog's list of rover profiles selects again.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"TwComboHost", L"host", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &parent, 1));
  cfg.FillProfileCombo(&combo, kModeRover);
  ASSERT_EQ(combo.GetCount(), 1);
  EXPECT_EQ(cfg.GetCurrentIndex(kModeRover), 2);
  EXPECT_STREQ(cfg.Current().GNSSProfile, L"Rover B");

  // The deleted profile is gone from the file after the next save.
  Save(cfg);
  const std::string ini = ReadIni();
  EXPECT_EQ(ini.find("Rover A"), std::string::npos);
  EXPECT_EQ(ini.find("[GNSS04]"), std::string::npos);
  EXPECT_NE(ini.find("GNSSProfileRef=2"), std::string::npos);
  EXPECT_NE(ini.find("GNSSProfileRov=3"), std::string::npos);
}

// A kept GNSS group the list no longer has is not written back; other groups are kept.
TEST_F(GPSConfigTest, SaveDropsGroupsTheProfilesClaim) {
  WriteIni(
      "[INSTRUMENT]\nGNSSProfileRov=1\nOther=7\n[GNSS01]\nGNSSProfile=A\nGNSSMode=4\n[GNSS02]\n"
      "GNSSProfile=B\nGNSSMode=4\n[SHORTCUTS]\nF1=2\n[GNSSX]\nkeep=1\n");
  ProgramSettings s;
  ASSERT_EQ(settings_load(kPath, s), 1);
  cfg.LoadProfiles(kPath);
  cfg.DeleteProfile(1);
  ASSERT_EQ(settings_save(kPath, s, {{CGPSConfig::IsProfileGroup, [this] { cfg.SaveProfiles(); }}}), 1);
  const std::string ini = ReadIni();
  EXPECT_EQ(ini.find("[GNSS02]"), std::string::npos);
  EXPECT_NE(ini.find("Other=7"), std::string::npos);
  EXPECT_NE(ini.find("[GNSSX]"), std::string::npos);
  EXPECT_NE(ini.find("GNSSProfileRov=1"), std::string::npos);
}

TEST_F(GPSConfigTest, SecretsOpenOnlyWithTheirKey) {
  std::string stored, plain;
  ASSERT_TRUE(ProtectSecret("pin-4711", stored));
  EXPECT_EQ(stored.rfind("tw1:", 0), 0u);
  std::string again;
  ASSERT_TRUE(ProtectSecret("pin-4711", again));
  EXPECT_NE(stored, again);  // a fresh nonce per value
  EXPECT_EQ(UnprotectSecret(stored, plain), SecretRead::Decrypted);
  EXPECT_EQ(plain, "pin-4711");
  std::string damaged = stored;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(UnprotectSecret(damaged, plain), SecretRead::Failed);
  EXPECT_TRUE(plain.empty());
  EXPECT_EQ(UnprotectSecret("tw1:***", plain), SecretRead::Failed);
  EXPECT_EQ(UnprotectSecret("legacy", plain), SecretRead::Plain);
  EXPECT_EQ(UnprotectSecret("", plain), SecretRead::Empty);
  // Another user's key does not open it.
  setenv("TW_SECRET_KEY_FILE", Host("other/secret.key").c_str(), 1);
  EXPECT_EQ(UnprotectSecret(stored, plain), SecretRead::Failed);
}

// A key file that is not the user's alone protects nothing: one another user owns, or one
// others may read, is refused and stores nothing. Without a configuration folder of the user's
// own no key is made anywhere (the shared temporary folder least of all), and the reason is
// told.
TEST_F(GPSConfigTest, AKeyFileNotTheUsersAloneOrNoFolderOfTheUsersOwnStoresNoSecret) {
  std::string stored;
  ASSERT_TRUE(ProtectSecret("pin", stored));  // makes the user's key
  const std::string key = Host("key/secret.key");
  EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::permissions(key, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(ProtectSecret("pin", stored));
  EXPECT_TRUE(stored.empty());
  EXPECT_NE(SecretKeyProblem().find("other users"), std::string::npos) << SecretKeyProblem();
  std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
  std::string plain;
  ASSERT_TRUE(ProtectSecret("pin", stored));
  // Another user's key, in a folder everybody may write.
  std::filesystem::create_directories(Host("shared"));
  std::filesystem::permissions(Host("shared"), std::filesystem::perms::all);
  std::filesystem::copy_file(key, Host("shared/secret.key"));
  ASSERT_EQ(chown(Host("shared/secret.key").c_str(), geteuid() + 1, getegid()), 0);
  setenv("TW_SECRET_KEY_FILE", Host("shared/secret.key").c_str(), 1);
  EXPECT_FALSE(ProtectSecret("pin", stored));
  EXPECT_EQ(UnprotectSecret("tw1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", plain), SecretRead::Failed);
  EXPECT_NE(SecretKeyProblem().find("another user"), std::string::npos) << SecretKeyProblem();

  // No HOME and no configuration folder: nothing is made, the reason says why.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  unsetenv("TW_SECRET_KEY_FILE");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  const bool tmpKeyBefore = std::filesystem::exists("/tmp/tarnwell/secret.key");
  EXPECT_TRUE(SecretKeyPath().empty());
  EXPECT_FALSE(ProtectSecret("pin", stored));
  EXPECT_FALSE(SecretKeyProblem().empty());
  EXPECT_EQ(std::filesystem::exists("/tmp/tarnwell/secret.key"), tmpKeyBefore);
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  if (!xdg.empty()) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  setenv("TW_SECRET_KEY_FILE", key.c_str(), 1);
}

// A refused key loses nothing it protects: the profiles' stored secrets are written back as
// they were stored while their fields stay empty (a new value that cannot be protected does
// not replace them either), and the surveyor is told on screen why and how to mend it; once
// the key file is put right the secrets open again.
TEST_F(GPSConfigTest, ARefusedKeyKeepsTheStoredSecretsAndSaysHowToMendIt) {
  std::string ntrip, pin;
  ASSERT_TRUE(ProtectSecret("caster-pw", ntrip));
  ASSERT_TRUE(ProtectSecret("1234", pin));
  WriteIni("[INSTRUMENT]\nType=4\nGNSSProfileRov=1\n[GNSS01]\nGNSSProfile=Rover\nGNSSMode=4\nNTRIPPassword=" + ntrip +
           "\nGSMPIN=" + pin + "\n");
  const std::string key = Host("key/secret.key");
  std::filesystem::permissions(key, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
  ShellMessages().clear();
  cfg.LoadProfiles(kPath);
  ASSERT_EQ(ShellMessages().size(), 1u);
  EXPECT_NE(ShellMessages()[0].Find(L"chmod 600 " + CString(tw::Utf8ToWide(key).c_str())), -1)
      << ShellMessages()[0].ToUtf8();
  EXPECT_STREQ(At(cfg, 0).NTRIPPassword, "");
  // A new PIN cannot be protected either: the PIN stored before stays, as does the password.
  cfg.SelectProfile(0);
  cfg.Edit([](structProfileG2& p) { SetText(p.GSMPIN, "9999"); });
  Save(cfg);
  std::string ini = ReadIni();
  EXPECT_NE(ini.find("NTRIPPassword=" + ntrip + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("GSMPIN=" + pin + "\r\n"), std::string::npos) << ini;
  // The key put right: both open again.
  std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
  CGPSConfig again;
  ShellMessages().clear();
  again.LoadProfiles(kPath);
  EXPECT_TRUE(ShellMessages().empty());
  EXPECT_STREQ(At(again, 0).NTRIPPassword, "caster-pw");
  EXPECT_STREQ(At(again, 0).GSMPIN, "1234");
}

}  // namespace
