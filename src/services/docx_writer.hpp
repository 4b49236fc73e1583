#pragma once
// A minimal word-processing (OOXML) package: one document part of paragraphs
// with at most one run each, one section, and the two relationship/content-type
// parts a reader needs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vellacorde::services::docx {

struct Run {
  std::string text;
  std::optional<int> size_half_points; // w:sz and w:szCs
  bool bold = false;                   // w:b and w:bCs
};

struct Paragraph {
  std::optional<Run> run;
  bool centered = false;                    // w:jc "center"
  std::optional<int> left_indent_twips;     // w:ind w:left
  std::optional<int> mark_size_half_points; // size of the paragraph mark
};

// Page size, margins and header/footer distances in twentieths of a point.
struct Section {
  int width = 0;
  int height = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int left = 0;
  int header = 0;
  int footer = 0;
};

// Escapes &, < and >, and drops what XML 1.0 cannot carry: control characters
// other than tab, line feed and carriage return, U+FFFE/U+FFFF, and bytes that
// are not UTF-8.
std::string escape_text(std::string_view text);

std::string document_xml(const std::vector<Paragraph> &body, const Section &section);

// The ZIP archive's bytes, or the archive writer's error text.
Result<std::string> pack(const std::vector<Paragraph> &body, const Section &section);

} // namespace vellacorde::services::docx
