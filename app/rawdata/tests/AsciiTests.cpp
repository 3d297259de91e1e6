// ASCII coordinates: export then import into a new job gives the same points in every
// coordinate order, with a store-point record each; bad, duplicate and hostile lines are
// listed and store nothing; names already in the job are asked about once; GDAL and Python's
// csv module read the export.

#include <sys/resource.h>

#include <fstream>
#include <random>
#include <map>
#include <sstream>

#include "app/rawdata/AsciiXYZ.h"
#include "app/rawdata/AsciiXYZDlg.h"
#include "app/rawdata/CsvText.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/FeatureDB.h"
#include "app/rawdata/tests/FiguresFixture.h"
#include "app/shell/XGDialog.h"
#include "testing/PeerTool.h"

namespace figures_test {
namespace {

using namespace tw::rawdata;
using namespace std::string_literals;

class AsciiTest : public jobdata_test::JobDataTest {
 protected:
  void StoreSample() {
    for (auto [name, n, e, z, c] : std::vector<std::tuple<const wchar_t*, double, double, double, const wchar_t*>>{
             {L"1", 5000.1234, 2000.5, 101.25, L"EP"},
             {L"2", -12.5, 0.0001, kNullValue, L""},
             {L"A10", 6000, 7000, 0, L"CURB,TOP"},
             {L"B\u00E9", 1, 2, 3, L"6\"PIPE"},
         }) {
      PNT p = Pnt(name, n, e, z, c);
      ASSERT_EQ(points->StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
    }
  }
  std::map<std::wstring, PNT> All() {
    std::map<std::wstring, PNT> out;
    PNT p;
    crds_initPnt(&p);
    for (int ok = points->NextPoint(&p); ok; ok = points->NextPoint(&p)) out[p.name] = p;
    return out;
  }
  AsciiHooks Hooks() {
    AsciiHooks h;
    h.writeStorePoint = [this](const PNT& p) { spRecords.push_back(p.name); };
    h.overwriteExisting = [this](int count) {
      asked.push_back(count);
      return overwrite;
    };
    return h;
  }
  std::vector<std::wstring> spRecords;
  std::vector<int> asked;
  bool overwrite = false;
};

TEST_F(AsciiTest, ExportThenImportIntoANewJobGivesTheSamePointsInEveryOrder) {
  tw::jobdata::SetAlphaNumericSetting(1);
  StoreSample();
  const auto before = All();
  for (int order : {1, 2, 3}) {
    for (const wchar_t* file : {L"\\Job\\out.csv", L"\\Job\\out.txt"}) {
      Open();  // the sample job
      ASSERT_EQ(ExportAscii(*points, file, order), 4);
      tw::CreateFolders(L"\\New");
      std::filesystem::remove(Host("New/New.dbf"));
      Open(L"\\New\\New.dbf");
      spRecords.clear();
      const AsciiImportResult r = ImportAscii(*points, file, order, Hooks());
      EXPECT_TRUE(r.read);
      EXPECT_TRUE(r.headerSkipped);
      EXPECT_TRUE(r.failed.empty()) << r.failed[0].reason.str().size();
      EXPECT_EQ(r.stored, 4);
      EXPECT_EQ(spRecords.size(), 4u);
      const auto after = All();
      ASSERT_EQ(after.size(), before.size()) << order;
      for (const auto& [name, p] : before) {
        const PNT& q = after.at(name);
        EXPECT_NEAR(q.E, p.E, 5e-5) << order;
        EXPECT_NEAR(q.N, p.N, 5e-5) << order;
        EXPECT_EQ(IsDefinedValue(q.Z), IsDefinedValue(p.Z));
        if (IsDefinedValue(p.Z)) EXPECT_NEAR(q.Z, p.Z, 5e-5);
        EXPECT_EQ(CString(q.code), CString(p.code)) << order;
      }
    }
  }
}

TEST_F(AsciiTest, BadDuplicateAndHostileLinesAreListedAndStoreNothing) {
  tw::jobdata::SetAlphaNumericSetting(1);
  ASSERT_EQ(Store(L"OLD", 1, 1, 1, L"KEEP"), 1);
  Write("Job/in.csv",
        "\xEF\xBB\xBFName,Easting,Northing,Elevation,Code\n"  // UTF-8 with a byte-order mark
        "P1,100,200,10,TREE\n"
        "P2,abc,200,10,TREE\n"  // 3: broken number
        "P3,100\n"              // 4: missing columns
        "\"P,4\",1,2,3,X\n"     // 5: a comma would forge raw records
        "\"P\"\"5\",1,2,3,X\n"  // 6: a double quote
        "P\x01"
        "6,1,2,3,X\n"                // 7: a control character
        "P1,5,5,5,DUP\n"             // 8: the name again
        "OLD,9,9,9,NEW\n"            // exists: kept (the answer is keep all)
        "\"P9\",1.5,2.5,,\"C,D\"\n"  // quoted name and code, empty elevation
        "P\xC3\xA9,7,8,9,\n" +       // UTF-8 letters
            std::string(2000, '9') +
            ",1,2\n" +  // 12: too long
            std::string("\n"));
  const AsciiImportResult r = ImportAscii(*points, L"\\Job\\in.csv", 2, Hooks());
  EXPECT_TRUE(r.headerSkipped);
  EXPECT_EQ(r.stored, 3);
  EXPECT_EQ(r.keptExisting, 1);
  EXPECT_EQ(asked, std::vector<int>{1});  // asked once
  std::vector<int> lines;
  for (const auto& f : r.failed) lines.push_back(f.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 8, 12}));
  const auto all = All();
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(CString(all.at(L"OLD").code), L"KEEP");
  EXPECT_EQ(CString(all.at(L"P9").code), L"C,D");
  EXPECT_FALSE(IsDefinedValue(all.at(L"P9").Z));
  EXPECT_EQ(all.count(L"P\u00E9"), 1u);
  EXPECT_EQ(spRecords, (std::vector<std::wstring>{L"P1", L"P9", L"P\u00E9"}));
  // Overwrite all: the existing name takes the file's values.
  overwrite = true;
  asked.clear();
  Write("Job/in2.csv", "OLD,9,9,9,NEW\nP1,1,1,1,T\n");
  const AsciiImportResult again = ImportAscii(*points, L"\\Job\\in2.csv", 2, Hooks());
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(again.overwritten, 2);
  EXPECT_EQ(CString(All().at(L"OLD").code), L"NEW");
  EXPECT_FALSE(again.headerSkipped);
}

// Every line of a hostile file is imported or refused with its number and reason: none is lost
// without a word (behind a zero byte, an extra field, a number the C library reads but a
// coordinate file never holds).
TEST_F(AsciiTest, EveryLineIsImportedOrRefusedWithItsNumber) {
  tw::jobdata::SetAlphaNumericSetting(1);
  const struct {
    std::string line;
    bool stored;
  } cases[] = {
      {"A1,1,2,3,EP", true},
      {"A2,1,2,3,E\0P"s, false},  // a zero byte inside the line
      {"\0"s, false},
      {"A3,1,2,3,EP,extra", false},    // a field past the code
      {"A4,-99999999,2,3,EP", false},  // the null value is no coordinate
      {"A5,0x1p3,2,3,EP", false},      // hexadecimal
      {"A6,inf,2,3,EP", false},
      {"A7,1,nan,3,EP", false},
      {"A8,1e3,2.5E-1,-99999999,EP", true},  // an exponent; no elevation
      {"A9,1.,.5,+3,EP", true},
      {"A10,1,2,3x,EP", false},
      {"A11,1 2,3,4,EP", false},
      {"A12,,2,3,EP", false},
      {"A13,1,2,3,EP\r", true},
      {"A14\r,1,2,3,EP", false},  // a carriage return inside the line
      {"A15,1,2,3,\x81", false},  // a byte Windows-1252 does not define
  };
  std::string text;
  for (const auto& c : cases) text += c.line + "\n";
  text += "A16,5,6,7,LAST\n";  // after the zero bytes
  Write("Job/hostile.csv", text);
  const AsciiImportResult r = ImportAscii(*points, L"\\Job\\hostile.csv", 2, Hooks());
  EXPECT_FALSE(r.headerSkipped);
  std::vector<int> refused, expected;
  for (const auto& f : r.failed) {
    refused.push_back(f.line);
    EXPECT_FALSE(f.reason.IsEmpty()) << f.line;
  }
  int stored = 1;  // the last line
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].stored) expected.push_back(static_cast<int>(i) + 1);
    stored += cases[i].stored ? 1 : 0;
  }
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(r.stored, stored);
  const auto all = All();
  ASSERT_EQ(all.count(L"A8"), 1u);
  EXPECT_DOUBLE_EQ(all.at(L"A8").E, 1000);
  EXPECT_FALSE(IsDefinedValue(all.at(L"A8").Z));
  EXPECT_EQ(all.count(L"A16"), 1u);
  // A first line with a number in it is a point line refused, not a header passed over.
  Write("Job/first.csv", "B1,abc,2,3\nB2,1,2,3\n");
  const AsciiImportResult first = ImportAscii(*points, L"\\Job\\first.csv", 2, Hooks());
  EXPECT_FALSE(first.headerSkipped);
  ASSERT_EQ(first.failed.size(), 1u);
  EXPECT_EQ(first.failed[0].line, 1);
}

// A coordinate or elevation the points cannot hold is refused as out of range; the null value
// itself is refused as the null value as a coordinate and taken for no elevation.
TEST_F(AsciiTest, ValuesBeyondTheRangeAreOutOfRangeAndTheNullValueIsNamedAsSuch) {
  const UINT kNull = 29395, kOutOfRange = 29396, kStored = 0;
  const struct {
    const wchar_t* line;
    UINT reason;
  } cases[] = {
      {L"A,-99999999,2,3", kNull},
      {L"A,1,-99999999.05,3", kNull},
      {L"A,1e308,2,3", kOutOfRange},
      {L"A,1,-1e308,3", kOutOfRange},
      {L"A,99999999,2,3", kOutOfRange},
      {L"A,1,2,1e308", kOutOfRange},
      {L"A,1,2,-1e9", kOutOfRange},
      {L"A,1,2,-99999999", kStored},  // no elevation
      {L"A,99999998.5,-99999998.5,3", kStored},
  };
  for (const auto& c : cases) {
    PNT p;
    CString reason;
    const bool ok = ParseAsciiPoint(c.line, L',', 2, p, reason);
    EXPECT_EQ(ok, c.reason == kStored) << CString(c.line).ToUtf8();
    if (!ok) EXPECT_EQ(reason, ShellText(c.reason)) << CString(c.line).ToUtf8();
  }
}

// What the next open of a job says of an import the program was stopped in: the points stored
// and the line of the last one, counting the point it was storing when its record is in the
// job (a name the job held before tells nothing); the marker goes once told.
TEST_F(AsciiTest, AnUnfinishedImportIsToldHowFarItCame) {
  tw::jobdata::SetAlphaNumericSetting(1);
  ASSERT_EQ(Store(L"OLD", 1, 1, 1, L""), 1);
  ASSERT_EQ(Store(L"P7", 1, 2, 1, L""), 1);
  const struct {
    const char* pending;
    const char* told;
  } cases[] = {
      {"pending=9 1 P7", "5 of its 40 points were stored, up to line 9 of 41"},   // its record made it
      {"pending=9 1 P8", "4 of its 40 points were stored, up to line 8 of 41"},   // it did not
      {"pending=9 0 OLD", "4 of its 40 points were stored, up to line 8 of 41"},  // overwriting
      {"pending=0 0 ", "4 of its 40 points were stored, up to line 8 of 41"},
  };
  const CString marker = ImportMarkerPath(L"\\Job\\", L"Job");
  for (const auto& c : cases) {
    Write("Job/Job.importing", std::string("coordinate import\nfile=\\Projects\\in.csv\nlines=41\npoints=40\nstored=4\n"
                                           "last=8\n") +
                                   c.pending + "\n" + std::string(300, ' '));
    std::vector<CString> told;
    EXPECT_TRUE(
        ReportUnfinishedImport(*points, marker, [&](const CString&, const CString& text) { told.push_back(text); }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].ToUtf8().find(c.told), std::string::npos) << told[0].ToUtf8();
    EXPECT_NE(told[0].ToUtf8().find("in.csv"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Host("Job/Job.importing")));
  }
  // No marker: nothing to tell. A marker cut short: the import did not end, how far is not known.
  EXPECT_FALSE(ReportUnfinishedImport(*points, marker, nullptr));
  Write("Job/Job.importing", "coordinate imp");
  std::vector<CString> told;
  EXPECT_TRUE(
      ReportUnfinishedImport(*points, marker, [&](const CString&, const CString& text) { told.push_back(text); }));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], ShellText(29403));
}

// A line of many megabytes is refused while it is read, without holding it: the lines around
// it import, and the program's memory does not grow by the line's size.
TEST_F(AsciiTest, AHugeLineIsRefusedWhileReadingInConstantMemory) {
  tw::jobdata::SetAlphaNumericSetting(1);
  {
    std::ofstream out(Host("Job/huge.csv"), std::ios::binary);
    out << "C1,1,2,3\nC2,";
    const std::string block(1 << 20, '7');
    for (int i = 0; i < 64; ++i) out << block;
    out << ",1,2\nC3,4,5,6\n";
  }
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  const AsciiImportResult r = ImportAscii(*points, L"\\Job\\huge.csv", 2, Hooks());
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(r.stored, 2);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].line, 2);
  EXPECT_EQ(r.failed[0].reason, ShellText(29373));
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kB";  // the line is 64 MB
}

TEST_F(AsciiTest, TheDialogsRunTheWorkAndShowRefusedLinesInTheErrorBox) {
  tw::jobdata::SetAlphaNumericSetting(1);
  StoreSample();
  CDlgExportXYZ out(*points);
  out.SetFolder(L"\\Job\\");
  out.m_chooseFile = [](const CString& folder, CString& path) {
    path = folder + L"pts.csv";
    return true;
  };
  EXPECT_EQ(out.DoModal(), IDOK);
  EXPECT_EQ(out.Written(), 4);
  Write("Job/bad.csv", "N1,1,2,3\n\"N,2\",1,2,3\n");
  CDlgImportXYZ in(*points);
  in.SetFolder(L"\\Job\\");
  in.m_chooseFile = [](const CString& folder, CString& path) {
    path = folder + L"bad.csv";
    return true;
  };
  prompts.Clear();
  EXPECT_EQ(in.DoModal(), IDOK);
  ASSERT_EQ(prompts.Messages().size(), 2u);  // the error box, then the summary
  EXPECT_NE(prompts.Messages()[0].str().find(L"line 2:"), std::wstring::npos) << prompts.Messages()[0].str().size();
  EXPECT_TRUE(fig_pendingError().Empty());  // cleared once shown
}

TEST_F(AsciiTest, TheExportRoundsTheStoredCoordinatesOnceAndEndsPastARecordWithoutAName) {
  tw::jobdata::SetAlphaNumericSetting(1);
  // Six decimals would make each of these end in 50 and the four of the export round it up.
  struct Case {
    const wchar_t* name;
    double n, e, z;
    const char* line;
  } cases[] = {
      {L"1", 5000.12344996, 101.25014951, 3.14154996, "1,5000.1234,101.2501,3.1415,"},
      {L"2", 0.12344951, 1234.00014996, kNullValue, "2,0.1234,1234.0001,,"},
      {L"3", 7777.77774996, -12.5, 0.0, "3,7777.7777,-12.5000,0.0000,"},
  };
  for (const Case& c : cases) {
    PNT p = Pnt(c.name, c.n, c.e, c.z);
    ASSERT_EQ(points->StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
  }
  ASSERT_EQ(ExportAscii(*points, L"\\Job\\pts.csv", 1), 3);
  const std::string text = Read("Job/pts.csv");
  for (const Case& c : cases) EXPECT_NE(text.find(std::string(c.line) + "\r\n"), std::string::npos) << text;

  // A record without a name, as another program may leave one: the export passes over it.
  points->SetPoints(nullptr);
  code.closeAll();
  {
    Data4 data;
    ASSERT_EQ(data.open(code, tw::HostPath(L"\\Job\\Job.dbf").c_str()), 0);
    ASSERT_EQ(data.appendStart(), 0);
    data.blank();
    ASSERT_EQ(data.append(), 0);
    ASSERT_EQ(data.close(), 0);
  }
  Open();
  ASSERT_EQ(ExportAscii(*points, L"\\Job\\again.csv", 1), 3);
  // Opened again, the job points are the table's six decimals, rounded once.
  EXPECT_NE(Read("Job/again.csv").find("3,7777.7778,-12.5000,0.0000,"), std::string::npos);
}

TEST_F(AsciiTest, PeersReadTheExport) {
  tw::jobdata::SetAlphaNumericSetting(1);
  StoreSample();
  ASSERT_EQ(ExportAscii(*points, L"\\Job\\pts.csv", 2), 4);
  Write("check.py",
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
        "for r in rows: print('|'.join(r))\n");
  const std::string py = tw::testing::RunTool("python3 '" + Host("check.py") + "' '" + Host("Job/pts.csv") + "'");
  EXPECT_NE(py.find("Name|Easting|Northing|Elevation|Code"), std::string::npos) << py;
  EXPECT_NE(py.find("A10|7000.0000|6000.0000|0.0000|CURB,TOP"), std::string::npos) << py;
  EXPECT_NE(py.find("|6\"PIPE"), std::string::npos) << py;
  const std::string gdal = tw::testing::RunTool(
      "ogrinfo -ro -al -oo X_POSSIBLE_NAMES=Easting -oo "
      "Y_POSSIBLE_NAMES=Northing '" +
      Host("Job/pts.csv") + "'");
  EXPECT_NE(gdal.find("POINT (7000 6000)"), std::string::npos) << gdal;
  EXPECT_NE(gdal.find("POINT (2000.5 5000.1234)"), std::string::npos) << gdal;
  EXPECT_NE(gdal.find("Code (String) = CURB,TOP"), std::string::npos) << gdal;
}

TEST_F(AsciiTest, RandomBytesNeverCrashAndStoreOnlyWholePoints) {
  tw::jobdata::SetAlphaNumericSetting(1);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255), len(0, 120);
  const char alphabet[] = "0123456789.,-\"\t eE+PN";
  for (int round = 0; round < 20; ++round) {
    std::string text;
    for (int line = 0; line < 50; ++line) {
      const int n = len(rng);
      for (int i = 0; i < n; ++i)
        text += (round % 2) ? static_cast<char>(byte(rng)) : alphabet[byte(rng) % (sizeof alphabet - 1)];
      text += (line % 7) ? "\n" : "\r\n";
    }
    Write("Job/junk.txt", text);
    const int before = points->PointCount();
    const AsciiImportResult r = ImportAscii(*points, L"\\Job\\junk.txt", 2, Hooks());
    EXPECT_TRUE(r.read);
    EXPECT_EQ(points->PointCount() - before, r.stored - r.overwritten);
    CEdFcfDoc doc;
    Write("Job/junk_automap.csv", text);
    doc.OnOpenDocument(L"\\Job\\junk_automap.csv");
    for (const auto& e : doc.Entries()) EXPECT_TRUE(CEdFcfDoc::IsValidCode(e.code));
    doc.Close();
  }
}

TEST(CsvText, QuotingRoundTrips) {
  for (const wchar_t* field : {L"plain", L"a,b", L"say \"hi\"", L"", L" lead", L"\"", L",\","}) {
    const CString line = QuoteCsvField(L"x") + L"," + QuoteCsvField(field) + L"," + QuoteCsvField(L"y");
    const auto f = SplitCsvLine(line);
    ASSERT_EQ(f.size(), 3u) << line.str().size();
    EXPECT_EQ(f[1], CString(field));
  }
}

}  // namespace
}  // namespace figures_test
