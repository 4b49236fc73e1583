#include "shell/script_reply.hpp"

#include <unordered_map>

namespace vellacorde::shell {

namespace {

// The JavaScript context of the page that sent each pending call. A reply's value must be
// made in that context: values made in a private context of our own corrupt the engine's
// heap after a few hundred replies and crash the window. Touched on the main thread only.
std::unordered_map<WebKitScriptMessageReply *, JSCContext *> &pending_contexts() {
  static std::unordered_map<WebKitScriptMessageReply *, JSCContext *> contexts;
  return contexts;
}

// The caller owns the returned reference (or gets null when the call was never seen).
JSCContext *take_context(WebKitScriptMessageReply *reply) {
  auto it = pending_contexts().find(reply);
  if (it == pending_contexts().end())
    return nullptr;
  JSCContext *context = it->second;
  pending_contexts().erase(it);
  return context;
}

} // namespace

void remember_reply_context(WebKitScriptMessageReply *reply, JSCValue *message) {
  JSCContext *context = jsc_value_get_context(message);
  if (!context)
    return;
  // Each call arrives once and is answered once, so its entry is always new.
  pending_contexts().emplace(reply, static_cast<JSCContext *>(g_object_ref(context)));
}

void reply_json(WebKitScriptMessageReply *reply, const std::string &json) {
  JSCContext *context = take_context(reply);
  if (!context) {
    webkit_script_message_reply_return_error_message(reply, "the calling page is gone");
    return;
  }
  JSCValue *value = jsc_value_new_string(context, json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_object_unref(context);
}

void reject_reply(WebKitScriptMessageReply *reply, const std::string &text) {
  if (JSCContext *context = take_context(reply))
    g_object_unref(context);
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

} // namespace vellacorde::shell
