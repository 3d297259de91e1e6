// Cross sections, the automap list, parcels, the stake list, surface groups, the point-database
// surface and road templates.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <sstream>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/jobdata/tests/ProgressWatch.h"
#include "platform/framework/Controls.h"
#include "platform/grid/GridCtrl.h"
#include "surface/api/kv.h"
#include "tools/model/FStream.h"
#include "tools/model/PntList2D.h"

using namespace jobdata_test;

namespace {

class ModelPartsTest : public JobModelTest {
 protected:
  static std::string Text(Object& element) {
    FStream stream;
    element.toXml(stream);
    return stream.Bytes();
  }
  // Stores points 1 … count on a grid of the given columns, 10 apart, at elevation(i).
  void StoreGrid(int count, int columns, double (*elevation)(int)) {
    for (int i = 0; i < count; ++i) {
      CString name;
      name.Format(L"%d", i + 1);
      ASSERT_EQ(Store(name, (i % columns) * 10.0, (i / columns) * 10.0, elevation(i)), 1);
    }
  }
  // The program's progress windows as they come up.
  ProgressWatch progress;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

TEST_F(ModelPartsTest, CrossSectionsAreFoundByStationAndPlacedWithinTheAlignment) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 200)});
  CrossSectsLQ* group = a->crossSects();
  for (double sta : {100.0, 120.0, 140.0, 200.0005, 200.002}) {
    auto* section = new CrossSectLQ(group);
    section->setSta(sta);
    auto* surface = new CrossSectSurfLQ(section);
    surface->setName(L"Ground");
    surface->setDesc(L"survey");
    auto* list = new PntList2D(surface);
    list->OnEndElement(L"-3 10 3 11");
    surface->getPntList2D().AddTail(list);
    section->surfaces().AddTail(surface);
    group->crossSections().AddTail(section);
  }
  EXPECT_DOUBLE_EQ(group->NextAfterStation(120.0)->getSta(), 140.0);
  EXPECT_DOUBLE_EQ(group->PrevBeforeStation(120.0)->getSta(), 100.0);
  EXPECT_EQ(group->FindAtStation(120.0001), nullptr);
  EXPECT_EQ(a->GetCrossSectAt(120.0), group->FindAtStation(120.0));

  struct Case {
    double station, extra;
    int away, index, found;
    double e;
  } cases[] = {{100.0, 0.5, 1, 0, 1, -3.5},    {100.0, 0.5, 1, 1, 1, 3.5},   {100.0, 0.5, 0, 0, 1, -2.5},
               {200.0005, 0.0, 1, 0, 1, -3.0}, {200.002, 0.0, 1, 0, 0, 0.0}, {100.0, 0.0, 1, 2, 0, 0.0}};
  for (const Case& c : cases) {
    CrossSectSurfLQ* surface = group->FindAtStation(c.station)->FindSurface(L"Ground (survey)");
    ASSERT_NE(surface, nullptr);
    PNT out = P(0, 0);
    EXPECT_EQ(surface->PointAtIndex(&out, c.index, c.extra, c.away), c.found) << c.station << " " << c.index;
    if (c.found) { EXPECT_NEAR(out.E, c.e, 1e-9) << c.station << " " << c.index; }
  }
  group->setCurveCorrection(true);
  const std::string text = Text(*group);
  EXPECT_EQ(text.rfind("<CrossSects curveCorrection=\"true\">", 0), 0u) << text;
  CStringList names;
  EXPECT_EQ(a->CollectSectionSurfaceNames(names), 1);

  // The station list of the road screens: one item per section with that surface.
  auto* other = new CrossSectSurfLQ(group->FindAtStation(120.0));
  other->setName(L"Design");
  group->FindAtStation(120.0)->surfaces().AddHead(other);
  struct Host : CWnd {
    BOOL Make() { return CreateEx(0, L"TwTest", L"host", WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0); }
  } host;
  ASSERT_TRUE(host.Make());
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &host, 300));
  a->FillSectionStations(&combo, L"Ground (survey)");
  ASSERT_EQ(combo.GetCount(), 5);
  CString item;
  combo.GetLBText(1, item);
  EXPECT_EQ(item, L"120.000");
  EXPECT_EQ(reinterpret_cast<CrossSectSurfLQ*>(combo.GetItemData(1)),
            group->FindAtStation(120.0)->FindSurface(L"Ground (survey)"));
  a->FillSectionStations(&combo, nullptr);  // each section's first surface
  ASSERT_EQ(combo.GetCount(), 5);
  EXPECT_EQ(reinterpret_cast<CrossSectSurfLQ*>(combo.GetItemData(1)), other);
  a->FillSectionStations(&combo, L"Design");
  EXPECT_EQ(combo.GetCount(), 1);
  combo.DestroyWindow();
  host.DestroyWindow();
  names.RemoveAll();
  EXPECT_EQ(a->CollectSectionSurfaceNames(names), 2);
}

TEST_F(ModelPartsTest, AutomapFieldsAreEditedAndSavedWhole) {
  AutomapCollectionLQ list;
  list.SetHeader(L"KEY,DESC TEXT\n");
  list.SetPath(L"\\Job\\Job_automap.csv");
  for (const wchar_t* bad : {L"", L"A,B", L"A\"B", L"A\nB"}) EXPECT_EQ(list.AddCode(bad), nullptr);
  AutomapObjectLQ* pt = list.AddCode(L"PT");
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(list.AddCode(L"PT"), pt);
  EXPECT_EQ(pt->FieldCount(), 32);

  AutomapObjectLQ line;
  line.SetLine(L"PT,Point\n");
  EXPECT_EQ(line.getLine(), CString(L"PT,Point") + CString(L',', 30));
  AutomapObjectLQ abc;
  abc.setLine(L"A,B,C");
  abc.ReplaceField(2, L"X");
  EXPECT_EQ(abc.getLine(), CString(L"A,X,C"));
  abc.ReplaceField(3, L"Y");
  EXPECT_EQ(abc.getLine(), CString(L"A,X,Y"));
  abc.ReplaceField(1, L"Z");
  EXPECT_EQ(abc.getLine(), CString(L"Z,X,Y"));

  // Setters: ranges, and texts that would shift the fields after them.
  struct Case {
    std::function<int()> set;
    int ok, field;
    const wchar_t* value;
  } cases[] = {{[&] { return pt->SetSymbolSize(9.99f); }, 1, 22, L"9.990000"},
               {[&] { return pt->SetSymbolSize(9.991f); }, 0, 22, L"9.990000"},
               {[&] { return pt->SetSymbolSize(-0.1f); }, 0, 22, L"9.990000"},
               {[&] { return pt->SetSymbol(27); }, 1, 21, L"10"},
               {[&] { return pt->SetSymbol(-1); }, 1, 21, L"10"},
               {[&] { return pt->SetSymbolColour(256); }, 0, 23, L""},
               {[&] { return pt->SetLineColour(12); }, 1, 15, L"12"},
               {[&] { return pt->SetDescText(L"Fence, wire"); }, 0, 2, L""},
               {[&] { return pt->SetDescText(L"Fence \"wire\""); }, 0, 2, L""},
               {[&] { return pt->SetDescText(L"Fence wire"); }, 1, 2, L"Fence wire"},
               {[&] { return pt->SetLineLayer(L"FEN\r\nCE"); }, 0, 13, L""},
               {[&] { return pt->SetConnect(5); }, 1, 12, L"1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(), c.ok) << CString(c.value).ToAnsi();
    EXPECT_EQ(pt->Field(c.field), CString(c.value)) << c.field;
    EXPECT_EQ(pt->FieldCount(), 32);
  }
  const std::string saved = ReadFile(Host("Job/Job_automap.csv"));
  EXPECT_EQ(saved.rfind("KEY,DESC TEXT\nPT,Fence wire,", 0), 0u) << saved;

  // A list that cannot be written says so and leaves the file as it was.
  std::filesystem::create_directory(Host("Job/Job_locked.csv"));
  EXPECT_EQ(list.Save(L"\\Job\\Job_locked.csv"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Host("Job/Job_locked.csv")));
  EXPECT_EQ(ReadFile(Host("Job/Job_automap.csv")), saved);

  // Every code has a style of its own, never read as a path.
  EXPECT_NE(list.StyleNameOf(L"A/B"), list.StyleNameOf(L"A-B"));
  for (const wchar_t* code : {L"A/B=C", L"..", L"?x", L"@y", L"*", L"a\"b"}) {
    const CString style = list.StyleNameOf(code);
    EXPECT_EQ(style.FindOneOf(L"/.?@*\"="), -1) << style.ToAnsi();
  }
  EXPECT_EQ(list.StyleNameOf(L"A/B"), list.StyleNameOf(L"A/B"));
}

TEST_F(ModelPartsTest, ParcelsWriteTheirNumbersAndLabels) {
  ParcelLQ bare(nullptr);
  EXPECT_EQ(Text(bare), "<Parcel></Parcel>");
  ParcelLQ parcel(nullptr);
  parcel.setName(L"Lot <1>");
  parcel.setArea(12.5);
  parcel.setSetbackFront(-0.125);
  parcel.setClass(3);
  EXPECT_EQ(Text(parcel),
            "<Parcel name=\"Lot &lt;1&gt;\" area=\"12.50000000 \" setbackFront=\"-0.12500000 \" "
            "class=\"allotment\"></Parcel>");

  // Labels: only with a segment; at height 0 without an elevation; the flag set either way.
  parcel.setNDCkey(77);
  auto* centre = new Center();
  centre->setEasting(10.0);
  parcel.setCenter(centre);
  parcel.DrawLabel();
  EXPECT_TRUE(draw.texts.empty());
  EXPECT_TRUE(parcel.isLoadedNDC());
  centre->setNorthing(20.0);
  parcel.resetNDC();
  parcel.DrawLabel();
  ASSERT_EQ(draw.texts.size(), 1u);
  EXPECT_EQ(draw.textAt[0].z, 0.0);
  ParcelLQ unsegmented(nullptr);
  unsegmented.DrawLabel();
  EXPECT_FALSE(unsegmented.isLoadedNDC());

  // A click on a loaded, shown parcel of the parcel list fits the map to it.
  ParcelsLQ group(nullptr);
  parcel.setNDCkey(77);
  parcel.setCache();
  parcel.setVisible();
  CGridCtrl grid;
  grid.SetRowCount(3);
  grid.SetColumnCount(2);
  grid.SetItemData(1, 0, reinterpret_cast<LPARAM>(&parcel));
  grid.SetItemData(2, 0, reinterpret_cast<LPARAM>(&unsegmented));
  EXPECT_EQ(group.OnGridClick(&grid, 1, 1), 0);
  EXPECT_EQ(group.OnGridClick(&grid, 2, 0), 1);
  EXPECT_TRUE(draw.zoomed.empty());
  EXPECT_EQ(group.OnGridClick(&grid, 1, 0), 1);
  EXPECT_EQ(draw.zoomed, std::vector<long>{77});
  parcel.setNDCkey(0);
}

TEST_F(ModelPartsTest, TheStakeListOrdersStepsAndGivesRolesBack) {
  ASSERT_EQ(Store(L"1", 0.0, 0.0, kNullValue, L"", 1, 4), 1);   // calculated
  ASSERT_EQ(Store(L"2", 0.0, 30.0, kNullValue, L"", 1, 6), 1);  // entered
  ASSERT_EQ(Store(L"3", 0.0, 10.0, kNullValue, L"", 1, 1), 1);  // measured
  ASSERT_EQ(Store(L"4", 0.0, 20.0), 1);
  StakingListLQ& list = doc().stakingList();
  for (const wchar_t* name : {L"2", L"1", L"3", L"4"}) {
    PNT p = Pnt(name, 0, 0);
    EXPECT_EQ(list.AddPoint(&p, nullptr), 1);
  }
  PNT again = Pnt(L"2", 0, 0), missing = Pnt(L"9", 0, 0);
  EXPECT_EQ(list.AddPoint(&again, nullptr), 0);
  EXPECT_EQ(list.AddPoint(&missing, nullptr), 0);
  EXPECT_EQ(points->NameLookup(L"2")->GetStakeOrder(), 1);
  EXPECT_EQ(points->NameLookup(L"2")->getRole(), 2);

  auto names = [&] {
    std::vector<CString> out;
    for (CgPointLQ* p : list.ListedPoints()) out.push_back(p->getName());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<CString>{L"2", L"1", L"3", L"4"}));
  list.Renumber(nullptr);
  EXPECT_EQ(names(), (std::vector<CString>{L"1", L"2", L"3", L"4"}));
  list.OrderByNearest(nullptr, 0);  // from the first listed: 1 (0), 3 (10), 4 (20), 2 (30)
  EXPECT_EQ(names(), (std::vector<CString>{L"1", L"3", L"4", L"2"}));

  // Stepping: after Clear the current order is 1, so the point of order 1 is passed over.
  list.m_currentStakeOrder = 0;
  PNT out = Pnt(L"", 0, 0);
  ASSERT_EQ(list.NextToStake(&out), 1);
  EXPECT_EQ(CString(out.name), CString(L"1"));
  list.MarkStaked(&out);
  ASSERT_EQ(list.NextToStake(&out), 1);
  EXPECT_EQ(CString(out.name), CString(L"3"));
  ASSERT_EQ(list.PrevToStake(&out), 0);  // the point of order 1 is staked now

  // Removing gives back the role kept for the point; a staked point stays staked.
  list.Clear();
  EXPECT_TRUE(list.ListedPoints().empty());
  EXPECT_EQ(points->NameLookup(L"1")->getRole(), 3);
  EXPECT_EQ(points->NameLookup(L"2")->getRole(), 6);
  EXPECT_EQ(points->NameLookup(L"3")->getRole(), 1);
  EXPECT_EQ(points->NameLookup(L"4")->getRole(), 0);
  // And in the points table.
  Open();
  EXPECT_EQ(points->NameLookup(L"2")->getRole(), 6);
  EXPECT_EQ(points->NameLookup(L"2")->GetStakeOrder(), 0);
}

// The points table as stored: each record's name and its bytes apart from the stake order, and
// the stake orders by name.
struct StoredOrders {
  std::map<std::string, std::string> rest;
  std::map<std::string, long> order;
  std::string header;
};

static StoredOrders ReadOrders(const std::string& dbf) {
  StoredOrders out;
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(dbf[at])) |
           static_cast<size_t>(static_cast<unsigned char>(dbf[at + 1])) << 8;
  };
  const size_t headerLen = u16(8), recordLen = u16(10);
  // Field descriptors: name, then the length at byte 16; the record starts with its delete mark.
  size_t at = 1, nameAt = 0, nameLen = 0, orderAt = 0, orderLen = 0;
  for (size_t f = 32; f + 32 <= headerLen && dbf[f] != '\x0d'; f += 32) {
    const std::string field(dbf.c_str() + f);
    const size_t len = static_cast<unsigned char>(dbf[f + 16]);
    if (field == "NAME") nameAt = at, nameLen = len;
    if (field == "SURVVORD") orderAt = at, orderLen = len;
    at += len;
  }
  // The header apart from its date of last change.
  out.header = dbf.substr(0, 1) + dbf.substr(4, headerLen - 4);
  for (size_t r = headerLen; r + recordLen <= dbf.size(); r += recordLen) {
    const std::string rec = dbf.substr(r, recordLen);
    std::string name = rec.substr(nameAt, nameLen);
    name.erase(0, name.find_first_not_of(' '));
    out.order[name] = std::strtol(rec.substr(orderAt, orderLen).c_str(), nullptr, 10);
    out.rest[name] = rec.substr(0, orderAt) + rec.substr(orderAt + orderLen);
  }
  return out;
}

// Renumbering and the nearest order rewrite the listed points' records as one batch: the table
// read back holds the expected orders and every other byte as it was.
TEST_F(ModelPartsTest, RenumberAndNearestOrderStoreTheOrdersAndNothingElse) {
  // Points scattered over a few hundred metres, two of them equally far from a third.
  const std::vector<std::tuple<const wchar_t*, double, double>> layout = {
      {L"10", 0, 0},   {L"9", 50, 0},     {L"100", 0, 50}, {L"7", 120, 80}, {L"15", 300, 10},
      {L"3", 60, 260}, {L"22", 250, 250}, {L"8", 40, 40},  {L"31", 40, 60}, {L"4", 200, 120}};
  for (const auto& [name, n, e] : layout) ASSERT_EQ(Store(name, n, e, 5.0, L"PEG"), 1);
  StakingListLQ& list = doc().stakingList();
  for (const wchar_t* name : {L"22", L"10", L"3", L"100", L"7", L"31", L"9", L"15", L"4", L"8"}) {
    PNT p = Pnt(name, 0, 0);
    ASSERT_EQ(list.AddPoint(&p, nullptr), 1);
  }
  const StoredOrders before = ReadOrders(Read("Job/Job.dbf"));
  ASSERT_EQ(before.order.size(), layout.size());
  auto check = [&](const std::vector<std::string>& expected) {
    std::vector<std::string> listed;
    for (CgPointLQ* p : list.ListedPoints()) listed.push_back(p->getName().ToUtf8());
    EXPECT_EQ(listed, expected);
    const StoredOrders after = ReadOrders(Read("Job/Job.dbf"));
    EXPECT_EQ(after.header, before.header);
    EXPECT_EQ(after.rest, before.rest);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(after.order.at(expected[i]), static_cast<long>(i + 1));
  };
  list.Renumber(nullptr);
  check({"3", "4", "7", "8", "9", "10", "15", "22", "31", "100"});

  // Greedy from the first listed, the first in list order winning a tie, computed here.
  std::vector<std::string> order = {"3", "4", "7", "8", "9", "10", "15", "22", "31", "100"};
  auto at = [&](const std::string& name) {
    for (const auto& [n, north, east] : layout)
      if (CString(n).ToUtf8() == name) return std::make_pair(east, north);
    return std::make_pair(0.0, 0.0);
  };
  std::vector<std::string> greedy = {order.front()};
  std::vector<std::string> left(order.begin() + 1, order.end());
  while (!left.empty()) {
    const auto [le, ln] = at(greedy.back());
    size_t best = 0;
    for (size_t i = 1; i < left.size(); ++i) {
      const auto [e, n] = at(left[i]);
      const auto [be, bn] = at(left[best]);
      if (std::hypot(e - le, n - ln) < std::hypot(be - le, bn - ln)) best = i;
    }
    greedy.push_back(left[best]);
    left.erase(left.begin() + static_cast<long>(best));
  }
  list.OrderByNearest(nullptr, 0);
  check(greedy);
  // And the same through a fresh opening of the table.
  Open();
  std::vector<std::string> reopened;
  for (CgPointLQ* p : list.ListedPoints()) reopened.push_back(p->getName().ToUtf8());
  EXPECT_EQ(reopened, greedy);
}

TEST_F(ModelPartsTest, SurfaceGroupsLoadRemoveAndForgetTheirGridObject) {
  // A file that cannot be listed leaves no new group and keeps one that was there.
  EXPECT_EQ(doc().surfaces().AddSurfaceFile(L"\\Job\\missing\\ground.kvb"), nullptr);
  EXPECT_EQ(doc().surfaces().Find(L"ground.kvb"), nullptr);
  auto* kept = new SurfacesLQ(&doc().surfaces());
  kept->setName(L"ground.kvb");
  auto* inside = new SurfaceLQ(kept);
  inside->setName(L"EG");
  inside->setSourceType(SurfaceLQ::kFromFile);
  kept->surfaces().SetAt(L"EG", inside);
  doc().surfaces().SetAt(L"ground.kvb", kept);
  EXPECT_EQ(doc().surfaces().AddSurfaceFile(L"\\Job\\missing\\ground.kvb"), nullptr);
  ASSERT_EQ(doc().surfaces().Find(L"ground.kvb"), kept);
  EXPECT_EQ(kept->surfaces().Find(L"EG"), inside);

  // Removing by source: only the first group that holds such surfaces goes.
  for (const wchar_t* name : {L"A", L"B"}) {
    auto* group = new SurfacesLQ(&doc().surfaces());
    group->setName(name);
    auto* s = new SurfaceLQ(group);
    s->setName(CString(name) + L"1");
    group->surfaces().SetAt(s->getName(), s);
    doc().surfaces().SetAt(name, group);
  }
  SurfacesLQ* b = doc().surfaces().Find(L"B");
  SurfacesCollectionLQ::SetCurrentGridObject(doc().surfaces().Find(L"A"));
  doc().surfaces().RemoveSurfacesBySource(SurfaceLQ::kFromLandXml);
  EXPECT_EQ(doc().surfaces().Find(L"A"), nullptr);
  EXPECT_EQ(doc().surfaces().Find(L"B"), b);
  EXPECT_EQ(SurfacesCollectionLQ::CurrentGridObject(), nullptr);
  SurfacesCollectionLQ::SetCurrentGridObject(b->surfaces().Find(L"B1"));
  doc().Reset();  // B goes with the reset (a LandXML surface)
  EXPECT_EQ(SurfacesCollectionLQ::CurrentGridObject(), nullptr);
}

TEST_F(ModelPartsTest, ThePointDatabaseSurfaceFollowsTheJobPoints) {
  SurfaceLQ* surface = thePointSurface();
  ASSERT_NE(surface, nullptr);
  StoreGrid(20, 5, [](int i) { return 100.0 + i; });
  surface->setFacesVisible();
  ASSERT_EQ(surface->Rebuild(1), 1);
  ASSERT_TRUE(tw::jobdata::ThePointSurfaceKeeper().IsBuilt());
  auto count = [&] { return CountSurface(surface->getNameChar()).vertices; };
  EXPECT_EQ(count(), 20);
  ASSERT_EQ(Store(L"21", 5.0, 5.0, 200.0), 1);  // a new point
  EXPECT_EQ(count(), 21);
  double z = 0;
  ASSERT_EQ(Store(L"21", 5.0, 5.0, 300.0), 1);  // an edit
  ASSERT_EQ(kvGetZ(surface->getNameChar(), 5.0, 5.0, &z), 1);
  EXPECT_NEAR(z, 300.0, 1e-9);
  points->DeletePoint(points->NameLookup(L"21"));
  EXPECT_EQ(count(), 20);
  CString report;
  surface->GetReport(report);
  int lines = 0;
  for (wchar_t c : report.str()) lines += c == L'\n';
  EXPECT_EQ(lines, 18);
  // Nothing shown: the engine lets the surface go.
  surface->resetFacesVisible();
  surface->Rebuild(0);
  EXPECT_FALSE(surface->getSurfaceLoaded());
  EXPECT_FALSE(tw::jobdata::ThePointSurfaceKeeper().IsBuilt());
}

TEST_F(ModelPartsTest, TemplatesDrawRibbonsAndMakeSections) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100), P(100, 100)});
  auto* profile = new Profile(&a->profiles());
  a->profiles().SetAt(L"P", profile);
  auto* v = new ProfAlignLQ(&profile->profAligns());
  profile->profAligns().SetAt(L"V", v);
  for (auto [sta, z] : {std::pair{0.0, 10.0}, std::pair{200.0, 30.0}}) {
    auto* pvi = new PVILQ(v);
    pvi->setStation(sta);
    pvi->setElevation(z);
    v->PVIElements().AddTail(pvi);
  }
  auto* model = new GradeModelLQ(&doc().gradeModels());
  doc().gradeModels().AddTail(model);
  model->surfaces().setNDCkey(doc().gradeModels().getNDCkey());  // as the reader gives it
  auto* grade = new GradeSurfaceLQ(&model->surfaces());
  grade->setName(L"G");
  grade->setAlignmentRef(L"Lines");
  model->surfaces().SetAt(L"G", grade);
  for (int side : {1, 2}) {
    auto* zones = new ZonesLQ(grade);
    zones->setSide(side);
    auto* zone = new Zone(&zones->zone());
    const wchar_t* attrs[] = {L"priority",   L"1", L"staStart",       L"0",  L"staEnd",        L"200",
                              L"startWidth", L"4", L"startVertValue", L"-2", L"startVertType", L"slope",
                              L"endWidth",   L"4", L"endVertValue",   L"-2", L"endVertType",   L"slope",
                              nullptr};
    zone->OnStartElement(attrs);
    zones->zone().AddTail(zone);
    grade->zones().AddTail(zones);
  }
  // 200 m in 5 m steps on each of the two sides.
  EXPECT_EQ(grade->Draw(1, 1), 80);
  EXPECT_EQ(a->CurrentProfAlign(), v);
  ASSERT_EQ(draw.polygons.size(), 80u);
  // The first right-side ribbon starts at the centre line and reaches 4 m to the right.
  const std::vector<double>& quad = draw.polygons[0];
  EXPECT_NEAR(quad[0], 0.0, 1e-9);
  EXPECT_NEAR(quad[3], 4.0, 1e-9);
  EXPECT_NEAR(quad[2], 10.0, 1e-9);

  CrossSectSurfLQ* section = grade->MakeCrossSection(50.0, 1);
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->getCount(), 3);  // left edge, centre line, right edge
  double offset = 0, elevation = 0;
  section->getOffsetElevAt(0, &offset, &elevation);
  EXPECT_NEAR(offset, -4.0, 1e-9);
  section->getOffsetElevAt(1, &offset, &elevation);
  EXPECT_NEAR(offset, 0.0, 1e-9);
  EXPECT_NEAR(elevation, 15.0, 1e-9);
  EXPECT_EQ(a->GetCrossSectAt(50.0), section->getParent());
  EXPECT_NE(grade->MakeCrossSection(60.0, 0), nullptr);  // kept by the grade surface, not the alignment
  EXPECT_EQ(a->GetCrossSectAt(60.0), nullptr);
  grade->ComputeExtents(50.0, 1);
  EXPECT_NEAR(grade->m_left, -4.0, 1e-9);
  EXPECT_NEAR(grade->m_right, 4.0, 1e-9);
  GradeSurfaceLQ empty(nullptr);
  empty.ComputeExtents(0.0, 1);
  EXPECT_EQ(empty.m_left, 99999999.0);
  EXPECT_EQ(empty.Draw(1, 1), 0);
}

// Building the point-database surface shows its progress window every hundred points and stops,
// with no surface left, when its cancel key is tapped; saving the document steps once per part.
TEST_F(ModelPartsTest, SurfaceBuildsAndSavesShowProgressAndABuildCanBeCancelled) {
  SurfaceLQ* surface = thePointSurface();
  ASSERT_NE(surface, nullptr);
  StoreGrid(250, 16, [](int i) { return 100.0 + (i % 7); });
  progress.Clear();
  ASSERT_EQ(surface->BuildFromJobPoints(), 1);
  ASSERT_EQ(progress.shown.size(), 1u);
  EXPECT_EQ(progress.shown[0].title, CString(CLoadStr(28117)));
  EXPECT_EQ(progress.shown[0].text, CString(CLoadStr(28118)));
  EXPECT_TRUE(progress.shown[0].cancelKey);
  EXPECT_TRUE(progress.shown[0].gone);
  EXPECT_EQ(progress.Uppers(), std::vector<int>{3});
  EXPECT_EQ(progress.Positions(), (std::vector<int>{1, 2, 3}));
  double z = 0;
  EXPECT_EQ(kvGetZ(surface->getNameChar(), 15.0, 15.0, &z), 1);

  progress.Clear();
  progress.cancelAt = 1;
  EXPECT_EQ(surface->BuildFromJobPoints(), 0);
  EXPECT_EQ(progress.Positions(), std::vector<int>{1});
  EXPECT_EQ(kvGetZ(surface->getNameChar(), 15.0, 15.0, &z), 0);
  progress.cancelAt = 0;

  // The save's plain window (no cancel key) fills its bar of ten, one step a part, and goes.
  progress.Clear();
  FStream stream;
  doc().toXml(stream);
  ASSERT_EQ(progress.shown.size(), 1u);
  EXPECT_EQ(progress.shown[0].title, CString(CLoadStr(27917)));
  EXPECT_FALSE(progress.shown[0].cancelKey);
  EXPECT_TRUE(progress.shown[0].gone);
  EXPECT_EQ(progress.Uppers(), std::vector<int>{10});
  EXPECT_EQ(progress.Positions(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// With contours shown the surface library inks them into the surface's "contours" segment, each
// vertex at a contour level; switched off, the segment goes at the next draw.
TEST_F(ModelPartsTest, ContoursAreInkedIntoTheSurfacesSegment) {
  SurfaceLQ* surface = thePointSurface();
  ASSERT_NE(surface, nullptr);
  StoreGrid(25, 5, [](int i) { return 100.0 + (i % 5) * 2.0 + (i / 5); });
  const double automatic = kvGetContourInterval();
  kvSetContourInterval(1.0);
  surface->setLinesVisible();
  ASSERT_EQ(surface->Rebuild(1), 1);
  kvSetContourInterval(automatic);
  ASSERT_NE(surface->getContourKey(), 0);
  EXPECT_GT(draw.restarts, 0);
  ASSERT_FALSE(draw.ink.empty());
  const double interval = 1.0;
  for (const auto& p : draw.ink) {
    const double steps = p.z / interval;
    EXPECT_NEAR(steps, std::round(steps), 1e-4) << p.z;
    EXPECT_GE(p.z, 100.0 - 1e-6);
    EXPECT_LE(p.z, 112.0 + 1e-6);
  }
  const long contours = surface->getContourKey();
  surface->resetLinesVisible();
  surface->Draw();
  EXPECT_EQ(surface->getContourKey(), 0);
  EXPECT_NE(std::find(draw.deleted.begin(), draw.deleted.end(), contours), draw.deleted.end());
}

// Face colours from the surface library: the background colour, and on a white map also 7 and
// 255, become the foreground colour; with only edges shown, each face's three edges take its
// colour too.
TEST_F(ModelPartsTest, SurfaceFacesAndEdgesTakeColoursReadableOnTheMap) {
  struct Colours : RecordingDraw {
    void SetFaceColor(long, int face, int index) override { faces.push_back({face, index}); }
    void SetEdgeColor(long, int a, int b, int index) override { edges.push_back({a, b, index}); }
    int ForegroundColour() override { return fg; }
    int BackgroundColour() override { return bg; }
    int MapColourScheme() override { return scheme; }
    int fg = 255, bg = 0, scheme = 1;
    std::vector<std::vector<int>> faces, edges;
  } colours;
  tw::jobdata::SetModelDrawSeam(&colours);
  SurfaceLQ surface(nullptr);
  surface.setTINKey(77);
  const int faceList[] = {3, 0, 1, 2, 3, 2, 1, 3, 3, 0, 2, 3, 3, 1, 2, 3};
  struct Case {
    int scheme, fg, bg;
    std::vector<int> in, out;
  };
  const Case cases[] = {
      {1, 255, 0, {0, 7, 255, 3}, {255, 7, 255, 3}},  // dark map: only the background colour
      {2, 0, 255, {255, 7, 0, 3}, {0, 0, 0, 3}},      // white map: 7 and 255 as well
  };
  for (const Case& c : cases) {
    colours.faces.clear();
    colours.scheme = c.scheme, colours.fg = c.fg, colours.bg = c.bg;
    surface.setFacesVisible();
    surface.setEdgesVisible();
    surface.ColourFaces(4, c.in.data(), faceList);
    ASSERT_EQ(colours.faces.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colours.faces[i], (std::vector<int>{i, c.out[i]})) << c.scheme;
    EXPECT_TRUE(colours.edges.empty());
  }

  surface.resetFacesVisible();
  const int two[] = {5, 9};
  surface.ColourFaces(2, two, faceList);
  EXPECT_EQ(colours.edges,
            (std::vector<std::vector<int>>{{0, 1, 5}, {1, 2, 5}, {0, 2, 5}, {2, 1, 9}, {1, 3, 9}, {2, 3, 9}}));
  tw::jobdata::SetModelDrawSeam(&draw);
}
