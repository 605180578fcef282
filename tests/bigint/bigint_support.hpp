// Helpers shared by the big-integer tests: owned values, GMP conversions, random values.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wexlan_bigint.h"
#include "support/gmp_value.hpp"

namespace wxl::test {

struct int_deleter {
    void operator()(wxl_int *v) const noexcept { wxl_int_free(v); }
};
using int_ptr = std::unique_ptr<wxl_int, int_deleter>;

inline int_ptr make_int() {
    return int_ptr(wxl_int_alloc());
}

// A value over a caller buffer of `cap` limbs.
struct buffer_int {
    std::vector<std::uint32_t> storage;
    wxl_int v{};
    explicit buffer_int(std::uint32_t cap) : storage(cap ? cap : 1) {
        v.limbs      = storage.data();
        v.capacity   = cap;
        v.owns_limbs = false;
    }
};

inline void to_mpz(mpz_ptr out, const wxl_int &v) {
    mpz_import(out, v.count, -1, sizeof(std::uint32_t), 0, 0, v.limbs);
    if (v.negative) mpz_neg(out, out);
}

// Sets v (heap value) to z; false when z needs more limbs than allowed.
inline bool from_mpz(wxl_int *v, mpz_srcptr z) {
    std::size_t count = (mpz_sizeinbase(z, 2) + 31) / 32;
    if (mpz_sgn(z) == 0) count = 0;
    if (!wxl_int_reserve(v, static_cast<std::uint32_t>(count))) return false;
    std::size_t written = 0;
    if (count > 0) mpz_export(v->limbs, &written, -1, sizeof(std::uint32_t), 0, 0, z);
    v->count    = static_cast<std::uint32_t>(written);
    v->negative = mpz_sgn(z) < 0;
    return true;
}

inline std::string hex(mpz_srcptr z) {
    char *s = mpz_get_str(nullptr, 16, z);
    std::string out(s);
    void (*free_fn)(void *, std::size_t);
    mp_get_memory_functions(nullptr, nullptr, &free_fn);
    free_fn(s, out.size() + 1);
    return out;
}

inline std::string hex(const wxl_int &v) {
    mpz z;
    to_mpz(z, v);
    return hex(z);
}

// True when v holds exactly z, in normal form, with a zero never negative.
inline bool same(const wxl_int &v, mpz_srcptr z) {
    if (v.count > 0 && v.limbs[v.count - 1] == 0) return false;
    if (v.count == 0 && v.negative) return false;
    mpz w;
    to_mpz(w, v);
    return mpz_cmp(w, z) == 0;
}

// Random magnitudes of a given limb count: random limbs, runs of all ones and zeros, single
// bits; the top limb is non-zero.
inline void random_limbs(std::mt19937_64 &rng, std::vector<std::uint32_t> &limbs,
                         std::uint32_t count) {
    limbs.assign(count, 0);
    const unsigned shape = rng() % 5;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto r = static_cast<std::uint32_t>(rng());
        switch (shape) {
        case 0:
            limbs[i] = 0xFFFFFFFFu;
            break;
        case 1:
            limbs[i] = (rng() % 4 == 0) ? r : 0;
            break;
        case 2:
            limbs[i] = (rng() % 2) ? 0xFFFFFFFFu : 0;
            break;
        default:
            limbs[i] = r;
            break;
        }
    }
    if (count > 0) {
        if (limbs[count - 1] == 0) limbs[count - 1] = 1u << (rng() % 32);
        if (rng() % 4 == 0) limbs[count - 1] |= 0x80000000u;
    }
}

inline void set_limbs(wxl_int *v, const std::vector<std::uint32_t> &limbs, bool negative) {
    wxl_int_reserve(v, static_cast<std::uint32_t>(limbs.size()));
    for (std::size_t i = 0; i < limbs.size(); ++i) v->limbs[i] = limbs[i];
    v->count    = static_cast<std::uint32_t>(limbs.size());
    v->negative = negative && !limbs.empty();
}

// Limb counts from 1 to 1024, weighted towards small values and the edges.
inline std::uint32_t random_count(std::mt19937_64 &rng, std::uint32_t max = WXL_INT_MAX_LIMBS) {
    switch (rng() % 4) {
    case 0:
        return 1 + static_cast<std::uint32_t>(rng() % (max < 4 ? max : 4));
    case 1:
        return 1 + static_cast<std::uint32_t>(rng() % (max < 40 ? max : 40));
    case 2:
        return max - static_cast<std::uint32_t>(rng() % (max < 3 ? max : 3));
    default:
        return 1 + static_cast<std::uint32_t>(rng() % max);
    }
}

} // namespace wxl::test
