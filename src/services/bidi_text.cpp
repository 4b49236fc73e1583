#include "services/bidi_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "services/text_layout.hpp"

namespace vellacorde::services::text {
namespace {

constexpr char32_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;
constexpr std::string_view kLriText = "\u2066", kRliText = "\u2067";

// The text's characters with the byte offset where each starts.
struct Chars {
  std::vector<char32_t> code;
  std::vector<std::size_t> at;
};

Chars chars_of(std::string_view text) {
  Chars chars;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    chars.at.push_back(static_cast<std::size_t>(i));
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    chars.code.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return chars;
}

// Whether the isolate opened just before `from` reads right to left: an explicit one by its
// kind, FIRST STRONG ISOLATE by the first strong letter up to its matching end (nested isolates
// skipped), left to right when there is none.
bool opens_right_to_left(const std::vector<char32_t> &text, std::size_t from, char32_t opener) {
  if (opener != kFsi)
    return opener == kRli;
  int depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == kLri || c == kRli || c == kFsi) {
      ++depth;
    } else if (c == kPdi) {
      if (depth-- == 0)
        return false;
    } else if (depth == 0) {
      const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
      if (direction == U_LEFT_TO_RIGHT)
        return false;
      if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
        return true;
    }
  }
  return false;
}

} // namespace

std::string isolate_lines(std::string_view value) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = value.find('\n', start);
    std::string_view line =
        value.substr(start, end == std::string_view::npos ? value.npos : end - start);
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return)
      line.remove_suffix(1);
    out += bidi_isolate(line);
    if (carriage_return)
      out += '\r';
    if (end == std::string_view::npos)
      return out;
    out += '\n';
    start = end + 1;
  }
}

bool has_isolates(std::string_view text) {
  // Each isolate is E2 81 A6 to E2 81 A9 in UTF-8.
  for (std::size_t at = 0; (at = text.find("\xE2\x81", at)) != std::string_view::npos; at += 2) {
    if (at + 2 < text.size()) {
      const auto last = static_cast<unsigned char>(text[at + 2]);
      if (last >= 0xA6 && last <= 0xA9)
        return true;
    }
  }
  return false;
}

std::string without_isolates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const Chars chars = chars_of(text);
  for (std::size_t i = 0; i < chars.code.size(); ++i) {
    const std::size_t end = i + 1 < chars.at.size() ? chars.at[i + 1] : text.size();
    if (!is_bidi_isolate(chars.code[i]))
      out.append(text.substr(chars.at[i], end - chars.at[i]));
  }
  return out;
}

void reopen_isolates(std::vector<std::string> &lines) {
  if (std::none_of(lines.begin(), lines.end(), [](const auto &line) { return has_isolates(line); }))
    return;
  // The characters of all lines in a row, each line decoded by itself, to find the direction
  // of an isolate that goes on past its line.
  std::vector<char32_t> text;
  std::vector<std::size_t> counts;
  for (const auto &line : lines) {
    const std::vector<char32_t> code = chars_of(line).code;
    text.insert(text.end(), code.begin(), code.end());
    counts.push_back(code.size());
  }
  std::vector<bool> open; // the isolates open at this point, outermost first: right to left?
  std::size_t next = 0;   // index into `text` of the current line's first character
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string &line = lines[n];
    const std::size_t count = counts[n];
    std::string reopened;
    for (bool right_to_left : open)
      reopened += right_to_left ? kRliText : kLriText;
    for (std::size_t i = next; i < next + count; ++i) {
      const char32_t c = text[i];
      if (c == kLri || c == kRli || c == kFsi)
        open.push_back(opens_right_to_left(text, i + 1, c));
      else if (c == kPdi && !open.empty())
        open.pop_back();
    }
    next += count;
    if (!reopened.empty())
      line.insert(0, reopened);
  }
}

} // namespace vellacorde::services::text
