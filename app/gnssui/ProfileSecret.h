#pragma once
// Protection of the secrets a GNSS profile stores in the settings file (PINs and passwords):
// AES-256-GCM with a random 96-bit nonce per value, under a 32-byte key kept in a per-user file
// (mode 0600) in the user's configuration folder, made on first use. TW_SECRET_KEY_FILE names
// another key file (tests). A protected value is stored as "tw1:" and the base64 of nonce,
// ciphertext and tag.
//
// Nothing here writes a secret, plain or protected, to a trace or a message.

#include <string>

namespace gnssui {

// The stored form of plain (bytes); empty plain gives empty. False when the key cannot be made
// or read (stored is then empty).
bool ProtectSecret(const std::string& plain, std::string& stored);

enum class SecretRead {
  Empty,      // nothing stored
  Plain,      // an older file's clear value: taken as it is, protected at the next save
  Decrypted,  // a protected value
  Failed,     // a protected value that does not decrypt (other key, damaged): plain is empty
};
SecretRead UnprotectSecret(const std::string& stored, std::string& plain);

// The key file in use (for the peer checks).
std::string SecretKeyPath();

}  // namespace gnssui
