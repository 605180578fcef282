// Exported shims of the big-integer family.
#include "wexlan_bigint.h"

#include "bigint/bigint.hpp"
#include "core/alloc.hpp"

using namespace wxl::bigint;

extern "C" {

// The block comes from a zeroing allocator, so every field starts at zero; owns_limbs is then set
// so that wxl_int_free releases the limb array too. Returns null when the allocation fails.
WXL_API wxl_int *wxl_int_alloc(void) noexcept {
    auto *v = wxl::core::mem_calloc_array<wxl_int>(1);
    if (v) v->owns_limbs = true;
    return v;
}

// Null is ignored. The limb array is freed only when owns_limbs is set; a value whose limbs it
// does not own has only its own block released.
WXL_API void wxl_int_free(wxl_int *v) noexcept {
    if (!v) return;
    if (v->owns_limbs) wxl::core::mem_free(v->limbs);
    wxl::core::mem_free(v);
}

WXL_API bool wxl_int_reserve(wxl_int *v, uint32_t n) noexcept {
    return v && reserve(*v, n);
}

// A null pointer reads as zero, like the zero value wxl_int_cmp substitutes for null operands.
WXL_API bool wxl_int_is_zero(const wxl_int *v) noexcept {
    return !v || effective_count(*v) == 0;
}

WXL_API void wxl_int_zero(wxl_int *v) noexcept {
    if (v) set_zero(*v);
}

WXL_API uint32_t wxl_int_norm(wxl_int *v) noexcept {
    return v ? norm(*v) : 0;
}

WXL_API bool wxl_int_copy(wxl_int *dst, const wxl_int *src) noexcept {
    return dst && src && copy(*dst, *src);
}

WXL_API bool wxl_int_add_u32(wxl_int *v, uint32_t x) noexcept {
    return v && add_u32(*v, x);
}

WXL_API bool wxl_int_mul_u32(wxl_int *v, uint32_t x) noexcept {
    return v && mul_u32(*v, x);
}

WXL_API bool wxl_int_mul_pow10(wxl_int *v, int32_t n) noexcept {
    return v && mul_pow10(*v, n);
}

// Null yields 0xFFFFFFFF in place of a remainder.
WXL_API uint32_t wxl_int_div_u32(wxl_int *v, uint32_t d) noexcept {
    return v ? div_u32(*v, d) : 0xFFFFFFFFu;
}

WXL_API bool wxl_int_shl(wxl_int *v, int32_t n) noexcept {
    return !v || shl(*v, n);
}

WXL_API void wxl_int_shr(wxl_int *v, int32_t n) noexcept {
    if (v) shr(*v, n);
}

WXL_API uint32_t wxl_int_bitlen(const wxl_int *v) noexcept {
    return v ? bitlen(*v) : 0;
}

WXL_API int32_t wxl_int_getbit(const wxl_int *v, int32_t i) noexcept {
    return v ? getbit(*v, i) : 0;
}

WXL_API bool wxl_int_setbit(wxl_int *v, int32_t i) noexcept {
    return v && setbit(*v, i);
}

// Null operands are replaced by a value-initialised wxl_int with count 0 and no limbs.
WXL_API int32_t wxl_int_cmp(const wxl_int *a, const wxl_int *b) noexcept {
    const wxl_int zero{};
    return cmp(a ? *a : zero, b ? *b : zero);
}

WXL_API bool wxl_int_sub_inplace(wxl_int *a, const wxl_int *b) noexcept {
    return a && b && sub_inplace(*a, *b);
}

// divrem zeroes q and r before it reads a and b, so any overlap between the outputs, or between an
// output and an input, would wipe an operand; such calls return false before anything is written.
// A null operand leaves both outputs zeroed and fails.
WXL_API bool wxl_int_divrem(wxl_int *q, wxl_int *r, const wxl_int *a, const wxl_int *b) noexcept {
    if (!q || !r || q == r || q == a || q == b || r == a || r == b) return false;
    if (!a || !b) {
        set_zero(*q);
        set_zero(*r);
        return false;
    }
    return divrem(*q, *r, *a, *b);
}

WXL_API bool wxl_int_from_str(wxl_int *v, const char *text, uint32_t base) noexcept {
    return v && from_str(*v, text, base);
}

WXL_API uint64_t wxl_int_str_bufsize(uint32_t bits, uint32_t base) noexcept {
    return str_bufsize(bits, base);
}

WXL_API int32_t wxl_int_to_str(const wxl_int *v, char *buf, uint64_t size, uint32_t base) noexcept {
    return v ? to_str(*v, buf, size, base) : -1;
}

// Each expansion defines a from/to pair for one fixed-width type; the to_ form also fails on a
// null out, and otherwise whenever to_native finds the value does not fit T.
#define WXLI_BIGINT_SHIMS(name, T)                                                                 \
    WXL_API bool wxl_int_from_##name(wxl_int *v, T x) noexcept {                                   \
        return v && from_native<T>(*v, x);                                                         \
    }                                                                                              \
    WXL_API bool wxl_int_to_##name(const wxl_int *v, T *out) noexcept {                            \
        return v && out && to_native<T>(*v, *out);                                                 \
    }
WXLI_BIGINT_SHIMS(uint64, uint64_t)
WXLI_BIGINT_SHIMS(int64, int64_t)
WXLI_BIGINT_SHIMS(uint32, uint32_t)
WXLI_BIGINT_SHIMS(int32, int32_t)
WXLI_BIGINT_SHIMS(uint16, uint16_t)
WXLI_BIGINT_SHIMS(int16, int16_t)
WXLI_BIGINT_SHIMS(uint8, uint8_t)
WXLI_BIGINT_SHIMS(int8, int8_t)
#undef WXLI_BIGINT_SHIMS

} // extern "C"
