// Exported wxl_float_* functions of the record, parsing and formatting: argument checks and
// calls into the core.
#include <cstring>

#include "bigfloat/bigfloat.hpp"

using namespace wxl::bigfloat;

// Returns null for a precision outside 1..max_prec or when either allocation fails. Until
// release() hands the record to the caller, core::owned holds it. The new float is +0 with
// ceil(precision / 64) words: precision 53 takes one word, 65 takes two.
extern "C" WXL_API wxl_float *wxl_float_alloc(uint32_t precision) noexcept {
    if (precision < 1 || precision > max_prec) return nullptr;
    wxl::core::owned<wxl_float> f(wxl::core::mem_alloc_array<wxl_float>(1));
    if (!f) return nullptr;
    const std::uint32_t count = words_for_bits(precision);
    word *words               = wxl::core::mem_calloc_array<word>(count);
    if (words == nullptr) return nullptr;
    f->precision  = precision;
    f->sign       = 1;
    f->exponent   = exp_zero;
    f->words      = words;
    f->word_count = count;
    f->owns_words = true;
    return f.release();
}

// Frees the words only when the record owns them, so a buffer given through wxl_float_init_buf
// stays with the caller.
extern "C" WXL_API void wxl_float_free(wxl_float *f) noexcept {
    if (f == nullptr) return;
    if (f->owns_words) wxl::core::mem_free(f->words);
    wxl::core::mem_free(f);
}

// Points the record at the caller's buffer without owning it and zeroes all count words, giving
// +0. A null buffer gives word_count 0. The precision is stored as given, so later operations
// refuse the record unless usable() holds.
extern "C" WXL_API void wxl_float_init_buf(wxl_float *f, int32_t precision, uint64_t *buf,
                                           uint32_t count) noexcept {
    if (f == nullptr) return;
    f->precision  = static_cast<std::uint32_t>(precision);
    f->sign       = 1;
    f->exponent   = exp_zero;
    f->words      = buf;
    f->word_count = buf != nullptr ? count : 0;
    f->owns_words = false;
    if (buf != nullptr) std::memset(buf, 0, std::size_t{count} * sizeof(word));
}

// These predicates return false for a null record.
extern "C" WXL_API bool wxl_float_is_nan(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_nan;
}
extern "C" WXL_API bool wxl_float_is_inf(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_inf;
}
extern "C" WXL_API bool wxl_float_is_zero(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_zero;
}
// Reads only the sign, so it also holds for -0 and -inf.
extern "C" WXL_API bool wxl_float_is_neg(const wxl_float *f) noexcept {
    return f != nullptr && f->sign < 0;
}
extern "C" WXL_API bool wxl_float_is_regular(const wxl_float *f) noexcept {
    return f != nullptr && is_regular(*f);
}

extern "C" WXL_API void wxl_float_set_nan(wxl_float *f) noexcept {
    if (f != nullptr) set_nan(*f);
}
extern "C" WXL_API void wxl_float_set_inf(wxl_float *f, bool negative) noexcept {
    if (f != nullptr) set_inf(*f, negative);
}
extern "C" WXL_API void wxl_float_set_zero(wxl_float *f, bool negative) noexcept {
    if (f != nullptr) set_zero(*f, negative);
}

// False for a null pointer or whenever copy() refuses the records.
extern "C" WXL_API bool wxl_float_copy(wxl_float *dst, const wxl_float *src) noexcept {
    return dst != nullptr && src != nullptr && copy(*dst, *src);
}

// The one-step path applies only to base 10 at precision 53. When it declines, or
// store_binary64_at_53 cannot store the result exactly, the text is scanned and rounded from
// scratch; f is untouched until then. For example, a subnormal result such as "1e-310" misses the
// fast store and goes through from_text.
extern "C" WXL_API bool wxl_float_from_str(wxl_float *f, const char *text, int32_t base) noexcept {
    if (f == nullptr || text == nullptr || (base != 10 && base != 16) || !usable(*f)) return false;
    std::uint64_t bits;
    if (base == 10 && f->precision == 53 && binary64_from_chars_fast(text, bits) &&
        store_binary64_at_53(*f, bits))
        return true;
    const number_text t = scan_number(text, static_cast<std::uint32_t>(base));
    if (t.kind == number_text::not_a_number) return false;
    return from_text(*f, t);
}

// Every output word is cleared first, so rejected arguments or text leave an all-zero pattern. The
// layout must fit: 32 * word_count >= exp_bits + mant_bits + 1. Binary64, with 11 + 52 + 1 = 64
// bits, needs two words.
extern "C" WXL_API void wxl_float_strtoieee_bin(const char *text, int32_t base, uint32_t exp_bits,
                                                uint32_t mant_bits, int32_t bias, uint32_t *out,
                                                uint32_t word_count) noexcept {
    if (out == nullptr || word_count == 0) return;
    for (std::uint32_t i = 0; i < word_count; ++i) out[i] = 0;
    if (text == nullptr || (base != 10 && base != 16) || exp_bits < 1 || exp_bits > 31 ||
        mant_bits < 1 || std::uint64_t{32} * word_count < std::uint64_t{exp_bits} + mant_bits + 1)
        return;
    std::uint64_t bits;
    if (base == 10 && exp_bits == 11 && mant_bits == 52 && bias == 1023 &&
        binary64_from_chars_fast(text, bits)) {
        // The low half of the pattern goes to out[0]. Two words are present because the check
        // above required 64 bits.
        out[0] = static_cast<std::uint32_t>(bits);
        out[1] = static_cast<std::uint32_t>(bits >> 32);
        return;
    }
    const number_text t = scan_number(text, static_cast<std::uint32_t>(base));
    if (t.kind == number_text::not_a_number) return;
    ieee_from_text(t, exp_bits, mant_bits, bias, out);
}

// Falls back to the scanned exact path only when the fast path declines. Null or unparsable text
// leaves bits at zero, which is +0.0.
extern "C" WXL_API double wxl_float_strtod(const char *text) noexcept {
    std::uint64_t bits = 0;
    if (text != nullptr && !binary64_from_chars_fast(text, bits)) {
        std::uint32_t words[2] = {0, 0};
        const number_text t    = scan_number(text, 10);
        if (t.kind != number_text::not_a_number) ieee_from_text(t, 11, 52, 1023, words);
        bits = (std::uint64_t{words[1]} << 32) | words[0];
    }
    // memcpy moves the 64-bit pattern into the double bit for bit.
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

extern "C" WXL_API uint64_t wxl_float_str_bufsize(uint32_t precision, uint32_t base) noexcept {
    return str_bufsize(precision, base);
}

extern "C" WXL_API int32_t wxl_float_to_str(const wxl_float *f, char *buf, uint64_t size,
                                            int32_t base) noexcept {
    // Only null pointers are rejected here; to_str judges the base, the size and the record.
    if (f == nullptr || buf == nullptr) return -1;
    return to_str(*f, buf, size, base);
}
