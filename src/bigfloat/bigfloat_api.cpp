// Exported wxl_float_* functions of the record, parsing and formatting: argument checks and
// calls into the core.
#include <cstring>

#include "bigfloat/bigfloat.hpp"

using namespace wxl::bigfloat;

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

extern "C" WXL_API void wxl_float_free(wxl_float *f) noexcept {
    if (f == nullptr) return;
    if (f->owns_words) wxl::core::mem_free(f->words);
    wxl::core::mem_free(f);
}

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

extern "C" WXL_API bool wxl_float_is_nan(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_nan;
}
extern "C" WXL_API bool wxl_float_is_inf(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_inf;
}
extern "C" WXL_API bool wxl_float_is_zero(const wxl_float *f) noexcept {
    return f != nullptr && f->exponent == exp_zero;
}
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

extern "C" WXL_API bool wxl_float_copy(wxl_float *dst, const wxl_float *src) noexcept {
    return dst != nullptr && src != nullptr && copy(*dst, *src);
}
