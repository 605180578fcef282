// Float records: creation, special values, normalised stores and precision-changing copies.
#include <cstring>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

void set_zero(wxl_float &f, bool negative) noexcept {
    f.sign     = negative ? -1 : 1;
    f.exponent = exp_zero;
    if (f.words != nullptr) std::memset(f.words, 0, std::size_t{f.word_count} * sizeof(word));
}

void set_inf(wxl_float &f, bool negative) noexcept {
    f.sign     = negative ? -1 : 1;
    f.exponent = exp_inf;
}

void set_nan(wxl_float &f) noexcept {
    f.sign     = 1;
    f.exponent = exp_nan;
}

void store_rounded(wxl_float &f, int sign, const word *mag, std::size_t n, std::int64_t exp2,
                   bool sticky) noexcept {
    const std::uint64_t len = word_bitlen(mag, n);
    if (len == 0) {
        set_zero(f, sign < 0);
        return;
    }
    const std::uint32_t p  = f.precision;
    const std::uint32_t mw = mantissa_words(f);
    std::int64_t e         = exp2 + static_cast<std::int64_t>(len);
    if (len <= p) {
        shift_left_into(f.words, mw, mag, n, p - len);
    } else {
        // The truncated mantissa has exactly p bits; rounding may carry into bit p, which
        // leaves 2^p: the mantissa becomes 2^(p-1) one binade up.
        shift_right_round(f.words, mw, mag, n, len - p, sticky);
        const bool carried = p % word_bits == 0 ? word_bitlen(f.words, mw) == 0
                                                : ((f.words[mw - 1] >> (p % word_bits)) & 1) != 0;
        if (carried) {
            std::memset(f.words, 0, std::size_t{mw} * sizeof(word));
            f.words[(p - 1) / word_bits] = word{1} << ((p - 1) % word_bits);
            ++e;
        }
    }
    if (f.word_count > mw)
        std::memset(f.words + mw, 0, std::size_t{f.word_count - mw} * sizeof(word));
    f.sign     = sign < 0 ? -1 : 1;
    f.exponent = e;
}

bool copy(wxl_float &dst, const wxl_float &src) noexcept {
    if (!usable(dst) || !usable(src)) return false;
    if (!is_regular(src)) {
        const int sign       = src.sign < 0 ? -1 : 1;
        const std::int64_t e = src.exponent;
        set_zero(dst, false);
        dst.sign     = e == exp_nan ? 1 : sign;
        dst.exponent = e;
        return true;
    }
    if (&dst == &src) return true;
    if (src.exponent < -exp_limit || src.exponent > exp_limit) return false;
    // src's mantissa as an integer at 2^(e - p_src); store_rounded rounds it to dst. The
    // source words are read before dst is written, so a copy of them is needed only when the
    // two records share a buffer.
    const std::uint32_t sw = mantissa_words(src);
    if (dst.words == src.words ||
        (dst.words < src.words + sw && src.words < dst.words + dst.word_count)) {
        scratch_words tmp;
        if (!tmp.reset(sw)) return false;
        std::memcpy(tmp.data(), src.words, sw * sizeof(word));
        store_rounded(dst, src.sign, tmp.data(), sw, src.exponent - src.precision, false);
        return true;
    }
    store_rounded(dst, src.sign, src.words, sw, src.exponent - src.precision, false);
    return true;
}

} // namespace wxl::bigfloat
