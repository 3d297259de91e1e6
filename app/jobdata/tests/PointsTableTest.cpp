// How a job point becomes a record and back: the field mapping, the placeholders, the lazy
// getters, the display texts of the coordinate grid and the LandXML element of a point.

#include "app/jobdata/tests/JobDataFixture.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/DBUtils.h"
#include "tools/base/LoadStr.h"
#include "tools/model/FStream.h"

namespace jobdata_test {
namespace {

// The tests follow a point from memory into its table record and back, then into the texts shown
// for it. Several store points, call Open to load the table again and compare what comes back with
// what was stored. Others work on the table's current record directly, on its display formatting,
// or on a point that belongs to no collection. Xml returns one point's element as bytes, so that
// the LandXML test can search it for attributes.
std::string Xml(CgPointLQ& p) {
  FStream out;
  p.toXml(out);
  return out.Bytes();
}

TEST_F(JobDataTest, RecordsKeepEveryAttributeAndLeaveAbsentOnesEmpty) {
  const CString placeholderDesc = CLoadStr(22087), placeholderCode = CLoadStr(22088);
  ASSERT_EQ(Store(L"1", 100.5, 200.25), 1);  // no elevation
  PNT p = Pnt(L"2", 1, 2, 3, placeholderCode, L"a note");
  // The values 4, 12, 2 and 3 come back after the reopen as role, DTM attribute, PntSurv and zone
  // number.
  ASSERT_EQ(points->StorePoint(&p, 1, 1, 4, 12, 2, 3, 0, 1), 1);
  CgPointLQ* two = points->NameLookup(L"2");
  EXPECT_TRUE(two->LoadedCode().IsEmpty());  // the placeholder is cleared in the point too
  two->setDesc(placeholderDesc);
  two->SetStakeOrder(1234567);
  ASSERT_EQ(Collection().UpdatePoint(two), 1);
  EXPECT_TRUE(two->LoadedDesc().IsEmpty());

  // Reopening makes the checks below test the records and not the objects filled above, which is
  // why both points are looked up again.
  Open();
  CgPointLQ* one = points->NameLookup(L"1");
  ASSERT_NE(one, nullptr);
  // An elevation that was never given reads back as kNullValue, not as 0.
  EXPECT_DOUBLE_EQ(one->getElevation(), kNullValue);
  EXPECT_DOUBLE_EQ(one->getNorthing(), 100.5);
  EXPECT_EQ(one->getPointGeometry(), 1);
  EXPECT_FALSE(one->hasValue_DTMAttribute());
  EXPECT_FALSE(one->hasValue_PntSurv());
  EXPECT_TRUE(one->hasValue_ZoneNumber() || one->getZoneNumber() == 0);
  two = points->NameLookup(L"2");
  EXPECT_EQ(two->getRole(), 4);
  EXPECT_EQ(two->getDTMAttribute(), 12);
  EXPECT_EQ(two->getPntSurv(), 2);
  EXPECT_EQ(two->getZoneNumber(), 3u);
  EXPECT_EQ(two->getNote(), L"a note");
  EXPECT_EQ(two->GetStakeOrder(), 1234567);  // kept whole in the widened order field
  // A stamp like 2010-03-04T17:05:09 has 19 characters.
  EXPECT_EQ(two->getTimeStamp().GetLength(), 19);
  EXPECT_FALSE(two->HasGeodetic());
}

// After a reopen, each plain getter must return the same text as its Loaded counterpart, for
// points with and without a description.
TEST_F(JobDataTest, LazyGettersReadTheRecordAndAgreeWithTheLoadedValues) {
  tw::jobdata::SetAlphaNumericSetting(1);
  for (int i = 0; i < 20; ++i) {
    const std::wstring name = L"S" + std::to_wstring(i);
    PNT p = Pnt(name.c_str(), i, i, i, (L"C" + std::to_wstring(i % 3)).c_str());
    ASSERT_EQ(points->StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 1), 1);
  }
  points->NameLookup(L"S3")->setDesc(L"kerb");
  ASSERT_EQ(Collection().UpdatePoint(points->NameLookup(L"S3")), 1);
  Open();
  Collection().pointMap().ForEach([](CgPointLQ* p) {
    // Record numbers start at 1, so this shows that the point is tied to a record.
    EXPECT_GE(p->GetRecNo(), 1);
    EXPECT_EQ(p->getName(), p->LoadedName());
    EXPECT_EQ(p->getCode(), p->LoadedCode());
    EXPECT_EQ(p->getDesc(), p->LoadedDesc());
    // The qualified call bypasses any override and reads the value held by the base class.
    EXPECT_EQ(p->getTimeStamp(), p->PointType::getTimeStamp());
    return true;
  });
  EXPECT_EQ(points->NameLookup(L"S3")->getDesc(), L"kerb");
}

TEST_F(JobDataTest, ANameWrittenLeftAlignedReadsAsItsNameAndIsPutRightAligned) {
  ASSERT_EQ(Store(L"12", 1, 1), 1);
  CCgPointDBLQ& table = Collection().Table();
  ASSERT_EQ(table.RecGoto(1), 1);
  // Puts the name at the left edge of the 32-wide field, unlike the store, which pads on the left.
  table.GetField(CCgPointDB::fNAME).assign("12");
  ASSERT_EQ(table.DBFlush(), 1);
  CString name;
  ASSERT_EQ(table.RecGoto(1), 1);
  // ReadName does two things here: it returns the bare name and rewrites the field as 30 spaces
  // followed by "12".
  table.ReadName(name);
  EXPECT_EQ(name, L"12");
  EXPECT_EQ(DBUtils::GetString(&table.GetField(CCgPointDB::fNAME)), CString(L' ', 30) + L"12");
}

TEST_F(JobDataTest, TheGridShowsFieldsAsTheSurveyorReadsThem) {
  TestApp();  // the role and surface texts are the application's, as in the program
  CCgPointDBLQ& t = Collection().Table();
  // Each raw text is what the record holds. Codes become words (STATE 3 shows as "existing"), a
  // time stamp loses its T, and an empty elevation stays empty.
  struct Case {
    const wchar_t* field;
    const wchar_t* raw;
    const wchar_t* shown;
  } cases[] = {
      {L"TIMESTAMP", L"2010-03-04T17:05:09", L"2010-03-04 17:05:09"},
      {L"ELEVATION", L"", L""},
      {L"STATE", L"3", L"existing"},
      {L"PNTGEO", L"2", L"curve"},
      {L"DTMATTRIB", L"12", L"Ground"},
      {L"ROLE", L"7", L"Control point"},
      {L"CODE", L"TREE", L"TREE"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.FormatField(c.field, c.raw), CString(c.shown)) << CString(c.field).ToUtf8();
  EXPECT_FALSE(t.FormatField(L"NORTH", L"5000.250000").IsEmpty());
  const CString stamp = CgPointsLQ::MakeTimeStamp();
  ASSERT_EQ(stamp.GetLength(), 19);
  // The date takes the first ten characters, so the separator is at index 10.
  EXPECT_EQ(stamp[10], L'T');
  EXPECT_EQ(t.FormatField(L"TIMESTAMP", stamp).Find(L'T'), -1);
}

TEST_F(JobDataTest, APointRecordTakesTheDescriptionWhenThereIsNoCode) {
  CgPointLQ p;
  p.setName(L"5");
  p.setDesc(L"fence");
  PNT out;
  crds_initPnt(&out);
  // With no code set, the description "fence" fills the code of the record.
  p.getPnt(&out);
  EXPECT_STREQ(out.code, L"fence");
  EXPECT_EQ(out.flag, 0);
  ASSERT_EQ(Store(L"6", 1, 1, 1, L"TREE"), 1);
  // The same record is filled a second time without being initialised again, so "TREE" has to
  // replace the earlier "fence".
  points->NameLookup(L"6")->getPnt(&out);
  EXPECT_STREQ(out.code, L"TREE");
  EXPECT_EQ(out.flag, 1);
  // The owner is the collection's own point object, compared by address.
  EXPECT_EQ(out.owner, points->NameLookup(L"6"));
}

TEST_F(JobDataTest, TheLandXmlElementOfAPoint) {
  CgPointLQ p;
  p.setName(L"12");
  p.setNorthing(1);
  p.setEasting(2);
  p.setNote(L"by the gate");
  const std::string xml = Xml(p);
  EXPECT_NE(xml.find("desc=\"by the gate\""), std::string::npos) << xml;  // the note stands in
  EXPECT_NE(xml.find("DTMAttribute=\"ground\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("elevation"), std::string::npos);
  EXPECT_EQ(xml.find("null"), std::string::npos);
  // Attribute 2 is written as "donotinclude", while 1 gives "ground", the same word as when
  // nothing was set.
  p.setDTMAttribute(2);
  EXPECT_NE(Xml(p).find("DTMAttribute=\"donotinclude\""), std::string::npos);
  p.setDTMAttribute(1);
  EXPECT_NE(Xml(p).find("DTMAttribute=\"ground\""), std::string::npos);
}

}  // namespace
}  // namespace jobdata_test
