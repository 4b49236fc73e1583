#include "commands/backup_id_map.hpp"

#include "commands/backup_format.hpp"
#include "commands/backup_reader.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands::backup {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls `each(piece)` for every comma-separated piece of `text`, trimmed of white space,
// and returns the text with each piece that `each` answers replaced, separators and
// surrounding white space kept.
template <class Each> std::string for_each_piece(const std::string &text, Each &&each) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::size_t end = comma == std::string::npos ? text.size() : comma;
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && is_space(text[first]))
      ++first;
    while (last > first && is_space(text[last - 1]))
      --last;
    out.append(text, start, first - start);
    std::string_view piece(text.data() + first, last - first);
    if (const std::string *replacement = each(piece))
      out += *replacement;
    else
      out += piece;
    out.append(text, last, end - last);
    if (comma == std::string::npos)
      break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

// An empty piece names nothing, even when some record of the entry came without an id.
const std::string *lookup(const IdMap &map, std::string_view id) {
  if (id.empty())
    return nullptr;
  auto it = map.find(std::string(id));
  return it == map.end() ? nullptr : &it->second;
}

} // namespace

EntryIds assign_new_ids(const Json &entities) {
  const auto tables = entity_tables();
  EntryIds ids{std::vector<const Json *>(tables.size(), nullptr),
               std::vector<std::vector<std::string>>(tables.size()),
               {}};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Json *array = member(entities, tables[t]->name);
    if (array == nullptr || !array->is_array())
      continue;
    ids.arrays[t] = array;
    for (const auto &element : *array) {
      ids.new_ids[t].push_back(new_uuid_v4());
      // Only the kinds that others may name are entered; the rest get new ids all the same.
      if (tables[t]->referable)
        ids.map[text_member(element, "id").value_or("")] = ids.new_ids[t].back();
    }
  }
  return ids;
}

std::optional<std::string> translated(const Json &element, std::string_view key, const IdMap &map) {
  auto text = text_member(element, key);
  if (!text)
    return std::nullopt;
  return for_each_piece(*text, [&](std::string_view piece) { return lookup(map, piece); });
}

std::vector<std::string> allocated_records(const Json &asset, const IdMap &map) {
  std::vector<std::string> records;
  auto allocated = text_member(asset, "allocated_to");
  if (!allocated)
    return records;
  for_each_piece(*allocated, [&](std::string_view piece) -> const std::string * {
    if (const std::string *record = lookup(map, piece))
      records.push_back(*record);
    return nullptr;
  });
  return records;
}

} // namespace vellacorde::commands::backup
