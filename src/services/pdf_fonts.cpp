#include "services/pdf_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "services/pdf_font_faces.hpp"
#include "services/text_layout.hpp"

namespace vellacorde::services::pdf_fonts {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

// A character shown as an emoji: one that is by default, or one asked to be by the
// variation selector after it.
bool shown_as_emoji(char32_t c, char32_t next) {
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION) ||
         (next == 0xFE0F && u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC));
}

// Characters that belong with the one before them (combining marks, joiners, variation
// selectors, emoji modifiers and tags): they take its font, so shaping can attach them.
bool clings(char32_t c) {
  if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK))
    return true;
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

// Whether any character could start a right-to-left run; text without one needs no bidi pass.
bool may_be_right_to_left(const std::u32string &text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x590; });
}

std::u32string decode(std::string_view utf8) {
  std::u32string text;
  text.reserve(utf8.size());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, length, c);
    text.push_back(c < 0 ? kReplacement : static_cast<char32_t>(c));
  }
  return text;
}

// A run of one direction, [start, end) in characters.
struct Run {
  std::size_t start = 0;
  std::size_t end = 0;
  bool rtl = false;
};

struct BidiCloser {
  void operator()(UBiDi *b) const { ubidi_close(b); }
};

// The line's runs in visual order, by ICU's bidi algorithm; the paragraph direction is that
// of its first strong character.
std::vector<Run> visual_runs(const std::u32string &text) {
  if (!may_be_right_to_left(text))
    return {Run{0, text.size(), false}};
  std::u16string utf16;
  std::vector<std::size_t> char_at; // UTF-16 index -> character index
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<UChar32>(text[i]);
    const int units = U16_LENGTH(c);
    for (int u = 0; u < units; ++u)
      char_at.push_back(i);
    if (units == 1) {
      utf16.push_back(static_cast<char16_t>(c));
    } else {
      utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
      utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  char_at.push_back(text.size());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
  // The documents are written left to right: a line that opens with a right-to-left name
  // keeps its Latin words in order (a detected base direction would reverse them).
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(utf16.data()),
                static_cast<int32_t>(utf16.size()), UBIDI_LTR, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  if (U_FAILURE(status) || count <= 0)
    return {Run{0, text.size(), false}};
  std::vector<Run> runs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    runs.push_back(Run{char_at[static_cast<std::size_t>(start)],
                       char_at[static_cast<std::size_t>(start + length)], direction == UBIDI_RTL});
  }
  return runs;
}

// A stretch of one run set in one font and script, [start, end) in characters.
struct Item {
  enum class Kind { shaped, space, missing };
  std::size_t start = 0;
  std::size_t end = 0;
  Kind kind = Kind::shaped;
  int loaded = -1; // the font (shaped items)
  UScriptCode script = USCRIPT_COMMON;
};

// A glyph as shaped, before it is recorded as used.
struct Shaped {
  int loaded = -1;
  std::uint32_t gid = 0;
  double advance_em = 0, x_offset_em = 0, y_offset_em = 0;
  double width_em = 0; // declared: the whole cluster's advance where the glyph carries its text
  std::u32string text; // what the glyph stands for in the text layer; may be empty
};

struct BufferCloser {
  void operator()(hb_buffer_t *b) const { hb_buffer_destroy(b); }
};

} // namespace

struct DocumentFonts::State {
  std::array<FcFontSet *, 2> sets{};
  std::array<std::vector<Candidate>, 2> candidates; // regular, bold
  std::vector<LoadedFace> loaded;
  std::map<std::pair<std::string, int>, int> loaded_by_file; // -1: not usable
  std::vector<UsedFace> used;
  std::map<int, int> used_by_loaded;
  // The font that covers a character, by style: -1 none, -2 not yet looked up (ASCII).
  std::array<std::array<int, 128>, 2> ascii_cover{};
  std::array<std::unordered_map<char32_t, int>, 2> cover;
  std::array<std::unordered_map<char32_t, int>, 2> emoji_cover;
  // What prints a character no font covers: the font and glyph of U+FFFD, or a box.
  std::array<std::optional<std::pair<int, std::uint32_t>>, 2> replacement;
  // Widths of short texts (words, mostly), which the wrapping measures again and again.
  std::array<std::unordered_map<std::string, double>, 2> widths;
  hb_buffer_t *buffer = nullptr;

  State() {
    for (auto &style : ascii_cover)
      style.fill(-2);
    buffer = hb_buffer_create();
  }
  State(const State &) = delete;
  State &operator=(const State &) = delete;
  ~State() {
    hb_buffer_destroy(buffer);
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

  const LoadedFace &face(int slot) const { return loaded[static_cast<std::size_t>(slot)]; }

  std::uint32_t nominal(int slot, char32_t c) const {
    hb_codepoint_t gid = 0;
    if (!hb_font_get_nominal_glyph(face(slot).font, c, &gid))
      return 0;
    return gid;
  }

  int find_cover(bool bold, char32_t c, bool emoji_only = false) {
    for (const auto &candidate : candidates[bold ? 1 : 0]) {
      if (!FcCharSetHasChar(candidate.charset, c) || (emoji_only && !candidate.emoji))
        continue;
      int slot = load(candidate);
      if (slot >= 0 && nominal(slot, c) != 0)
        return slot;
    }
    return -1;
  }

  // The first font of the style with a glyph for the character, or -1.
  int covering(bool bold, char32_t c) {
    const int style = bold ? 1 : 0;
    if (c < 128) {
      int &slot = ascii_cover[style][c];
      if (slot == -2)
        slot = find_cover(bold, c);
      return slot;
    }
    auto [it, fresh] = cover[style].emplace(c, -1);
    if (fresh)
      it->second = find_cover(bold, c);
    return it->second;
  }

  // An emoji from an emoji font where one has it, else as any other character.
  int covering_emoji(bool bold, char32_t c) {
    auto [it, fresh] = emoji_cover[bold ? 1 : 0].emplace(c, -1);
    if (fresh)
      it->second = find_cover(bold, c, true);
    return it->second >= 0 ? it->second : covering(bold, c);
  }

  std::optional<std::pair<int, std::uint32_t>> replacement_glyph(bool bold) {
    auto &found = replacement[bold ? 1 : 0];
    if (found)
      return found;
    if (int slot = covering(bold, kReplacement); slot >= 0) {
      found = std::make_pair(slot, nominal(slot, kReplacement));
      return found;
    }
    // The first usable font's empty box (glyph 0) still shows that something is missing.
    for (const auto &candidate : candidates[bold ? 1 : 0]) {
      if (int slot = load(candidate); slot >= 0) {
        found = std::make_pair(slot, 0u);
        return found;
      }
    }
    return std::nullopt;
  }

  Shaped single(int slot, std::uint32_t gid, std::u32string text) const {
    const auto &f = face(slot);
    const double advance = static_cast<double>(hb_font_get_glyph_h_advance(f.font, gid)) / f.upem;
    return Shaped{slot, gid, advance, 0, 0, advance, std::move(text)};
  }

  // Cuts one run into items of one font and script, in logical order.
  std::vector<Item> itemize(bool bold, const std::u32string &text, const Run &run) {
    std::vector<Item> items;
    // An isolate has done its work in the bidi pass; it is not drawn, and no item spans it.
    bool cut = false;
    for (std::size_t i = run.start; i < run.end; ++i) {
      const char32_t c = text[i];
      if (text::is_bidi_isolate(c)) {
        cut = true;
        continue;
      }
      const bool after_cut = std::exchange(cut, false);
      if (clings(c) && !items.empty() && !after_cut) {
        items.back().end = i + 1;
        continue;
      }
      Item::Kind kind = Item::Kind::shaped;
      const char32_t next = i + 1 < text.size() ? text[i + 1] : 0;
      const int slot =
          c >= 0x2000 && shown_as_emoji(c, next) ? covering_emoji(bold, c) : covering(bold, c);
      if (slot < 0) {
        const bool blank = c < 0x20 || u_isUWhiteSpace(static_cast<UChar32>(c));
        kind = blank ? Item::Kind::space : Item::Kind::missing;
      }
      UErrorCode status = U_ZERO_ERROR;
      UScriptCode char_script = uscript_getScript(static_cast<UChar32>(c), &status);
      const bool neutral =
          U_FAILURE(status) || char_script == USCRIPT_COMMON || char_script == USCRIPT_INHERITED;
      if (!items.empty() && !after_cut) {
        Item &last = items.back();
        const bool same_script =
            neutral || last.script == USCRIPT_COMMON || last.script == char_script;
        if (last.kind == kind && kind == Item::Kind::shaped && last.loaded == slot && same_script) {
          last.end = i + 1;
          if (!neutral && last.script == USCRIPT_COMMON)
            last.script = char_script;
          continue;
        }
      }
      items.push_back(Item{i, i + 1, kind, slot, neutral ? USCRIPT_COMMON : char_script});
    }
    return items;
  }

  void shape_item(const std::u32string &text, const Item &item, bool rtl, bool bold,
                  std::vector<Shaped> &out) {
    if (item.kind != Item::Kind::shaped) {
      // One glyph a character with what clings to it: the space, or the replacement mark.
      for (std::size_t i = item.start; i < item.end;) {
        std::size_t end = i + 1;
        while (end < item.end && clings(text[end]))
          ++end;
        std::u32string chars = text.substr(i, end - i);
        if (item.kind == Item::Kind::space) {
          if (int slot = covering(bold, U' '); slot >= 0)
            out.push_back(single(slot, nominal(slot, U' '), std::move(chars)));
        } else if (auto glyph = replacement_glyph(bold)) {
          out.push_back(single(glyph->first, glyph->second, std::move(chars)));
        }
        i = end;
      }
      return;
    }
    hb_buffer_t *buf = buffer;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t *>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(item.start),
                        static_cast<int>(item.end - item.start));
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (item.script != USCRIPT_COMMON)
      hb_buffer_set_script(buf, hb_script_from_string(uscript_getShortName(item.script), -1));
    unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
    if (item.start == 0)
      flags |= HB_BUFFER_FLAG_BOT;
    if (item.end == text.size())
      flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(flags));
    hb_buffer_guess_segment_properties(buf);
    const auto &f = face(item.loaded);
    hb_shape(f.font, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buf, &count);
    // A cluster's text runs from its first character to the next cluster's. Its first glyph
    // stands for it, declaring the whole cluster's width, and the others for nothing, so a
    // reader gives each character once, spread over the cluster. Right to left, the
    // characters go in the order they stand on the page, as readers take a glyph's characters
    // from left to right before turning the run around.
    std::map<std::size_t, double> cluster_advance;
    for (unsigned g = 0; g < count; ++g)
      cluster_advance[infos[g].cluster] += positions[g].x_advance;
    std::set<std::size_t> given;
    const double upem = f.upem;
    for (unsigned g = 0; g < count; ++g) {
      const std::size_t cluster = infos[g].cluster;
      const std::uint32_t gid = infos[g].codepoint;
      double declared = static_cast<double>(hb_font_get_glyph_h_advance(f.font, gid)) / upem;
      std::u32string chars;
      if (given.insert(cluster).second) {
        auto next = cluster_advance.upper_bound(cluster);
        const std::size_t end = next == cluster_advance.end() ? item.end : next->first;
        chars = text.substr(cluster, end - cluster);
        if (rtl)
          std::reverse(chars.begin(), chars.end());
        declared = cluster_advance[cluster] / upem;
      }
      out.push_back(Shaped{item.loaded, gid, positions[g].x_advance / upem,
                           positions[g].x_offset / upem, positions[g].y_offset / upem, declared,
                           std::move(chars)});
    }
  }

  std::vector<Shaped> shape(bool bold, std::string_view utf8) {
    const std::u32string text = decode(utf8);
    std::vector<Shaped> out;
    out.reserve(text.size());
    for (const Run &run : visual_runs(text)) {
      std::vector<Item> items = itemize(bold, text, run);
      if (run.rtl)
        std::reverse(items.begin(), items.end());
      for (const Item &item : items)
        shape_item(text, item, run.rtl, bold, out);
    }
    return out;
  }

  Glyph record(const Shaped &s) {
    auto [it, added] = used_by_loaded.emplace(s.loaded, static_cast<int>(used.size()));
    if (added)
      used.push_back(UsedFace{s.loaded, {}, {}, {}});
    auto &face = used[static_cast<std::size_t>(it->second)];
    UsedFace::Use key{s.gid, s.text};
    auto [use, fresh] = face.seen.emplace(key, static_cast<int>(face.glyphs.size()));
    if (fresh) {
      face.glyphs.push_back(std::move(key));
      face.widths_em.push_back(s.width_em);
    }
    return Glyph{it->second, s.gid, s.advance_em, s.x_offset_em, s.y_offset_em, use->second};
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
  for (const Shaped &s : fonts.state->shape(bold, utf8))
    glyphs.push_back(fonts.state->record(s));
  return glyphs;
}

double width_em(DocumentFonts &fonts, bool bold, std::string_view utf8) {
  auto &state = *fonts.state;
  constexpr std::size_t kCachedUpTo = 64;
  auto &cache = state.widths[bold ? 1 : 0];
  if (utf8.size() <= kCachedUpTo) {
    if (auto it = cache.find(std::string(utf8)); it != cache.end())
      return it->second;
  }
  double width = 0;
  for (const Shaped &s : state.shape(bold, utf8))
    width += s.advance_em;
  if (utf8.size() <= kCachedUpTo)
    cache.emplace(std::string(utf8), width);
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
