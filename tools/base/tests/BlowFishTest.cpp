#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testing/Require.h"
#include "tools/base/BlowFish.h"
#include "tools/base/IniSettings.h"
#include "tools/base/RawLineCipher.h"

#ifdef TW_HAVE_OPENSSL
#include <openssl/blowfish.h>
#endif

namespace {

std::vector<unsigned char> Hex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Eric Young's Blowfish ECB test vectors: key, plain text, cipher text.
const char* const kEcbVectors[][3] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same set's keys of growing length (first n bytes of one key) on one plain text.
const std::string kSetKeyKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
const struct {
  int length;
  const char* cipher;
} kSetKeyVectors[] = {{1, "F9AD597C49DB005E"}, {8, "E87A244E2CC85E82"}, {15, "79D9373A714CA34F"}};

// The set's chaining test: a 16-byte key, an initial chain block and 29 bytes of text (its
// terminating zero included), zero-filled to whole blocks for CBC.
const std::string kChainKey = "0123456789ABCDEFF0E1D2C3B4A59687";
const SBlock kChainIv(0xFEDCBA98u, 0x76543210u);
const char kChainText[] = "7654321 Now is the time for ";

CBlowFish Make(const std::vector<unsigned char>& key, const SBlock& chain = SBlock()) {
  return CBlowFish(key.data(), key.size(), chain);
}

}  // namespace

TEST(BlowFish, PublishedEcbVectorsEncipherInPlaceAndDecipherBack) {
  for (const auto& v : kEcbVectors) {
    SCOPED_TRACE(v[0]);
    CBlowFish bf = Make(Hex(v[0]));
    std::vector<unsigned char> block = Hex(v[1]);
    bf.Encrypt(block.data(), block.size(), CBlowFish::ECB);
    EXPECT_EQ(ToHex(block.data(), block.size()), v[2]);
    bf.Decrypt(block.data(), block.size(), CBlowFish::ECB);
    EXPECT_EQ(ToHex(block.data(), block.size()), v[1]);
  }
}

TEST(BlowFish, KeysOfEveryLengthFollowThePublishedScheduleAndLongKeysAreCutTo56Bytes) {
  const std::vector<unsigned char> all = Hex(kSetKeyKey);
  for (const auto& v : kSetKeyVectors) {
    SCOPED_TRACE(v.length);
    CBlowFish bf(all.data(), static_cast<std::size_t>(v.length));
    std::vector<unsigned char> block = Hex("FEDCBA9876543210");
    bf.Encrypt(block.data(), block.size());
    EXPECT_EQ(ToHex(block.data(), block.size()), v.cipher);
  }
  std::vector<unsigned char> longKey(70);
  for (std::size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<unsigned char>(i * 7 + 1);
  unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CBlowFish(longKey.data(), 70).Encrypt(a, 8);
  CBlowFish(longKey.data(), 56).Encrypt(b, 8);
  EXPECT_EQ(0, std::memcmp(a, b, 8));
}

TEST(BlowFish, CbcAndCfbGiveThePublishedChainingResults) {
  std::vector<unsigned char> text(32, 0);
  std::memcpy(text.data(), kChainText, sizeof kChainText);  // 29 bytes with the zero
  CBlowFish bf = Make(Hex(kChainKey), kChainIv);

  std::vector<unsigned char> cbc = text;
  bf.Encrypt(cbc.data(), cbc.size(), CBlowFish::CBC);
  EXPECT_EQ(ToHex(cbc.data(), cbc.size()), "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
  bf.Decrypt(cbc.data(), cbc.size(), CBlowFish::CBC);
  EXPECT_EQ(cbc, text);

  // 64-bit feedback over the whole blocks of the 29 bytes; the last 5 bytes stay as they are.
  std::vector<unsigned char> cfb(text.begin(), text.begin() + 29);
  bf.Encrypt(cfb.data(), cfb.size(), CBlowFish::CFB);
  EXPECT_EQ(ToHex(cfb.data(), 24), "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200");
  EXPECT_EQ(0, std::memcmp(cfb.data() + 24, text.data() + 24, 5));
  bf.Decrypt(cfb.data(), cfb.size(), CBlowFish::CFB);
  EXPECT_EQ(0, std::memcmp(cfb.data(), text.data(), 29));
}

TEST(BlowFish, EveryCallStartsFromTheSameChainBlock) {
  CBlowFish bf = Make(Hex(kChainKey), kChainIv);
  unsigned char first[16] = "same plain text";
  unsigned char second[16] = "same plain text";
  bf.Encrypt(first, 16, CBlowFish::CBC);
  bf.Encrypt(second, 16, CBlowFish::CBC);
  EXPECT_EQ(0, std::memcmp(first, second, 16));

  // Into another buffer: only whole blocks are written.
  unsigned char in[13] = "thirteen byt";
  unsigned char out[13];
  std::memset(out, 0xAA, sizeof out);
  bf.Encrypt(in, out, 13, CBlowFish::ECB);
  for (int i = 8; i < 13; ++i) EXPECT_EQ(out[i], 0xAA);
}

TEST(BlowFish, MatchesOpenSslOnTheSameKeyAndData) {
#ifndef TW_HAVE_OPENSSL
  TW_REQUIRE(false, "OpenSSL's development files (Debian package libssl-dev) when the tests were configured");
#else
  // Low-level calls that OpenSSL 3 marks as deprecated; they are the peer under test here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  std::vector<unsigned char> key(23);
  std::vector<unsigned char> data(8 * 9);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 16);
  };
  for (auto& k : key) k = next();
  for (auto& d : data) d = next();
  const SBlock iv(0x01234567u, 0x89ABCDEFu);
  unsigned char ivBytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

  BF_KEY ssl;
  BF_set_key(&ssl, static_cast<int>(key.size()), key.data());
  CBlowFish ours(key.data(), key.size(), iv);

  std::vector<unsigned char> mine(data.size());
  std::vector<unsigned char> theirs(data.size());

  ours.Encrypt(data.data(), mine.data(), data.size(), CBlowFish::ECB);
  for (std::size_t i = 0; i < data.size(); i += 8) BF_ecb_encrypt(data.data() + i, theirs.data() + i, &ssl, BF_ENCRYPT);
  EXPECT_EQ(mine, theirs) << "ECB";

  unsigned char chain[8];
  std::memcpy(chain, ivBytes, 8);
  ours.Encrypt(data.data(), mine.data(), data.size(), CBlowFish::CBC);
  BF_cbc_encrypt(data.data(), theirs.data(), static_cast<long>(data.size()), &ssl, chain, BF_ENCRYPT);
  EXPECT_EQ(mine, theirs) << "CBC";

  std::memcpy(chain, ivBytes, 8);
  int num = 0;
  ours.Encrypt(data.data(), mine.data(), data.size(), CBlowFish::CFB);
  BF_cfb64_encrypt(data.data(), theirs.data(), static_cast<long>(data.size()), &ssl, chain, &num, BF_ENCRYPT);
  EXPECT_EQ(mine, theirs) << "CFB";

  // OpenSSL deciphers a line we store in the raw file's enciphered form.
  rawcipher_setKey(CString(L"peer key"));
  const std::string stored = rawcipher_encryptLine(CString(L"SS,OP1,FP2,AR90.00000,ZE90.00000,SD12.345"));
  rawcipher_setKey(CString());
  BF_KEY lineKey;
  BF_set_key(&lineKey, 8, reinterpret_cast<const unsigned char*>("peer key"));
  std::string plain(stored.size(), '\0');
  for (std::size_t i = 0; i < stored.size(); i += 8)
    BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(stored.data()) + i,
                   reinterpret_cast<unsigned char*>(&plain[i]), &lineKey, BF_DECRYPT);
  EXPECT_EQ(plain, "SS,OP1,FP2,AR90.00000,ZE90.00000,SD12.345~~~~~~~");
#pragma GCC diagnostic pop
#endif
}

TEST(BlowFish, PadFillsToWholeBlocksAndPadRemoveTakesOnlyThePadding) {
  unsigned char five[16] = "abcde";
  EXPECT_EQ(CBlowFish::Pad(five, 5), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(five), 8), "abcde~~~");
  EXPECT_EQ(CBlowFish::PadRemove(five, 8), 5);

  unsigned char eight[24] = "abcdefgh";
  EXPECT_EQ(CBlowFish::Pad(eight, 8), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(eight)), "abcdefgh");

  unsigned char two[8] = {'a', 'b', '~', '~', '~', 0};
  EXPECT_EQ(CBlowFish::PadRemove(two, 5), 2);
  unsigned char tildes[8] = {'~', '~', '~', '~', 0};
  EXPECT_EQ(CBlowFish::PadRemove(tildes, 4), 0);
}

TEST(BlowFish, StoredLinesComeBackWholeEvenWhenTheyEndInTilde) {
  rawcipher_setKey(CString());
  for (const wchar_t* text : {L"", L"a", L"abcdefgh", L"ab~", L"~", L"~~~~~~~~~", L"1234567~", L"SS,PN1,DCfence~",
                              L"caf\u00e9 \u00e0 l'est"}) {
    SCOPED_TRACE(CString(text).ToUtf8());
    const std::string cipher = rawcipher_encryptLine(CString(text));
    EXPECT_EQ(cipher.size() % 8, 0u);
    EXPECT_GT(cipher.size(), 0u);
    EXPECT_EQ(rawcipher_decryptLine(cipher), CString(text));

    // A reader that strips every trailing tilde, as earlier versions did, reads it too.
    std::vector<unsigned char> plain(cipher.begin(), cipher.end());
    plain.push_back(0);
    rawcipher_cipher().Decrypt(plain.data(), cipher.size(), CBlowFish::ECB);
    int n = static_cast<int>(cipher.size());
    while (n > 0 && plain[n - 1] == '~') plain[--n] = 0;
    std::vector<wchar_t> wide(static_cast<std::size_t>(n) + 1);
    CBlowFish::Convert1(plain.data(), wide.data(), n);
    EXPECT_EQ(CString(wide.data()), CString(text));
  }
}

TEST(BlowFish, ConvertWidensBytesUnsignedAndNarrowsToTheLowByte) {
  const unsigned char bytes[] = {0xE9, 'A', 0};
  wchar_t wide[3];
  CBlowFish::Convert1(bytes, wide, 2);
  EXPECT_EQ(wide[0], 0x00E9);
  EXPECT_EQ(wide[2], 0);
  unsigned char back[3];
  CBlowFish::Convert2(wide, back, 2);
  EXPECT_EQ(0, std::memcmp(back, bytes, 3));
}

TEST(BlowFish, RawFileKeyIsASettingWithADefault) {
  rawcipher_setKey(CString());
  const std::string withDefault = rawcipher_encryptLine(CString(L"JB,NMjob1"));

  config_freeAll();
  config_setItemValue(RAWCIPHER_SETTINGS_GROUP, RAWCIPHER_SETTINGS_ITEM, L"site key 7");
  rawcipher_loadKeySetting();
  const std::string withSetting = rawcipher_encryptLine(CString(L"JB,NMjob1"));
  EXPECT_NE(withSetting, withDefault);
  EXPECT_EQ(rawcipher_decryptLine(withSetting), CString(L"JB,NMjob1"));

  // A settings file without the item goes back to the default key.
  config_freeAll();
  rawcipher_loadKeySetting();
  EXPECT_EQ(rawcipher_encryptLine(CString(L"JB,NMjob1")), withDefault);
}
