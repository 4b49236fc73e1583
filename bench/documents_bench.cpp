// Terms PDF and DOCX at about 1, 10 and 100 pages, against a baseline that builds the same
// lines through the bare qpdf and libzip calls, with no layout logic. The terms PDF is also
// measured with one CJK name in it, and with an Arabic name and an emoji (shaped right to
// left, the emoji from the monochrome emoji font), each of which sets the whole document in
// embedded font subsets, against the same document in WinAnsi text. Both sides produce the
// file's bytes in memory, so the ratio shows what the layouts and writers add; the ToFile runs
// add the atomic write (temporary file, fsync, rename) for the whole export's time.
//
// Every case is timed after each kind of document has been exported once and the large fonts
// that starts preparing in the background are ready, as for the exports after a user's first.
//
// On glibc, freeing each page stream's deflate state can trim the heap top every time; on
// some machines that costs more than the layout itself (the 10-page run shows it). Running
// with MALLOC_TOP_PAD_=1048576 shows the layout's own cost.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "services/docx_service.hpp"
#include "services/helvetica_metrics.hpp"
#include "services/pdf_fonts.hpp"
#include "services/pdf_service.hpp"

namespace {

using namespace vellacorde::services;

// About 42 printed lines a page: an article heading, then paragraphs that wrap to two lines.
terms_document::TermsFields terms_of_pages(int pages) {
  terms_document::TermsFields in;
  in.trust_name = "Benchmark Family Trust";
  in.state = "CA";
  in.trust_type = "living";
  in.effective_date = "2024-01-15";
  std::string terms;
  for (int p = 0; p < pages; ++p) {
    terms += fmt::format("ARTICLE {} - PROVISIONS\n\n", p + 1);
    for (int i = 0; i < 20; ++i) {
      terms += "The trustee shall hold, manage and distribute the trust property for the benefit "
               "of the beneficiaries as these terms provide.\n";
    }
  }
  in.terms = terms;
  return in;
}

// The same terms with one grantor named in CJK characters.
terms_document::TermsFields cjk_terms_of_pages(int pages) {
  auto in = terms_of_pages(pages);
  in.terms = "The grantor \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E declares this trust.\n" + in.terms;
  return in;
}

// The CJK terms of a trust named in CJK as well: its title prints from the bold CJK font, so
// that two large fonts are prepared for subsetting.
terms_document::TermsFields cjk_titled_terms_of_pages(int pages) {
  auto in = cjk_terms_of_pages(pages);
  in.trust_name = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E Family Trust";
  return in;
}

// The same terms with a grantor named in Arabic and an emoji.
terms_document::TermsFields arabic_emoji_terms_of_pages(int pages) {
  auto in = terms_of_pages(pages);
  in.terms =
      "The grantor \xD9\x85\xD8\xB1\xD9\x8A\xD9\x85 \xD8\xA7\xD9\x84\xD8\xAD\xD8\xB3\xD9\x86 "
      "\xF0\x9F\x98\x80 declares this trust.\n" +
      in.terms;
  return in;
}

struct Line {
  std::string text;
  bool bold;
  double size, x_mm, y_mm;
  int page;
};

// The lines the terms layout prints, recorded once outside the timing.
std::vector<Line> laid_out_lines(const terms_document::TermsFields &in, int &pages) {
  std::vector<Line> lines;
  pages = 1;
  int current = 0;
  PdfWriter rec;
  rec.create_document = [&](std::string_view, double, double, std::string_view) {
    return PdfLayerId{0};
  };
  rec.add_builtin_font = [n = 0](std::string_view) mutable -> vellacorde::Result<PdfFontId> {
    return PdfFontId{n++};
  };
  rec.text_width_mm = [](PdfFontId font, double size, std::string_view text) {
    return helvetica::width_em(font.index == 1, text) * size * 25.4 / 72;
  };
  rec.add_page = [&](double, double, std::string_view) {
    current = pages++;
    return PdfLayerId{current};
  };
  rec.use_text = [&](PdfLayerId, PdfFontId font, double size, double x, double y,
                     std::string_view text) {
    lines.push_back({std::string(text), font.index == 1, size, x, y, current});
  };
  rec.save = [] { return vellacorde::Result<std::string>(std::string()); };
  (void)PdfService::layout_terms_pdf(terms_document::build_document(in), rec);
  return lines;
}

std::string out_path(const char *name) {
  return (std::filesystem::temp_directory_path() /
          fmt::format("vellacorde-bench-{}-{}", ::getpid(), name))
      .string();
}

std::string bare_pdf(const std::vector<Line> &lines, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = [&](const char *name) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
        "<< /Type /Font /Subtype /Type1 /BaseFont /{} /Encoding /WinAnsiEncoding >>", name)));
  };
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font("Helvetica"));
  fonts.replaceKey("/F2", font("Helvetica-Bold"));
  std::vector<std::string> content(static_cast<std::size_t>(pages));
  for (const auto &l : lines) {
    content[static_cast<std::size_t>(l.page)] += fmt::format(
        "BT /F{} {} Tf {:.3f} {:.3f} Td {} Tj ET\n", l.bold ? 2 : 1, l.size, l.x_mm * 72 / 25.4,
        l.y_mm * 72 / 25.4, QPDFObjectHandle::newString(QUtil::utf8_to_win_ansi(l.text)).unparse());
  }
  QPDFPageDocumentHelper helper(pdf);
  for (const auto &c : content) {
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(c));
    helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
}

std::string bare_docx(const std::vector<std::string> &lines) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                    "<w:body>";
  for (const auto &l : lines)
    xml += "<w:p><w:r><w:t xml:space=\"preserve\">" + l + "</w:t></w:r></w:p>";
  xml += "</w:body></w:document>";
  const std::string types = "<Types/>", rels = "<Relationships/>";
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t *archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  zip_source_keep(memory);
  for (auto [name, data] :
       {std::pair<const char *, const std::string *>{"[Content_Types].xml", &types},
        {"_rels/.rels", &rels},
        {"word/document.xml", &xml}}) {
    zip_file_add(archive, name, zip_source_buffer(archive, data->data(), data->size(), 0), 0);
  }
  zip_close(archive);
  zip_source_open(memory);
  std::string bytes;
  char chunk[8192];
  for (zip_int64_t n; (n = zip_source_read(memory, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  zip_source_close(memory);
  zip_source_free(memory);
  zip_error_fini(&error);
  return bytes;
}

// The terms PDF of `terms` at state.range(0) pages, laid out and written to memory.
void time_terms_pdf(benchmark::State &state, terms_document::TermsFields (*terms)(int)) {
  const auto input = terms_document::build_document(terms(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    PdfWriter writer = make_qpdf_writer();
    (void)PdfService::layout_terms_pdf(input, writer);
    auto bytes = writer.save();
    if (!bytes)
      state.SkipWithError(bytes.error().text.c_str());
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_TermsPdf(benchmark::State &state) { time_terms_pdf(state, terms_of_pages); }
void BM_TermsPdfCjk(benchmark::State &state) { time_terms_pdf(state, cjk_terms_of_pages); }
void BM_TermsPdfArabicEmoji(benchmark::State &state) {
  time_terms_pdf(state, arabic_emoji_terms_of_pages);
}

void BM_BarePdf(benchmark::State &state) {
  int pages = 0;
  const auto lines = laid_out_lines(terms_of_pages(static_cast<int>(state.range(0))), pages);
  for (auto _ : state)
    benchmark::DoNotOptimize(bare_pdf(lines, pages));
}

void BM_TermsDocx(benchmark::State &state) {
  const auto input =
      terms_document::build_document(terms_of_pages(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto bytes = docx::pack(DocxService::layout_terms_docx(input), DocxService::terms_section());
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_BareDocx(benchmark::State &state) {
  std::vector<std::string> lines;
  for (const auto &p : DocxService::layout_terms_docx(
           terms_document::build_document(terms_of_pages(static_cast<int>(state.range(0)))))) {
    lines.push_back(p.run ? p.run->text : "");
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(bare_docx(lines));
}

void BM_TermsPdfToFile(benchmark::State &state) {
  const auto input =
      terms_document::build_document(terms_of_pages(static_cast<int>(state.range(0))));
  const auto path = out_path("terms.pdf");
  for (auto _ : state) {
    auto written = PdfService::generate_terms_pdf(input, path);
    if (!written)
      state.SkipWithError(written.error().text.c_str());
  }
  std::remove(path.c_str());
}

void BM_TermsDocxToFile(benchmark::State &state) {
  const auto input =
      terms_document::build_document(terms_of_pages(static_cast<int>(state.range(0))));
  const auto path = out_path("terms.docx");
  for (auto _ : state) {
    auto written = DocxService::generate_terms_docx(input, path);
    if (!written)
      state.SkipWithError(written.error().text.c_str());
  }
  std::remove(path.c_str());
}

BENCHMARK(BM_TermsPdf)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsPdfCjk)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsPdfArabicEmoji)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePdf)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsDocx)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDocx)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsPdfToFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TermsDocxToFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each product run as a ratio to its bare run of the same size.
struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nCPU time ratio to the bare library calls (target: within 2x, linear in pages)\n");
    for (const char *kind : {"Pdf", "Docx"}) {
      for (const char *size : {"1", "10", "100"}) {
        auto product = seconds.find(fmt::format("BM_Terms{}/{}", kind, size));
        auto bare = seconds.find(fmt::format("BM_Bare{}/{}", kind, size));
        if (product == seconds.end() || bare == seconds.end() || bare->second <= 0)
          continue;
        std::printf("  %-5s %4s pages: %.2fx  (%.3f ms vs %.3f ms)\n", kind, size,
                    product->second / bare->second, product->second, bare->second);
      }
    }
    for (auto [kind, label] : {std::pair{"Cjk", "one CJK name"},
                               std::pair{"ArabicEmoji", "an Arabic name and an emoji"}}) {
      std::printf("\nTerms PDF with %s (embedded subsets) to the same in WinAnsi text "
                  "(target: within 2x)\n",
                  label);
      for (const char *size : {"1", "10", "100"}) {
        auto embedded = seconds.find(fmt::format("BM_TermsPdf{}/{}", kind, size));
        auto plain = seconds.find(fmt::format("BM_TermsPdf/{}", size));
        if (embedded == seconds.end() || plain == seconds.end() || plain->second <= 0)
          continue;
        std::printf("  %4s pages: %.2fx  (%.3f ms vs %.3f ms)\n", size,
                    embedded->second / plain->second, embedded->second, plain->second);
      }
    }
  }
};

// One of the process's memory figures in MB from /proc/self/status: "VmRSS:" (resident now) or
// "VmHWM:" (the most it has been resident).
double status_mb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0)
      return std::stod(line.substr(field.size())) / 1024;
  }
  return 0;
}
double resident_mb() { return status_mb("VmRSS:"); }

// The page content streams of a PDF: their bytes as drawn and as stored (deflated).
std::pair<std::size_t, std::size_t> page_content_bytes(const std::string &pdf_bytes) {
  QPDF pdf;
  pdf.processMemoryFile("terms.pdf", pdf_bytes.data(), pdf_bytes.size());
  std::size_t drawn = 0, stored = 0;
  for (auto &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    for (auto &stream : page.getPageContents()) {
      drawn += stream.getStreamData()->getSize();
      stored += stream.getRawStreamData()->getSize();
    }
  }
  return {drawn, stored};
}

// What each document's pages hold, so that the text operators' share shows beside the times.
void print_page_contents() {
  std::printf("\nPage content bytes (as drawn / deflated in the file):\n");
  using Terms = terms_document::TermsFields (*)(int);
  for (auto [terms, label] : {std::pair<Terms, const char *>{terms_of_pages, "WinAnsi"},
                              {cjk_terms_of_pages, "one CJK name"},
                              {arabic_emoji_terms_of_pages, "an Arabic name and an emoji"}}) {
    for (int pages : {10, 100}) {
      PdfWriter writer = make_qpdf_writer();
      (void)PdfService::layout_terms_pdf(terms_document::build_document(terms(pages)), writer);
      auto bytes = writer.save();
      if (!bytes)
        continue;
      auto [drawn, stored] = page_content_bytes(*bytes);
      std::printf("  %-28s %4d pages: %8zu / %7zu  (file %zu)\n", label, pages, drawn, stored,
                  bytes->size());
    }
  }
}

// One export of each document, then the wait for the fonts it started preparing.
void warm_up() {
  for (auto terms : {terms_of_pages, cjk_terms_of_pages, cjk_titled_terms_of_pages,
                     arabic_emoji_terms_of_pages}) {
    PdfWriter writer = make_qpdf_writer();
    (void)PdfService::layout_terms_pdf(terms_document::build_document(terms(1)), writer);
    (void)writer.save();
  }
  const double exported = resident_mb();
  pdf_fonts::wait_for_prepared_fonts();
  std::printf("Resident memory after the first exports: %.1f MB; once their fonts are prepared "
              "for subsetting: %.1f MB; at most on the way: %.1f MB\n",
              exported, resident_mb(), status_mb("VmHWM:"));
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  warm_up();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_page_contents();
  benchmark::Shutdown();
  return 0;
}
