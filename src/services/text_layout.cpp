#include "services/text_layout.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>

namespace vellacorde::services::text {
namespace {

// Byte length of the white-space character at `i`, or 0 when none starts there.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  if (c >= 0 && u_isUWhiteSpace(c))
    return static_cast<std::size_t>(pos) - i;
  return 0;
}

// Byte length of the character (or ill-formed byte run) at `i`.
std::size_t char_length_at(std::string_view s, std::size_t i) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  (void)c;
  return static_cast<std::size_t>(pos) - i;
}

struct CaseMapCloser {
  void operator()(UCaseMap *map) const { ucasemap_close(map); }
};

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
    if (current.size() + word.size() + 1 <= limit) {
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
  // of their own. Breaks never fall before a combining mark. Answers the current width.
  auto take = [&](std::string_view word) -> double {
    double used = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < word.size();) {
      // A character with the combining marks that follow it.
      std::size_t end = i + char_length_at(word, i);
      while (end < word.size()) {
        int32_t pos = static_cast<int32_t>(end);
        UChar32 c = 0;
        U8_NEXT(word.data(), pos, static_cast<int32_t>(word.size()), c);
        if (c < 0 || !(U_GET_GC_MASK(c) & (U_GC_MN_MASK | U_GC_ME_MASK | U_GC_MC_MASK)))
          break;
        end = static_cast<std::size_t>(pos);
      }
      double w = width(word.substr(i, end - i));
      if (i > start && used + w > max_width) {
        lines.emplace_back(word.substr(start, i - start));
        start = i;
        used = 0;
      }
      used += w;
      i = end;
    }
    current.assign(word.substr(start));
    return used;
  };
  // Widths add up (no kerning), so the current line's width is kept, not re-measured.
  const double space = width(" ");
  double current_width = 0;
  for (std::string_view word : split_words(paragraph)) {
    const double word_width = width(word);
    const double joined = current.empty() ? word_width : current_width + space + word_width;
    if (current.size() + word.size() + 1 <= limit && joined <= max_width) {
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

} // namespace vellacorde::services::text
