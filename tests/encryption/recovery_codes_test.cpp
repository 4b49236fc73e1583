// Recovery code generation and the normalised hash.
#include <gtest/gtest.h>

#include <set>

#include "encryption/crypto.hpp"
#include "encryption/recovery_codes.hpp"

namespace vellacorde::encryption {
namespace {

// Pins the shape of generated recovery codes and the form in which a code is hashed. A code has
// three groups of four characters joined by hyphens, 14 in all, and carries the hash that
// hash_recovery_code gives for its text. Typed variants must then reach that same hash.
TEST(RecoveryCodes, EightWellFormedCodesWithTheirHashes) {
  auto codes = generate_recovery_codes();
  ASSERT_TRUE(codes);
  ASSERT_EQ(codes->size(), 8u);
  std::set<std::string> distinct;
  for (const auto &c : *codes) {
    ASSERT_EQ(c.code.size(), 14u) << c.code;
    EXPECT_EQ(c.code[4], '-');
    EXPECT_EQ(c.code[9], '-');
    for (std::size_t i = 0; i < c.code.size(); ++i) {
      if (i != 4 && i != 9) {
        EXPECT_NE(RECOVERY_CODE_ALPHABET.find(c.code[i]), std::string_view::npos) << c.code;
      }
    }
    EXPECT_EQ(c.hash, hash_recovery_code(c.code));
    EXPECT_EQ(c.hash.size(), 64u);
    distinct.insert(c.code);
  }
  EXPECT_EQ(distinct.size(), 8u);
}

TEST(RecoveryCodes, TypedFormsThatHashAlike) {
  const std::string canonical = hash_recovery_code("ABCD-EFGH-JKLM");
  EXPECT_EQ(canonical, sha256_hex("ABCDEFGHJKLM"));
  for (const char *typed :
       {"abcd-efgh-jklm", "  ABCD-EFGH-JKLM\t\n", "ABCDEFGHJKLM", "A-BCDEF-GHJKLM-",
        "\xe3\x80\x80"
        "abcdefghjklm"
        "\xc2\xa0"}) { // ideographic and no-break spaces
    EXPECT_EQ(hash_recovery_code(typed), canonical) << typed;
  }
  // Spaces are dropped only at the ends; one inside the code stays and changes the hash.
  EXPECT_NE(hash_recovery_code("ABCD EFGH-JKLM"), canonical);
  // The sharp s uppercases to two letters, so six typed letters are hashed as seven.
  EXPECT_EQ(hash_recovery_code("stra\xc3\x9f"
                               "e"),
            sha256_hex("STRASSE")); // full mapping
  EXPECT_EQ(hash_recovery_code(""), sha256_hex(""));
}

} // namespace
} // namespace vellacorde::encryption
