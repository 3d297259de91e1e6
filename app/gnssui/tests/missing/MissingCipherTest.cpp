// The profile secrets built with a cipher library name that no system has: storing or reading
// a protected value fails with the reason, which names the library, and nothing ends the
// program; an empty or clear value needs no cipher.
#include <gtest/gtest.h>

#include <string>

#define TW_CRYPTO_LIBRARY "libtw-missing-crypto.so.3"
#include "app/gnssui/ProfileSecret.cpp"

namespace {

TEST(MissingCipherLibrary, SecretsSayTheCipherLibraryCannotBeLoaded) {
  std::string stored = "left";
  EXPECT_FALSE(gnssui::ProtectSecret("1234", stored));
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(gnssui::SecretKeyTroubleKind(), gnssui::SecretKeyTrouble::NoLibrary);
  EXPECT_EQ(gnssui::SecretKeyProblem(), "the cipher library libtw-missing-crypto.so.3 cannot be loaded");
  std::string plain = "left";
  EXPECT_EQ(gnssui::UnprotectSecret("tw1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", plain), gnssui::SecretRead::Failed);
  EXPECT_TRUE(plain.empty());
  EXPECT_EQ(gnssui::SecretKeyTroubleKind(), gnssui::SecretKeyTrouble::NoLibrary);
  // Nothing to protect, or an older file's clear value: no cipher is needed.
  EXPECT_TRUE(gnssui::ProtectSecret("", stored));
  EXPECT_EQ(gnssui::UnprotectSecret("", plain), gnssui::SecretRead::Empty);
  EXPECT_EQ(gnssui::UnprotectSecret("clear", plain), gnssui::SecretRead::Plain);
  EXPECT_EQ(plain, "clear");
}

}  // namespace
