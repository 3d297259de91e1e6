/*
 * Encrypts secrets into text for storage and reads them back, using AES-256-GCM from OpenSSL and a
 * key file in the user's configuration folder. ProtectSecret joins nonce, ciphertext and tag in
 * one block, encodes it as Base64 and puts "tw1:" in front; UnprotectSecret reverses this and
 * returns text without that prefix unchanged. Both load the library first and then call LoadKey,
 * which makes the key file if there is none. Trouble with the library or the key file is recorded
 * under keyLock for SecretKeyProblem and SecretKeyTroubleKind.
 */
#include "app/gnssui/ProfileSecret.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/system/LibraryByName.h"

#ifndef TW_CRYPTO_LIBRARY
#define TW_CRYPTO_LIBRARY "libcrypto.so"
#endif

namespace {
// OpenSSL's libcrypto, loaded when a secret is first protected or read: the program's start
// has no use for it.
TW_LIBRARY_BY_NAME(CryptoLibrary, TW_CRYPTO_LIBRARY, "cipher (OpenSSL)")
}  // namespace

// The code below calls these under OpenSSL's own names, but only once CipherLoaded has succeeded;
// ProtectSecret and UnprotectSecret keep that order.
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, RAND_bytes, (unsigned char* buf, int num), (buf, num))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), void, OPENSSL_cleanse, (void* ptr, size_t len), (ptr, len))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n),
                      (t, f, n))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n),
                      (t, f, n))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * c, int type, int arg, void* ptr),
                      (c, type, arg, ptr))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), const EVP_CIPHER*, EVP_aes_256_gcm, (void), ())
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_EncryptInit_ex,
                      (EVP_CIPHER_CTX * c, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv),
                      (c, cipher, impl, key, iv))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_EncryptUpdate,
                      (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
                      (c, out, outl, in, inl))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * c, unsigned char* out, int* outl),
                      (c, out, outl))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_DecryptInit_ex,
                      (EVP_CIPHER_CTX * c, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv),
                      (c, cipher, impl, key, iv))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_DecryptUpdate,
                      (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
                      (c, out, outl, in, inl))
TW_FORWARD_TO_LIBRARY(CryptoLibrary(), int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * c, unsigned char* out, int* outl),
                      (c, out, outl))

namespace gnssui {
namespace {

constexpr char kPrefix[] = "tw1:";
// The length of kPrefix without its closing zero; the two must change together.
constexpr size_t kPrefixLen = 4;
// These lengths fix the stored layout, so changing one makes existing values unreadable. A secret
// of 10 bytes gives 12 + 10 + 16 = 38 bytes, which is 52 characters in Base64 and 56 with the
// prefix.
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
constexpr int kKeyLen = 32;

std::mutex keyLock;

bool MakeFolders(const std::string& path) {
  // Makes each parent folder in turn and accepts those that exist. The search starts at 1 to skip
  // the root's slash, and what follows the last slash is the file name, which is not made.
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    const std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool ReadAll(int fd, unsigned char* out, size_t n) {
  size_t got = 0;
  // One read may return fewer bytes than asked for, so it goes on until n have come; a file that
  // ends earlier fails.
  while (got < n) {
    const ssize_t r = read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

std::string lastProblem;  // guarded by keyLock
SecretKeyTrouble lastTrouble = SecretKeyTrouble::None;

// Returns false so that a caller can record and return in one statement. The caller must already
// hold keyLock, since this function writes both values without taking it.
bool Refuse(const std::string& why, SecretKeyTrouble kind = SecretKeyTrouble::Unusable) {
  lastProblem = why;
  lastTrouble = kind;
  return false;
}

// The key file is this user's alone: a regular file it owns that nobody else may read or
// write. A key another user made (or could read) protects nothing.
bool TrustedKeyFile(int fd, const std::string& path) {
  struct stat st {};
  // Examines the open descriptor, not the path, so the file checked is the one read afterwards
  // even if the path is replaced in between.
  if (fstat(fd, &st) != 0) return Refuse("the key file " + path + " cannot be examined");
  if (!S_ISREG(st.st_mode)) return Refuse("the key file " + path + " is not a plain file");
  if (st.st_uid != geteuid())
    return Refuse("the key file " + path + " belongs to another user", SecretKeyTrouble::OtherOwner);
  // 077 covers the rights of group and others: mode 0600 leaves 0 and passes, 0640 leaves 040 and
  // is refused.
  if ((st.st_mode & 077) != 0)
    return Refuse("the key file " + path + " can be read or changed by other users", SecretKeyTrouble::OpenToOthers);
  return true;
}

// Reads the key, making the file with a fresh key when there is none.
bool LoadKey(unsigned char key[kKeyLen]) {
  // Held through the whole load, so two threads of this program cannot both be making the key
  // file.
  std::lock_guard<std::mutex> guard(keyLock);
  lastProblem.clear();
  lastTrouble = SecretKeyTrouble::None;
  const std::string path = SecretKeyPath();
  if (path.empty())
    return Refuse("neither HOME nor XDG_CONFIG_HOME names a folder of this user's for the key file",
                  SecretKeyTrouble::NoFolder);
  // With O_NOFOLLOW a symbolic link at this path fails with an error other than ENOENT, so it is
  // refused below and no new key is made.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Only a missing file leads to a new key. Any other failure must not, because secrets stored
  // under the existing key could not be read with a new one.
  if (fd < 0 && errno == ENOENT) {
    if (!MakeFolders(path)) return Refuse("the folder of the key file " + path + " cannot be made");
    unsigned char fresh[kKeyLen];
    if (RAND_bytes(fresh, kKeyLen) != 1) return Refuse("no random key could be made");
    // The key is written under a temporary name and linked to its real path only when complete, so
    // no reader finds half a key there.
    const std::string temp = path + ".new";
    unlink(temp.c_str());  // a file left by a crash, or put there by someone else
    // O_EXCL makes the open fail if the name has appeared again since the unlink; mode 0600 is
    // what TrustedKeyFile accepts later.
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
      OPENSSL_cleanse(fresh, sizeof fresh);
      return Refuse("the key file " + path + " cannot be made");
    }
    const bool written = write(out, fresh, kKeyLen) == kKeyLen && fsync(out) == 0;
    OPENSSL_cleanse(fresh, sizeof fresh);
    close(out);
    // A key made at the same moment by another process wins; ours is dropped.
    if (!written || link(temp.c_str(), path.c_str()) != 0) {
      // link, unlike rename, fails when the path already exists, which is how the other process's
      // key survives. If it failed for another reason, the open below reports it.
      unlink(temp.c_str());
      if (!written) return Refuse("the key file " + path + " cannot be written");
    } else {
      unlink(temp.c_str());
    }
    // The key is read back from the file rather than taken from memory, so both processes end up
    // with the same key and a new file passes the same checks as an old one.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) return Refuse("the key file " + path + " cannot be opened");
  if (!TrustedKeyFile(fd, path)) {
    close(fd);
    return false;
  }
  // Fewer than 32 bytes are refused; anything after them is not read.
  const bool ok = ReadAll(fd, key, kKeyLen);
  close(fd);
  return ok || Refuse("the key file " + path + " is too short");
}

std::string Base64(const std::vector<unsigned char>& data) {
  // Four characters for every three bytes begun, plus one for the zero that EVP_EncodeBlock
  // appends: 38 bytes need 52 + 1. The resize below drops the zero.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Unbase64(const std::string& text, std::vector<unsigned char>& out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  out.assign(3 * text.size() / 4 + 1, 0);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as data, so each closing '=' takes one byte off: "QQ==" reports
  // 3 and leaves 1.
  size_t len = static_cast<size_t>(n);
  if (text.size() >= 1 && text[text.size() - 1] == '=') --len;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
  out.resize(len);
  return true;
}

// The cipher's library, or the reason it cannot be loaded as the last problem.
bool CipherLoaded() {
  if (CryptoLibrary().Load()) return true;
  // Taken only to record the failure, and released on return, as LoadKey takes the same lock
  // itself.
  std::lock_guard<std::mutex> guard(keyLock);
  return Refuse(std::string("the cipher library ") + CryptoLibrary().Soname() + " cannot be loaded",
                SecretKeyTrouble::NoLibrary);
}

// Frees the context on every way out of the function. The pointer is null if it could not be made,
// so users test it first.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::string SecretKeyPath() {
  // This variable is used as it stands, before the other two, which count only when they hold an
  // absolute path. With HOME as /home/u the result is /home/u/.config/tarnwell/secret.key.
  if (const char* env = std::getenv("TW_SECRET_KEY_FILE"); env && *env) return env;
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') folder = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') folder = std::string(home) + "/.config";
  // No folder of the user's own: a shared one (the temporary folder) would hand the key to
  // anybody on the machine, so there is none.
  else return std::string();
  return folder + "/tarnwell/secret.key";
}

std::string SecretKeyProblem() {
  std::lock_guard<std::mutex> guard(keyLock);
  // Empty after a successful key load, even if the decryption then fails, because only library and
  // key trouble is recorded.
  return lastProblem;
}

SecretKeyTrouble SecretKeyTroubleKind() {
  std::lock_guard<std::mutex> guard(keyLock);
  return lastTrouble;
}

bool ProtectSecret(const std::string& plain, std::string& stored) {
  stored.clear();
  // An empty secret is stored as empty text and needs neither library nor key; UnprotectSecret
  // reports it as Empty.
  if (plain.empty()) return true;
  if (!CipherLoaded()) return false;
  unsigned char key[kKeyLen];
  if (!LoadKey(key)) return false;
  std::vector<unsigned char> blob(kNonceLen + plain.size() + kTagLen);
  // GCM must not use a nonce twice with the same key, so each call draws a new one; equal secrets
  // therefore give different texts.
  if (RAND_bytes(blob.data(), kNonceLen) != 1) return false;
  CipherCtx c;
  int len = 0;
  // The cipher is chosen first without key or nonce, since the nonce length has to be set before
  // the nonce is handed over.
  bool ok =
      c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key, blob.data()) == 1 &&
      EVP_EncryptUpdate(c.ctx, blob.data() + kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1;
  int tail = 0;
  // The tag exists only after the final step. GCM's ciphertext is as long as the plain text, so
  // the tag starts right behind it.
  ok = ok && EVP_EncryptFinal_ex(c.ctx, blob.data() + kNonceLen + len, &tail) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, blob.data() + kNonceLen + plain.size()) == 1;
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) return false;
  stored = kPrefix + Base64(blob);
  return true;
}

SecretRead UnprotectSecret(const std::string& stored, std::string& plain) {
  plain.clear();
  if (stored.empty()) return SecretRead::Empty;
  if (stored.compare(0, kPrefixLen, kPrefix) != 0) {
    plain = stored;
    return SecretRead::Plain;
  }
  if (!CipherLoaded()) return SecretRead::Failed;
  std::vector<unsigned char> blob;
  // At least 28 bytes are needed, or the unsigned subtraction for n below would wrap round to a
  // huge size.
  if (!Unbase64(stored.substr(kPrefixLen), blob) || blob.size() < kNonceLen + kTagLen) return SecretRead::Failed;
  unsigned char key[kKeyLen];
  if (!LoadKey(key)) return SecretRead::Failed;
  const size_t n = blob.size() - kNonceLen - kTagLen;
  std::string out(n, '\0');
  CipherCtx c;
  int len = 0, tail = 0;
  // The final step compares the tag, so a wrong key or a changed byte fails there, after the
  // output has already been filled.
  const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
                  EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key, blob.data()) == 1 &&
                  EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, blob.data() + kNonceLen,
                                    static_cast<int>(n)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, blob.data() + kNonceLen + n) == 1 &&
                  EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail) == 1;
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) {
    // These bytes did not pass the tag check, so they are wiped and plain stays empty.
    OPENSSL_cleanse(out.data(), out.size());
    return SecretRead::Failed;
  }
  plain = std::move(out);
  return SecretRead::Decrypted;
}

}  // namespace gnssui
