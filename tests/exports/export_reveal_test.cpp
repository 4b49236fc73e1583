// The export-reveal flag, its command, and what an export prints of one protected value.
#include "encryption/field_encryption.hpp"
#include "exports_fixture.hpp"
#include "support/log.hpp"

namespace vellacorde::exports_test {
namespace {

// The flag is read from a bare session, with no database or dispatcher behind it, so the result is
// the starting state itself: off until a command turns it on.
TEST(ExportRevealFlag, IsOffWhenTheSessionStarts) {
  encryption::Session session;
  EXPECT_FALSE(services::export_reveal(session));
}

using ExportReveal = ExportsTest;

// The flag belongs to the session and an export only reads it. Two exports are run because a flag
// that was used up by the first one would still pass a single check.
TEST_F(ExportReveal, KeepsTheLastValueSetAcrossExports) {
  auto id = trust();
  reveal(true);
  EXPECT_TRUE(services::export_reveal(t.session));
  for (int i = 0; i < 2; ++i) {
    // A file export answers with the path it wrote, as JSON text. Building the expected reply with
    // Json(...).dump() gives the same quotes and escapes as the reply.
    ASSERT_EQ(
        t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("terms.json")}}),
        Json(path("terms.json")).dump());
    EXPECT_TRUE(services::export_reveal(t.session)) << "after export " << i + 1;
  }
  reveal(false);
  EXPECT_FALSE(services::export_reveal(t.session));
}

TEST_F(ExportReveal, RefusesAnythingButABooleanAndKeepsTheFlag) {
  // Starting from true makes a wrong reset visible: with the flag already off, a refused call that
  // cleared it would go unnoticed.
  reveal(true);
  // A string that spells a boolean, a number, a null and an absent member: none of them is
  // converted, each is an error.
  const Json refused[] = {
      {{"reveal", "true"}}, {{"reveal", 1}}, {{"reveal", nullptr}}, Json::object()};
  for (const auto &args : refused) {
    std::string reply = t.call("set_export_reveal", args);
    // rfind with position 0 is a prefix test, so the wording after the command name is left free.
    EXPECT_EQ(reply.rfind("ERR: invalid args `reveal` for command `set_export_reveal`", 0), 0u)
        << args.dump() << ": " << reply;
    EXPECT_TRUE(services::export_reveal(t.session)) << args.dump();
  }
}

TEST_F(ExportReveal, LogsTheNewValueAtInfo) {
  // The filter has to let info lines through before the two commands run, and the capture has to
  // end before the text is searched.
  log::set_filter("info");
  ::testing::internal::CaptureStderr();
  reveal(true);
  reveal(false);
  std::string logged = ::testing::internal::GetCapturedStderr();
  log::set_filter("");
  // One line each: time, level, then "target: message".
  auto first = logged.find("info  vellacorde_lib::commands: Export reveal set to: true\n");
  // npos is the largest position, so the order check below would pass with this line missing. That
  // is why both finds are also compared with npos.
  auto second = logged.find("info  vellacorde_lib::commands: Export reveal set to: false\n");
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_NE(second, std::string::npos) << logged;
  EXPECT_LT(first, second);
}

// One stored value through reveal on and off, with and without the key that wrote it.
TEST_F(ExportReveal, ProtectedValueAsADocumentPrintsIt) {
  using services::HiddenAs;
  const std::string secret = "1234-5678-9012";
  const std::string encrypted = *testing::encrypt_with_key_hex(kKey, secret);
  const std::string sealed_empty = *testing::encrypt_with_key_hex(kKey, "");
  // held is the key the values were encrypted with, other is a valid key that cannot open them,
  // none is a session without a key.
  enum class Key { held, other, none };
  struct Case {
    std::string stored;
    Key key;
    bool reveal;
    HiddenAs hidden_as;
    std::string printed;
  };
  const Case cases[] = {
      {encrypted, Key::held, true, HiddenAs::nothing, secret},
      {encrypted, Key::held, false, HiddenAs::nothing, "****"},
      {encrypted, Key::held, false, HiddenAs::last_four_digits, "****9012"},
      // A value no held key opens: as stored when revealed, nothing of it when hidden.
      {encrypted, Key::other, true, HiddenAs::nothing, encrypted},
      {encrypted, Key::other, false, HiddenAs::last_four_digits, "****"},
      {encrypted, Key::none, true, HiddenAs::nothing, encrypted},
      {encrypted, Key::none, false, HiddenAs::nothing, "****"},
      // A plain value is hidden as well; a short number keeps no digits.
      {"Malibu", Key::held, true, HiddenAs::nothing, "Malibu"},
      {"Malibu", Key::held, false, HiddenAs::nothing, "****"},
      {"12345678", Key::none, false, HiddenAs::last_four_digits, "****5678"},
      {"1234", Key::none, false, HiddenAs::last_four_digits, "****"},
      // Empty stays empty, stored plain or encrypted, hidden or revealed.
      {"", Key::none, false, HiddenAs::nothing, ""},
      {sealed_empty, Key::held, false, HiddenAs::nothing, ""},
      {sealed_empty, Key::held, true, HiddenAs::last_four_digits, ""},
  };
  for (const auto &c : cases) {
    // Each case starts without a key, so nothing carries over from the case before, and Key::none
    // needs no branch of its own.
    drop_key();
    if (c.key == Key::held)
      hold_key(kKey);
    if (c.key == Key::other)
      hold_key(kOtherKey);
    // The flag goes in as an argument here, so the session's own flag plays no part in the result.
    EXPECT_EQ(services::shown_protected(t.session, c.stored, c.hidden_as, c.reveal), c.printed)
        << c.stored << " key " << static_cast<int>(c.key) << " reveal " << c.reveal;
  }
}

// The mask keeps the last four digits of the opened value: 12-3456789 prints as *****6789. When
// the value cannot be opened, its last characters would be ciphertext, so only **** is printed.
TEST_F(ExportReveal, MaskedTaxIdNeverShowsTheTailOfCiphertext) {
  const std::string encrypted = *testing::encrypt_with_key_hex(kKey, "12-3456789");
  hold_key();
  EXPECT_EQ(services::shown_tax_id(t.session, encrypted, false), "*****6789");
  EXPECT_EQ(services::shown_tax_id(t.session, encrypted, true), "12-3456789");
  EXPECT_EQ(services::shown_tax_id(t.session, "12-3456789", false), "*****6789");
  EXPECT_EQ(services::shown_tax_id(t.session, "1234", false), "****");
  drop_key();
  EXPECT_EQ(services::shown_tax_id(t.session, encrypted, false), "****");
  // A value stored plain needs no key, so its last digits are still known after the key is
  // dropped.
  EXPECT_EQ(services::shown_tax_id(t.session, "98-7654321", false), "*****4321");
}

} // namespace
} // namespace vellacorde::exports_test
