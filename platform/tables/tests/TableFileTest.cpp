// The table file: what is written, what is read back, and how damaged files are met.

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/tables/tests/TableTestSupport.h"
#include "testing/Require.h"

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

// Bytes Windows-1252 does not define never reach the file: each is stored as '?', as a
// character the code page cannot hold is, and the rest of the text stays as it was.
TEST_F(TableFileTest, TextBytesTheCodePageDoesNotDefineAreStoredAsQuestionMarks) {
  Data4 data;
  ASSERT_EQ(data.create(code_, Path("t.dbf").c_str(), kFields), 0);
  AddRecord(data, "A\x81\x8D\x8F\x90\x9D\xE9Z", 1);
  ASSERT_EQ(data.close(), 0);
  const std::string bytes = Read("t.dbf");
  EXPECT_NE(bytes.find("A?????\xE9Z"), std::string::npos);
  for (const char c : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) EXPECT_EQ(bytes.find(c), std::string::npos);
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
      // A record length other than the fields' would misplace every record.
      {"record length longer than the fields", patched(10, std::string("\x2B\x00", 2))},
      {"record length 0xFFFF", patched(10, std::string("\xFF\xFF", 2))},
      // 68 bytes of header end inside the second field descriptor.
      {"field descriptors beyond the header length", patched(8, std::string("\x44\x00", 2))},
  };
  for (const Case& c : cases) {
    Write("bad.dbf", c.bytes);
    Data4 data;
    int rc = data.open(code_, Path("bad.dbf").c_str());
    EXPECT_EQ(rc, e4data) << c.what;
    EXPECT_FALSE(data.isValid()) << c.what;
    EXPECT_NE(code_.errorText().find("bad.dbf"), std::string::npos) << c.what;
    EXPECT_EQ(Read("bad.dbf"), c.bytes) << c.what;
  }
  // The next open that succeeds leaves no trace of the refusal.
  ASSERT_EQ(Data4().open(code_, Path("t.dbf").c_str()), 0);
  EXPECT_EQ(code_.errorCode, 0);
  EXPECT_EQ(code_.errorText(), "");
}

TEST_F(TableFileTest, TheRepairNeverCutsARecordWrittenSinceTheTableWasRead) {
  const std::string good = MakeThree();
  // The header count is behind, so the first write puts the header right.
  Write("t.dbf", std::string(good).replace(4, 1, std::string("\x02", 1)));
  Data4 data;
  ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0);
  // Meanwhile another program appends a whole record.
  const std::size_t recLen = 1 + 12 + 16 + 4 + 1 + 8;
  std::string grown = Read("t.dbf");
  grown.pop_back();
  grown += std::string(" D") + std::string(recLen - 2, ' ') + "\x1A";
  Write("t.dbf", grown);
  ASSERT_EQ(data.appendStart(), 0);
  data.blank();
  Field4(data, "NAME").assign("Z");
  EXPECT_EQ(data.append(), e4data);
  EXPECT_NE(code_.errorText().find("changed on disk"), std::string::npos) << code_.errorText();
  EXPECT_EQ(Read("t.dbf"), grown);
  ASSERT_EQ(data.close(), 0);

  // A header length pushed past the descriptors' end shifts every record: the last one no
  // longer reads whole, and the table is read but never shortened.
  const std::size_t headerLen = good.size() - 3 * recLen - 1;
  std::string shifted = good;
  shifted[8] = static_cast<char>(headerLen + 10);
  Write("t.dbf", shifted);
  ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0);
  EXPECT_EQ(data.recCount(), 2);
  ASSERT_EQ(data.appendStart(), 0);
  EXPECT_EQ(data.append(), e4data);
  ASSERT_EQ(data.close(), 0);
  EXPECT_EQ(Read("t.dbf"), shifted);
}

TEST_F(TableFileTest, AValueAFieldCannotHoldKeepsTheRecordFromBeingWritten) {
  const std::string good = MakeThree();
  Data4 data;
  ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0);
  Field4 north(data, "NORTH"), count(data, "COUNT");
  struct Case {
    const char* what;
    std::function<int()> assign;
    const char* field;
  } cases[] = {
      {"-1e15 in N(16,6)", [&] { return north.assignDouble(-1e15); }, "NORTH"},
      {"NaN", [&] { return north.assignDouble(std::nan("")); }, "NORTH"},
      {"infinity", [&] { return north.assignDouble(-HUGE_VAL); }, "NORTH"},
      {"12345 in N(4,0)", [&] { return count.assignLong(12345); }, "COUNT"},
      {"text too wide for N(4,0)", [&] { return count.assign("123456"); }, "COUNT"},
  };
  for (const Case& c : cases) {
    // Appending.
    ASSERT_EQ(data.appendStart(), 0);
    data.blank();
    EXPECT_NE(c.assign(), 0) << c.what;
    EXPECT_EQ(data.append(), e4value) << c.what;
    EXPECT_NE(code_.errorText().find(std::string("field ") + c.field), std::string::npos) << code_.errorText();
    ASSERT_EQ(data.refreshRecord(), 0);
    // Updating: flush and moves refuse until the field holds a value or the change is dropped.
    ASSERT_EQ(data.go(2), 0);
    EXPECT_NE(c.assign(), 0) << c.what;
    EXPECT_EQ(data.flush(), e4value) << c.what;
    EXPECT_EQ(data.skip(1), e4value) << c.what;
    ASSERT_EQ(data.refreshRecord(), 0);
    EXPECT_DOUBLE_EQ(north.getDouble(), 2.5) << c.what;
    EXPECT_EQ(Read("t.dbf"), good) << c.what;
  }
  // A value that fits again clears the refusal.
  ASSERT_EQ(data.go(2), 0);
  EXPECT_NE(north.assignDouble(1e300), 0);
  EXPECT_EQ(north.assignDouble(-7.25), 0);
  EXPECT_EQ(data.flush(), 0);
  ASSERT_EQ(data.go(2), 0);
  EXPECT_DOUBLE_EQ(north.getDouble(), -7.25);
}

TEST_F(TableFileTest, NumbersWrittenWithFewerDecimalsReadBackTheSameInGdal) {
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  const double values[] = {123456789012.25, -1234567890123.5, -99999999.0, 0.1, 999999999.999999};
  Data4 data;
  ASSERT_EQ(data.create(code_, Path("n.dbf").c_str(), kFields), 0);
  for (double v : values) AddRecord(data, "P", v);
  ASSERT_EQ(data.close(), 0);

  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("ogrinfo -ro -al -q '" + Path("n.dbf") + "' 2>&1").c_str(), "r"),
                                             pclose);
  ASSERT_TRUE(pipe);
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  std::vector<double> read;
  for (std::size_t at = 0; (at = out.find("NORTH (Real) = ", at)) != std::string::npos; at += 15)
    read.push_back(std::strtod(out.c_str() + at + 15, nullptr));
  ASSERT_EQ(read.size(), std::size(values)) << out;
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_DOUBLE_EQ(read[i], values[i]) << out;
}

TEST_F(TableFileTest, AHeaderCountThatDisagreesWithTheFileOpensWithTheWholeRecordsAndNeverLosesOne) {
  const std::string good = MakeThree();
  const std::size_t recLen = 1 + 12 + 16 + 4 + 1 + 8;
  const std::size_t headerLen = good.size() - 3 * recLen - 1;
  struct Case {
    const char* what;
    std::string bytes;
    long expected;
    bool writable;
  } cases[] = {
      // Killed after writing a record but before the header count.
      {"count behind the records", std::string(good).replace(4, 1, std::string("\x01", 1)), 3, true},
      // Killed in the middle of writing the fourth record.
      {"partial last record", good.substr(0, good.size() - 1) + std::string(" D   ", 5), 3, true},
      // Cut short by a copy: the header promises more than there is, so the table is never
      // shortened to what could be read.
      {"count beyond the file", good.substr(0, headerLen + 2 * recLen + 7), 2, false},
      // Written by a program that leaves out the end-of-file byte.
      {"no end-of-file byte", good.substr(0, good.size() - 1), 3, true},
  };
  for (const Case& c : cases) {
    Write("t.dbf", c.bytes);
    Data4 data;
    ASSERT_EQ(data.open(code_, Path("t.dbf").c_str()), 0) << c.what;
    EXPECT_EQ(data.recCount(), c.expected) << c.what;
    ASSERT_EQ(data.bottom(), 0) << c.what;
    EXPECT_EQ(Text(Field4(data, "NAME")), std::string(1, static_cast<char>('A' + c.expected - 1))) << c.what;
    if (!c.writable) {
      ASSERT_EQ(data.appendStart(), 0);
      EXPECT_EQ(data.append(), e4data) << c.what;
      ASSERT_EQ(data.refreshRecord(), 0);
      ASSERT_EQ(data.go(1), 0);
      Field4(data, "NORTH").assignDouble(4.5);
      EXPECT_EQ(data.flush(), e4data) << c.what;
      data.refreshRecord();
      ASSERT_EQ(data.close(), 0) << c.what;
      EXPECT_EQ(Read("t.dbf"), c.bytes) << c.what;
      continue;
    }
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
