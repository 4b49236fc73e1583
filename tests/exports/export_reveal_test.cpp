// The export-reveal flag, its command, and what an export prints of one protected value.
#include "encryption/field_encryption.hpp"
#include "exports_fixture.hpp"
#include "support/log.hpp"

namespace vellacorde::exports_test {
namespace {

TEST(ExportRevealFlag, IsOffWhenTheSessionStarts) {
  encryption::Session session;
  EXPECT_FALSE(services::export_reveal(session));
}

using ExportReveal = ExportsTest;

TEST_F(ExportReveal, KeepsTheLastValueSetAcrossExports) {
  auto id = trust();
  reveal(true);
  EXPECT_TRUE(services::export_reveal(t.session));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(
        t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("terms.json")}}),
        Json(path("terms.json")).dump());
    EXPECT_TRUE(services::export_reveal(t.session)) << "after export " << i + 1;
  }
  reveal(false);
  EXPECT_FALSE(services::export_reveal(t.session));
}

TEST_F(ExportReveal, RefusesAnythingButABooleanAndKeepsTheFlag) {
  reveal(true);
  const Json refused[] = {
      {{"reveal", "true"}}, {{"reveal", 1}}, {{"reveal", nullptr}}, Json::object()};
  for (const auto &args : refused) {
    std::string reply = t.call("set_export_reveal", args);
    EXPECT_EQ(reply.rfind("ERR: invalid args `reveal` for command `set_export_reveal`", 0), 0u)
        << args.dump() << ": " << reply;
    EXPECT_TRUE(services::export_reveal(t.session)) << args.dump();
  }
}

TEST_F(ExportReveal, LogsTheNewValueAtInfo) {
  log::set_filter("info");
  ::testing::internal::CaptureStderr();
  reveal(true);
  reveal(false);
  std::string logged = ::testing::internal::GetCapturedStderr();
  log::set_filter("");
  // One line each: time, level, then "target: message".
  auto first = logged.find("info  vellacorde_lib::commands: Export reveal set to: true\n");
  auto second = logged.find("info  vellacorde_lib::commands: Export reveal set to: false\n");
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_NE(second, std::string::npos) << logged;
  EXPECT_LT(first, second);
}

// One stored value through reveal on and off, with and without the key that wrote it.
TEST_F(ExportReveal, ProtectedValueAsAnExportPrintsIt) {
  const std::string secret = "123456789012";
  const std::string encrypted = *testing::encrypt_with_key_hex(kKey, secret);
  enum class Key { held, other, none };
  struct Case {
    std::string stored;
    Key key;
    bool reveal;
    std::string printed;
  };
  const Case cases[] = {
      {encrypted, Key::held, true, secret},
      {encrypted, Key::held, false, "*****9012"},
      {encrypted, Key::other, true, encrypted},
      {encrypted, Key::other, false, "****"},
      {encrypted, Key::none, true, encrypted},
      {encrypted, Key::none, false, "****"},
      // A short plain value never decodes to a sealed value and stays as stored either way.
      {"12345678", Key::held, true, "12345678"},
      {"12345678", Key::held, false, "12345678"},
      {"", Key::none, false, ""},
  };
  for (const auto &c : cases) {
    drop_key();
    if (c.key == Key::held)
      hold_key(kKey);
    if (c.key == Key::other)
      hold_key(kOtherKey);
    EXPECT_EQ(services::export_protected(t.session, c.stored, c.reveal), c.printed)
        << c.stored << " key " << static_cast<int>(c.key) << " reveal " << c.reveal;
  }
}

TEST_F(ExportReveal, MaskedTaxIdNeverShowsTheTailOfCiphertext) {
  const std::string encrypted = *testing::encrypt_with_key_hex(kKey, "12-3456789");
  hold_key();
  EXPECT_EQ(services::masked_tax_id(t.session, encrypted), "*****6789");
  EXPECT_EQ(services::masked_tax_id(t.session, "12-3456789"), "*****6789");
  EXPECT_EQ(services::masked_tax_id(t.session, "1234"), "****");
  drop_key();
  EXPECT_EQ(services::masked_tax_id(t.session, encrypted), "****");
  EXPECT_EQ(services::masked_tax_id(t.session, "98-7654321"), "*****4321");
}

} // namespace
} // namespace vellacorde::exports_test
