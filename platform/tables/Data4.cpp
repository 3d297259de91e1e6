#include "platform/tables/Data4.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/tables/Index4.h"
#include "platform/tables/TableImpl.h"

using tw::tables::FieldDef;
using tw::tables::TableImpl;

namespace {

std::string WithExtension(const char* name) {
  std::string path = name ? name : "";
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".dbf";
  return path;
}

std::string RealPathOf(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

bool ValidFieldName(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  if (!((n[0] >= 'A' && n[0] <= 'Z') || n[0] == '_')) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A field list as the file will hold it, or a description of what is wrong with it.
bool MakeFields(const FIELD4INFO* info, std::vector<FieldDef>& out, std::string& error) {
  for (const FIELD4INFO* f = info; f && f->name; ++f) {
    FieldDef d;
    d.name = f->name;
    for (char& c : d.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    d.type = static_cast<char>(f->type);
    d.len = f->len;
    d.dec = f->dec;
    if (!ValidFieldName(d.name)) {
      error = "field name \"" + d.name + "\" is not valid";
      return false;
    }
    for (const FieldDef& e : out)
      if (e.name == d.name) {
        error = "field " + d.name + " is given twice";
        return false;
      }
    bool ok = false;
    switch (d.type) {
      case 'C': ok = d.len >= 1 && d.len <= 254 && d.dec == 0; break;
      case 'N':
      case 'F': ok = d.len >= 1 && d.len <= 20 && (d.dec == 0 || d.dec <= d.len - 2); break;
      case 'L': ok = d.len == 1 && d.dec == 0; break;
      case 'D': ok = d.len == 8 && d.dec == 0; break;
      default: ok = false;
    }
    if (!ok) {
      error = "field " + d.name + " has a type, width or decimals the table cannot hold";
      return false;
    }
    out.push_back(std::move(d));
  }
  if (out.empty()) {
    error = "a table needs at least one field";
    return false;
  }
  return true;
}

}  // namespace

int Data4::open(Code4& code, const char* name) {
  t_.reset();
  code.errorReset();
  std::string path = WithExtension(name);
  if (code.findOpen(RealPathOf(path))) { return code.error(e4instance, path + ": the table is already open"); }
  auto t = std::make_shared<TableImpl>(code);
  if (int rc = t->open(path)) return rc;
  code.attach(t);
  t_ = t;
  if (code.autoOpen) {
    // The tag file is optional: a table from another program has none.
    Index4 index;
    index.open(*this, nullptr);
  }
  code.errorReset();
  return 0;
}

int Data4::create(Code4& code, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  t_.reset();
  code.errorReset();
  std::string path = WithExtension(name);
  std::vector<FieldDef> defs;
  std::string why;
  if (!MakeFields(fields, defs, why)) return code.errCreate ? code.error(e4fieldType, path + ": " + why) : e4fieldType;
  if (code.findOpen(RealPathOf(path))) return code.error(e4instance, path + ": the table is already open");
  auto t = std::make_shared<TableImpl>(code);
  if (int rc = t->create(path, defs)) return rc;
  code.attach(t);
  t_ = t;
  if (tags && tags->name) {
    Index4 index;
    if (int rc = index.create(*this, nullptr, tags)) {
      // Leave nothing half made: the table without its tags is of no use to the caller.
      t->close();
      ::unlink(path.c_str());
      t_.reset();
      return rc;
    }
  }
  return 0;
}

int Data4::close() {
  if (!t_) return 0;
  int rc = t_->close();
  return rc;
}

bool Data4::isValid() const { return t_ && t_->isOpen(); }

const char* Data4::alias() const { return isValid() ? t_->alias().c_str() : ""; }
void Data4::alias(const char* name) {
  if (isValid() && name) t_->setAlias(name);
}
const char* Data4::fileName() const { return isValid() ? t_->file().path().c_str() : ""; }

int Data4::top() { return isValid() ? t_->top() : e4parm; }
int Data4::bottom() { return isValid() ? t_->bottom() : e4parm; }
int Data4::skip(long n) { return isValid() ? t_->skip(n) : e4parm; }
int Data4::go(long recNo) { return isValid() ? t_->go(recNo) : e4parm; }
int Data4::eof() const { return isValid() ? t_->eof() : 1; }
int Data4::bof() const { return isValid() ? t_->bof() : 1; }
long Data4::recNo() const { return isValid() ? t_->recNo() : 0; }
long Data4::recCount() const { return isValid() ? t_->recCount() : 0; }
long Data4::headerRecCount() const { return isValid() ? t_->headerRecCount() : 0; }
long Data4::orderCount() { return isValid() ? t_->orderCount() : e4parm; }
int Data4::scanOrder(const std::function<bool(long)>& visit) { return isValid() ? t_->scanOrder(visit) : e4parm; }

int Data4::seek(const char* key) { return seek(key, key ? static_cast<int>(std::strlen(key)) : 0); }
int Data4::seek(const char* key, int len) {
  if (!isValid() || !key || len < 0) return e4parm;
  return t_->seek(key, static_cast<std::size_t>(len));
}
int Data4::seek(double value) {
  char key[9];
  tw::tables::NumberKey(value, false, key);
  return seek(key, 9);
}
int Data4::seekNext(const char* key) { return seekNext(key, key ? static_cast<int>(std::strlen(key)) : 0); }
int Data4::seekNext(const char* key, int len) {
  if (!isValid() || !key || len < 0) return e4parm;
  return t_->seekNext(key, static_cast<std::size_t>(len));
}

int Data4::appendStart() { return isValid() ? t_->appendStart() : e4parm; }
int Data4::append() { return isValid() ? t_->append() : e4parm; }

void Data4::blank() {
  if (!isValid()) return;
  char* rec = t_->record();
  std::memset(rec + 1, ' ', static_cast<std::size_t>(t_->file().recordLength() - 1));
  t_->clearUnfit();
  t_->markChanged();
}
void Data4::deleteRec() {
  if (!isValid() || t_->record()[0] == '*') return;
  t_->record()[0] = '*';
  t_->markChanged();
}
void Data4::recall() {
  if (!isValid() || t_->record()[0] != '*') return;
  t_->record()[0] = ' ';
  t_->markChanged();
}
int Data4::deleted() const { return isValid() && t_->record()[0] == '*'; }
int Data4::changed() const { return isValid() && t_->changed(); }

int Data4::flush() { return isValid() ? t_->flush() : e4parm; }
int Data4::flushRecord() { return isValid() ? t_->flushRecord() : e4parm; }
int Data4::refreshRecord() { return isValid() ? t_->refresh() : e4parm; }
int Data4::reindex() { return isValid() ? t_->reindex() : e4parm; }
int Data4::lockAll() { return isValid() ? t_->lock() : e4parm; }
int Data4::unlock() {
  if (!isValid()) return e4parm;
  t_->unlock();
  return 0;
}

void Data4::select(const Tag4& tag) {
  if (!isValid()) return;
  t_->select(tag.isValid() ? tag.impl() : nullptr);
}
int Data4::select(const char* tagName) {
  if (!isValid()) return e4parm;
  if (!tagName) {
    t_->select(nullptr);
    return 0;
  }
  tw::tables::Tag* tag = t_->findTag(tagName);
  if (!tag) return t_->code().errTagName ? t_->error(e4tagName, std::string("no tag ") + tagName) : r4noTag;
  t_->select(tag);
  return 0;
}
void Data4::select() {
  if (isValid()) t_->select(nullptr);
}

Tag4 Data4::tagSelected() const {
  if (!isValid() || !t_->selected()) return Tag4();
  for (auto& index : t_->indexes())
    if (index.get() == t_->selected()->index) return Tag4(index, t_->selected());
  return Tag4();
}

Index4 Data4::index(const char* name) const {
  if (!isValid()) return Index4();
  for (auto& index : t_->indexes()) {
    std::string base = index->path.substr(index->path.find_last_of('/') + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    if (!name || strcasecmp(base.c_str(), name) == 0) return Index4(t_, index);
  }
  return Index4();
}

int Data4::numFields() const { return isValid() ? static_cast<int>(t_->fields().size()) : 0; }
