#pragma once
// The installed fonts a document draws from, as HarfBuzz opened them, and the glyphs it used
// of each: shared by the catalogue of fonts, finding the glyphs (pdf_fonts.cpp) and
// subsetting (pdf_font_subset.cpp).
#include <hb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellacorde::services::pdf_fonts {

inline constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');
inline constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');

struct BlobCloser {
  void operator()(hb_blob_t *b) const { hb_blob_destroy(b); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobCloser>;

// The bytes of a blob, which it releases.
inline std::string blob_bytes(Blob blob) {
  unsigned length = 0;
  const char *data = hb_blob_get_data(blob.get(), &length);
  return std::string(data ? data : "", length);
}

// An installed font opened with HarfBuzz.
struct LoadedFace {
  std::string file;
  int index = 0;
  hb_face_t *face = nullptr;
  hb_font_t *font = nullptr;
  unsigned upem = 1000;
  bool cff = false;
  // The face prepared for subsetting (its tables and look-ups read once), made when first
  // needed (in the background for a large font); subsetting from it gives the same subset as
  // from the face itself, sooner.
  hb_face_t *subset_source = nullptr;
};

// A font of the document and the glyphs it printed, in order of first use, each with the
// characters it stands for in the text layer (empty for the further glyphs of a cluster that
// one glyph already stands for) and the width it declares, in em: the width of its whole
// cluster, so that a reader spreads the characters over all of the cluster's glyphs.
struct UsedFace {
  using Use = std::pair<std::uint32_t, std::u32string>;
  struct UseHash {
    std::size_t operator()(const Use &use) const {
      return std::hash<std::u32string>()(use.second) * 31 + use.first;
    }
  };
  int loaded = 0;
  std::vector<Use> glyphs;
  std::vector<double> widths_em;              // by index in glyphs
  std::unordered_map<Use, int, UseHash> seen; // -> index in glyphs
};

} // namespace vellacorde::services::pdf_fonts
