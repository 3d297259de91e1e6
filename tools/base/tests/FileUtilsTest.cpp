#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "tools/base/FileUtils.h"
#include "tools/base/MemArray.h"
#include "tools/base/TextUtils.h"
#include "platform/system/TextCodec.h"
#include "testing/TempDeviceRoot.h"

using tw::testing::TempDeviceRoot;

namespace {
class FileHelpers : public TempDeviceRoot {};
}  // namespace

TEST_F(FileHelpers, OpeningByFlagsCreatesTruncatesOrRefusesAsAsked) {
  EXPECT_EQ(file_open(L"\\missing.txt", FILE_MUST_EXIST | FILE_READ, nullptr), 0);
  EXPECT_EQ(file_lastOpenFailure(), FileOpenFailure::Missing);
  EXPECT_FALSE(std::filesystem::exists(Host("missing.txt")));
  EXPECT_EQ(file_exists(L"\\missing.txt"), 0);
  EXPECT_EQ(file_open(L"", FILE_READ, nullptr), 0);
  EXPECT_EQ(file_lastOpenFailure(), FileOpenFailure::EmptyName);

  FILE* f = nullptr;
  ASSERT_EQ(file_open(L"\\new.txt", FILE_WRITE | FILE_TRUNCATE | FILE_BINARY, &f), 1);
  std::fputs("12345", f);
  EXPECT_EQ(filelength(f), 5);
  std::fclose(f);
  EXPECT_EQ(file_exists(L"\\new.txt"), 1);

  ASSERT_EQ(file_open(L"\\new.txt", FILE_APPEND | FILE_BINARY, &f), 1);
  std::fputs("678", f);
  std::fclose(f);
  EXPECT_EQ(Read("new.txt"), "12345678");

  ASSERT_EQ(file_open(L"\\new.txt", FILE_READ | FILE_BINARY, &f), 1);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 8u);
  std::fclose(f);

  ASSERT_EQ(file_open(L"\\new.txt", FILE_WRITE | FILE_TRUNCATE, nullptr), 1);
  EXPECT_EQ(Read("new.txt"), "");

  EXPECT_EQ(file_del(L"\\new.txt"), 1);
  EXPECT_EQ(file_del(L"\\new.txt"), 0);
  EXPECT_EQ(file_open(L"\\..\\escape.txt", FILE_WRITE, nullptr), 0);  // outside the device root
  std::filesystem::create_directories(Host("Folder"));
  EXPECT_EQ(file_exists(L"\\Folder"), 0);
  EXPECT_EQ(file_open(L"\\Folder", FILE_READ, &f), 0);
}

TEST_F(FileHelpers, TextFilesAreReadInTheirEncodingAndWrittenWhole) {
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"ANSI", "caf\xE9\r\n5\xB0\r\n"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\n5\xC2\xB0\r\n"},
      {"UTF-8", "caf\xC3\xA9\n5\xC2\xB0\n"},
      {"UTF-16LE", std::string("\xFF\xFE"
                               "c\0a\0f\0\xE9\0\r\0\n\0"
                               "5\0\xB0\0\n\0",
                               20)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    Write("t.txt", f.bytes);
    std::wstring text;
    ASSERT_EQ(file_readWideText(L"\\t.txt", text), 1);
    EXPECT_EQ(text, L"caf\u00e9\n5\u00b0\n");
  }
  ASSERT_EQ(file_writeWideText(L"\\out.txt", L"caf\u00e9\n"), 1);
  EXPECT_EQ(Read("out.txt"), "caf\xE9\r\n");
  ASSERT_EQ(file_writeWideText(L"\\out.txt", L"\u0394x\n"), 1);  // beyond the ANSI code page
  EXPECT_EQ(Read("out.txt"), "\xEF\xBB\xBF\xCE\x94x\r\n");
  EXPECT_EQ(file_writeWideText(L"\\NoFolder\\out.txt", L"x"), 0);
  std::wstring none;
  EXPECT_EQ(file_readWideText(L"\\nothing.txt", none), 0);
}

TEST_F(FileHelpers, WrittenTextReadsBackInTheEncodingItWasWrittenIn) {
  const struct {
    const wchar_t* text;
    std::string bytes;
  } cases[] = {
      // Windows-1252 characters whose bytes also form valid UTF-8: still the ANSI form.
      {L"Site \u00c3\u00a9\n", "Site \xC3\xA9\r\n"},
      // Characters the code page leaves undefined have no byte a reader of it accepts.
      {L"a\u0081b\n",
       "\xEF\xBB\xBF"
       "a\xC2\x81"
       "b\r\n"},
      {L"\u008d\u008f\u0090\u009d", "\xEF\xBB\xBF\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {L"\u20ac\u0152", "\x80\x8C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    ASSERT_EQ(file_writeWideText(L"\\t.txt", c.text), 1);
    EXPECT_EQ(Read("t.txt"), c.bytes);
    std::wstring text;
    ASSERT_EQ(file_readMarkedText(L"\\t.txt", text), 1);
    EXPECT_EQ(text, c.text);
  }
  // Without a mark the bytes are Windows-1252, whatever they look like.
  Write("t.txt", "caf\xC3\xA9\n");
  std::wstring text;
  ASSERT_EQ(file_readMarkedText(L"\\t.txt", text), 1);
  EXPECT_EQ(text, L"caf\u00c3\u00a9\n");
  EXPECT_EQ(file_readMarkedText(L"\\nothing.txt", text), 0);
}

// Unmarked bytes are Windows-1252 with each CR LF read as LF: every byte, CRs that end no
// line, zero bytes and a last line without its line end.
TEST(TextDecoding, UnmarkedBytesAreWindows1252WithCrLfAsLf) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string cases[] = {
      every, "a\r\nb\rc\n\rd\r\r\ne\r",          std::string("x\0y\r\n\0", 6), "\r\n\r\n", "\r",
      "",    "caf\xE9=\x80\x81\x8D\x9F\xFF\r\n",
  };
  for (const std::string& bytes : cases) {
    std::wstring expected;
    const std::wstring wide = tw::AnsiToWide(bytes);
    for (std::size_t i = 0; i < wide.size(); ++i)
      if (!(wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n')) expected += wide[i];
    std::wstring text = L"left over";
    file_decodeMarkedText(bytes, text);
    EXPECT_EQ(text, expected) << bytes.size();
  }
}

TEST_F(FileHelpers, CogoResultsAreWrittenAsATitledBlock) {
  FILE* f = nullptr;
  // A byte stream: the block goes out in the ANSI code page. (Text-mode streams take the
  // same text through the runtime's wide output.)
  ASSERT_EQ(file_open(L"\\CogoCalcs.txt", FILE_WRITE | FILE_TRUNCATE | FILE_BINARY, &f), 1);
  fldrpt_cogoResults(L"Inverse\nAz 45\u00b000'00\"\nHD 10.000", f);
  fldrpt_cogoResults(L"Title only", f);
  fldrpt_cogoResults(L"ignored", nullptr);
  std::fclose(f);
  const std::string dashes(31, '-');
  EXPECT_EQ(Read("CogoCalcs.txt"), "\n" + dashes + "\n Inverse\n" + dashes +
                                       "\nAz 45\xB0"
                                       "00'00\"\nHD 10.000\n" +
                                       "\n" + dashes + "\n Title only\n" + dashes + "\n");
}

TEST(PathHelpers, PathsSplitIntoFolderNameAndExtensionAndJoinAgain) {
  const struct {
    const wchar_t* path;
    const wchar_t* dir;
    const wchar_t* name;
    const wchar_t* ext;
  } cases[] = {
      {L"\\Jobs\\Job1\\Job1.ini", L"\\Jobs\\Job1\\", L"Job1", L".ini"},
      {L"\\a.b\\file", L"\\a.b\\", L"file", L""},
      {L"name.tar.gz", L"", L"name.tar", L".gz"},
      {L"/x/y.", L"/x/", L"y", L"."},
      {L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t drive[256], dir[256], name[256], ext[256];
    wce_splitPath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, L"");
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
  }
  wchar_t name[256];
  const std::wstring huge = L"\\" + std::wstring(400, L'd') + L"\\" + std::wstring(300, L'n');
  wce_splitPath(huge.c_str(), nullptr, nullptr, name, nullptr);
  EXPECT_EQ(std::wcslen(name), 255u);

  wchar_t out[260];
  wce_makePath(out, L"", L"\\Jobs", L"Job1", L"ini");
  EXPECT_STREQ(out, L"\\Jobs\\Job1.ini");
  wce_makePath(out, L"C", L"\\Jobs\\", L"Job1", L".ini");
  EXPECT_STREQ(out, L"C:\\Jobs\\Job1.ini");
  std::wcscpy(out, L"\\Data");
  wce_makePath(out, nullptr, out, L"x", nullptr);  // overlapping input
  EXPECT_STREQ(out, L"\\Data\\x");
  EXPECT_EQ(file_defaultDirPath(L"\\Programs\\TARNWELL.INI"), CString(L"TARNWELL.INI"));
}

TEST(TextHelpers, IntegerTextsAndTrimming) {
  const std::pair<const wchar_t*, int> ints[] = {
      {L"-12", 1}, {L"+", 1}, {L" 42 ", 1}, {L"12a", 0}, {L"1 2", 0}, {L"12.", 0}, {L"", 0}, {L"  ", 0}, {L"\t1", 0},
  };
  for (const auto& [text, expected] : ints) EXPECT_EQ(str_isIntStr(text), expected) << CString(text).ToUtf8();
  EXPECT_EQ(str_isIntStr(nullptr), 0);

  wchar_t a[] = L"  \tpad\t  ";
  EXPECT_STREQ(str_blankChop(a), L"\tpad\t");
  EXPECT_STREQ(str_whitespaceChop(a), L"pad");

  EXPECT_EQ(tatoi(L"  -17xyz"), -17);
  EXPECT_EQ(tatoi(L"99999999999"), 2147483647);
  EXPECT_EQ(tatoi(L"-99999999999"), -2147483647 - 1);
  EXPECT_DOUBLE_EQ(tatof(L" 0.3048ft"), 0.3048);
  EXPECT_DOUBLE_EQ(tatof(L"-1e3"), -1000.0);
  EXPECT_DOUBLE_EQ(tatof(L"+.5"), 0.5);
  EXPECT_DOUBLE_EQ(tatof(L"abc"), 0.0);
  EXPECT_DOUBLE_EQ(tatof(L"1,5"), 1.0);  // a comma is never a decimal point
  EXPECT_EQ(tstricmp(L"Tarnwell.INI", L"tarnwell.ini"), 0);
  EXPECT_LT(tstricmp(L"a", L"B"), 0);

  wchar_t* owned = nullptr;
  ASSERT_NE(pstrcpy(&owned, L"first"), nullptr);
  ASSERT_NE(pstrcpy(&owned, L"second"), nullptr);
  EXPECT_STREQ(owned, L"second");
  EXPECT_EQ(pstrcpy(&owned, nullptr), nullptr);
  EXPECT_EQ(owned, nullptr);

  wchar_t wide[4];
  EXPECT_STREQ(wce_bytesToWideStr(wide, "\xE9z"), L"\u00e9z");
  char bytes[4];
  EXPECT_STREQ(wce_wideToByteStr(bytes, L"\u00e9z"), "\xE9z");
}

TEST(ArrayHelpers, ItemsAreInsertedZeroedAndRemoved) {
  int count = 0;
  void* items = nullptr;
  ASSERT_EQ(mem_insertItems(0, 3, sizeof(int), &count, &items), 1);
  ASSERT_EQ(count, 3);
  int* v = static_cast<int*>(items);
  v[0] = 10;
  v[1] = 20;
  v[2] = 30;
  ASSERT_EQ(mem_insertItems(3, 1, sizeof(int), &count, &items), 1);  // at the end: appends
  ASSERT_EQ(mem_insertItems(1, 2, sizeof(int), &count, &items), 1);
  v = static_cast<int*>(items);
  ASSERT_EQ(count, 6);
  EXPECT_EQ((std::vector<int>(v, v + 6)), (std::vector<int>{10, 0, 0, 20, 30, 0}));
  EXPECT_EQ(mem_insertItems(7, 1, sizeof(int), &count, &items), 0);
  EXPECT_EQ(mem_insertItems(0, 0, sizeof(int), &count, &items), 1);

  ASSERT_EQ(mem_delItems(1, 2, sizeof(int), &count, &items), 1);
  v = static_cast<int*>(items);
  EXPECT_EQ((std::vector<int>(v, v + count)), (std::vector<int>{10, 20, 30, 0}));
  ASSERT_EQ(mem_delItems(2, 10, sizeof(int), &count, &items), 1);  // cuts the tail
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mem_delItems(2, 1, sizeof(int), &count, &items), 0);
  ASSERT_EQ(mem_delItems(0, 2, sizeof(int), &count, &items), 1);  // all: the array is freed
  EXPECT_EQ(count, 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(mem_delItems(0, 1, sizeof(int), &count, &items), 0);
}
