// Storing, finding, renaming and deleting job points through the point access, with the
// table and the name map kept equal.

#include <cmath>
#include <random>

#include "app/jobdata/PointAttachments.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "tools/base/LoadStr.h"

namespace jobdata_test {
namespace {

using tw::jobdata::Attachment;

TEST_F(JobDataTest, TheNameRuleAndItsStatusCodes) {
  struct Case {
    const wchar_t* name;
    int alpha, valid, status;
  } cases[] = {
      {L"", 0, 0, 0},
      {L"12", 0, 1, 0},
      {L"123456789012345678901234567890123", 0, 0, 0},  // 33 digits: too long, no status
      {L"12345678901234567890123456789012", 0, 1, 0},
      {L"A1", 0, 0, CSvPnts::kStatusNotWholeNumber},
      {L"A1", 1, 1, 0},
      {L"A 1", 1, 1, 0},
      {L"1,2", 1, 0, CSvPnts::kStatusBadCharacter},  // would split the raw file's record
      {L"say \"x\"", 1, 0, CSvPnts::kStatusBadCharacter},
      {L"a\tb", 1, 0, CSvPnts::kStatusBadCharacter},
      {L"1,2", 0, 0, CSvPnts::kStatusBadCharacter},
  };
  for (const Case& c : cases) {
    tw::jobdata::SetAlphaNumericSetting(c.alpha);
    EXPECT_EQ(points->IsValidName(c.name), c.valid) << CString(c.name).ToUtf8();
    EXPECT_EQ(points->GetStatus(), c.status) << CString(c.name).ToUtf8();
    CString message, detail, third;
    points->GetStatusText(message, detail, third);
    if (c.status != 0) { EXPECT_EQ(detail, L"\"" + CString(c.name) + L"\""); }
    if (c.status == CSvPnts::kStatusBadCharacter) { EXPECT_EQ(message, CString(CLoadStr(15097))); }
    EXPECT_EQ(points->GetStatus(), 0);
  }
  EXPECT_EQ(points->IsValidName(nullptr), 0);
}

TEST_F(JobDataTest, StoreRulesOverwriteControlPointsGeometryAndUndo) {
  ASSERT_EQ(Store(L"1", 100, 200, 10), 1);
  EXPECT_EQ(Store(L"1", 101, 201, 11, L"", 0), 0);  // exists, no overwrite: nothing changes
  EXPECT_DOUBLE_EQ(points->NameLookup(L"1")->getNorthing(), 100);
  ASSERT_EQ(Store(L"1", 101, 201, 11, L"", 1, 0, 2333), 1);
  CgPointLQ* p = points->NameLookup(L"1");
  EXPECT_DOUBLE_EQ(p->getNorthing(), 101);
  EXPECT_EQ(p->getPointGeometry(), 2);

  struct Geo {
    int command, geometry;
  } geos[] = {{2333, 2}, {2334, 2}, {2332, 1}, {2336, 1}, {0, 1}};
  for (const Geo& g : geos) {
    ASSERT_EQ(Store(L"2", 1, 1, 1, L"", 1, 0, g.command), 1);
    EXPECT_EQ(points->NameLookup(L"2")->getPointGeometry(), g.geometry) << g.command;
  }

  ASSERT_EQ(Store(L"7", 5, 5, 5, L"", 1, 7), 1);  // a control point
  EXPECT_EQ(Store(L"7", 6, 6, 6), 0);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0], CString(CLoadStr(25087)));
  EXPECT_DOUBLE_EQ(points->NameLookup(L"7")->getNorthing(), 5);

  // A point that was a control point before it went on the stake list keeps that protection.
  CgPointLQ* listed = points->NameLookup(L"2");
  listed->setRole(2);
  listed->setKeptRole(7);
  ASSERT_EQ(Collection().UpdatePoint(listed), 1);
  Open();
  EXPECT_EQ(points->NameLookup(L"2")->getKeptRole(), 7);
  EXPECT_EQ(Store(L"2", 9, 9, 9), 0);

  // A null record or an empty name stores nothing.
  EXPECT_EQ(points->StorePoint(nullptr, 1, 1, 0, 0, 0, 0, 0, 1), 0);
  EXPECT_EQ(Store(L"", 1, 1), 0);
  EXPECT_EQ(points->PointCount(), 3);
}

TEST_F(JobDataTest, TheUndoListKeepsTenNamesAndUndoDeletesTheNewest) {
  points->UndoLastPoint();
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0], CString(CLoadStr(25089)));
  for (int i = 1; i <= 11; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i, i), 1);
  EXPECT_EQ(points->UndoName(0), L"11");
  EXPECT_EQ(points->UndoName(9), L"2");  // the first stored name was pushed out
  prompts.otherwise = 1;
  points->UndoLastPoint();
  EXPECT_EQ(points->NameLookup(L"11"), nullptr);
  EXPECT_EQ(points->UndoName(0), L"10");
  EXPECT_TRUE(points->UndoName(9).IsEmpty());
  Open();
  EXPECT_EQ(points->PointCount(), 10);
}

TEST_F(JobDataTest, AFailedTableWriteFailsTheStoreAndLeavesMapAndTableEqual) {
  // A coordinate the field cannot hold: the table refuses the record.
  EXPECT_EQ(Store(L"1", 1e20, 5), 0);
  EXPECT_EQ(points->GetStatus(), CSvPnts::kStatusNotWritten);
  EXPECT_EQ(points->NameLookup(L"1"), nullptr);
  ASSERT_EQ(Store(L"2", 10, 20), 1);
  EXPECT_EQ(Store(L"2", 1e20, 20), 0);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"2")->getNorthing(), 10);  // shows the record again
  EXPECT_EQ(Collection().SetAutoFlush(0), 1);
  EXPECT_EQ(Collection().SetAutoFlush(1), 1);
  Open();
  EXPECT_EQ(points->PointCount(), 1);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"2")->getNorthing(), 10);
}

TEST_F(JobDataTest, NextAndPreviousFollowTheNameOrder) {
  for (const wchar_t* n : {L"10", L"9", L"100"}) ASSERT_EQ(Store(n, 1, 1), 1);
  PNT p = Pnt(L"", 0, 0);
  ASSERT_EQ(points->NextPoint(&p), 1);
  EXPECT_STREQ(p.name, L"9");
  ASSERT_EQ(points->NextPoint(&p), 1);
  EXPECT_STREQ(p.name, L"10");
  EXPECT_EQ(p.flag, 1);
  ASSERT_EQ(points->NextPoint(&p), 1);
  EXPECT_STREQ(p.name, L"100");
  EXPECT_EQ(points->NextPoint(&p), 0);
  EXPECT_STREQ(p.name, L"100");  // unchanged at the end
  ASSERT_EQ(points->PrevPoint(&p), 1);
  EXPECT_STREQ(p.name, L"10");
  PNT first = Pnt(L"9", 0, 0);
  EXPECT_EQ(points->PrevPoint(&first), 0);
}

TEST_F(JobDataTest, RenamingMovesRecordAttachmentsAndRefusesWhatItCannotDo) {
  ASSERT_EQ(Store(L"1", 1, 1), 1);
  ASSERT_EQ(Store(L"2", 2, 2), 1);
  Write("Job/1.jpg", "photo");
  Write("Job/1.wav", "note");
  EXPECT_EQ(points->RenamePoint(L"1", L"2"), 0);  // taken
  EXPECT_EQ(points->RenamePoint(L"3", L"4"), 0);  // no such point
  ASSERT_EQ(points->RenamePoint(L"1", L"5"), 1);
  EXPECT_EQ(Read("Job/5.jpg"), "photo");
  EXPECT_EQ(Read("Job/5.wav"), "note");
  EXPECT_FALSE(Exists("Job/1.jpg"));
  EXPECT_EQ(points->NameLookup(L"1"), nullptr);
  ASSERT_NE(points->NameLookup(L"5"), nullptr);

  // A stray photo of the new name would be inherited: the rename is refused, nothing moves.
  Write("Job/6.jpg", "someone else's");
  EXPECT_EQ(points->RenamePoint(L"5", L"6"), 0);
  EXPECT_FALSE(prompts.Messages().empty());
  EXPECT_NE(points->NameLookup(L"5"), nullptr);
  EXPECT_EQ(Read("Job/5.jpg"), "photo");
  EXPECT_EQ(Read("Job/6.jpg"), "someone else's");

  Open();
  EXPECT_NE(points->NameLookup(L"5"), nullptr);
  EXPECT_EQ(points->NameLookup(L"1"), nullptr);
  EXPECT_EQ(points->PointCount(), 2);
}

TEST_F(JobDataTest, PointNamesNeverReachFilesOutsideTheJobFolder) {
  tw::jobdata::SetAlphaNumericSetting(1);
  Write("outside.jpg", "keep");
  Write("x.jpg", "keep");
  Write("Job/a%2Fb.jpg", "photo of a/b");
  struct Case {
    const wchar_t* name;
    const wchar_t* file;
  } cases[] = {
      {L"12", L"12.jpg"},     {L"A 1", L"A 1.jpg"},   {L"a/b", L"a%2Fb.jpg"},
      {L"..", L"%2E%2E.jpg"}, {L".", L"%2E.jpg"},     {L"..\\..\\x", L"..%5C..%5Cx.jpg"},
      {L"c:x", L"c%3Ax.jpg"}, {L"50%", L"50%25.jpg"}, {L"caf\u00E9", L"caf\u00E9.jpg"},
  };
  for (const Case& c : cases) {
    CString path;
    ASSERT_TRUE(tw::jobdata::AttachmentPath(L"\\Job\\", c.name, Attachment::Photo, path));
    EXPECT_EQ(path, L"\\Job\\" + CString(c.file)) << CString(c.name).ToUtf8();
    EXPECT_EQ(tw::jobdata::DecodePointFileName(tw::jobdata::EncodePointFileName(c.name)), CString(c.name));
  }
  for (const wchar_t* name : {L"..\\..\\outside", L"../x", L"a/b"}) {
    ASSERT_EQ(Store(name, 1, 1), 1) << CString(name).ToUtf8();
    points->DeletePoint(points->NameLookup(name));
  }
  EXPECT_EQ(Read("outside.jpg"), "keep");
  EXPECT_EQ(Read("x.jpg"), "keep");
  EXPECT_FALSE(Exists("Job/a%2Fb.jpg"));  // the point's own photo went with it
  CString path;
  EXPECT_FALSE(tw::jobdata::AttachmentPath(L"", L"1", Attachment::Photo, path));
  EXPECT_FALSE(tw::jobdata::AttachmentPath(L"\\Job\\", L"", Attachment::VoiceNote, path));
}

TEST_F(JobDataTest, SamePlaceAsksOnceAndFollowsTheFirstAnswer) {
  ASSERT_EQ(Store(L"1", 100, 200, 50), 1);
  ASSERT_EQ(Store(L"2", 300, 400, 60), 1);
  struct Case {
    double dz;
    bool found;
  } cases[] = {{0.0, true}, {0.0001, true}, {-0.0001, true}, {0.0002, false}};
  for (const Case& c : cases) {
    CgPointLQ* out = nullptr;
    EXPECT_EQ(Collection().FindSamePlace(200, 100, 50 + c.dz, &out), c.found ? 1 : 0) << c.dz;
    if (c.found) { EXPECT_EQ(out, points->NameLookup(L"1")); }
  }
  CgPointLQ* none = nullptr;
  EXPECT_EQ(Collection().FindSamePlace(200, 100, kNullValue, &none), 0);  // absent vs present

  prompts.otherwise = 0;
  class NextId : public tw::jobdata::SurveySeam {
   public:
    CString GetNextPointId() override { return next; }
    void SetNextPointId(const CString& name) override {
      next.Format(L"%ld", std::wcstol(name.GetString(), nullptr, 10) + 1);
    }
    CString next = L"1000";
  } survey;
  tw::jobdata::SetSurveySeam(&survey);
  PNT a = Pnt(L"", 100, 200, 50);
  EXPECT_EQ(points->StoreWithNextId(&a, L"from map"), 1);
  EXPECT_EQ(prompts.Questions().size(), 1u);
  EXPECT_NE(points->NameLookup(L"1000"), nullptr);
  EXPECT_EQ(points->NameLookup(L"1000")->getNote(), L"from map");
  EXPECT_EQ(survey.next, L"1001");
  PNT b = Pnt(L"", 300, 400, 60);
  EXPECT_EQ(points->StoreWithNextId(&b, nullptr), 1);
  EXPECT_EQ(prompts.Questions().size(), 1u);  // asked once per run
  EXPECT_NE(points->NameLookup(L"1001"), nullptr);
  tw::jobdata::SetSurveySeam(nullptr);

  // With yes the existing point is taken and nothing is stored.
  CSvPnts::ForgetSamePlaceAnswer();
  prompts.otherwise = 1;
  PNT c = Pnt(L"", 300, 400, 60);
  EXPECT_EQ(points->StoreWithNextId(&c, nullptr), 1);
  EXPECT_EQ(c.owner, points->NameLookup(L"2"));
  EXPECT_EQ(points->PointCount(), 4);
}

TEST_F(JobDataTest, NearestWithinAToleranceTakesTheFirstOfEqualDistances) {
  ASSERT_EQ(Store(L"1", 0, 0.0015, 0), 1);
  EXPECT_EQ(Collection().FindByCoordinates(0.001, 0, 0, 0, 0), nullptr);
  ASSERT_EQ(Store(L"2", 0, -0.0005, 0), 1);
  ASSERT_EQ(Store(L"3", 0, 0.0005, 0), 1);
  EXPECT_EQ(Collection().FindByCoordinates(0.001, 0, 0, 0, 0), points->NameLookup(L"2"));
  ASSERT_EQ(Store(L"4", 0, 0.0002, kNullValue), 1);
  // Slope mode: a point without elevation has no slope distance and is never the nearest.
  EXPECT_EQ(Collection().FindByCoordinates(0.001, 0, 0, 0, 1), points->NameLookup(L"2"));
  EXPECT_EQ(Collection().FindByCoordinates(0.001, 0, 0, 0, 0), points->NameLookup(L"4"));
}

TEST_F(JobDataTest, NearestPointAnswersAsAWalkOverTheTableDoes) {
  tw::jobdata::SetAlphaNumericSetting(1);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> grid(0, 40);
  ASSERT_EQ(Collection().SetAutoFlush(0), 1);
  // More points than the index keeps in its run of recent stores, and names met again (a
  // store over an existing name moves the point), so merged, recent and moved entries are all
  // searched.
  for (int i = 0; i < 2500; ++i) {
    // Coarse coordinates give many equal distances, so the tie rule is exercised.
    const std::wstring name = (i % 3 == 0 ? L"P" : L"") + std::to_wstring(i * 7 % 1000);
    PNT p = Pnt(name.c_str(), grid(rng), grid(rng), 1.0);
    ASSERT_EQ(points->StorePoint(&p, 1, 0, 1 + i % 4, 0, 0, 0, 0, 0), 1);
  }
  ASSERT_EQ(Collection().SetAutoFlush(1), 1);
  std::uniform_real_distribution<double> probe(-5, 45);
  auto compare = [&] {
    for (int k = 0; k < 300; ++k) {
      const double n = k % 2 ? probe(rng) : grid(rng) + 0.5, e = k % 2 ? probe(rng) : grid(rng) + 0.5;
      const int role = k % 5;
      EXPECT_EQ(Collection().NearestPoint(n, e, role), Collection().NearestPointScan(n, e, role))
          << n << " " << e << " role " << role;
    }
  };
  compare();
  EXPECT_EQ(Collection().NearestPoint(0, 0, 6), nullptr);
  // Deleted points leave the index; every point left is found at its own place.
  for (int i = 0; i < 1000; i += 7) points->DeletePoint(points->NameLookup(std::to_wstring(i).c_str()));
  compare();
  int found = 0, stored = 0;
  Collection().pointMap().ForEach([&](CgPointLQ* p) {
    CgPointLQ* same = nullptr;
    ++stored;
    found += Collection().FindSamePlace(p->getEasting(), p->getNorthing(), p->getElevation(), &same) == 1 && same &&
             same->getEasting() == p->getEasting() && same->getNorthing() == p->getNorthing();
    return true;
  });
  EXPECT_EQ(found, stored);
}

TEST_F(JobDataTest, DeletingRemovesRecordAttachmentsAndClearsTheSetup) {
  class Setup : public tw::jobdata::SurveySeam {
   public:
    bool IsSetupPoint(const CString& name) override { return name == L"1"; }
    void ClearSetup() override { ++cleared; }
    int cleared = 0;
  } survey;
  tw::jobdata::SetSurveySeam(&survey);
  ASSERT_EQ(Store(L"1", 1, 1), 1);
  ASSERT_EQ(Store(L"2", 2, 2), 1);
  Write("Job/1.jpg", "photo");
  Write("Job/1.wav", "note");
  points->DeletePoint(points->NameLookup(L"1"));
  EXPECT_EQ(survey.cleared, 1);
  EXPECT_FALSE(Exists("Job/1.jpg"));
  EXPECT_FALSE(Exists("Job/1.wav"));
  tw::jobdata::SetSurveySeam(nullptr);
  // A later point of the same name inherits nothing and the table agrees with the map.
  ASSERT_EQ(Store(L"1", 5, 5), 1);
  Open();
  EXPECT_EQ(points->PointCount(), 2);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"1")->getNorthing(), 5);
}

TEST_F(JobDataTest, OpeningAJobWithoutATableCreatesAnEmptyOne) {
  Open(L"\\Job\\Fresh.dbf");
  EXPECT_TRUE(Exists("Job/Fresh.dbf"));
  EXPECT_EQ(points->PointCount(), 0);
  EXPECT_EQ(points->FirstPoint(), nullptr);
  ASSERT_EQ(Store(L"1", 1, 1), 1);
  points->SetPoints(nullptr);
  code.closeAll();
  const std::string table = Read("Job/Fresh.dbf");
  // A file that is no table (emptied, cut inside its header, another file) is neither opened
  // nor replaced, with one message (its words: the program's flows).
  for (const std::string& bad : {std::string("not a table"), std::string(), table.substr(0, 100)}) {
    Write("Job/Bad.dbf", bad);
    prompts.Clear();
    auto* collection = new CgPointsLQ(nullptr);
    points->SetPoints(collection);
    collection->Table().SetCodebase(&code);
    EXPECT_EQ(collection->OpenDatabase(L"\\Job\\Bad.dbf"), 0) << bad.size();
    EXPECT_EQ(Read("Job/Bad.dbf"), bad);
    EXPECT_EQ(prompts.Messages().size(), 1u) << bad.size();
    PNT p = Pnt(L"1", 1, 1);
    EXPECT_EQ(points->StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 1), 0);
    points->SetPoints(nullptr);
  }
}

TEST_F(JobDataTest, SlopeOffsetKeepsAPointWithoutElevationWithoutOne) {
  CgPointLQ p;
  p.setNorthing(100);
  p.setEasting(200);
  p.setElevation(kNullValue);
  CgPointLQ target;
  p.PointAtSlopeDistance(10, 90, 60, &target);
  EXPECT_NEAR(target.getEasting(), 200 + 10 * std::sin(60 * 0.01745329251994), 1e-9);
  EXPECT_NEAR(target.getNorthing(), 100, 1e-9);
  EXPECT_DOUBLE_EQ(target.getElevation(), kNullValue);
  p.setElevation(5);
  p.PointAtSlopeDistance(10, 0, 60, nullptr);
  EXPECT_NEAR(p.getElevation(), 10, 1e-9);
  EXPECT_NEAR(p.getNorthing(), 100 + 10 * std::sin(60 * 0.01745329251994), 1e-9);
  p.PointAtBearingDistance(3, 180, nullptr);
  EXPECT_NEAR(p.getElevation(), 10, 1e-9);
}

TEST_F(JobDataTest, ANameOfBlanksIsRefusedAndATableRecordWithoutANameEndsNoWalk) {
  tw::jobdata::SetAlphaNumericSetting(1);
  for (const wchar_t* blank : {L" ", L"   "}) {
    EXPECT_EQ(Store(blank, 1, 1), 0);
    EXPECT_EQ(points->GetStatus(), CSvPnts::kStatusEmptyName);
    CString message, detail, third;
    points->GetStatusText(message, detail, third);
    EXPECT_EQ(message, CString(CLoadStr(15084)));
    EXPECT_EQ(points->IsValidName(blank), 0);
    EXPECT_EQ(points->GetStatus(), CSvPnts::kStatusEmptyName);
    points->GetStatusText(message, detail, third);
  }
  for (const wchar_t* n : {L"1", L"2", L"3"}) ASSERT_EQ(Store(n, 10, 20), 1);
  EXPECT_EQ(points->RenamePoint(L"2", L" "), 0);
  EXPECT_EQ(points->PointCount(), 3);

  // Another program leaves a record without a name in the table.
  points->SetPoints(nullptr);
  code.closeAll();
  {
    Data4 data;
    ASSERT_EQ(data.open(code, tw::HostPath(L"\\Job\\Job.dbf").c_str()), 0);
    Field4 name(data, "NAME"), north(data, "NORTH"), east(data, "EAST");
    ASSERT_EQ(data.appendStart(), 0);
    data.blank();
    north.assignDouble(5.0);
    east.assignDouble(6.0);
    ASSERT_EQ(data.append(), 0);
    ASSERT_EQ(data.close(), 0);
  }
  prompts.Clear();
  Open();
  ASSERT_EQ(prompts.Messages().size(), 1u);
  CString said;
  said.Format(CLoadStr(27597), 1);
  EXPECT_EQ(prompts.Messages()[0], said);
  EXPECT_EQ(points->PointCount(), 3);
  EXPECT_EQ(points->NameLookup(L""), nullptr);
  ASSERT_NE(points->FirstPoint(), nullptr);
  EXPECT_EQ(points->FirstPoint()->LoadedName(), L"1");
  // Both walks pass over the record and end.
  std::vector<CString> forward, backward;
  PNT p = Pnt(L"", 0, 0);
  for (int ok = points->NextPoint(&p); ok && forward.size() < 10; ok = points->NextPoint(&p)) forward.push_back(p.name);
  EXPECT_EQ(forward, (std::vector<CString>{L"1", L"2", L"3"}));
  for (int ok = points->PrevPoint(&p); ok && backward.size() < 10; ok = points->PrevPoint(&p))
    backward.push_back(p.name);
  EXPECT_EQ(backward, (std::vector<CString>{L"2", L"1"}));
  // The record is kept.
  EXPECT_EQ(Collection().Table().RecCount(), 4);
}

}  // namespace
}  // namespace jobdata_test

// A points table cut short (a copy that stopped, a card pulled) opens with the points that are
// whole and says how many of the header's count those are; nothing is stored into it, with a
// message that says why, and its bytes stay as they were.
TEST_F(JobDataTest, ACutShortPointsTableOpensForViewingOnlyAndSaysHowManyPointsAreReadable) {
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i, 2 * i), 1);
  points->SetPoints(nullptr);
  code.closeAll();
  const std::string whole = Read("Job/Job.dbf");
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned char>(whole[at]) | static_cast<unsigned char>(whole[at + 1]) << 8;
  };
  const std::size_t headerLen = u16(8), recLen = u16(10);
  for (double fraction : {0.1, 0.5, 0.999}) {
    const std::string cut = whole.substr(0, static_cast<std::size_t>(whole.size() * fraction));
    Write("Job/Job.dbf", cut);
    prompts.Clear();
    Open();
    const long readable = static_cast<long>((cut.size() - headerLen) / recLen);
    EXPECT_EQ(points->PointCount(), readable) << fraction;
    EXPECT_TRUE(Collection().IsTableReadOnly());
    ASSERT_EQ(prompts.Messages().size(), 1u) << fraction;
    CString expected;
    expected.Format(CLoadStr(27595), readable, 200L);
    EXPECT_EQ(prompts.Messages()[0], expected);
    EXPECT_EQ(Store(L"new", 1, 1), 0);
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[1], CString(CLoadStr(27596)));
    points->SetPoints(nullptr);
    code.closeAll();
    EXPECT_EQ(Read("Job/Job.dbf"), cut) << fraction;
  }
  // The whole table opens as before, for storing.
  Write("Job/Job.dbf", whole);
  prompts.Clear();
  Open();
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_EQ(Store(L"new", 1, 1), 1);
}

// Names another program wrote left-aligned are put right in memory alone when the table is
// for reading only: every whole point opens, the ones after such a name in name order too.
TEST_F(JobDataTest, ACutShortTableWithLeftAlignedNamesOpensEveryWholePoint) {
  for (int i = 1; i <= 20; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i, 2 * i), 1);
  points->SetPoints(nullptr);
  code.closeAll();
  std::string bytes = Read("Job/Job.dbf");
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  };
  const std::size_t headerLen = u16(8), recLen = u16(10);
  for (int rec : {5, 7}) {
    const std::string name = std::to_string(rec);
    bytes.replace(headerLen + (rec - 1) * recLen + 1, 32, name + std::string(32 - name.size(), ' '));
  }
  const std::string cut = bytes.substr(0, bytes.size() - recLen / 2);  // the last record is not whole
  Write("Job/Job.dbf", cut);
  Open();
  ASSERT_TRUE(Collection().IsTableReadOnly());
  EXPECT_EQ(points->PointCount(), 19);
  for (const wchar_t* name : {L"5", L"7", L"19"})
    EXPECT_NE(points->NameLookup(name), nullptr) << CString(name).ToUtf8();
  points->SetPoints(nullptr);
  code.closeAll();
  EXPECT_EQ(Read("Job/Job.dbf"), cut);
}
