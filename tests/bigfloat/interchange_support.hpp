// Test helpers for the interchange tests: an owning float, random floats with the bit
// patterns that matter for rounding, and hex printing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "wexlan_bigfloat.h"

namespace wxl::test {

// A heap float freed on scope exit.
class owned_float {
  public:
    explicit owned_float(std::uint32_t precision) : f_(wxl_float_alloc(precision)) {}
    ~owned_float() { wxl_float_free(f_); }
    owned_float(const owned_float &)            = delete;
    owned_float &operator=(const owned_float &) = delete;

    wxl_float *get() const { return f_; }
    wxl_float *operator->() const { return f_; }
    std::uint32_t precision() const { return f_->precision; }

    // sign * mant * 2^(exponent - p); mant holds p bits with the top one set.
    void set(int sign, std::int64_t exponent, const std::vector<std::uint64_t> &mant) {
        f_->sign     = sign;
        f_->exponent = exponent;
        for (std::uint32_t j = 0; j < f_->word_count; ++j)
            f_->words[j] = j < mant.size() ? mant[j] : 0;
    }
    std::vector<std::uint64_t> mantissa() const {
        return std::vector<std::uint64_t>(f_->words, f_->words + f_->word_count);
    }

  private:
    wxl_float *f_;
};

inline std::string hex_words(const std::uint64_t *w, std::size_t n) {
    std::string s = "0x";
    char buf[20];
    for (std::size_t j = n; j-- > 0;) {
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(w[j]));
        s += buf;
        if (j) s += '_';
    }
    return s;
}
inline std::string hex_words(const std::uint32_t *w, std::size_t n) {
    std::string s = "0x";
    char buf[12];
    for (std::size_t j = n; j-- > 0;) {
        std::snprintf(buf, sizeof buf, "%08x", w[j]);
        s += buf;
        if (j) s += '_';
    }
    return s;
}

inline std::string describe(const wxl_float *f) {
    std::string s = "sign " + std::to_string(f->sign) + " exp " + std::to_string(f->exponent) +
                    " p " + std::to_string(f->precision) + " mant ";
    return s + hex_words(f->words, f->word_count);
}

// Random mantissas of p bits with the top bit set, biased towards the patterns that decide
// rounding at a cut position c: the bits below c are uniform, zero, a tie (10...0), just above
// or just below a tie; the bits from c up are uniform, all ones, all ones but the lowest, or a
// lone top bit.
inline std::vector<std::uint64_t> random_mantissa(std::mt19937_64 &rng, std::uint32_t p,
                                                  std::uint32_t cut = 0) {
    std::vector<std::uint64_t> m((p + 63) / 64);
    for (auto &w : m) w = rng();
    auto set_bit = [&](std::uint32_t i, bool on) {
        if (on)
            m[i / 64] |= std::uint64_t{1} << (i % 64);
        else
            m[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    };
    if (cut == 0) cut = static_cast<std::uint32_t>(rng() % (p + 1));
    if (cut > p) cut = p;
    switch (rng() % 6) {
    case 0:
        break;
    case 1: // zero
        for (std::uint32_t i = 0; i < cut; ++i) set_bit(i, false);
        break;
    case 2: // a tie
        for (std::uint32_t i = 0; i < cut; ++i) set_bit(i, i + 1 == cut);
        break;
    case 3: // just above a tie
        for (std::uint32_t i = 0; i < cut; ++i) set_bit(i, i + 1 == cut || i == 0);
        break;
    default: // just below a tie
        for (std::uint32_t i = 0; i < cut; ++i) set_bit(i, i + 1 != cut);
        break;
    }
    switch (rng() % 6) {
    case 0: // all ones
        for (std::uint32_t i = cut; i < p; ++i) set_bit(i, true);
        break;
    case 1: // all ones but the lowest
        for (std::uint32_t i = cut; i < p; ++i) set_bit(i, i != cut);
        break;
    case 2: // a lone top bit
        for (std::uint32_t i = cut; i < p; ++i) set_bit(i, false);
        break;
    case 3: // the top bit and the lowest
        for (std::uint32_t i = cut; i < p; ++i) set_bit(i, i == cut);
        break;
    default:
        break;
    }
    for (std::uint32_t i = p; i < m.size() * 64; ++i) set_bit(i, false);
    set_bit(p - 1, true);
    return m;
}

} // namespace wxl::test
