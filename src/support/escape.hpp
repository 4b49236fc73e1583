#pragma once
// The backslash escapes that the JSON writer and the start-up log's quoting share.

namespace vellacorde::support {

// The escape of a double quote, a backslash, a line feed, a carriage return or a tab; null for
// any other character, which each quoting treats in its own way.
inline const char *common_escape(unsigned char c) {
  switch (c) {
  case '"':
    return "\\\"";
  case '\\':
    return "\\\\";
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\t':
    return "\\t";
  default:
    return nullptr;
  }
}

} // namespace vellacorde::support
