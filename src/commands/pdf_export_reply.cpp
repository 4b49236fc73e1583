/*
 * Words the answer to a PDF export, choosing its JSON shape by whether any characters went
 * unprinted.
 */
#include "commands/pdf_export_reply.hpp"

#include <fmt/format.h>

#include "dispatch/reply.hpp"
#include "support/json.hpp"

namespace vellacorde::commands {

std::string unprinted_notice(std::size_t unprinted) {
  if (unprinted == 0)
    return {};
  if (unprinted == 1)
    return "1 character could not be printed: no installed font has it";
  return fmt::format("{} characters could not be printed: no installed font has them", unprinted);
}

std::string pdf_export_reply(const PdfExported &exported) {
  if (exported.unprinted == 0)
    return dispatch::reply_text(exported.output_path);
  // Reached only with a count of 1 or more, so the notice is never empty; a count of 0 has already
  // answered the bare path.
  Json reply = Json::object();
  reply["output_path"] = exported.output_path;
  reply["notice"] = unprinted_notice(exported.unprinted);
  return dispatch::reply_json(reply);
}

} // namespace vellacorde::commands
