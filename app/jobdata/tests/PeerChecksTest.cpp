// Programs we did not write read what the job data writes: GDAL and dbfread read the points
// table, a table written by shapelib opens and is widened, and xmllint validates the points'
// LandXML against the published schema.

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/jobdata/tests/JobDataFixture.h"
#include "testing/Require.h"
#include "tools/base/LoadStr.h"
#include "tools/model/FStream.h"
#include "testing/PeerTool.h"

namespace jobdata_test {
namespace {

using tw::testing::RunTool;

// Each test passes data between the job data code and an outside program, then judges the result
// by the program's printed text or exit status. The table tests store points through the fixture's
// collection, close the table with SetPoints(nullptr) and only then run a reader on the file. One
// test goes the other way and opens a table that shapelib built. The LandXML tests write elements
// into a memory stream, wrap them in a document and let xmllint decide. ExpectAll looks for every
// fragment anywhere in the output, so it checks neither their order nor which record they belong
// to.
void ExpectAll(const std::string& output, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n" << output;
}

// WriteJob returns void because gtest's ASSERT macros return from the function that contains them.
// It leaves the table closed, so a test calling it can go straight to the file.
class PeerChecks : public JobDataTest {
 protected:
  // A job written through the store road: a point with Windows-1252 letters, one without
  // elevation, one with a placeholder description, a listed point and a deleted one.
  void WriteJob() {
    // The job holds A10, a name with a letter; tests in this file that store or open such names
    // set this first.
    tw::jobdata::SetAlphaNumericSetting(1);
    // The two non-ASCII letters are single bytes in Windows-1252 (E9 and B0). The readers print
    // UTF-8, so the tests look for C3 A9 and C2 B0 instead.
    PNT a = Pnt(L"1", 5000.25, -12.5, 101.125, L"TREE", L"caf\u00E9 90\u00B0");
    ASSERT_EQ(points->StorePoint(&a, 1, 1, 7, 0, 0, 0, 0, 1), 1);
    ASSERT_EQ(Store(L"A10", 1, 2), 1);
    PNT c = Pnt(L"3", 7, 8, 9, L"", L"");
    ASSERT_EQ(points->StorePoint(&c, 1, 1, 2, 0, 0, 0, 0, 1), 1);
    CgPointLQ* three = points->NameLookup(L"3");
    // The placeholder text must not reach the record: dbfread has to show an empty DESC for point
    // 3.
    three->setDesc(CString(CLoadStr(22087)));
    three->SetStakeOrder(1234);
    three->setKeptRole(4);
    // Carries the values just set on the point into the table, where the readers look for 1234 and
    // 4.
    ASSERT_EQ(Collection().UpdatePoint(three), 1);
    ASSERT_EQ(Store(L"4", 1, 1), 1);
    points->DeletePoint(points->NameLookup(L"4"));
    points->SetPoints(nullptr);  // closes the table
  }
};

TEST_F(PeerChecks, GdalReadsThePointsTable) {
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  WriteJob();
  const std::string out = RunTool("ogrinfo -ro -al '" + Host("Job/Job.dbf") + "'");
  // GDAL's listing drops the padding around names. The newline after a short value pins its end,
  // so "= 1" cannot be satisfied by "= 1234".
  ExpectAll(out, {
                     "NAME: String (32.0)",
                     "DESC: String (32.0)",
                     "NORTH: Real (16.6)",
                     "ELEVATION: Real (16.6)",
                     "ROLE: Integer (4.0)",
                     "SURVORDER: String (2.0)",
                     "SURVVORD: String (10.0)",
                     "NOTE: String (32.0)",
                     "KEPTROLE: Integer (4.0)",
                     "NAME (String) = 1\n",
                     "NOTE (String) = caf\xC3\xA9 90\xC2\xB0\n",
                     "NORTH (Real) = 5000.250000",
                     "ROLE (Integer) = 7",
                     "NAME (String) = A10\n",
                     "ELEVATION (Real) = (null)",
                     "SURVVORD (String) = 1234\n",
                     "KEPTROLE (Integer) = 4",
                 });
  EXPECT_EQ(out.find("No description"), std::string::npos);
  // The header counts the deleted record; GDAL does not list it.
  EXPECT_EQ(out.find("NAME (String) = 4\n"), std::string::npos);
  // GDAL numbers features from 0, so the deleted fourth record would be feature 3.
  EXPECT_EQ(out.find("OGRFeature(Job):3"), std::string::npos);
}

TEST_F(PeerChecks, DbfreadReadsThePointsTable) {
  TW_REQUIRE_PYTHON("dbfread", "python3-dbfread");
  WriteJob();
  // Strict cp1252 decoding raises an error on an undecodable byte instead of replacing it, and
  // repr makes the padding of the names visible.
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
      "for f in t.fields: print('F', f.name, f.type, f.length, f.decimal_count)\n"
      "for r in t: print('R', repr(r['NAME']), repr(r['DESC']), repr(r['NOTE']), r['ELEVATION'], r['SURVVORD'], "
      "r['KEPTROLE'])\n";
  {
    // The inner block closes the stream, so the script is completely on disk before Python starts.
    std::ofstream py(Host("read.py"));
    py << script;
  }
  const std::string out = RunTool("/usr/bin/python3 '" + Host("read.py") + "' '" + Host("Job/Job.dbf") + "'");
  // NAME is 32 wide and right-aligned, and dbfread keeps leading spaces: 31 + "1" and 29 + "A10"
  // both make 32.
  const std::string pad31(31, ' '), pad29(29, ' ');
  ExpectAll(out, {
                     "F NAME C 32 0",
                     "F NORTH N 16 6",
                     "F SURVVORD C 10 0",
                     "F NOTE C 32 0",
                     "F KEPTROLE N 4 0",
                     "R '" + pad31 + "1' '' 'caf\xC3\xA9 90\xC2\xB0' 101.125 ",
                     "R '" + pad29 + "A10' '' '' None",
                     "R '" + pad31 + "3' '' '' 9.0 1234 4",
                 });
  EXPECT_EQ(out.find(pad31 + "4'"), std::string::npos);  // the deleted point
  EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
}

// Opening the table is itself the operation under test: it has to widen SURVVORD and add KEPTROLE
// while every value GDAL listed beforehand stays readable.
TEST_F(PeerChecks, ATableWrittenByShapelibOpensIsWidenedAndStaysReadable) {
  TW_REQUIRE_TOOL("dbfcreate", "shapelib");
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  points->SetPoints(nullptr);
  code.closeAll();
  const std::string dbf = Host("Job/Old.dbf");
  int rc = 0;
  // This layout has 19 fields, with SURVVORD only 2 wide and no KEPTROLE.
  RunTool("dbfcreate '" + dbf +
              "' -s NAME 32 -s DESC 32 -n NORTH 16 6 -n EAST 16 6 -n ELEVATION 16 6 -s CODE 32 -n STATE 4 0 "
              "-s PNTREF 32 -n PNTGEO 4 0 -n DTMATTRIB 4 0 -s TIMESTAMP 32 -n ROLE 4 0 -s ID 10 -s SURVORDER 2 "
              "-n PNTSURV 4 0 -n ZONENUMBER 4 0 -s SURVHORD 2 -s SURVVORD 2 -s NOTE 32",
          &rc);
  ASSERT_EQ(rc, 0);
  struct Row {
    const char* name;
    const char* desc;
    double n, e;
    const char* vord;
  } rows[] = {{"12", "gate", 5000.5, 300.25, "7"},
              {"9", "", 10, 20, ""},
              {"A1", "kerb", -1.5, 2.5, "99"},
              {"B,2", "", 3, 4, ""}};  // a name the store refuses still loads
  for (const Row& r : rows) {
    char values[512];
    // dbfadd takes one argument per field in table order, so empty texts are passed as '' to keep
    // the later values in their columns.
    std::snprintf(values, sizeof values,
                  "'%s' '%s' %.6f %.6f 50.000000 'EP' 0 '' 1 0 '2019-01-02T03:04:05' 1 '' '' 0 0 '' '%s' ''", r.name,
                  r.desc, r.n, r.e, r.vord);
    RunTool("dbfadd '" + dbf + "' " + values, &rc);
    ASSERT_EQ(rc, 0);
  }
  // The baseline has to be taken here, before Open changes the file's layout.
  const std::string before = RunTool("ogrinfo -ro -al '" + dbf + "'");

  tw::jobdata::SetAlphaNumericSetting(1);
  Open(L"\\Job\\Old.dbf");
  EXPECT_EQ(points->PointCount(), 4);
  for (const Row& r : rows) {
    CgPointLQ* p = points->NameLookup(CString::FromUtf8(r.name));
    ASSERT_NE(p, nullptr) << r.name;
    // Exact comparison works because the coordinates in rows, such as 300.25, survive being
    // written with six decimals.
    EXPECT_DOUBLE_EQ(p->getNorthing(), r.n);
    EXPECT_EQ(p->LoadedDesc(), CString::FromUtf8(r.desc));
  }
  // Nothing has been stored since Open, so both changes come from opening the table.
  EXPECT_TRUE(Collection().Table().HasKeptRole());
  EXPECT_EQ(Collection().Table().GetField(CCgPointDB::fSURVVORD).len(), 10u);
  points->SetPoints(nullptr);

  const std::string after = RunTool("ogrinfo -ro -al '" + dbf + "'");
  EXPECT_NE(after.find("SURVVORD: String (10.0)"), std::string::npos) << after;
  EXPECT_NE(after.find("KEPTROLE: Integer (4.0)"), std::string::npos) << after;
  // Every value GDAL read before it reads after.
  std::istringstream lines(before);
  std::string line;
  int values = 0;
  while (std::getline(lines, line)) {
    // Only value lines are compared. Field definitions have no " = " and may differ, as SURVVORD
    // goes from (2.0) to (10.0).
    if (line.find(" = ") == std::string::npos || line.find("OGRFeature") != std::string::npos) continue;
    // The added newline makes the whole value match: "= 7" is not satisfied by "= 70".
    EXPECT_NE(after.find(line + "\n"), std::string::npos) << line;
    ++values;
  }
  // Four rows of 19 fields give 76 lines; without this check an empty listing would pass the loop.
  EXPECT_GE(values, 4 * 19);
}

class LandXmlPeer : public JobDataTest {
 protected:
  // The element lands directly under the LandXML root, after Units, so it must be one the schema
  // allows there. The declared encoding has to match the single-byte text the writer produces.
  std::string Validate(const std::string& element, int* status) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
        "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" version=\"1.0\" date=\"2024-05-01\" "
        "time=\"10:11:12\"><Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
        "temperatureUnit=\"celsius\" pressureUnit=\"HPA\"/></Units>" +
        element + "</LandXML>\n";
    {
      // Binary mode keeps the bytes as written, and the block closes the file before xmllint opens
      // it.
      std::ofstream out(Host("points.xml"), std::ios::binary);
      out << doc;
    }
    return RunTool("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                       "/landxml/schema/LandXML-1.0.xsd' '" + Host("points.xml") + "'",
                   status);
  }
};

TEST_F(LandXmlPeer, TheJobPointsValidateAgainstTheSchemaAndKeepTheirTexts) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  tw::jobdata::SetAlphaNumericSetting(1);
  PNT a = Pnt(L"A&1", 1, 2, 3, L"<TREE>", L"");
  ASSERT_EQ(points->StorePoint(&a, 1, 1, 6, 0, 0, 2, 2333, 1), 1);
  // No UpdatePoint follows: the XML is expected to show the point as it stands in memory.
  points->NameLookup(L"A&1")->setDesc(L"O'Brien's \u00E9t\u00E9 > 5");
  ASSERT_EQ(Store(L"2", 4, 5), 1);  // no elevation, no code, no role
  PNT c = Pnt(L"3", 7, 8, 9, L"", L"a note");
  ASSERT_EQ(points->StorePoint(&c, 1, 1, 0, 0, 0, 0, 0, 1), 1);
  points->NameLookup(L"2")->setState(0);  // "null" is no word of the schema
  FStream out;
  Collection().toXml(out);
  // Starts at a failing value, so a status that was never filled in cannot pass for success.
  int status = -1;
  const std::string result = Validate(out.Bytes(), &status);
  EXPECT_EQ(status, 0) << result << "\n" << out.Bytes();
  EXPECT_NE(out.Bytes().find("name=\"A&amp;1\""), std::string::npos) << out.Bytes();
  EXPECT_NE(out.Bytes().find("code=\"&lt;TREE&gt;\""), std::string::npos) << out.Bytes();
  // Each é must be the one byte E9, as the windows-1252 declaration in Validate promises.
  EXPECT_NE(out.Bytes().find("\xE9t\xE9"), std::string::npos) << out.Bytes();
  EXPECT_EQ(out.Bytes().find("\"null\""), std::string::npos) << out.Bytes();
}

TEST_F(LandXmlPeer, PrefixCodeNamesTheWrittenPoints) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  struct Case {
    int prefix;
    const wchar_t* code;
    const char* name;
  } cases[] = {{1, L"TREE", "TREE12"}, {1, L"", "NODESC12"}, {0, L"TREE", "12"}, {0, L"", "12"}};
  // With prefix 1, code TREE and name 12 give TREE12, and a missing code gives NODESC12. With
  // prefix 0 the name stays 12 either way.
  for (const Case& c : cases) {
    tw::jobdata::SetPrefixCodeSetting(c.prefix);
    CgPointLQ p;
    p.setName(L"12");
    // For an empty text setCode is not called at all, so those cases cover a point whose code was
    // never set.
    if (*c.code) p.setCode(c.code);
    p.setNorthing(1);
    p.setEasting(2);
    FStream out;
    p.toXml(out);
    EXPECT_NE(out.Bytes().find(std::string("name=\"") + c.name + "\""), std::string::npos) << out.Bytes();
    int status = -1;
    // A single point is not allowed directly under the root, so it is wrapped in a CgPoints group.
    const std::string result = Validate("<CgPoints>" + out.Bytes() + "</CgPoints>", &status);
    EXPECT_EQ(status, 0) << result;
  }
}

}  // namespace
}  // namespace jobdata_test
