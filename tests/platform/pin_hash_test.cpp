// PIN hashes: the stored text form, verification, and the key derivation
// against a published PBKDF2-HMAC-SHA256 vector (the Windows build checks the
// same vector, so hashes written on one system verify on the other).
#include "platform/pin_hash.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace qintara {
namespace {

TEST(PinHash, DerivationMatchesPublishedVector) {
  std::string salt = "salt";
  auto key = platform::pbkdf2Sha256("passwd", std::vector<uint8_t>(salt.begin(), salt.end()), 1, 64);
  std::string hex;
  for (uint8_t b : key) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  EXPECT_EQ(hex,
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(PinHash, StoredFormVerifiesOnlyTheRightPin) {
  platform::SystemRandom random;
  std::string stored = hashPin("5068", random);
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_NE(stored.size(), 4u);
  EXPECT_TRUE(verifyPin("5068", stored));
  EXPECT_FALSE(verifyPin("5069", stored));
  EXPECT_NE(hashPin("5068", random), stored);  // salted
  for (const char* broken : {"", "5068", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$10$zz$00", "md5$1$00$00",
                             "pbkdf2-sha256$10$00$00$00", "pbkdf2-sha256$100001$00$00"})
    EXPECT_FALSE(verifyPin("5068", broken)) << broken;
}

TEST(PinHash, PlainPinsAreExactlyFourDigits) {
  struct Case {
    const char* text;
    bool plain;
  } cases[] = {{"0000", true}, {"5068", true}, {"506", false}, {"50681", false}, {"50a8", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(isPlainPin(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace qintara
