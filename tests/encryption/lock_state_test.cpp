// The in-memory lock state: verifier, held key, passphrase rules and failure counting.
#include <gtest/gtest.h>

#include <chrono>

#include "encryption/data_key_wrap.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "support/base64.hpp"
#include "support/time.hpp"
#include "support_files/older_form.hpp"

namespace vellacorde::encryption {
namespace {

// Drives a Session through setting a passphrase, unlocking, locking and failed attempts, and
// checks the state it is left in. Two conditions are kept apart: is_app_locked tells whether the
// app is locked, is_unlocked whether a data key is held, and locking changes the first without
// dropping the second. Setting a passphrase returns the text to store and also loads it into the
// session, so unlocking works directly afterwards. Lockout times come from a replaceable clock,
// which the fixture pins and then restores.
constexpr const char *kGood = "correct horse 7";

class LockState : public ::testing::Test {
protected:
  // A new process's state: locked, no verifier, no key, no failures.
  Session session;
  // The clock is set outside the fixture object, so a pinned time would otherwise leak into later
  // tests.
  void TearDown() override { timeutil::set_clock_for_tests({}); }
  void pin_clock(std::int64_t unix_seconds) {
    // The lambda captures the seconds by value because it is called after pin_clock has returned.
    timeutil::set_clock_for_tests(
        [unix_seconds] { return timeutil::Clock::time_point(std::chrono::seconds(unix_seconds)); });
  }
};

TEST_F(LockState, PassphraseRulesInOrder) {
  struct Case {
    const char *passphrase;
    const char *error; // nullptr: accepted
  };
  // Length is counted in bytes and checked first, then the digit, then the symbol, and the first
  // broken rule gives the message. Four two-byte letters thus pass the length rule and fail on the
  // digit. Only ASCII digits count as numbers, yet a full-width 1 or ½ does not count as a symbol
  // either. A space does.
  const Case cases[] = {
      {"abc123!", "Passphrase must be at least 8 characters"}, // 7 bytes, also breaks nothing else
      {"abcdefg", "Passphrase must be at least 8 characters"}, // 7 bytes, no digit or symbol
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "Passphrase must include at least one number"}, // 4 x 2 bytes
      {"abcdefgh", "Passphrase must include at least one number"},
      {"abcdefg\xef\xbc\x91", "Passphrase must include at least one number"}, // full-width 1
      {"abcdefg1", "Passphrase must include at least one symbol (!@#$%^&*...)"},
      {"abcdef1\xef\xbc\x91", "Passphrase must include at least one symbol (!@#$%^&*...)"},
      {"\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3"
       "1",
       "Passphrase must include at least one symbol (!@#$%^&*...)"},
      {"abcdef1\xc2\xbd",
       "Passphrase must include at least one symbol (!@#$%^&*...)"}, // ½ is numeric
      {"abcdefg1 ", nullptr},
      {"abcdefg1!", nullptr},
      {"abcdefg1\xe2\x82\xac", nullptr}, // euro sign
  };
  for (const auto &c : cases) {
    auto result = validate_passphrase_format(c.passphrase);
    if (c.error == nullptr) {
      EXPECT_TRUE(result) << c.passphrase;
    } else {
      // Must stop the test here, since error() may only be read from a failed result.
      ASSERT_FALSE(result) << c.passphrase;
      EXPECT_EQ(result.error(), c.error) << c.passphrase;
    }
  }
}

// Each set-up wraps a new random key under a salt of its own; the wrap checks the passphrase.
TEST_F(LockState, EachPassphraseWrapsANewRandomKey) {
  auto first = set_app_passphrase(session, kGood);
  auto second = set_app_passphrase(session, kGood);
  ASSERT_TRUE(first && second);
  auto a = read_stored_wrap(*first);
  auto b = read_stored_wrap(*second);
  ASSERT_TRUE(a && b);
  // Same passphrase, different salts, so nothing in the stored text shows that the two passphrases
  // are equal.
  EXPECT_NE(a->wrapped.salt, b->wrapped.salt);
  EXPECT_EQ(a->wrapped.iterations, 600'000u);
  auto key_a = key_of_passphrase(*first, kGood);
  auto key_b = key_of_passphrase(*second, kGood);
  ASSERT_TRUE(key_a && key_b);
  // Compares the unwrapped keys themselves, as differing salts alone would not prove that the data
  // keys differ.
  EXPECT_NE(*key_a, *key_b);
  EXPECT_FALSE(key_of_passphrase(*first, "correct horse 8"));
  // Setting a passphrase does not unlock the session; that takes a separate unlock_app call.
  EXPECT_TRUE(is_app_locked(session));
}

TEST_F(LockState, UnlockHoldsTheDerivedKeyAndLockKeepsIt) {
  EXPECT_FALSE(unlock_app(session, kGood)); // no verifier loaded
  auto verifier = set_app_passphrase(session, kGood);
  ASSERT_TRUE(verifier);
  EXPECT_FALSE(unlock_app(session, "correct horse 8"));
  // A wrong passphrase must leave no key behind, not merely report failure.
  EXPECT_FALSE(is_unlocked(session));
  ASSERT_TRUE(unlock_app(session, kGood));
  EXPECT_FALSE(is_app_locked(session));
  ASSERT_TRUE(held_data_key(session));
  EXPECT_EQ(*held_data_key(session), key_of_passphrase(*verifier, kGood));

  lock_app(session);
  EXPECT_TRUE(is_app_locked(session));
  // Encryption goes on while the app is locked because the key stays in the session.
  auto sealed = encrypt_with_stored_key(session, "still works");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(decrypt_with_stored_key(session, *sealed), "still works");

  // Reloading the settings keeps the held key.
  init_from_settings(session, *verifier, true);
  EXPECT_TRUE(is_unlocked(session));
}

TEST_F(LockState, MalformedVerifiersNeverVerify) {
  auto verifier = testing::older_form(kGood).verifier;
  const std::string salt = *get_salt_from_hash(verifier);
  // The offsets rely on a 44-character Base64 salt with the colon at index 44. The four texts are:
  // no colon at all, a second colon at the end, an extra colon in front, and a salt that is not
  // Base64.
  for (const std::string &bad :
       {salt + verifier.substr(45), verifier + ":", ":" + verifier, "!!!!" + verifier.substr(44)}) {
    init_from_settings(session, bad, true);
    EXPECT_FALSE(unlock_app(session, kGood)) << bad;
    EXPECT_FALSE(check_passphrase(session, kGood)) << bad;
  }
  EXPECT_EQ(get_salt_from_hash("no colon"), std::nullopt);
  // An empty salt is still returned as a salt; only a missing or a second colon gives nullopt.
  EXPECT_EQ(get_salt_from_hash(":hash"), "");
  EXPECT_EQ(get_salt_from_hash("a:b:c"), std::nullopt);
  EXPECT_EQ(derive_data_key(kGood, "not base64"), std::nullopt);
}

TEST_F(LockState, DataKeyDependsOnSalt) {
  auto a = *generate_salt();
  auto b = *generate_salt();
  // Checked first because two failed derivations would both be nullopt and compare equal on the
  // next line.
  ASSERT_TRUE(derive_data_key(kGood, a));
  EXPECT_EQ(derive_data_key(kGood, a), derive_data_key(kGood, a));
  EXPECT_NE(derive_data_key(kGood, a), derive_data_key(kGood, b));
}

TEST_F(LockState, FailedAttemptsLockOutFromTheThird) {
  pin_clock(1'000'000);
  // Starts unlocked so that the lock seen after the third failure can only come from the counting.
  force_unlock(session);
  auto first = record_failed_attempt(session);
  auto second = record_failed_attempt(session);
  EXPECT_EQ(first.count, 1u);
  EXPECT_FALSE(first.lockout_until);
  EXPECT_EQ(second.count, 2u);
  EXPECT_FALSE(second.lockout_until);
  EXPECT_FALSE(is_app_locked(session));
  auto third = record_failed_attempt(session);
  EXPECT_EQ(third.count, 3u);
  // The lockout ends 300 seconds after the failure: 1,000,000 + 300.
  EXPECT_EQ(third.lockout_until, 1'000'300u);
  EXPECT_TRUE(is_app_locked(session));
  // Ten seconds on, a further failure counts the 300 seconds from its own time, giving 1,000,310,
  // so the lockout is extended.
  pin_clock(1'000'010);
  auto fourth = record_failed_attempt(session);
  EXPECT_EQ(fourth.count, 4u);
  EXPECT_EQ(fourth.lockout_until, 1'000'310u);

  reset_failed_attempts(session);
  EXPECT_EQ(record_failed_attempt(session).count, 1u);
  // Sets the counter to the largest 32-bit value directly. A wrap to 0 would bring the count back
  // below three, where no lockout applies.
  restore_failed_attempts(session, 4'294'967'295u);
  EXPECT_EQ(record_failed_attempt(session).count, 4'294'967'295u); // saturates, never wraps to 0
}

TEST_F(LockState, OnlyRealKeysAreRead) {
  EXPECT_FALSE(DataKey::from_hex(""));
  EXPECT_FALSE(DataKey::from_hex(std::string(63, 'a')));
  EXPECT_FALSE(DataKey::from_hex(std::string(64, 'g')));
  // Upper-case digits are read, but to_hex writes lower case, so key texts should be compared
  // after a round trip.
  auto key = DataKey::from_hex(std::string(64, 'A'));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->to_hex(), std::string(64, 'a'));
}

} // namespace
} // namespace vellacorde::encryption
