#include "platform/tables/Code4.h"

#include <strings.h>

#include <algorithm>

#include "platform/tables/Data4.h"
#include "platform/tables/TableImpl.h"

Code4::Code4() = default;

Code4::~Code4() { closeAll(); }

int Code4::closeAll() {
  int result = 0;
  // close() detaches each table from the list, so work on a copy.
  auto open = open_;
  for (auto& t : open) {
    int rc = t->close();
    if (rc && !result) result = rc;
  }
  open_.clear();
  return result;
}

int Code4::initUndo() { return closeAll(); }

Data4 Code4::data(const char* alias) {
  if (!alias) return Data4();
  for (auto& t : open_)
    if (strcasecmp(t->alias().c_str(), alias) == 0) return Data4(t);
  return Data4();
}

int Code4::error(int code, const std::string& text) {
  errorCode = code;
  errorText_ = text;
  return code;
}

void Code4::attach(const std::shared_ptr<tw::tables::TableImpl>& table) { open_.push_back(table); }

void Code4::detach(const tw::tables::TableImpl* table) {
  open_.erase(std::remove_if(open_.begin(), open_.end(), [&](const auto& t) { return t.get() == table; }), open_.end());
}

std::shared_ptr<tw::tables::TableImpl> Code4::findOpen(const std::string& realPath) const {
  for (auto& t : open_)
    if (t->realPath() == realPath) return t;
  return nullptr;
}
