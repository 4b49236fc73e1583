// Development tool: writes the terms and certificate documents of a fixed set of inputs (every
// script the PDFs print, schedules, an exhibit, long words, characters no font has) into a
// folder, with the clock pinned and the PDF's file identifier (which qpdf derives from the
// time) blanked, so that two builds' folders can be compared byte for byte:
//   vellacorde-document-samples DIR && cmp -s DIR/a DIR2/a ...   (scripts/compare-documents)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "services/certificate_document.hpp"
#include "services/docx_service.hpp"
#include "services/pdf_service.hpp"
#include "support/time.hpp"

namespace {

using namespace vellacorde::services;

// Copies the whole file through stream-buffer iterators, which skip no whitespace; binary mode
// keeps every byte as stored. A path that cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// qpdf writes "/ID [<hex><hex>]" from the current time; everything else is the layout's.
void blank_file_id(const std::filesystem::path &path) {
  std::string bytes = read(path);
  // Static, so the pattern is compiled once for all the PDFs. It matches lower-case hex only, with
  // one space after /ID and nothing between the two strings; an identifier spelled any other way
  // stays as it is.
  static const std::regex id("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]");
  bytes = std::regex_replace(bytes, id, "/ID [<0><0>]");
  // The old content is already in memory, so truncating here loses nothing. The temporary stream
  // closes at the end of the statement, so the file is complete when the caller goes on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The pages argument counts articles, not measured pages: each is a heading and 20 one-line
// clauses, so 3 gives 60 clauses, numbered 1.1 to 3.20. Zero gives an empty text.
std::string paragraphs(int pages, std::string_view name) {
  std::string terms;
  for (int p = 0; p < pages; ++p) {
    terms += fmt::format("ARTICLE {} - PROVISIONS\n\n", p + 1);
    for (int i = 0; i < 20; ++i)
      terms += fmt::format("The trustee shall hold, manage and distribute the property of {} for "
                           "the benefit of the beneficiaries (clause {}.{}) as these terms "
                           "provide.\n",
                           name, p + 1, i + 1);
  }
  return terms;
}

// Puts the name into the trust's name, the clauses, the assets and a document title, so one script
// is laid out in several places. It returns plain fields, from which main builds a document for
// each format.
terms_document::TermsFields terms(std::string_view name, int pages) {
  terms_document::TermsFields in;
  in.trust_name = fmt::format("{} Family Trust", name);
  in.state = "CA";
  in.trust_type = "living";
  in.effective_date = "2024-01-15";
  in.terms = paragraphs(pages, name);
  // The rows differ in what they leave out: Car has no amount while Shares has 0.0, and the last
  // member is absent, empty or filled. Missing and empty values thus both reach the layout.
  in.assets = {
      {fmt::format("House of {}", name), "real_estate", std::nullopt, 25000000.0, "", std::nullopt},
      {fmt::format("Asset 6 investment {}", name), "investment", std::nullopt, 1074070.0,
       "12345678", std::string("Bank of ") + std::string(name)},
      {"Car", "vehicle", std::nullopt, std::nullopt, "", std::nullopt},
      {"Shares", "business_interest", std::nullopt, 0.0, "", std::string("")},
      {"Painting", "custom", std::nullopt, 150000.0, "", std::nullopt},
  };
  in.documents = {{fmt::format("Deed of {}", name), "deed"}, {"Will", "will"}};
  in.include_assets = true;
  in.include_documents = true;
  return in;
}

certificate::CertificateDocument certificate_sample(std::string_view name) {
  certificate::CertificateFields in;
  in.trust_name = fmt::format("{} Family Trust", name);
  in.state = "CA";
  in.date = "2024-01-15";
  // The name appears twice, the second time between a house number and a Latin street name, which
  // mixes scripts and digits in one line.
  in.acting_trustees = fmt::format("{}, 12 {} Ocean Ave", name, name);
  in.successors = "None designated";
  in.grantors = fmt::format("{} Senior, 1 Main St, Springfield", name);
  in.revocability = "Revocable";
  in.revoke_power_holders = fmt::format("{} Senior", name);
  in.powers = {"Buy, sell, convey, pledge, mortgage, lease, or transfer real or personal property",
               "Handle all tax matters on behalf of " + std::string(name)};
  in.co_trustee_authority = "N/A";
  in.tax_id = "*****6789";
  // Reads in.trust_name, so it must stay below that assignment.
  in.title_manner = fmt::format("{}, Trustee of the {} dated 2024-01-15", name, in.trust_name);
  in.trust_id = "00000000-0000-4000-8000-000000000000";
  in.date_issued = "2024-01-15";
  return certificate::build_document(in);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  // Must run before the first document is generated, so that every reading of this clock gives the
  // same instant.
  vellacorde::timeutil::set_clock_for_tests([] {
    return vellacorde::timeutil::Clock::time_point{
        std::chrono::duration_cast<vellacorde::timeutil::Clock::duration>(
            std::chrono::seconds{1772625600})};
  });
  const std::filesystem::path dir = argv[1];
  // An existing folder is accepted and not emptied, so files from an earlier run with other labels
  // stay in it.
  std::filesystem::create_directories(dir);
  // The ASCII label goes into file names, the UTF-8 name into the documents. Some literals are
  // split because a hex escape takes every hex digit after it: "\xB3" followed directly by "d"
  // would be read as one escape. Adjacent pieces are joined again, even inside a character.
  const std::vector<std::pair<const char *, std::string>> names = {
      {"latin", "Anne Marie O'Neil"},
      {"latin-extended", "Zo\xC3\xAB \xC5\x81\xC3\xB3"
                         "d\xC5\xBA \xC8\x98tef\xC4\x83nescu"},
      {"greek", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4"
                "\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82"},
      {"cyrillic", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0"
                   "\xB2"},
      {"chinese", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"},
      {"japanese", "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89"},
      {"korean", "\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80"},
      {"arabic", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD8\xA8\xD8\xAF \xD8\xA7\xD9\x84\xD9"
                 "\x84\xD9\x87"},
      {"hebrew", "\xD7\x93\xD7\x95\xD7\x93 \xD7\x9B\xD7\x94\xD7\x9F"},
      {"devanagari", "\xE0\xA4\x85\xE0\xA4\xA8\xE0\xA5\x80\xE0\xA4\xA4\xE0\xA4\xBE \xE0\xA4\xB6"
                     "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xBE"},
      {"thai", "\xE0\xB8\xAA\xE0\xB8\xA1\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA2 \xE0\xB9\x83\xE0\xB8"
               "\x88\xE0\xB8\x94\xE0\xB8\xB5"},
      {"emoji", "Sam \xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xE2\x9D\xA4\xEF\xB8\x8F"},
      {"combining", "Jose\xCC\x81 Ren\xC3\xA9\xCC\xA3"},
      {"no-font", "Ada \xF4\x8F\xBF\xBD\xF3\xB0\x80\x80 Lovelace"},
      {"long-cjk", std::string(200, 'x') + " " +
                       [] {
                         std::string s;
                         // 80 rounds of two three-byte characters give 160 characters without a
                         // space, after a word of 200 letters.
                         for (int i = 0; i < 80; ++i)
                           s += "\xE4\xBF\xA1\xE6\x89\x98";
                         return s;
                       }()},
  };
  // Each name adds five files, two formats at two lengths and one certificate, so the 15 names
  // make 75.
  int written = 0;
  for (const auto &[label, name] : names) {
    for (int pages : {1, 3}) {
      const auto input = terms(name, pages);
      const auto pdf = dir / fmt::format("terms-{}-{}.pdf", label, pages);
      // The first failure ends the run with status 1, leaving the documents already written in the
      // folder.
      if (auto r =
              PdfService::generate_terms_pdf(terms_document::build_document(input), pdf.string());
          !r) {
        std::fprintf(stderr, "%s: %s\n", pdf.c_str(), r.error().text.c_str());
        return 1;
      }
      blank_file_id(pdf);
      const auto docx = dir / fmt::format("terms-{}-{}.docx", label, pages);
      if (auto r = DocxService::generate_terms_docx(terms_document::build_document(input),
                                                    docx.string());
          !r) {
        std::fprintf(stderr, "%s: %s\n", docx.c_str(), r.error().text.c_str());
        return 1;
      }
      written += 2;
    }
    // Outside the length loop, because the certificate's fields do not depend on the number of
    // articles.
    const auto cert = dir / fmt::format("certificate-{}.pdf", label);
    if (auto r = PdfService::generate_certificate_pdf(certificate_sample(name), cert.string());
        !r) {
      std::fprintf(stderr, "%s: %s\n", cert.c_str(), r.error().text.c_str());
      return 1;
    }
    blank_file_id(cert);
    ++written;
  }
  std::printf("%d documents written to %s\n", written, dir.c_str());
  return 0;
}
