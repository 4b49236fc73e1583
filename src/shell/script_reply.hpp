#pragma once
// Answers to the page's script-message calls, for the command bridge and the file dialogs:
// each call is answered exactly once, with a JSON text or a rejection.
#include <string>

#include <webkit2/webkit2.h>

namespace vellacorde::shell {

// Keeps the JavaScript context of the page that sent `message`, in which its answer is made.
// Call once per call, on the main thread, when it arrives.
void remember_reply_context(WebKitScriptMessageReply *reply, JSCValue *message);

// Resolves the page's promise with `json` (a JSON text, which the page parses). Every call
// gets exactly one answer: this or reject_reply.
void reply_json(WebKitScriptMessageReply *reply, const std::string &json);

// Rejects the page's promise with `text`.
void reject_reply(WebKitScriptMessageReply *reply, const std::string &text);

} // namespace vellacorde::shell
