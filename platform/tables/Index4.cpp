#include "platform/tables/Index4.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/tables/TableImpl.h"

using tw::tables::Expr4;
using tw::tables::IndexImpl;
using tw::tables::TableImpl;
using tw::tables::Tag;

namespace {

// The tag file: a few lines of text, one block per tag.
//
//   TWTAGS 1
//   TAG NAME_TAG
//   EXPR NAME
//   FILTER .NOT. DELETED()
//   UNIQUE 20
//   ORDER ASCENDING
//   END
constexpr const char* kMagic = "TWTAGS 1";
constexpr std::size_t kMaxTagFile = 64 * 1024;
constexpr std::size_t kMaxTags = 47;

std::string IndexPath(TableImpl& t, const char* name) {
  std::string path = name ? name : t.file().path();
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (!name || dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
    path += ".tix";
  }
  return path;
}

// Longer than dBASE's ten characters: the tables' own tags (SEGMENT_TAG) need eleven.
bool ValidTagName(const std::string& n) {
  if (n.empty() || n.size() > 32) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool ValidUnique(int u) { return u == 0 || u == r4unique || u == r4uniqueContinue || u == e4unique; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Compiles a tag's expression and filter against the table; false with the reason.
bool Compile(TableImpl& t, Tag& tag, std::string& error) {
  tag.expr = Expr4::compile(tag.exprText, t.fields(), t.alias(), error);
  if (!tag.expr) return false;
  if (!tag.filterText.empty()) {
    tag.filter = Expr4::compile(tag.filterText, t.fields(), t.alias(), error);
    if (!tag.filter) return false;
    if (tag.filter->type() != Expr4::Type::Log) {
      error = "filter \"" + tag.filterText + "\" is not a condition";
      return false;
    }
  }
  tag.keys.reset(tag.expr->keyLen(), tag.descending);
  return true;
}

bool ReadTagFile(const std::string& path, TableImpl& t, std::vector<std::unique_ptr<Tag>>& tags, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxTagFile) break;
  }
  ::close(fd);
  if (n < 0 || text.size() > kMaxTagFile) {
    error = path + ": cannot read the tag file";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  if (!std::getline(in, line)) return fail("empty tag file");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kMagic) return fail("not a tag file");
  std::unique_ptr<Tag> cur;
  bool uniqueGiven = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t sp = line.find(' ');
    std::string word = line.substr(0, sp);
    std::string value = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (word == "TAG") {
      if (cur) return fail("tag " + cur->name + " has no END");
      cur = std::make_unique<Tag>();
      cur->name = Upper(value);
      if (!ValidTagName(cur->name)) return fail("tag name \"" + value + "\" is not valid");
      uniqueGiven = false;
      continue;
    }
    if (!cur) return fail("\"" + word + "\" outside a tag");
    if (word == "EXPR") {
      cur->exprText = value;
    } else if (word == "FILTER") {
      cur->filterText = value;
    } else if (word == "UNIQUE") {
      char* end = nullptr;
      long u = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || !ValidUnique(static_cast<int>(u)))
        return fail("uniqueness \"" + value + "\" is not valid");
      cur->unique = static_cast<int>(u);
      uniqueGiven = true;
    } else if (word == "ORDER") {
      if (value == "ASCENDING") cur->descending = false;
      else if (value == "DESCENDING") cur->descending = true;
      else return fail("order \"" + value + "\" is not valid");
    } else if (word == "END") {
      if (cur->exprText.empty()) return fail("tag " + cur->name + " has no expression");
      if (!uniqueGiven) cur->unique = 0;
      std::string why;
      if (!Compile(t, *cur, why)) return fail("tag " + cur->name + ": " + why);
      for (const auto& other : tags)
        if (other->name == cur->name) return fail("tag " + cur->name + " is given twice");
      tags.push_back(std::move(cur));
      if (tags.size() > kMaxTags) return fail("too many tags");
    } else {
      return fail("unknown line \"" + word + "\"");
    }
  }
  if (cur) return fail("tag " + cur->name + " has no END");
  if (tags.empty()) return fail("no tags");
  return true;
}

bool WriteTagFile(const std::string& path, const std::vector<std::unique_ptr<Tag>>& tags, std::string& error) {
  std::string text =
      std::string(kMagic) + "\n# Tag definitions of the table beside this file; keys are rebuilt from the table.\n";
  for (const auto& tag : tags) {
    text += "TAG " + tag->name + "\n";
    text += "EXPR " + tag->exprText + "\n";
    if (!tag->filterText.empty()) text += "FILTER " + tag->filterText + "\n";
    text += "UNIQUE " + std::to_string(tag->unique) + "\n";
    text += std::string("ORDER ") + (tag->descending ? "DESCENDING" : "ASCENDING") + "\n";
    text += "END\n";
  }
  // Written beside and renamed over, so a crash never leaves half a tag file.
  std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int Index4::open(Data4& data, const char* name) {
  t_.reset();
  i_.reset();
  if (!data.isValid()) return e4parm;
  auto t = data.impl();
  std::string path = IndexPath(*t, name);
  for (auto& index : t->indexes())
    if (index->path == path) {
      t_ = t;
      i_ = index;
      t->code().errorReset();
      return 0;
    }
  auto index = std::make_shared<IndexImpl>();
  index->path = path;
  std::string why;
  if (!ReadTagFile(path, *t, index->tags, why)) return t->error(e4index, why);
  for (auto& tag : index->tags) {
    if (t->findTag(tag->name)) return t->error(e4index, path + ": tag " + tag->name + " is already open");
    tag->index = index.get();
  }
  t->indexes().push_back(index);
  t_ = t;
  i_ = index;
  t->code().errorReset();
  return 0;
}

int Index4::create(Data4& data, const char* name, const TAG4INFO* info) {
  t_.reset();
  i_.reset();
  if (!data.isValid() || !info) return e4parm;
  auto t = data.impl();
  std::string path = IndexPath(*t, name);
  auto index = std::make_shared<IndexImpl>();
  index->path = path;
  for (const TAG4INFO* ti = info; ti->name; ++ti) {
    auto tag = std::make_unique<Tag>();
    tag->name = Upper(ti->name);
    tag->exprText = ti->expression ? ti->expression : "";
    tag->filterText = ti->filter ? ti->filter : "";
    tag->unique = ti->unique;
    tag->descending = ti->descending != 0;
    tag->index = index.get();
    std::string why;
    if (!ValidTagName(tag->name)) why = "tag name \"" + tag->name + "\" is not valid";
    else if (!ValidUnique(tag->unique))
      why = "tag " + tag->name + ": uniqueness " + std::to_string(tag->unique) + " is not valid";
    else if (!Compile(*t, *tag, why)) why = "tag " + tag->name + ": " + why;
    for (const auto& other : index->tags)
      if (why.empty() && other->name == tag->name) why = "tag " + tag->name + " is given twice";
    if (why.empty() && index->tags.size() >= kMaxTags) why = "too many tags";
    if (!why.empty()) return t->error(e4expr, path + ": " + why);
    index->tags.push_back(std::move(tag));
  }
  if (index->tags.empty()) return t->error(e4parm, path + ": an index needs at least one tag");
  // A tag of the same name in another open index would make names ambiguous.
  for (auto& tag : index->tags) {
    Tag* other = t->findTag(tag->name);
    if (other && other->index->path != path) return t->error(e4index, path + ": tag " + tag->name + " is already open");
  }
  std::string why;
  if (!WriteTagFile(path, index->tags, why)) return t->error(e4create, why);
  for (auto& old : t->indexes())
    if (old->path == path) {
      t->removeIndex(old.get());
      break;
    }
  t->indexes().push_back(index);
  t_ = t;
  i_ = index;
  t->code().errorReset();
  return 0;
}

int Index4::close() {
  if (t_ && i_ && i_->open) t_->removeIndex(i_.get());
  i_.reset();
  t_.reset();
  return 0;
}

bool Index4::isValid() const { return t_ && i_ && i_->open && t_->isOpen(); }

int Index4::reindex() { return isValid() ? t_->reindex() : e4parm; }

int Tag4::init(Data4& data, const char* name) {
  i_.reset();
  tag_ = nullptr;
  if (!data.isValid() || !name) return e4parm;
  auto t = data.impl();
  Tag* tag = t->findTag(name);
  if (!tag) {
    if (t->code().errTagName) t->error(e4tagName, std::string("no tag ") + name + " in " + t->alias());
    return e4tagName;
  }
  for (auto& index : t->indexes())
    if (index.get() == tag->index) i_ = index;
  tag_ = tag;
  return 0;
}

bool Tag4::isValid() const { return i_ && i_->open && tag_; }
Tag* Tag4::impl() const { return isValid() ? tag_ : nullptr; }
const char* Tag4::alias() const { return isValid() ? tag_->name.c_str() : ""; }
const char* Tag4::expr() const { return isValid() ? tag_->exprText.c_str() : ""; }
const char* Tag4::filter() const { return isValid() ? tag_->filterText.c_str() : ""; }
int Tag4::descending() const { return isValid() && tag_->descending; }
int Tag4::unique() const { return isValid() ? tag_->unique : 0; }
int Tag4::unique(int value) {
  if (!isValid() || !ValidUnique(value)) return e4parm;
  // Only the behaviour of an already unique tag changes: uniqueness is part of its definition.
  if (tag_->unique != 0 && value != 0) tag_->unique = value;
  return 0;
}
