// The receiver records: defaults, the small list operations, independent copies and the time
// base.
#include <gtest/gtest.h>

#include "app/gnss/G2Data.h"
#include "app/gnss/GnssTime.h"

namespace {

TEST(G2Data, AFreshRecordHoldsTheNotReportedDefaults) {
  G2Data d;
  EXPECT_EQ(d.Kind, 1);
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(d.Position.SigmaNorth, 99.0);
  EXPECT_EQ(d.Position.SigmaEast, 99.0);
  EXPECT_EQ(d.Position.SigmaHeight, 99.0);
  EXPECT_EQ(d.Position.Speed, -99.0);
  EXPECT_EQ(d.Position.Course, -99.0);
  EXPECT_EQ(d.Position.AntennaApplied, 1);
  EXPECT_EQ(d.Correction.Age, 99.0);
  EXPECT_EQ(d.Satellites.SignalMask, 1);
  EXPECT_EQ(d.Files.MemoryTotal, -1);
  EXPECT_EQ(d.Files.MemoryFree, -1);
  // The default time is the start of GPS time, 6 January 1980, not zero, while the licence start
  // and a file's time each have a date of their own.
  EXPECT_EQ(d.Position.Time, gnss::UtcFromFields(1980, 1, 6, 0, 0, 0));
  EXPECT_EQ(d.LBand.LicenceStart, gnss::UtcFromFields(1999, 1, 1, 0, 0, 0));
  G2DataFile f;
  EXPECT_EQ(f.Time, gnss::UtcFromFields(1979, 1, 1, 0, 0, 0));
}

TEST(G2Data, ResetKeepsTheLinkStatusAndCopyCarriesIt) {
  G2DataCorrection c;
  c.LinkStatus = L"Locked";
  c.Age = 3.0;
  // Reset puts the age back to 99.0 but leaves the link text alone, so a caller that wants the
  // text gone must clear it itself.
  c.Reset();
  EXPECT_EQ(c.LinkStatus, L"Locked");
  EXPECT_EQ(c.Age, 99.0);
  G2DataCorrection d;
  d.CopyFrom(c);
  EXPECT_EQ(d.LinkStatus, L"Locked");
}

TEST(G2Data, OldCorrectionsTurnACorrectedFixIntoSixteen) {
  struct Case {
    int required;
    double age;
    int solution;
    int expected;
  } cases[] = {
      {32, 7.0, 0x8000, 16},     {32, 7.0, 2, 2},       {8, 7.0, 0x8000, 0x8000},
      {32, 5.0, 0x8000, 0x8000}, {2048, 5.1, 2048, 16}, {0x8000, 99.0, 8, 16},
  };
  for (const auto& c : cases) {
    G2Data d;
    d.Correction.Age = c.age;
    d.Position.SolutionType = c.solution;
    // The limit itself still counts as fresh: age 5.0 leaves 0x8000 alone, while 5.1 turns 2048
    // into 16. The default age of 99.0 counts as old. Age alone does not decide: at 7.0, solution
    // 2 with 32 required and solution 0x8000 with 8 required both stay as they were.
    d.CheckCorrectionAge(c.required, 5.0);
    EXPECT_EQ(d.Position.SolutionType, c.expected) << c.required << " " << c.age << " " << c.solution;
  }
}

TEST(G2Data, ClearSolutionKeepsThePosition) {
  G2Data d;
  d.Position.SolutionType = gnss::kSolRtkFixed;
  d.Position.Latitude = 49.0;
  d.Satellites.PDOP = d.Satellites.HDOP = d.Satellites.VDOP = 1.0;
  d.Satellites.SatellitesUsed = 9;
  d.ClearSolution();
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(d.Satellites.HDOP, 0.0);
  EXPECT_EQ(d.Satellites.SatellitesUsed, 0);
  EXPECT_EQ(d.Position.Latitude, 49.0);
}

TEST(G2Data, SourcetableFormatCodes) {
  struct Case {
    const wchar_t* format;
    // The order of the checks matters: "RTCM3 CMR+" gives 2, so RTCM 3 goes before CMR. A 3
    // elsewhere is not enough, as "RTCM 2.3" gives 1, and lower case is not recognised.
    int code;
  } cases[] = {{L"RTCM 3.2", 2}, {L"RTCM3 CMR+", 2}, {L"CMR+", 4}, {L"CMR", 4},
               {L"RTCM 2.3", 1}, {L"RTCM2", 1},      {L"RAW", 0},  {L"rtcm 3", 0}};
  G2DataNTRIPSourcetable table;
  for (const auto& c : cases) {
    G2DataNTRIPMountpoint e;
    // The format doubles as a distinct name, so that the update below finds exactly one entry.
    e.Mountpoint = c.format;
    e.Format = c.format;
    table.Add(e);
  }
  for (int i = 0; i < table.GetCount(); ++i) EXPECT_EQ(table.GetAt(i)->FormatCode, cases[i].code) << i;
  G2DataNTRIPMountpoint update;
  update.Mountpoint = L"RAW";
  update.Format = L"RTCM 3.1";
  update.Country = L"DEU";
  // The entry is found by its mountpoint name, here index 6, and its code is worked out again from
  // the new format, going from 0 to 2.
  table.UpdateMountpoint(update);
  EXPECT_EQ(table.GetAt(6)->FormatCode, 2);
  EXPECT_EQ(table.GetAt(6)->Country, L"DEU");
  EXPECT_EQ(table.GetAt(0)->FormatCode, 2);
  EXPECT_EQ(table.GetAt(-1), nullptr);
  EXPECT_EQ(table.GetAt(table.GetCount()), nullptr);
}

// Publishing copies a record per epoch: the sourcetable's entries are shared until one side
// changes its list, and a change never shows in the other copy.
TEST(G2Data, CopiesAreIndependentButShareTheSourcetableUntilChanged) {
  G2Data a;
  G2DataNTRIPMountpoint e;
  e.Mountpoint = L"MP1";
  e.Format = L"RTCM 3";
  a.Sourcetable.Add(e);
  G2DataSatellite s;
  s.Prn = 5;
  a.Satellites.Add(s);
  G2Data b;
  b.CopyFrom(a);
  EXPECT_TRUE(b.Sourcetable.SharesEntriesWith(a.Sourcetable));
  e.Mountpoint = L"MP2";
  // Adding is the change that ends the sharing: b gets a list of its own first, so a still counts
  // one entry.
  b.Sourcetable.Add(e);
  EXPECT_FALSE(b.Sourcetable.SharesEntriesWith(a.Sourcetable));
  EXPECT_EQ(a.Sourcetable.GetCount(), 1);
  EXPECT_EQ(b.Sourcetable.GetCount(), 2);
  // Satellites are separate from the copy onwards, so even a write through the returned pointer
  // stays in b.
  b.Satellites.GetAt(0)->Prn = 9;
  EXPECT_EQ(a.Satellites.GetAt(0)->Prn, 5);
  a.Sourcetable.Reset();
  EXPECT_EQ(b.Sourcetable.GetCount(), 2);
}

TEST(G2Data, SatelliteListOperations) {
  G2DataSatelliteList list;
  for (int prn : {3, 2, 1, 2}) {
    G2DataSatellite s;
    s.Prn = prn;
    s.Azimuth = static_cast<int>(list.GetCount());  // marks the order of arrival
    list.Add(s);
  }
  // The sort is stable: the two entries with Prn 2 arrived as 1 and 3 and keep that order.
  EXPECT_EQ(list.SortByPrn(), 4);
  EXPECT_EQ(list.GetAt(0)->Prn, 1);
  EXPECT_EQ(list.GetAt(1)->Prn, 2);
  EXPECT_EQ(list.GetAt(1)->Azimuth, 1);
  EXPECT_EQ(list.GetAt(2)->Azimuth, 3);
  // The first argument is a Prn, not an index, and each entry that has it is marked, hence the sum
  // of 2.
  list.SetUsed(2, 1);
  EXPECT_EQ(list.GetAt(1)->Used + list.GetAt(2)->Used, 2);
  list.ClearUsedFlags();
  EXPECT_EQ(list.GetAt(1)->Used, 0);
  list.HDOP = 1.5;
  G2DataSatelliteList other;
  other.HDOP = 0.7;
  // With 1 the entries are copied and the target's own HDOP stays; with 0 the HDOP comes along.
  other.CopyFrom(list, 1);
  EXPECT_EQ(other.GetCount(), 4);
  EXPECT_EQ(other.HDOP, 0.7);
  other.CopyFrom(list, 0);
  EXPECT_EQ(other.HDOP, 1.5);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(4), nullptr);
}

TEST(G2Data, CurrentFileMarksTheListOrKeepsTheName) {
  G2DataFileList files;
  for (const wchar_t* n : {L"a.jps", L"", L"b.jps"}) {
    G2DataFile f;
    f.Name = n;
    files.Add(f);
  }
  char buffer[8];
  // A name found in the list marks its entry and leaves CurrentFile empty; a name not in the list
  // is kept in CurrentFile instead.
  files.SetCurrentFile(L"b.jps");
  EXPECT_EQ(files.GetAt(2)->Current, 1);
  EXPECT_TRUE(files.CurrentFile.IsEmpty());
  files.GetCurrentFileText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "b.jps");
  files.SetCurrentFile(L"logging-now.jps");
  EXPECT_EQ(files.CurrentFile, L"logging-now.jps");
  // The buffer's size bounds the text.
  files.GetCurrentFileText(buffer, sizeof buffer);
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(buffer, "logging");
  files.SetCurrentFile(L"");
  EXPECT_EQ(files.GetAt(1)->Current, 1);
  EXPECT_EQ(files.GetAt(0)->Current, 0);
  EXPECT_TRUE(files.CurrentFile.IsEmpty());
}

TEST(GnssTime, GpsWeeksAndTheCalendarInUtc) {
  const int64_t w1 = gnss::UtcFromFields(1980, 1, 13, 0, 0, 0);
  EXPECT_EQ(gnss::GpsWeek(w1), 1u);
  EXPECT_EQ(gnss::GpsSecondsOfWeek(w1), 0.0);
  // One second before week 1 is the last of week 0: 7 * 86400 - 1 = 604799.
  EXPECT_EQ(gnss::GpsWeek(w1 - 1), 0u);
  EXPECT_EQ(gnss::GpsSecondsOfWeek(w1 - 1), 604799.0);
  // Beyond 2038 and across a leap day.
  const int64_t t = gnss::UtcFromFields(2040, 2, 29, 23, 59, 59);
  int y, mo, d, h, mi, s;
  gnss::FieldsFromUtc(t, &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20400229);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
  EXPECT_EQ(gnss::UtcFromFields(1970, 1, 1, 0, 0, 0), 0);
  // A leap second followed this very second, so the offset is still 17 here and 18 from 2017 on.
  EXPECT_EQ(gnss::LeapSeconds(gnss::UtcFromFields(2016, 12, 31, 23, 59, 59)), 17);
  EXPECT_EQ(gnss::LeapSeconds(gnss::UtcFromFields(2024, 1, 1, 0, 0, 0)), 18);
  EXPECT_EQ(gnss::LeapSeconds(gnss::kGpsEpoch), 0);
}

TEST(GnssTime, ATimeOfDayTakesTheNearestDate) {
  const int64_t now = gnss::UtcFromFields(2024, 3, 5, 0, 0, 10);
  // At 00:00:10, 23:59:58 lies 12 s back but 86388 s ahead, so the previous day wins.
  EXPECT_EQ(gnss::NearestUtcWithTimeOfDay(now, 23 * 3600 + 59 * 60 + 58), gnss::UtcFromFields(2024, 3, 4, 23, 59, 58));
  EXPECT_EQ(gnss::NearestUtcWithTimeOfDay(now, 5), gnss::UtcFromFields(2024, 3, 5, 0, 0, 5));
  const int64_t late = gnss::UtcFromFields(2024, 3, 5, 23, 59, 59);
  // The same holds forwards: 00:00:01 is 2 s away on the next day.
  EXPECT_EQ(gnss::NearestUtcWithTimeOfDay(late, 1), gnss::UtcFromFields(2024, 3, 6, 0, 0, 1));
}

}  // namespace
