/*
 * Registers the export and certificate commands in the handler map under the names they are called
 * by. Each handler reads its arguments by position, runs its command and turns the outcome into a
 * reply, through reply_with wherever the command returns a result.
 */
#include "commands/certificate.hpp"
#include "commands/exports.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_export_handlers(HandlerMap &map) {
  using namespace commands;
  // Captured by copy below, because the stored handlers outlive this local.
  auto text = [](const std::string &value) { return reply_text(value); };
  // Leaves the database pointer unused; the other handlers dereference it and need it non-null.
  map["set_export_reveal"] = [](db::Database *, const Args &a) -> Result<std::string> {
    set_export_reveal(a.boolean(0));
    return reply_null();
  };
  // The two switches stay optional, so the command can tell an omitted one from false.
  map["export_terms_pdf"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(
        export_terms_pdf(*db, a.text(0), a.text(1), a.optional_boolean(2), a.optional_boolean(3)),
        text);
  };
  map["export_terms_docx"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(
        export_terms_docx(*db, a.text(0), a.text(1), a.optional_boolean(2), a.optional_boolean(3)),
        text);
  };
  map["export_terms_json"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(export_terms_json(*db, a.text(0)), text);
  };
  map["export_terms_json_to_file"] = [text](db::Database *db,
                                            const Args &a) -> Result<std::string> {
    return reply_with(export_terms_json_to_file(*db, a.text(0), a.text(1)), text);
  };
  map["generate_certificate"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(generate_certificate(*db, a.text(0), a.optional_text_list(1)), text);
  };
  // The output path takes position 1, which moves the optional list to position 2.
  map["export_certificate_pdf"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(export_certificate_pdf(*db, a.text(0), a.text(1), a.optional_text_list(2)),
                      text);
  };
}

} // namespace vellacorde::lib
