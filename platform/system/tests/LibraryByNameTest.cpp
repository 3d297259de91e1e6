#include <gtest/gtest.h>

#include <string>

#include "platform/system/LibraryByName.h"

namespace {

// A library that is there: loaded once, its functions found, a name it lacks answered with
// nothing.
TEST(LibraryByName, LoadsOnceAndFindsItsFunctions) {
  tw::LibraryByName library("libm.so.6", "mathematics");
  std::string why = "untouched";
  EXPECT_TRUE(library.Load(&why));
  EXPECT_EQ(why, "untouched");
  auto* cosine = reinterpret_cast<double (*)(double)>(library.Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.Symbol("no_such_function_here"), nullptr);
  EXPECT_TRUE(library.Load());
}

// A missing library is a sentence for the user naming it, every time it is asked for; its
// functions are nothing, and nothing ends the program.
TEST(LibraryByName, AMissingLibraryIsToldAndNeverLoaded) {
  tw::LibraryByName library("libtw-no-such-library.so.9", "picture (TIFF)");
  std::string why;
  EXPECT_FALSE(library.Load(&why));
  EXPECT_EQ(why.rfind("The picture (TIFF) library libtw-no-such-library.so.9 cannot be loaded", 0), 0u) << why;
  std::string again;
  EXPECT_FALSE(library.Load(&again));
  EXPECT_EQ(again, why);
  EXPECT_EQ(library.Symbol("TIFFOpen"), nullptr);
}

// A forwarding function without its library ends the program with the reason (a broken
// installation: every feature asks Load() first).
TEST(LibraryByNameDeathTest, AForwarderWithoutItsLibraryEndsWithTheReason) {
  EXPECT_DEATH(
      {
        tw::LibraryByName library("libtw-no-such-library.so.9", "sound (ALSA)");
        library.Required("snd_pcm_open");
      },
      "libtw-no-such-library.so.9 cannot be loaded");
}

}  // namespace
