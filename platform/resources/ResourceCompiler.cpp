#include "platform/resources/ResourceCompiler.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/framework/values/WinStyles.h"
#include "platform/system/TextCodec.h"

namespace tw::res {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          const char e = line[i++];
          switch (e) {
            case 'n': d = '\n'; break;
            case 'r': d = '\r'; break;
            case 't': d = '\t'; break;
            case '"': d = '"'; break;
            case '\\': d = '\\'; break;
            default: why = std::string("unknown escape \\") + e; return false;
          }
        }
        t.text.push_back(d);
      }
      if (!closed) {
        why = "text without closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text.push_back(line[i++]);
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool Number(const Token& t, long lo, long hi, long& v) {
  if (t.quoted || t.text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtol(t.text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0' && v >= lo && v <= hi;
}

bool Style(const Token& t, DWORD& style, std::string& why) {
  if (t.quoted) {
    why = "style expected";
    return false;
  }
  std::size_t start = 0;
  const std::string& s = t.text;
  while (start <= s.size()) {
    const auto bar = s.find('|', start);
    std::string part = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    const bool clear = !part.empty() && part[0] == '~';
    if (clear) part.erase(0, 1);
    DWORD bits = 0;
    if (part.empty()) {
      why = "empty style name in " + s;
      return false;
    }
    if (part[0] >= '0' && part[0] <= '9') {
      long v = 0;
      Token n{part, false};
      if (!Number(n, 0, 0xFFFFFFFFL, v)) {
        why = "bad style number " + part;
        return false;
      }
      bits = static_cast<DWORD>(v);
    } else if (!StyleFromName(part.c_str(), bits)) {
      why = "unknown style " + part;
      return false;
    }
    if (clear) style &= ~bits;
    else style |= bits;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

bool CompileSource(const std::string& text, const std::string& fileName, const std::string& baseDir,
                   ResourceModule& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  DialogTemplate dlg;
  long dlgId = -1;
  int dlgLine = 0;
  auto fail = [&](const std::string& why) {
    error = fileName + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  auto loadFile = [&](const Token& t, std::string& bytes) {
    if (!t.quoted) return false;
    const std::string path = (t.text.size() && t.text[0] == '/') ? t.text : baseDir + "/" + t.text;
    return ReadFile(path, bytes);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<Token> tk;
    std::string why;
    if (!Tokenize(line, tk, why)) return fail(why);
    if (tk.empty()) continue;
    const std::string& kw = tk[0].text;
    long id = 0;
    if (dlgId >= 0) {
      if (kw == "END") {
        if (!out.AddDialog(static_cast<UINT>(dlgId), std::move(dlg)))
          return fail("dialog " + std::to_string(dlgId) + " defined twice");
        dlg = DialogTemplate();
        dlgId = -1;
      } else if (kw == "CAPTION") {
        if (tk.size() != 2 || !tk[1].quoted) return fail("CAPTION \"text\" expected");
        dlg.caption = Utf8ToWide(tk[1].text);
      } else if (kw == "STYLE" || kw == "EXSTYLE") {
        if (tk.size() != 2) return fail(kw + " expects one style expression");
        DWORD s = 0;
        if (!Style(tk[1], s, why)) return fail(why);
        (kw == "STYLE" ? dlg.style : dlg.exStyle) = s;
      } else if (kw == "FONT") {
        long pts = 0;
        if (tk.size() != 3 || !Number(tk[1], 1, 72, pts) || !tk[2].quoted)
          return fail("FONT <points> \"face\" expected");
        dlg.pointSize = static_cast<int>(pts);
        dlg.fontFace = Utf8ToWide(tk[2].text);
      } else if (kw == "CONTROL") {
        if (tk.size() != 8 && tk.size() != 9)
          return fail("CONTROL <id> <class> <x> <y> <cx> <cy> <style> [\"text\"] expected");
        DialogItemTemplate it;
        long cid = 0, v[4] = {0, 0, 0, 0};
        if (!Number(tk[1], -1, 0x7FFFFFFF, cid)) return fail("bad control id " + tk[1].text);
        if (tk[2].quoted || tk[2].text.empty()) return fail("control class expected");
        for (int k = 0; k < 4; ++k)
          if (!Number(tk[3 + k], -32768, 32767, v[k])) return fail("bad control rectangle value " + tk[3 + k].text);
        it.style = WS_CHILD | WS_VISIBLE;
        if (!Style(tk[7], it.style, why)) return fail(why);
        if (tk.size() == 9) {
          if (!tk[8].quoted) return fail("control text must be quoted");
          it.text = Utf8ToWide(tk[8].text);
        }
        it.id = static_cast<int>(cid);
        it.className = Utf8ToWide(tk[2].text);
        it.x = static_cast<short>(v[0]);
        it.y = static_cast<short>(v[1]);
        it.cx = static_cast<short>(v[2]);
        it.cy = static_cast<short>(v[3]);
        dlg.items.push_back(std::move(it));
      } else {
        return fail("unexpected " + kw + " inside DIALOG " + std::to_string(dlgId));
      }
      continue;
    }
    if (tk.size() < 2 || !Number(tk[1], 0, 0xFFFFFFFFL, id)) return fail("resource kind and number expected");
    const UINT uid = static_cast<UINT>(id);
    if (kw == "STRING") {
      if (tk.size() != 3 || !tk[2].quoted) return fail("STRING <id> \"text\" expected");
      if (!out.AddText(uid, Utf8ToWide(tk[2].text))) return fail("text " + std::to_string(id) + " defined twice");
    } else if (kw == "DIALOG") {
      long v[4] = {0, 0, 0, 0};
      if (tk.size() != 6) return fail("DIALOG <id> <x> <y> <cx> <cy> expected");
      for (int k = 0; k < 4; ++k)
        if (!Number(tk[2 + k], -32768, 32767, v[k])) return fail("bad dialog rectangle value " + tk[2 + k].text);
      dlg = DialogTemplate();
      dlg.x = static_cast<short>(v[0]);
      dlg.y = static_cast<short>(v[1]);
      dlg.cx = static_cast<short>(v[2]);
      dlg.cy = static_cast<short>(v[3]);
      dlg.style = WS_POPUP | WS_CAPTION;
      dlgId = id;
      dlgLine = lineNo;
    } else if (kw == "BITMAP" || kw == "SOUND") {
      std::string bytes;
      if (tk.size() != 3 || !loadFile(tk[2], bytes))
        return fail("cannot read the file of " + kw + " " + std::to_string(id));
      const bool added = kw == "BITMAP" ? out.AddBitmap(uid, std::move(bytes)) : out.AddSound(uid, std::move(bytes));
      if (!added) return fail(kw + " " + std::to_string(id) + " defined twice");
    } else if (kw == "ICON") {
      IconData icon;
      if (tk.size() == 4 && tk[2].text == "GLYPH" && tk[3].quoted && !tk[3].text.empty()) {
        icon.glyph = true;
        icon.glyphSpec = tk[3].text;
      } else if (tk.size() != 3 || !loadFile(tk[2], icon.imageBytes)) {
        return fail("ICON <id> \"file\" or ICON <id> GLYPH \"name\" expected");
      }
      if (!out.AddIcon(uid, std::move(icon))) return fail("icon " + std::to_string(id) + " defined twice");
    } else {
      return fail("unknown resource kind " + kw);
    }
  }
  if (dlgId >= 0) {
    lineNo = dlgLine;
    return fail("DIALOG " + std::to_string(dlgId) + " has no END");
  }
  return true;
}

bool CompileFiles(const std::vector<std::string>& files, ResourceModule& out, std::string& error) {
  for (const auto& f : files) {
    std::string text;
    if (!ReadFile(f, text)) {
      error = f + ": cannot read";
      return false;
    }
    const auto slash = f.rfind('/');
    const std::string base = slash == std::string::npos ? "." : f.substr(0, slash);
    if (!CompileSource(text, f, base, out, error)) return false;
  }
  return true;
}

}  // namespace tw::res
