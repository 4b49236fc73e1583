/*
 * Gives the command group files their common vocabulary, so that a declaration can read as a name,
 * a function and a list of arguments. The empty commands namespace above the declarations lets the
 * alias `c` be formed even in a group file that includes no commands header, such as the one for
 * ping. A group function takes no parameters and returns its commands by value, which lets the
 * gathering code hold them all in one list.
 */
#pragma once
// The command groups (command_table/<group>_commands.cpp), and what their declarations share:
// the declaring names, the commands' namespace as `c`, and the arguments many commands take.
#include <optional>
#include <string>
#include <vector>

#include "dispatch/command.hpp"

namespace vellacorde::commands {}

namespace vellacorde::command_table {

// Declaring a group here does not register it: its function must also stand in the list inside
// gather(), whose order sets the order of the table.
std::vector<dispatch::Command> core_commands(); // ping
std::vector<dispatch::Command> trust_commands();
std::vector<dispatch::Command> entity_commands();
std::vector<dispatch::Command> grantor_version_commands();
std::vector<dispatch::Command> asset_link_commands();
std::vector<dispatch::Command> tax_id_commands();
std::vector<dispatch::Command> audit_commands();
std::vector<dispatch::Command> lock_commands();
std::vector<dispatch::Command> recovery_commands();
std::vector<dispatch::Command> template_commands();
std::vector<dispatch::Command> terms_commands();
std::vector<dispatch::Command> clause_commands();
std::vector<dispatch::Command> working_copy_commands();
std::vector<dispatch::Command> terms_version_commands();
std::vector<dispatch::Command> amendment_commands();
std::vector<dispatch::Command> export_commands();
std::vector<dispatch::Command> backup_commands();

namespace c = commands;
using dispatch::arg;
using dispatch::as_json;
using dispatch::as_text;
using dispatch::before;
using dispatch::command;
using dispatch::Reply;
using dispatch::reply_bool;
using dispatch::reply_i32;
using dispatch::reply_json;
using dispatch::reply_null;
using dispatch::reply_optional_text;
using dispatch::reply_text;
using dispatch::reply_texts;
using dispatch::reply_u32;
using dispatch::reply_with;
using dispatch::run;
using dispatch::WhileLocked;

using dispatch::Arg;
using OptionalText = std::optional<std::string>;

// Each constant pairs the name of an argument with the C++ type its handler receives. They are
// inline, so every file that includes this header shares one definition.
inline constexpr Arg<std::string> kId{"id"};
inline constexpr Arg<std::string> kTrustId{"trustId"};
inline constexpr Arg<std::string> kAmendmentId{"amendmentId"};
// This form is for a clause id that must be given; add_amendment_clause declares its own optional
// clauseId instead.
inline constexpr Arg<std::string> kClauseId{"clauseId"};
inline constexpr Arg<std::string> kVersionId{"versionId"};
inline constexpr Arg<std::string> kGrantorId{"grantorId"};
inline constexpr Arg<std::string> kAssetId{"assetId"};
inline constexpr Arg<std::string> kEntityType{"entityType"};
// A required name, as for creating a trust. update_trust declares an optional argument of the same
// name, since a change may leave the name out.
inline constexpr Arg<std::string> kName{"name"};
// An optional text lets a handler tell a missing value from an empty string.
inline constexpr Arg<OptionalText> kState{"state"};
inline constexpr Arg<OptionalText> kEffectiveDate{"effectiveDate"};
inline constexpr Arg<Json> kData{"data"};
// Clauses are handed on as plain text, while data above arrives as a Json value.
inline constexpr Arg<std::string> kClauses{"clauses"};
inline constexpr Arg<std::string> kPassphrase{"passphrase"};
inline constexpr Arg<std::string> kNewPassphrase{"newPassphrase"};
inline constexpr Arg<std::string> kOutputPath{"outputPath"};
// An optional bool has three states, so the exports can tell no choice from an explicit false.
inline constexpr Arg<std::optional<bool>> kIncludeAssets{"includeAssets"};
inline constexpr Arg<std::optional<bool>> kIncludeDocuments{"includeDocuments"};
inline constexpr Arg<std::optional<std::vector<std::string>>> kSelectedPowers{"selectedPowers"};

} // namespace vellacorde::command_table
