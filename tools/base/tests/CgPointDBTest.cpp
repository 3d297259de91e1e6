// The job's points table: opening, versions, name order, finding, counting, deleting, the
// browse for the coordinate grid, the text conversions of its fields, and damaged tables and
// values the fields cannot hold.

#include <cmath>
#include <limits>

#include "tools/base/tests/PointsTableSupport.h"

namespace {

// The tests share one engine object, code_, and work on files in the test's own folder.
// CreateAndOpen goes through the class under test, while MakeTable goes straight to the engine, so
// a test can have a layout that DBCreate does not produce.
class CgPointDBTest : public TempFolderTest {
 protected:
  // A new table, closed and opened again as the program does it.
  void CreateAndOpen(TestPointDB& db, const char* name = "job.dbf") {
    // A failed ASSERT returns from this helper only; the test that called it goes on with its next
    // statement.
    ASSERT_EQ(db.DBCreate(Path(name)), 1);
    db.DBClose();
    ASSERT_EQ(db.DBOpen(Path(name)), 1);
  }

  // Names in tag order through RecFirst/RecNext.
  std::vector<std::wstring> TagOrder(TestPointDB& db) {
    // The walk moves the table's current record, so a test that needs a certain record afterwards
    // has to find it again.
    std::vector<std::wstring> out;
    for (int ok = db.RecFirst(); ok; ok = db.RecNext()) out.push_back(db.CurrentName().str());
    return out;
  }

  // A table made directly with the engine from a field list.
  void MakeTable(const char* name, const std::vector<FIELD4INFO>& fields) {
    std::vector<FIELD4INFO> list = fields;
    // The engine reads the field list up to an entry with a null name. It is added to a copy, so
    // the caller can go on extending its own list.
    list.push_back({nullptr, 0, 0, 0});
    Data4 data;
    ASSERT_EQ(data.create(code_, HostPath(name).c_str(), list.data()), 0);
    ASSERT_EQ(data.close(), 0);
  }

  // These nineteen fields are the narrow layout: SURVVORD has two characters and there is no
  // KEPTROLE. NOTE must stay last, because the version test removes it with pop_back.
  static std::vector<FIELD4INFO> BaseFields() {
    return {{"NAME", r4str, 32, 0},      {"DESC", r4str, 32, 0},      {"NORTH", r4num, 16, 6},
            {"EAST", r4num, 16, 6},      {"ELEVATION", r4num, 16, 6}, {"CODE", r4str, 32, 0},
            {"STATE", r4num, 4, 0},      {"PNTREF", r4str, 32, 0},    {"PNTGEO", r4num, 4, 0},
            {"DTMATTRIB", r4num, 4, 0},  {"TIMESTAMP", r4str, 32, 0}, {"ROLE", r4num, 4, 0},
            {"ID", r4str, 10, 0},        {"SURVORDER", r4str, 2, 0},  {"PNTSURV", r4num, 4, 0},
            {"ZONENUMBER", r4num, 4, 0}, {"SURVHORD", r4str, 2, 0},   {"SURVVORD", r4str, 2, 0},
            {"NOTE", r4str, 32, 0}};
  }
};

using NameList = std::vector<std::wstring>;

TEST_F(CgPointDBTest, APlainPointsTableNeverOpensBecauseItCannotReindex) {
  CCgPointDB plain;
  plain.SetCodebase(&code_);
  ASSERT_EQ(plain.DBCreate(Path("job.dbf")), 1);
  EXPECT_EQ(plain.DBVersion(), 1);
  EXPECT_EQ(plain.DBCreate(Path("other.dbf")), 0);  // already holds an open table
  plain.DBClose();
  EXPECT_EQ(plain.DBOpen(Path("job.dbf")), 0);
  // A refused open must not leave its table registered in the engine under the alias, where a
  // later open would meet it.
  EXPECT_FALSE(code_.data(CCgPointDB::kAlias).isValid());

  // The same file opens through TestPointDB, which shows that the refusal above came from the
  // plain class and not from the table.
  TestPointDB db(&code_);
  ASSERT_EQ(db.DBOpen(Path("job.dbf")), 1);
  EXPECT_EQ(db.DBVersion(), 1);
  // The alias is written out here instead of using kAlias, so a change of the constant's text
  // makes the test fail.
  EXPECT_TRUE(code_.data("Alias").isValid());
}

TEST_F(CgPointDBTest, TheVersionFollowsTheFieldsPresent) {
  // Version 2 needs all six geographic fields. LAT and LON alone still give version 1, and a table
  // without NOTE does not open at all and reports version 0.
  auto base = BaseFields();
  auto someGeo = base;
  someGeo.push_back({"LAT", r4num, 16, 10});
  someGeo.push_back({"LON", r4num, 16, 10});
  auto allGeo = someGeo;
  for (const char* f : {"HGT", "LATSTDDEV", "LONSTDDEV", "HGTSTDDEV"}) allGeo.push_back({f, r4num, 16, 6});
  auto noNote = base;
  noNote.pop_back();
  MakeTable("some.dbf", someGeo);
  MakeTable("all.dbf", allGeo);
  MakeTable("nonote.dbf", noNote);
  struct Case {
    const char* file;
    int opened, version;
  } cases[] = {{"some.dbf", 1, 1}, {"all.dbf", 1, 2}, {"nonote.dbf", 0, 0}};
  for (const Case& c : cases) {
    TestPointDB db(&code_);
    EXPECT_EQ(db.DBOpen(Path(c.file)), c.opened) << c.file;
    EXPECT_EQ(db.DBVersion(), c.version) << c.file;
    db.DBClose();
  }
}

TEST_F(CgPointDBTest, NamesComeInTagOrderAndAreFoundOnlyRightAligned) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  for (const wchar_t* n : {L"A1", L"10", L"9"}) ASSERT_EQ(db.Add(n), 1);
  // Names are stored right-aligned in 32 characters and a space sorts before digits and letters,
  // so the shorter 9 comes before 10. 10 and A1 are equally long, and there the digit 1 sorts
  // before the letter A.
  EXPECT_EQ(TagOrder(db), (NameList{L"9", L"10", L"A1"}));
  EXPECT_EQ(db.RecFind(L"10"), 1);
  EXPECT_EQ(db.CurrentName(), L"10");
  // The whole padded name has to match; 1 is not taken as the beginning of 10.
  EXPECT_EQ(db.RecFind(L"1"), 0);
  // 33 characters are one more than the NAME field holds, so no stored name can be equal to this
  // one.
  EXPECT_EQ(db.RecFind(CString(L'9', 33)), 0);
  EXPECT_EQ(db.RecLast(), 1);
  EXPECT_EQ(db.CurrentName(), L"A1");
  EXPECT_EQ(db.RecPrev(), 1);
  EXPECT_EQ(db.CurrentName(), L"10");

  // Another program stored a name left-aligned: it is not found by name.
  db.GetData().go(1);
  // Record 1 is A1, the first one added, wherever it stands in the tag. Assigning to the field
  // directly goes round the padding, so the text starts at the left edge.
  db.GetField(CCgPointDB::fNAME).assign("77");
  ASSERT_EQ(db.DBFlush(), 1);
  EXPECT_EQ(db.RecFind(L"77"), 0);
  // 30 spaces and the two digits make up the full width of 32.
  EXPECT_EQ(db.CreatePaddedName(L"77"), CString(L' ', 30) + L"77");
}

TEST_F(CgPointDBTest, DeletedPointsAreNotCountedButReachableByNumber) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  for (const wchar_t* n : {L"1", L"2", L"3"}) ASSERT_EQ(db.Add(n), 1);
  ASSERT_EQ(db.RecFind(L"2"), 1);
  // The record number is taken before the deletion, because the name order leaves the record out
  // afterwards.
  long rec = db.RecNum();
  ASSERT_EQ(db.RecDel(), 1);
  ASSERT_EQ(db.DBFlush(), 1);
  EXPECT_EQ(db.RecCount(), 2);
  EXPECT_EQ(TagOrder(db), (NameList{L"1", L"3"}));
  EXPECT_EQ(db.RecGoto(rec), 1);
  EXPECT_TRUE(db.GetData().deleted());
  EXPECT_EQ(db.RecGoto(0), 0);
  EXPECT_EQ(db.RecGoto(99), 0);

  // RecGotoTag counts from 1 over the points that are left. With 2 deleted these are 1 and 3, so
  // position 2 is the point named 3 and position 3 does not exist.
  EXPECT_EQ(db.RecGotoTag(2), 1);
  EXPECT_EQ(db.CurrentName(), L"3");
  EXPECT_EQ(db.RecGotoTag(3), 0);
  EXPECT_EQ(db.RecGotoTag(0), 0);
  EXPECT_TRUE(db.GetData().eof());  // walked to the end
}

TEST_F(CgPointDBTest, ADuplicateNameIsRefusedAndAFailedFlushIsNotSuccess) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  ASSERT_EQ(db.Add(L"5", 1.0), 1);
  ASSERT_EQ(db.Add(L"6", 2.0), 1);
  // The northing differs from the stored point's, so it is the name alone that makes this a
  // duplicate.
  EXPECT_EQ(db.Add(L"5", 3.0), 0);
  EXPECT_EQ(db.RecCount(), 2);

  // Renaming 6 to 5 cannot be written: RecUpdate says so and the buffer shows the disk again.
  ASSERT_EQ(db.RecFind(L"6"), 1);
  // RecUpdate takes its new values from db.next. The northing changes together with the name to
  // show that the refusal undoes the whole record: below it reads 2.0 again, not 9.0.
  db.next.name = L"5";
  db.next.north = 9.0;
  EXPECT_EQ(db.RecUpdate(nullptr), 0);
  EXPECT_EQ(db.CurrentName(), L"6");
  EXPECT_DOUBLE_EQ(db.GetField(CCgPointDB::fNORTH).getDouble(), 2.0);
  // A buffer still marked as changed could be written by a later move to another record, and the
  // refused name would come up again there.
  EXPECT_FALSE(db.GetData().changed());
}

TEST_F(CgPointDBTest, ATableWithDuplicateNamesFailsToOpenAndIsNeverReplaced) {
  {
    // The block ends the life of this object and closes the table before the test changes the
    // file's bytes.
    TestPointDB db(&code_);
    CreateAndOpen(db);
    ASSERT_EQ(db.Add(L"1"), 1);
    ASSERT_EQ(db.Add(L"2"), 1);
    db.DBClose();
  }
  // Another program wrote the name 1 twice.
  std::string bytes = Read("job.dbf");
  // 31 spaces and a 2 are the complete NAME field of the second record. The digit is its last
  // character, at offset 31 from the match, so changing that single byte makes both names equal.
  std::size_t at = bytes.rfind(std::string(31, ' ') + "2");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 31] = '1';
  // The stream is a temporary that is flushed and closed at the end of this statement, so the open
  // below reads the complete file.
  std::ofstream(HostPath("job.dbf"), std::ios::binary | std::ios::trunc) << bytes;

  TestPointDB db(&code_);
  EXPECT_EQ(db.DBOpen(Path("job.dbf")), 0);
  // The code shows that the open failed while building the unique name tag and not for some other
  // reason.
  EXPECT_EQ(db.lastReindex, r4unique);
  // The job opening then tries to create the table: that must not wipe the surveyor's points.
  EXPECT_EQ(db.DBCreate(Path("job.dbf")), 0);
  // The comparison covers the whole file, so neither the failed open nor the refused create may
  // have altered a single byte.
  EXPECT_EQ(Read("job.dbf"), bytes);
}

TEST_F(CgPointDBTest, ADamagedHeaderIsRefusedAndTheTableIsLeftAsItWas) {
  {
    TestPointDB db(&code_);
    CreateAndOpen(db);
    for (int i = 1; i <= 200; ++i) ASSERT_EQ(db.Add(CString(std::to_wstring(i).c_str()), i, -i), 1);
    db.DBClose();
  }
  const std::string good = Read("job.dbf");
  // A dbf header keeps the record length in bytes 10 and 11, low byte first. The casts matter
  // because a plain char from 0x80 up may be negative and would spoil the sum.
  const int recLen = (static_cast<unsigned char>(good[10]) | (static_cast<unsigned char>(good[11]) << 8));
  // Each case patches its own copy of the good table, so the damages do not add up.
  auto patched = [&](std::size_t at, std::string bytes) { return std::string(good).replace(at, bytes.size(), bytes); };
  // The binary strings are built with an explicit length where they contain a zero byte, which
  // would otherwise end them early.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"record length 0xFFFF", patched(10, std::string("\xFF\xFF", 2))},
      {"record length one more than the fields",
       patched(10, {static_cast<char>((recLen + 1) & 0xFF), static_cast<char>((recLen + 1) >> 8)})},
      // 100 bytes of header end inside the third field descriptor.
      {"descriptors beyond the header length", patched(8, std::string("\x64\x00", 2))},
  };
  for (const Case& c : cases) {
    Write("job.dbf", c.bytes);
    TestPointDB db(&code_);
    EXPECT_EQ(db.DBOpen(Path("job.dbf")), 0) << c.what;
    EXPECT_EQ(code_.errorCode, e4data) << c.what;
    EXPECT_NE(code_.errorText().find("job.dbf"), std::string::npos) << c.what << ": " << code_.errorText();
    // After the refused open there is no table to add to, so Add has to report failure. The
    // comparison that follows covers both calls.
    EXPECT_EQ(db.Add(L"201"), 0) << c.what;
    EXPECT_EQ(Read("job.dbf"), c.bytes) << c.what;
  }

  // The undamaged table opens again with all its points, and the error describes that success,
  // not the refusal before it nor the tag file that had to be made again.
  Write("job.dbf", good);
  std::filesystem::remove(HostPath("job.tix"));
  TestPointDB db(&code_);
  ASSERT_EQ(db.DBOpen(Path("job.dbf")), 1);
  EXPECT_EQ(code_.errorCode, 0);
  EXPECT_EQ(code_.errorText(), "");
  EXPECT_EQ(db.RecCount(), 200);
}

TEST_F(CgPointDBTest, ACoordinateItsFieldCannotHoldIsRefusedNamingTheField) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  ASSERT_EQ(db.Add(L"1", 10.0, 20.0), 1);
  const std::string before = Read("job.dbf");
  // -1e15 needs a sign and 16 digits, 17 characters, which is too long for a field of 16 even
  // without decimals. NaN and infinity have no digits to store at all.
  struct Case {
    double north, east;
    const char* field;
  } cases[] = {
      {-1e15, 0.0, "NORTH"},
      {0.0, std::nan(""), "EAST"},
      {std::numeric_limits<double>::infinity(), 0.0, "NORTH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Add(L"2", c.north, c.east), 0) << c.field;
    EXPECT_EQ(code_.errorCode, e4value) << c.field;
    EXPECT_NE(code_.errorText().find(std::string("field ") + c.field), std::string::npos) << code_.errorText();
    // The refusal has to come before anything is written: neither a new record nor a changed
    // record count may reach the file.
    EXPECT_EQ(Read("job.dbf"), before) << c.field;

    // An update of an existing point is refused the same way and the point keeps its values.
    ASSERT_EQ(db.RecFind(L"1"), 1);
    // A fresh record is used so that nothing from the refused Add is carried into the update.
    db.next = TestPointRecord{};
    db.next.name = L"1";
    db.next.north = c.north;
    db.next.east = c.east;
    EXPECT_EQ(db.RecUpdate(nullptr), 0) << c.field;
    EXPECT_NE(code_.errorText().find(std::string("field ") + c.field), std::string::npos) << code_.errorText();
    EXPECT_DOUBLE_EQ(db.GetField(CCgPointDB::fNORTH).getDouble(), 10.0);
    EXPECT_EQ(Read("job.dbf"), before) << c.field;
  }
  // Values that fit with fewer decimals are stored.
  EXPECT_EQ(db.Add(L"3", -123456789012.5, 999999999.0), 1);
  EXPECT_EQ(db.RecCount(), 2);
}

TEST_F(CgPointDBTest, TheBrowseSortsByAnyFieldAndPagesByRow) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  struct P {
    const wchar_t* name;
    double north;
  } points[] = {{L"3", 30.0}, {L"1", -5.0}, {L"2", 12.5}, {L"10", 0.0}};
  for (const P& p : points) ASSERT_EQ(db.Add(p.name, p.north), 1);
  ASSERT_EQ(db.RelateCreate(), 1);
  // Nineteen base fields and KEPTROLE. The browse numbers its fields from 1, so 20 is the last and
  // 21 has to give empty texts, also for an alias left over from an earlier call.
  EXPECT_EQ(db.RelateFieldCount(), 20);
  CString alias;
  EXPECT_EQ(db.RelateFieldName(1, &alias), L"NAME");
  EXPECT_EQ(alias, L"Alias");
  EXPECT_EQ(db.RelateFieldName(19), L"NOTE");
  EXPECT_EQ(db.RelateFieldName(20), L"KEPTROLE");
  EXPECT_EQ(db.RelateFieldName(21, &alias), L"");
  EXPECT_EQ(alias, L"");

  // Reads the names row by row from 1 until RelateGoto reports that there is no such row.
  auto rows = [&] {
    std::vector<std::wstring> out;
    for (long r = 1; db.RelateGoto(r); ++r) out.push_back(db.RelateFieldData(1).str());
    return out;
  };
  EXPECT_EQ(rows(), (NameList{L"1", L"2", L"3", L"10"}));
  // The number is the field to sort by and its sign the direction: -1 is NAME descending, 3 is
  // NORTH ascending.
  ASSERT_EQ(db.RelateSort(-1), 1);
  EXPECT_EQ(rows(), (NameList{L"10", L"3", L"2", L"1"}));
  ASSERT_EQ(db.RelateSort(3), 1);  // northing ascending
  // The northings are -5, 0, 12.5 and 30. They must be compared as numbers: as right-aligned text
  // 0.000000 would come before -5.000000, because it has one more leading space.
  EXPECT_EQ(rows(), (NameList{L"1", L"10", L"2", L"3"}));
  ASSERT_EQ(db.RelateSort(-3), 1);
  EXPECT_EQ(rows(), (NameList{L"3", L"2", L"10", L"1"}));
  // Numbers come as their digits; rows can be visited in any order.
  ASSERT_EQ(db.RelateGoto(2), 1);
  // Descending by northing the rows are 3, 2, 10 and 1, so row 2 is the point with 12.5. The text
  // has the six decimals of the field.
  EXPECT_EQ(db.RelateFieldData(3), L"12.500000");
  ASSERT_EQ(db.RelateGoto(4), 1);
  EXPECT_EQ(db.RelateFieldData(1), L"1");
  ASSERT_EQ(db.RelateGoto(1), 1);
  EXPECT_EQ(db.RelateFieldData(1), L"3");
  EXPECT_EQ(db.RelateGoto(5), 0);
  ASSERT_EQ(db.RelateSort(1), 1);
  EXPECT_EQ(rows(), (NameList{L"1", L"2", L"3", L"10"}));
  // A record call in between leaves the browse to start again from its first row.
  ASSERT_EQ(db.RecFind(L"3"), 1);
  // Row 2 counts from the start of the browse and not from the point that RecFind has just moved
  // to.
  ASSERT_EQ(db.RelateGoto(2), 1);
  EXPECT_EQ(db.RelateFieldData(1), L"2");
}

TEST(DBUtilsTest, FieldTextIsWindows1252BothWays) {
  // Bytes above 127 are characters of the ANSI code page, never sign-extended.
  CString wide;
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // breaks, the e after DF and the 5 after 80 would become part of the escapes.
  DBUtils::ConvertString(
      "Stra\xDF"
      "e \x80"
      "5 \xE9",
      &wide);
  // Byte 0x80 is the euro sign in Windows-1252, so copying the byte value would not do. A
  // sign-extended 0xDF would arrive as 0xFFDF.
  EXPECT_EQ(wide, L"Stra\u00DFe \u20AC5 \u00E9");
  char buf[16];
  DBUtils::ConvertString(wide, buf, sizeof buf);
  EXPECT_STREQ(buf,
               "Stra\xDF"
               "e \x80"
               "5 \xE9");
  // A buffer too small for the text gets as much as fits and its terminator, nothing beyond.
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // The size includes the terminator: 5 leaves room for four characters. The sixth byte is not
  // offered to the function and must still be x.
  DBUtils::ConvertString(wide, small, 5);
  EXPECT_STREQ(small, "Stra");
  EXPECT_EQ(small[5], 'x');

  // Leading blanks and a sign are accepted and reading stops at the first character that is not a
  // digit, so "  -7x" gives -7. Text without a number gives 0, and a value too large stops at the
  // highest int.
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {{L"42", 42}, {L"  -7x", -7}, {L"+3", 3}, {L"abc", 0}, {L"", 0}, {L"99999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(DBUtils::ConvertInteger(c.text), c.value) << c.text;
}

TEST_F(CgPointDBTest, FieldTextRoundTripsThroughTheTable) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  db.next = TestPointRecord{};
  // The first letter is above 127 in the code page, so the search succeeds only if the stored name
  // and the searched one are converted alike.
  db.next.name = L"\u00C9glise";
  db.next.desc = L"\u20AC 12 \u00FC";
  ASSERT_EQ(db.RecAdd(nullptr), 1);
  db.DBClose();
  ASSERT_EQ(db.DBOpen(Path("job.dbf")), 1);
  ASSERT_EQ(db.RecFind(L"\u00C9glise"), 1);
  EXPECT_EQ(DBUtils::GetString(&db.GetField(CCgPointDB::fDESC)), L"\u20AC 12 \u00FC");
  // Four bytes hold three characters and the terminator, so the text is cut after the euro sign,
  // the space and the 1.
  char small[4];
  DBUtils::ConvertString(&db.GetField(CCgPointDB::fDESC), small, sizeof small);
  EXPECT_STREQ(small, "\x80 1");
}

TEST_F(CgPointDBTest, AnOlderTableIsWidenedOnceKeepingEveryRecordAndFieldPosition) {
  // A version-2 table of an earlier release: a two-character order field and no KEPTROLE.
  auto fields = BaseFields();
  fields.push_back({"LAT", r4num, 16, 10});
  fields.push_back({"LON", r4num, 16, 10});
  for (const char* f : {"HGT", "LATSTDDEV", "LONSTDDEV", "HGTSTDDEV"}) fields.push_back({f, r4num, 16, 6});
  MakeTable("old.dbf", fields);
  {
    Data4 data;
    ASSERT_EQ(data.open(code_, HostPath("old.dbf").c_str()), 0);
    Field4 name(data, "NAME"), vord(data, "SURVVORD"), lat(data, "LAT"), north(data, "NORTH");
    for (int i = 1; i <= 3; ++i) {
      ASSERT_EQ(data.appendStart(), 0);
      // Blanking clears the fields that are not set below, so they hold no leftovers from the
      // record before.
      data.blank();
      name.assign(std::to_string(i).c_str());  // left-aligned, as other programs write it
      vord.assign("99");
      north.assignDouble(100.5 * i);
      lat.assignDouble(-33.1234567891);
      // The mark is set while the record is still in the buffer, so record 2 goes to the file
      // already deleted.
      if (i == 2) data.deleteRec();
      ASSERT_EQ(data.append(), 0);
    }
    ASSERT_EQ(data.close(), 0);
  }

  TestPointDB db(&code_);
  ASSERT_EQ(db.DBOpen(Path("old.dbf")), 1);
  EXPECT_EQ(db.DBVersion(), 2);
  EXPECT_TRUE(db.HasKeptRole());
  EXPECT_FALSE(Exists("old.dbf.widen.dbf"));
  Data4& data = db.GetData();
  // Nineteen base fields, six geographic ones and the added KEPTROLE.
  ASSERT_EQ(data.numFields(), 26);
  for (int i = 0; i < CCgPointDB::kFieldCount; ++i)  // positions stay; KEPTROLE comes last
    EXPECT_STREQ(Field4(data, i + 1).name(), CCgPointDB::FieldName(static_cast<CCgPointDB::FieldId>(i)));
  EXPECT_EQ(db.GetField(CCgPointDB::fSURVVORD).len(), 10u);
  // The engine's count includes deleted records, unlike RecCount, so record 2 must have been
  // copied as well.
  EXPECT_EQ(data.recCount(), 3);
  for (long r = 1; r <= 3; ++r) {
    ASSERT_EQ(db.RecGoto(r), 1);
    EXPECT_EQ(data.deleted() != 0, r == 2) << r;
    EXPECT_EQ(DBUtils::GetString(&db.GetField(CCgPointDB::fNAME)), CString(std::to_wstring(r).c_str()));
    EXPECT_EQ(DBUtils::GetString(&db.GetField(CCgPointDB::fSURVVORD)), L"99");
    EXPECT_DOUBLE_EQ(db.GetField(CCgPointDB::fNORTH).getDouble(), 100.5 * r);
    EXPECT_DOUBLE_EQ(db.GetField(CCgPointDB::fLAT).getDouble(), -33.1234567891);
    // A record from before the field existed has no role, and blank keeps that apart from a stored
    // 0.
    EXPECT_TRUE(db.GetField(CCgPointDB::fKEPTROLE).isBlank());
  }
  // An order from 100 on is kept whole now.
  db.GetField(CCgPointDB::fSURVVORD).assign("1234567");
  ASSERT_EQ(db.DBFlush(), 1);
  db.DBClose();
  ASSERT_EQ(db.DBOpen(Path("old.dbf")), 1);
  ASSERT_EQ(db.RecGoto(3), 1);
  EXPECT_EQ(DBUtils::GetString(&db.GetField(CCgPointDB::fSURVVORD)), L"1234567");
}

TEST_F(CgPointDBTest, AWideningThatCannotBeDoneLeavesTheTableAsItWasAndOpensIt) {
  MakeTable("job.dbf", BaseFields());
  {
    Data4 data;
    ASSERT_EQ(data.open(code_, HostPath("job.dbf").c_str()), 0);
    Field4 name(data, "NAME");
    ASSERT_EQ(data.appendStart(), 0);
    data.blank();
    // The name is right-aligned here, since RecFind must find it below.
    name.assign(std::string(31, ' ').append("7").c_str());
    ASSERT_EQ(data.append(), 0);
    ASSERT_EQ(data.close(), 0);
  }
  // The path is a directory with something in it, so an ordinary delete of a leftover work file
  // cannot clear it away.
  const std::string before = Read("job.dbf");
  // Something that is not a file stands where the widened table would be made.
  std::filesystem::create_directories(Host("job.dbf.widen.dbf/keep"));
  TestPointDB db(&code_);
  ASSERT_EQ(db.DBOpen(Path("job.dbf")), 1);
  EXPECT_EQ(db.DBVersion(), 1);
  EXPECT_FALSE(db.HasKeptRole());
  // The open goes on with the narrow layout, so code using SURVVORD must take its width from the
  // field and not assume 10.
  EXPECT_EQ(db.GetField(CCgPointDB::fSURVVORD).len(), 2u);
  EXPECT_EQ(db.RecFind(L"7"), 1);
  db.DBClose();
  EXPECT_EQ(Read("job.dbf"), before);
}

TEST_F(CgPointDBTest, ANewTableHasTheWideOrderFieldAndKeptRole) {
  TestPointDB db(&code_);
  CreateAndOpen(db);
  EXPECT_EQ(db.GetField(CCgPointDB::fSURVVORD).len(), 10u);
  EXPECT_TRUE(db.HasKeptRole());
  // A new table has no geographic fields, hence 20 fields and version 1.
  EXPECT_EQ(db.GetData().numFields(), 20);
  EXPECT_EQ(db.DBVersion(), 1);
}

}  // namespace
