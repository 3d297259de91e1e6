#include "platform/system/SeamInstalls.h"

#include <map>
#include <mutex>

namespace tw {

namespace {

struct Seam {
  bool declared = false;
  bool installed = false;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Seam> seams;
};

// Made on first use (declarations run during static initialisation, in any order) and kept to the
// end: an install taken back in a static destructor still finds it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

bool DeclareSeams(std::initializer_list<const char*> names) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const char* name : names) r.seams[name].declared = true;
  return true;
}

bool MarkSeam(const char* name, const void* answer) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.seams[name].installed = answer != nullptr;
}

std::vector<std::string> SeamsNotInstalled() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> missing;
  for (const auto& [name, seam] : r.seams)
    if (seam.declared && !seam.installed) missing.push_back(name);
  return missing;
}

std::vector<std::string> DeclaredSeams() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> declared;
  for (const auto& [name, seam] : r.seams)
    if (seam.declared) declared.push_back(name);
  return declared;
}

}  // namespace tw
