// The automation executable driven the way the end-to-end suites drive it: WebKitWebDriver
// over W3C WebDriver HTTP, a session on the app's one window. Checks the contract those
// suites rely on (capabilities, the command bridge, the dialog queue, closing) and that the
// window keeps drawing while a command runs. CTest starts it under xvfb-run and
// dbus-run-session.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "loopback.hpp"
#include "support/json.hpp"

namespace vellacorde {
namespace {

using namespace shell_test;

struct HttpReply {
  int status = 0;
  Json body;
};

// One request on its own connection (the driver speaks plain HTTP/1.1 on loopback).
std::optional<HttpReply> http(int port, const std::string &method, const std::string &path,
                              const std::optional<Json> &body = std::nullopt) {
  int fd = connect_loopback(port);
  if (fd < 0)
    return std::nullopt;
  std::string payload = body ? body->dump() : "";
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "Connection: close\r\nContent-Type: application/json\r\n" +
                        "Content-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
  for (std::size_t sent = 0; sent < request.size();) {
    ssize_t n = write(fd, request.data() + sent, request.size() - sent);
    if (n <= 0) {
      close(fd);
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    raw.append(buffer, static_cast<std::size_t>(n));
  close(fd);

  std::size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos || raw.size() < 12)
    return std::nullopt;
  std::string head = raw.substr(0, head_end);
  std::string content = raw.substr(head_end + 4);
  std::string lower = head;
  for (char &c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("transfer-encoding: chunked") != std::string::npos) {
    std::string joined;
    std::size_t at = 0;
    while (at < content.size()) {
      std::size_t line_end = content.find("\r\n", at);
      if (line_end == std::string::npos)
        break;
      std::size_t size = std::stoul(content.substr(at, line_end - at), nullptr, 16);
      if (size == 0)
        break;
      joined += content.substr(line_end + 2, size);
      at = line_end + 2 + size + 2;
    }
    content = joined;
  }
  HttpReply reply;
  reply.status = std::stoi(raw.substr(9, 3));
  reply.body = Json::parse(content, nullptr, false);
  return reply;
}

class Automation : public ::testing::Test {
protected:
  fs::path dir;
  std::unique_ptr<Child> driver;
  int port = 0;
  std::string session;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vellacorde-automation-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The driver starts the app with its own environment, so the app gets these folders.
    driver = std::make_unique<Child>(dir);
    port = free_port();
    driver->start({WEBKIT_WEBDRIVER, "--port=" + std::to_string(port)}, false);
    for (int i = 0; i < 200 && !http(port, "GET", "/status"); ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(http(port, "GET", "/status")) << "the driver did not come up\n" << driver->err();
  }

  void TearDown() override {
    if (!session.empty())
      http(port, "DELETE", "/session/" + session);
    driver.reset();
    fs::remove_all(dir);
  }

  static Json capabilities() {
    return {{"capabilities",
             {{"alwaysMatch",
               {{"browserName", "vellacorde-automation"},
                {"webkitgtk:browserOptions",
                 {{"binary", VELLACORDE_AUTOMATION}, {"args", {"--automation"}}}}}}}}};
  }

  Json start_session() {
    auto reply = http(port, "POST", "/session", capabilities());
    EXPECT_TRUE(reply && reply->status == 200) << (reply ? reply->body.dump() : "no reply") << "\n"
                                               << driver->err();
    if (!reply || reply->status != 200)
      return {};
    session = reply->body["value"]["sessionId"];
    return reply->body["value"];
  }

  // Runs an async script in the page; `body` ends by calling done(value).
  Json run(const std::string &body) {
    std::string script = "const done = arguments[arguments.length - 1];\n"
                         "const ipc = window.webkit.messageHandlers.ipc;\n"
                         "const call = (cmd, args) => ipc.postMessage({cmd, args})"
                         ".then((ok) => ({ok}), (e) => ({err: e.message}));\n"
                         "(async () => {\n" +
                         body + "\n})().then(done, (e) => done({script_error: String(e)}));";
    auto reply = http(port, "POST", "/session/" + session + "/execute/async",
                      Json{{"script", script}, {"args", Json::array()}});
    if (!reply)
      return {{"http_error", "no reply"}};
    return reply->body["value"];
  }
};

TEST_F(Automation, ASessionDrivesTheWindowAndDialogsAnswerFromTheQueue) {
  Json caps = start_session();
  ASSERT_FALSE(session.empty());
  EXPECT_EQ(caps["capabilities"]["browserName"], "vellacorde-automation");

  auto url = http(port, "GET", "/session/" + session + "/url");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->body["value"], "vellacorde://localhost/");

  Json r = run(R"JS(
    const until = async (f) => { for (let i = 0; i < 400 && !f(); i++) await new Promise((r) => setTimeout(r, 50)); };
    await until(() => document.querySelector("h1"));
    const out = { heading: document.querySelector("h1")?.textContent ?? null };
    out.ping = await call("ping", {});
    out.queued = await call("plugin:dialog|queue", { paths: ["/tmp/chosen.json", null, ["/a.json", "/b.json"]] });
    out.save = await call("plugin:dialog|save", { options: { title: "Save Backup", defaultPath: "vellacorde-backup.json",
                                                           filters: [{ name: "JSON Files", extensions: ["json"] }] } });
    out.cancelled = await call("plugin:dialog|open", { options: { title: "Select Backup File" } });
    out.multiple = await call("plugin:dialog|open", { options: { multiple: true } });
    out.empty = await call("plugin:dialog|open", {});
    out.bad_queue = await call("plugin:dialog|queue", { paths: [5] });
    out.history = await call("plugin:dialog|history", {});
    return out;
  )JS");
  EXPECT_EQ(r["heading"], "Secure Your Vellacorde");
  EXPECT_EQ(r["ping"], Json({{"ok", "\"pong\""}}));
  EXPECT_EQ(r["queued"], Json({{"ok", "3"}}));
  EXPECT_EQ(r["save"], Json({{"ok", "\"/tmp/chosen.json\""}}));
  EXPECT_EQ(r["cancelled"], Json({{"ok", "null"}}));
  EXPECT_EQ(r["multiple"], Json({{"ok", R"(["/a.json","/b.json"])"}}));
  EXPECT_EQ(r["empty"], Json({{"err", "no dialog answer queued"}}));
  EXPECT_EQ(r["bad_queue"],
            Json({{"err", "invalid dialog queue: each entry is a path, null or a list of paths"}}));
  Json history = Json::parse(r["history"]["ok"].get<std::string>(), nullptr, false);
  ASSERT_EQ(history.size(), 4u) << r.dump();
  EXPECT_EQ(history[0], Json({{"kind", "save"},
                              {"title", "Save Backup"},
                              {"defaultPath", "vellacorde-backup.json"},
                              {"filters", {{{"name", "JSON Files"}, {"extensions", {"json"}}}}},
                              {"multiple", false},
                              {"directory", false}}));
  EXPECT_EQ(history[1]["title"], "Select Backup File");
  EXPECT_EQ(history[2]["multiple"], true);

  // Deleting the session closes the window (and with it the app).
  auto closed = http(port, "DELETE", "/session/" + session);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->status, 200) << closed->body.dump();
  session.clear();
}

TEST_F(Automation, TheWindowKeepsDrawingWhileACommandRunsAndCommandsKeepTheirOrder) {
  start_session();
  ASSERT_FALSE(session.empty());
  // Animation frames are counted while a 2 s command runs; a ping sent after it answers
  // after it (one at a time, in arrival order), and a dialog is not held up behind either.
  Json r = run(R"JS(
    let frames = 0, longestGap = 0, last = performance.now(), running = true;
    const tick = (t) => { frames++; longestGap = Math.max(longestGap, t - last); last = t;
                          if (running) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    const order = [];
    const slow = call("automation:sleep", { ms: 5000 }).then((r) => order.push(["sleep", r]));
    const ping = call("ping", {}).then((r) => order.push(["ping", r]));
    await call("plugin:dialog|queue", { paths: [null] });
    const dialog = call("plugin:dialog|open", {}).then((r) => order.push(["dialog", r]));
    await Promise.all([slow, ping, dialog]);
    running = false;
    longestGap = Math.max(longestGap, performance.now() - last);
    return { frames, longestGap, order };
  )JS");
  ASSERT_TRUE(r.contains("frames")) << r.dump();
  EXPECT_EQ(r["order"], Json::parse(R"([["dialog", {"ok": "null"}], ["sleep", {"ok": "null"}],
                                        ["ping", {"ok": "\"pong\""}]])"));
  // Blocking the window's thread would give no frame at all during the command: one gap
  // as long as the command. A busy machine slows the frames (one in 1.7 s has been seen under
  // a parallel build), but does not stop them; the command is long enough to tell the two apart.
  EXPECT_GE(r["frames"].get<int>(), 2) << r.dump();
  EXPECT_LT(r["longestGap"].get<double>(), 4500) << r.dump();
}

} // namespace
} // namespace vellacorde
