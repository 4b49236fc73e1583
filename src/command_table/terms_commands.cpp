/*
 * Declares the commands that generate a trust's terms, a preview and transfer wording, and those
 * that update the stored terms and their notarized flag. The generating commands reply with text,
 * while the two updates report only success or failure.
 */
#include "command_table/command_groups.hpp"
#include "commands/terms.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> terms_commands() {
  return {
      command("generate_terms_command", run<&c::generate_terms_command>(reply_text), kTrustId),
      command("generate_terms_preview_command", run<&c::generate_terms_preview_command>(reply_text),
              kTrustId),
      command("generate_transfer_wording", run<&c::generate_transfer_wording>(reply_text), kTrustId,
              arg<std::string>("assetType")),
      command("update_trust_terms", run<&c::update_trust_terms>(), kTrustId,
              arg<std::string>("terms")),
      command("update_trust_terms_notarized", run<&c::update_trust_terms_notarized>(), kTrustId,
              arg<bool>("notarized")),
  };
}

} // namespace vellacorde::command_table
