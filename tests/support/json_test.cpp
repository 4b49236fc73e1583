// The one JSON reader of the app: nesting beyond the depth limit, NUL bytes and malformed text
// are refused with a message instead of ever reaching code that recurses per level.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/json.hpp"

namespace vellacorde {
namespace {

std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string nested_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "{\"a\":";
  text += "1";
  text += std::string(static_cast<std::size_t>(depth), '}');
  return text;
}

// Built in the process without recursion: each level moves the one below into it.
Json nested_value(int depth) {
  Json value = Json::array();
  for (int i = 1; i < depth; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST(JsonChecked, NestingUpToTheLimitIsReadAndDeeperIsRefused) {
  ASSERT_EQ(support::kJsonTooDeep,
            "nested deeper than " + std::to_string(support::kMaxJsonDepth) + " levels");
  struct Case {
    const char *label;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"arrays at the limit", nested_arrays(512), true},
      {"arrays one deeper", nested_arrays(513), false},
      {"objects at the limit", nested_objects(512), true},
      {"objects one deeper", nested_objects(513), false},
      {"200,000 arrays", nested_arrays(200000), false},
      {"deep inside a wide document", "{\"a\":[1,2,{\"b\":" + nested_arrays(600) + "}]}", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = support::parse_json_checked(c.text);
    if (c.accepted) {
      EXPECT_TRUE(parsed.has_value()) << parsed.error();
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), support::kJsonTooDeep);
    }
  }
}

TEST(JsonChecked, TheWholeTextMustBeOneJsonText) {
  // A NUL byte would otherwise end the text for the parser, and what follows would be lost.
  auto after_nul = support::parse_json_checked(std::string("[1]\0[2]", 7));
  ASSERT_FALSE(after_nul.has_value());
  EXPECT_EQ(after_nul.error(), "unexpected NUL byte at offset 3");

  auto trailing = support::parse_json_checked("[1] [2]");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error(), "[json.exception.parse_error.101] parse error at line 1, column 5: "
                              "syntax error while parsing value - unexpected '['; expected end "
                              "of input");

  auto with_bom = support::parse_json_checked("\xEF\xBB\xBF{\"a\":1}");
  ASSERT_TRUE(with_bom.has_value()) << with_bom.error();
  EXPECT_EQ(*with_bom, (Json{{"a", 1}}));
}

// A number beyond the range of a double is refused with the number as written, never thrown
// out of the reader; numbers at the edges of the range are read.
TEST(JsonChecked, NumbersBeyondTheRangeOfADoubleAreRefused) {
  const std::string four_hundred_digits = "1" + std::string(400, '0');
  struct Case {
    std::string text;
    std::string error; // empty: accepted
  };
  const Case cases[] = {
      {"{\"percentage\":1e400}", "number out of range: 1e400"},
      {"[1, -1E+999]", "number out of range: -1E+999"},
      {"[" + four_hundred_digits + ".5]",
       "number out of range: " + four_hundred_digits.substr(0, 40) + "..."},
      // Too large for any integer type but within a double: read as a double.
      {four_hundred_digits.substr(0, 300), ""},
      {"1.7976931348623157e308", ""},
      {"-1.7976931348623157e308", ""},
      {"1e-400", ""}, // underflows to zero
      {"18446744073709551615", ""},
      {"-9223372036854775808", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto parsed = support::parse_json_checked(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.has_value()) << parsed.error();
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), c.error);
      EXPECT_TRUE(support::is_json_limit(parsed.error()));
    }
  }
}

// What a writer of stored JSON text refuses: exactly what every reader refuses for its limits.
// Text that is not JSON at all is stored as given and only fails when read.
TEST(JsonChecked, WritersRefuseOnlyWhatIsBeyondTheLimits) {
  const std::string deep = std::string(513, '[') + std::string(513, ']');
  EXPECT_EQ(support::check_json_limits(deep).error(), support::kJsonTooDeep);
  EXPECT_EQ(support::check_json_limits("[{\"order\":1e400}]").error(),
            "number out of range: 1e400");
  for (const std::string &text :
       {std::string("not json"), std::string(""), std::string("[1]\0[2]", 7),
        std::string(512, '[') + std::string(512, ']'), std::string("[1e308]")}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_TRUE(support::check_json_limits(text).has_value());
  }
  for (const std::string &text : {std::string("not json"), std::string("[1]\0[2]", 7)})
    EXPECT_FALSE(support::is_json_limit(support::parse_json_checked(text).error()));
}

TEST(JsonChecked, DepthOfBuiltValues) {
  EXPECT_TRUE(support::within_json_depth(Json(5)));
  EXPECT_TRUE(support::within_json_depth(nested_value(512)));
  EXPECT_FALSE(support::within_json_depth(nested_value(513)));
  Json wide = {{"a", {1, 2, 3}}, {"b", nested_value(200000)}};
  EXPECT_FALSE(support::within_json_depth(wide));
}

} // namespace
} // namespace vellacorde
