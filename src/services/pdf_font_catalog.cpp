#include "services/pdf_font_catalog.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/pdf_font_preparing.hpp"
#include "services/pdf_text_runs.hpp"

namespace vellacorde::services::pdf_fonts {
namespace {

// Sans-serif faces close to Helvetica's metrics first, then the CJK family and a monochrome
// emoji font; fontconfig appends its own fallbacks for everything else.
constexpr std::array<const char *, 7> kFamilies = {"Liberation Sans",  "Arimo",   "DejaVu Sans",
                                                   "Noto Sans CJK SC", "Symbola", "Noto Emoji",
                                                   "sans-serif"};
// Monochrome emoji fonts: emoji come from them before any other font that happens to have a
// few (DejaVu Sans has the smileys), so that they all look alike.
constexpr std::array<std::string_view, 2> kEmojiFamilies = {"Symbola", "Noto Emoji"};

struct Candidate {
  std::string file;
  int index = 0;
  FcCharSet *charset = nullptr; // owned by the font set
  bool emoji = false;
};

std::vector<Candidate> sorted_candidates(bool bold, FcFontSet *&set_out) {
  std::vector<Candidate> out;
  FcPattern *pattern = FcPatternCreate();
  for (const char *family : kFamilies)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet *set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  set_out = set;
  if (!set)
    return out;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern *font = set->fonts[i];
    FcChar8 *file = nullptr;
    FcCharSet *charset = nullptr;
    int index = 0;
    FcBool outline = FcFalse, color = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
      continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    // Colour (bitmap) fonts draw nothing in a PDF viewer; bitmap fonts cannot be embedded.
    if (!outline || color)
      continue;
    FcChar8 *family = nullptr;
    bool emoji = false;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
      const std::string_view name = reinterpret_cast<const char *>(family);
      emoji = std::find(kEmojiFamilies.begin(), kEmojiFamilies.end(), name) != kEmojiFamilies.end();
    }
    out.push_back(Candidate{reinterpret_cast<const char *>(file), index, charset, emoji});
  }
  return out;
}

} // namespace

struct FontCatalog {
  std::mutex mutex;
  std::array<FcFontSet *, 2> sets{};
  std::array<std::vector<Candidate>, 2> candidates; // regular, bold
  // Opened fonts by slot; a slot's face never moves, so readers need no lock once given it.
  std::vector<std::unique_ptr<LoadedFace>> loaded;
  std::map<std::pair<std::string, int>, int> loaded_by_file; // -1: not usable
  // The font that covers a character, by style (and among the emoji fonts only): -1 none.
  std::array<std::array<std::unordered_map<char32_t, int>, 2>, 2> cover;
  // The large fonts being prepared for subsetting in the background, by slot.
  std::unordered_map<int, std::shared_ptr<Preparation>> preparing;

  FontCatalog() = default;
  FontCatalog(const FontCatalog &) = delete;
  FontCatalog &operator=(const FontCatalog &) = delete;
  ~FontCatalog() {
    for (auto &f : loaded) {
      if (f->subset_source)
        hb_face_destroy(f->subset_source);
      hb_font_destroy(f->font);
      hb_face_destroy(f->face);
    }
    for (auto *set : sets)
      if (set)
        FcFontSetDestroy(set);
  }

  // The slot of a candidate, or -1 when it has no outlines HarfBuzz can subset. Locked.
  int load(const Candidate &c) {
    auto key = std::make_pair(c.file, c.index);
    if (auto it = loaded_by_file.find(key); it != loaded_by_file.end())
      return it->second;
    int slot = -1;
    Blob blob(hb_blob_create_from_file_or_fail(c.file.c_str()));
    if (blob) {
      hb_face_t *face = hb_face_create(blob.get(), static_cast<unsigned>(c.index));
      bool glyf = hb_blob_get_length(Blob(hb_face_reference_table(face, kGlyf)).get()) > 0;
      bool cff = hb_blob_get_length(Blob(hb_face_reference_table(face, kCff)).get()) > 0;
      if (glyf || cff) {
        hb_font_t *font = hb_font_create(face);
        // Read from any thread from now on.
        hb_face_make_immutable(face);
        hb_font_make_immutable(font);
        loaded.push_back(std::make_unique<LoadedFace>(
            LoadedFace{c.file, c.index, face, font, hb_face_get_upem(face), !glyf}));
        slot = static_cast<int>(loaded.size()) - 1;
      } else {
        hb_face_destroy(face);
      }
    }
    loaded_by_file[key] = slot;
    return slot;
  }

  int find_cover(bool bold, char32_t c, bool emoji_only) {
    for (const auto &candidate : candidates[bold ? 1 : 0]) {
      if (!FcCharSetHasChar(candidate.charset, c) || (emoji_only && !candidate.emoji))
        continue;
      int slot = load(candidate);
      if (slot >= 0 && nominal_glyph(*loaded[static_cast<std::size_t>(slot)], c) != 0)
        return slot;
    }
    return -1;
  }
};

namespace {

std::shared_ptr<FontCatalog> open_catalog() {
  auto catalog = std::make_shared<FontCatalog>();
  for (int bold = 0; bold < 2; ++bold)
    catalog->candidates[bold] = sorted_candidates(bold == 1, catalog->sets[bold]);
  // A style without fonts borrows the other's.
  for (int bold = 0; bold < 2; ++bold)
    if (catalog->candidates[bold].empty())
      catalog->candidates[bold] = catalog->candidates[1 - bold];
  return catalog;
}

} // namespace

Result<std::shared_ptr<FontCatalog>> installed_fonts() {
  // Fontconfig's own list of installed fonts is read once per process too.
  static const std::shared_ptr<FontCatalog> catalog = open_catalog();
  if (catalog->candidates[0].empty())
    return fail("No installed font can print this document's text: install the fonts "
                "(Liberation Sans, DejaVu Sans, Noto Sans CJK)");
  return catalog;
}

const LoadedFace &catalog_face(FontCatalog &catalog, int slot) {
  const std::lock_guard lock(catalog.mutex);
  return *catalog.loaded[static_cast<std::size_t>(slot)];
}

int covering(FontCatalog &catalog, bool bold, char32_t c, bool emoji_only) {
  const std::lock_guard lock(catalog.mutex);
  auto &cache = catalog.cover[emoji_only ? 1 : 0][bold ? 1 : 0];
  auto [it, fresh] = cache.emplace(c, -1);
  if (fresh)
    it->second = catalog.find_cover(bold, c, emoji_only);
  return it->second;
}

std::optional<std::pair<int, std::uint32_t>> replacement_glyph(FontCatalog &catalog, bool bold) {
  if (int slot = covering(catalog, bold, kReplacement, false); slot >= 0)
    return std::make_pair(slot, nominal_glyph(catalog_face(catalog, slot), kReplacement));
  const std::lock_guard lock(catalog.mutex);
  for (const auto &candidate : catalog.candidates[bold ? 1 : 0]) {
    if (int slot = catalog.load(candidate); slot >= 0)
      return std::make_pair(slot, 0u);
  }
  return std::nullopt;
}

hb_face_t *subset_source(FontCatalog &catalog, int slot) {
  const std::lock_guard lock(catalog.mutex);
  LoadedFace &face = *catalog.loaded[static_cast<std::size_t>(slot)];
  if (face.subset_source)
    return face.subset_source;
  // Preparing costs about what subsetting a few hundred times saves, and grows with the glyph
  // count: a small font is prepared at once, a large one (seconds, for a CJK font) in the
  // background while the exports subset from the face itself, which gives the same subset.
  constexpr unsigned kPreparedAtOnceUpTo = 20000;
  if (hb_face_get_glyph_count(face.face) <= kPreparedAtOnceUpTo) {
    face.subset_source = prepare_for_subsetting(face.face);
    return face.subset_source;
  }
  auto [it, fresh] = catalog.preparing.emplace(slot, nullptr);
  if (fresh)
    it->second = start_preparing(face.face);
  if (it->second)
    face.subset_source = prepared_face(*it->second);
  return face.subset_source ? face.subset_source : face.face;
}

void wait_for_preparations(FontCatalog &catalog) {
  std::vector<std::shared_ptr<Preparation>> started;
  {
    const std::lock_guard lock(catalog.mutex);
    for (const auto &[slot, preparation] : catalog.preparing)
      if (preparation)
        started.push_back(preparation);
  }
  for (const auto &preparation : started)
    wait_until_prepared(*preparation);
}

std::uint32_t nominal_glyph(const LoadedFace &face, char32_t c) {
  hb_codepoint_t gid = 0;
  if (!hb_font_get_nominal_glyph(face.font, c, &gid))
    return 0;
  return gid;
}

} // namespace vellacorde::services::pdf_fonts
