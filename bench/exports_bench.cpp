// The terms export commands through the dispatcher, at about 1, 10 and 100 pages of terms,
// against the layout writing the same document to the same folder. The ratio shows what the
// command adds to the document itself: the connection lock, the terms engine filling the
// placeholders, the asset and document reads and the audit record.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "bench_setup.hpp"
#include "commands/exports.hpp"
#include "commands/trusts.hpp"
#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/lock_state.hpp"
#include "services/docx_service.hpp"
#include "services/pdf_service.hpp"
#include "services/terms_service.hpp"
#include "support/json.hpp"

namespace {

using namespace vellacorde;

using bench::must;

// About 42 printed lines a page: an article heading, then paragraphs that wrap to two lines,
// with a placeholder in each so the terms engine has work to do.
std::string terms_of_pages(int pages) {
  std::string terms;
  for (int p = 0; p < pages; ++p) {
    terms += fmt::format("ARTICLE {} - PROVISIONS\n\n", p + 1);
    for (int i = 0; i < 20; ++i) {
      terms += "The trustee of {{TRUST_NAME}} shall hold, manage and distribute the trust "
               "property for the beneficiaries as these terms provide.\n";
    }
  }
  return terms;
}

struct Fixture {
  bench::ScratchDir dir{"vellacorde-exports-bench"};
  encryption::Session session;
  std::unique_ptr<db::Database> db;
  std::string trust_id;
  services::terms_document::TermsFields input; // what the command hands the layout
};

// One trust whose configuration holds one custom clause of `pages` pages, with ten assets and
// five documents; cached per size.
Fixture &fixture(int pages) {
  static std::map<int, std::unique_ptr<Fixture>> cache;
  auto &slot = cache[pages];
  if (slot)
    return *slot;
  slot = std::make_unique<Fixture>();
  Fixture &f = *slot;
  // A new process starts locked; the benchmark has no passphrase to unlock with.
  encryption::force_unlock(f.session);
  f.db = bench::open_database(f.dir.path / "vellacorde.db");
  f.trust_id = bench::create_bench_trust(*f.db);
  auto &conn = db::lock(*f.db)->conn();
  Json config = Json::array({{{"clause_id", "custom_terms"},
                              {"category", "core"},
                              {"is_included", true},
                              {"custom_text", terms_of_pages(pages)},
                              {"order", 1}}});
  auto update = conn.prepare("UPDATE trust_clause_configs SET clauses = ?1 WHERE trust_id = ?2");
  update->bind_all(compact(config), f.trust_id);
  must(update->run().map([](auto) {}));
  for (int i = 0; i < 10; ++i) {
    auto insert = conn.prepare(
        "INSERT INTO assets (id, trust_id, name, type, value, account_number, institution, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'First Bank', '', '')");
    insert->bind_all(fmt::format("a{}", i), f.trust_id, fmt::format("Asset {}", i),
                     i % 2 ? "bank_account" : "real_estate", static_cast<double>(100000 * i),
                     fmt::format("{:08}", i));
    must(insert->run().map([](auto) {}));
  }
  for (int i = 0; i < 5; ++i) {
    auto insert = conn.prepare("INSERT INTO documents (id, trust_id, name, type, created_at, "
                               "updated_at) VALUES (?1, ?2, ?3, 'deed', '', '')");
    insert->bind_all(fmt::format("d{}", i), f.trust_id, fmt::format("Document {}", i));
    must(insert->run().map([](auto) {}));
  }

  auto terms =
      services::TermsService::generate_final_terms_with_values(conn, f.session, f.trust_id, false);
  if (!terms)
    must(fail(terms.error()));
  f.input.trust_name = bench::kBenchTrustName;
  f.input.state = "CA";
  f.input.trust_type = "living";
  f.input.effective_date = "2026-01-01";
  f.input.terms = *terms;
  f.input.include_assets = f.input.include_documents = true;
  f.input.assets = *commands::read_export_assets(conn, f.session, f.trust_id, false);
  f.input.documents = *commands::read_export_documents(conn, f.trust_id);
  return f;
}

void BM_ExportCommand(benchmark::State &state, const char *command, const char *file) {
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  const Json args = {{"trustId", f.trust_id},
                     {"outputPath", (f.dir.path / file).string()},
                     {"includeAssets", true},
                     {"includeDocuments", true}};
  for (auto _ : state) {
    auto reply = dispatch::dispatch_or_reject(f.db.get(), f.session, command, args);
    if (!reply)
      state.SkipWithError(reply.error().text.c_str());
  }
}

void BM_ExportTermsPdf(benchmark::State &state) {
  BM_ExportCommand(state, "export_terms_pdf", "terms.pdf");
}
void BM_ExportTermsDocx(benchmark::State &state) {
  BM_ExportCommand(state, "export_terms_docx", "terms.docx");
}

void BM_LayoutPdf(benchmark::State &state) {
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  const auto path = (f.dir.path / "layout.pdf").string();
  for (auto _ : state) {
    auto written = services::PdfService::generate_terms_pdf(
        services::terms_document::build_document(f.input), path);
    if (!written)
      state.SkipWithError(written.error().text.c_str());
  }
}

void BM_LayoutDocx(benchmark::State &state) {
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  const auto path = (f.dir.path / "layout.docx").string();
  for (auto _ : state) {
    auto written = services::DocxService::generate_terms_docx(
        services::terms_document::build_document(f.input), path);
    if (!written)
      state.SkipWithError(written.error().text.c_str());
  }
}

BENCHMARK(BM_ExportTermsPdf)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutPdf)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTermsDocx)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutDocx)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each command run as a ratio to its layout run of the same size.
struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nWall time ratio of the command to its layout alone\n");
    for (const char *kind : {"Pdf", "Docx"}) {
      for (const char *size : {"1", "10", "100"}) {
        auto command = seconds.find(fmt::format("BM_ExportTerms{}/{}", kind, size));
        auto layout = seconds.find(fmt::format("BM_Layout{}/{}", kind, size));
        if (command == seconds.end() || layout == seconds.end() || layout->second <= 0)
          continue;
        std::printf("  %-5s %4s pages: %.2fx\n", kind, size, command->second / layout->second);
      }
    }
  }
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
