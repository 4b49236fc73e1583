// The application as it is installed: `cmake --install` into a scratch prefix, read back with
// the desktop's own readers and validators, the installed binary started until its first
// screen is drawn, and the Debian package built from the same rules. Runs under a virtual X
// server and a private session bus (CTest starts it through xvfb-run and dbus-run-session).
#include <gio/gdesktopappinfo.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"

// Last: Xlib's macros (Status, None, Bool) must not meet other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atspi/atspi.h>

namespace vellacorde {
namespace {

using namespace shell_test;

const std::string kAppId = VELLACORDE_APP_ID;

struct Ran {
  int status = -1;
  std::string output; // standard output and error together
};

// Runs `argv` to its end and keeps what it printed.
Ran run(const std::vector<std::string> &argv) {
  std::string command;
  for (const std::string &arg : argv) {
    std::string quoted = "'";
    for (char c : arg)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += quoted + "' ";
  }
  command += "2>&1";
  Ran ran;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return ran;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    ran.output.append(buffer.data(), n);
  int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

fs::path scratch_dir(const char *name) {
  std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
  if (!mkdtemp(pattern.data()))
    return {};
  return pattern;
}

// Width and height from a PNG's header.
std::optional<std::pair<int, int>> png_size(const std::string &bytes) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
    return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  return std::make_pair(be32(16), be32(20));
}

class Installed : public ::testing::Test {
protected:
  static inline fs::path prefix;
  static inline Ran install;

  static void SetUpTestSuite() {
    prefix = scratch_dir("vellacorde-prefix");
    install = run({CMAKE_COMMAND, "--install", VELLACORDE_BINARY_DIR, "--prefix", prefix.string()});
  }
  static void TearDownTestSuite() { fs::remove_all(prefix); }

  void SetUp() override { ASSERT_EQ(install.status, 0) << install.output; }

  static fs::path desktop_entry() { return prefix / "share/applications" / (kAppId + ".desktop"); }
};

TEST_F(Installed, PutsTheBinaryEntryIconsAndMetadataWhereTheDesktopFindsThem) {
  const fs::path binary = prefix / "bin/vellacorde";
  ASSERT_TRUE(fs::is_regular_file(binary));
  EXPECT_NE(fs::status(binary).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Each icon of icons/ under the hicolor size it has, named by the identifier.
  struct Icon {
    const char *source;
    const char *size_dir;
    int pixels;
  };
  for (const Icon &icon : {Icon{"32x32.png", "32x32", 32}, Icon{"128x128.png", "128x128", 128},
                           Icon{"128x128@2x.png", "256x256", 256}}) {
    const fs::path installed =
        prefix / "share/icons/hicolor" / icon.size_dir / "apps" / (kAppId + ".png");
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    const std::string bytes = read_file(installed);
    EXPECT_EQ(bytes, read_file(fs::path(VELLACORDE_SOURCE_DIR) / "icons" / icon.source))
        << installed;
    EXPECT_EQ(png_size(bytes), std::make_pair(icon.pixels, icon.pixels)) << installed;
  }

  // The entry as the desktop reads it: it starts the installed binary and claims the
  // window class the app sets, under the icon installed above.
  ASSERT_TRUE(fs::is_regular_file(desktop_entry()));
  GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(desktop_entry().c_str());
  ASSERT_NE(info, nullptr) << read_file(desktop_entry());
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Vellacorde");
  EXPECT_STREQ(g_app_info_get_description(G_APP_INFO(info)), "Legal Trust Management Application");
  EXPECT_EQ(g_app_info_get_executable(G_APP_INFO(info)), binary.string());
  EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(info), kAppId.c_str());
  GIcon *icon = g_app_info_get_icon(G_APP_INFO(info));
  ASSERT_NE(icon, nullptr);
  char *icon_name = g_icon_to_string(icon);
  EXPECT_STREQ(icon_name, kAppId.c_str());
  g_free(icon_name);
  EXPECT_TRUE(g_desktop_app_info_get_boolean(info, G_KEY_FILE_DESKTOP_KEY_STARTUP_NOTIFY));
  g_object_unref(info);

  // Both validators, with nothing to say.
  Ran entry = run({DESKTOP_FILE_VALIDATE, desktop_entry().string()});
  EXPECT_EQ(entry.status, 0) << entry.output;
  EXPECT_EQ(entry.output, "") << "hints and warnings count too";
  const fs::path metainfo = prefix / "share/metainfo" / (kAppId + ".metainfo.xml");
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  Ran metadata = run({APPSTREAMCLI, "validate", "--no-net", metainfo.string()});
  EXPECT_EQ(metadata.status, 0) << metadata.output;
  // The installed tree as a whole: the metadata's launchable names the installed entry.
  Ran tree = run({APPSTREAMCLI, "validate-tree", "--no-net", prefix.string()});
  EXPECT_EQ(tree.status, 0) << tree.output;
}

// --- The running window, as the desktop and assistive technology see it ----------------------

// Depth-first through the accessible tree below `node`, for the first node `match` accepts.
bool find_accessible(AtspiAccessible *node, const std::function<bool(AtspiAccessible *)> &match,
                     int depth = 0) {
  if (!node || depth > 60)
    return false;
  if (match(node))
    return true;
  gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
    bool found = find_accessible(child, match, depth + 1);
    if (child)
      g_object_unref(child);
    if (found)
      return true;
  }
  return false;
}

// True once the application of process `pid` shows a heading named `heading`.
bool heading_shown(pid_t pid, const std::string &heading) {
  AtspiAccessible *desktop = atspi_get_desktop(0);
  bool shown = false;
  gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < apps && !shown; ++i) {
    AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app)
      continue;
    if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
      shown = find_accessible(app, [&](AtspiAccessible *node) {
        if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_HEADING)
          return false;
        gchar *name = atspi_accessible_get_name(node, nullptr);
        bool same = name && heading == name;
        g_free(name);
        return same;
      });
    }
    g_object_unref(app);
  }
  g_object_unref(desktop);
  return shown;
}

struct WindowFacts {
  std::string res_name, res_class, title;
  std::optional<std::pair<unsigned long, unsigned long>> icon_size; // of _NET_WM_ICON
};

// The top-level window of process `pid` on this display.
std::optional<WindowFacts> window_of(pid_t pid) {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return std::nullopt;
  std::optional<WindowFacts> facts;
  Atom wm_pid = XInternAtom(display, "_NET_WM_PID", True);
  Atom wm_icon = XInternAtom(display, "_NET_WM_ICON", True);
  Window root_return, parent_return;
  Window *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count);
  for (unsigned int i = 0; i < count && !facts; ++i) {
    auto cardinals = [&](Atom property) {
      std::vector<unsigned long> values;
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char *data = nullptr;
      if (property != 0 &&
          XGetWindowProperty(display, children[i], property, 0, 2, False, XA_CARDINAL, &type,
                             &format, &items, &after, &data) == Success &&
          data) {
        auto *longs = reinterpret_cast<unsigned long *>(data);
        values.assign(longs, longs + items);
      }
      if (data)
        XFree(data);
      return values;
    };
    std::vector<unsigned long> owner = cardinals(wm_pid);
    if (owner.empty() || static_cast<pid_t>(owner[0]) != pid)
      continue;
    // GTK's hidden group leader carries the process and class too; the window is the mapped one.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    XClassHint hint{};
    if (!XGetClassHint(display, children[i], &hint))
      continue;
    WindowFacts found;
    found.res_name = hint.res_name ? hint.res_name : "";
    found.res_class = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    char *title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      found.title = title;
      XFree(title);
    }
    std::vector<unsigned long> icon = cardinals(wm_icon);
    if (icon.size() == 2)
      found.icon_size = std::make_pair(icon[0], icon[1]);
    facts = found;
  }
  if (children)
    XFree(children);
  XCloseDisplay(display);
  return facts;
}

TEST_F(Installed, TheInstalledBinaryDrawsTheSetupScreenInAWindowOfItsEntrysClass) {
  const fs::path scratch = scratch_dir("vellacorde-installed-run");
  Child child(scratch);
  child.unset.push_back("NO_AT_BRIDGE"); // the accessibility tree is how this test reads
  child.env.erase("NO_AT_BRIDGE");
  child.start({(prefix / "bin/vellacorde").string()}, /*log_info=*/false);

  ASSERT_EQ(atspi_init(), 0);
  bool drawn = false;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!drawn && std::chrono::steady_clock::now() < deadline && child.running()) {
    drawn = heading_shown(child.pid, "Secure Your Vellacorde");
    if (!drawn)
      std::this_thread::sleep_for(250ms);
  }
  ASSERT_TRUE(drawn) << "the first start shows the passphrase setup\n" << child.err();

  std::optional<WindowFacts> window = window_of(child.pid);
  ASSERT_TRUE(window.has_value()) << "no top-level window of the app's process";
  EXPECT_EQ(window->title, "Vellacorde");
  EXPECT_EQ(window->res_name, kAppId) << "the entry's StartupWMClass groups the window";
  EXPECT_EQ(window->res_class, kAppId) << "the entry's StartupWMClass groups the window";
  EXPECT_EQ(window->icon_size, std::make_pair(32ul, 32ul)) << "the installed 32 x 32 icon";

  EXPECT_TRUE(fs::is_regular_file(scratch / "data" / kAppId / "vellacorde.db"));
  child.stop();
  fs::remove_all(scratch);
}

// --- The Debian package -----------------------------------------------------------------------

TEST(DebianPackage, CarriesTheInstalledFilesAndItsLibrariesFontsAndKeyringAsDependencies) {
  const fs::path out = scratch_dir("vellacorde-deb");
  Ran pack = run({CPACK_COMMAND, "-G", "DEB", "--config",
                  std::string(VELLACORDE_BINARY_DIR) + "/CPackConfig.cmake", "-B", out.string()});
  ASSERT_EQ(pack.status, 0) << pack.output;
  std::optional<fs::path> deb;
  for (const auto &entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb")
      deb = entry.path();
  }
  ASSERT_TRUE(deb.has_value()) << pack.output;

  const auto field = [&](const char *name) {
    Ran got = run({"dpkg-deb", "--field", deb->string(), name});
    EXPECT_EQ(got.status, 0) << got.output;
    return got.output;
  };
  EXPECT_EQ(field("Package"), "vellacorde\n");
  EXPECT_EQ(field("Version"), VELLACORDE_VERSION "\n");
  EXPECT_EQ(field("Maintainer"), VELLACORDE_MAINTAINER "\n");
  EXPECT_EQ(field("Homepage"), VELLACORDE_HOMEPAGE "\n");
  // Every extended-description line within 80 columns.
  std::istringstream description(field("Description"));
  for (std::string line; std::getline(description, line);)
    EXPECT_LE(line.size(), 80u) << line;

  // dpkg-shlibdeps' finds (with their version floors) beside the fonts the PDFs cannot do
  // without; the app runs without a Secret Service, so the keyring is only recommended.
  const std::string depends = field("Depends");
  for (const char *dependency : {"libwebkit2gtk-4.1-0 (", "libgtk-3-0 (", "libsecret-1-0 (",
                                 "libqpdf29 (", "libsqlite3-0 (", "fonts-liberation",
                                 "fonts-dejavu-core"}) {
    EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << "\n" << depends;
  }
  EXPECT_EQ(depends.find("gnome-keyring"), std::string::npos) << depends;
  // A font for every script the PDFs print beyond Latin, Greek, Cyrillic, Arabic and Hebrew
  // (DejaVu Sans): CJK, Devanagari, Thai and monochrome emoji.
  const std::string recommends = field("Recommends");
  for (const char *recommended :
       {"fonts-noto-cjk", "fonts-lohit-deva", "fonts-tlwg-loma-ttf", "fonts-symbola",
        "gnome-keyring", "default-dbus-session-bus | dbus-session-bus"}) {
    EXPECT_NE(recommends.find(recommended), std::string::npos) << recommended << "\n"
                                                               << recommends;
  }

  // The packaged entry starts the packaged binary and still passes its validator.
  const fs::path root = out / "root";
  Ran unpack = run({"dpkg-deb", "--extract", deb->string(), root.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  EXPECT_TRUE(fs::is_regular_file(root / "usr/bin/vellacorde"));
  for (const char *size : {"32x32", "128x128", "256x256"}) {
    EXPECT_TRUE(
        fs::is_regular_file(root / "usr/share/icons/hicolor" / size / "apps" / (kAppId + ".png")))
        << size;
  }
  EXPECT_TRUE(fs::is_regular_file(root / "usr/share/metainfo" / (kAppId + ".metainfo.xml")));
  const fs::path entry = root / "usr/share/applications" / (kAppId + ".desktop");
  ASSERT_TRUE(fs::is_regular_file(entry));
  EXPECT_NE(read_file(entry).find("\nExec=/usr/bin/vellacorde\n"), std::string::npos)
      << read_file(entry);
  Ran validate = run({DESKTOP_FILE_VALIDATE, entry.string()});
  EXPECT_EQ(validate.status, 0) << validate.output;

  // The documents Debian wants beside the program: the machine-readable copyright with the
  // licence the AppStream metadata names, the changelog and the manual page, both gzipped.
  const fs::path doc = root / "usr/share/doc/vellacorde";
  const std::string copyright = read_file(doc / "copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                            "copyright-format/1.0/\n",
                            0),
            0u)
      << copyright;
  EXPECT_NE(copyright.find("\nLicense: LicenseRef-proprietary\n"), std::string::npos);
  EXPECT_NE(
      read_file(root / "usr/share/metainfo" / (kAppId + ".metainfo.xml"))
          .find("<project_license>LicenseRef-proprietary</project_license>"),
      std::string::npos);
  Ran changelog = run({"gzip", "-dc", (doc / "changelog.gz").string()});
  EXPECT_EQ(changelog.status, 0) << changelog.output;
  EXPECT_EQ(changelog.output.rfind("vellacorde (" VELLACORDE_VERSION ") ", 0), 0u)
      << changelog.output;
  Ran manual = run({"gzip", "-dc", (root / "usr/share/man/man1/vellacorde.1.gz").string()});
  EXPECT_EQ(manual.status, 0) << manual.output;
  for (const char *mentioned : {"VELLACORDE_LOG", "VELLACORDE_LOG_STYLE", "XDG_DATA_HOME",
                                "com.vellacorde.app/vellacorde.db"})
    EXPECT_NE(manual.output.find(mentioned), std::string::npos) << mentioned;
  fs::remove_all(out);
}

} // namespace
} // namespace vellacorde
