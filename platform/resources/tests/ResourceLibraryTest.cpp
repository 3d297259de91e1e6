#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinStyles.h"
#include "platform/resources/ResourceCompiler.h"
#include "platform/resources/ResourceLibrary.h"

using namespace tw::res;

namespace {

const char* kSource = R"(# sample
STRING 10 "Hello \"surveyor\"\n"
STRING 11 "Ünïcode °"
DIALOG 200 0 0 100 50
  CAPTION "Setup"
  STYLE WS_POPUP|DS_CENTER
  FONT 8 "Tahoma"
  CONTROL 300 Edit 5 5 90 12 WS_TABSTOP|ES_NUMBER "12"
  CONTROL -1 Static 5 20 90 10 ~WS_VISIBLE "label"
END
ICON 5 GLYPH "check,#00ff00"
)";

ResourceModule Compiled(const std::string& src) {
  ResourceModule m;
  std::string err;
  EXPECT_TRUE(CompileSource(src, "t.twrc", ".", m, err)) << err;
  return m;
}

std::string WriteTemp(const std::string& bytes) {
  char name[] = "/tmp/twresXXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

}  // namespace

TEST(ResourceLibrary, CompiledLibrarySurvivesTheFileRoundTrip) {
  const ResourceModule src = Compiled(kSource);
  ResourceModule m;
  std::string err;
  ASSERT_TRUE(m.Parse(src.Serialize(), err)) << err;
  std::wstring t;
  ASSERT_TRUE(m.Text(10, t));
  EXPECT_EQ(t, L"Hello \"surveyor\"\n");
  ASSERT_TRUE(m.Text(11, t));
  EXPECT_EQ(t, L"\u00DCn\u00EFcode \u00B0");
  const DialogTemplate* d = m.Dialog(200);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, L"Setup");
  EXPECT_EQ(d->style, WS_POPUP | DS_CENTER);
  EXPECT_EQ(d->fontFace, L"Tahoma");
  ASSERT_EQ(d->items.size(), 2u);
  EXPECT_EQ(d->items[0].id, 300);
  EXPECT_EQ(d->items[0].className, L"Edit");
  EXPECT_EQ(d->items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER);
  EXPECT_EQ(d->items[0].cx, 90);
  EXPECT_EQ(d->items[0].text, L"12");
  EXPECT_EQ(d->items[1].id, -1);
  EXPECT_EQ(d->items[1].style, WS_CHILD);  // ~WS_VISIBLE took the default visibility away
  ASSERT_NE(m.Icon(5), nullptr);
  EXPECT_TRUE(m.Icon(5)->glyph);
  EXPECT_EQ(m.Icon(5)->glyphSpec, "check,#00ff00");
}

TEST(ResourceLibrary, SourceErrorsNameTheLine) {
  struct Case {
    const char* src;
    const char* expect;
  };
  const Case cases[] = {
      {"STRING 1 \"a\"\nSTRING 1 \"b\"\n", "t.twrc:2: text 1 defined twice"},
      {"STRING x \"a\"\n", "t.twrc:1: resource kind and number expected"},
      {"STRING 1 \"open\n", "t.twrc:1: text without closing quote"},
      {"DIALOG 1 0 0 10 10\n CONTROL 1 Edit 0 0 5 5 WS_NOSUCH\nEND\n", "t.twrc:2: unknown style WS_NOSUCH"},
      {"DIALOG 1 0 0 10 10\n CAPTION \"x\"\n", "t.twrc:1: DIALOG 1 has no END"},
      {"PICTURE 1 \"a\"\n", "t.twrc:1: unknown resource kind PICTURE"},
      {"BITMAP 1 \"no/such/file.bmp\"\n", "t.twrc:1: cannot read the file of BITMAP 1"},
  };
  for (const auto& c : cases) {
    ResourceModule m;
    std::string err;
    EXPECT_FALSE(CompileSource(c.src, "t.twrc", ".", m, err)) << c.src;
    EXPECT_EQ(err, c.expect);
  }
}

TEST(ResourceLibrary, DamagedFilesAreRefusedWhole) {
  const std::string good = Compiled(kSource).Serialize();
  // The first record twice, with the count raised by one.
  const std::size_t firstRecord =
      24 + (static_cast<unsigned char>(good[20]) | (static_cast<unsigned char>(good[21]) << 8));
  std::string dup = good.substr(0, 12) + good.substr(12, firstRecord - 12) + good.substr(12);
  dup[8] = static_cast<char>(good[8] + 1);
  const std::string cases[] = {
      "",
      "MZ\x90\x00 not a library",
      good.substr(0, good.size() - 3),                    // cut short
      good + "x",                                         // trailing rubbish
      std::string("TWRS\x02\0\0\0\0\0\0\0", 12),          // future version
      std::string("TWRS\x01\0\0\0\xff\xff\xff\x7f", 12),  // absurd record count
      dup,
  };
  for (const auto& bytes : cases) {
    ResourceModule m;
    std::string err;
    EXPECT_FALSE(m.Parse(bytes, err));
    EXPECT_FALSE(err.empty());
  }
  // Flipping any single byte of a dialog record never crashes the reader.
  for (std::size_t i = 12; i < good.size(); ++i) {
    std::string b = good;
    b[i] = static_cast<char>(b[i] ^ 0xA5);
    ResourceModule m;
    std::string err;
    (void)m.Parse(b, err);
  }
}

TEST(ResourceLibrary, CurrentModuleAnswersTextsAndMissingTextsGiveQuestionMarks) {
  const std::string path = WriteTemp(Compiled(kSource).Serialize());
  std::string err;
  HINSTANCE h = LoadModule(path, &err);
  ASSERT_NE(h, nullptr) << err;
  SetCurrentModule(h);
  EXPECT_EQ(CurrentModule(), h);
  EXPECT_EQ(TextOrMissing(10), L"Hello \"surveyor\"\n");
  EXPECT_EQ(TextOrMissing(9999), L"???");
  CString s;
  EXPECT_TRUE(s.LoadString(11));
  EXPECT_EQ(s.GetLength(), 9);
  EXPECT_FALSE(s.LoadString(9999));
  wchar_t buf[6];
  EXPECT_EQ(LoadString(h, 10, buf, 6), 5);
  EXPECT_STREQ(buf, L"Hello");
  EXPECT_TRUE(FreeModule(h));
  EXPECT_EQ(CurrentModule(), nullptr);
  EXPECT_EQ(TextOrMissing(10), L"???");
  std::remove(path.c_str());
}

TEST(ResourceLibrary, MissingOrInvalidLibraryFilesLoadNothing) {
  std::string err;
  EXPECT_EQ(LoadModule("/nonexistent/Res.twr", &err), nullptr);
  EXPECT_NE(err.find("cannot read"), std::string::npos);
  const std::string junk = WriteTemp("this is not a library");
  EXPECT_EQ(LoadModule(junk, &err), nullptr);
  EXPECT_NE(err.find("not a resource library"), std::string::npos);
  std::remove(junk.c_str());
}

TEST(ResourceLibrary, ALibraryInMemoryLoadsLikeAFileAndJunkIsRefused) {
  const std::string bytes = Compiled(kSource).Serialize();
  std::string err;
  HINSTANCE h = LoadModuleFromMemory(bytes.data(), bytes.size(), "embedded", &err);
  ASSERT_NE(h, nullptr) << err;
  ASSERT_NE(Module(h), nullptr);
  std::wstring text;
  EXPECT_TRUE(Module(h)->Text(10, text));
  EXPECT_EQ(Module(h)->path, L"embedded");
  EXPECT_TRUE(FreeModule(h));
  EXPECT_EQ(LoadModuleFromMemory(bytes.data(), bytes.size() / 2, "embedded", &err), nullptr);
  EXPECT_NE(err.find("embedded: "), std::string::npos);
  EXPECT_EQ(LoadModuleFromMemory(nullptr, 0, "empty", &err), nullptr);
}

TEST(ResourceLibrary, TheBuiltDefaultLibraryIsFoundAndLoads) {
  std::string err;
  HINSTANCE h = LoadDefaultModule(&err);
  ASSERT_NE(h, nullptr) << err;
  auto m = Module(h);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->Dialog(61000), nullptr);
  FreeModule(h);
}
