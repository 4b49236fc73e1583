#include "services/pdf_text_runs.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace vellacorde::services::pdf_fonts {
namespace {

// Whether any character could start a right-to-left run; text without one needs no bidi pass.
bool may_be_right_to_left(const std::u32string &text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x590; });
}

struct BidiCloser {
  void operator()(UBiDi *b) const { ubidi_close(b); }
};

} // namespace

std::u32string decode(std::string_view utf8) {
  std::u32string text;
  text.reserve(utf8.size());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, length, c);
    text.push_back(c < 0 ? kReplacement : static_cast<char32_t>(c));
  }
  return text;
}

bool shown_as_emoji(char32_t c, char32_t next) {
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION) ||
         (next == 0xFE0F && u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC));
}

bool clings(char32_t c) {
  if (c < 0x300)
    return false; // below the first combining marks: the common case, without a table look-up
  if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK))
    return true;
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

std::vector<Run> visual_runs(const std::u32string &text) {
  if (!may_be_right_to_left(text))
    return {Run{0, text.size(), false}};
  std::u16string utf16;
  std::vector<std::size_t> char_at; // UTF-16 index -> character index
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<UChar32>(text[i]);
    const int units = U16_LENGTH(c);
    for (int u = 0; u < units; ++u)
      char_at.push_back(i);
    if (units == 1) {
      utf16.push_back(static_cast<char16_t>(c));
    } else {
      utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
      utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  char_at.push_back(text.size());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
  // The documents are written left to right: a line that opens with a right-to-left name
  // keeps its Latin words in order (a detected base direction would reverse them).
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(utf16.data()),
                static_cast<int32_t>(utf16.size()), UBIDI_LTR, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  if (U_FAILURE(status) || count <= 0)
    return {Run{0, text.size(), false}};
  std::vector<Run> runs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    runs.push_back(Run{char_at[static_cast<std::size_t>(start)],
                       char_at[static_cast<std::size_t>(start + length)], direction == UBIDI_RTL});
  }
  return runs;
}

} // namespace vellacorde::services::pdf_fonts
