// The XML reader under the LandXML import: it reads the Windows-1252 files the program writes
// (which a plain expat parser refuses), real files in pieces, and says where a bad document
// stops.

#include <gtest/gtest.h>

#include <expat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "tools/model/FStream.h"
#include "tools/model/XmlReader.h"
#include "testing/TempDeviceRoot.h"

namespace {

namespace fs = std::filesystem;
using tw::model::XmlReader;

// What a reader was handed, one line per event.
struct Recorder {
  std::vector<std::wstring> events;
  std::wstring text;
  // The handlers capture this recorder by pointer, so it must stay alive and in place for as long
  // as the reader may call them.
  void Attach(XmlReader& reader) {
    reader.onStart = [this](const wchar_t* name, const wchar_t** atts) {
      Flush();
      std::wstring e = L"<" + std::wstring(name);
      // The attributes come as name, value, name, value and end with a null pointer, hence the
      // step of two.
      for (int i = 0; atts[i]; i += 2) e += L" " + std::wstring(atts[i]) + L"=" + atts[i + 1];
      events.push_back(e);
    };
    reader.onEnd = [this](const wchar_t* name) {
      Flush();
      events.push_back(L"</" + std::wstring(name));
    };
    // Character data may arrive in several calls for one run of text. It is gathered here and
    // becomes a single event at the next tag, so the expected lists don't depend on where the
    // parser cuts it.
    reader.onText = [this](const wchar_t* t, std::size_t n) { text.append(t, n); };
  }
  void Flush() {
    if (!text.empty()) events.push_back(L"text " + text);
    text.clear();
  }
};

class XmlReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = tw::testing::MakeTempFolder("tw_xmlreader_"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(XmlReaderTest, AWindows1252FileWeWroteReadsBackAsItWasWritten) {
  const fs::path file = dir_ / "job.xml";
  {
    // The inner block ends the stream's life before the file is opened again for reading, and
    // Close is checked so that a failed write shows up here and not as a parse error.
    FStream out(tw::Utf8ToWide(file.string()).c_str());  // the default: Windows-1252
    ASSERT_EQ(out.GetEncoding(), FStream::Encoding::Ansi);
    // The omega has no byte in Windows-1252, so it can only come back if the writer puts it in
    // some other form than a plain byte. The ampersand is already escaped because write takes
    // markup.
    out.write(L"<Job name=\"Caf\u00E9 \u20AC5\">\n<Note>12\u00B0 \u03A9 &amp; more</Note>\n</Job>");
    ASSERT_TRUE(out.Close());
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(bytes.find("encoding=\"windows-1252\""), std::string::npos);
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the 5 would become part of the escape for the euro byte.
  ASSERT_NE(bytes.find("Caf\xE9 \x80"
                       "5"),
            std::string::npos);  // really single bytes of the code page
  ASSERT_NE(bytes.find("12\xB0"), std::string::npos);

  // A plain expat parser does not know the encoding.
  XML_Parser plain = XML_ParserCreate(nullptr);
  // The final 1 says that this is the whole document.
  EXPECT_EQ(XML_Parse(plain, bytes.data(), static_cast<int>(bytes.size()), 1), XML_STATUS_ERROR);
  EXPECT_EQ(XML_GetErrorCode(plain), XML_ERROR_UNKNOWN_ENCODING);
  XML_ParserFree(plain);

  XmlReader reader;
  Recorder seen;
  seen.Attach(reader);
  ASSERT_TRUE(reader.ParseFile(tw::Utf8ToWide(file.string()).c_str())) << tw::WideToUtf8(reader.Error());
  seen.Flush();
  // Each accented or euro byte comes back as one wide character, the escaped ampersand as a plain
  // one, and the line breaks between elements count as text events of their own.
  const std::vector<std::wstring> expected = {L"<Job name=Caf\u00E9 \u20AC5",
                                              L"text \n",
                                              L"<Note",
                                              L"text 12\u00B0 \u03A9 & more",
                                              L"</Note",
                                              L"text \n",
                                              L"</Job"};
  EXPECT_EQ(seen.events, expected);
}

TEST_F(XmlReaderTest, TheCodePageIsKnownByItsCommonNamesOnly) {
  // The last name has a known one as its beginning, so a reader that compared only the prefix
  // would fail here.
  const struct {
    const char* encoding;
    bool known;
  } cases[] = {{"windows-1252", true}, {"Windows-1252", true}, {"CP1252", true},
               {"x-cp1252", true},     {"cp1250", false},      {"windows-12520", false}};
  for (const auto& c : cases) {
    // Bytes 80 and 9F tell the code page from Latin-1, where they are control characters; in
    // Windows-1252 they are the euro sign and a capital Y with diaeresis.
    const std::string doc = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><a b=\"\x80\x9F\"/>";
    XmlReader reader;
    std::wstring value;
    reader.onStart = [&](const wchar_t*, const wchar_t** atts) { value = atts[1]; };
    EXPECT_EQ(reader.ParseBuffer(doc.data(), doc.size()), c.known) << c.encoding;
    if (c.known) EXPECT_EQ(value, L"\u20AC\u0178") << c.encoding;
    else EXPECT_NE(reader.Error().find(L"line 1"), std::wstring::npos) << c.encoding;
  }
}

TEST_F(XmlReaderTest, ALargeRealFileIsReadInPieces) {
  // Over half a megabyte, so it reaches the parser in several pieces.
  const fs::path file = fs::path(TW_SHARED_DATA_DIR) / "landxml/samples/lutra_3D_modell_underlag_skyfall_20230915.xml";
  TW_REQUIRE(fs::exists(file), "the shared data's " + file.string());
  // A lower bound of 131072 bytes, so that swapping in a small sample cannot quietly turn this
  // into a one-piece read.
  ASSERT_GT(fs::file_size(file), 1u << 17);
  XmlReader reader;
  int faces = 0, hidden = 0, points = 0;
  reader.onStart = [&](const wchar_t* name, const wchar_t** atts) {
    if (std::wstring(name) == L"P") ++points;
    if (std::wstring(name) != L"F") return;
    ++faces;
    // A face counts as hidden when its attribute i is exactly 1; all the attributes are searched
    // because their order is not fixed.
    for (int i = 0; atts[i]; i += 2)
      if (std::wstring(atts[i]) == L"i" && std::wstring(atts[i + 1]) == L"1") ++hidden;
  };
  ASSERT_TRUE(reader.ParseFile(tw::Utf8ToWide(file.string()).c_str())) << tw::WideToUtf8(reader.Error());
  EXPECT_EQ(faces, 6609);
  EXPECT_EQ(hidden, 161);
  EXPECT_GT(points, 0);
}

TEST_F(XmlReaderTest, ABadDocumentStopsWithItsLineAndColumn) {
  const struct {
    const char* what;
    std::string doc;
    // Both count from 1. The mismatched tag is reported at its name, after the two characters of
    // the closing bracket and slash, so column 3; the truncated text at its end, after the three
    // characters of the second line, so column 4.
    int line, column;
  } cases[] = {
      {"mismatched tag", "<a>\n<b>\n</a>", 3, 3},
      {"truncated", "<a>\n<b>", 2, 4},
      {"bad byte in UTF-8", "<a>\n\xFF</a>", 2, 1},
      {"empty", "", 1, 1},
  };
  for (const auto& c : cases) {
    XmlReader reader;
    EXPECT_FALSE(reader.ParseBuffer(c.doc.data(), c.doc.size())) << c.what;
    EXPECT_EQ(reader.ErrorLine(), c.line) << c.what << ": " << tw::WideToUtf8(reader.Error());
    EXPECT_EQ(reader.ErrorColumn(), c.column) << c.what << ": " << tw::WideToUtf8(reader.Error());
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the position.
    EXPECT_EQ(reader.Error().rfind(L"line " + std::to_wstring(c.line) + L", column ", 0), 0u) << c.what;
  }

  // A file that is not there, and a caller that stops the parse.
  XmlReader reader;
  // The message must name the file, since there is no line or column to point to.
  const std::wstring missing = tw::Utf8ToWide((dir_ / "none.xml").string());
  EXPECT_FALSE(reader.ParseFile(missing.c_str()));
  EXPECT_NE(reader.Error().find(missing), std::wstring::npos);
  int starts = 0;
  // The same reader goes on to parse a buffer after its failed file. Stopping at the second start
  // tag, b, means that c and d are never reported, so the count stays at 2.
  reader.onStart = [&](const wchar_t*, const wchar_t**) {
    if (++starts == 2) reader.Stop(L"cancelled by the user");
  };
  const std::string doc = "<a><b/><c/><d/></a>";
  EXPECT_FALSE(reader.ParseBuffer(doc.data(), doc.size()));
  EXPECT_EQ(starts, 2);
  EXPECT_NE(reader.Error().find(L"cancelled by the user"), std::wstring::npos);
}

}  // namespace
