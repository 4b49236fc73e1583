#include <string>

#include <gtest/gtest.h>

#include "shell/dialog_options.hpp"

namespace vellacorde::shell {
namespace {

TEST(DialogOptions, CommandNames) {
  EXPECT_EQ(dialog_kind("plugin:dialog|open"), DialogKind::open);
  EXPECT_EQ(dialog_kind("plugin:dialog|save"), DialogKind::save);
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
  EXPECT_EQ(dialog_reply(save, {}), "null");
  EXPECT_EQ(dialog_reply(save, {"/tmp/a \"b\".json"}), R"("/tmp/a \"b\".json")");
  EXPECT_EQ(dialog_reply(single, {"/tmp/a"}), R"("/tmp/a")");
  EXPECT_EQ(dialog_reply(multiple, {}), "null");
  EXPECT_EQ(dialog_reply(multiple, {"/a", "/b"}), R"(["/a","/b"])");
}

} // namespace
} // namespace vellacorde::shell
