// Points and figures tables read by programs we did not write: GDAL's ogrinfo and shapelib's
// dbfdump must see the same field names, types, widths and values as we wrote.

#include <cstdio>
#include <cwchar>
#include <memory>

#include "testing/Require.h"
#include "tools/base/FigureDB.h"
#include "tools/base/SegmentPnt.h"
#include "tools/base/tests/PointsTableSupport.h"
#include "testing/PeerTool.h"

namespace {

using tw::testing::RunTool;

class TableReadersTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    TestPointDB points(&code_);
    ASSERT_EQ(points.DBCreate(Path("job.dbf")), 1);
    points.next.name = L"1";
    points.next.desc = L"\u20AC caf\u00E9";  // euro sign and e acute: Windows-1252 0x80 and 0xE9
    points.next.north = 5000.25;
    points.next.east = -12.5;
    points.next.hasElevation = true;
    points.next.elevation = 101.125;
    points.next.role = 7;
    ASSERT_EQ(points.RecAdd(nullptr), 1);
    ASSERT_EQ(points.Add(L"A10", 1.0, 2.0), 1);  // no elevation
    points.DBClose();

    FigureDB figures(&code_);
    ASSERT_EQ(figures.DBCreate(Path("job_figures.dbf")), 1);
    figure_rec fig;
    fig.figNum = 12;
    fig.grpNum = 3;
    fig.status = 1;
    fig.figType = 2;
    fig.desc = L"edge";
    segment_pnt node;
    crds_initPnt(&node.pnt);
    std::wcscpy(node.pnt.name, L"101");
    node.owner = &fig;
    node.nodeNum = 3;
    node.type = 1;
    ASSERT_EQ(figures.AddSegment(&node), 1);
    figures.DBClose();
  }

  void ExpectAll(const std::string& output, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n" << output;
  }
};

TEST_F(TableReadersTest, GdalReadsThePointsAndFiguresTables) {
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  std::string points = RunTool("ogrinfo -ro -al '" + HostPath("job.dbf") + "'");
  ExpectAll(points, {
                        "Feature Count: 2",
                        "NAME: String (32.0)",
                        "DESC: String (32.0)",
                        "NORTH: Real (16.6)",
                        "EAST: Real (16.6)",
                        "ELEVATION: Real (16.6)",
                        "CODE: String (32.0)",
                        "STATE: Integer (4.0)",
                        "PNTREF: String (32.0)",
                        "PNTGEO: Integer (4.0)",
                        "DTMATTRIB: Integer (4.0)",
                        "TIMESTAMP: String (32.0)",
                        "ROLE: Integer (4.0)",
                        "ID: String (10.0)",
                        "SURVORDER: String (2.0)",
                        "PNTSURV: Integer (4.0)",
                        "ZONENUMBER: Integer (4.0)",
                        "SURVHORD: String (2.0)",
                        "SURVVORD: String (10.0)",
                        "NOTE: String (32.0)",
                        "KEPTROLE: Integer (4.0)",
                        "NAME (String) = 1\n",
                        "DESC (String) = \xE2\x82\xAC caf\xC3\xA9\n",
                        "NORTH (Real) = 5000.250000",
                        "EAST (Real) = -12.500000",
                        "ELEVATION (Real) = 101.125000",
                        "ROLE (Integer) = 7",
                        "NAME (String) = A10\n",
                        "ELEVATION (Real) = (null)",  // a point without elevation
                    });
  EXPECT_EQ(points.find("LAT:"), std::string::npos);  // no geodetic fields in a new table

  std::string figures = RunTool("ogrinfo -ro -al '" + HostPath("job_figures.dbf") + "'");
  ExpectAll(figures, {
                         "Feature Count: 1",
                         "FIG_NUM: Integer64 (16.0)",
                         "NODE_NUM: Integer64 (16.0)",
                         "NODE_TYPE: Integer (2.0)",
                         "NODE_ID: String (32.0)",
                         "CODE: String (32.0)",
                         "DESC: String (32.0)",
                         "GRP_NUM: Integer64 (16.0)",
                         "FIG_TYPE: Integer (2.0)",
                         "STATUS: Integer (1.0)",
                         "FIG_NUM (Integer64) = 12",
                         "NODE_NUM (Integer64) = 3",
                         "NODE_TYPE (Integer) = 1",
                         "NODE_ID (String) = 101",
                         "DESC (String) = edge",
                         "GRP_NUM (Integer64) = 3",
                         "FIG_TYPE (Integer) = 2",
                         "STATUS (Integer) = 1",
                     });
}

TEST_F(TableReadersTest, ShapelibReadsThePointsAndFiguresTables) {
  TW_REQUIRE_TOOL("dbfdump", "shapelib");
  std::string points = RunTool("dbfdump -h -m -r '" + HostPath("job.dbf") + "'");
  ExpectAll(points, {
                        "Field 0: Type=C/String, Title=`NAME', Width=32, Decimals=0",
                        "Field 2: Type=N/Double, Title=`NORTH', Width=16, Decimals=6",
                        "Field 4: Type=N/Double, Title=`ELEVATION', Width=16, Decimals=6",
                        "Field 6: Type=N/Integer, Title=`STATE', Width=4, Decimals=0",
                        "Field 12: Type=C/String, Title=`ID', Width=10, Decimals=0",
                        "Field 18: Type=C/String, Title=`NOTE', Width=32, Decimals=0",
                        "NAME: 1 ",
                        "DESC: \x80 caf\xE9 ",  // the bytes of the ANSI code page
                        "NORTH: 5000.250000",
                        "EAST: -12.500000",
                        "ELEVATION: 101.125000",
                        "ROLE: 7",
                        "NAME: A10 ",
                    });
  // KEPTROLE closes the record; no geodetic field in a new table.
  EXPECT_NE(points.find("Field 19: Type=N/Integer, Title=`KEPTROLE', Width=4, Decimals=0"), std::string::npos);
  EXPECT_EQ(points.find("Field 20:"), std::string::npos);

  std::string figures = RunTool("dbfdump -h -m -r '" + HostPath("job_figures.dbf") + "'");
  ExpectAll(figures, {
                         "Field 0: Type=N/Double, Title=`FIG_NUM', Width=16, Decimals=0",
                         "Field 3: Type=C/String, Title=`NODE_ID', Width=32, Decimals=0",
                         "Field 8: Type=N/Integer, Title=`STATUS', Width=1, Decimals=0",
                         "FIG_NUM: 12 ",
                         "NODE_NUM: 3 ",
                         "NODE_ID: 101 ",
                         "DESC: edge",
                         "STATUS: 1",
                     });
}

}  // namespace
