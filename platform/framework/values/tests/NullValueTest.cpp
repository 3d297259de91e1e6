#include "platform/framework/values/NullValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NullValue, DefinedOnlyStrictlyBetweenTheTwoSentinels) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    bool defined;
  } cases[] = {
      {kNullValue, false}, {-99999998.95, false}, {-99999998.8, true},   {-1e9, false},      {0.0, true},
      {-0.0, true},        {99999998.9, true},    {99999999.0, false},   {1e300, false},     {kInf, false},
      {-kInf, false},      {std::nan(""), false}, {500000.123456, true}, {-4000000.5, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDefinedValue(c.v), c.defined) << c.v;
  static_assert(!IsDefinedValue(kNullValue) && IsDefinedValue(0.0));
}
