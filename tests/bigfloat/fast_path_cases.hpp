// Fast paths against the exact reference paths on generated inputs, shared by the default
// test (10^5 inputs per check) and the long one (10^6, label slow).
#pragma once

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bigfloat/bigfloat.hpp"
#include "wexlan.h"

namespace fast_path_cases {

using namespace wxl::bigfloat;

inline double random_double(std::mt19937_64 &rng) {
    for (;;) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) return d;
    }
}

// Decimal texts for binary64: random doubles at 17 and fewer digits, short decimals,
// random digit strings up to 25 digits across the whole range, and 19-digit texts next to
// the midpoints between neighbouring doubles.
inline std::string binary64_text(std::mt19937_64 &rng, std::uint64_t i) {
    char buf[128];
    switch (i % 6) {
    case 0:
        std::snprintf(buf, sizeof buf, "%.17g", random_double(rng));
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(1 + rng() % 17),
                      random_double(rng));
        break;
    case 2: {
        const int digits = 1 + static_cast<int>(rng() % 6);
        std::snprintf(buf, sizeof buf, "%s%llu.%0*llue%d", rng() % 2 ? "-" : "",
                      static_cast<unsigned long long>(rng() % 1000), digits,
                      static_cast<unsigned long long>(rng() % 1000000) % 1000000,
                      static_cast<int>(rng() % 60) - 30);
        break;
    }
    case 3: {
        std::string s;
        const int n = 1 + static_cast<int>(rng() % 25);
        for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
        std::snprintf(buf, sizeof buf, "%s.%se%d", s.substr(0, 1).c_str(), s.substr(1).c_str(),
                      static_cast<int>(rng() % 700) - 350);
        break;
    }
    default: {
        // the midpoint above a random double, exact in binary128, to 19 digits (or 17)
        const double d       = std::fabs(random_double(rng));
        const double up      = std::nextafter(d, INFINITY);
        const __float128 mid = (static_cast<__float128>(d) + static_cast<__float128>(up)) / 2;
        quadmath_snprintf(buf, sizeof buf, i % 12 < 6 ? "%.18Qe" : "%.16Qe", mid);
        break;
    }
    }
    return buf;
}

// Runs count texts through the binary64 fast path and the reference; returns the number
// the fast path decided.
inline std::uint64_t check_binary64_parse(std::uint64_t seed, std::uint64_t count) {
    std::mt19937_64 rng(seed);
    std::uint64_t decided = 0, failures = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string text = binary64_text(rng, i);
        const number_text t    = scan_number(text.c_str(), 10);
        if (t.kind != number_text::finite) continue;
        std::uint32_t ref[2] = {0, 0};
        ieee_from_text_reference(t, 11, 52, 1023, ref);
        const std::uint64_t want = (std::uint64_t{ref[1]} << 32) | ref[0];
        // from the scanned text, and straight from the characters
        std::uint64_t fast = 0, from_chars = 0;
        if (binary64_from_chars_fast(text.c_str(), from_chars) && from_chars != want &&
            ++failures <= 10)
            ADD_FAILURE() << "seed " << seed << " index " << i << " text \"" << text
                          << "\": from characters 0x" << std::hex << from_chars << " reference 0x"
                          << want;
        if (!binary64_from_text_fast(t, fast)) continue;
        ++decided;
        if (fast != want && ++failures <= 10)
            ADD_FAILURE() << "seed " << seed << " index " << i << " text \"" << text
                          << "\": fast 0x" << std::hex << fast << " reference 0x" << want;
    }
    return decided;
}

// The same texts through wxl_float_from_str at precision 53, whose fast path takes normal
// binary64 results, against the reference.
inline void check_precision53_parse(std::uint64_t seed, std::uint64_t count) {
    std::mt19937_64 rng(seed);
    std::uint64_t failures = 0;
    std::uint64_t a_words[1], b_words[1];
    wxl_float a, b;
    wxl_float_init_buf(&a, 53, a_words, 1);
    wxl_float_init_buf(&b, 53, b_words, 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string text = binary64_text(rng, i);
        const number_text t    = scan_number(text.c_str(), 10);
        if (t.kind != number_text::finite) continue;
        ASSERT_TRUE(wxl_float_from_str(&a, text.c_str(), 10)); // the public path, fast first
        ASSERT_TRUE(from_text_reference(b, t));
        if ((a.sign != b.sign || a.exponent != b.exponent || a_words[0] != b_words[0]) &&
            ++failures <= 10)
            ADD_FAILURE() << "seed " << seed << " index " << i << " text \"" << text
                          << "\": fast 0x" << std::hex << a_words[0] << std::dec << " e"
                          << a.exponent << " reference 0x" << std::hex << b_words[0] << std::dec
                          << " e" << b.exponent;
    }
}

// A float of precision p <= 53 for the formatting fast path: random mantissas over the
// whole binary64 exponent range and beyond, powers of two, and short decimals read at p.
inline void random_small_float(std::mt19937_64 &rng, std::uint64_t i, wxl_float &f) {
    const std::uint32_t p = i % 3 == 0 ? 53 : 1 + static_cast<std::uint32_t>(rng() % 53);
    wxl_float_init_buf(&f, static_cast<std::int32_t>(p), f.words, 1);
    const std::uint64_t top = std::uint64_t{1} << (p - 1);
    switch (i % 5) {
    case 0:
        f.words[0] = top;
        break;
    case 1: {
        char text[64];
        std::snprintf(
            text, sizeof text, "%llu.%llue%d", static_cast<unsigned long long>(rng() % 100000),
            static_cast<unsigned long long>(rng() % 1000), static_cast<int>(rng() % 40) - 20);
        if (!wxl_float_from_str(&f, text, 10) || !wxl_float_is_regular(&f)) f.words[0] = top;
        f.sign = rng() % 2 ? 1 : -1;
        return;
    }
    default:
        f.words[0] = (rng() & (top - 1 + top)) | top;
        break;
    }
    f.exponent = static_cast<std::int64_t>(rng() % 2300) - 1150;
    f.sign     = rng() % 2 ? 1 : -1;
}

// Shortest digits from the fast path against the reference; returns the number decided.
inline std::uint64_t check_shortest(std::uint64_t seed, std::uint64_t count) {
    std::mt19937_64 rng(seed);
    std::uint64_t decided = 0, failures = 0;
    std::uint64_t words[1];
    wxl_float f;
    f.words = words;
    char fast[32], ref[32];
    for (std::uint64_t i = 0; i < count; ++i) {
        random_small_float(rng, i, f);
        std::int64_t fast_x = 0, ref_x = 0;
        const std::int32_t fast_len = shortest_fast(f, fast, fast_x);
        if (fast_len == 0) continue;
        ++decided;
        const std::int32_t ref_len = shortest_reference(f, ref, ref_x);
        if ((fast_len != ref_len || fast_x != ref_x ||
             std::memcmp(fast, ref, static_cast<std::size_t>(fast_len)) != 0) &&
            ++failures <= 10)
            ADD_FAILURE() << "seed " << seed << " index " << i << " p " << f.precision
                          << " mantissa 0x" << std::hex << words[0] << std::dec << " e"
                          << f.exponent << ": fast "
                          << std::string(fast, fast_len > 0 ? fast_len : 0) << "e" << fast_x
                          << " reference " << std::string(ref, ref_len > 0 ? ref_len : 0) << "e"
                          << ref_x;
    }
    return decided;
}

} // namespace fast_path_cases
