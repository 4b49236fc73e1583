#include "shell/bridge.hpp"

#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "dispatch/dispatcher.hpp"
#include "shell/dialogs.hpp"
#include "shell/scheme.hpp"
#include "shell/script_reply.hpp"
#include "support/json.hpp"
#include "support/secrets.hpp"

namespace vellacorde::shell {

namespace {

constexpr std::string_view kShellPrefix = "plugin:";

void reject(WebKitScriptMessageReply *reply, const std::string &text) { reject_reply(reply, text); }

// On the worker: nothing here may touch GTK or WebKit.
Result<std::string> execute(Bridge &bridge, const std::string &name, const Json &args) {
  try {
    if (bridge.hooks.command) {
      if (auto served = bridge.hooks.command(name, args))
        return std::move(*served);
    }
    return dispatch::dispatch_or_reject(bridge.db, *bridge.session, name, args);
  } catch (const std::exception &e) {
    return fail(e.what());
  } catch (...) {
    return fail("unexpected failure");
  }
}

// The text a failed command is rejected with: its own text, or, for an error whose code the page
// acts on, "\x1e" code "\x1e" text, which the page's bridge splits again (no error text starts
// with that control character).
std::string rejection_text(const Error &error) {
  const std::string_view code = page_code_name(error.code);
  if (code.empty())
    return error.text;
  return fmt::format("\x1e{}\x1e{}", code, error.text);
}

// The command runs on the worker behind every call sent before it; its reply is delivered
// on the main loop, which keeps drawing meanwhile. The arguments (a passphrase) and the reply
// (decrypted values) are cleansed once used, and so is the stack the command ran on.
void run_command(Bridge &bridge, const std::string &name, Json args,
                 WebKitScriptMessageReply *reply) {
  webkit_script_message_reply_ref(reply);
  auto held = std::make_shared<Json>(std::move(args));
  bridge.worker->post([&bridge, name, held, reply] {
    auto result = std::make_shared<Result<std::string>>(execute(bridge, name, *held));
    support::cleanse(*held);
    support::cleanse_stack();
    run_on_main_loop([reply, result] {
      if (*result) {
        reply_json(reply, **result);
        support::cleanse(**result);
      } else {
        reject(reply, rejection_text(result->error()));
      }
      webkit_script_message_reply_unref(reply);
    });
  });
}

void handle(Bridge &bridge, JSCValue *message, WebKitScriptMessageReply *reply) {
  // Only our own page may call in: navigation never leaves our scheme, and this also
  // covers a message sent while some other document is (briefly) shown.
  if (!is_own_uri(webkit_web_view_get_uri(bridge.view))) {
    reject(reply, "calls are accepted only from the application's own page");
    return;
  }

  char *text = jsc_value_to_json(message, 0);
  Result<Json> parsed = text ? support::parse_json_checked(text) : Result<Json>(Json());
  if (text)
    support::cleanse(text, std::strlen(text));
  g_free(text);
  if (!parsed && support::is_json_limit(parsed.error())) {
    reject(reply, "invalid call: " + parsed.error().text);
    return;
  }
  Json call = parsed ? std::move(*parsed) : Json();
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    reject(reply, "invalid call: expected an object with a `cmd` string");
    return;
  }
  const std::string name = call["cmd"].get<std::string>();
  Json args = call.contains("args") ? std::move(call["args"]) : Json::object();
  support::cleanse(call);
  if (bridge.hooks.call && bridge.hooks.call(bridge, name, args, reply))
    return;

  if (std::string_view(name).starts_with(kShellPrefix)) {
    std::optional<DialogKind> kind = dialog_kind(name);
    if (!kind) {
      reject(reply, dispatch::not_found_text(name));
      return;
    }
    Result<DialogOptions> options = read_dialog_options(*kind, args);
    if (!options) {
      reject(reply, options.error().text);
      return;
    }
    if (bridge.hooks.dialog) {
      bridge.hooks.dialog(*options, reply);
    } else {
      show_file_dialog(*options, bridge.window, reply, bridge.dialog_folders);
    }
    return;
  }

  run_command(bridge, name, std::move(args), reply);
}

gboolean on_message(WebKitUserContentManager *, JSCValue *message, WebKitScriptMessageReply *reply,
                    gpointer data) {
  // Nothing may unwind into WebKit's C frames; an escaped exception still answers the page.
  try {
    remember_reply_context(reply, message);
    handle(*static_cast<Bridge *>(data), message, reply);
  } catch (const std::exception &e) {
    reject(reply, e.what());
  } catch (...) {
    reject(reply, "unexpected failure");
  }
  return TRUE;
}

} // namespace

void finish_commands(Bridge &bridge) {
  if (bridge.worker)
    bridge.worker->finish();
}

void connect_bridge(WebKitUserContentManager *manager, Bridge *bridge) {
  if (!bridge->worker)
    bridge->worker = std::make_unique<CommandWorker>();
  std::string signal = std::string("script-message-with-reply-received::") + kIpcHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kIpcHandler,
                                                                         nullptr);
}

} // namespace vellacorde::shell
