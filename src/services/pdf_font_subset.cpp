#include "services/pdf_font_subset.hpp"

#include <hb-ot.h>
#include <hb-subset.h>

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "services/cff_charset.hpp"

namespace vellacorde::services::pdf_fonts {
namespace {

std::string table(hb_face_t *face, hb_tag_t tag) {
  return blob_bytes(Blob(hb_face_reference_table(face, tag)));
}

int be16(const std::string &s, std::size_t at) {
  if (at + 2 > s.size())
    return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(s[at]) << 8) |
                                   static_cast<unsigned char>(s[at + 1]));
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
                       const std::vector<UsedFace::Use> &glyphs) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  };
  for (char c : file)
    mix(static_cast<unsigned char>(c));
  mix(static_cast<std::uint64_t>(index));
  for (const auto &[gid, text] : glyphs) {
    mix(gid);
    for (char32_t c : text)
      mix(c);
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::string utf16_hex(const std::u32string &text) {
  std::string hex;
  for (char32_t c : text) {
    if (c < 0x10000) {
      hex += fmt::format("{:04X}", static_cast<unsigned>(c));
    } else {
      c -= 0x10000;
      hex += fmt::format("{:04X}{:04X}", 0xD800 + static_cast<unsigned>(c >> 10),
                         0xDC00 + static_cast<unsigned>(c & 0x3FF));
    }
  }
  return hex;
}

// Codes without characters (the further glyphs of a cluster) are left out of the map, so
// text extraction gives them nothing.
std::string to_unicode_cmap(const std::map<std::uint16_t, std::u32string> &characters) {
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

} // namespace

Result<EmbeddedFont> embed(const LoadedFace &source, hb_face_t *subset_source, const UsedFace &used,
                           int number) {
  hb_subset_input_t *input = hb_subset_input_create_or_fail();
  if (!input)
    return fail("Could not prepare a font subset: out of memory");
  hb_set_t *glyph_set = hb_subset_input_glyph_set(input);
  hb_set_add(glyph_set, 0);
  for (const auto &[gid, text] : used.glyphs)
    hb_set_add(glyph_set, gid);
  // The text is shaped before it is embedded: the glyphs are chosen and placed, so the
  // subset needs no layout tables.
  // Viewers draw PDF text without the fonts' hinting; CFF subroutines kept for a few glyphs
  // cost more (in size and time) than the outlines they share.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_DESUBROUTINIZE);
  hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(drop, tag);
  SubsetPlan plan{hb_subset_plan_create_or_fail(subset_source, input)};
  hb_subset_input_destroy(input);
  hb_face_t *subset = plan.plan ? hb_subset_plan_execute_or_fail(plan.plan) : nullptr;
  if (!subset)
    return fail(fmt::format("Could not subset the font {}", source.file));
  const hb_map_t *old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.plan);

  EmbeddedFont font;
  font.base_font = subset_tag(source.file, source.index, used.glyphs) + "+" +
                   postscript_name(source.face, number);
  font.cff = source.cff;
  std::map<std::uint16_t, std::u32string> characters;
  // Unrounded, so that the pen moves as shaped after each glyph and the text carries only the
  // real adjustments (kerning, marks on their base).
  auto declared = [&](std::size_t use) { return used.widths_em[use] * 1000.0; };
  if (source.cff) {
    std::string cff = table(subset, kCff);
    auto facts = read_cff(cff);
    if (!facts) {
      hb_face_destroy(subset);
      return fail(fmt::format("Could not read the subset of the font {}", source.file));
    }
    font.cff_cid_keyed = facts->cid_keyed;
    font.program =
        facts->cid_keyed ? std::move(cff) : blob_bytes(Blob(hb_face_reference_blob(subset)));
    for (std::size_t use = 0; use < used.glyphs.size(); ++use) {
      const auto &[gid, text] = used.glyphs[use];
      hb_codepoint_t new_gid = hb_map_get(old_to_new, gid);
      std::uint16_t code = static_cast<std::uint16_t>(new_gid);
      if (facts->cid_keyed)
        code = new_gid < facts->cid_of_glyph.size() ? facts->cid_of_glyph[new_gid] : 0;
      font.codes.push_back(code);
      font.widths.emplace(code, declared(use)); // a glyph's code is shared: its first width
      if (!text.empty())
        characters.emplace(code, text); // the first text wins a glyph two texts share
    }
  } else {
    font.program = blob_bytes(Blob(hb_face_reference_blob(subset)));
    // Each (glyph, text) pair gets its own code, so text copied out is exact even where
    // a font draws two characters with one glyph.
    font.cid_to_gid.push_back(0);
    for (std::size_t use = 0; use < used.glyphs.size(); ++use) {
      const auto &[gid, text] = used.glyphs[use];
      auto code = static_cast<std::uint16_t>(font.cid_to_gid.size());
      font.cid_to_gid.push_back(static_cast<std::uint16_t>(hb_map_get(old_to_new, gid)));
      font.codes.push_back(code);
      font.widths[code] = declared(use);
      if (!text.empty())
        characters.emplace(code, text);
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

} // namespace vellacorde::services::pdf_fonts
