#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "platform/framework/values/CString.h"
#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "tools/base/IniSettings.h"
#include "testing/TempDeviceRoot.h"

using tw::testing::TempDeviceRoot;

namespace {

class IniSettings : public TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    config_freeAll();
    config_setIniFileName(L"\\Tarnwell.ini");
  }
  void TearDown() override {
    config_freeAll();
    TempDeviceRoot::TearDown();
  }

  // Loads a whole file as the program does at start-up.
  void LoadAll(const std::string& bytes) {
    Write("Tarnwell.ini", bytes);
    config_freeAll();
    config_setIniFileName(L"\\Tarnwell.ini");
    ASSERT_EQ(config_openIniFile(), 1);
    ASSERT_EQ(config_loadAllGroups(), 1);
    config_closeFile();
  }

  // Writes the cache as a whole file and frees it; the save's result.
  int SaveAll() {
    config_setIniFileName(L"\\Tarnwell.ini");
    if (config_openIniFileForWrite() != 1) return 0;
    config_wrtAllGroupsToIniFile();
    const int ok = config_freeAll();
    config_closeFile();
    return ok;
  }

  void ReloadSaved() {
    config_setIniFileName(L"\\Tarnwell.ini");
    ASSERT_EQ(config_openIniFile(), 1);
    ASSERT_EQ(config_loadAllGroups(), 1);
  }
};

// Values that the plain "item=value" form would not carry back without quoting.
const wchar_t* const kAwkwardValues[] = {
    L"plain",
    L"a;b",  // a comment mark inside
    L"12 ; not a comment",
    L" leading blank",
    L"trailing blank ",
    L"\"quoted\"",  // quotes of its own
    L"\"",          // a lone quote
    L"\"; both\"",
    L"",
    L"\\Storage Card\\Jobs\\",
    L"caf\u00e9 5\u00b0",                 // the ANSI code page holds these
    L"Site \u00c3\u00a9",                 // it holds these too, and their bytes also form valid UTF-8
    L"\u0394 \u03b1\u03b2",               // it does not hold these
    L"x\u0081\u008d\u008f\u0090\u009dy",  // nor these: it leaves their bytes undefined
};

// Whether a file in the ANSI code page (Windows-1252) can carry the value: every character
// has a byte, and not one of the five bytes the code page leaves undefined.
bool AnsiHolds(const std::wstring& value) {
  for (const wchar_t c : value)
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return false;
  return tw::AnsiToWide(tw::WideToAnsi(value)) == value;
}

bool HasUtf8Mark(const std::string& bytes) { return bytes.rfind("\xEF\xBB\xBF", 0) == 0; }

}  // namespace

TEST_F(IniSettings, ValuesOfEveryKindReadBackAsTheyWereSet) {
  int i = 0;
  for (const wchar_t* v : kAwkwardValues) {
    EXPECT_EQ(config_setItemValue(L"SETTINGS", (L"Item" + std::to_wstring(i++)).c_str(), v), 1) << CString(v).ToUtf8();
  }
  config_setItemIntValue(L"DXF", L"Count", -42);
  config_setItemDblValue(L"DXF", L"Scale", 0.3048);
  config_setItemDblValue(L"DXF", L"Null", -99999999.0);
  config_setItemBoolValue(L"DXF", L"Trace", 1);
  config_setItemCharValue(L"DXF", L"Bytes", "\xE9t\xE9");
  config_setItemDblValue(L"DXF", L"Tiny", 0.0000004);
  ASSERT_EQ(SaveAll(), 1);

  ReloadSaved();
  i = 0;
  for (const wchar_t* v : kAwkwardValues) {
    EXPECT_STREQ(config_getItemValue(L"SETTINGS", (L"Item" + std::to_wstring(i++)).c_str()), v) << CString(v).ToUtf8();
  }
  EXPECT_STREQ(config_getItemValue(L"DXF", L"Scale"), L"0.304800");
  EXPECT_STREQ(config_getItemValue(L"DXF", L"Null"), L"-99999999.000000");
  EXPECT_EQ(config_getItemIntValue(L"DXF", L"Count"), -42);
  EXPECT_DOUBLE_EQ(config_getItemDblValue(L"DXF", L"Scale"), 0.3048);
  EXPECT_EQ(config_getItemBoolValue(L"DXF", L"Trace"), 1);
  EXPECT_STREQ(config_getItemValue(L"DXF", L"Bytes"), L"\u00e9t\u00e9");
  EXPECT_STREQ(config_getItemValue(L"DXF", L"Tiny"), L"0.000000");
  EXPECT_EQ(config_getItemDblValue(L"DXF", L"Tiny"), 0.0);
  EXPECT_STREQ(config_getItemCharValue(L"DXF", L"Bytes"), "\xE9t\xE9");
}

TEST_F(IniSettings, EachValueReadsBackFromAFileOfItsOwnInTheEncodingItWasSavedIn) {
  // Alone in its file, a value decides the file's encoding: the ANSI code page when it holds
  // the value, else UTF-8 with its mark. The reader takes what the writer chose, even when
  // ANSI bytes would also pass for UTF-8.
  for (const wchar_t* v : kAwkwardValues) {
    SCOPED_TRACE(CString(v).ToUtf8());
    config_freeAll();
    ASSERT_EQ(config_setItemValue(L"SETTINGS", L"Site", v), 1);
    ASSERT_EQ(SaveAll(), 1);
    EXPECT_EQ(HasUtf8Mark(Read("Tarnwell.ini")), !AnsiHolds(v));
    ReloadSaved();
    EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Site"), v);
  }
  // A file without the mark is Windows-1252, whatever its bytes look like.
  const std::tuple<std::string, const wchar_t*> files[] = {
      {"[G]\nk=caf\xC3\xA9\n", L"caf\u00c3\u00a9"},
      {"\xEF\xBB\xBF[G]\nk=caf\xC3\xA9\n", L"caf\u00e9"},
      {"[G]\nk=caf\xE9\n", L"caf\u00e9"},
  };
  for (const auto& [bytes, value] : files) {
    LoadAll(bytes);
    EXPECT_STREQ(config_getItemValue(L"G", L"k"), value) << bytes;
  }
}

TEST_F(IniSettings, WrittenFileHasTheGroupLayoutOfTheFormat) {
  config_setItemValue(L"SETTINGS", L"DataPath", L"\\Jobs\\");
  config_setItemBoolValue(L"SETTINGS", L"TraceLog", 0);
  config_setItemValue(L"settings", L"Language", nullptr);  // same group, other letter case
  config_setItemValue(L"DXF", L"Layer", L"0");
  config_setItemValue(L"EMPTY", L"x", L"1");
  ASSERT_EQ(SaveAll(), 1);
  EXPECT_EQ(Read("Tarnwell.ini"),
            "[SETTINGS]\r\nDataPath=\\Jobs\\\r\nTraceLog=NO\r\nLanguage=\r\n\r\n"
            "[DXF]\r\nLayer=0\r\n\r\n[EMPTY]\r\nx=1\r\n\r\n");

  // Chosen groups in a chosen order; a group without items is its line and an empty line.
  config_setItemValue(L"B", L"k", L"v");
  ASSERT_EQ(config_openIniFile(), 1);
  config_loadGroup(L"NOITEMS");
  ASSERT_EQ(config_openIniFileForWrite(), 1);
  EXPECT_EQ(config_wrtGroupToIniFile(L"NOITEMS"), 1);
  EXPECT_EQ(config_wrtGroupToIniFile(L"B"), 1);
  EXPECT_EQ(config_wrtGroupToIniFile(L"MISSING"), 0);
  EXPECT_EQ(config_closeFile(), 1);
  EXPECT_EQ(Read("Tarnwell.ini"), "[NOITEMS]\r\n\r\n[B]\r\nk=v\r\n\r\n");
}

TEST_F(IniSettings, HandWrittenFilesReadByTheFormatsRules) {
  LoadAll(
      "; program settings\n"
      "Stray=before any group\n"
      "[SETTINGS]\r\n"
      "Trace=YES ; switched on for the office\r\n"
      "Empty=\"\"\n"
      "Digits=12abc\n"
      "Letters=abc\n"
      "Tiny=0.0000004\n"
      "Dup=first\n"
      "Other=x\n"
      "Dup=second\n"
      "  Indented=  kept inside  \t\n"
      "Spaced = by hand\n"
      "[settings]\n"
      "Merged=yes\n"
      "[GNSS]   ; comment after a group line\n"
      "Port=3\n");
  EXPECT_EQ(config_ItemValid(L"SETTINGS", L"Stray"), 0);
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Trace"), L"YES");
  EXPECT_EQ(config_getItemBoolValue(L"SETTINGS", L"Trace"), 1);
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Empty"), L"");
  EXPECT_EQ(config_getItemIntValue(L"SETTINGS", L"Empty"), 0);
  EXPECT_EQ(config_getItemDblValue(L"SETTINGS", L"Empty"), kNullValue);
  EXPECT_EQ(config_getItemBoolValue(L"SETTINGS", L"Empty"), -1);
  EXPECT_EQ(config_getItemIntValue(L"SETTINGS", L"Digits"), 12);
  EXPECT_EQ(config_getItemDblValue(L"SETTINGS", L"Digits"), 12.0);
  EXPECT_EQ(config_getItemIntValue(L"SETTINGS", L"Letters"), 0);
  EXPECT_EQ(config_getItemDblValue(L"SETTINGS", L"Letters"), 0.0);
  EXPECT_EQ(config_getItemDblValue(L"SETTINGS", L"Missing"), kNullValue);
  EXPECT_EQ(config_getItemBoolValue(L"SETTINGS", L"Missing"), -1);
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Dup"), L"second");
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Indented"), L"  kept inside");
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Merged"), L"yes");
  EXPECT_EQ(config_getItemIntValue(L"gnss", L"Port"), 3);
  // An item written by hand with blanks before "=" is not found, but setting it replaces it.
  EXPECT_EQ(config_ItemValid(L"SETTINGS", L"Spaced"), 0);
  config_setItemValue(L"SETTINGS", L"Spaced", L"by program");
  ASSERT_EQ(SaveAll(), 1);
  const std::string saved = Read("Tarnwell.ini");
  EXPECT_EQ(saved.find("Spaced = by hand"), std::string::npos);
  EXPECT_NE(saved.find("[SETTINGS]\r\nTrace=YES\r\nEmpty=\r\nDigits=12abc\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Dup=second\r\nOther=x\r\n"), std::string::npos);  // the first line's place
}

TEST_F(IniSettings, FlagValuesReadByTheirWords) {
  const std::tuple<const wchar_t*, int> cases[] = {
      {L"yes", 1},  {L"On", 1}, {L"ok", 1}, {L"True", 1}, {L"NOT OKAY", 1},
      {L"okay", 0}, {L"NO", 0}, {L"1", 0},  {L"", -1},
  };
  for (const auto& [value, expected] : cases) {
    config_setItemValue(L"G", L"Flag", value);
    EXPECT_EQ(config_getItemBoolValue(L"G", L"Flag"), expected) << CString(value).ToUtf8();
  }
}

TEST_F(IniSettings, ALineBreakCannotForgeAnItemOrAGroup) {
  config_setItemValue(L"SETTINGS", L"Job", L"old");
  EXPECT_EQ(config_setItemValue(L"SETTINGS", L"Job", L"x\r\n[INSTRUMENT]\r\nPassword=1"), 0);
  EXPECT_EQ(config_setItemValue(L"SETTINGS", L"Job", L"x\nDataPath=\\"), 0);
  EXPECT_EQ(config_setItemCharValue(L"SETTINGS", L"Job", "x\n[A]"), 0);
  for (const wchar_t* item : {L"", L"a=b", L"a;b", L"[GROUP]", L" lead", L"trail ", L"a\nb"})
    EXPECT_EQ(config_setItemValue(L"SETTINGS", item, L"v"), 0) << CString(item).ToUtf8();
  EXPECT_EQ(config_setItemValue(L"A\n[B]", L"k", L"v"), 0);
  EXPECT_EQ(config_setItemValue(L"A;B", L"k", L"v"), 0);
  // A value so long that its line would be read back as two lines.
  EXPECT_EQ(config_setItemValue(L"SETTINGS", L"Job", (std::wstring(1996, L'x') + L"[G]").c_str()), 0);
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Job"), L"old");

  ASSERT_EQ(SaveAll(), 1);
  EXPECT_EQ(Read("Tarnwell.ini"), "[SETTINGS]\r\nJob=old\r\n\r\n");
}

TEST_F(IniSettings, ALineLongerThanTheLimitIsSkippedWholeNeverSplit) {
  const std::size_t limit = CONFIG_MAX_LINE;
  // Cut at the limit, this item line would go on as a group line and an item of their own.
  const std::string forgingItem =
      "Job=" + std::string(limit - 4, 'x') + "[INSTRUMENT]" + std::string(limit - 12, ' ') + "Password=forged\n";
  // A group line too long to read: its items must not join the group before it.
  const std::string longGroup = "[" + std::string(limit, 'G') + "]\nPassword=forged\nPort=9\n";
  const std::string longest = "Longest=" + std::string(limit - 8, 'v') + "\n";    // exactly the limit: read
  const std::string tooLong = "TooLong=" + std::string(limit - 7, 'v') + "\r\n";  // one more: skipped
  LoadAll("[SETTINGS]\nJob=old\n" + forgingItem + "After=1\n" + longest + tooLong + "[INSTRUMENT]\nPort=2\n" +
          longGroup + "[GNSS]\nPort=3\n");
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Job"), L"old");
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"After"), L"1");
  EXPECT_EQ(std::wstring(config_getItemValue(L"SETTINGS", L"Longest")).size(), limit - 8);
  EXPECT_EQ(config_ItemValid(L"SETTINGS", L"TooLong"), 0);
  EXPECT_EQ(config_ItemValid(L"SETTINGS", L"Password"), 0);
  EXPECT_EQ(config_ItemValid(L"INSTRUMENT", L"Password"), 0);
  EXPECT_EQ(config_getItemIntValue(L"INSTRUMENT", L"Port"), 2);
  EXPECT_EQ(config_getItemIntValue(L"GNSS", L"Port"), 3);
  // The skipped lines are reported: lines 3, 6 and 9.
  int first = 0;
  EXPECT_EQ(config_skippedLongLines(&first), 3);
  EXPECT_EQ(first, 3);

  // Loading one group by name skips the same lines.
  config_freeAll();
  config_setIniFileName(L"\\Tarnwell.ini");
  ASSERT_EQ(config_openIniFile(), 1);
  ASSERT_EQ(config_loadGroup(L"INSTRUMENT"), 1);
  EXPECT_EQ(config_ItemValid(L"INSTRUMENT", L"Password"), 0);
  EXPECT_EQ(config_getItemIntValue(L"INSTRUMENT", L"Port"), 2);
  // Nothing the program asks for makes such a line.
  EXPECT_EQ(config_loadGroup(std::wstring(limit - 1, L'G').c_str()), 0);
  config_closeFile();
  EXPECT_EQ(config_setItemValue(std::wstring(limit - 1, L'G').c_str(), L"k", L"v"), 0);
  EXPECT_EQ(config_setItemValue(std::wstring(limit - 2, L'G').c_str(), L"k", L"v"), 1);
  config_freeAll();
  EXPECT_EQ(config_skippedLongLines(&first), 0);
  EXPECT_EQ(first, 0);
}

TEST_F(IniSettings, AGroupWithoutANameIsRefused) {
  EXPECT_EQ(config_setItemValue(L"", L"k", L"v"), 0);
  EXPECT_EQ(config_setItemValue(L"A", L"k", L"v"), 1);
  // A hand-made "[]" line starts a group nobody can name: its items are dropped, not added
  // to the group before it, and the file is never saved with it.
  Write("Tarnwell.ini", "[A]\na=1\n[]\nforged=1\n[B]\nb=1\n");
  config_freeAll();
  config_setIniFileName(L"\\Tarnwell.ini");
  ASSERT_EQ(config_openIniFile(), 1);
  EXPECT_EQ(config_loadGroup(L""), 0);
  EXPECT_EQ(config_loadGroupTest(L""), 0);
  ASSERT_EQ(config_loadAllGroups(), 1);
  config_closeFile();
  EXPECT_EQ(config_ItemValid(L"A", L"forged"), 0);
  EXPECT_EQ(config_getItemIntValue(L"B", L"b"), 1);
  ASSERT_EQ(SaveAll(), 1);
  EXPECT_EQ(Read("Tarnwell.ini"), "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n");
}

TEST_F(IniSettings, LoadingAGroupTakesTheGroupOfThatNameOnlyAndWrapsRound) {
  Write("Tarnwell.ini", "[GNSS10]\nPort=10\n[JOBS]\nName=list\n[GNSS1]\nPort=1\n[JOB]\nName=current\n");
  ASSERT_EQ(config_openIniFile(), 1);
  ASSERT_EQ(config_loadGroup(L"JOB"), 1);
  EXPECT_STREQ(config_getItemValue(L"JOB", L"Name"), L"current");
  ASSERT_EQ(config_loadGroup(L"gnss1"), 1);  // before the reading position: found on the second pass
  EXPECT_EQ(config_getItemIntValue(L"GNSS1", L"Port"), 1);
  EXPECT_EQ(config_loadGroupTest(L"GNSS10"), 0);  // not cached
  ASSERT_EQ(config_loadGroup(L"NONE"), 1);
  EXPECT_EQ(config_ItemValid(L"NONE", L"Port"), 0);
  config_closeFile();
  EXPECT_EQ(config_loadGroup(L"JOB"), 0);  // no file open
  EXPECT_EQ(config_loadAllGroups(), 0);
}

TEST_F(IniSettings, ASaveReplacesTheFileOnlyWhenItIsComplete) {
  Write("Tarnwell.ini", "[SETTINGS]\nDataPath=\\Jobs\\\nTraceLog=YES\n");
  config_setItemValue(L"SETTINGS", L"DataPath", L"\\New\\");
  ASSERT_EQ(config_openIniFileForWrite(), 1);
  ASSERT_EQ(config_wrtAllGroupsToIniFile(), 1);
  // Until the file is closed the old settings are all still on disk: a crash here loses none.
  EXPECT_EQ(Read("Tarnwell.ini"), "[SETTINGS]\nDataPath=\\Jobs\\\nTraceLog=YES\n");
  ASSERT_EQ(config_closeFile(), 1);
  EXPECT_EQ(Read("Tarnwell.ini"), "[SETTINGS]\r\nDataPath=\\New\\\r\n\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    EXPECT_EQ(entry.path().filename(), "Tarnwell.ini") << "left behind: " << entry.path();
}

TEST_F(IniSettings, AFailedSaveIsReported) {
  // A folder that does not exist cannot take the file.
  config_setIniFileName(L"\\Missing\\Tarnwell.ini");
  config_setItemValue(L"SETTINGS", L"x", L"1");
  EXPECT_EQ(config_openIniFileForWrite(), 0);
  EXPECT_EQ(config_wrtAllGroupsToIniFile(), 0);

  // The folder goes away between opening and closing.
  std::filesystem::create_directories(Host("Job1"));
  config_setIniFileName(L"\\Job1\\Job1.ini");
  ASSERT_EQ(config_openIniFileForWrite(), 1);
  ASSERT_EQ(config_wrtAllGroupsToIniFile(), 1);
  std::filesystem::remove_all(Host("Job1"));
  EXPECT_EQ(config_freeAll(), 0);
}

TEST_F(IniSettings, PythonConfigParserReadsTheSameGroupsItemsAndValues) {
  const char* python = "/usr/bin/python3";
  TW_REQUIRE(std::filesystem::exists(python), "/usr/bin/python3 (Debian package python3)");
  // Three files: one the ANSI code page holds, one that adds characters whose bytes it leaves
  // undefined, and one that adds characters it does not have.
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind == 0 ? "ANSI" : kind == 1 ? "undefined bytes" : "beyond the code page");
    config_freeAll();
    std::map<std::wstring, std::map<std::wstring, std::wstring>> expected;
    auto set = [&](const wchar_t* g, const wchar_t* k, const wchar_t* v) {
      ASSERT_EQ(config_setItemValue(g, k, v), 1);
      expected[g][k] = v;
    };
    int i = 0;
    for (const wchar_t* v : kAwkwardValues) {
      const std::wstring value(v);
      const bool beyond = value.find(L'\u0394') != std::wstring::npos;
      if ((kind == 0 && !AnsiHolds(value)) || (kind == 1 && beyond)) continue;
      set(L"SETTINGS", (L"Item" + std::to_wstring(i++)).c_str(), v);
    }
    set(L"DXF", L"Layer Name", L"PTS");
    set(L"TOTALSTATION", L"Baud", L"9600");
    set(L"TOTALSTATION", L"Path", L"\\Programs\\a=b.txt");
    ASSERT_EQ(SaveAll(), 1);

    const std::filesystem::path script = Host("read.py");
    std::ofstream(script) << R"PY(
import configparser, sys
raw = open(sys.argv[1], 'rb').read()
encoding = 'utf-8-sig' if raw.startswith(b'\xef\xbb\xbf') else 'cp1252'
parser = configparser.ConfigParser(interpolation=None, delimiters=('=',), comment_prefixes=(';',),
                                   inline_comment_prefixes=None, strict=True, empty_lines_in_values=False)
parser.optionxform = str
parser.read_string(raw.decode(encoding))
out = open(sys.argv[2], 'w', encoding='utf-8')
for section in parser.sections():
    for key, value in parser.items(section):
        # The format's quoting: a value enclosed in double quotes stands for what is inside.
        if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
            value = value[1:-1]
        out.write(section + '\x1f' + key + '\x1f' + value + '\x1e')
)PY";
    const std::filesystem::path result = Host("read.out");
    const auto quoted = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    const std::string command =
        std::string(python) + " " + quoted(script) + " " + quoted(Host("Tarnwell.ini")) + " " + quoted(result);
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(result, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::wstring, std::map<std::wstring, std::wstring>> read;
    std::size_t start = 0;
    for (std::size_t end = text.find('\x1e'); end != std::string::npos;
         start = end + 1, end = text.find('\x1e', start)) {
      const std::string record = text.substr(start, end - start);
      const std::size_t a = record.find('\x1f');
      const std::size_t b = record.find('\x1f', a + 1);
      read[tw::Utf8ToWide(record.substr(0, a))][tw::Utf8ToWide(record.substr(a + 1, b - a - 1))] =
          tw::Utf8ToWide(record.substr(b + 1));
    }
    EXPECT_EQ(read, expected);
  }
}

// What a file of many groups and items reads and writes is the same however its groups and
// items are looked for: groups taken by name out of the file's order (repeated names, other
// letter cases, a group that is not there), items read in any order and set again, and the
// save's bytes. The transcript of reads and the saved file are those of the reader that found
// each group and item by walking the file and the group's lines.
TEST_F(IniSettings, GroupsAndItemsLookedUpInAnyOrderReadAndSaveAsBefore) {
  Write("Tarnwell.ini",
        "; kept only in the file\n"
        "Lost=before any group\n"
        "[B]\nb1=1\nb2=2\nb1=replaced\n\n"
        "[A]\r\na1=x ; note\r\n  a2 = blanks\r\na3=\"quoted ; value\"\r\n"
        "[c]\nc1=lower\n"
        "[B]\nb3=second group line of B\nb2=again\n"
        "[C]\nc2=upper\n"
        "[]\norphan=1\n"
        "[D]\n");
  // Each group's items that are there, as "group: item=value ...", one line a look.
  std::wstring transcript;
  auto note = [&](const wchar_t* group) {
    transcript += std::wstring(group) + L":";
    for (const wchar_t* i : {L"c2", L"c1", L"b3", L"b2", L"b1", L"a4", L"a3", L"a2", L"a1", L"e1", L"orphan", L"Lost"})
      if (config_ItemValid(group, i)) transcript += std::wstring(L" ") + i + L"=" + config_getItemValue(group, i);
    transcript += L"\n";
  };
  ASSERT_EQ(config_openIniFile(), 1);
  for (const wchar_t* g : {L"C", L"b", L"NONE", L"A", L"B", L"D", L"c", L"B"}) {
    ASSERT_EQ(config_loadGroup(g), 1);
    note(g);
  }
  config_setItemValue(L"a", L"a2", L"set");
  config_setItemValue(L"A", L"a4", L"new");
  config_setItemValue(L"B", L"b1", L"set again");
  config_setItemValue(L"E", L"e1", L"=");
  for (const wchar_t* g : {L"A", L"B", L"E"}) note(g);
  ASSERT_EQ(SaveAll(), 1);
  EXPECT_EQ(transcript,
            L"C: c1=lower\n"
            L"b: b3=second group line of B b2=again\n"
            L"NONE:\n"
            L"A: a3=quoted ; value a1=x\n"
            L"B: b3=second group line of B b2=again\n"
            L"D:\n"
            L"c: c1=lower\n"
            L"B: b3=second group line of B b2=again\n"
            L"A: a4=new a3=quoted ; value a2=set a1=x\n"
            L"B: b3=second group line of B b2=again b1=set again\n"
            L"E: e1==\n");
  EXPECT_EQ(Read("Tarnwell.ini"),
            "[C]\r\nc1=lower\r\n\r\n"
            "[b]\r\nb3=second group line of B\r\nb2=again\r\nb1=set again\r\n\r\n"
            "[NONE]\r\n\r\n"
            "[A]\r\na1=x\r\na2=set\r\na3=\"quoted ; value\"\r\na4=new\r\n\r\n"
            "[D]\r\n\r\n"
            "[E]\r\ne1==\r\n\r\n");
}

// While reads are kept, a file read again into an empty cache reads as it is now: unchanged,
// from what the first reading made of it; changed on disk in place (the same size, as a damaged
// byte leaves it) or by a save, as the new bytes say; and the cache handed out is the reader's
// own to change.
TEST_F(IniSettings, KeptReadsReadAFileAsItIsNow) {
  const ConfigKeptReads kept;
  auto read = [](const wchar_t* group, const wchar_t* item) {
    config_freeAll();
    config_setIniFileName(L"\\Tarnwell.ini");
    EXPECT_EQ(config_openIniFile(), 1);
    EXPECT_EQ(config_loadAllGroups(), 1);
    std::wstring value = config_getItemValue(group, item);
    return value;
  };
  Write("Tarnwell.ini", "[SETTINGS]\nLanguage=ResEN.twr\nUnits=1\n[GNSS01]\nName=Rover\n");
  EXPECT_EQ(read(L"SETTINGS", L"Units"), L"1");
  EXPECT_EQ(read(L"GNSS01", L"Name"), L"Rover");
  EXPECT_EQ(config_damage(nullptr), CONFIG_SOUND);
  // The reader changes its cache; the next reading starts from the file again.
  EXPECT_EQ(config_setItemValue(L"SETTINGS", L"Units", L"3"), 1);
  EXPECT_EQ(read(L"SETTINGS", L"Units"), L"1");
  EXPECT_EQ(config_loadGroup(L"EXTRA"), 1);  // a group added to the cache
  EXPECT_EQ(read(L"SETTINGS", L"Units"), L"1");
  EXPECT_EQ(config_loadGroupTest(L"EXTRA"), 0);
  EXPECT_EQ(config_setItemValue(L"GNSS01", L"Mode", L"2"), 1);  // an item added
  EXPECT_EQ(read(L"GNSS01", L"Mode"), L"");
  EXPECT_EQ(read(L"GNSS01", L"Name"), L"Rover");

  Write("Tarnwell.ini", "[SETTINGS]\nLanguage=ResEN.twr\nUnits=2\n[GNSS01]\nName=Rover\n");
  EXPECT_EQ(read(L"SETTINGS", L"Units"), L"2");
  Write("Tarnwell.ini", "[SETTIXGS]\nLanguage=ResEN.twr\nUnits=2\n[GNSS01]\nName=Rover\n");
  EXPECT_EQ(read(L"SETTINGS", L"Units"), L"");
  EXPECT_EQ(config_damagedGroupLine(L"SETTINGS"), 1);
  Write("Tarnwell.ini", std::string("[SETTINGS]\nLanguage=ResEN.twr\nUnits=2\n[GNSS01]\nName=Ro") + '\0' + "er\n");
  read(L"GNSS01", L"Name");
  EXPECT_EQ(config_damage(nullptr), CONFIG_DAMAGE_BYTES);

  EXPECT_EQ(config_setItemValue(L"GNSS01", L"Name", L"Base"), 1);
  EXPECT_EQ(SaveAll(), 1);
  EXPECT_EQ(read(L"GNSS01", L"Name"), L"Base");
  // A group loaded by itself after the whole file was: the reading position is past the end.
  config_freeAll();
  config_setIniFileName(L"\\Tarnwell.ini");
  ASSERT_EQ(config_openIniFile(), 1);
  ASSERT_EQ(config_loadAllGroups(), 1);
  EXPECT_EQ(config_loadGroup(L"GNSS01"), 1);
  EXPECT_STREQ(config_getItemValue(L"GNSS01", L"Name"), L"Base");
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Units"), L"2");
  // Read again, the file's group lines are where the first reading found them.
  config_freeAll();
  config_setIniFileName(L"\\Tarnwell.ini");
  ASSERT_EQ(config_openIniFile(), 1);
  EXPECT_EQ(config_loadGroup(L"SETTINGS"), 1);
  EXPECT_STREQ(config_getItemValue(L"SETTINGS", L"Units"), L"2");
  EXPECT_EQ(config_damagedGroupLine(L"SETTINGX"), 1);
  EXPECT_EQ(config_damagedGroupLine(L"GNSS01"), 0);
  EXPECT_EQ(config_loadGroup(L"GNSS01"), 1);
  EXPECT_STREQ(config_getItemValue(L"GNSS01", L"Name"), L"Base");
}
