// The cross-section template editor and its preview, and the zone editor: listing, conversions,
// zone commands, by-station view, Cancel, the preview's frame and marker.

#include <algorithm>
#include <cmath>

#include "app/roads/RoadEditorOwner.h"
#include "app/roads/TemplateTool.h"
#include "app/roads/ZoneEditorDlg.h"
#include "app/roads/tests/RoadsTestSupport.h"
#include "app/shell/XGDialog.h"

using namespace roads_test;

namespace {

// An owner that records the editor's result.
class RecordingOwner : public CXGDialog, public CRoadEditorOwner {
 public:
  RecordingOwner() : CXGDialog(2628) {}
  void Reload(int result) override { results.push_back(result); }
  CXGDialog* OwnerDialog() override { return this; }
  std::vector<int> results;
};

class TemplateToolTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    road = Road(1000.0);
    tmpl = Template(L"Lines");
    left = Side(tmpl, 2);
    right = Side(tmpl, 1);
  }
  CTemplateTool& Tool() {
    if (!tool.GetSafeHwnd()) tool.ShowModeless(1);
    tool.OpenTemplate(tmpl, &owner);
    return tool;
  }
  AlignmentLQ* road = nullptr;
  GradeSurfaceLQ* tmpl = nullptr;
  Zones* left = nullptr;
  Zones* right = nullptr;
  CTemplateTool tool;
  RecordingOwner owner;
};

}  // namespace

TEST_F(TemplateToolTest, ListsTheZonesCoveringTheStationFromTheCentreOut) {
  Zone* outer = AddZone(left, L"ditch", 3000, 2.0, 1, -25.0);
  Zone* inner = AddZone(left, L"lane", 1000, 3.5, 1, -2.0);
  Zone* later = AddZone(left, L"bay", 2000, 2.5, 1, -2.0, 1050.0, 1080.0);
  Zone* open = AddZone(left, L"open", 4000, 1.0, 1, 0.0);
  open->resetValue_StaEnd();  // no end station: never listed
  struct Case {
    double station;
    std::vector<Zone*> listed;
  } cases[] = {
      {1000.0, {inner, outer}},        {1050.0, {inner, later, outer}},  // at the range's edge
      {1080.0, {inner, later, outer}}, {1080.5, {inner, outer}},        {1100.0, {inner, outer}}, {1100.1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(template_listedZones(left, c.station), c.listed) << c.station;
  EXPECT_TRUE(template_listedZones(nullptr, 1000.0).empty());

  CTemplateTool& t = Tool();
  EXPECT_EQ(t.Listed(), (std::vector<Zone*>{inner, outer}));
  EXPECT_DOUBLE_EQ(t.Station(), 1000.0);
  ASSERT_EQ(t.Grid().GetRowCount(), 3);
  EXPECT_EQ(t.Grid().GetItemText(1, 0), CString(L"lane"));
  EXPECT_EQ(t.Grid().GetItemText(0, 0), tw::roads::RoadText(25796));
  t.SelectSide(0);
  EXPECT_TRUE(t.Listed().empty());
  EXPECT_EQ(t.Grid().GetItemText(0, 0), tw::roads::RoadText(25797));
}

TEST_F(TemplateToolTest, RowValuesConvertBetweenSlopeAndVerticalDistance) {
  Zone* slope = AddZone(left, L"s", 1000, 4.0, 1, -2.0);
  Zone* vd = AddZone(left, L"v", 2000, 5.0, 2, 0.25);
  Zone* flat = AddZone(left, L"f", 3000, 0.0, 2, 0.3);
  Zone* unset = AddZone(left, L"u", 4000, 2.0, 0, 0.0);
  unset->resetValue_StartVertType();
  // A width transition from 4 at 1000 to 6 at 1100 for the by-station values.
  auto* w = new ZoneWidth(slope);
  w->setStaStart(1000.0);
  w->setStaEnd(1100.0);
  w->setStartWidth(4.0);
  w->setEndWidth(6.0);
  slope->zonewidth().AddTail(w);
  struct Case {
    Zone* zone;
    double station;
    int byStation;
    TemplateRowValues expect;
  } cases[] = {
      {slope, 1050.0, 0, {4.0, 1, -2.0, -0.08}}, {slope, 1050.0, 1, {5.0, 1, -2.0, -0.10}},
      {vd, 1000.0, 0, {5.0, 2, 5.0, 0.25}},      {flat, 1000.0, 0, {0.0, 2, 0.0, 0.3}},
      {unset, 1000.0, 0, {2.0, 0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const TemplateRowValues v = template_rowValues(*c.zone, c.station, c.byStation);
    EXPECT_NEAR(v.width, c.expect.width, 1e-9) << c.zone->getName().ToUtf8();
    EXPECT_EQ(v.type, c.expect.type) << c.zone->getName().ToUtf8();
    EXPECT_NEAR(v.slope, c.expect.slope, 1e-9) << c.zone->getName().ToUtf8();
    EXPECT_NEAR(v.vertDistance, c.expect.vertDistance, 1e-9) << c.zone->getName().ToUtf8();
  }
  CTemplateTool& t = Tool();
  // Type 2 at width 0 shows a slope of 0.000 %; an unset type shows no values, read-only.
  EXPECT_EQ(t.Grid().GetItemText(3, 3), CString(L"0.000%"));
  EXPECT_EQ(t.Grid().GetItemText(4, 3), CString());
  EXPECT_FALSE(t.Grid().IsCellEditable(4, 3));
  EXPECT_FALSE(t.Grid().IsCellEditable(4, 4));
  EXPECT_FALSE(t.Grid().IsCellEditable(1, 4));  // a slope zone's vertical distance is computed
  EXPECT_TRUE(t.Grid().IsCellEditable(1, 3));
}

TEST_F(TemplateToolTest, CellEditsChangeTheZoneAndConvertOnATypeChange) {
  Zone* z = AddZone(left, L"lane", 1000, 4.0, 1, -2.0);
  CTemplateTool& t = Tool();
  t.OnCellEdited(1, 0, L"kerb lane");
  EXPECT_EQ(z->getName(), CString(L"kerb lane"));
  t.OnCellEdited(1, 1, L"-3");  // not above 0: nothing taken
  EXPECT_DOUBLE_EQ(z->getStartWidth(), 4.0);
  t.OnCellEdited(1, 1, L"5");
  EXPECT_DOUBLE_EQ(z->getStartWidth(), 5.0);
  EXPECT_DOUBLE_EQ(z->getEndWidth(), 5.0);
  t.OnCellEdited(1, 3, L"3%");  // the number before the percent sign
  EXPECT_DOUBLE_EQ(z->getStartVertValue(), 3.0);
  EXPECT_DOUBLE_EQ(z->getEndVertValue(), 3.0);
  EXPECT_EQ(t.Grid().GetItemText(1, 4), CString(L"0.150"));
  // Slope to vertical distance and back.
  t.OnCellEdited(1, 2, tw::roads::RoadText(25800));
  EXPECT_EQ(z->getStartVertType(), 2);
  EXPECT_EQ(z->getEndVertType(), 2);
  EXPECT_NEAR(z->getStartVertValue(), 0.15, 1e-12);
  EXPECT_FALSE(t.Grid().IsCellEditable(1, 3));
  EXPECT_TRUE(t.Grid().IsCellEditable(1, 4));
  t.OnCellEdited(1, 4, L"");
  EXPECT_DOUBLE_EQ(z->getStartVertValue(), 0.0);
  t.OnCellEdited(1, 4, L"0.2");
  t.OnCellEdited(1, 2, tw::roads::RoadText(25799));
  EXPECT_EQ(z->getStartVertType(), 1);
  EXPECT_NEAR(z->getStartVertValue(), 4.0, 1e-12);
  // An unset type takes the chosen one without converting.
  Zone* u = AddZone(left, L"u", 2000, 2.0, 0, 7.0);
  u->resetValue_StartVertType();
  u->resetValue_EndVertType();
  t.RefreshZones();
  t.OnCellEdited(2, 2, tw::roads::RoadText(25800));
  EXPECT_EQ(u->getStartVertType(), 2);
  EXPECT_DOUBLE_EQ(u->getStartVertValue(), 7.0);
}

TEST_F(TemplateToolTest, ZoneCommandsAddMoveCopyAndDelete) {
  CTemplateTool& t = Tool();
  t.OnZoneCommand(CTemplateTool::kAddZone);
  t.OnZoneCommand(CTemplateTool::kAddZone);
  ASSERT_EQ(t.Listed().size(), 2u);
  Zone* first = t.Listed()[0];
  Zone* second = t.Listed()[1];
  EXPECT_EQ(first->getPriority(), 1000);
  EXPECT_EQ(second->getPriority(), 2000);
  EXPECT_EQ(second->getName(), CString(L"Zone 2"));
  EXPECT_DOUBLE_EQ(first->getStaStart(), 1000.0);
  EXPECT_DOUBLE_EQ(first->getStaEnd(), 1100.0);
  EXPECT_EQ(first->getStartVertType(), 1);
  // Move down swaps the priorities, never renumbers.
  t.OnRowClick(1, 0);
  EXPECT_EQ(t.CurrentZone(), first);
  t.OnZoneCommand(CTemplateTool::kMoveDown);
  EXPECT_EQ(first->getPriority(), 2000);
  EXPECT_EQ(second->getPriority(), 1000);
  EXPECT_EQ(t.CurrentRow(), 2);
  EXPECT_EQ(t.Listed()[0], second);
  t.OnZoneCommand(CTemplateTool::kMoveDown);  // already last
  EXPECT_EQ(first->getPriority(), 2000);
  // Copy into an empty side asks nothing; into a side with zones it asks, and a refusal keeps it.
  t.OnZoneCommand(CTemplateTool::kCopyLeftToRight);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(right->zone().GetCount(), 2);
  ui.confirm = false;
  t.OnZoneCommand(CTemplateTool::kCopyRightToLeft);
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(t.CurrentZone(), first);  // the left side kept its zones
  ui.confirm = true;
  // Delete the current zone; delete all.
  t.OnZoneCommand(CTemplateTool::kDeleteZone);
  EXPECT_EQ(left->zone().GetCount(), 1);
  EXPECT_EQ(t.CurrentZone(), nullptr);
  t.OnZoneCommand(CTemplateTool::kEditZone);  // no current zone: a notice
  EXPECT_EQ(ui.messages.size(), 1u);
  t.SelectSide(0);
  t.OnZoneCommand(CTemplateTool::kDeleteAll);
  EXPECT_TRUE(right->zone().IsEmpty());
}

TEST_F(TemplateToolTest, TheTemplatesRibbonsAreDrawnOnOpeningAndAgainAfterAnEdit) {
  AddZone(left, L"Lane", 1000, 3.5, 1, -2.5);
  AddZone(right, L"Lane", 1000, 3.5, 1, -2.5);
  CTemplateTool& t = Tool();
  // 100 m in 5 m steps on each side, the left side first.
  ASSERT_EQ(draw.polygons.size(), 40u);
  t.OnCellEdited(1, 1, L"4");
  ASSERT_EQ(draw.polygons.size(), 80u);
  // The left lane's last quadrilateral reaches out to the new width (its third point the outer
  // edge); the right one keeps its own.
  const auto outer = [&](std::size_t i) {
    const auto& q = draw.polygons[i];
    return std::min(std::fabs(q[6]), std::fabs(q[7]));
  };
  EXPECT_NEAR(outer(59), 4.0, 1e-9);
  EXPECT_NEAR(outer(79), 3.5, 1e-9);
}

TEST_F(TemplateToolTest, WithoutItsAlignmentNothingIsAddedAndTheStationStays) {
  tmpl->setAlignmentRef(L"Elsewhere");
  CTemplateTool& t = Tool();
  t.OnZoneCommand(CTemplateTool::kAddZone);
  EXPECT_TRUE(left->zone().IsEmpty());
  t.SetStation(50.0);
  EXPECT_DOUBLE_EQ(t.Station(), 0.0);
  EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(TemplateToolTest, ByStationShowsInterpolatedValuesReadOnly) {
  Zone* z = AddZone(left, L"lane", 1000, 4.0, 1, -2.0);
  auto* w = new ZoneWidth(z);
  w->setStaStart(1000.0);
  w->setStaEnd(1100.0);
  w->setStartWidth(4.0);
  w->setEndWidth(8.0);
  z->zonewidth().AddTail(w);
  CTemplateTool& t = Tool();
  t.SetByStation(1);
  t.SetStation(1025.0);
  EXPECT_EQ(t.Grid().GetItemText(1, 1), CString(L"5.000"));
  for (int c = 0; c < 5; ++c) EXPECT_FALSE(t.Grid().IsCellEditable(1, c)) << c;
  t.OnCellEdited(1, 1, L"9");  // read-only: nothing changes
  EXPECT_DOUBLE_EQ(z->getStartWidth(), 4.0);
  t.SetByStation(0);
  EXPECT_EQ(t.Grid().GetItemText(1, 1), CString(L"4.000"));
  EXPECT_TRUE(t.Grid().IsCellEditable(1, 1));
  // A station before the alignment's start goes to the start.
  t.SetStation(900.0);
  EXPECT_DOUBLE_EQ(t.Station(), 1000.0);
}

TEST_F(TemplateToolTest, CancelRestoresTheTemplateWithTheZoneEditorsChanges) {
  AddZone(left, L"lane", 1000, 4.0, 1, -2.0);
  AddZone(right, L"lane", 1000, 3.0, 1, -2.0);
  CTemplateTool& t = Tool();
  t.OnRowClick(1, 0);
  t.OnCellEdited(1, 1, L"7");
  t.OnZoneCommand(CTemplateTool::kEditZone);
  ASSERT_NE(t.ZoneEditor(), nullptr);
  CZoneEditorDlg& ze = *t.ZoneEditor();
  ze.SetMode(2);
  ze.OnAdd();
  ze.OnOK();  // the zone editor keeps its change; the template editor is cancelled
  EXPECT_EQ(t.CurrentZone()->zonewidth().GetCount(), 1);
  t.OnZoneCommand(CTemplateTool::kAddZone);
  t.OnCancel();
  EXPECT_EQ(owner.results, std::vector<int>{0});
  Zones* l = Side(tmpl, 2);
  ASSERT_EQ(l->zone().GetCount(), 1);
  Zone* z = l->zone().GetHead();
  EXPECT_DOUBLE_EQ(z->getStartWidth(), 4.0);
  EXPECT_TRUE(z->zonewidth().IsEmpty());
  EXPECT_EQ(Side(tmpl, 1)->zone().GetCount(), 1);
  // OK reports 1.
  tool.OpenTemplate(tmpl, &owner);
  tool.OnOK();
  EXPECT_EQ(owner.results, (std::vector<int>{0, 1}));
}

TEST(TemplatePreview, ExtentsAreCompletedWhereNoZoneGaveOne) {
  const double none = 99999999.0;
  struct Case {
    double xmin, xmax, ymin, ymax;
    TemplateExtents expect;
  } cases[] = {
      {none, -none, none, -none, {-50.0, 50.0, -2.0, 2.0}},  // no zones
      {-7.5, -none, -0.3, 0.1, {-7.5, 7.5, -0.3, 0.1}},      // left only: symmetric
      {none, 6.0, -0.2, 0.0, {-6.0, 6.0, -0.2, 0.0}},        // right only
      {-4.0, 4.0, 0.5, 0.5, {-4.0, 4.0, -0.5, 1.5}},         // flat: one unit each way
  };
  for (const Case& c : cases) {
    const TemplateExtents e = template_completeExtents(c.xmin, c.xmax, c.ymin, c.ymax);
    EXPECT_DOUBLE_EQ(e.xmin, c.expect.xmin);
    EXPECT_DOUBLE_EQ(e.xmax, c.expect.xmax);
    EXPECT_DOUBLE_EQ(e.ymin, c.expect.ymin);
    EXPECT_DOUBLE_EQ(e.ymax, c.expect.ymax);
  }
}

TEST_F(TemplateToolTest, PreviewMarksTheCurrentZonesOuterEdge) {
  // Left: a 3.5 lane at -2 % then a 2 m verge falling 0.5 m; the verge widens 2 -> 4 over
  // 1040..1060 and its vertical distance goes 0.5 -> 1.0 over the same stations.
  AddZone(left, L"lane", 1000, 3.5, 1, -2.0);
  Zone* verge = AddZone(left, L"verge", 2000, 2.0, 2, -0.5);
  auto* w = new ZoneWidth(verge);
  w->setStaStart(1040.0);
  w->setStaEnd(1060.0);
  w->setStartWidth(2.0);
  w->setEndWidth(4.0);
  verge->zonewidth().AddTail(w);
  auto* s = new ZoneSlope(verge);
  s->setStaStart(1040.0);
  s->setStaEnd(1060.0);
  s->setStartVertType(2);
  s->setEndVertType(2);
  s->setStartVertValue(-0.5);
  s->setEndVertValue(-1.0);
  verge->zoneslope().AddTail(s);
  CTemplateTool& t = Tool();
  t.SetByStation(1);
  t.OnRowClick(2, 0);
  struct Case {
    double station, offset, height;
  } cases[] = {
      // Start values outside the transitions; inside them interpolated; at their edges exact.
      {1040.0, -(3.5 + 2.0), -0.07 - 0.5},
      {1050.0, -(3.5 + 3.0), -0.07 - 0.75},
      {1060.0, -(3.5 + 4.0), -0.07 - 1.0},
  };
  for (const Case& c : cases) {
    t.SetStation(c.station);
    double offset = 0, height = 0;
    ASSERT_TRUE(t.PreviewMarker(&offset, &height));
    EXPECT_NEAR(offset, c.offset, 1e-9) << c.station;
    EXPECT_NEAR(height, c.height, 1e-9) << c.station;
  }
  t.SelectSide(0);  // a side switch drops the marker
  EXPECT_FALSE(t.PreviewMarker(nullptr, nullptr));
}

TEST_F(TemplateToolTest, ZoneEditorModesConversionsAndCancel) {
  Zone* z = AddZone(left, L"verge", 1000, 4.0, 1, -2.0);
  auto* keep = new ZoneWidth(z);
  keep->setStaStart(1000.0);
  keep->setStaEnd(1100.0);
  keep->setStartWidth(4.0);
  keep->setEndWidth(4.0);
  z->zonewidth().AddTail(keep);
  CZoneEditorDlg ze;
  ze.ShowModeless(1);
  ze.Open(z, nullptr);
  EXPECT_EQ(ze.Mode(), 0);
  EXPECT_FALSE(ze.Grid().IsEditable());
  // Mode 0 rows: the start slope row only for a slope type, no vertical-distance rows.
  EXPECT_EQ(ze.Grid().GetRowCount(), 8);
  ze.SetMode(1);
  ze.OnAdd();
  EXPECT_EQ(ze.ButtonCaption(CZoneEditorDlg::kSlopes), CString(L"Slopes (1)"));
  EXPECT_EQ(ze.Grid().GetItemText(1, 0), tw::roads::RoadText(15110));
  EXPECT_EQ(ze.Grid().GetItemText(1, 1), CString());  // stations unset
  EXPECT_EQ(ze.Grid().GetItemText(1, 2), CString(L"0.000%"));
  ze.OnGridEndEdit(1, 1, L"1000");
  ze.OnGridEndEdit(1, 4, L"1100");
  ze.OnGridEndEdit(1, 2, L"-2.5");
  EXPECT_EQ(ze.Grid().GetItemText(1, 3), CString(L"-0.100"));  // 4 x -2.5 %
  // Slope -> vertical distance -> slope gives the values back.
  ze.OnGridEndEdit(1, 0, tw::roads::RoadText(15111));
  ZoneSlope* s = z->zoneslope().GetHead();
  EXPECT_NEAR(s->getStartVertValue(), -0.1, 1e-12);
  ze.OnGridEndEdit(1, 0, tw::roads::RoadText(15110));
  EXPECT_NEAR(s->getStartVertValue(), -2.5, 1e-12);
  // Pressing the current list's button again shows the zone's values.
  ze.SetMode(1);
  EXPECT_EQ(ze.Mode(), 0);
  // Widths: 0 or less is not stored.
  ze.SetMode(2);
  ze.OnGridEndEdit(1, 1, L"0");
  EXPECT_DOUBLE_EQ(keep->getStartWidth(), 4.0);
  ze.OnGridClick(1, 0);
  EXPECT_EQ(ze.SelectedRow(), 0);
  ze.OnDeleteAll();
  EXPECT_TRUE(z->zonewidth().IsEmpty());
  ze.SetMode(3);
  ze.OnAdd();
  // Cancel: the zone as it was on opening, including the lists added to and emptied.
  ze.OnCancel();
  EXPECT_TRUE(z->zoneslope().IsEmpty());
  EXPECT_TRUE(z->zonecutfill().IsEmpty());
  ASSERT_EQ(z->zonewidth().GetCount(), 1);
  EXPECT_DOUBLE_EQ(z->zonewidth().GetHead()->getEndWidth(), 4.0);
}
