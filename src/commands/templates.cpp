#include "commands/templates.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "store/template_rows.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {
namespace {

constexpr std::string_view kPrefix = "Invalid template update: ";
constexpr std::size_t kMaxIdLength = 100;
constexpr std::array<std::string_view, 7> kCategories = {
    "core", "trustee", "beneficiary", "distribution", "administrative", "special", "amendment"};

using store::ClauseTemplate;

// The number that follows `label` in `message`, if any.
std::optional<std::size_t> number_after(std::string_view message, std::string_view label) {
  auto at = message.find(label);
  if (at == std::string_view::npos)
    return std::nullopt;
  std::size_t value = 0;
  bool any = false;
  for (char c : message.substr(at + label.size())) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    any = true;
  }
  return any ? std::optional(value) : std::nullopt;
}

// Where the reader stopped, as the user's editor counts it: "line 3, column 7". The reader
// says so either by line and column or by a byte offset into the text.
std::optional<std::string> json_error_position(std::string_view text, std::string_view message) {
  auto line = number_after(message, "at line ");
  auto column = number_after(message, ", column ");
  if (line && column)
    return fmt::format("line {}, column {}", *line, *column);
  auto offset = number_after(message, "at offset ");
  if (!offset || *offset > text.size())
    return std::nullopt;
  std::string_view before = text.substr(0, *offset);
  std::size_t lines = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t line_start = before.rfind('\n');
  std::size_t col = line_start == std::string_view::npos ? *offset + 1 : *offset - line_start;
  return fmt::format("line {}, column {}", lines, col);
}

// The app's one JSON reader: it refuses texts nested too deep for anything that reads them
// recursively, and numbers beyond the range of a double. A text that is not JSON is told by
// where it stops being JSON, not by the reader's own wording of the fault.
Result<Json> parse(const std::string &text) {
  auto parsed = support::parse_json_checked(text);
  if (parsed)
    return parsed;
  if (support::is_json_limit(parsed.error()))
    return fail(parsed.error().code, fmt::format("{}{}", kPrefix, parsed.error()));
  auto position = json_error_position(text, parsed.error().text);
  if (!position)
    return fail(parsed.error().code, fmt::format("{}not valid JSON", kPrefix));
  return fail(parsed.error().code, fmt::format("{}not valid JSON ({})", kPrefix, *position));
}

// The members an entry may have: the fields of a template as get_templates lists them. Any
// other member is refused, so a misspelt field is not silently left at its default.
constexpr std::array<std::string_view, 7> kMembers = {
    "category", "default_terms", "description", "id", "name", "required_fields", "type"};

// C0 controls (NUL included), DEL and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F in
// UTF-8): none belongs in an id or a display name.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f)
      return true;
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f)
        return true;
    }
  }
  return false;
}

bool valid_id(const std::string &id) {
  return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A text member: absent gives `fallback` (none: the member is required).
Result<std::string> text_member(const Json &entry, const char *key,
                                const std::optional<std::string> &fallback) {
  auto it = entry.find(key);
  if (it == entry.end()) {
    if (fallback)
      return *fallback;
    return fail(fmt::format("`{}` is missing", key));
  }
  if (!it->is_string())
    return fail(fmt::format("`{}` must be a text", key));
  return it->get<std::string>();
}

Result<ClauseTemplate> read_entry(const Json &entry) {
  if (!entry.is_object())
    return fail("not an object");
  for (const auto &[key, value] : entry.items()) {
    if (std::find(kMembers.begin(), kMembers.end(), key) == kMembers.end())
      return fail(fmt::format("unknown member '{}'", key));
  }
  ClauseTemplate out;
  ASSIGN_OR_RETURN(auto id, text_member(entry, "id", std::nullopt));
  if (has_control_character(id))
    return fail("`id` contains a control character");
  if (!valid_id(id))
    return fail("`id` must be 1 to 100 characters of a-z, 0-9 and _");
  out.id = std::move(id);

  ASSIGN_OR_RETURN(auto name, text_member(entry, "name", std::nullopt));
  if (name.empty())
    return fail("`name` must not be empty");
  if (has_control_character(name))
    return fail("`name` contains a control character");
  out.name = std::move(name);

  struct Field {
    const char *key;
    std::string *into;
    std::optional<std::string> fallback;
  };
  for (const Field &f :
       {Field{"default_terms", &out.default_terms, std::nullopt},
        Field{"description", &out.description, ""}, Field{"type", &out.type, "living"},
        Field{"required_fields", &out.required_fields, ""}}) {
    ASSIGN_OR_RETURN(auto value, text_member(entry, f.key, f.fallback));
    *f.into = std::move(value);
  }

  if (auto it = entry.find("category"); it != entry.end() && !it->is_null()) {
    if (!it->is_string() || std::find(kCategories.begin(), kCategories.end(),
                                      it->get<std::string>()) == kCategories.end()) {
      return fail("`category` must be one of core, trustee, beneficiary, distribution, "
                  "administrative, special, amendment or null");
    }
    out.category = it->get<std::string>();
  }
  return out;
}

Result<std::vector<ClauseTemplate>> read_update(const std::string &json_content) {
  if (json_content.size() > kMaxTemplateUpdateBytes)
    return fail(fmt::format("{}the text is larger than 10 MiB", kPrefix));
  ASSIGN_OR_RETURN(auto document, parse(json_content));
  const Json *list = &document;
  if (document.is_object()) {
    auto it = document.find("templates");
    list = it == document.end() ? nullptr : &*it;
  }
  if (list == nullptr || !list->is_array()) {
    return fail(fmt::format(
        "{}expected an array of templates or an object whose `templates` is one", kPrefix));
  }

  std::vector<ClauseTemplate> entries;
  entries.reserve(list->size());
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto entry = read_entry((*list)[i]);
    if (!entry)
      return fail(entry.error().code,
                  fmt::format("{}template at index {}: {}", kPrefix, i, entry.error()));
    auto [at, fresh] = seen.emplace(entry->id, i);
    if (!fresh) {
      return fail(fmt::format("{}template at index {}: id \"{}\" repeats the one at index {}",
                              kPrefix, i, entry->id, at->second));
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

} // namespace

Result<std::vector<ClauseTemplate>> read_template_update(const std::string &json_content) {
  return read_update(json_content);
}

Result<std::string> import_template_update(sqlite::Connection &conn,
                                           const std::vector<ClauseTemplate> &entries) {
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));

  ASSIGN_OR_RETURN(auto writer, store::TemplateWriter::prepare(conn));

  std::size_t added = 0;
  std::size_t updated = 0;
  for (const ClauseTemplate &e : entries) {
    ASSIGN_OR_RETURN(auto found, writer.exists(e.id));
    ++(found ? updated : added);
    RETURN_IF_ERROR(writer.upsert(e));
  }
  RETURN_IF_ERROR(transaction.commit());
  return fmt::format("Template update imported: {} added, {} updated.", added, updated);
}

} // namespace vellacorde::commands
