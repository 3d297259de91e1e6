#pragma once
// Protection of the secrets a GNSS profile stores in the settings file (PINs and passwords):
// AES-256-GCM with a random 96-bit nonce per value, under a 32-byte key kept in a per-user file
// (mode 0600) in the user's configuration folder, made on first use. A key file that is not
// the user's alone (another owner, readable by others) is refused, and so is storing a secret
// when the user has no configuration folder. TW_SECRET_KEY_FILE names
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

// The key file in use (for the peer checks); empty when the user has no configuration folder
// (neither XDG_CONFIG_HOME nor HOME set): secrets are then not stored at all.
std::string SecretKeyPath();
// Why the key could not be used the last time (empty when it could): no folder of the user's
// own, a key file another user owns or that others may read, a file that cannot be made.
std::string SecretKeyProblem();
// The same as a kind, for what the surveyor is told to do about it.
enum class SecretKeyTrouble {
  None,
  NoFolder,      // no folder of the user's own for the key file
  OpenToOthers,  // other users may read or change the key file
  OtherOwner,    // another user owns the key file
  Unusable,      // the key file cannot be made, opened, examined or read, or is no plain file
  NoLibrary,     // the cipher's library (OpenSSL's libcrypto) cannot be loaded
};
SecretKeyTrouble SecretKeyTroubleKind();

}  // namespace gnssui
