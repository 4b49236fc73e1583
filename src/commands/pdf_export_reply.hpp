#pragma once
// What the PDF exports answer: the path they wrote, as every export does, and where some of
// the text could not be printed (no installed font has its characters, which print as the
// replacement mark) the sentence that says so beside it.
#include <cstddef>
#include <string>

namespace vellacorde::commands {

struct PdfExported {
  std::string output_path;
  std::size_t unprinted = 0; // characters no installed font has, each time printed
};

// "3 characters could not be printed: no installed font has them" ("1 character could not
// be printed: no installed font has it"); the empty text for none.
std::string unprinted_notice(std::size_t unprinted);

// The path as a JSON text when every character printed; otherwise an object with
// "output_path" and "notice".
std::string pdf_export_reply(const PdfExported &exported);

} // namespace vellacorde::commands
