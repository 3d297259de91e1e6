#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system/SeamInstalls.h"

namespace {

bool Missing(const std::string& name) {
  const std::vector<std::string> missing = tw::SeamsNotInstalled();
  return std::find(missing.begin(), missing.end(), name) != missing.end();
}

}  // namespace

// A declared seam is named until its install marks it, and again once null puts its default
// back; a mark that comes before the declaration counts; an undeclared mark is never named.
TEST(SeamInstalls, ADeclaredSeamIsNamedWhileItsDefaultIsInForce) {
  int answer = 0;
  tw::DeclareSeams({"test::First", "test::Second"});
  EXPECT_TRUE(Missing("test::First"));
  EXPECT_TRUE(Missing("test::Second"));
  tw::MarkSeam("test::First", &answer);
  EXPECT_FALSE(Missing("test::First"));
  EXPECT_TRUE(Missing("test::Second"));
  tw::MarkSeam("test::First", nullptr);
  EXPECT_TRUE(Missing("test::First"));

  tw::MarkSeam("test::Early", &answer);
  tw::DeclareSeams({"test::Early"});
  EXPECT_FALSE(Missing("test::Early"));
  tw::MarkSeam("test::Undeclared", nullptr);
  EXPECT_FALSE(Missing("test::Undeclared"));
}
