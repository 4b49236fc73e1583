// The write rule shared by the record commands and the backup import: a value is storable only
// when the reader of its column takes it back.
#include <gtest/gtest.h>

#include "db/storable.hpp"

namespace vellacorde::db {
namespace {

// One input with its expected outcome. In the first case below, the first nullptr is the JSON null
// under test and the second says that it is storable.
struct Case {
  // Tells the cases apart in failure messages, since they all share one test and one field name.
  const char *label;
  ReadAs read_as;
  Json value;
  const char *error; // nullptr: storable
};

TEST(Storable, JsonValuesByTheTypeTheirColumnIsReadAs) {
  // Limits are tested on both sides, so 2147483647 passes and 2147483648 does not. The kind of the
  // value counts, not only its size: a float column takes integers, even 18446744073709551615, and
  // a flag takes any integer but not 1.0. The bytes "A\xc3" end inside a two-byte character, hence
  // the complaint about index 1.
  const Case cases[] = {
      {"null fits anything", ReadAs::int32, nullptr, nullptr},
      {"text", ReadAs::text, "Ann", nullptr},
      {"text not UTF-8", ReadAs::text, std::string("A\xc3"),
       "Invalid value for f: the text is not valid UTF-8 (incomplete utf-8 byte sequence from "
       "index 1)"},
      {"number as text", ReadAs::text, 5, "Invalid value for f: text is expected"},
      {"flag as text", ReadAs::text, true, "Invalid value for f: text is expected"},
      {"largest 32-bit", ReadAs::int32, 2147483647, nullptr},
      {"smallest 32-bit", ReadAs::int32, -2147483648LL, nullptr},
      {"above 32-bit", ReadAs::int32, 2147483648LL,
       "Invalid value for f: 2147483648 is outside -2147483648 to 2147483647"},
      {"below 32-bit", ReadAs::int32, -2147483649LL,
       "Invalid value for f: -2147483649 is outside -2147483648 to 2147483647"},
      {"unsigned beyond 64-bit signed", ReadAs::int64, 18446744073709551615ULL,
       "Invalid value for f: 18446744073709551615 is outside -9223372036854775808 to "
       "9223372036854775807"},
      {"largest 64-bit", ReadAs::int64, 9223372036854775807LL, nullptr},
      {"digits as text for a number", ReadAs::int32, "3",
       "Invalid value for f: a whole number is expected"},
      {"fraction for a whole number", ReadAs::int32, 2.5,
       "Invalid value for f: a whole number is expected"},
      {"integer for a float", ReadAs::real, 45000000, nullptr},
      {"float", ReadAs::real, 0.5, nullptr},
      {"huge unsigned for a float", ReadAs::real, 18446744073709551615ULL, nullptr},
      {"text for a float", ReadAs::real, "50", "Invalid value for f: a number is expected"},
      {"flag", ReadAs::flag, false, nullptr},
      {"any integer for a flag", ReadAs::flag, 8589934592LL, nullptr},
      {"text for a flag", ReadAs::flag, "true", "Invalid value for f: true or false is expected"},
      {"float for a flag", ReadAs::flag, 1.0, "Invalid value for f: true or false is expected"},
      {"list", ReadAs::text, Json::array({"a"}), "Invalid value for f: text is expected"},
      {"object", ReadAs::int32, Json::object(), "Invalid value for f: a whole number is expected"},
  };
  for (const auto &c : cases) {
    auto checked = check_storable("f", c.read_as, c.value);
    if (c.error == nullptr) {
      EXPECT_TRUE(checked) << c.label << ": " << checked.error();
    } else {
      // Fatal because the next line reads the error, which exists only when the value was refused.
      // It also ends the loop, so later cases are not reached.
      ASSERT_FALSE(checked) << c.label;
      EXPECT_EQ(checked.error(), c.error) << c.label;
    }
  }
}

// Repeats the main cases for StoredValue, the other argument type check_storable accepts, and
// varies the field name to show that it reaches the message.
TEST(Storable, BoundValuesFollowTheSameRule) {
  EXPECT_TRUE(check_storable("f", ReadAs::int32, StoredValue{}));
  EXPECT_TRUE(check_storable("f", ReadAs::int32, StoredValue{std::int64_t{-5}}));
  // The shift starts from a 64-bit one, since shifting a 32-bit int by 33 is undefined; the result
  // is 8589934592.
  EXPECT_EQ(check_storable("votes_for", ReadAs::int32, StoredValue{std::int64_t{1} << 33}).error(),
            "Invalid value for votes_for: 8589934592 is outside -2147483648 to 2147483647");
  EXPECT_TRUE(check_storable("f", ReadAs::real, StoredValue{std::int64_t{3}}));
  // Refused although 2.0 is a whole number, because the type held decides.
  EXPECT_FALSE(check_storable("f", ReadAs::int64, StoredValue{2.0}));
  EXPECT_FALSE(check_storable("f", ReadAs::text, StoredValue{std::int64_t{1}}));
  // The byte 0xff can never begin a UTF-8 character, so the error points at index 0.
  EXPECT_EQ(check_storable("name", ReadAs::text, StoredValue{std::string("\xff")}).error(),
            "Invalid value for name: the text is not valid UTF-8 (invalid utf-8 sequence of 1 "
            "bytes from index 0)");
}

} // namespace
} // namespace vellacorde::db
