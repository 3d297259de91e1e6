#include "platform/tables/Expr4.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/tables/NumberText.h"

namespace tw::tables {

namespace {

using Type = Expr4::Type;

enum class Op {
  Field,
  StrConst,
  NumConst,
  LogConst,
  Concat,
  ConcatTrim,
  Add,
  Sub,
  Mul,
  Div,
  Neg,
  Cmp,
  Not,
  And,
  Or,
  Str,
  Deleted,
  Ascend,
  Descend,
  Upper,
  RTrim,
  LTrim,
  Val
};

enum class CmpOp { Eq, ExactEq, Ne, Lt, Gt, Le, Ge };

struct Value {
  std::string s;
  double n = 0.0;
  bool b = false;
  bool blank = false;
};

std::string Upper(std::string s) {
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') {
      c = static_cast<char>(u - 32);
    } else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) {  // Windows-1252 accented letters
      c = static_cast<char>(u - 32);
    } else if (u == 0x9A || u == 0x9C || u == 0x9E) {  // s, oe, z with caron/ligature
      c = static_cast<char>(u - 16);
    } else if (u == 0xFF) {
      c = static_cast<char>(0x9F);
    }
  }
  return s;
}

}  // namespace

struct Expr4::Node {
  Op op = Op::StrConst;
  Type type = Type::Char;
  std::size_t width = 0;  // text width for Char, key length otherwise
  const FieldDef* field = nullptr;
  std::string s;
  double n = 0.0;
  bool b = false;
  CmpOp cmp = CmpOp::Eq;
  int strWidth = 10, strDec = 0;
  std::vector<std::unique_ptr<Node>> kids;

  std::size_t keyLen() const {
    switch (type) {
      case Type::Char: return std::max<std::size_t>(width, 1);
      case Type::Num: return 9;
      case Type::Log: return 1;
    }
    return 1;
  }
};

namespace {

using Node = Expr4::Node;

void KeyOf(const Node& node, const Value& v, char* out);

void Eval(const Node& node, const char* rec, Value& out) {
  switch (node.op) {
    case Op::Field: {
      const FieldDef& f = *node.field;
      const char* p = rec + f.offset;
      if (node.type == Type::Char) {
        out.s.assign(p, static_cast<std::size_t>(f.len));
      } else if (node.type == Type::Num) {
        out.n = ParseNumber(p, static_cast<std::size_t>(f.len), &out.blank);
      } else {
        char c = p[0];
        out.b = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      }
      return;
    }
    case Op::StrConst: out.s = node.s; return;
    case Op::NumConst:
      out.n = node.n;
      out.blank = false;
      return;
    case Op::LogConst: out.b = node.b; return;
    case Op::Concat:
    case Op::ConcatTrim: {
      Value r;
      Eval(*node.kids[0], rec, out);
      Eval(*node.kids[1], rec, r);
      if (node.op == Op::Concat) {
        out.s += r.s;
      } else {
        // dBASE's "-" on texts moves the left side's trailing blanks to the end.
        std::size_t keep = out.s.find_last_not_of(' ');
        std::size_t blanks = out.s.size() - (keep == std::string::npos ? 0 : keep + 1);
        out.s.resize(out.s.size() - blanks);
        out.s += r.s;
        out.s.append(blanks, ' ');
      }
      return;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div: {
      Value r;
      Eval(*node.kids[0], rec, out);
      Eval(*node.kids[1], rec, r);
      if (node.op == Op::Add) out.n += r.n;
      else if (node.op == Op::Sub) out.n -= r.n;
      else if (node.op == Op::Mul) out.n *= r.n;
      else out.n = r.n == 0.0 ? 0.0 : out.n / r.n;
      out.blank = false;
      return;
    }
    case Op::Neg:
      Eval(*node.kids[0], rec, out);
      out.n = -out.n;
      return;
    case Op::Cmp: {
      Value l, r;
      Eval(*node.kids[0], rec, l);
      Eval(*node.kids[1], rec, r);
      int c = 0;
      bool eq = false;
      Type t = node.kids[0]->type;
      if (t == Type::Char) {
        // Shorter text compares as if blank-padded.
        std::size_t n = std::max(l.s.size(), r.s.size());
        std::string a = l.s, bb = r.s;
        if (node.cmp == CmpOp::Eq || node.cmp == CmpOp::Ne) {
          eq = a.size() >= bb.size() && a.compare(0, bb.size(), bb) == 0;
        }
        a.resize(n, ' ');
        bb.resize(n, ' ');
        c = std::memcmp(a.data(), bb.data(), n);
        if (node.cmp == CmpOp::ExactEq) eq = c == 0;
      } else if (t == Type::Num) {
        c = l.n < r.n ? -1 : (l.n > r.n ? 1 : 0);
        eq = c == 0;
      } else {
        c = static_cast<int>(l.b) - static_cast<int>(r.b);
        eq = c == 0;
      }
      switch (node.cmp) {
        case CmpOp::Eq:
        case CmpOp::ExactEq: out.b = eq; break;
        case CmpOp::Ne: out.b = !eq; break;
        case CmpOp::Lt: out.b = c < 0; break;
        case CmpOp::Gt: out.b = c > 0; break;
        case CmpOp::Le: out.b = c <= 0; break;
        case CmpOp::Ge: out.b = c >= 0; break;
      }
      return;
    }
    case Op::Not:
      Eval(*node.kids[0], rec, out);
      out.b = !out.b;
      return;
    case Op::And:
    case Op::Or: {
      Eval(*node.kids[0], rec, out);
      if (node.op == Op::And ? !out.b : out.b) return;
      Eval(*node.kids[1], rec, out);
      return;
    }
    case Op::Str: {
      Eval(*node.kids[0], rec, out);
      FormatNumber(out.n, node.strWidth, node.strDec, out.s);
      return;
    }
    case Op::Deleted: out.b = rec[0] == '*'; return;
    case Op::Ascend:
    case Op::Descend: {
      const Node& arg = *node.kids[0];
      Value v;
      Eval(arg, rec, v);
      out.s.assign(arg.keyLen(), ' ');
      KeyOf(arg, v, out.s.data());
      if (node.op == Op::Descend)
        for (char& c : out.s) c = static_cast<char>(~static_cast<unsigned char>(c));
      return;
    }
    case Op::Upper:
      Eval(*node.kids[0], rec, out);
      out.s = Upper(std::move(out.s));
      return;
    case Op::RTrim: {
      Eval(*node.kids[0], rec, out);
      std::size_t keep = out.s.find_last_not_of(' ');
      out.s.resize(keep == std::string::npos ? 0 : keep + 1);
      return;
    }
    case Op::LTrim: {
      Eval(*node.kids[0], rec, out);
      std::size_t first = out.s.find_first_not_of(' ');
      out.s.erase(0, first == std::string::npos ? out.s.size() : first);
      return;
    }
    case Op::Val: {
      Value v;
      Eval(*node.kids[0], rec, v);
      out.n = ParseNumber(v.s.data(), v.s.size(), nullptr);
      out.blank = false;
      return;
    }
  }
}

void KeyOf(const Node& node, const Value& v, char* out) {
  switch (node.type) {
    case Type::Char: {
      std::size_t n = node.keyLen();
      std::size_t k = std::min(n, v.s.size());
      std::memcpy(out, v.s.data(), k);
      std::memset(out + k, ' ', n - k);
      return;
    }
    case Type::Num: NumberKey(v.n, v.blank, out); return;
    case Type::Log: out[0] = v.b ? 'T' : 'F'; return;
  }
}

// ---- parsing ----

enum class Tok {
  End,
  Ident,
  Number,
  String,
  LParen,
  RParen,
  Comma,
  Arrow,
  Plus,
  Minus,
  Star,
  Slash,
  Cmp,
  And,
  Or,
  Not,
  True,
  False
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper case), string contents or number text
  CmpOp cmp = CmpOp::Eq;
  std::size_t pos = 0;
};

class Parser {
 public:
  Parser(const std::string& text, const std::vector<FieldDef>& fields, const std::string& alias)
      : text_(text), fields_(fields), alias_(alias) {}

  std::unique_ptr<Node> parse(std::string& error) {
    if (!next()) return fail(error);
    auto root = parseOr();
    if (root && tok_.kind != Tok::End) error_ = "unexpected text at position " + std::to_string(tok_.pos + 1);
    if (!error_.empty()) return fail(error);
    return root;
  }

 private:
  std::unique_ptr<Node> fail(std::string& error) {
    error = "expression \"" + text_ + "\": " + error_;
    return nullptr;
  }

  bool setError(const std::string& e) {
    if (error_.empty()) error_ = e;
    return false;
  }

  static std::string UpperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  bool next() {
    const std::string& t = text_;
    while (at_ < t.size() && std::isspace(static_cast<unsigned char>(t[at_]))) ++at_;
    tok_ = Token{};
    tok_.pos = at_;
    if (at_ >= t.size()) return true;
    char c = t[at_];
    auto isIdent = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t s = at_;
      while (at_ < t.size() && isIdent(t[at_])) ++at_;
      tok_.kind = Tok::Ident;
      tok_.text = UpperAscii(t.substr(s, at_ - s));
      return true;
    }
    if (c == '.') {
      // .AND. .OR. .NOT. .T. .F. or a number such as .5
      std::size_t end = t.find('.', at_ + 1);
      if (end != std::string::npos) {
        std::string word = UpperAscii(t.substr(at_ + 1, end - at_ - 1));
        Tok k = Tok::End;
        if (word == "AND") k = Tok::And;
        else if (word == "OR") k = Tok::Or;
        else if (word == "NOT") k = Tok::Not;
        else if (word == "T" || word == "Y") k = Tok::True;
        else if (word == "F" || word == "N") k = Tok::False;
        if (k != Tok::End) {
          tok_.kind = k;
          at_ = end + 1;
          return true;
        }
      }
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t s = at_;
      while (at_ < t.size() && (std::isdigit(static_cast<unsigned char>(t[at_])) || t[at_] == '.')) ++at_;
      tok_.kind = Tok::Number;
      tok_.text = t.substr(s, at_ - s);
      return true;
    }
    if (c == '"' || c == '\'') {
      std::size_t end = t.find(c, at_ + 1);
      if (end == std::string::npos) return setError("a text constant without its closing quote");
      tok_.kind = Tok::String;
      tok_.text = t.substr(at_ + 1, end - at_ - 1);
      at_ = end + 1;
      return true;
    }
    ++at_;
    auto peek = [&](char ch) {
      if (at_ < t.size() && t[at_] == ch) {
        ++at_;
        return true;
      }
      return false;
    };
    switch (c) {
      case '(': tok_.kind = Tok::LParen; return true;
      case ')': tok_.kind = Tok::RParen; return true;
      case ',': tok_.kind = Tok::Comma; return true;
      case '+': tok_.kind = Tok::Plus; return true;
      case '*': tok_.kind = Tok::Star; return true;
      case '/': tok_.kind = Tok::Slash; return true;
      case '!': tok_.kind = Tok::Not; return true;
      case '-': tok_.kind = peek('>') ? Tok::Arrow : Tok::Minus; return true;
      case '#':
        tok_.kind = Tok::Cmp;
        tok_.cmp = CmpOp::Ne;
        return true;
      case '=':
        tok_.kind = Tok::Cmp;
        tok_.cmp = peek('=') ? CmpOp::ExactEq : CmpOp::Eq;
        return true;
      case '<':
        tok_.kind = Tok::Cmp;
        tok_.cmp = peek('>') ? CmpOp::Ne : (peek('=') ? CmpOp::Le : CmpOp::Lt);
        return true;
      case '>':
        tok_.kind = Tok::Cmp;
        tok_.cmp = peek('=') ? CmpOp::Ge : CmpOp::Gt;
        return true;
      default:
        return setError(std::string("unexpected character '") + c + "' at position " + std::to_string(tok_.pos + 1));
    }
  }

  bool expect(Tok kind, const char* what) {
    if (tok_.kind != kind)
      return setError(std::string("expected ") + what + " at position " + std::to_string(tok_.pos + 1));
    return next();
  }

  std::unique_ptr<Node> make(Op op, Type type, std::size_t width) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->type = type;
    n->width = width;
    return n;
  }

  std::unique_ptr<Node> binary(Op op, Type type, std::size_t width, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = make(op, type, width);
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return n;
  }

  std::unique_ptr<Node> parseOr() {
    auto l = parseAnd();
    while (l && tok_.kind == Tok::Or) {
      if (!next()) return nullptr;
      auto r = parseAnd();
      if (!r) return nullptr;
      if (l->type != Type::Log || r->type != Type::Log) return setError(".OR. needs logical values"), nullptr;
      l = binary(Op::Or, Type::Log, 1, std::move(l), std::move(r));
    }
    return l;
  }

  std::unique_ptr<Node> parseAnd() {
    auto l = parseNot();
    while (l && tok_.kind == Tok::And) {
      if (!next()) return nullptr;
      auto r = parseNot();
      if (!r) return nullptr;
      if (l->type != Type::Log || r->type != Type::Log) return setError(".AND. needs logical values"), nullptr;
      l = binary(Op::And, Type::Log, 1, std::move(l), std::move(r));
    }
    return l;
  }

  std::unique_ptr<Node> parseNot() {
    if (tok_.kind == Tok::Not) {
      if (!next()) return nullptr;
      auto a = parseNot();
      if (!a) return nullptr;
      if (a->type != Type::Log) return setError(".NOT. needs a logical value"), nullptr;
      auto n = make(Op::Not, Type::Log, 1);
      n->kids.push_back(std::move(a));
      return n;
    }
    return parseCmp();
  }

  std::unique_ptr<Node> parseCmp() {
    auto l = parseAdd();
    if (l && tok_.kind == Tok::Cmp) {
      CmpOp op = tok_.cmp;
      if (!next()) return nullptr;
      auto r = parseAdd();
      if (!r) return nullptr;
      if (l->type != r->type) return setError("a comparison of values of different types"), nullptr;
      auto n = binary(Op::Cmp, Type::Log, 1, std::move(l), std::move(r));
      n->cmp = op;
      return n;
    }
    return l;
  }

  std::unique_ptr<Node> parseAdd() {
    auto l = parseMul();
    while (l && (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus)) {
      bool plus = tok_.kind == Tok::Plus;
      if (!next()) return nullptr;
      auto r = parseMul();
      if (!r) return nullptr;
      if (l->type != r->type || l->type == Type::Log) return setError("+ and - need two texts or two numbers"), nullptr;
      if (l->type == Type::Char) {
        std::size_t w = l->width + r->width;
        l = binary(plus ? Op::Concat : Op::ConcatTrim, Type::Char, w, std::move(l), std::move(r));
      } else {
        l = binary(plus ? Op::Add : Op::Sub, Type::Num, 9, std::move(l), std::move(r));
      }
    }
    return l;
  }

  std::unique_ptr<Node> parseMul() {
    auto l = parseUnary();
    while (l && (tok_.kind == Tok::Star || tok_.kind == Tok::Slash)) {
      bool mul = tok_.kind == Tok::Star;
      if (!next()) return nullptr;
      auto r = parseUnary();
      if (!r) return nullptr;
      if (l->type != Type::Num || r->type != Type::Num) return setError("* and / need numbers"), nullptr;
      l = binary(mul ? Op::Mul : Op::Div, Type::Num, 9, std::move(l), std::move(r));
    }
    return l;
  }

  std::unique_ptr<Node> parseUnary() {
    if (tok_.kind == Tok::Minus) {
      if (!next()) return nullptr;
      auto a = parseUnary();
      if (!a) return nullptr;
      if (a->type != Type::Num) return setError("- needs a number"), nullptr;
      auto n = make(Op::Neg, Type::Num, 9);
      n->kids.push_back(std::move(a));
      return n;
    }
    if (tok_.kind == Tok::Plus) {
      if (!next()) return nullptr;
      return parseUnary();
    }
    return parsePrimary();
  }

  std::unique_ptr<Node> fieldNode(const std::string& name) {
    for (const FieldDef& f : fields_) {
      if (f.name != name) continue;
      std::unique_ptr<Node> n;
      switch (f.type) {
        case 'N':
        case 'F': n = make(Op::Field, Type::Num, 9); break;
        case 'L': n = make(Op::Field, Type::Log, 1); break;
        default: n = make(Op::Field, Type::Char, static_cast<std::size_t>(f.len)); break;
      }
      n->field = &f;
      return n;
    }
    setError("no field " + name);
    return nullptr;
  }

  bool parseArgs(std::vector<std::unique_ptr<Node>>& args) {
    if (!expect(Tok::LParen, "(")) return false;
    if (tok_.kind == Tok::RParen) return next();
    while (true) {
      auto a = parseOr();
      if (!a) return false;
      args.push_back(std::move(a));
      if (tok_.kind == Tok::Comma) {
        if (!next()) return false;
        continue;
      }
      return expect(Tok::RParen, ")");
    }
  }

  static bool ConstInt(const Node& n, int& out) {
    if (n.op != Op::NumConst || n.n < 0 || n.n > 255 || n.n != std::floor(n.n)) return false;
    out = static_cast<int>(n.n);
    return true;
  }

  std::unique_ptr<Node> function(const std::string& name) {
    std::vector<std::unique_ptr<Node>> args;
    if (!parseArgs(args)) return nullptr;
    auto need = [&](std::size_t lo, std::size_t hi) {
      if (args.size() < lo || args.size() > hi)
        return setError(name + "() takes " + std::to_string(lo) + (hi != lo ? " to " + std::to_string(hi) : "") +
                        " arguments");
      return true;
    };
    auto argType = [&](std::size_t i, Type t, const char* what) {
      if (args[i]->type != t) return setError(name + "() needs " + what);
      return true;
    };
    std::unique_ptr<Node> n;
    if (name == "DELETED") {
      if (!need(0, 0)) return nullptr;
      return make(Op::Deleted, Type::Log, 1);
    }
    if (name == "STR") {
      if (!need(1, 3) || !argType(0, Type::Num, "a number")) return nullptr;
      int w = 10, d = 0;
      if (args.size() > 1 && (!ConstInt(*args[1], w) || w < 1))
        return setError("STR() needs a constant width"), nullptr;
      if (args.size() > 2 && !ConstInt(*args[2], d)) return setError("STR() needs constant decimals"), nullptr;
      n = make(Op::Str, Type::Char, static_cast<std::size_t>(w));
      n->strWidth = w;
      n->strDec = d;
      n->kids.push_back(std::move(args[0]));
      return n;
    }
    if (name == "ASCEND" || name == "DESCEND") {
      if (!need(1, 1)) return nullptr;
      n = make(name == "ASCEND" ? Op::Ascend : Op::Descend, Type::Char, args[0]->keyLen());
      n->kids.push_back(std::move(args[0]));
      return n;
    }
    if (name == "UPPER" || name == "TRIM" || name == "RTRIM" || name == "LTRIM" || name == "ALLTRIM" ||
        name == "DTOS") {
      if (!need(1, 1) || !argType(0, Type::Char, "a text")) return nullptr;
      std::size_t w = args[0]->width;
      if (name == "DTOS") return std::move(args[0]);
      if (name == "ALLTRIM") {
        auto inner = make(Op::LTrim, Type::Char, w);
        inner->kids.push_back(std::move(args[0]));
        n = make(Op::RTrim, Type::Char, w);
        n->kids.push_back(std::move(inner));
        return n;
      }
      n = make(name == "UPPER" ? Op::Upper : (name == "LTRIM" ? Op::LTrim : Op::RTrim), Type::Char, w);
      n->kids.push_back(std::move(args[0]));
      return n;
    }
    if (name == "VAL") {
      if (!need(1, 1) || !argType(0, Type::Char, "a text")) return nullptr;
      n = make(Op::Val, Type::Num, 9);
      n->kids.push_back(std::move(args[0]));
      return n;
    }
    setError("unknown function " + name + "()");
    return nullptr;
  }

  std::unique_ptr<Node> parsePrimary() {
    switch (tok_.kind) {
      case Tok::Number: {
        bool blank = false;
        double v = ParseNumber(tok_.text.data(), tok_.text.size(), &blank);
        auto n = make(Op::NumConst, Type::Num, 9);
        n->n = v;
        if (!next()) return nullptr;
        return n;
      }
      case Tok::String: {
        auto n = make(Op::StrConst, Type::Char, tok_.text.size());
        n->s = tok_.text;
        if (!next()) return nullptr;
        return n;
      }
      case Tok::True:
      case Tok::False: {
        auto n = make(Op::LogConst, Type::Log, 1);
        n->b = tok_.kind == Tok::True;
        if (!next()) return nullptr;
        return n;
      }
      case Tok::LParen: {
        if (!next()) return nullptr;
        auto n = parseOr();
        if (!n || !expect(Tok::RParen, ")")) return nullptr;
        return n;
      }
      case Tok::Ident: {
        std::string name = tok_.text;
        if (!next()) return nullptr;
        if (tok_.kind == Tok::Arrow) {
          if (!next()) return nullptr;
          if (tok_.kind != Tok::Ident) return setError("expected a field name after ->"), nullptr;
          if (name != UpperAscii(alias_)) return setError("no table with the alias " + name), nullptr;
          name = tok_.text;
          if (!next()) return nullptr;
          return fieldNode(name);
        }
        if (tok_.kind == Tok::LParen) return function(name);
        return fieldNode(name);
      }
      case Tok::End: setError("the expression ends too early"); return nullptr;
      default: setError("unexpected token at position " + std::to_string(tok_.pos + 1)); return nullptr;
    }
  }

  const std::string& text_;
  const std::vector<FieldDef>& fields_;
  const std::string& alias_;
  std::size_t at_ = 0;
  Token tok_;
  std::string error_;
};

}  // namespace

void NumberKey(double value, bool blank, char* out) {
  if (blank) {
    std::memset(out, 0, 9);
    return;
  }
  if (value == 0.0) value = 0.0;  // one zero, not two
  std::uint64_t u;
  std::memcpy(&u, &value, sizeof u);
  if (u >> 63) u = ~u;
  else u |= 1ull << 63;
  out[0] = 1;
  for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<char>(u >> (56 - 8 * i));
}

Expr4::~Expr4() = default;

std::unique_ptr<Expr4> Expr4::compile(const std::string& text, const std::vector<FieldDef>& fields,
                                      const std::string& alias, std::string& error) {
  Parser p(text, fields, alias);
  auto root = p.parse(error);
  if (!root) return nullptr;
  std::unique_ptr<Expr4> e(new Expr4);
  e->text_ = text;
  e->root_ = std::move(root);
  return e;
}

Expr4::Type Expr4::type() const { return root_->type; }
std::size_t Expr4::keyLen() const { return root_->keyLen(); }

void Expr4::key(const char* rec, char* out) const {
  // The common tag on one text field needs no evaluation: its key is the field's bytes.
  if (root_->op == Op::Field && root_->type == Type::Char) {
    std::memcpy(out, rec + root_->field->offset, static_cast<std::size_t>(root_->field->len));
    return;
  }
  Value v;
  Eval(*root_, rec, v);
  KeyOf(*root_, v, out);
}

bool Expr4::isTrue(const char* rec) const {
  if (root_->type != Type::Log) return false;
  // Nearly every tag filter is ".NOT. DELETED()", met once per record when tags are built.
  if (root_->op == Op::Not && root_->kids[0]->op == Op::Deleted) return rec[0] != '*';
  Value v;
  Eval(*root_, rec, v);
  return v.b;
}

}  // namespace tw::tables
