#pragma once
// Runs of bytes that need no change, copied 16 at a time (SSE2): for the
// loops that turn stored texts into CSV cells and lines, and cells back
// into stored texts. The byte that ends a run is left to the caller's own
// step, which handles one byte (or character) at a time.
#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteRuns {

// Which bytes need no change: each gives 0xFF in those bytes of 16.
#if defined(__SSE2__)
// Printable ASCII (0x20 to 0x7E) other than a and b (0 for none).
struct PrintableBut {
    char a, b;
    __m128i operator()(__m128i x) const
    {
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x1F)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
        return _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(a)), _mm_cmpeq_epi8(x, _mm_set1_epi8(b))),
                                printable);
    }
};
// ASCII (below 0x80) other than a and b.
struct AsciiBut {
    char a, b;
    __m128i operator()(__m128i x) const
    {
        return _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(a)), _mm_cmpeq_epi8(x, _mm_set1_epi8(b))),
                                _mm_cmpgt_epi8(x, _mm_set1_epi8(-1)));
    }
};

// Copies the 16 bytes at `from` to `to`, which has room for them, and
// returns how many of them, from the first, `plain` takes: 16 when all.
template <typename Plain>
inline int copy16(const unsigned char* from, char* to, Plain plain)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
    const int marked = _mm_movemask_epi8(plain(x));
    return marked == 0xFFFF ? 16 : __builtin_ctz(static_cast<unsigned>(~marked));
}
#else
struct PrintableBut {
    char a, b;
};
struct AsciiBut {
    char a, b;
};
#endif

// Goes through from[i..n): runs that `plain` takes are copied to `out` 16
// bytes at a time (`out` has room for 16 bytes beyond what the run needs);
// every other byte goes to one(), which moves i and out on past it.
template <typename Plain, typename One>
inline void copyRuns(const unsigned char* from, qsizetype& i, qsizetype n, char*& out, Plain plain, One one)
{
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const int run = copy16(from + i, out, plain);
        i += run;
        out += run;
        if (run < 16)
            one();
    }
#else
    (void)plain;
#endif
    while (i < n)
        one();
}

}  // namespace ByteRuns
