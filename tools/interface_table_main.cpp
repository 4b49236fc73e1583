// Test-only: prints what the page's command layer declares again, as the native half has it:
// every command's name with its argument keys and types in reading order, and every record
// table's columns with their JSON key, value kind, whether the JSON forms may hold null and
// whether the column is protected (the page masks those on its cards).
// The page's tests read the printed file (web/tests/core/native-table.json); with --check FILE
// this compares the tables with FILE and fails naming the differences, so a command or column
// changed on one side only stops the tests.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dispatch/dispatcher.hpp"
#include "store/record_columns.hpp"

using namespace vellacorde;
using Ordered = nlohmann::ordered_json;

namespace {

std::string_view arg_type_name(dispatch::ArgType type) {
  switch (type) {
  case dispatch::ArgType::text:
    return "text";
  case dispatch::ArgType::optional_text:
    return "optional_text";
  case dispatch::ArgType::boolean:
    return "boolean";
  case dispatch::ArgType::optional_boolean:
    return "optional_boolean";
  case dispatch::ArgType::u32:
    return "u32";
  case dispatch::ArgType::optional_u32:
    return "optional_u32";
  case dispatch::ArgType::text_list:
    return "text_list";
  case dispatch::ArgType::optional_text_list:
    return "optional_text_list";
  case dispatch::ArgType::json:
    return "json";
  }
  return "unknown";
}

std::string_view kind_name(store::ValueKind kind) {
  switch (kind) {
  case store::ValueKind::text:
    return "text";
  case store::ValueKind::number:
    return "number";
  case store::ValueKind::integer:
    return "integer";
  case store::ValueKind::flag:
    return "flag";
  }
  return "unknown";
}

Ordered interface_table() {
  Ordered commands = Ordered::array();
  for (const auto &info : dispatch::command_table()) {
    Ordered args = Ordered::array();
    for (const auto &arg : info.args)
      args.push_back({{"key", arg.key}, {"type", arg_type_name(arg.type)}});
    commands.push_back({{"name", info.name}, {"args", std::move(args)}});
  }
  Ordered tables = Ordered::array();
  for (const auto &table : store::record_tables()) {
    Ordered columns = Ordered::array();
    for (const auto &column : table.columns) {
      columns.push_back({{"key", column.key},
                         {"kind", kind_name(column.kind)},
                         {"nullable", column.nullable},
                         {"protected", column.is_protected}});
    }
    tables.push_back({{"name", table.name},
                      {"entity_type", table.entity_type},
                      {"columns", std::move(columns)}});
  }
  return {{"commands", std::move(commands)}, {"tables", std::move(tables)}};
}

} // namespace

int main(int argc, char **argv) {
  const Ordered table = interface_table();
  if (argc == 1) {
    std::cout << table.dump(2) << '\n';
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--check") != 0) {
    std::fprintf(stderr, "usage: vellacorde-interface-table [--check FILE]\n");
    return 2;
  }
  std::ifstream file(argv[2]);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "%s cannot be read\n", argv[2]);
    return 1;
  }
  const Ordered written = Ordered::parse(text.str(), nullptr, false);
  if (written.is_discarded()) {
    std::fprintf(stderr, "%s is not JSON\n", argv[2]);
    return 1;
  }
  if (written == table)
    return 0;
  std::fprintf(
      stderr,
      "%s differs from the native command and column tables. Print it again with "
      "vellacorde-interface-table and bring the page's declarations (web/src/core) in "
      "line. The changes from the file to the native tables:\n%s\n",
      argv[2],
      nlohmann::json::diff(nlohmann::json(written), nlohmann::json(table)).dump(2).c_str());
  return 1;
}
