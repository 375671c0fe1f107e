#include "core/text_find.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t TextFinder::find(std::string_view text, std::string_view needle) {
  constexpr size_t npos = std::string_view::npos;
  const size_t n = needle.size();
  if (n == 0) return 0;
  if (n > text.size()) return npos;
  const char* h = text.data();
  if (n == 1) {
    const void* at = std::memchr(h, needle[0], text.size());
    return at ? size_t(static_cast<const char*>(at) - h) : npos;
  }
  const size_t last = text.size() - n;  // the last place the needle can start
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at once: those whose first and last bytes are the needle's are compared in
  // full. Neither load reaches past the text's end: the second ends at i + 15 + n - 1 <= size - 1.
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i final = _mm_set1_epi8(needle[n - 1]);
  for (; i + 15 <= last; i += 16) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
    auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, final))));
    while (mask != 0) {
      const size_t at = i + size_t(__builtin_ctz(mask));
      if (std::memcmp(h + at + 1, needle.data() + 1, n - 2) == 0) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (h[i] == needle[0] && h[i + n - 1] == needle[n - 1] && std::memcmp(h + i + 1, needle.data() + 1, n - 2) == 0) {
      return i;
    }
  }
  return npos;
}
