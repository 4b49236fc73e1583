// The strict Base64 and hexadecimal codecs: one text per byte string, nothing lenient.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/base64.hpp"
#include "support/hex.hpp"

namespace vellacorde {
namespace {

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xff\xfe\xfd", "//79"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(base64::encode(c.bytes), c.text);
    EXPECT_EQ(base64::decode(c.text), c.bytes) << c.text;
    EXPECT_EQ(base64::decoded_size(c.text), c.bytes.size()) << c.text;
  }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  const char *refused[] = {
      "Zg",       // padding missing
      "Zg=",      // padding short
      "Zh==",     // leftover bits set (canonical is Zg==)
      "Zm9=",     // leftover bits set (canonical is Zm8=)
      "Z===",     // three pads
      "====",     // nothing but padding
      "Zg==Zg==", // padding inside
      "Zm9v\n",   // white space
      "Zm 9v",    // white space inside
      "Zm-v",     // URL-safe alphabet
      "Zm_v",     //
      "Zm9vY",    // length not a multiple of four
      "=Zm9",     // padding first
  };
  for (const char *text : refused) {
    EXPECT_EQ(base64::decode(text), std::nullopt) << text;
    EXPECT_EQ(base64::decoded_size(text), std::nullopt) << text;
  }
}

TEST(Hex, LowerCaseOutAndBothCasesIn) {
  EXPECT_EQ(hex::encode(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(hex::decode("000fA5fF"), std::string("\x00\x0f\xa5\xff", 4));
  EXPECT_EQ(hex::decode(""), std::string());
  for (const char *bad : {"0", "abc", "0g", "zz", " 0a", "0x0a"})
    EXPECT_EQ(hex::decode(bad), std::nullopt) << bad;
}

} // namespace
} // namespace vellacorde
