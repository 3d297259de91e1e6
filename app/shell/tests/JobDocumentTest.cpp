#include "app/shell/HelpViewer.h"
#include "app/shell/JobPaths.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/calc/AngleText.h"

TEST(JobPaths, JobNamesThatCouldLeaveTheDataFolderAreRefused) {
  const struct {
    const wchar_t* name;
    bool ok;
  } cases[] = {{L"Site 12", true}, {L"A-1_b", true}, {L"", false},    {L"..", false},   {L"a..b", false},
               {L"a\\b", false},   {L"a/b", false},  {L"c:x", false}, {L"job.", false}, {L"job ", false}};
  for (const auto& c : cases) EXPECT_EQ(job_isValidName(c.name), c.ok) << CString(c.name).ToUtf8();
}

TEST(JobPaths, JobFilePathsAreConfinedToTheJobOrDataFolder) {
  const CString job = L"\\Projects\\J1\\", data = L"\\Projects\\";
  const struct {
    const wchar_t* value;
    bool ok;
    const wchar_t* result;
  } cases[] = {{L"codes.csv", true, L"\\Projects\\J1\\codes.csv"},
               {L"\\Projects\\J1\\map.dxf", true, L"\\Projects\\J1\\map.dxf"},
               {L"\\Projects\\shared.dxf", true, L"\\Projects\\shared.dxf"},
               {L"\\Projects\\J1\\..\\..\\Programs\\Tarnwell.ini", false, nullptr},
               {L"\\Windows\\secret.txt", false, nullptr},
               {L"\\ProjectsX\\a.dxf", false, nullptr},
               {L"/etc/passwd", false, nullptr},
               {L"", true, L""}};
  for (const auto& c : cases) {
    CString out = L"unchanged";
    EXPECT_EQ(job_confinePath(c.value, job, data, out), c.ok) << CString(c.value).ToUtf8();
    if (c.ok) EXPECT_EQ(out, c.result);
    else EXPECT_EQ(out, L"unchanged");
  }
}

class JobDocTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp().Settings() = ProgramSettings();
    TestApp().Settings().dataPath = L"\\Projects\\";
  }
};

TEST_F(JobDocTest, NewJobGetsItsSettingsPointsTableAndACopyOfTheAutomapLibrary) {
  Write("Projects/default.csv", "KEY,DESC TEXT\nEP,Edge\n");
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J1"));
  EXPECT_EQ(doc.GetJobFolder(), L"\\Projects\\J1\\");
  EXPECT_EQ(Read("Projects/J1/J1_automap.csv"), "KEY,DESC TEXT\nEP,Edge\n");
  const std::string ini = Read("Projects/J1/J1.ini");
  EXPECT_NE(ini.find("ProjectType=LQ2004"), std::string::npos);
  EXPECT_NE(ini.find("RAW=J1.raw"), std::string::npos);
  EXPECT_EQ(doc.GetRawFilePath(), L"\\Projects\\J1\\J1.raw");
  doc.DeleteContents();
  EXPECT_TRUE(doc.GetJobFolder().IsEmpty());

  // Reopening keeps the job's own automap list even when the library has changed since.
  Write("Projects/J1/J1_automap.csv", "KEY,DESC TEXT\nEP,Edge\nMY,Own code\n");
  Write("Projects/default.csv", "KEY,DESC TEXT\n");
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J1"));
  EXPECT_EQ(Read("Projects/J1/J1_automap.csv"), "KEY,DESC TEXT\nEP,Edge\nMY,Own code\n");
  doc.DeleteContents();
}

TEST_F(JobDocTest, CreatingAJobThatExistsOrHasABadNameFails) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J1"));
  doc.DeleteContents();
  ShellMessages().clear();
  EXPECT_FALSE(doc.CreateJob(L"\\Projects\\J1"));
  EXPECT_EQ(ShellMessages().size(), 1u);
  EXPECT_TRUE(Exists("Projects/J1/J1.ini"));  // the existing job is left alone
  EXPECT_FALSE(doc.CreateJob(L"\\Projects\\.."));
  EXPECT_TRUE(doc.GetJobFolder().IsEmpty());
}

TEST_F(JobDocTest, JobSettingsFilePathsAreReadInsideTheJob) {
  Write("Projects/J2/J2.ini",
        "[FILES]\nRAW=\\Elsewhere\\field.raw\nFEATURELIST=\\Programs\\Tarnwell.ini\nFCF=C:\\Lib\\codes.csv\n"
        "Units=FEET\nDXF=\\Windows\\x.dxf\n[JOB]\nNote1=Bridge\n[SETTINGS]\n");
  CLindquayDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J2"));
  EXPECT_EQ(doc.GetRawFilePath(), L"\\Projects\\J2\\field.raw");
  EXPECT_EQ(doc.GetRawEncrypt(), 3);
  EXPECT_TRUE(doc.GetFeatureList().IsEmpty());
  EXPECT_EQ(TestApp().GetJobInfo()[6], L"Bridge");
  // The raw file, the feature list and the DXF background named other folders: the raw file is
  // the job folder's, and said to be; the other two are refused. A message each.
  EXPECT_EQ(ShellMessages().size(), 3u);
  EXPECT_EQ(TestApp().GetDefaultFeatureFile(), L"\\Projects\\codes.csv");
  doc.DeleteContents();
  const std::string ini = Read("Projects/J2/J2.ini");
  EXPECT_EQ(ini.find("Units="), std::string::npos);
  EXPECT_NE(ini.find("Note1=Bridge"), std::string::npos);
}

TEST_F(JobDocTest, MissingJobSettingsFileLeavesTheDocumentEmpty) {
  CLindquayDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(L"\\Projects\\Nothing"));
  EXPECT_TRUE(doc.GetJobFolder().IsEmpty());
  EXPECT_EQ(ShellMessages().size(), 1u);
  EXPECT_FALSE(Exists("Projects/Nothing"));
}

TEST_F(ShellTest, HelpPagesAreOnlyTakenFromTheHelpFolder) {
  EXPECT_EQ(job_lastComponent(L"..\\..\\etc\\passwd"), L"passwd");
  EXPECT_EQ(CHelpViewer::HtmlToText("<html><head><title>T</title></head><body><p>A &amp; B</p>x</body></html>"),
            L"A & B\r\nx");
}

// Every choice of the units page comes back from the job settings file when the job opens
// again after the defaults were applied (as opening a job does): length unit and decimals,
// angle unit and decimals, and the direction format with the codes it sets for the library.
TEST_F(JobDocTest, EveryUnitsPageChoiceRoundTripsThroughTheJobSettingsFile) {
  struct Choice {
    int lengthUnit, lengthPrec, angleUnit, anglePrec, direction;
  };
  std::vector<Choice> choices;
  for (int unit : {1, 2, 4})
    for (int prec = 0; prec <= 6; ++prec) choices.push_back({unit, prec, 8, 0, 0});
  for (int unit : {3, 5}) choices.push_back({unit, 16, 8, 0, 0});
  for (int unit : {8, 7, 6, 12, 11})
    for (int prec = 0; prec <= 8; ++prec) choices.push_back({1, 3, unit, prec, 0});
  for (int direction : {0, 1, 2}) choices.push_back({2, 2, 7, 1, direction});

  CLindquayApp& app = TestApp();
  CSurveyUtility& u = app.GetSurveyUtility();
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\Units"));
  for (const Choice& c : choices) {
    u.SetLengthUnit(c.lengthUnit, 0);
    u.SetLengthPrecision(c.lengthPrec, 0);
    u.m_nAngleUnit = c.angleUnit;
    u.SetAnglePrecision(c.anglePrec, 0);
    u.SetDirectionFormat(c.direction, 0);
    const int display = cogoAngcvt_getDisplayFormat(), input = dangcvt_getDirInputFormat();
    ASSERT_TRUE(doc.WriteJobIni());
    // Opening a job starts from the defaults (north azimuth, metres, degrees).
    u.SetDirectionFormat(0, 1);
    app.ApplyDefaultUnitsAndScale();
    u.SetLengthPrecision(9, 0);
    u.SetAnglePrecision(9, 0);
    ASSERT_TRUE(doc.ReadJobIni(0));
    const std::string at = std::to_string(c.lengthUnit) + "/" + std::to_string(c.lengthPrec) + " " +
                           std::to_string(c.angleUnit) + "/" + std::to_string(c.anglePrec) + " " +
                           std::to_string(c.direction);
    EXPECT_EQ(u.m_nLengthUnit, c.lengthUnit) << at;
    EXPECT_EQ(u.m_nLengthPrecision, c.lengthPrec) << at;
    EXPECT_EQ(u.m_nAngleUnit, c.angleUnit) << at;
    EXPECT_EQ(u.m_nAnglePrecision, c.anglePrec) << at;
    EXPECT_EQ(u.m_nDirectionFormat, c.direction) << at;
    EXPECT_EQ(cogoAngcvt_getDisplayFormat(), display) << at;
    EXPECT_EQ(dangcvt_getDirInputFormat(), input) << at;
  }
  doc.DeleteContents();
  u.SetDirectionFormat(0, 0);
  u.SetLengthUnit(1, 0);
}

namespace {
// Job services whose points table cannot be made, after the job's other files were written.
class NoPointsTable : public CJobServices {
 public:
  bool OpenPointsTable(const CString& path) override {
    std::ofstream(tw::HostPath(path.str()), std::ios::binary) << "half";
    return false;
  }
};
}  // namespace

// A new job that cannot be opened after its folder and files were made is removed whole: no
// half-made folder stays behind to be listed, or opened, as a job.
TEST_F(JobDocTest, ANewJobThatCannotOpenLeavesNoFolderBehind) {
  TestApp().SetJobServices(std::make_unique<NoPointsTable>());
  CLindquayDoc doc;
  EXPECT_FALSE(doc.CreateJob(L"\\Projects\\Half"));
  TestApp().SetJobServices(std::make_unique<CJobServices>());
  EXPECT_FALSE(Exists("Projects/Half"));
  EXPECT_TRUE(doc.GetJobFolder().IsEmpty());
  EXPECT_FALSE(ShellMessages().empty());
}

namespace {
class LayerRecorder : public CJobServices {
 public:
  explicit LayerRecorder(std::vector<std::pair<CString, CString>>* out) : out_(out) {}
  void LoadBackgroundLayer(const CString& path, const CString& conf) override { out_->emplace_back(path, conf); }

 private:
  std::vector<std::pair<CString, CString>>* out_;
};
}  // namespace

TEST_F(JobDocTest, BackgroundLayerPathsKeepTheFeatureTokenAndSubFoldersOfTheJob) {
  Write("Projects/J3/J3.ini",
        "[FILES]\nDXF=maps\\site.dxf\n[JOB]\n[SETTINGS]\n[LAYERS]\nFile00=Database\nConf00=Chains,Parcels\n"
        "File01=photo.tif\nConf01=0,40\nFile02=..\\..\\Windows\\x.dxf\nConf02=\nFile03=\\Projects\\J3\\a\\b.dxf\n"
        "Conf03=1,1\nFile04=C:\\Lib\\z.dxf\nConf04=\n");
  std::vector<std::pair<CString, CString>> loaded;
  TestApp().SetJobServices(std::make_unique<LayerRecorder>(&loaded));
  CLindquayDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J3"));
  const std::vector<std::pair<CString, CString>> want = {{L"\\Projects\\J3\\maps\\site.dxf", L""},
                                                         {L"Database", L"Chains,Parcels"},
                                                         {L"\\Projects\\J3\\photo.tif", L"0,40"},
                                                         {L"\\Projects\\J3\\a\\b.dxf", L"1,1"}};
  EXPECT_EQ(loaded, want);
  // The path climbing out of the job and the drive path are refused with a message each.
  EXPECT_EQ(ShellMessages().size(), 2u);
  doc.DeleteContents();
  TestApp().SetJobServices(std::make_unique<CJobServices>());
}

// A damaged job settings file is kept aside with a message before the job writes its settings
// again, and a unit it holds out of range is not taken: the job's units never change silently.
TEST_F(JobDocTest, ADamagedJobSettingsFileIsKeptAsideAndItsBadUnitNotTaken) {
  CSurveyUtility& u = TestApp().GetSurveyUtility();
  u.SetLengthUnit(1, 0);
  const std::string cut = "[FILES]\r\nProjectType=LQ2004\r\n[SETTINGS]\r\nLengthUnit=2\r\nLengthPr";
  const std::string bad = "[FILES]\r\nProjectType=LQ2004\r\n[SETTINGS]\r\nLengthUnit=9\r\n";
  for (const std::string& bytes : {cut, bad}) {
    u.SetLengthUnit(1, 0);
    std::filesystem::remove_all(Host("Projects/J5"));
    Write("Projects/J5/J5.ini", bytes);
    ShellMessages().clear();
    CLindquayDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J5"));
    EXPECT_EQ(Read("Projects/J5/J5.ini.damaged1"), bytes);
    ASSERT_EQ(ShellMessages().size(), 1u);
    EXPECT_NE(ShellMessages()[0].Find(L"LengthPrec"), -1) << ShellMessages()[0].ToUtf8();
    EXPECT_EQ(u.m_nLengthUnit, bytes == bad ? 1 : 2);  // 9 is no unit
    doc.DeleteContents();
  }
  // A sound file opens without a word or a copy.
  std::filesystem::remove_all(Host("Projects/J5"));
  Write("Projects/J5/J5.ini", bad.substr(0, bad.size() - 3) + "2\r\n");
  ShellMessages().clear();
  CLindquayDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J5"));
  EXPECT_TRUE(ShellMessages().empty());
  EXPECT_FALSE(Exists("Projects/J5/J5.ini.damaged1"));
  EXPECT_EQ(u.m_nLengthUnit, 2);
  doc.DeleteContents();
  u.SetLengthUnit(1, 0);
}

// One byte of the job settings' first group line damaged ("[FILES]", each byte in turn and in
// the ways a byte goes wrong): either the job reads its settings as before, or the surveyor is
// told and the file is kept aside byte for byte before the job writes its settings again.
TEST_F(JobDocTest, ADamagedGroupLineIsKeptAsideWithAMessage) {
  {
    CLindquayDoc doc;
    ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J6"));
    doc.DeleteContents();
  }
  std::string sound = Read("Projects/J6/J6.ini");
  const size_t raw = sound.find("RAW=J6.raw");
  ASSERT_NE(raw, std::string::npos) << sound;
  sound.replace(raw, 10, "RAW=Field.raw");  // a raw file of its own name: lost with its group
  const std::string header = "[FILES]";
  const size_t at = sound.find(header + "\r\n");
  ASSERT_NE(at, std::string::npos) << sound;
  // The raw file the job opens with and its settings as it writes them again.
  auto openAndClose = [&](const std::string& bytes) {
    std::filesystem::remove(Host("Projects/J6/J6.ini.damaged1"));
    Write("Projects/J6/J6.ini", bytes);
    ShellMessages().clear();
    CLindquayDoc doc;
    if (!doc.OnOpenDocument(L"\\Projects\\J6")) return std::string("not opened");
    const std::string rawFile = doc.GetRawFilePath().ToUtf8();
    doc.DeleteContents();
    return rawFile + "\n" + Read("Projects/J6/J6.ini");
  };
  const std::string expected = openAndClose(sound);
  ASSERT_TRUE(ShellMessages().empty());
  ASSERT_NE(expected.find("Field.raw"), std::string::npos) << expected;
  int reset = 0;
  for (const std::string& v : OneByteDamaged(sound, at, header.size())) {
    const std::string what = v.substr(at, header.size() + 1);
    if (openAndClose(v) == expected) continue;
    ++reset;
    EXPECT_EQ(ShellMessages().size(), 1u) << what;
    EXPECT_TRUE(Read("Projects/J6/J6.ini.damaged1") == v) << what << ": the file kept aside";
    if (!ShellMessages().empty()) EXPECT_NE(ShellMessages()[0].Find(L"FILES"), -1) << what;
  }
  EXPECT_GT(reset, 15);
}

// A raw file the job settings name elsewhere is the job folder's file of that name, and the
// surveyor hears it; one named in the job folder itself, by name or by path, opens quietly.
TEST_F(JobDocTest, ARawFileNamedElsewhereIsTheJobFoldersAndSaidSo) {
  const struct {
    const char* raw;
    const wchar_t* file;
    bool told;
  } cases[] = {
      {"Field.raw", L"\\Projects\\J7\\Field.raw", false},
      {"\\Projects\\J7\\Field.raw", L"\\Projects\\J7\\Field.raw", false},
      {"\\Projects\\Other\\Field.raw", L"\\Projects\\J7\\Field.raw", true},
      {"..\\Other\\Field.raw", L"\\Projects\\J7\\Field.raw", true},
      {"sub\\Field.raw", L"\\Projects\\J7\\Field.raw", true},
      {"C:\\Field.raw", L"\\Projects\\J7\\Field.raw", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(Host("Projects/J7"));
    Write("Projects/J7/J7.ini", std::string("[FILES]\r\nProjectType=LQ2004\r\nRAW=") + c.raw + "\r\nRAWEncrypt=3\r\n");
    ShellMessages().clear();
    CLindquayDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J7")) << c.raw;
    EXPECT_EQ(doc.GetRawFilePath(), c.file) << c.raw;
    ASSERT_EQ(ShellMessages().size(), c.told ? 1u : 0u) << c.raw;
    if (c.told) EXPECT_NE(ShellMessages()[0].Find(CString(c.raw)), -1) << ShellMessages()[0].ToUtf8();
    doc.DeleteContents();
  }
}
