// Index, filter and sort expressions: what they evaluate to and what they refuse.

#include <cstring>

#include "platform/tables/Expr4.h"
#include "platform/tables/NumberText.h"
#include "platform/tables/tests/TableTestSupport.h"

namespace {

using tw::tables::Expr4;
using tw::tables::FieldDef;

// One record: NAME C6 "  AB12", FIG N4 "  12", TYPE N2 " 2", NOTE C4 "x   ", not deleted.
struct Record {
  std::vector<FieldDef> fields;
  std::string bytes;
  Record() {
    // Byte 0 holds the deletion mark, so the fields start at 1: NAME 1, FIG 7, TYPE 11, NOTE 13,
    // EMPTY 17.
    int at = 1;
    for (auto [name, type, len] :
         {std::tuple{"NAME", 'C', 6}, {"FIG", 'N', 4}, {"TYPE", 'N', 2}, {"NOTE", 'C', 4}, {"EMPTY", 'N', 5}}) {
      FieldDef f;
      f.name = name;
      f.type = type;
      f.len = len;
      f.offset = at;
      at += len;
      fields.push_back(f);
    }
    // The pieces keep the order and widths of the list above, 1+6+4+2+4+5 = 22 bytes; EMPTY is a
    // number left blank.
    bytes = std::string(" ") + "  AB12" + "  12" + " 2" + "x   " + "     ";
  }
};

std::string Key(const std::string& text, const char* rec = nullptr) {
  Record r;
  std::string err;
  auto e = Expr4::compile(text, r.fields, "Alias", err);
  EXPECT_TRUE(e) << err;
  if (!e) return "";
  // The filler makes a byte that key() leaves unwritten show up in the comparison.
  std::string key(e->keyLen(), '?');
  e->key(rec ? rec : r.bytes.c_str(), key.data());
  return key;
}

// An expression that does not compile gives false but has already failed the test, so a case
// expecting false cannot pass by accident.
bool Truth(const std::string& text, bool deleted = false) {
  Record r;
  if (deleted) r.bytes[0] = '*';
  std::string err;
  auto e = Expr4::compile(text, r.fields, "Alias", err);
  EXPECT_TRUE(e) << text << ": " << err;
  return e && e->isTrue(r.bytes.c_str());
}

// STR() aligns right: 12 in 16 places is 14 blanks and "12", while one place cannot hold it and
// gives "*". The minus moves the left text's trailing blanks to the end: "x", "  AB12", then three
// blanks.
TEST(ExprTest, TextKeys) {
  struct Case {
    const char* expr;
    std::string key;
  } cases[] = {
      {"NAME", "  AB12"},
      {"Alias->NAME", "  AB12"},
      {"alias->name + NOTE", "  AB12x   "},
      {"STR(FIG,16,0) + STR(TYPE,16,0)", std::string(14, ' ') + "12" + std::string(15, ' ') + "2"},
      {"STR(FIG,6,2)", " 12.00"},
      {"STR(FIG,1)", "*"},
      {"UPPER(NOTE)", "X   "},
      {"TRIM(NOTE) + NAME", "x  AB12   "},  // the key keeps the full width
      {"NOTE - NAME", "x  AB12   "},
  };
  for (const Case& c : cases) EXPECT_EQ(Key(c.expr), c.key) << c.expr;
}

// Numbers compare by value: FIG > TYPE is 12 > 2, though as text "  12" sorts before " 2".
TEST(ExprTest, Conditions) {
  struct Case {
    const char* expr;
    bool deleted;
    bool result;
  } cases[] = {
      {".NOT. DELETED()", false, true},
      {".NOT. DELETED()", true, false},
      {"TYPE=2", false, true},
      {"TYPE = 1 .OR. TYPE = 2", false, true},
      // .AND. binds tighter than .OR.: a deleted record of type 1 is still in.
      {"TYPE=1 .OR. TYPE=2 .AND. .NOT. DELETED()", true, false},
      {"TYPE=2 .OR. TYPE=1 .AND. .NOT. DELETED()", true, true},
      {"(TYPE=1 .OR. TYPE=2) .AND. .NOT. DELETED()", true, false},
      {"NAME = '  AB'", false, true},    // dBASE: the left text begins with the right one
      {"NAME == '  AB'", false, false},  // exact
      {"NAME <> \"  AB12\"", false, false},
      {"FIG > TYPE .AND. FIG >= 12 .AND. FIG # 13", false, true},
      {"EMPTY = 0", false, true},
      {"!DELETED()", false, true},
      {".T. .AND. .NOT. .F.", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Truth(c.expr, c.deleted), c.result) << c.expr;
}

TEST(ExprTest, NumericKeysSortAsNumbersWithBlanksFirst) {
  Record r;
  std::string err;
  auto e = Expr4::compile("ASCEND(FIG)", r.fields, "Alias", err);
  ASSERT_TRUE(e) << err;
  auto d = Expr4::compile("DESCEND(FIG)", r.fields, "Alias", err);
  ASSERT_TRUE(d) << err;
  // Listed in the order the keys must take. The comparisons are strict, so a blank needs a key of
  // its own, below -100 and different from 0.
  std::vector<std::string> values = {"    ", "-100", " -2.", "   0", " 0.5", "   3", "  20", "1000"};
  std::string prevA, prevD;
  for (const std::string& v : values) {
    std::string rec = r.bytes;
    // FIG lies at offset 7; each value is exactly four characters, so the fields after it stay in
    // place.
    rec.replace(7, 4, v);
    std::string a(e->keyLen(), 0), b(d->keyLen(), 0);
    e->key(rec.c_str(), a.data());
    d->key(rec.c_str(), b.data());
    if (!prevA.empty()) {
      // Keys are compared as raw bytes, where the plain text would fail: "-100" sorts after " -2."
      // because '-' is above the blank.
      EXPECT_LT(std::memcmp(prevA.data(), a.data(), a.size()), 0) << v;
      EXPECT_GT(std::memcmp(prevD.data(), b.data(), b.size()), 0) << v;
    }
    prevA = a;
    prevD = b;
  }
}

TEST(ExprTest, UnknownExpressionsAreRefusedWithTheReason) {
  Record r;
  struct Case {
    const char* expr;
    // A fragment of the message, so the wording around it may change.
    const char* reason;
  } cases[] = {
      {"NOSUCH", "no field NOSUCH"},
      {"Other->NAME", "no table with the alias OTHER"},
      {"SOUNDEX(NAME)", "unknown function SOUNDEX()"},
      {"STR(NAME,4)", "STR() needs a number"},
      {"STR(FIG,TYPE)", "constant width"},
      {"NAME + FIG", "+ and - need"},
      {"NAME = 1", "different types"},
      {".NOT. NAME", ".NOT. needs"},
      {"NAME .AND. .T.", ".AND. needs"},
      {"(NAME", "expected )"},
      {"'open", "closing quote"},
      {"NAME NOTE", "unexpected text"},
      {"", "ends too early"},
      {"NAME @", "unexpected character"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a reason left by an earlier expression cannot satisfy the search.
    std::string err;
    EXPECT_FALSE(Expr4::compile(c.expr, r.fields, "Alias", err)) << c.expr;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.expr << " -> " << err;
  }
}

}  // namespace
