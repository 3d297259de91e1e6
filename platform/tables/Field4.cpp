#include "platform/tables/Field4.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/tables/NumberText.h"
#include "platform/tables/TableImpl.h"

using tw::tables::FieldDef;

int Field4::init(Data4& data, const char* name) {
  t_.reset();
  index_ = -1;
  if (!data.isValid() || !name) return e4parm;
  auto t = data.impl();
  const auto& fields = t->fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (strcasecmp(fields[i].name.c_str(), name) == 0) {
      t_ = t;
      index_ = static_cast<int>(i);
      return 0;
    }
  }
  if (t->code().errFieldName) t->error(e4fieldName, std::string("no field ") + name + " in " + t->alias());
  return e4fieldName;
}

int Field4::init(Data4& data, int number) {
  t_.reset();
  index_ = -1;
  if (!data.isValid()) return e4parm;
  auto t = data.impl();
  if (number < 1 || number > static_cast<int>(t->fields().size())) {
    if (t->code().errFieldName)
      t->error(e4fieldName, "no field number " + std::to_string(number) + " in " + t->alias());
    return e4fieldName;
  }
  t_ = t;
  index_ = number - 1;
  return 0;
}

bool Field4::isValid() const {
  return t_ && t_->isOpen() && index_ >= 0 && index_ < static_cast<int>(t_->fields().size());
}

namespace {
const FieldDef* Def(const std::shared_ptr<tw::tables::TableImpl>& t, int i) {
  return &t->fields()[static_cast<std::size_t>(i)];
}
}  // namespace

const char* Field4::name() const { return isValid() ? Def(t_, index_)->name.c_str() : ""; }
int Field4::type() const { return isValid() ? Def(t_, index_)->type : 0; }
int Field4::decimals() const { return isValid() ? Def(t_, index_)->dec : 0; }
Data4 Field4::data() const { return isValid() ? Data4(t_) : Data4(); }

const char* Field4::ptr() const { return isValid() ? t_->record() + Def(t_, index_)->offset : nullptr; }
std::size_t Field4::len() const { return isValid() ? static_cast<std::size_t>(Def(t_, index_)->len) : 0; }

namespace {

std::string Describe(const FieldDef& f) {
  std::string d = "field " + f.name + " (" + std::string(1, f.type) + " " + std::to_string(f.len);
  if (f.dec > 0) d += "." + std::to_string(f.dec);
  return d + ")";
}

std::string ValueText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Writes text into the field bytes, marking the record changed only when a byte differs.
void Put(tw::tables::TableImpl& t, const FieldDef& f, const std::string& text) {
  char* p = t.record() + f.offset;
  if (std::memcmp(p, text.data(), static_cast<std::size_t>(f.len)) == 0) return;
  std::memcpy(p, text.data(), static_cast<std::size_t>(f.len));
  t.markChanged();
}

}  // namespace

int Field4::assign(const char* text) { return assign(text, text ? std::strlen(text) : 0); }

int Field4::assign(const char* text, std::size_t n) {
  if (!isValid()) return e4parm;
  const FieldDef& f = *Def(t_, index_);
  if (!text) n = 0;
  const std::size_t width = static_cast<std::size_t>(f.len);
  std::string value(width, ' ');
  int rc = 0;
  if (f.type == 'N' || f.type == 'F') {
    // Numbers stand right-aligned whatever the caller's padding, as other readers expect.
    std::size_t first = 0, last = n;
    while (first < last && text[first] == ' ') ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\0')) --last;
    std::size_t k = last - first;
    if (k > width) {
      value.assign(width, '*');
      rc = e4parm;
      t_->setUnfit(index_, Describe(f) + " cannot hold the number \"" + std::string(text + first, k) + "\"");
    } else {
      t_->setUnfit(index_, std::string());
      std::memcpy(value.data() + (width - k), text + first, k);
    }
  } else {
    t_->setUnfit(index_, std::string());
    std::size_t k = n;
    for (std::size_t i = 0; i < n; ++i)
      if (text[i] == '\0') {
        k = i;
        break;
      }
    if (k > width) {
      k = width;
      rc = e4parm;
    }
    if (k) std::memcpy(value.data(), text, k);
    // Text is kept in Windows-1252: the five bytes it leaves undefined, which readers of the
    // code page refuse or read differently, are stored as '?', as a character the code page
    // cannot hold is.
    if (f.type == 'C')
      for (std::size_t i = 0; i < k; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) value[i] = '?';
      }
  }
  Put(*t_, f, value);
  return rc;
}

int Field4::assignDouble(double v) {
  if (!isValid()) return e4parm;
  const FieldDef& f = *Def(t_, index_);
  std::string text;
  // A value that is not finite, or whose whole part is wider than the field, cannot be
  // stored: the field shows asterisks and the record is refused until it gets a value.
  const bool ok = tw::tables::FormatNumber(v, f.len, f.dec, text);
  int rc = ok ? 0 : e4parm;
  if (f.type == 'N' || f.type == 'F') Put(*t_, f, text);
  else rc = assign(text.c_str()) ? e4parm : rc;
  t_->setUnfit(index_, ok ? std::string() : Describe(f) + " cannot hold " + ValueText(v));
  return rc;
}

int Field4::assignLong(long v) {
  if (!isValid()) return e4parm;
  const FieldDef& f = *Def(t_, index_);
  std::string text;
  bool ok = tw::tables::FormatNumber(static_cast<double>(v), f.len, (f.type == 'N' || f.type == 'F') ? f.dec : 0, text);
  if (f.type == 'N' || f.type == 'F') {
    Put(*t_, f, text);
    t_->setUnfit(index_, ok ? std::string() : Describe(f) + " cannot hold " + std::to_string(v));
    return ok ? 0 : e4parm;
  }
  return assign(std::to_string(v).c_str());
}

void Field4::assignLogical(bool v) {
  if (!isValid()) return;
  const FieldDef& f = *Def(t_, index_);
  std::string text(static_cast<std::size_t>(f.len), ' ');
  text[0] = v ? 'T' : 'F';
  Put(*t_, f, text);
  t_->setUnfit(index_, std::string());
}

double Field4::getDouble() const {
  if (!isValid()) return 0.0;
  return tw::tables::ParseNumber(ptr(), len());
}

long Field4::getLong() const {
  double v = getDouble();
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<long>(v);
}

bool Field4::getLogical() const {
  if (!isValid()) return false;
  char c = ptr()[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

bool Field4::isBlank() const {
  if (!isValid()) return true;
  const char* p = ptr();
  for (std::size_t i = 0; i < len(); ++i)
    if (p[i] != ' ') return false;
  return true;
}
