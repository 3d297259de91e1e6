// Every text the program shows by number is in the resource library. The program's sources
// (app/ and tools/, without their tests and demonstrations) are read and every text number
// they hand to the text loaders is looked up in the default library:
//   - literal numbers and the file's named number constants given to ShellText, CLoadStr and
//     LoadText, and named constants given to the unit object's ShowMessage;
//   - every UINT constant (or constant array) named kText...;
//   - the "text" member of every row of a constant table of a struct with such a member;
//   - the label and entry texts of the menu and settings helpers that take text numbers.
// A missing text shows as "???" on the device.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/XGDialog.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

namespace fs = std::filesystem;

// The source with comments removed and string and character literals emptied, so that no
// number or bracket inside them counts.
std::string Clean(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
      out += ' ';
    } else if (s[i] == '"' || s[i] == '\'') {
      const char q = s[i++];
      while (i < s.size() && s[i] != q) i += s[i] == '\\' ? 2 : 1;
      ++i;
      out += q;
      out += q;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// The text between the bracket at 'open' and its partner.
std::string Balanced(const std::string& s, std::size_t open) {
  const char o = s[open], c = o == '(' ? ')' : o == '{' ? '}' : ']';
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == o) ++depth;
    else if (s[i] == c && --depth == 0) return s.substr(open + 1, i - open - 1);
  }
  return {};
}

// Parts separated by commas outside brackets.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts(1);
  int depth = 0;
  for (char ch : s) {
    if (ch == '(' || ch == '{' || ch == '[') ++depth;
    if (ch == ')' || ch == '}' || ch == ']') --depth;
    if (ch == ',' && depth == 0) parts.emplace_back();
    else parts.back() += ch;
  }
  return parts;
}

// The rows of a brace list "{{...}, {...}}" (or of its inside).
std::vector<std::string> Rows(const std::string& list) {
  std::vector<std::string> rows;
  const std::size_t first = list.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return rows;
  const std::string inside =
      list[first] == '{' && Balanced(list, first).find('{') != std::string::npos ? Balanced(list, first) : list;
  for (const std::string& part : Split(inside)) {
    const std::size_t open = part.find('{');
    if (open != std::string::npos) rows.push_back(Balanced(part, open));
  }
  return rows;
}

// "UINT id", "const CString& text, int n": the helper's own declaration, not a call.
bool IsParameterList(const std::string& args) {
  static const std::regex declaration(R"(^\s*(const\s+)?[A-Za-z_][\w:<>, ]*[\s&*]+[A-Za-z_]\w*\s*$)");
  return std::regex_match(Split(args)[0], declaration);
}

struct Source {
  std::string path, text;
  std::map<std::string, std::vector<long>> constants;  // kName = N, kName[] = {...}
};

// The numbers an expression stands for: literals and known constants outside brackets (so the
// offset in "22585 + f(key - 112)" does not count), and constant array elements.
void Numbers(const Source& src, const std::string& expr, std::set<long>& out) {
  static const std::regex token(R"(\b(\d+)u?\b|\b(k\w+)\b)");
  std::string top;
  int depth = 0;
  for (char ch : expr) {
    if (ch == '(' || ch == '[') ++depth;
    if (depth == 0) top += ch;
    if (ch == ')' || ch == ']') --depth;
  }
  for (std::sregex_iterator it(top.begin(), top.end(), token), end; it != end; ++it) {
    if ((*it)[1].matched) out.insert(std::stol((*it)[1].str()));
    else if (auto c = src.constants.find((*it)[2].str()); c != src.constants.end())
      out.insert(c->second.begin(), c->second.end());
  }
}

std::vector<Source> ProgramSources() {
  std::vector<Source> sources;
  for (const char* top : {"app", "tools"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TW_SOURCE_DIR) / top)) {
      const std::string p = e.path().generic_string();
      if (!e.is_regular_file() || p.find("/tests/") != std::string::npos || p.find("/demo/") != std::string::npos)
        continue;
      if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      Source src{p, Clean(ss.str()), {}};
      static const std::regex scalar(R"(\b(k\w+)\s*=\s*(\d+)u?\b)");
      static const std::regex array(R"(\b(k\w+)\s*\[[^\]]*\]\s*=\s*\{)");
      for (std::sregex_iterator it(src.text.begin(), src.text.end(), scalar), end; it != end; ++it)
        src.constants[(*it)[1].str()] = {std::stol((*it)[2].str())};
      for (std::sregex_iterator it(src.text.begin(), src.text.end(), array), end; it != end; ++it) {
        const std::string body = Balanced(src.text, static_cast<std::size_t>(it->position() + it->length() - 1));
        if (body.find('{') != std::string::npos) continue;  // a table of rows, not of numbers
        std::vector<long>& values = src.constants[(*it)[1].str()];
        for (const std::string& v : Split(body))
          if (std::smatch m; std::regex_search(v, m, std::regex(R"(^\s*(\d+)u?\s*$)")))
            values.push_back(std::stol(m[1]));
      }
      sources.push_back(std::move(src));
    }
  }
  // A source file also knows the constants its own header declares.
  std::map<std::string, const Source*> headers;
  for (const Source& src : sources)
    if (src.path.size() > 2 && src.path.compare(src.path.size() - 2, 2, ".h") == 0)
      headers[src.path.substr(0, src.path.size() - 2)] = &src;
  for (Source& src : sources)
    if (src.path.size() > 4 && src.path.compare(src.path.size() - 4, 4, ".cpp") == 0)
      if (auto h = headers.find(src.path.substr(0, src.path.size() - 4)); h != headers.end())
        src.constants.insert(h->second->constants.begin(), h->second->constants.end());
  return sources;
}

// Every text number the program's sources hand to the text loaders, with where it was found.
std::map<long, std::string> TextNumbers() {
  std::map<long, std::string> found;
  for (const Source& src : ProgramSources()) {
    const std::string& s = src.text;
    std::set<long> ids;
    auto each = [&](const std::string& pattern, auto&& take) {
      const std::regex re(pattern);
      for (std::sregex_iterator it(s.begin(), s.end(), re), end; it != end; ++it)
        take(*it, static_cast<std::size_t>(it->position() + it->length() - 1));
    };
    // The loaders themselves; their own definitions take a parameter, not a number.
    each(R"(\b(ShellText|CLoadStr|LoadText)\s*\()", [&](const std::smatch&, std::size_t open) {
      const std::string args = Balanced(s, open);
      if (IsParameterList(args)) return;
      Numbers(src, Split(args)[0], ids);
    });
    each(R"(\bShowMessage\s*\()", [&](const std::smatch&, std::size_t open) {
      for (const std::string& a : Split(Balanced(s, open)))
        if (std::regex_search(a, std::regex(R"(^\s*k\w+\s*$)"))) Numbers(src, a, ids);
    });
    each(R"(\bUINT\s+(kText\w*)\b)", [&](const std::smatch& m, std::size_t) {
      if (auto c = src.constants.find(m[1].str()); c != src.constants.end())
        ids.insert(c->second.begin(), c->second.end());
    });
    // Tables of structs with a "text" member: the member's place in every row.
    each(R"(\bstruct\s*(\w*)\s*\{)", [&](const std::smatch& m, std::size_t open) {
      const std::string body = Balanced(s, open);
      std::vector<std::string> members;
      for (const std::string& decl : Split(std::regex_replace(body, std::regex(";"), ",")))
        if (std::smatch n; std::regex_search(decl, n, std::regex(R"((\w+)\s*$)"))) members.push_back(n[1]);
      const auto at = std::find(members.begin(), members.end(), "text");
      if (at == members.end()) return;
      const std::size_t index = static_cast<std::size_t>(at - members.begin());
      auto rowsAfter = [&](std::size_t from) {
        const std::size_t eq = s.find('=', from), brace = s.find('{', from), semi = s.find(';', from);
        if (eq == std::string::npos || brace == std::string::npos || eq > semi) return;
        for (const std::string& row : Rows(Balanced(s, brace))) {
          const auto cells = Split(row);
          if (index < cells.size()) Numbers(src, cells[index], ids);
        }
      };
      const std::size_t close = open + body.size() + 1;
      if (m[1].str().empty()) {
        rowsAfter(close);  // an unnamed struct declared with its table
      } else {
        const std::regex use("\\b" + m[1].str() + R"(\s+\w+\s*\[[^\]]*\]\s*=)");
        for (std::sregex_iterator it(s.begin(), s.end(), use), end; it != end; ++it)
          rowsAfter(static_cast<std::size_t>(it->position()));
      }
    });
    // Helpers that take text numbers: the argument places and the place in each row of a list.
    struct Helper {
      const char* name;
      std::vector<std::size_t> args;
      std::size_t listArg, rowIndex;
    };
    const Helper helpers[] = {{"RunBackMenu", {0}, 2, 0},
                              {"AddCombo", {1}, 2, 0},
                              {"AddCheck", {1}, 99, 0},
                              {"AddEdit", {1}, 99, 0},
                              {"CodeText", {}, 1, 1}};
    for (const Helper& h : helpers)
      each(std::string("\\b") + h.name + R"(\s*\()", [&](const std::smatch&, std::size_t open) {
        const std::string args = Balanced(s, open);
        if (IsParameterList(args)) return;  // the definition
        const auto parts = Split(args);
        for (std::size_t a : h.args)
          if (a < parts.size()) Numbers(src, parts[a], ids);
        if (h.listArg < parts.size())
          for (const std::string& row : Rows(parts[h.listArg]))
            if (const auto cells = Split(row); h.rowIndex < cells.size()) Numbers(src, cells[h.rowIndex], ids);
      });
    for (long id : ids) found.emplace(id, src.path.substr(std::string(TW_SOURCE_DIR).size() + 1));
  }
  return found;
}

using ResourceTexts = ShellTest;

TEST_F(ResourceTexts, EveryTextNumberTheProgramShowsIsInTheLibrary) {
  const auto library = tw::res::Current();
  ASSERT_TRUE(library);
  const auto numbers = TextNumbers();
  // The walk finds the texts of the menus, the settings rows, the key names and the unit
  // object's messages; if it stops finding them the walk itself has broken.
  for (long known : {19014L, 28875L, 28876L, 22566L, 25061L, 25053L, 22604L, 15003L, 23945L, 23133L})
    EXPECT_TRUE(numbers.count(known)) << known;
  std::vector<std::string> missing;
  for (const auto& [id, where] : numbers)
    if (ShellText(static_cast<UINT>(id)) == L"???") missing.push_back(std::to_string(id) + " (" + where + ")");
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string all;
    for (const auto& m : missing) all += "\n  " + m;
    return all;
  }();
}

}  // namespace
