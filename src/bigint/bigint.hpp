// The big-integer core behind the wxl_int_* functions, for use by the other subsystems
// (the big floats keep their mantissas in wxl_int values). Records are taken by reference
// and must be valid: count <= capacity, and limbs non-null when capacity > 0.
#pragma once

#include <cstdint>

#include "bigint/words.hpp" // word kernels, shared with the big floats
#include "wexlan_bigint.h"

namespace wxl::bigint {

inline constexpr std::uint32_t max_limbs = WXL_INT_MAX_LIMBS;
inline constexpr std::uint32_t max_bits  = 32 * max_limbs;

// ---- records ------------------------------------------------------------------------------

// Limbs up to the highest non-zero one (the count a normal-form value would have).
std::uint32_t effective_count(const wxl_int &v) noexcept;
// Growth policy: room for n limbs; false (v unchanged) above max_limbs, for a caller
// buffer that is too small, or on allocation failure.
bool reserve(wxl_int &v, std::uint32_t n) noexcept;
void set_zero(wxl_int &v) noexcept;
std::uint32_t norm(wxl_int &v) noexcept;
bool copy(wxl_int &dst, const wxl_int &src) noexcept;

// ---- magnitude arithmetic (the sign flag is neither read nor changed) ---------------------
// A false answer leaves the value unchanged.

bool add_u32(wxl_int &v, std::uint32_t x) noexcept;
bool mul_u32(wxl_int &v, std::uint32_t x) noexcept; // x == 0 also clears the sign
bool mul_pow10(wxl_int &v, std::int32_t n) noexcept;
// Returns the remainder; d == 0 returns all ones and leaves v unchanged.
std::uint32_t div_u32(wxl_int &v, std::uint32_t d) noexcept;
bool shl(wxl_int &v, std::int32_t n) noexcept;
void shr(wxl_int &v, std::int32_t n) noexcept; // clears the sign when all limbs go
std::uint32_t bitlen(const wxl_int &v) noexcept;
int getbit(const wxl_int &v, std::int32_t i) noexcept;
bool setbit(wxl_int &v, std::int32_t i) noexcept;
// |a| -= |b|; false when |a| < |b| (a then holds the wrapped low limbs).
bool sub_inplace(wxl_int &a, const wxl_int &b) noexcept;
// |a| += |b|; a may be b.
bool add_inplace(wxl_int &a, const wxl_int &b) noexcept;

// ---- signed operations --------------------------------------------------------------------

// Order of |a| and |b|: -1, 0 or +1.
int cmp_magnitude(const wxl_int &a, const wxl_int &b) noexcept;
// Signed order; zeros are equal whatever their flags.
int cmp(const wxl_int &a, const wxl_int &b) noexcept;
// r = a * b with sign; r distinct from a and b. False (r zero) when the product exceeds
// max_limbs, r cannot grow or scratch memory cannot be had.
bool mul(wxl_int &r, const wxl_int &a, const wxl_int &b) noexcept;
// Truncating division, q and r distinct from each other and from a and b. False for a zero
// divisor, when q or r cannot grow, or on allocation failure; q and r are zero after any
// false.
bool divrem(wxl_int &q, wxl_int &r, const wxl_int &a, const wxl_int &b) noexcept;

// ---- text ---------------------------------------------------------------------------------

bool is_text_base(std::uint32_t base) noexcept; // 2..62, 64, 85
bool from_str(wxl_int &v, const char *text, std::uint32_t base) noexcept;
std::uint64_t str_bufsize(std::uint32_t bits, std::uint32_t base) noexcept;
std::int32_t to_str(const wxl_int &v, char *buf, std::uint64_t size, std::uint32_t base) noexcept;

// ---- fixed-width integers -----------------------------------------------------------------

// Instantiated for the eight types std::(u)int8_t .. std::(u)int64_t.
template <class T> bool from_native(wxl_int &v, T x) noexcept;
template <class T> bool to_native(const wxl_int &v, T &out) noexcept;

} // namespace wxl::bigint
