#include "services/pdf_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

namespace vellacorde::services::pdf_fonts {
namespace {

constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');
constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');
constexpr char32_t kReplacement = 0xFFFD;

// Sans-serif faces close to Helvetica's metrics first, then the CJK family; fontconfig
// appends its own fallbacks for everything else.
constexpr std::array<const char *, 5> kFamilies = {"Liberation Sans", "Arimo", "DejaVu Sans",
                                                   "Noto Sans CJK SC", "sans-serif"};

struct BlobCloser {
  void operator()(hb_blob_t *b) const { hb_blob_destroy(b); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobCloser>;

struct Candidate {
  std::string file;
  int index = 0;
  FcCharSet *charset = nullptr; // owned by the font set
};

// An installed font opened with HarfBuzz.
struct LoadedFace {
  std::string file;
  int index = 0;
  hb_face_t *face = nullptr;
  hb_font_t *font = nullptr;
  unsigned upem = 1000;
  bool cff = false;
};

// A font of the document and the glyphs it printed, in order of first use.
struct UsedFace {
  int loaded = 0;
  std::vector<std::pair<std::uint32_t, char32_t>> glyphs;
  std::map<std::pair<std::uint32_t, char32_t>, int> seen; // -> index in glyphs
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

std::string table(hb_face_t *face, hb_tag_t tag) {
  Blob blob(hb_face_reference_table(face, tag));
  unsigned length = 0;
  const char *data = hb_blob_get_data(blob.get(), &length);
  return std::string(data ? data : "", length);
}

int be16(const std::string &s, std::size_t at) {
  if (at + 2 > s.size())
    return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(s[at]) << 8) |
                                   static_cast<unsigned char>(s[at + 1]));
}

// What embedding needs of a CFF program: whether it is CID-keyed and, if so, the CID of
// each glyph (its charset). A CID-keyed program selects glyphs by CID, not by glyph index.
struct CffFacts {
  bool cid_keyed = false;
  std::vector<std::uint16_t> cid_of_glyph;
};

std::optional<CffFacts> read_cff(const std::string &cff) {
  auto byte = [&](std::size_t at) -> std::optional<unsigned> {
    if (at >= cff.size())
      return std::nullopt;
    return static_cast<unsigned char>(cff[at]);
  };
  auto uint = [&](std::size_t at, unsigned size) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
      auto b = byte(at + i);
      if (!b)
        return std::nullopt;
      v = (v << 8) | *b;
    }
    return v;
  };
  struct Index {
    std::vector<std::pair<std::size_t, std::size_t>> items; // begin, end
    std::size_t end = 0;
  };
  auto read_index = [&](std::size_t at) -> std::optional<Index> {
    auto count = uint(at, 2);
    if (!count)
      return std::nullopt;
    Index index;
    if (*count == 0) {
      index.end = at + 2;
      return index;
    }
    auto off_size = byte(at + 2);
    if (!off_size || *off_size < 1 || *off_size > 4)
      return std::nullopt;
    std::size_t offsets = at + 3;
    std::size_t base = offsets + (*count + 1) * *off_size - 1;
    std::vector<std::uint32_t> off;
    for (std::uint32_t i = 0; i <= *count; ++i) {
      auto o = uint(offsets + i * *off_size, *off_size);
      if (!o)
        return std::nullopt;
      off.push_back(*o);
    }
    for (std::uint32_t i = 0; i < *count; ++i)
      index.items.emplace_back(base + off[i], base + off[i + 1]);
    index.end = base + off.back();
    return index;
  };

  auto header_size = byte(2);
  if (!header_size)
    return std::nullopt;
  auto names = read_index(*header_size);
  if (!names)
    return std::nullopt;
  auto top = read_index(names->end);
  if (!top || top->items.empty())
    return std::nullopt;

  // The Top DICT: operands before their operator.
  std::vector<long> operands;
  long charset = 0, charstrings = 0;
  CffFacts facts;
  for (std::size_t at = top->items[0].first; at < top->items[0].second;) {
    unsigned b0 = *byte(at);
    if (b0 <= 21) {
      unsigned op = b0;
      if (b0 == 12) {
        auto b1 = byte(at + 1);
        if (!b1)
          return std::nullopt;
        op = 1200 + *b1;
        ++at;
      }
      ++at;
      if (op == 1230)
        facts.cid_keyed = true;
      if (op == 15 && !operands.empty())
        charset = operands.back();
      if (op == 17 && !operands.empty())
        charstrings = operands.back();
      operands.clear();
    } else if (b0 == 28) {
      auto v = uint(at + 1, 2);
      if (!v)
        return std::nullopt;
      operands.push_back(static_cast<std::int16_t>(*v));
      at += 3;
    } else if (b0 == 29) {
      auto v = uint(at + 1, 4);
      if (!v)
        return std::nullopt;
      operands.push_back(static_cast<std::int32_t>(*v));
      at += 5;
    } else if (b0 == 30) {
      ++at; // a real number: nibbles up to the one that ends it
      while (true) {
        auto b = byte(at++);
        if (!b)
          return std::nullopt;
        if ((*b & 0x0F) == 0x0F || (*b >> 4) == 0x0F)
          break;
      }
      operands.push_back(0);
    } else if (b0 >= 32 && b0 <= 246) {
      operands.push_back(static_cast<long>(b0) - 139);
      ++at;
    } else if (b0 >= 247 && b0 <= 254) {
      auto b1 = byte(at + 1);
      if (!b1)
        return std::nullopt;
      long v = (static_cast<long>(b0 & 3) << 8) + *b1 + 108;
      operands.push_back(b0 <= 250 ? v : -v);
      at += 2;
    } else {
      return std::nullopt;
    }
  }
  if (!facts.cid_keyed)
    return facts;
  auto glyphs = read_index(static_cast<std::size_t>(charstrings));
  if (!glyphs || charset <= 2)
    return std::nullopt;
  std::size_t count = glyphs->items.size();
  facts.cid_of_glyph.assign(count, 0);
  auto at = static_cast<std::size_t>(charset);
  auto format = byte(at++);
  if (!format)
    return std::nullopt;
  for (std::size_t gid = 1; gid < count;) {
    if (*format == 0) {
      auto cid = uint(at, 2);
      if (!cid)
        return std::nullopt;
      facts.cid_of_glyph[gid++] = static_cast<std::uint16_t>(*cid);
      at += 2;
    } else if (*format == 1 || *format == 2) {
      auto first = uint(at, 2);
      auto left = uint(at + 2, *format == 1 ? 1 : 2);
      if (!first || !left)
        return std::nullopt;
      at += *format == 1 ? 3 : 4;
      for (std::uint32_t i = 0; i <= *left && gid < count; ++i)
        facts.cid_of_glyph[gid++] = static_cast<std::uint16_t>(*first + i);
    } else {
      return std::nullopt;
    }
  }
  return facts;
}

std::string postscript_name(hb_face_t *face, int fallback) {
  std::array<char, 128> buffer{};
  unsigned size = buffer.size();
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                      buffer.data());
  std::string name;
  for (char c : std::string_view(buffer.data()))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
      name += c;
  return name.empty() ? fmt::format("Font{}", fallback) : name;
}

// Six capital letters that name the subset, the same for the same glyphs of the same font.
std::string subset_tag(const std::string &file, int index,
                       const std::vector<std::pair<std::uint32_t, char32_t>> &glyphs) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  };
  for (char c : file)
    mix(static_cast<unsigned char>(c));
  mix(static_cast<std::uint64_t>(index));
  for (auto [gid, c] : glyphs)
    mix((static_cast<std::uint64_t>(gid) << 32) | c);
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::string utf16_hex(char32_t c) {
  if (c < 0x10000)
    return fmt::format("{:04X}", static_cast<unsigned>(c));
  c -= 0x10000;
  return fmt::format("{:04X}{:04X}", 0xD800 + static_cast<unsigned>(c >> 10),
                     0xDC00 + static_cast<unsigned>(c & 0x3FF));
}

std::string to_unicode_cmap(const std::map<std::uint16_t, char32_t> &characters) {
  std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto it = characters.begin();
  while (it != characters.end()) {
    std::string block;
    int n = 0;
    for (; it != characters.end() && n < 100; ++it, ++n)
      block += fmt::format("<{:04X}> <{}>\n", it->first, utf16_hex(it->second));
    cmap += fmt::format("{} beginbfchar\n{}endbfchar\n", n, block);
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

int per_mille(double units, unsigned upem) {
  return static_cast<int>(std::lround(units * 1000.0 / upem));
}

struct SubsetPlan {
  hb_subset_plan_t *plan = nullptr;
  ~SubsetPlan() {
    if (plan)
      hb_subset_plan_destroy(plan);
  }
};

Result<EmbeddedFont> embed(const LoadedFace &source, const UsedFace &used, int number) {
  hb_subset_input_t *input = hb_subset_input_create_or_fail();
  if (!input)
    return fail("Could not prepare a font subset: out of memory");
  hb_set_t *glyph_set = hb_subset_input_glyph_set(input);
  hb_set_add(glyph_set, 0);
  for (auto [gid, c] : used.glyphs)
    hb_set_add(glyph_set, gid);
  // Unshaped text needs no layout tables.
  // Viewers draw PDF text without the fonts' hinting; CFF subroutines kept for a few glyphs
  // cost more (in size and time) than the outlines they share.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_DESUBROUTINIZE);
  hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(drop, tag);
  SubsetPlan plan{hb_subset_plan_create_or_fail(source.face, input)};
  hb_subset_input_destroy(input);
  hb_face_t *subset = plan.plan ? hb_subset_plan_execute_or_fail(plan.plan) : nullptr;
  if (!subset)
    return fail(fmt::format("Could not subset the font {}", source.file));
  const hb_map_t *old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.plan);

  EmbeddedFont font;
  font.base_font = subset_tag(source.file, source.index, used.glyphs) + "+" +
                   postscript_name(source.face, number);
  font.cff = source.cff;
  std::map<std::uint16_t, char32_t> characters;
  auto advance = [&](std::uint32_t gid) {
    return per_mille(hb_font_get_glyph_h_advance(source.font, gid), source.upem);
  };
  if (source.cff) {
    std::string cff = table(subset, kCff);
    auto facts = read_cff(cff);
    if (!facts) {
      hb_face_destroy(subset);
      return fail(fmt::format("Could not read the subset of the font {}", source.file));
    }
    font.cff_cid_keyed = facts->cid_keyed;
    if (facts->cid_keyed) {
      font.program = std::move(cff);
    } else {
      Blob blob(hb_face_reference_blob(subset));
      unsigned length = 0;
      const char *data = hb_blob_get_data(blob.get(), &length);
      font.program.assign(data ? data : "", length);
    }
    for (auto [gid, c] : used.glyphs) {
      hb_codepoint_t new_gid = hb_map_get(old_to_new, gid);
      std::uint16_t code = static_cast<std::uint16_t>(new_gid);
      if (facts->cid_keyed)
        code = new_gid < facts->cid_of_glyph.size() ? facts->cid_of_glyph[new_gid] : 0;
      font.codes.push_back(code);
      font.widths[code] = advance(gid);
      characters.emplace(code, c); // the first character wins a glyph two characters share
    }
  } else {
    Blob blob(hb_face_reference_blob(subset));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    font.program.assign(data ? data : "", length);
    // Each (glyph, character) pair gets its own code, so text copied out is exact even where
    // a font draws two characters with one glyph.
    font.cid_to_gid.push_back(0);
    for (auto [gid, c] : used.glyphs) {
      auto code = static_cast<std::uint16_t>(font.cid_to_gid.size());
      font.cid_to_gid.push_back(static_cast<std::uint16_t>(hb_map_get(old_to_new, gid)));
      font.codes.push_back(code);
      font.widths[code] = advance(gid);
      characters.emplace(code, c);
    }
  }
  hb_face_destroy(subset);
  font.to_unicode = to_unicode_cmap(characters);

  hb_position_t ascent = 0, descent = 0, cap = 0;
  if (!hb_ot_metrics_get_position(source.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent))
    ascent = static_cast<hb_position_t>(source.upem * 8 / 10);
  if (!hb_ot_metrics_get_position(source.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent))
    descent = -static_cast<hb_position_t>(source.upem / 5);
  if (!hb_ot_metrics_get_position(source.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) || cap == 0)
    cap = static_cast<hb_position_t>(source.upem * 7 / 10);
  font.ascent = per_mille(ascent, source.upem);
  font.descent = per_mille(descent, source.upem);
  font.cap_height = per_mille(cap, source.upem);
  std::string head = table(source.face, HB_TAG('h', 'e', 'a', 'd'));
  for (std::size_t i = 0; i < 4; ++i)
    font.bbox[i] = per_mille(be16(head, 36 + 2 * i), source.upem);
  return font;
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
