#include "services/pdf_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <unordered_map>

#include "services/pdf_font_faces.hpp"
#include "services/pdf_font_subset.hpp"

namespace vellacorde::services::pdf_fonts {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Sans-serif faces close to Helvetica's metrics first, then the CJK family; fontconfig
// appends its own fallbacks for everything else.
constexpr std::array<const char *, 5> kFamilies = {"Liberation Sans", "Arimo", "DejaVu Sans",
                                                   "Noto Sans CJK SC", "sans-serif"};

struct Candidate {
  std::string file;
  int index = 0;
  FcCharSet *charset = nullptr; // owned by the font set
};

} // namespace

struct DocumentFonts::State {
  std::array<FcFontSet *, 2> sets{};
  std::array<std::vector<Candidate>, 2> candidates; // regular, bold
  std::vector<LoadedFace> loaded;
  std::map<std::pair<std::string, int>, int> loaded_by_file; // -1: not usable
  std::vector<UsedFace> used;
  std::map<int, int> used_by_loaded;
  std::unordered_map<std::uint64_t, Glyph> cache;
  std::array<std::array<std::optional<Glyph>, 128>, 2> ascii{};

  State() = default;
  State(const State &) = delete;
  State &operator=(const State &) = delete;
  ~State() {
    for (auto &f : loaded) {
      hb_font_destroy(f.font);
      hb_face_destroy(f.face);
    }
    for (auto *set : sets)
      if (set)
        FcFontSetDestroy(set);
  }

  // The loaded face for a candidate, or -1 when it has no outlines HarfBuzz can subset.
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
        LoadedFace f{c.file, c.index, face, hb_font_create(face), hb_face_get_upem(face), !glyf};
        loaded.push_back(f);
        slot = static_cast<int>(loaded.size()) - 1;
      } else {
        hb_face_destroy(face);
      }
    }
    loaded_by_file[key] = slot;
    return slot;
  }

  Glyph record(int loaded_slot, std::uint32_t gid, char32_t character) {
    auto [it, added] = used_by_loaded.emplace(loaded_slot, static_cast<int>(used.size()));
    if (added)
      used.push_back(UsedFace{loaded_slot, {}, {}});
    auto &face = used[static_cast<std::size_t>(it->second)];
    auto [use, fresh] =
        face.seen.emplace(std::make_pair(gid, character), static_cast<int>(face.glyphs.size()));
    if (fresh)
      face.glyphs.emplace_back(gid, character);
    const auto &source = loaded[static_cast<std::size_t>(loaded_slot)];
    double advance =
        static_cast<double>(hb_font_get_glyph_h_advance(source.font, gid)) / source.upem;
    return Glyph{it->second, gid, character, advance, use->second};
  }

  std::optional<Glyph> covering(bool bold, char32_t c) {
    for (const auto &candidate : candidates[bold ? 1 : 0]) {
      if (!FcCharSetHasChar(candidate.charset, c))
        continue;
      int slot = load(candidate);
      if (slot < 0)
        continue;
      hb_codepoint_t gid = 0;
      if (hb_font_get_nominal_glyph(loaded[static_cast<std::size_t>(slot)].font, c, &gid) &&
          gid != 0)
        return record(slot, gid, c);
    }
    return std::nullopt;
  }

  Glyph resolve(bool bold, char32_t c) {
    // Most text is ASCII: those characters skip the hash map.
    auto &ascii_slot = ascii[bold ? 1 : 0];
    if (c < ascii_slot.size() && ascii_slot[c])
      return *ascii_slot[c];
    std::uint64_t key = (static_cast<std::uint64_t>(bold) << 32) | c;
    if (auto it = cache.find(key); it != cache.end())
      return it->second;
    std::optional<Glyph> glyph = covering(bold, c);
    if (!glyph && (c < 0x20 || u_isUWhiteSpace(static_cast<UChar32>(c))))
      glyph = covering(bold, U' ');
    if (!glyph)
      glyph = covering(bold, kReplacement);
    if (!glyph) {
      // The first usable font's empty box (glyph 0) still shows that something is missing.
      for (const auto &candidate : candidates[bold ? 1 : 0]) {
        if (int slot = load(candidate); slot >= 0) {
          glyph = record(slot, 0, kReplacement);
          break;
        }
      }
    }
    Glyph result = glyph.value_or(Glyph{});
    if (c < ascii_slot.size())
      ascii_slot[c] = result;
    else
      cache.emplace(key, result);
    return result;
  }
};

namespace {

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
    out.push_back(Candidate{reinterpret_cast<const char *>(file), index, charset});
  }
  return out;
}

} // namespace

Result<DocumentFonts> open_document_fonts() {
  auto state = std::make_shared<DocumentFonts::State>();
  for (int bold = 0; bold < 2; ++bold)
    state->candidates[bold] = sorted_candidates(bold == 1, state->sets[bold]);
  if (state->candidates[0].empty() && state->candidates[1].empty())
    return fail("No installed font can print this document's text: install the fonts "
                "(Liberation Sans, DejaVu Sans, Noto Sans CJK)");
  // A style without fonts borrows the other's.
  for (int bold = 0; bold < 2; ++bold)
    if (state->candidates[bold].empty())
      state->candidates[bold] = state->candidates[1 - bold];
  return DocumentFonts{state};
}

std::vector<Glyph> glyphs_for(DocumentFonts &fonts, bool bold, std::string_view utf8) {
  std::vector<Glyph> glyphs;
  glyphs.reserve(utf8.size());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, length, c);
    glyphs.push_back(fonts.state->resolve(bold, c < 0 ? kReplacement : static_cast<char32_t>(c)));
  }
  return glyphs;
}

double advance_em(const std::vector<Glyph> &glyphs) {
  double width = 0;
  for (const auto &g : glyphs)
    width += g.advance_em;
  return width;
}

Result<std::vector<EmbeddedFont>> embed_used_fonts(const DocumentFonts &fonts) {
  std::vector<EmbeddedFont> out;
  const auto &state = *fonts.state;
  for (std::size_t i = 0; i < state.used.size(); ++i) {
    const auto &used = state.used[i];
    auto font =
        embed(state.loaded[static_cast<std::size_t>(used.loaded)], used, static_cast<int>(i) + 1);
    RETURN_IF_ERROR(font);
    out.push_back(std::move(*font));
  }
  return out;
}

} // namespace vellacorde::services::pdf_fonts
