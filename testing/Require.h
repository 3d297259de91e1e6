#pragma once
// What a test needs from the machine: a peer's program, a Python module, a file of the shared
// data. Where it is missing the test is skipped on a developer's machine, and fails in CI
// (CI=true), naming what is missing, so a package left out of scripts/packages.txt cannot pass
// unseen. A skip that has nothing to do with the machine (a case this build leaves out by
// design) stays a plain GTEST_SKIP.
//
//   TW_REQUIRE_TOOL("xmllint", "libxml2-utils");          // a program on PATH, its package
//   TW_REQUIRE_PYTHON("dbusmock", "python3-dbusmock");    // a module of /usr/bin/python3
//   TW_REQUIRE(std::filesystem::exists(f), "the shared data's " + f.string());
//
// Each returns from the test body, a fixture's SetUp or a void helper the test calls, as
// GTEST_SKIP and GTEST_FAIL do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tw::testing {

// True when the tests run in continuous integration: CI set to "true" (or "1", "yes").
inline bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  std::string v(ci);
  for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return v == "true" || v == "1" || v == "yes";
}

// Whether the shell finds the program on PATH.
inline bool HaveCommand(const std::string& program) {
  return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

// Whether the system's Python 3 (/usr/bin/python3, where Debian installs the python3-* packages)
// imports the module.
inline bool HavePythonModule(const std::string& module) {
  return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

inline std::string MissingInCi(const std::string& what) {
  return what +
         " is missing: in CI (CI=true) a test fails where it needs what the machine lacks "
         "(scripts/packages.txt lists the packages the tests need)";
}

inline std::string MissingHere(const std::string& what) { return what + " is missing: test skipped"; }

}  // namespace tw::testing

// Skips the test (fails it in CI) unless the condition holds; `what` names what is missing.
#define TW_REQUIRE(condition, what)                                  \
  switch (0)                                                         \
  case 0:                                                            \
  default:                                                           \
    if (condition) {                                                 \
    } else if (::tw::testing::InContinuousIntegration())             \
      GTEST_FAIL() << ::tw::testing::MissingInCi(std::string(what)); \
    else GTEST_SKIP() << ::tw::testing::MissingHere(std::string(what))

// A program on PATH and the Debian package that installs it.
#define TW_REQUIRE_TOOL(program, package) \
  TW_REQUIRE(::tw::testing::HaveCommand(program), std::string(program) + " (Debian package " + (package) + ")")

// A module of the system's Python 3 and the Debian package that installs it.
#define TW_REQUIRE_PYTHON(module, package)            \
  TW_REQUIRE(::tw::testing::HavePythonModule(module), \
             std::string("Python's ") + (module) + " module (Debian package " + (package) + ")")
