#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/shell/AdminPassword.h"
#include "app/shell/ProgramSettings.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/Process.h"
#include "platform/system/Threads.h"

namespace {
const CString kIni = L"\\Programs\\Tarnwell.ini";
}

TEST_F(ShellTest, MissingSettingsFileIsCreatedWithTheDefaults) {
  ProgramSettings s;
  ASSERT_EQ(settings_load(kIni, s), 1);
  const std::string text = Read("Programs/Tarnwell.ini");
  EXPECT_NE(text.find("[SETTINGS]"), std::string::npos);
  EXPECT_NE(text.find("ViewRes=96"), std::string::npos);
  EXPECT_NE(text.find("AdminMode=NO"), std::string::npos);
  ProgramSettings back;
  back.viewRes = 1;
  ASSERT_EQ(settings_load(kIni, back), 1);
  EXPECT_EQ(back.viewRes, kViewResDefault);
}

TEST_F(ShellTest, SettingsValuesFollowTheirReadRules) {
  Write("Programs/Tarnwell.ini",
        "[SETTINGS]\nDataPath=\\Jobs\nPointIDRangeMin=-5\nPointIDRangeMax=1\nStartTips=0\nDefaultMeasureMode=3\n"
        "RecentProject=Site\n[DISPLAY]\nViewRes=300\nWhiteBackground=YES\n[DEFAULTS]\n"
        "DefaultAutomap=\\Somewhere\\lib.csv\nOcID=123456789012345678901234567890123456\n[STAKING]\nRefMode=2\n");
  ProgramSettings s;
  ASSERT_EQ(settings_load(kIni, s), 1);
  EXPECT_EQ(s.dataPath, L"\\Jobs\\");
  EXPECT_EQ(s.pointIdRangeMin, 1);
  EXPECT_EQ(s.pointIdRangeMax, 2);
  EXPECT_EQ(s.startTips, 1);
  EXPECT_EQ(s.defaultMeasureMode, 2);  // 3 is ignored: the measure-and-store default stays
  EXPECT_EQ(s.viewRes, 96);
  EXPECT_EQ(s.mapColour, 2);
  EXPECT_EQ(s.defaultAutomap, L"lib.csv");
  EXPECT_EQ(s.ocId.GetLength(), 32);
}

TEST_F(ShellTest, ViewResOfZeroOrBelowKeepsTheDefault) {
  for (const char* value : {"0", "-20", "abc"}) {
    Write("Programs/Tarnwell.ini", std::string("[DISPLAY]\nViewRes=") + value + "\n");
    ProgramSettings s;
    ASSERT_EQ(settings_load(kIni, s), 1);
    EXPECT_EQ(s.viewRes, kViewResDefault) << value;
  }
}

TEST_F(ShellTest, DoublesAreWrittenSoTheyReadBackExactly) {
  ProgramSettings s;
  const double values[] = {0.1, 1e-7, 123456.789012345, -99.5e10, 1.0 / 3.0};
  for (double v : values) {
    s.defaultScale = v;
    s.ocX = v * 7;
    ASSERT_EQ(settings_save(kIni, s), 1);
    ProgramSettings back;
    ASSERT_EQ(settings_load(kIni, back), 1);
    EXPECT_EQ(back.defaultScale, v);
    EXPECT_EQ(back.ocX, v * 7);
  }
  EXPECT_EQ(settings_formatDouble(0.1), L"0.1");
}

TEST_F(ShellTest, OutsideTextsCannotChangeTheSettingsFileStructure) {
  ProgramSettings s;
  s.recentProject = L"Job;1";
  StakeoutSettings stake, stakeBack;
  s.staking = &stake;
  stake.addToId = L"\n[SETTINGS]\nAdminMode=YES";
  stake.refPnt = L" 12 ";
  s.dataPath = L"\\Projects\\";
  ASSERT_EQ(settings_save(kIni, s), 1);
  ProgramSettings back;
  back.staking = &stakeBack;
  ASSERT_EQ(settings_load(kIni, back), 1);
  EXPECT_EQ(back.recentProject, L"Job;1");
  EXPECT_EQ(back.adminMode, 0);
  EXPECT_EQ(stakeBack.refPnt, L" 12 ");
  EXPECT_EQ(stakeBack.addToId.Find(L'\n'), -1);
}

TEST_F(ShellTest, ProfileAndShortcutGroupsAreKeptOnSave) {
  Write("Programs/Tarnwell.ini",
        "[SETTINGS]\nDataPath=\\Projects\\\nRawFileKey=k3y\n[SHORTCUTS]\nUserButton=3\nMeasure=0xC1\n[TS Profile "
        "1]\nBaud=9600\n"
        "Language=ResFrench.twr\n");
  ProgramSettings s;
  ASSERT_EQ(settings_load(kIni, s), 1);
  ASSERT_EQ(settings_save(kIni, s), 1);
  const std::string text = Read("Programs/Tarnwell.ini");
  EXPECT_NE(text.find("Measure=0xC1"), std::string::npos);
  EXPECT_NE(text.find("RawFileKey=k3y"), std::string::npos);
  EXPECT_NE(text.find("[TS Profile 1]"), std::string::npos);
  EXPECT_NE(text.find("Baud=9600"), std::string::npos);
  // A Language item of another group does not choose the language library.
  EXPECT_TRUE(settings_readLanguage(kIni).IsEmpty());
  EXPECT_TRUE(s.language.IsEmpty());
}

TEST_F(ShellTest, AdministratorPasswordIsKeptOnlyAsASaltedHash) {
  EXPECT_EQ(admin_sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(admin_sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Write("Programs/Tarnwell.ini", "[SETTINGS]\nAdminPassword=Secret7\n");
  ProgramSettings s;
  ASSERT_EQ(settings_load(kIni, s), 1);
  EXPECT_EQ(s.adminMode, 0);
  ASSERT_TRUE(admin_isHashForm(s.adminPasswordHash));
  EXPECT_TRUE(admin_checkPassword(L"Secret7", s.adminPasswordHash));
  EXPECT_FALSE(admin_checkPassword(L"secret7", s.adminPasswordHash));
  EXPECT_FALSE(admin_checkPassword(L"Secret", s.adminPasswordHash));
  EXPECT_FALSE(admin_checkPassword(L"", s.adminPasswordHash));
  ASSERT_EQ(settings_save(kIni, s), 1);
  EXPECT_EQ(Read("Programs/Tarnwell.ini").find("Secret7"), std::string::npos);
  // Two hashes of one password differ by their salt.
  EXPECT_NE(admin_hashPassword(L"x"), admin_hashPassword(L"x"));
  EXPECT_FALSE(admin_checkPassword(L"x", L"sha256$99999999$00$00"));
}

TEST_F(ShellTest, AdministratorModeStartsOffAndOpensOnlyForTheExactPassword) {
  CLindquayApp& app = TestApp();
  Write("Programs/Tarnwell.ini", "[SETTINGS]\nAdminPassword=Field2024\n");
  app.LoadSettings();
  // A password found in the clear is replaced by its hash in the file right away.
  EXPECT_EQ(Read("Programs/Tarnwell.ini").find("Field2024"), std::string::npos);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("AdminPassword=sha256$"), std::string::npos);
  EXPECT_EQ(app.IsAdminMode(0), 0);
  EXPECT_EQ(app.AdminLogin(L"FIELD2024"), 0);
  EXPECT_EQ(app.AdminLogin(L"Field2024"), 1);
  app.Settings() = ProgramSettings();
  app.LoadSettings();
}

TEST_F(ShellTest, RecentJobThatCouldLeaveTheDataFolderIsDropped) {
  CLindquayApp& app = TestApp();
  for (const char* name : {"..\\..\\Windows", "a\\b", "..", "ok/../x"}) {
    Write("Programs/Tarnwell.ini", std::string("[SETTINGS]\nRecentProject=") + name + "\n");
    app.LoadSettings();
    EXPECT_TRUE(app.GetRecentProject().IsEmpty()) << name;
  }
  Write("Programs/Tarnwell.ini", "[SETTINGS]\nRecentProject=Site 12\n");
  app.LoadSettings();
  EXPECT_EQ(app.GetRecentProject(), L"Site 12");
  app.Settings() = ProgramSettings();
}

// The recent job's folder name keeps its bytes when they are not UTF-8 (a stray Latin-1 byte is
// held as U+DC00 + byte): two names that differ only there read back as themselves. A plain
// name is written as before, and a byte form left behind by a writer that later changed the
// name is not taken.
TEST_F(ShellTest, RecentJobNamesThatAreNotUtf8ReadBackToTheSameBytes) {
  for (const wchar_t* name : {L"Caf\xDCE9", L"Caf\xDCE8", L"100% \xDCFF\xDC80 x"}) {
    ProgramSettings s;
    s.recentProject = name;
    ASSERT_EQ(settings_save(kIni, s), 1);
    ProgramSettings back;
    ASSERT_EQ(settings_load(kIni, back), 1);
    EXPECT_EQ(back.recentProject, CString(name));
    EXPECT_EQ(settings_findDamage(kIni, settings_programChecks()).kind, 0);
  }
  ProgramSettings plain;
  plain.recentProject = L"Caf\u00e9";
  ASSERT_EQ(settings_save(kIni, plain), 1);
  const std::string text = Read("Programs/Tarnwell.ini");
  EXPECT_NE(text.find("RecentProject=Caf\xe9\r\n"), std::string::npos);
  EXPECT_EQ(text.find("RecentProjectBytes"), std::string::npos);
  Write("Programs/Tarnwell.ini", "[SETTINGS]\nRecentProject=Site 2\nRecentProjectBytes=Caf%E9\n");
  ProgramSettings stale;
  ASSERT_EQ(settings_load(kIni, stale), 1);
  EXPECT_EQ(stale.recentProject, L"Site 2");
}

// Every item the table writes reads back: each member is given a value other than its default
// (and one its read rule accepts), the file is written, and a fresh load finds them all.
TEST_F(ShellTest, EveryTableEntryWrittenReadsBack) {
  StakeoutSettings stake, stakeBack;
  ProgramSettings s;
  s.staking = &stake;
  int n = 0;
  for (const SettingsEntry& e : settings_table()) {
    ++n;
    switch (e.kind) {
      case SettingKind::Switch: e.number(s) = e.number(s) ? 0 : 1; break;
      case SettingKind::Int: {
        int& m = e.number(s);
        if (e.hi != 2147483647) m = m == e.lo ? e.hi : e.lo;
        else m = m + 7 + n;
        break;
      }
      case SettingKind::Double: e.real(s) = 0.125 + n; break;
      case SettingKind::Text:
        if (e.rule == SettingRule::Password) e.text(s) = admin_hashPassword(L"pw");
        else if (e.rule == SettingRule::Folder) e.text(s) = L"\\Data Folder\\";
        else e.text(s).Format(L"V%d é", n);
        break;
    }
  }
  ASSERT_EQ(settings_save(kIni, s), 1);
  ProgramSettings back;
  back.staking = &stakeBack;
  ASSERT_EQ(settings_load(kIni, back), 1);
  for (const SettingsEntry& e : settings_table()) {
    switch (e.kind) {
      case SettingKind::Text: EXPECT_EQ(e.text(back), e.text(s)) << e.key; break;
      case SettingKind::Double: EXPECT_EQ(e.real(back), e.real(s)) << e.key; break;
      default: EXPECT_EQ(e.number(back), e.number(s)) << e.key; break;
    }
    EXPECT_NE(Read("Programs/Tarnwell.ini").find(CString(e.key).ToUtf8() + "="), std::string::npos) << e.key;
  }
}

// The table's defaults are what a fresh settings object writes, so the two cannot drift apart.
// Two stake-out items differ on purpose: a missing RefMode reads as 0 and a missing Turn3D as
// on, while the stake-out manager starts with 1 and off.
TEST_F(ShellTest, TableDefaultsAreTheDefaultsWritten) {
  ASSERT_EQ(settings_save(kIni, ProgramSettings()), 1);
  const std::string text = "\n" + Read("Programs/Tarnwell.ini");
  for (const SettingsEntry& e : settings_table()) {
    if (e.skipEmpty && CString(e.def).IsEmpty()) continue;
    if (CString(e.key) == L"RefMode" || CString(e.key) == L"Turn3D") continue;
    const std::string line = "\n" + CString(e.key).ToUtf8() + "=" + CString(e.def).ToUtf8() + "\r\n";
    const std::string bare = "\n" + CString(e.key).ToUtf8() + "=" + CString(e.def).ToUtf8() + "\n";
    EXPECT_TRUE(text.find(line) != std::string::npos || text.find(bare) != std::string::npos)
        << CString(e.key).ToUtf8();
  }
}

// Kills a child that saves the settings over and over; the file is always whole. The child
// says through a pipe when its saves have begun, and the parent kills it after a different
// number of saves each round, so no sleep decides when the kill lands.
TEST(SettingsCrash, KillingTheProgramDuringSavesLeavesAReadableFile) {
  const std::filesystem::path dir = std::filesystem::path(TW_BINARY_DIR) / "test-device" / "save-loop";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Programs");
  for (int round = 0; round < 3; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      tw::SetDeviceRoot(dir.string());
      ProgramSettings s;
      s.dataPath = L"\\Projects\\";
      for (int i = 0;; ++i) {
        s.recentProject.Format(L"Job%d", i);
        if (settings_save(L"\\Programs\\Tarnwell.ini", s) != 1) _exit(2);
        const char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
      }
    }
    close(ready[1]);
    // Round 0 kills right after the first save, the later rounds while saves are going on.
    const int saves = round == 0 ? 1 : 20 * round;
    char c = 0;
    for (int i = 0; i < saves; ++i) ASSERT_EQ(read(ready[0], &c, 1), 1) << "round " << round;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;
    tw::SetDeviceRoot(dir.string());
    ProgramSettings s;
    EXPECT_EQ(settings_load(L"\\Programs\\Tarnwell.ini", s), 1);
    EXPECT_EQ(s.dataPath, L"\\Projects\\") << "round " << round;
    EXPECT_EQ(s.recentProject.Left(3), L"Job") << "round " << round;
    tw::SetDeviceRoot("");
  }
  std::filesystem::remove_all(dir);
}

namespace {
// The GNSS manager's stand-in: takes the settings after loading, gives its own back before a save.
struct GnssSettingsProbe : CGnssServices {
  double maxAge = -1;
  int poz = -1;
  int disconnects = 0;
  int powerOff = -1;
  void TakeSettings(const ProgramSettings& s) override {
    maxAge = s.gpsRealTimeMaxAge;
    poz = s.gpsOnPozTagging;
  }
  void GiveSettings(ProgramSettings& s) override { s.gpsRealTimeMaxAge = 7.5; }
  int DisconnectReceiver(int off) override {
    ++disconnects;
    powerOff = off;
    return 1;
  }
};
}  // namespace

// The four GNSS settings belong to the GNSS manager while the program runs; the oldest
// corrections that still count default to 5 s.
TEST_F(ShellTest, TheGnssSettingsGoToTheReceiverManagerAndBack) {
  ProgramSettings fresh;
  EXPECT_EQ(fresh.gpsRealTimeMaxAge, 5.0);
  auto probe = std::make_unique<GnssSettingsProbe>();
  GnssSettingsProbe* p = probe.get();
  TestApp().SetGnssServices(std::move(probe));
  TestApp().LoadSettings();
  EXPECT_EQ(p->maxAge, 5.0);
  EXPECT_EQ(p->poz, 0);
  TestApp().SaveSettings();
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("GPSRealTimeMaxAge=7.5"), std::string::npos);
  // Shutting down ends the receiver's link without switching it off.
  TestApp().ShutdownApp();
  EXPECT_EQ(p->disconnects, 1);
  EXPECT_EQ(p->powerOff, 0);
  TestApp().SetGnssServices(std::make_unique<CGnssServices>());
}

// A damaged settings file is kept aside, byte for byte, and the surveyor is told what was
// reset, whatever the damage; a sound file, an older one with fewer items included, is read
// without a word and without a copy.
TEST_F(ShellTest, ADamagedSettingsFileIsKeptAsideWithAMessage) {
  const std::string sound =
      "[SETTINGS]\r\nDataPath=\\Survey\\\r\nRecentProject=Bridge 4\r\nCoordinateOrder=2\r\n[DEFAULTS]\r\n"
      "DefaultLengthUnit=2\r\n[GNSS Profile 1]\r\nCaster=caster.example.net\r\n";
  const struct {
    const char* what;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"sound", sound, false},
      {"an older file: fewer items, the old data folder key, a comment", "; old\n[SETTINGS]\nDataDir=\\Old\\\n", false},
      {"a zero byte", sound.substr(0, 40) + std::string(1, '\0') + sound.substr(40), true},
      {"cut short in a line", sound.substr(0, sound.size() / 2), true},
      {"cut to nothing", "", true},
      {"bytes UTF-8 does not define", "\xEF\xBB\xBF[SETTINGS]\r\nRecentProject=Br\xC3\x28idge\r\n", true},
      {"a byte Windows-1252 does not define", "[SETTINGS]\r\nRecentProject=Br\x81idge\r\n", true},
      {"a line too long", "[SETTINGS]\r\nRecentProject=" + std::string(2100, 'x') + "\r\n", true},
      {"garbage in place of a line", "[SETTINGS]\r\nRecentProject=Bridge 4\r\nPK garbage from another file\r\n", true},
      {"a unit out of range", "[DEFAULTS]\r\nDefaultLengthUnit=77\r\n", true},
      {"a mode that is no number", "[SETTINGS]\r\nDefaultMeasureMode=two\r\n", true},
  };
  CLindquayApp& app = TestApp();
  for (const auto& c : cases) {
    std::filesystem::remove_all(Host("Programs"));
    std::filesystem::create_directories(Host("Programs"));
    Write("Programs/Tarnwell.ini", c.bytes);
    ShellMessages().clear();
    app.Settings() = ProgramSettings();
    app.LoadSettings();
    app.SaveSettings();
    EXPECT_EQ(Exists("Programs/Tarnwell.ini.damaged1"), c.damaged) << c.what;
    EXPECT_EQ(ShellMessages().size(), c.damaged ? 1u : 0u) << c.what;
    if (!c.damaged || ShellMessages().empty()) continue;
    EXPECT_EQ(Read("Programs/Tarnwell.ini.damaged1"), c.bytes) << c.what;
    EXPECT_NE(ShellMessages()[0].Find(L"Tarnwell.ini.damaged1"), -1) << c.what;
  }
  // The next damage gets a copy of its own: the first one kept is never written over.
  Write("Programs/Tarnwell.ini", "[SETTINGS]\r\nRecentProject=Cut");
  app.LoadSettings();
  EXPECT_EQ(Read("Programs/Tarnwell.ini.damaged1"), cases[std::size(cases) - 1].bytes);
  EXPECT_EQ(Read("Programs/Tarnwell.ini.damaged2"), "[SETTINGS]\r\nRecentProject=Cut");
  // What the cut-short file no longer held is named.
  ASSERT_FALSE(ShellMessages().empty());
  EXPECT_NE(ShellMessages().back().Find(L"SETTINGS/DataPath"), -1) << ShellMessages().back().ToUtf8();
  app.Settings() = ProgramSettings();
}

// One byte of a group line damaged, each byte of "[SETTINGS]" in turn and in the ways a byte
// goes wrong (another letter, a letter in the other case, a blank, a comment mark, "=", a
// bracket, a byte of the upper half, a byte lost or doubled): either the file still reads
// as it did, or the surveyor is told and the file is kept aside byte for byte, as for a byte
// damaged inside a value. Never are the group's settings reset without a word.
TEST_F(ShellTest, ADamagedGroupLineIsKeptAsideWithAMessage) {
  CLindquayApp& app = TestApp();
  std::filesystem::create_directories(Host("Programs"));
  app.Settings() = ProgramSettings();
  app.Settings().dataPath = L"\\Survey\\";
  app.Settings().recentProject = L"Bridge 4";
  app.Settings().coordinateOrder = 2;
  app.Settings().traceLog = 1;
  app.SaveSettings();
  const std::string sound = Read("Programs/Tarnwell.ini");
  const std::string header = "[SETTINGS]";
  const size_t at = sound.find(header + "\r\n");
  ASSERT_NE(at, std::string::npos) << sound;
  // What the sound file reads as, saved again.
  auto loadAndSave = [&](const std::string& bytes) {
    std::filesystem::remove_all(Host("Programs"));
    std::filesystem::create_directories(Host("Programs"));
    Write("Programs/Tarnwell.ini", bytes);
    ShellMessages().clear();
    app.Settings() = ProgramSettings();
    app.LoadSettings();
    app.SaveSettings();
    return Read("Programs/Tarnwell.ini");
  };
  const std::string expected = loadAndSave(sound);
  ASSERT_TRUE(ShellMessages().empty());
  int reset = 0;
  for (const std::string& v : OneByteDamaged(sound, at, header.size())) {
    const std::string what = v.substr(at, header.size() + 1);
    const std::string read = loadAndSave(v);
    if (read == expected) continue;  // read as before: nothing was lost
    ++reset;
    EXPECT_EQ(ShellMessages().size(), 1u) << what;
    EXPECT_TRUE(Read("Programs/Tarnwell.ini.damaged1") == v) << what << ": the file kept aside";
    if (!ShellMessages().empty()) EXPECT_NE(ShellMessages()[0].Find(L"SETTINGS"), -1) << what;
  }
  EXPECT_GT(reset, 20);  // most damage does reset the group: the check above has work to do
  app.Settings() = ProgramSettings();
}

namespace {

// The kept groups as one line of text: each group's name and its items with their values,
// every character outside printable ASCII as <hex>.
std::string KeptGroupsText(const ProgramSettings& s) {
  std::string out;
  auto put = [&out](const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
      const wchar_t c = text[i];
      if (c >= 0x20 && c < 0x7F && c != L'<') {
        out += static_cast<char>(c);
      } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "<%X>", static_cast<unsigned>(c));
        out += hex;
      }
    }
  };
  for (const auto& [group, items] : s.keptGroups) {
    out += '[';
    put(group);
    out += ']';
    for (const auto& [item, value] : items) {
      put(item);
      out += '=';
      put(value);
      out += '|';
    }
  }
  return out;
}

}  // namespace

// The groups the program keeps without knowing them take their items from the file's lines,
// odd ones too, as the settings reader reads them: in file order and in the file's encoding,
// a group's parts and spellings gathered, each item once with the value given last; comments,
// lines without a key and the items of a group line without a name are not items.
TEST_F(ShellTest, KeptGroupsTakeTheirItemsFromOddLinesAsTheReaderReadsThem) {
  const std::string longLine = "Long=" + std::string(2100, 'x') + "\n";
  const std::string utf16 = std::string("\xFF\xFE[\0K\0]\0\r\0\n\0a\0=\0\x31\0\r\0\n\0", 22);
  const struct {
    std::string file;
    std::string kept;
  } cases[] = {
      {"before=1\n[SETTINGS]\nDataPath=\\x\n[P]\n  a = 1 \n\tb\t=2\n;c=3\n  ;d=4\ne=5 ;note\n=6\nnoequals\n"
       "[Q\nf=7\n",
       "[P]a= 1|b=2|e=5|[Q]f=7|"},
      {"[P]\r\nq=\"a;b\" \r\nr= \" two \"\r\ns=\"\"\r\nt=x\"y\"\r\n", "[P]q=a;b|r= \" two \"|s=|t=x\"y\"|"},
      {"[P]\na;b=1\nc=d=2\n[x=3\n[R]\nv=1\nv=2\n[p]\nw=3\n", "[P]c=d=2|w=3|[x=3][R]v=2|"},
      {"[P]\n" + longLine + "after=1\n[" + std::string(2100, 'G') + "]\nunder=2\n[S]\nlast=3", "[P]after=1|[S]last=3|"},
      {"\xEF\xBB\xBF[P]\nCaf\xC3\xA9=1\nplain=2\n[\xC3\x9C]\nx=3\n", "[P]Caf<E9>=1|plain=2|[<DC>]x=3|"},
      {"[P]\nCaf\xE9=1\n\x80uro=2\n[\xDC]\nx=3\n", "[P]Caf<E9>=1|<20AC>uro=2|[<DC>]x=3|"},
      {"[P]\na" + std::string(1, '\0') + "b=1\nc=2\n[]\nd=3\n[ T ]\ne=4\n[U] tail\nf=5\n",
       "[P]a=1|c=2|[ T ]e=4|[U] tail]f=5|"},
      {"  [V]  \t\r\n   g=1\r\r\nh \t\r=2\r\n[W]]\n[W]\ni=3\n\r\n \t \n[X]\nj=\"4\"",
       "[V]g=1<D>|h <9><D>=2|[W]][W]i=3|[X]j=4|"},
      {utf16, "[K]a=1|"},
  };
  for (const auto& c : cases) {
    Write("Programs/Tarnwell.ini", c.file);
    ProgramSettings s;
    ASSERT_EQ(settings_load(kIni, s), 1);
    EXPECT_EQ(KeptGroupsText(s), c.kept) << c.file.substr(0, 40);
  }
}

// The groups the program keeps without knowing them come back from a save whole, whatever the
// file's encoding and however their group lines are spelled: a file in UTF-16 (as controllers
// write them), one the program itself wrote in UTF-8 for a name outside Windows-1252, a group
// in two parts of the file, its name in another letter case, and a group line without its "]".
TEST_F(ShellTest, KeptGroupsComeBackFromASaveWhole) {
  auto utf16 = [](const std::wstring& text) {
    std::string out = "\xFF\xFE";
    for (const wchar_t c : text) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
  };
  const struct {
    std::string file;
    std::string kept;
  } cases[] = {
      {utf16(L"[SETTINGS]\r\nTraceLog=NO\r\n[Kept]\r\nname=Stn 1\r\nh\u00F6he=1.5\r\n"),
       "[Kept]name=Stn 1|h<F6>he=1.5|"},
      {"\xEF\xBB\xBF[SETTINGS]\nTraceLog=NO\n[Stra\xC3\x9F"
       "e]\nH\xC3\xB6he=12\nZiel=\xE2\x82\xAC\n",
       "[Stra<DF>e]H<F6>he=12|Ziel=<20AC>|"},
      {"[Kept]\na=1\n[Other]\nb=2\n[kept]\nc=3\n[Last\nd=4\n", "[Kept]a=1|c=3|[Other]b=2|[Last]d=4|"},
  };
  for (const auto& c : cases) {
    Write("Programs/Tarnwell.ini", c.file);
    ProgramSettings s;
    ASSERT_EQ(settings_load(kIni, s), 1);
    EXPECT_EQ(KeptGroupsText(s), c.kept) << "read: " << c.kept;
    ASSERT_EQ(settings_save(kIni, s), 1);
    ProgramSettings back;
    ASSERT_EQ(settings_load(kIni, back), 1);
    EXPECT_EQ(KeptGroupsText(back), c.kept) << "saved and read again: " << c.kept;
  }
}
