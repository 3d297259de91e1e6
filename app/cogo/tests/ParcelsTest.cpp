// The parcels list and the parcel tool on a small LandXML job (the file validates against the
// published schema): rows, first opening, highlight and group visibility, storing the boundary
// with and without a figure, the tool's text, drawing and switches, and parcels that went with
// their job (kept by name, never followed).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/cogo/CogoProgram.h"
#include "app/cogo/ParcelTool.h"
#include "app/cogo/ParcelsDlg.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "testing/Require.h"
#include "tools/model/Units.h"

namespace {
using maptools_test::MapToolsTest;

const char* const kHead =
    "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" date=\"2026-01-01\" "
    "time=\"00:00:00\" version=\"1.0\">";

// One group "Lots" with a 20 m square lot of four lines (shifted east by the shift), or, with
// two groups, also "Roads" with "Road 1".
std::string ParcelsFile(bool twoGroups, const char* lotName = "Lot 1", int shift = 0) {
  auto corner = [shift](int n, int e) { return std::to_string(n) + " " + std::to_string(e + shift); };
  std::string xml =
      std::string(kHead) + "<Parcels name=\"Lots\"><Parcel name=\"" + lotName + "\" desc=\"Corner lot\"><CoordGeom>";
  const int square[5][2] = {{1000, 2000}, {1000, 2020}, {1020, 2020}, {1020, 2000}, {1000, 2000}};
  for (int i = 0; i < 4; ++i)
    xml += "<Line><Start>" + corner(square[i][0], square[i][1]) + "</Start><End>" +
           corner(square[i + 1][0], square[i + 1][1]) + "</End></Line>";
  xml += "</CoordGeom></Parcel></Parcels>";
  if (twoGroups)
    xml +=
        "<Parcels name=\"Roads\"><Parcel name=\"Road 1\" desc=\"Lane\"><CoordGeom>"
        "<Line><Start>900 2000</Start><End>900 2100</End></Line></CoordGeom></Parcel></Parcels>";
  return xml + "</LandXML>\n";
}

// The drawing the tool does: segments opened, colour and lines.
class DrawLog : public tw::jobdata::ModelDrawSeam {
 public:
  long OpenSubSegment(const char* name) override {
    opened.emplace_back(name);
    return static_cast<long>(opened.size());
  }
  void FlushContents(long key, const char*) override { flushed.push_back(key); }
  void SetColorByIndex(const char* what, int index) override {
    if (std::string(what) == "geometry") colour = index;
  }
  int InsertLinePnts(const PNT&, const PNT&) override { return ++lines; }
  std::vector<std::string> opened;
  std::vector<long> flushed;
  int colour = -1, lines = 0;
};

class FigureLog : public tw::jobdata::GeometryFigureSeam {
 public:
  void AddPoint(const CString& name, int) override { names.push_back(name); }
  std::vector<CString> names;
};

// Next point IDs 1, 2, 3...
class NextIds : public tw::jobdata::SurveySeam {
 public:
  CString GetNextPointId() override {
    CString s;
    s.Format(L"%d", next);
    return s;
  }
  void SetNextPointId(const CString&) override { ++next; }
  int next = 1;
};

// The list or the tool with the store question answered by the test.
template <class Base>
class Answered : public Base {
 public:
  int AskYesNo(const CString&, const CString& text) override {
    asked.push_back(text);
    return yes;
  }
  int yes = 1;
  std::vector<CString> asked;
};
using TestList = Answered<CParcelsDlg>;
using TestTool = Answered<CParcelTool>;

class Parcels : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    tw::jobdata::SetModelDrawSeam(&draw);
    tw::jobdata::SetGeometryFigureSeam(&figure);
    tw::jobdata::SetSurveySeam(&ids);
    theLXDoc().Init(0);
    theLXDoc().EnsureUnits();
    list = std::make_unique<TestList>();
    tool = std::make_unique<TestTool>();
  }
  void TearDown() override {
    if (list->GetSafeHwnd()) list->DestroyWindow();
    if (tool->GetSafeHwnd()) tool->DestroyWindow();
    list.reset();
    tool.reset();
    theLXDoc().Reset();
    theLXDoc().units().DeleteMembers();
    tw::jobdata::SetGeometryFigureSeam(nullptr);
    tw::jobdata::SetSurveySeam(nullptr);
    tw::jobdata::SetModelDrawSeam(nullptr);
    MapToolsTest::TearDown();
  }
  std::string WriteJobFile(const std::string& text) {
    const std::string path = Host("Job") + "/In.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Import(const std::string& text) {
    WriteJobFile(text);
    ASSERT_EQ(tw::jobdata::ImportLandXmlFile(L"\\Job\\In.xml", false), 1);
  }
  // The job closes and another one with these parcels opens.
  void NextJob(const std::string& text) {
    list->JobClosed();
    tool->JobClosed();
    theLXDoc().Reset();
    theLXDoc().Init(0);
    theLXDoc().EnsureUnits();
    Import(text);
  }
  static ParcelLQ* Find(const wchar_t* group, const wchar_t* name) {
    ParcelsLQ* g = theLXDoc().parcels().Find(group);
    return g ? g->parcels().Find(name) : nullptr;
  }
  int JobPoints() { return points_->PointCount(); }
  CString Text(int row) { return list->Grid().GetItemText(row, 1); }
  int Image(int row, int column) { return list->Grid().GetItemImage(row, column); }
  bool StoreEnabled() { return list->GetDlgItem(CParcelsDlg::kStore)->IsWindowEnabled() != FALSE; }
  void StartTool(ParcelLQ* parcel) {
    ASSERT_TRUE(tool->Create(frame_, CParcelTool::kTemplate, CBRS_BOTTOM, CParcelTool::kTemplate));
    tool->Activate(parcel);
  }

  DrawLog draw;
  FigureLog figure;
  NextIds ids;
  // Made once the fixture's application is up (the list's images need it).
  std::unique_ptr<TestList> list;
  std::unique_ptr<TestTool> tool;
};

TEST_F(Parcels, TheFixtureIsValidLandXml) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  const std::string path = WriteJobFile(ParcelsFile(true));
  const std::string command = "xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                              "/landxml/schema/LandXML-1.0.xsd' '" + path + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(Parcels, OneGroupWithOneParcelOpensExpandedWithTheParcelSelected) {
  Import(ParcelsFile(false));
  list->Open();
  ASSERT_NE(list->GetSafeHwnd(), nullptr);
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_EQ(Text(0), CString(L"Lots"));
  EXPECT_EQ(Image(0, 0), CParcelsDlg::kOn);
  EXPECT_EQ(Image(0, 1), CParcelsDlg::kExpanded);
  EXPECT_EQ(Text(1), CString(L"Lot 1"));
  EXPECT_EQ(Image(1, 0), CParcelsDlg::kOff);
  EXPECT_EQ(Image(1, 1), CParcelsDlg::kParcelImage);
  EXPECT_EQ(list->SelectedParcel(), Find(L"Lots", L"Lot 1"));
  // The buttons were set before the fill that selected the parcel.
  EXPECT_FALSE(StoreEnabled());
  list->OnGridClick(1, 1);
  EXPECT_TRUE(StoreEnabled());
  // The second button is enabled with the store button and does nothing.
  EXPECT_TRUE(list->GetDlgItem(CParcelsDlg::kSecond)->IsWindowEnabled());
  list->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelsDlg::kSecond, BN_CLICKED), 0);
  EXPECT_TRUE(list->asked.empty());
  EXPECT_EQ(JobPoints(), 0);
}

TEST_F(Parcels, GroupsOpenByNameAndShowOrHideByImage) {
  Import(ParcelsFile(true));
  list->Open();
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_EQ(Image(0, 1), CParcelsDlg::kCollapsed);
  EXPECT_EQ(list->SelectedParcel(), nullptr);
  list->OnGridClick(1, 1);  // "Roads" by name: opens
  ASSERT_EQ(list->Grid().GetRowCount(), 3);
  EXPECT_EQ(Text(2), CString(L"Road 1"));
  EXPECT_EQ(list->IsExpanded(L"Roads"), 1);

  ParcelsLQ* roads = theLXDoc().parcels().Find(L"Roads");
  ASSERT_TRUE(roads->isVisible());
  list->OnGridClick(1, 0);
  EXPECT_FALSE(roads->isVisible());
  EXPECT_EQ(Image(1, 0), CParcelsDlg::kOff);
  list->OnGridClick(1, 0);
  EXPECT_TRUE(roads->isVisible());
  EXPECT_EQ(Image(1, 0), CParcelsDlg::kOn);

  // Open groups stay open when the list is shown again.
  list->HideModeless();
  list->Open();
  EXPECT_EQ(list->Grid().GetRowCount(), 3);
}

TEST_F(Parcels, TheParcelImageTogglesTheHighlightAndClearsTheSelection) {
  Import(ParcelsFile(true));
  list->Open();
  list->OnGridClick(0, 1);  // open "Lots"
  ParcelLQ* lot = Find(L"Lots", L"Lot 1");
  list->OnGridClick(1, 1);
  ASSERT_TRUE(StoreEnabled());
  list->OnGridClick(1, 0);
  EXPECT_TRUE(lot->isSelected());
  EXPECT_EQ(Image(1, 0), CParcelsDlg::kOn);
  EXPECT_EQ(list->SelectedParcel(), nullptr);
  // With no parcel selected the store button does nothing (and asks nothing).
  list->OnStorePoints();
  EXPECT_TRUE(list->asked.empty());
  list->OnGridClick(1, 0);
  EXPECT_FALSE(lot->isSelected());
  EXPECT_EQ(Image(1, 0), CParcelsDlg::kOff);
  list->OnGridClick(1, 0);
  EXPECT_TRUE(lot->isSelected());
  // One highlight at a time, also when the lot's group is closed meanwhile.
  list->OnGridClick(2, 1);  // open "Roads"
  list->OnGridClick(0, 1);  // close "Lots"
  ASSERT_EQ(Text(2), CString(L"Road 1"));
  list->OnGridClick(2, 0);
  EXPECT_TRUE(Find(L"Roads", L"Road 1")->isSelected());
  EXPECT_FALSE(lot->isSelected());
}

// Yes stores only the boundary's four corners; no also joins them with a closed figure. Either
// from the list or from the tool; each case on a lot of its own.
TEST_F(Parcels, StoringTheBoundaryWithAndWithoutAFigure) {
  struct Case {
    bool fromTool;
    int yes;
    size_t figureNodes;
  };
  int shift = 0;
  for (const Case& c : {Case{false, 1, 0}, Case{false, 0, 5}, Case{true, 1, 0}, Case{true, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << "tool " << c.fromTool << " yes " << c.yes);
    NextJob(ParcelsFile(false, "Lot 1", shift += 100));
    figure.names.clear();
    const int before = JobPoints();
    if (c.fromTool) {
      if (!tool->GetSafeHwnd()) StartTool(Find(L"Lots", L"Lot 1"));
      else tool->Activate(Find(L"Lots", L"Lot 1"));
      tool->yes = c.yes;
      tool->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelTool::kStore, BN_CLICKED), 0);
      ASSERT_FALSE(tool->asked.empty());
    } else {
      list->Open();
      list->OnGridClick(1, 1);
      list->yes = c.yes;
      list->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelsDlg::kStore, BN_CLICKED), 0);
      ASSERT_FALSE(list->asked.empty());
    }
    EXPECT_EQ(JobPoints() - before, 4);
    EXPECT_EQ(figure.names.size(), c.figureNodes);
  }
}

TEST_F(Parcels, TheToolShowsDrawsAndSwitchesTheFrame) {
  Import(ParcelsFile(false));
  Find(L"Lots", L"Lot 1")->setOwner(L"J. Surveyor");
  TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
  frame_->SetUIMode(3);
  auto* bar = dynamic_cast<CParcelTool*>(frame_->ActivateParcelTool(1, Find(L"Lots", L"Lot 1")));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), CParcelTool::kUIMode);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(bar->Info(), CString(L"Description: Corner lot  Owner: J. Surveyor")) << bar->Info().GetString();
  CString shown;
  bar->GetDlgItemText(CParcelTool::kInfo, shown);
  EXPECT_EQ(shown, bar->Info());
  // The boundary in the work area's stake line sketch, emptied first, in colour 5.
  ASSERT_GE(draw.opened.size(), 2u);
  EXPECT_EQ(draw.opened[draw.opened.size() - 2], "workarea");
  EXPECT_EQ(draw.opened.back(), "stakeline");
  EXPECT_FALSE(draw.flushed.empty());
  EXPECT_EQ(draw.colour, 5);
  EXPECT_EQ(draw.lines, 4);

  // Done goes back to the mode the tool came over; Esc closes as the close button does.
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelTool::kDone, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_FALSE(bar->IsWindowVisible());
  frame_->ActivateParcelTool(1, Find(L"Lots", L"Lot 1"));
  EXPECT_EQ(bar->GetEscapeCmd(), static_cast<int>(CParcelTool::kClose));
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelTool::kClose, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);

  // The list button leaves the tool and opens the parcels list (command 1913).
  frame_->ActivateParcelTool(1, Find(L"Lots", L"Lot 1"));
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CParcelTool::kList, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  tw::PumpMessages();
  auto& services = static_cast<CogoProgramServices&>(TestApp().GetCogoServices());
  ASSERT_NE(services.GetParcelsDlg(), nullptr);
  EXPECT_TRUE(services.GetParcelsDlg()->IsWindowVisible());
  EXPECT_EQ(services.GetParcelsDlg()->Grid().GetRowCount(), 2);
  services.DestroyLongLived();
  TestApp().SetCogoServices(std::make_unique<CCogoServices>());
}

// After the job closed the list and the tool hold only names: a row of a parcel that is gone
// refills the list, the tool stores nothing, and a parcel of the same name in the next job is
// looked up afresh.
TEST_F(Parcels, ParcelsOfAClosedJobAreNeverFollowed) {
  Import(ParcelsFile(true));
  list->Open();
  list->OnGridClick(0, 1);  // open "Lots"
  ASSERT_EQ(list->Grid().GetRowCount(), 3);
  list->OnGridClick(1, 1);
  list->OnGridClick(1, 0);
  StartTool(Find(L"Lots", L"Lot 1"));

  NextJob(ParcelsFile(false, "Lot 7"));
  EXPECT_EQ(list->SelectedParcel(), nullptr);
  EXPECT_EQ(list->HighlightedParcel(), nullptr);
  EXPECT_EQ(tool->Parcel(), nullptr);
  tool->OnStorePoints();
  EXPECT_TRUE(tool->asked.empty());
  EXPECT_EQ(JobPoints(), 0);

  // The list is filled afresh from the new job when it is opened again.
  list->Open();
  ASSERT_EQ(list->Grid().GetRowCount(), 2);
  EXPECT_EQ(Text(1), CString(L"Lot 7"));
  EXPECT_EQ(list->SelectedParcel(), Find(L"Lots", L"Lot 7"));

  // A row left from before a change that the list was not shown for is refilled, not followed.
  ParcelLQ* gone = Find(L"Lots", L"Lot 7");
  theLXDoc().parcels().Find(L"Lots")->parcels().RemoveKey(L"Lot 7");
  delete gone;
  list->OnGridClick(1, 1);
  EXPECT_EQ(list->SelectedParcel(), nullptr);
  EXPECT_EQ(list->Grid().GetRowCount(), 1);
  EXPECT_FALSE(StoreEnabled());
}

}  // namespace
