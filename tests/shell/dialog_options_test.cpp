/*
 * Checks the logic around the page's file dialogs without opening one. It follows a request in
 * order: the command name gives the dialog kind, the JSON arguments become DialogOptions or an
 * error text, and the chosen paths become a JSON reply. The last test covers the folder a dialog
 * starts in, which depends on earlier choices kept in DialogFolders. Folder existence comes from a
 * predicate over a fixed set, so the real disk plays no part.
 */
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/dialog_options.hpp"

namespace vellacorde::shell {
namespace {

TEST(DialogOptions, CommandNames) {
  EXPECT_EQ(dialog_kind("plugin:dialog|open"), DialogKind::open);
  EXPECT_EQ(dialog_kind("plugin:dialog|save"), DialogKind::save);
  // The match is exact: a capital letter or a trailing space is enough to make a name unknown.
  for (const char *other : {"plugin:dialog|message", "plugin:dialog|Open", "plugin:opener|open_url",
                            "plugin:dialog|open ", "ping"}) {
    EXPECT_FALSE(dialog_kind(other)) << other;
  }
}

TEST(DialogOptions, ReadsWhatThePagePasses) {
  Json args = {{"options",
                {{"title", "Save Backup"},
                 {"defaultPath", "vellacorde-backup-2026-03-01.json"},
                 {"filters", {{{"name", "JSON Files"}, {"extensions", {"json", ".JSON", ""}}}}}}}};
  DialogOptions o = read_dialog_options(DialogKind::save, args).value();
  EXPECT_EQ(o.kind, DialogKind::save);
  EXPECT_EQ(o.title, "Save Backup");
  EXPECT_EQ(o.default_path, "vellacorde-backup-2026-03-01.json");
  ASSERT_EQ(o.filters.size(), 1u);
  EXPECT_EQ(o.filters[0].name, "JSON Files");
  // A leading dot is removed, the letter case is kept and an empty extension is dropped, so
  // "json", ".JSON" and "" give two entries.
  EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"json", "JSON"}));

  DialogOptions open = read_dialog_options(DialogKind::open,
                                           {{"options", {{"multiple", true}, {"directory", true}}}})
                           .value();
  EXPECT_TRUE(open.multiple);
  EXPECT_TRUE(open.directory);
  EXPECT_FALSE(open.title);

  // Folder and multiple choice belong to the open dialog only.
  DialogOptions save = read_dialog_options(DialogKind::save,
                                           {{"options", {{"multiple", true}, {"directory", true}}}})
                           .value();
  EXPECT_FALSE(save.multiple);
  EXPECT_FALSE(save.directory);
}

TEST(DialogOptions, AbsentOrNullMeansDefaults) {
  // Four depths of absence: no `options` member, null arguments, null `options`, and null members
  // inside it. Each must succeed rather than count as a wrong type.
  for (const Json &args : {Json::object(), Json(), Json({{"options", nullptr}}),
                           Json({{"options", {{"title", nullptr}, {"filters", nullptr}}}})}) {
    Result<DialogOptions> o = read_dialog_options(DialogKind::open, args);
    ASSERT_TRUE(o) << args.dump();
    EXPECT_FALSE(o->title);
    EXPECT_FALSE(o->default_path);
    EXPECT_TRUE(o->filters.empty());
    EXPECT_FALSE(o->multiple);
  }
}

TEST(DialogOptions, WrongKindsAreRefusedByName) {
  struct Case {
    Json options;
    const char *error;
  };
  // Each row breaks one thing. In the first, `options` itself is the string "title". The filter
  // without a `name` is refused, whereas a missing dialog title is accepted, and the number 1 does
  // not pass for a boolean.
  const Case cases[] = {
      {"title", "invalid dialog options: `options` must be an object"},
      {{{"title", 3}}, "invalid dialog options: `title` must be a string"},
      {{{"defaultPath", false}}, "invalid dialog options: `defaultPath` must be a string"},
      {{{"filters", "json"}}, "invalid dialog options: `filters` must be a list"},
      {{{"filters", {"json"}}}, "invalid dialog options: each filter must be an object"},
      {{{"filters", {{{"extensions", {"json"}}}}}},
       "invalid dialog options: a filter's `name` must be a string"},
      {{{"filters", {{{"name", "JSON"}, {"extensions", "json"}}}}},
       "invalid dialog options: a filter's `extensions` must be a list"},
      {{{"filters", {{{"name", "JSON"}, {"extensions", {1}}}}}},
       "invalid dialog options: a filter's `extensions` must be strings"},
      {{{"multiple", "yes"}}, "invalid dialog options: `multiple` must be a boolean"},
      {{{"directory", 1}}, "invalid dialog options: `directory` must be a boolean"},
  };
  for (const Case &c : cases) {
    // The open kind is used because the `multiple` and `directory` rows concern settings that
    // belong to that dialog.
    Result<DialogOptions> o = read_dialog_options(DialogKind::open, {{"options", c.options}});
    ASSERT_FALSE(o) << c.options.dump();
    EXPECT_EQ(o.error(), c.error) << c.options.dump();
  }
}

TEST(DialogOptions, Replies) {
  DialogOptions save;
  save.kind = DialogKind::save;
  DialogOptions single;
  DialogOptions multiple;
  multiple.multiple = true;
  // The reply is JSON text: null when nothing was chosen, a quoted and escaped string for one
  // path, and an array when `multiple` is set.
  EXPECT_EQ(dialog_reply(save, {}), "null");
  EXPECT_EQ(dialog_reply(save, {"/tmp/a \"b\".json"}), R"("/tmp/a \"b\".json")");
  EXPECT_EQ(dialog_reply(single, {"/tmp/a"}), R"("/tmp/a")");
  EXPECT_EQ(dialog_reply(multiple, {}), "null");
  EXPECT_EQ(dialog_reply(multiple, {"/a", "/b"}), R"(["/a","/b"])");
}

// Builds options with at most one filter. An empty extension list adds no filter at all, which is
// what the "no filters" row relies on.
DialogOptions dialog(DialogKind kind, std::vector<std::string> extensions,
                     std::optional<std::string> default_path = std::nullopt) {
  DialogOptions options;
  options.kind = kind;
  if (!extensions.empty())
    options.filters.push_back({"Files", std::move(extensions)});
  options.default_path = std::move(default_path);
  return options;
}

// Where a dialog starts: never the working folder, which for a started checkout is the source.
TEST(DialogFolders, StartFolderByKindThenDocumentsThenHome) {
  const std::set<std::string> existing = {"/home/u", "/home/u/Documents", "/home/u/Backups",
                                          "/home/u/Letters", "/srv/shared"};
  // The lambda holds `existing` by reference, so the set must outlive the places built from it,
  // including the two variants below.
  FolderPlaces places{"/home/u/Documents", "/home/u",
                      [&](const std::string &p) { return existing.count(p) > 0; }};
  DialogFolders folders;
  // What counts afterwards is the folder of the chosen file, filed under its kind: json leads to
  // /home/u/Backups. /home/u/Gone is not in the set, so the docx row must fall back to Documents.
  remember_folder(folders, dialog(DialogKind::save, {"json"}), "/home/u/Backups/b.json");
  remember_folder(folders, dialog(DialogKind::open, {"docx"}), "/home/u/Gone/a.docx");

  struct Case {
    const char *what;
    DialogOptions options;
    FolderPlaces places;
    std::optional<std::string> folder;
  };
  const FolderPlaces no_documents{std::nullopt, "/home/u", places.is_folder};
  // The documents folder is given but does not exist, and there is no home, so no start folder
  // remains.
  const FolderPlaces nothing{"/nope", std::nullopt, places.is_folder};
  // The rows pin the order of preference. An absolute default path comes first, as itself if it is
  // a folder, otherwise through its parent: /srv/shared/x.json gives /srv/shared, and
  // /home/u/Letters wins over the remembered Backups. A bare name such as backup.json carries no
  // folder, so the remembered one is used. Then come Documents and home, each only if it exists.
  const Case cases[] = {
      // Saving a backup and importing one are the same kind of file.
      {"same kind, other dialog", dialog(DialogKind::open, {"JSON"}), places, "/home/u/Backups"},
      {"name only", dialog(DialogKind::save, {"json"}, "backup.json"), places, "/home/u/Backups"},
      {"other kind", dialog(DialogKind::save, {"pdf"}), places, "/home/u/Documents"},
      {"no filters", dialog(DialogKind::open, {}), places, "/home/u/Documents"},
      {"remembered folder gone", dialog(DialogKind::open, {"docx"}), places, "/home/u/Documents"},
      {"no documents folder", dialog(DialogKind::save, {"pdf"}), no_documents, "/home/u"},
      {"neither", dialog(DialogKind::save, {"pdf"}), nothing, std::nullopt},
      {"absolute file path", dialog(DialogKind::save, {"json"}, "/srv/shared/x.json"), places,
       "/srv/shared"},
      {"absolute folder", dialog(DialogKind::open, {"json"}, "/home/u/Letters"), places,
       "/home/u/Letters"},
      {"absolute path in no folder", dialog(DialogKind::save, {"pdf"}, "/nope/x.pdf"), places,
       "/home/u/Documents"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(start_folder(folders, c.options, c.places), c.folder) << c.what;

  // The last choice of a kind wins; a folder chooser is a kind of its own.
  remember_folder(folders, dialog(DialogKind::open, {"json"}), "/home/u/Letters/old.json");
  // The open dialog's choice replaces Backups for saving too, since both share the json kind.
  EXPECT_EQ(start_folder(folders, dialog(DialogKind::save, {"json"}), places), "/home/u/Letters");
  DialogOptions choose_folder = dialog(DialogKind::open, {"json"});
  choose_folder.directory = true;
  // Despite its json filter, the folder chooser does not pick up Letters and starts in Documents.
  EXPECT_EQ(start_folder(folders, choose_folder, places), "/home/u/Documents");
  // Case, order and duplicates do not split a kind: PDF, json and pdf are lowered, sorted and
  // merged into one key.
  EXPECT_EQ(dialog_file_kind(dialog(DialogKind::save, {"PDF", "json", "pdf"})), "files:json,pdf");
}

} // namespace
} // namespace vellacorde::shell
