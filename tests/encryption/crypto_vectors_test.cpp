// Known answers computed once with Python's hashlib and the `cryptography` package (AESGCM),
// independent of OpenSSL's use here.
#include <gtest/gtest.h>

#include "encryption/crypto.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/recovery_codes.hpp"
#include "support/base64.hpp"
#include "support/hex.hpp"

namespace vellacorde::encryption {
namespace {

// Passphrase "Tr0ub4dor&3 ünïcode" (UTF-8), salt = the bytes 0, 1, ..., 31.
constexpr const char *kPassphrase = "Tr0ub4dor&3 \xc3\xbcn\xc3\xaf"
                                    "code";
constexpr const char *kSalt = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// hashlib.pbkdf2_hmac('sha256', passphrase, salt, 100000, 32)
constexpr const char *kHash100k = "752F63KjAoSf1a8o5Ic/5sWRGsvFNfxWjCybuFcRAoQ=";
// hashlib.pbkdf2_hmac('sha256', passphrase, salt, 1000, 32).hex()
constexpr const char *kKey1k = "310bff8630e66755769432cf12db79173e58429571972b77575cb0ee1810e1de";
// AESGCM(key).encrypt(nonce 00..0b, plain, None), Base64 of nonce | ciphertext | tag.
constexpr const char *kNonceHex = "000102030405060708090a0b";
struct SealedVector {
  const char *plain;
  const char *stored;
};
constexpr SealedVector kSealed[] = {
    {"jane@example.com", "AAECAwQFBgcICQoLuhrjiZxbzKr25JZ4T9umk2SdYAMyNtd834PdLiH/hww="},
    {"", "AAECAwQFBgcICQoLqfbcv7wV2jwfLrQL2Kg4ZA=="},
    {"Stra\xc3\x9f"
     "e 5, Z\xc3\xbcrich",
     "AAECAwQFBgcICQoLgw//jR+h0euuuNpHogS7l/RizeqFIk31+BiISq8LAx72EQ=="},
};
// Made with a random nonce by the same implementation: plain "555-0100".
constexpr const char *kRandomNonceValue = "o8XgYbWsMmzo7/U3/1pNMx9QvB2JwCQ0nXM4aLo4AENtYlJT";
// hashlib.sha256(b"ABCDEFGHJKLM").hexdigest()
constexpr const char *kCodeHash =
    "3f63d25fcb898ecfd6c2e2322bfdb11f44fe17dd0dc359e70b7246224bb223e9";

TEST(KnownAnswers, Pbkdf2VerifierAndDataKey) {
  auto salt = base64::decode(kSalt);
  ASSERT_TRUE(salt);
  auto hash = pbkdf2_sha256(kPassphrase, *salt, kVerifierIterations);
  ASSERT_TRUE(hash);
  EXPECT_EQ(base64::encode(std::string_view(reinterpret_cast<const char *>(hash->bytes.data()),
                                            hash->bytes.size())),
            kHash100k);
  EXPECT_EQ(derive_data_key(kPassphrase, kSalt)->to_hex(), kKey1k);

  EXPECT_TRUE(verify_passphrase(kPassphrase, kSalt, kHash100k));
  EXPECT_FALSE(verify_passphrase("Tr0ub4dor&3 unicode", kSalt, kHash100k));

  // A verifier written by the independent implementation unlocks and yields the same key.
  Session session;
  init_from_settings(session, std::string(kSalt) + ":" + kHash100k, true);
  ASSERT_TRUE(unlock_app(session, kPassphrase));
  EXPECT_EQ(held_data_key(session)->to_hex(), kKey1k);
}

TEST(KnownAnswers, AesGcmSealsAndOpensLikeTheIndependentImplementation) {
  auto key = DataKey::from_hex(kKey1k);
  ASSERT_TRUE(key);
  auto nonce = hex::decode(kNonceHex);
  for (const auto &v : kSealed) {
    auto sealed = aes_gcm_seal(*key, *nonce, v.plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(base64::encode(*sealed), v.stored) << v.plain;
    EXPECT_EQ(decrypt_with_key(*DataKey::from_hex(kKey1k), v.stored), v.plain);
  }
  EXPECT_EQ(decrypt_with_key(*DataKey::from_hex(kKey1k), kRandomNonceValue), "555-0100");
}

TEST(KnownAnswers, RecoveryCodeHash) {
  EXPECT_EQ(hash_recovery_code("abcd-efgh-jklm"), kCodeHash);
  EXPECT_EQ(sha256_hex("ABCDEFGHJKLM"), kCodeHash);
}

} // namespace
} // namespace vellacorde::encryption
