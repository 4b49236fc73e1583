/*
 * Builds a word-processing package in memory: the paragraphs become one XML part, which is zipped
 * with two fixed parts that tell a reader what it is and where to find it. Paragraph text passes
 * through the escaping step on its way into the XML, so callers hand over raw text. The archive is
 * written into a memory source that outlives it, and the finished bytes are read back from that
 * source after the archive is closed.
 */
#include "services/docx_writer.hpp"

#include <unicode/utf8.h>
#include <zip.h>

#include <array>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace vellacorde::services::docx {
namespace {

// The override gives the main part its own type; without it the part would fall under the plain
// XML default for its extension. Its part name must match the entry name used in pack.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The entry point of the package: a reader follows this relationship to the main part, so the
// target must match the entry name in pack as well.
constexpr std::string_view kPackageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

bool allowed_in_xml(UChar32 c) {
  if (c == 0x9 || c == 0xA || c == 0xD)
    return true;
  // DEL is valid XML but prints as a box in word processors; the PDFs leave it out too.
  if (c < 0x20 || c == 0x7F)
    return false;
  if (c >= 0xD800 && c <= 0xDFFF)
    return false;
  if (c == 0xFFFE || c == 0xFFFF)
    return false;
  return c <= 0x10FFFF;
}

// Writes the size twice, because word processors take the size of complex scripts such as Arabic
// or Hebrew from the second element.
void append_size(std::string &xml, int half_points) {
  const std::string value = std::to_string(half_points);
  xml += R"(<w:sz w:val=")";
  xml += value;
  xml += R"("/><w:szCs w:val=")";
  xml += value;
  xml += R"("/>)";
}

void append_paragraph(std::string &xml, const Paragraph &p) {
  const bool has_properties = p.centered || p.left_indent_twips || p.mark_size_half_points;
  // A paragraph with an empty run does not take this path; it is written out with an empty text
  // element.
  if (!has_properties && !p.run) {
    xml += "<w:p/>";
    return;
  }
  xml += "<w:p>";
  if (has_properties) {
    // Schema order inside w:pPr: ind, jc, then the paragraph mark's rPr.
    xml += "<w:pPr>";
    if (p.left_indent_twips)
      xml += fmt::format(R"(<w:ind w:left="{}"/>)", *p.left_indent_twips);
    if (p.centered)
      xml += R"(<w:jc w:val="center"/>)";
    if (p.mark_size_half_points) {
      xml += "<w:rPr>";
      append_size(xml, *p.mark_size_half_points);
      xml += "</w:rPr>";
    }
    xml += "</w:pPr>";
  }
  if (p.run) {
    xml += "<w:r>";
    if (p.run->bold || p.run->size_half_points) {
      xml += "<w:rPr>";
      if (p.run->bold)
        xml += "<w:b/><w:bCs/>";
      if (p.run->size_half_points)
        append_size(xml, *p.run->size_half_points);
      xml += "</w:rPr>";
    }
    // Without the preserve attribute a reader may drop spaces at the start and end of the text.
    xml += R"(<w:t xml:space="preserve">)";
    xml += escape_text(p.run->text);
    xml += "</w:t></w:r>";
  }
  xml += "</w:p>";
}

struct ArchiveCloser {
  void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct SourceFreer {
  void operator()(zip_source_t *source) const { zip_source_free(source); }
};

// The text belongs to the error object, so it is copied before the object is released. The error
// must not be used afterwards.
std::string error_text(zip_error_t *error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

} // namespace

// Quotes are left alone, so the result fits element content but not an attribute value. "A & B" is
// built from three pieces: "A ", the escaped ampersand and " B".
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  int32_t pos = 0;
  while (pos < length) {
    // A run of ASCII that is allowed and needs no escape goes over in one piece.
    int32_t plain = pos;
    while (plain < length) {
      const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(plain)]);
      if (byte < 0x20 || byte >= 0x7F || byte == '&' || byte == '<' || byte == '>')
        break;
      ++plain;
    }
    if (plain > pos) {
      out.append(text.data() + pos, static_cast<std::size_t>(plain - pos));
      pos = plain;
      continue;
    }
    const int32_t start = pos;
    UChar32 c = 0;
    // Moves pos past the character, or past the ill-formed bytes with c negative, so the loop
    // advances even when nothing is written.
    U8_NEXT(text.data(), pos, length, c);
    if (c < 0 || !allowed_in_xml(c))
      continue;
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out.append(text.data() + start, static_cast<std::size_t>(pos - start));
    }
  }
  return out;
}

std::string document_xml(const std::vector<Paragraph> &body, const Section &section) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      "<w:body>";
  for (const auto &paragraph : body)
    append_paragraph(xml, paragraph);
  // The section properties must be the last element of the body, after the paragraphs.
  xml += fmt::format(
      R"(<w:sectPr><w:pgSz w:w="{}" w:h="{}"/>)"
      R"(<w:pgMar w:top="{}" w:right="{}" w:bottom="{}" w:left="{}" w:header="{}" w:footer="{}" w:gutter="0"/>)"
      "</w:sectPr>",
      section.width, section.height, section.top, section.right, section.bottom, section.left,
      section.header, section.footer);
  xml += "</w:body></w:document>";
  return xml;
}

Result<std::string> pack(const std::vector<Paragraph> &body, const Section &section) {
  const std::string document = document_xml(body, section);
  // Views, not copies: the archive reads the document text only when it is closed, so that string
  // has to live until then.
  const std::array<std::pair<const char *, std::string_view>, 3> parts = {{
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kPackageRelationships},
      {"word/document.xml", document},
  }};

  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFreer> memory(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!memory)
    return fail(error_text(&error));
  // The archive takes a reference on close; ours keeps the finished bytes
  // readable.
  zip_source_keep(memory.get());
  // Declared after the memory source and so destroyed before it: on an early return the archive is
  // discarded first, and then our own reference is dropped.
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_source_free(memory.get()); // the reference the failed open did not take
    return fail(error_text(&error));
  }
  zip_error_fini(&error);

  for (const auto &[name, data] : parts) {
    // The final 0 tells the library not to free the data, which stays ours.
    zip_source_t *part = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (!part)
      return fail(zip_strerror(archive.get()));
    // A successful add hands the part to the archive; after a failed one it is still ours to free.
    if (zip_file_add(archive.get(), name, part, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(part);
      return fail(zip_strerror(archive.get()));
    }
  }
  // The compression and writing happen here. A failed close leaves the archive open, so its owner
  // still has to discard it; a successful one has freed it, and discarding it again would be a
  // double free.
  if (zip_close(archive.get()) != 0)
    return fail(zip_strerror(archive.get()));
  archive.release(); // closed

  if (zip_source_open(memory.get()) != 0) {
    return fail(zip_error_strerror(zip_source_error(memory.get())));
  }
  std::string bytes;
  std::array<char, 8192> chunk{};
  // A read may return less than a full chunk; only 0 marks the end and a negative count an error.
  for (;;) {
    zip_int64_t n = zip_source_read(memory.get(), chunk.data(), chunk.size());
    if (n < 0) {
      std::string text = zip_error_strerror(zip_source_error(memory.get()));
      zip_source_close(memory.get());
      return fail(text);
    }
    if (n == 0)
      break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  zip_source_close(memory.get());
  return bytes;
}

} // namespace vellacorde::services::docx
