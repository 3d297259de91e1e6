// The table file: what is written, what is read back, and how damaged files are met.

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "platform/tables/tests/TableTestSupport.h"

namespace {

const FIELD4INFO kFields[] = {
    {"NAME", r4str, 12, 0}, {"NORTH", r4num, 16, 6}, {"COUNT", r4num, 4, 0},
    {"DONE", r4log, 1, 0},  {"WHEN", r4date, 8, 0},  {nullptr, 0, 0, 0},
};

// Appends one record with a name and a northing.
void AddRecord(Data4& data, const char* name, double north) {
  ASSERT_EQ(data.appendStart(), 0);
  data.blank();
  Field4(data, "NAME").assign(name);
  Field4(data, "NORTH").assignDouble(north);
  ASSERT_EQ(data.append(), 0);
}

class TableFileTest : public TableTest {
 protected:
  // A table of three records, closed, and its bytes.
  std::string MakeThree() {
    Data4 data;
    EXPECT_EQ(data.create(code_, Path("t.dbf").c_str(), kFields), 0);
    AddRecord(data, "A", 1.5);
    AddRecord(data, "B", 2.5);
    AddRecord(data, "C", 3.5);
    EXPECT_EQ(data.close(), 0);
    return Read("t.dbf");
  }
};

TEST_F(TableFileTest, WritesADbaseIIIFileOtherReadersUnderstand) {
  Data4 data;
  ASSERT_EQ(data.create(code_, Path("t.dbf").c_str(), kFields), 0);
  ASSERT_EQ(data.appendStart(), 0);
  data.blank();
  Field4(data, "NAME")
      .assign(
          "P\xE9"
          "1");  // e acute in the ANSI code page
  Field4(data, "NORTH").assignDouble(-1234.5);
  Field4(data, "COUNT").assignLong(42);
  Field4(data, "DONE").assignLogical(true);
  Field4(data, "WHEN").assign("20240131");
  ASSERT_EQ(data.append(), 0);
  ASSERT_EQ(data.close(), 0);

  std::string b = Read("t.dbf");
  const int headerLen = 32 + 5 * 32 + 1, recLen = 1 + 12 + 16 + 4 + 1 + 8;
  ASSERT_EQ(b.size(), static_cast<size_t>(headerLen + recLen + 1));
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x03);
  EXPECT_EQ(static_cast<unsigned char>(b[4]), 1);  // record count
  EXPECT_EQ(static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8), headerLen);
  EXPECT_EQ(static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8), recLen);
  EXPECT_EQ(std::string(b.data() + 32, 6), std::string("NAME\0\0", 6));
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[64 + 11], 'N');
  EXPECT_EQ(static_cast<unsigned char>(b[64 + 16]), 16);
  EXPECT_EQ(static_cast<unsigned char>(b[64 + 17]), 6);
  EXPECT_EQ(b[headerLen - 1], 0x0D);
  EXPECT_EQ(b.substr(headerLen, recLen), std::string(" P\xE9"
                                                     "1         ") +
                                             "    -1234.500000" + "  42" + "T" + "20240131");
  EXPECT_EQ(b.back(), 0x1A);

  ASSERT_EQ(data.open(code_, Path("t").c_str()), 0);  // ".dbf" is added
  ASSERT_EQ(data.top(), 0);
  EXPECT_EQ(Text(Field4(data, "name")),
            "P\xE9"
            "1");
  EXPECT_DOUBLE_EQ(Field4(data, "NORTH").getDouble(), -1234.5);
  EXPECT_EQ(Field4(data, "COUNT").getLong(), 42);
  EXPECT_TRUE(Field4(data, "DONE").getLogical());
}

TEST_F(TableFileTest, NumbersKeepAPointAndTheirWidth) {
  // A user locale with a decimal comma must not change what is written or read.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

  Data4 data;
  ASSERT_EQ(data.create(code_, Path("n.dbf").c_str(), kFields), 0);
  ASSERT_EQ(data.appendStart(), 0);
  Field4 north(data, "NORTH"), count(data, "COUNT");
  struct Case {
    double value;
    const char* text;
    bool fits;
  } cases[] = {
      {0.1, "        0.100000", true},
      {-0.0000001, "        0.000000", true},
      {-99999999.0, "-99999999.000000", true},      // the undefined value fits exactly
      {123456789012.25, "123456789012.250", true},  // fewer decimals rather than nothing
      {-1234567890123.5, "-1234567890123.5", true},
      {1e20, "****************", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(north.assignDouble(c.value) == 0, c.fits) << c.value;
    EXPECT_EQ(north.str(), c.text) << c.value;
  }
  EXPECT_NE(count.assignLong(12345), 0);
  EXPECT_EQ(count.str(), "****");
  EXPECT_EQ(count.assign("  7"), 0);
  EXPECT_EQ(count.str(), "   7");
  north.assign("   12.5   ");
  EXPECT_DOUBLE_EQ(north.getDouble(), 12.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(TableFileTest, CreateNeverReplacesAnExistingFile) {
  Write("keep.dbf", "precious");
  Data4 data;
  EXPECT_EQ(data.create(code_, Path("keep.dbf").c_str(), kFields), e4create);
  EXPECT_FALSE(data.isValid());
  EXPECT_EQ(Read("keep.dbf"), "precious");
  EXPECT_NE(code_.errorText().find("keep.dbf"), std::string::npos);
}

TEST_F(TableFileTest, InvalidFieldListsAreRefused) {
  const FIELD4INFO badName[] = {{"1ST", r4str, 5, 0}, {nullptr, 0, 0, 0}};
  const FIELD4INFO twice[] = {{"A", r4str, 5, 0}, {"a", r4str, 5, 0}, {nullptr, 0, 0, 0}};
  const FIELD4INFO wide[] = {{"A", r4num, 30, 0}, {nullptr, 0, 0, 0}};
  const FIELD4INFO none[] = {{nullptr, 0, 0, 0}};
  for (const FIELD4INFO* fields : {badName, twice, wide, none}) {
    Data4 data;
    EXPECT_EQ(data.create(code_, Path("bad.dbf").c_str(), fields), e4fieldType);
    EXPECT_FALSE(std::filesystem::exists(Path("bad.dbf")));
  }
}

TEST_F(TableFileTest, DamagedFilesGiveAClearErrorAndNoCrash) {
  const std::string good = MakeThree();
  auto patched = [&](std::size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"cut inside the header", good.substr(0, 20)},
      {"cut inside the field descriptors", good.substr(0, 70)},
      {"header length beyond the file", patched(8, std::string("\xFF\xFF", 2))},
      {"header length too small for a field", patched(8, std::string("\x21\x00", 2))},
      {"no field descriptors", patched(32, std::string("\x0D"))},
      {"record length shorter than the fields", patched(10, std::string("\x05\x00", 2))},
      {"record length zero", patched(10, std::string("\x00\x00", 2))},
      {"field without width", patched(32 + 16, std::string("\x00", 1))},
      {"field name with a control character", patched(32, std::string("\x01", 1))},
  };
  for (const Case& c : cases) {
    Write("bad.dbf", c.bytes);
    Data4 data;
    int rc = data.open(code_, Path("bad.dbf").c_str());
    EXPECT_EQ(rc, e4data) << c.what;
    EXPECT_FALSE(data.isValid()) << c.what;
    EXPECT_NE(code_.errorText().find("bad.dbf"), std::string::npos) << c.what;
  }
}

TEST_F(TableFileTest, AHeaderCountThatDisagreesWithTheFileOpensWithTheWholeRecords) {
  const std::string good = MakeThree();
  const std::size_t recLen = 1 + 12 + 16 + 4 + 1 + 8;
  const std::size_t headerLen = good.size() - 3 * recLen - 1;
  struct Case {
    const char* what;
    std::string bytes;
    long expected;
  } cases[] = {
      // Killed after writing a record but before the header count.
      {"count behind the records", std::string(good).replace(4, 1, std::string("\x01", 1)), 3},
      // Killed in the middle of writing the fourth record.
      {"partial last record", good.substr(0, good.size() - 1) + std::string(" D   ", 5), 3},
      // Cut short by a copy: the header promises more than there is.
      {"count beyond the file", good.substr(0, headerLen + 2 * recLen + 7), 2},
      // Written by a program that leaves out the end-of-file byte.
      {"no end-of-file byte", good.substr(0, good.size() - 1), 3},
  };
  for (const Case& c : cases) {
    Write("t.dbf", c.bytes);
    Data4 data;
    ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0) << c.what;
    EXPECT_EQ(data.recCount(), c.expected) << c.what;
    ASSERT_EQ(data.bottom(), 0) << c.what;
    EXPECT_EQ(Text(Field4(data, "NAME")), std::string(1, static_cast<char>('A' + c.expected - 1))) << c.what;
    // The first write puts the file right, so any reader sees the same records.
    AddRecord(data, "Z", 9.0);
    ASSERT_EQ(data.close(), 0) << c.what;
    std::string b = Read("t.dbf");
    EXPECT_EQ(b.size(), headerLen + (c.expected + 1) * recLen + 1) << c.what;
    EXPECT_EQ(static_cast<unsigned char>(b[4]), c.expected + 1) << c.what;
    EXPECT_EQ(b.back(), 0x1A) << c.what;
  }
}

TEST_F(TableFileTest, AFailedFlushIsReportedAndTheBufferReadAgain) {
  MakeThree();
  code_.readOnly = 1;
  Data4 data;
  ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0);
  ASSERT_EQ(data.top(), 0);
  Field4 name(data, "NAME");
  name.assign("CHANGED");
  EXPECT_NE(data.flush(), 0);
  EXPECT_NE(code_.errorText().find("reading only"), std::string::npos);
  ASSERT_EQ(data.refreshRecord(), 0);
  EXPECT_EQ(Text(name), "A");
  EXPECT_FALSE(data.changed());
  EXPECT_NE(data.appendStart() == 0 ? data.append() : -1, 0);
}

TEST_F(TableFileTest, ATableOpenTwiceInOneEngineIsRefused) {
  MakeThree();
  Data4 a, b;
  ASSERT_EQ(a.open(code_, Path("t.dbf").c_str()), 0);
  EXPECT_EQ(b.open(code_, Path("t.dbf").c_str()), e4instance);
  EXPECT_EQ(code_.data("t").recCount(), 3);  // known by its alias
  a.alias("Alias");
  EXPECT_TRUE(code_.data("ALIAS").isValid());
  code_.closeAll();
  EXPECT_FALSE(a.isValid());
  EXPECT_FALSE(Field4().isValid());
}

TEST_F(TableFileTest, AFileLockIsExclusiveBetweenOpenings) {
  MakeThree();
  Data4 a;
  ASSERT_EQ(a.open(code_, Path("t.dbf").c_str()), 0);
  ASSERT_EQ(a.lockAll(), 0);
  // Another program (here another engine in the same process) cannot take it.
  Code4 other;
  other.lockAttempts = 1;
  Data4 b;
  ASSERT_EQ(b.open(other, Path("t.dbf").c_str()), 0);
  EXPECT_EQ(b.lockAll(), r4locked);
  a.unlock();
  EXPECT_EQ(b.lockAll(), 0);
}

}  // namespace
