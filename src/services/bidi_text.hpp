#pragma once
// Directional isolates in the documents' text. A value set among other words is isolated
// (text::bidi_isolate) so that a right-to-left name keeps a number, a bracket or a dollar sign
// after it outside its run; these helpers keep that true where the documents cut their text
// into lines and measure it.
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::services::text {

// Each line of a value isolated by itself (text::bidi_isolate), since the documents lay out
// each line of their text apart: at every line feed, a carriage return just before it staying
// outside the isolate. A value without a right-to-left letter comes back unchanged.
std::string isolate_lines(std::string_view value);

// Whether the text holds a directional isolate (U+2066 to U+2069).
bool has_isolates(std::string_view text);

// The text without its directional isolates (U+2066 to U+2069), which take no room on the
// page: what the tests of a line's length look at.
std::string without_isolates(std::string_view text);

// Lines cut from one text, each laid out by itself: a line that starts inside an isolate left
// open by the lines before it opens it again, in the direction it had (LEFT-TO-RIGHT or
// RIGHT-TO-LEFT ISOLATE), so its words keep their neighbours out of their run there too.
void reopen_isolates(std::vector<std::string> &lines);

} // namespace vellacorde::services::text
