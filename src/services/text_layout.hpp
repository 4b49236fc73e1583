#pragma once
// Text rules shared by the document layouts: lines of the terms, Unicode white
// space, the upper-case heading test and the byte-width word wrap. Lengths are
// UTF-8 bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::services::text {

// Cuts at each line feed; a carriage return right before a line feed goes with
// it, and a final line feed starts no further line (so the empty text has no
// lines).
std::vector<std::string_view> split_lines(std::string_view text);

// True when the text is empty or holds only Unicode white space.
bool is_blank(std::string_view text);

// The words between runs of Unicode white space; leading and trailing runs give
// no word.
std::vector<std::string_view> split_words(std::string_view text);

// Full Unicode upper-casing, independent of any locale. Ill-formed bytes stay
// as they are.
std::string to_upper(std::string_view text);

// A heading equals its own upper-case form and is shorter than 50 bytes or ends
// with ":".
bool is_heading(std::string_view line);

// Word wrap of the terms body: words are joined by single spaces while the line
// plus the word plus one stays within `limit`; a word that does not fit on an
// empty line stands alone. Directional isolates count for nothing.
std::vector<std::string> wrap_words(std::string_view paragraph, std::size_t limit);

// The certificate's variant: the current line is emitted whenever the next word
// does not fit, even while it is still empty, so an overlong first word follows
// an empty line.
std::vector<std::string> wrap_words_eager(std::string_view paragraph, std::size_t limit);

// What printed text leaves out: control characters (U+0000 to U+001F), U+007F, U+FFFE and
// U+FFFF. Tab, line feed and carriage return part words, so each becomes a space.
std::string printable(std::string_view text);

// A value set into a line among other text, kept whole in the line's reading order: a value
// holding a right-to-left letter comes wrapped in FIRST STRONG ISOLATE ... POP DIRECTIONAL
// ISOLATE, so the bidi rules neither pull its neighbours into its run (a comma, an address
// that opens with digits) nor reverse a list of such values. Other values come unchanged.
std::string bidi_isolate(std::string_view value);

// Whether a character is one of the directional isolates, which are laid out, not drawn.
bool is_bidi_isolate(char32_t c);

// A single-line text as lines no wider than `max_width` (in the unit `width` answers): the
// text unchanged when it fits; otherwise broken at white space, which disappears at the
// break, and inside a word (between characters, never inside a cluster of a character and its
// marks) where the word alone is wider than the line.
std::vector<std::string> fit_lines(std::string_view text, double max_width,
                                   const std::function<double(std::string_view)> &width);

// Either wrap for text set in measured fonts: a line also ends before it would pass
// `max_width` (in the unit `width` answers), and a word wider than that on its own (a run of
// CJK characters, which has no spaces) is broken between characters, its last piece
// continuing as the current line.
std::vector<std::string> wrap_words_measured(std::string_view paragraph, std::size_t limit,
                                             bool eager, double max_width,
                                             const std::function<double(std::string_view)> &width);

} // namespace vellacorde::services::text
