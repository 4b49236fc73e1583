#include "services/pdf_fonts.hpp"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "services/pdf_font_catalog.hpp"
#include "services/pdf_font_faces.hpp"
#include "services/pdf_text_runs.hpp"
#include "services/text_layout.hpp"

namespace vellacorde::services::pdf_fonts {
namespace {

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

// A printed line's glyphs, and how many of its characters no font has.
struct Printed {
  std::vector<Glyph> glyphs;
  std::size_t unprinted = 0;
};

// Text keys looked up by view, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>()(text);
  }
};
template <class Value>
using ByText = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// One cluster of a shaped item: its first character and its glyphs' advances added up.
struct Cluster {
  std::size_t start = 0;
  double advance = 0;
  unsigned lead = 0; // the glyph that carries the cluster's text and width
};

} // namespace

struct DocumentFonts::State {
  std::shared_ptr<FontCatalog> catalog;
  std::vector<const LoadedFace *> faces; // by catalogue slot, as met
  std::vector<UsedFace> used;
  std::unordered_map<int, int> used_by_loaded;
  // The catalogue's answers, kept here so that each character costs no lock: the font that
  // covers a character, by style (-1 none, -2 not yet asked: ASCII), and among the emoji fonts.
  std::array<std::array<int, 128>, 2> ascii_cover{};
  std::array<std::unordered_map<char32_t, int>, 2> cover;
  std::array<std::unordered_map<char32_t, int>, 2> emoji_cover;
  std::array<std::optional<std::optional<std::pair<int, std::uint32_t>>>, 2> replacement;
  // Widths of short texts (words, mostly), which the wrapping measures again and again, and
  // the glyphs of each printed line.
  std::array<ByText<double>, 2> widths;
  std::array<ByText<Printed>, 2> printed;
  std::size_t unprinted = 0;
  hb_buffer_t *buffer = nullptr;
  std::vector<Cluster> clusters; // scratch of shape_item

  explicit State(std::shared_ptr<FontCatalog> fonts) : catalog(std::move(fonts)) {
    for (auto &style : ascii_cover)
      style.fill(-2);
    buffer = hb_buffer_create();
  }
  State(const State &) = delete;
  State &operator=(const State &) = delete;
  ~State() { hb_buffer_destroy(buffer); }

  const LoadedFace &face(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (index >= faces.size())
      faces.resize(index + 1, nullptr);
    if (!faces[index])
      faces[index] = &catalog_face(*catalog, slot);
    return *faces[index];
  }

  // The first font of the style with a glyph for the character, or -1.
  int covering(bool bold, char32_t c) {
    const int style = bold ? 1 : 0;
    if (c < 128) {
      int &slot = ascii_cover[style][c];
      if (slot == -2)
        slot = pdf_fonts::covering(*catalog, bold, c, false);
      return slot;
    }
    auto [it, fresh] = cover[style].emplace(c, -1);
    if (fresh)
      it->second = pdf_fonts::covering(*catalog, bold, c, false);
    return it->second;
  }

  // An emoji from an emoji font where one has it, else as any other character.
  int covering_emoji(bool bold, char32_t c) {
    auto [it, fresh] = emoji_cover[bold ? 1 : 0].emplace(c, -1);
    if (fresh)
      it->second = pdf_fonts::covering(*catalog, bold, c, true);
    return it->second >= 0 ? it->second : covering(bold, c);
  }

  std::optional<std::pair<int, std::uint32_t>> replacement_glyph(bool bold) {
    auto &found = replacement[bold ? 1 : 0];
    if (!found)
      found = pdf_fonts::replacement_glyph(*catalog, bold);
    return *found;
  }

  Shaped single(int slot, std::uint32_t gid, std::u32string text) {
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
      UScriptCode char_script = USCRIPT_COMMON;
      bool neutral = true;
      // Letters and digits of ASCII are Latin or common; punctuation and spaces common.
      if (c < 0x80) {
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        neutral = !letter;
        char_script = letter ? USCRIPT_LATIN : USCRIPT_COMMON;
      } else {
        UErrorCode status = U_ZERO_ERROR;
        char_script = uscript_getScript(static_cast<UChar32>(c), &status);
        neutral =
            U_FAILURE(status) || char_script == USCRIPT_COMMON || char_script == USCRIPT_INHERITED;
      }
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
            out.push_back(single(slot, nominal_glyph(face(slot), U' '), std::move(chars)));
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
    // A cluster's text runs from its first character to the next cluster's. Its lead glyph
    // stands for it, declaring the whole cluster's width, and the others for nothing, so a
    // reader gives each character once, spread over the cluster. Right to left, the
    // characters go in the order they stand on the page, as readers take a glyph's characters
    // from left to right before turning the run around.
    clusters.clear();
    for (unsigned g = 0; g < count; ++g)
      clusters.push_back(Cluster{infos[g].cluster, static_cast<double>(positions[g].x_advance), g});
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Cluster &a, const Cluster &b) { return a.start < b.start; });
    // One entry a cluster, its advances added up (whole numbers: the order does not matter).
    // The lead is the first glyph that moves the pen: right to left a mark comes before its
    // base, and text carried by a mark shifted onto its base came out with gaps and overlaps
    // between the letters.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      if (distinct > 0 && clusters[distinct - 1].start == clusters[i].start) {
        Cluster &merged = clusters[distinct - 1];
        if (positions[merged.lead].x_advance == 0 && clusters[i].advance != 0)
          merged.lead = clusters[i].lead;
        merged.advance += clusters[i].advance;
      } else {
        clusters[distinct++] = clusters[i];
      }
    }
    clusters.resize(distinct);
    const double upem = f.upem;
    for (unsigned g = 0; g < count; ++g) {
      const std::size_t cluster = infos[g].cluster;
      const std::uint32_t gid = infos[g].codepoint;
      double declared = static_cast<double>(hb_font_get_glyph_h_advance(f.font, gid)) / upem;
      std::u32string chars;
      auto at =
          std::lower_bound(clusters.begin(), clusters.end(), cluster,
                           [](const Cluster &c, std::size_t start) { return c.start < start; });
      if (at->lead == g) {
        const auto next = at + 1;
        const std::size_t end = next == clusters.end() ? item.end : next->start;
        chars = text.substr(cluster, end - cluster);
        if (rtl)
          std::reverse(chars.begin(), chars.end());
        declared = at->advance / upem;
      }
      out.push_back(Shaped{item.loaded, gid, positions[g].x_advance / upem,
                           positions[g].x_offset / upem, positions[g].y_offset / upem, declared,
                           std::move(chars)});
    }
  }

  // The line's glyphs; `unprinted` counts the characters no font has.
  std::vector<Shaped> shape(bool bold, std::string_view utf8, std::size_t *unprinted = nullptr) {
    const std::u32string text = decode(utf8);
    std::vector<Shaped> out;
    out.reserve(text.size());
    for (const Run &run : visual_runs(text)) {
      std::vector<Item> items = itemize(bold, text, run);
      if (run.rtl)
        std::reverse(items.begin(), items.end());
      for (const Item &item : items) {
        if (unprinted && item.kind == Item::Kind::missing)
          *unprinted += item.end - item.start;
        shape_item(text, item, run.rtl, bold, out);
      }
    }
    return out;
  }

  Glyph record(Shaped &s) {
    auto [it, added] = used_by_loaded.emplace(s.loaded, static_cast<int>(used.size()));
    if (added)
      used.push_back(UsedFace{s.loaded, {}, {}, {}});
    auto &face = used[static_cast<std::size_t>(it->second)];
    UsedFace::Use key{s.gid, std::move(s.text)};
    auto [use, fresh] = face.seen.emplace(key, static_cast<int>(face.glyphs.size()));
    if (fresh) {
      face.glyphs.push_back(std::move(key));
      face.widths_em.push_back(s.width_em);
    }
    return Glyph{it->second, s.gid, s.advance_em, s.x_offset_em, s.y_offset_em, use->second};
  }
};

Result<DocumentFonts> open_document_fonts() {
  ASSIGN_OR_RETURN(auto catalog, installed_fonts());
  return DocumentFonts{std::make_shared<DocumentFonts::State>(std::move(catalog))};
}

const std::vector<Glyph> &glyphs_for(DocumentFonts &fonts, bool bold, std::string_view utf8) {
  auto &state = *fonts.state;
  // A line printed again uses the glyphs it used before: recording them again adds nothing.
  auto &cache = state.printed[bold ? 1 : 0];
  auto it = cache.find(utf8);
  if (it == cache.end()) {
    Printed line;
    std::vector<Shaped> shaped = state.shape(bold, utf8, &line.unprinted);
    line.glyphs.reserve(shaped.size());
    for (Shaped &s : shaped)
      line.glyphs.push_back(state.record(s));
    it = cache.emplace(std::string(utf8), std::move(line)).first;
  }
  state.unprinted += it->second.unprinted;
  return it->second.glyphs;
}

std::size_t unprinted_characters(const DocumentFonts &fonts) { return fonts.state->unprinted; }

double width_em(DocumentFonts &fonts, bool bold, std::string_view utf8) {
  auto &state = *fonts.state;
  constexpr std::size_t kCachedUpTo = 64;
  auto &cache = state.widths[bold ? 1 : 0];
  if (utf8.size() <= kCachedUpTo) {
    if (auto it = cache.find(utf8); it != cache.end())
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
  auto &state = *fonts.state;
  for (std::size_t i = 0; i < state.used.size(); ++i) {
    const auto &used = state.used[i];
    ASSIGN_OR_RETURN(auto font,
                     embed(state.face(used.loaded), subset_source(*state.catalog, used.loaded),
                           used, static_cast<int>(i) + 1));
    out.push_back(std::move(font));
  }
  return out;
}

void wait_for_prepared_fonts() {
  if (auto catalog = installed_fonts())
    wait_for_preparations(**catalog);
}

} // namespace vellacorde::services::pdf_fonts
