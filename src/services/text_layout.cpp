#include "services/text_layout.hpp"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace vellacorde::services::text {
namespace {

// Byte length of the white-space character at `i`, or 0 when none starts there.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  // ASCII's white space is tab to carriage return and the space.
  if (const auto byte = static_cast<unsigned char>(s[i]); byte < 0x80)
    return byte == ' ' || (byte >= '\t' && byte <= '\r') ? 1 : 0;
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  if (c >= 0 && u_isUWhiteSpace(c))
    return static_cast<std::size_t>(pos) - i;
  return 0;
}

// Byte length of the character (or ill-formed byte run) at `i`.
std::size_t char_length_at(std::string_view s, std::size_t i) {
  if (static_cast<unsigned char>(s[i]) < 0x80)
    return 1;
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  (void)c;
  return static_cast<std::size_t>(pos) - i;
}

// The text's length as the word wrap counts it: the directional isolates around a value, each
// E2 81 A6 to E2 81 A9, take no room on the line.
std::size_t wrap_length(std::string_view s) {
  std::size_t length = s.size();
  for (std::size_t at = 0; (at = s.find("\xE2\x81", at)) != std::string_view::npos; at += 2) {
    const auto last = at + 2 < s.size() ? static_cast<unsigned char>(s[at + 2]) : 0;
    if (last >= 0xA6 && last <= 0xA9)
      length -= 3;
  }
  return length;
}

struct CaseMapCloser {
  void operator()(UCaseMap *map) const { ucasemap_close(map); }
};

struct BreakCloser {
  void operator()(UBreakIterator *b) const { ubrk_close(b); }
};
struct TextCloser {
  void operator()(UText *t) const { utext_close(t); }
};

// The byte offsets where the text's user-perceived characters (grapheme clusters) end, in
// order; the last is the text's size.
std::vector<std::size_t> grapheme_ends(std::string_view s) {
  std::vector<std::size_t> ends;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, TextCloser> text(
      utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status));
  std::unique_ptr<UBreakIterator, BreakCloser> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  if (U_SUCCESS(status))
    ubrk_setUText(breaks.get(), text.get(), &status);
  if (U_FAILURE(status)) {
    for (std::size_t i = 0; i < s.size();)
      ends.push_back(i += char_length_at(s, i));
    return ends;
  }
  for (int32_t end = ubrk_following(breaks.get(), 0); end != UBRK_DONE;
       end = ubrk_next(breaks.get()))
    ends.push_back(static_cast<std::size_t>(end));
  if (ends.empty() || ends.back() != s.size())
    ends.push_back(s.size());
  return ends;
}

// The longest start of `word` (at least one character) that fits `max_width`, in bytes. The
// widths of its characters, added up, find the place; the piece itself is measured, as
// shaping may make it wider than its characters alone.
std::size_t fitting_prefix(std::string_view word, double max_width,
                           const std::function<double(std::string_view)> &width) {
  const std::vector<std::size_t> ends = grapheme_ends(word);
  std::size_t count = 0, start = 0;
  double used = 0;
  for (std::size_t end : ends) {
    const double w = width(word.substr(start, end - start));
    if (count > 0 && used + w > max_width)
      break;
    used += w;
    start = end;
    ++count;
  }
  while (count > 1 && width(word.substr(0, ends[count - 1])) > max_width)
    --count;
  return count == 0 ? word.size() : ends[count - 1];
}

} // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = white_space_at(text, i);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  std::size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    std::size_t ws = white_space_at(text, i);
    if (ws > 0) {
      if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start, i - word_start));
        word_start = std::string_view::npos;
      }
      i += ws;
    } else {
      if (word_start == std::string_view::npos)
        word_start = i;
      i += char_length_at(text, i);
    }
  }
  if (word_start != std::string_view::npos)
    words.push_back(text.substr(word_start));
  return words;
}

std::string to_upper(std::string_view text) {
  if (text.empty())
    return {};
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: upper-casing must not follow the user's language (no Turkish dotted I).
  // One case map per thread, opened once: the heading test runs for every line of the terms.
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (!map)
    return std::string(text);
  std::string out(text.size() + 16, '\0');
  auto run = [&] {
    status = U_ZERO_ERROR;
    return ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                text.data(), static_cast<int32_t>(text.size()), &status);
  };
  int32_t length = run();
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = run();
  }
  if (U_FAILURE(status))
    return std::string(text);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

bool is_heading(std::string_view line) {
  if (!(line.size() < 50 || (!line.empty() && line.back() == ':')))
    return false;
  // Any a-z changes under upper-casing; plain ASCII without it is its own upper case.
  // Only other text needs the case map.
  bool ascii = true;
  for (char c : line) {
    if (c >= 'a' && c <= 'z')
      return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  return ascii || to_upper(line) == line;
}

namespace {

std::vector<std::string> wrap_by_bytes(std::string_view paragraph, std::size_t limit, bool eager) {
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view word : split_words(paragraph)) {
    if (wrap_length(current) + wrap_length(word) + 1 <= limit) {
      if (!current.empty())
        current += ' ';
      current += word;
    } else if (!current.empty() || eager) {
      lines.push_back(std::move(current));
      current.assign(word);
    } else {
      lines.emplace_back(word);
    }
  }
  if (!current.empty())
    lines.push_back(std::move(current));
  return lines;
}

} // namespace

std::vector<std::string> wrap_words(std::string_view paragraph, std::size_t limit) {
  return wrap_by_bytes(paragraph, limit, false);
}

std::vector<std::string> wrap_words_eager(std::string_view paragraph, std::size_t limit) {
  return wrap_by_bytes(paragraph, limit, true);
}

std::vector<std::string> wrap_words_measured(std::string_view paragraph, std::size_t limit,
                                             bool eager, double max_width,
                                             const std::function<double(std::string_view)> &width) {
  std::vector<std::string> lines;
  std::string current;
  // The word becomes the current line; when it is too wide, all but its last piece are lines
  // of their own. Breaks never fall inside a character's cluster. Answers the current width.
  auto take = [&](std::string_view word) -> double {
    double w = width(word);
    while (w > max_width) {
      const std::size_t cut = fitting_prefix(word, max_width, width);
      if (cut >= word.size())
        break;
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
      w = width(word);
    }
    current.assign(word);
    return w;
  };
  // Widths add up (no kerning), so the current line's width is kept, not re-measured.
  const double space = width(" ");
  double current_width = 0;
  for (std::string_view word : split_words(paragraph)) {
    const double word_width = width(word);
    const double joined = current.empty() ? word_width : current_width + space + word_width;
    if (wrap_length(current) + wrap_length(word) + 1 <= limit && joined <= max_width) {
      if (!current.empty())
        current += ' ';
      current += word;
      current_width = joined;
    } else if (!current.empty() || eager) {
      lines.push_back(std::move(current));
      current.clear();
      current_width = take(word);
    } else if (word_width <= max_width) {
      lines.emplace_back(word); // too many bytes but narrow enough: stands alone, as unmeasured
    } else {
      current_width = take(word);
    }
  }
  if (!current.empty())
    lines.push_back(std::move(current));
  return lines;
}

std::string printable(std::string_view text) {
  // Most text has none of them: no control character, no U+007F, no U+FFFE or U+FFFF (whose
  // UTF-8 starts with 0xEF).
  if (std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F && byte != 0xEF;
      }))
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    if (c == '\t' || c == '\n' || c == '\r')
      out += ' ';
    else if ((c >= 0 && c < 0x20) || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
      continue;
    else
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string bidi_isolate(std::string_view value) {
  const auto length = static_cast<int32_t>(value.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(value.data(), i, length, c);
    const UCharDirection direction = c < 0 ? U_LEFT_TO_RIGHT : u_charDirection(c);
    if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
      return "\u2068" + std::string(value) + "\u2069";
  }
  return std::string(value);
}

bool is_bidi_isolate(char32_t c) { return c >= 0x2066 && c <= 0x2069; }

std::vector<std::string> fit_lines(std::string_view text, double max_width,
                                   const std::function<double(std::string_view)> &width) {
  if (width(text) <= max_width)
    return {std::string(text)};
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (width(rest) <= max_width) {
      lines.emplace_back(rest);
      break;
    }
    // The furthest word end whose line fits; the white space after it disappears.
    std::size_t fits = 0; // bytes of the line
    bool in_word = false;
    for (std::size_t i = 0; i < rest.size();) {
      const std::size_t n = white_space_at(rest, i);
      if (n == 0) {
        in_word = true;
        i += char_length_at(rest, i);
        continue;
      }
      if (in_word) {
        if (width(rest.substr(0, i)) > max_width)
          break; // longer lines are wider still
        fits = i;
      }
      in_word = false;
      i += n;
    }
    std::size_t leading = 0; // white space that starts the text (kept on its first line)
    while (leading < rest.size() && white_space_at(rest, leading) > 0)
      leading += white_space_at(rest, leading);
    if (fits <= leading) {
      // The first word alone is too wide: break it inside, after the white space before it.
      std::string_view word = rest.substr(leading);
      std::size_t word_end = 0;
      while (word_end < word.size() && white_space_at(word, word_end) == 0)
        word_end += char_length_at(word, word_end);
      const double lead_width = leading > 0 ? width(rest.substr(0, leading)) : 0;
      fits = leading + fitting_prefix(word.substr(0, word_end), max_width - lead_width, width);
    }
    lines.emplace_back(rest.substr(0, fits));
    rest.remove_prefix(fits);
    while (!rest.empty() && white_space_at(rest, 0) > 0)
      rest.remove_prefix(white_space_at(rest, 0));
  }
  return lines;
}

} // namespace vellacorde::services::text
