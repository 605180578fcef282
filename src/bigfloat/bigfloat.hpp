// The big-float core behind the wxl_float_* functions, shared by every file of the
// subsystem (text parsing and formatting, binary, decimal and fixed-point interchange).
//
// Mantissas and scratch integers are arrays of 64-bit words, least significant first, as in
// wxl_float itself. The helpers below do the two things every conversion needs:
//   - bit access and shifts on word arrays (word_bitlen, shift_left_into, shift_right_round);
//   - storing sign * mag * 2^exp2 into a float with round to nearest, ties to even
//     (store_rounded), the one place where a float's mantissa is normalised.
// The long-division kernel (divrem) and the scratch buffer (scratch_words) serve the exact
// conversions; the text paths are declared at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/alloc.hpp"
#include "wexlan_bigfloat.h"

namespace wxl::bigfloat {

using word                              = std::uint64_t;
inline constexpr unsigned word_bits     = 64;
inline constexpr std::uint32_t max_prec = WXL_FLOAT_MAX_PRECISION;
inline constexpr std::int64_t exp_zero  = WXL_FLOAT_EXP_ZERO;
inline constexpr std::int64_t exp_nan   = WXL_FLOAT_EXP_NAN;
inline constexpr std::int64_t exp_inf   = WXL_FLOAT_EXP_INF;
// Regular exponents that the operations accept: far from the 64-bit limits, so that
// exponent arithmetic never overflows.
inline constexpr std::int64_t exp_limit = std::int64_t{1} << 62;

constexpr std::uint32_t words_for_bits(std::uint64_t bits) noexcept {
    return static_cast<std::uint32_t>((bits + word_bits - 1) / word_bits);
}

// ---- records ------------------------------------------------------------------------------

constexpr bool is_special_exponent(std::int64_t e) noexcept {
    return e == exp_zero || e == exp_nan || e == exp_inf;
}
inline bool is_regular(const wxl_float &f) noexcept {
    return !is_special_exponent(f.exponent);
}
// The words a usable record's mantissa occupies: ceil(precision / 64).
inline std::uint32_t mantissa_words(const wxl_float &f) noexcept {
    return words_for_bits(f.precision);
}
// A record every operation may write: precision 1..max_prec, words present and at least
// ceil(precision / 64) of them. Operations refuse anything else.
inline bool usable(const wxl_float &f) noexcept {
    return f.precision >= 1 && f.precision <= max_prec && f.words != nullptr &&
           f.word_count >= mantissa_words(f);
}
void set_zero(wxl_float &f, bool negative) noexcept; // clears all word_count words
void set_inf(wxl_float &f, bool negative) noexcept;  // words untouched
void set_nan(wxl_float &f) noexcept;                 // sign +1, words untouched
// wxl_float_copy: false for unusable records, a regular source exponent beyond +-exp_limit,
// or memory exhaustion.
bool copy(wxl_float &dst, const wxl_float &src) noexcept;

// ---- word arrays --------------------------------------------------------------------------

// Number of significant bits: 0 for zero.
std::uint64_t word_bitlen(const word *a, std::size_t n) noexcept;
// Bit i (0 when i lies beyond the n words).
inline unsigned word_bit(const word *a, std::size_t n, std::uint64_t i) noexcept {
    return i / word_bits < n ? static_cast<unsigned>(a[i / word_bits] >> (i % word_bits)) & 1u : 0u;
}
// True when any of the bits 0 .. count-1 is set.
bool any_bit_below(const word *a, std::size_t n, std::uint64_t count) noexcept;
// out = in << shift, truncated to out_n words (zero-filled). out must not overlap in.
void shift_left_into(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                     std::uint64_t shift) noexcept;
// out = floor(in / 2^shift), out_n words (zero-filled past the end of in).
void shift_right_trunc(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                       std::uint64_t shift) noexcept;
// out = in / 2^shift rounded to nearest, ties to even, truncated to out_n words; `sticky`
// says that the exact value has non-zero bits below bit 0 of in (it only matters when
// shift >= 1 and decides the tie). out may be in. The caller sizes out for the result,
// which may have one bit more than in >> shift (a carry).
void shift_right_round(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                       std::uint64_t shift, bool sticky) noexcept;

// Stores sign * (mag + s) * 2^exp2 into f, where s is 0 when sticky is false and a value
// strictly between 0 and 1 otherwise, rounded to f's precision p (to nearest, ties to even;
// a carry raises the exponent). A zero mag without sticky stores a zero with that sign. With
// sticky, mag must have at least p + 1 significant bits so that the round bit lies inside it.
// f must be usable; exp2 + bitlen(mag) must stay well inside the 64-bit range. Writes every
// word of f. Never allocates.
void store_rounded(wxl_float &f, int sign, const word *mag, std::size_t n, std::int64_t exp2,
                   bool sticky) noexcept;

// ---- exact integer kernels ----------------------------------------------------------------

// r = a * m + c over n words; returns the carry word. r may be a.
word mul_1(word *r, const word *a, std::size_t n, word m, word c) noexcept;
// r -= a * m over n words; returns the borrow word.
word submul_1(word *r, const word *a, std::size_t n, word m) noexcept;
// r += a over n words; returns the carry.
word add_n(word *r, const word *a, std::size_t n) noexcept;
// r -= a over n words; returns the borrow.
word sub_n(word *r, const word *a, std::size_t n) noexcept;
// a /= d over n words, d != 0; returns the remainder.
word div_1(word *a, std::size_t n, word d) noexcept;
// Quotient and remainder of u (nu words) by v (nv words, top word non-zero), nu >= nv:
// q receives nu - nv + 1 words, r receives nv words. work needs divrem_work_words(nu, nv)
// words. None of q, r, work overlaps u or v or each other. Knuth's algorithm D (TAOCP vol. 2,
// 4.3.1) in base 2^64.
std::size_t divrem_work_words(std::size_t nu, std::size_t nv) noexcept;
void divrem(word *q, word *r, const word *u, std::size_t nu, const word *v, std::size_t nv,
            word *work) noexcept;

// Zeroed scratch words: a small inline buffer, the heap beyond it (through core/alloc.hpp).
class scratch_words {
  public:
    scratch_words() noexcept                        = default;
    scratch_words(const scratch_words &)            = delete;
    scratch_words &operator=(const scratch_words &) = delete;
    // Room for n zeroed words; false when the heap is exhausted (nothing held then).
    bool reset(std::size_t n) noexcept;
    word *data() noexcept { return heap_ ? heap_.get() : local_; }
    std::size_t size() const noexcept { return size_; }

  private:
    static constexpr std::size_t local_words = 48;
    word local_[local_words];
    core::owned<word> heap_;
    std::size_t size_ = 0;
};

// ---- text ---------------------------------------------------------------------------------

// A scanned number text: the outcome of the grammar shared by the two parsers.
struct number_text {
    enum kind_t : std::uint8_t { not_a_number, zero, infinite, nan, finite };
    kind_t kind        = not_a_number;
    bool negative      = false;
    std::uint32_t base = 10;
    // Significant digits: from the first non-zero digit to the last non-zero one, with a
    // "." possibly among them. sig_count of them; the value is their integer times
    // base^scale (base 10) or times 2^scale (base 16, scale in bits).
    const char *sig_begin   = nullptr;
    std::uint64_t sig_count = 0;
    std::int64_t scale      = 0; // clamped to +-2^62, far beyond every finite result
    // Base 10 only: the first up to 19 digits from the first non-zero one (trailing zeros
    // included) as w, with the value w * 10^q19 exactly when !truncated, and strictly
    // between w * 10^q19 and (w + 1) * 10^q19 otherwise.
    std::uint64_t w19 = 0;
    std::int64_t q19  = 0;
    bool truncated    = false;
};
// Reads the grammar from text; characters after the number are not examined. An exponent
// beyond the 64-bit range gives kind zero or infinite directly.
number_text scan_number(const char *text, std::uint32_t base) noexcept;

// Stores a scanned text (any kind but not_a_number) into f, correctly rounded, with exact
// big-integer arithmetic. false only on memory exhaustion (f unspecified then). f usable.
bool from_text_reference(wxl_float &f, const number_text &t) noexcept;
// Writes the IEEE pattern of a scanned text (any kind but not_a_number) with exact
// arithmetic: w 1..31, m >= 1, out of ceil((w + m + 1) / 32) words or more, all zero on
// entry.
void ieee_from_text_reference(const number_text &t, std::uint32_t w, std::uint32_t m,
                              std::int32_t bias, std::uint32_t *out) noexcept;
// The binary64 fast paths for a scanned finite base-10 text: true with bits set when they
// decide (always to the pattern the reference gives), false to fall back.
bool binary64_from_text_fast(const number_text &t, std::uint64_t &bits) noexcept;
// The binary64 fast path straight from text: true with bits set for plain decimal text of
// at most 19 digits and an exponent of at most 6 digits, when the fast paths decide; false
// sends the caller to scan_number and ieee_from_text (which also judge bad text).
bool binary64_from_chars_fast(const char *text, std::uint64_t &bits) noexcept;
// Stores a binary64 pattern into a float of precision 53 when that is exact (normal
// results above the smallest binade); false otherwise, f untouched.
bool store_binary64_at_53(wxl_float &f, std::uint64_t bits) noexcept;
// The public paths: the fast ones where they apply, else the reference.
bool from_text(wxl_float &f, const number_text &t) noexcept;
void ieee_from_text(const number_text &t, std::uint32_t w, std::uint32_t m, std::int32_t bias,
                    std::uint32_t *out) noexcept;

// Base-10 shortest formatting of a usable regular float: the reference (round-trip parses)
// and the fast path for precisions up to 53. Both write the digits "d1d2...dn" (no point,
// no trailing zero, at most ceil(p * 302 / 1000) + 4 of them) and the decimal exponent of
// d1, and return the digit count. The reference returns -1 on memory exhaustion; the fast
// path returns 0 when it cannot decide (the caller then runs the reference).
std::int32_t shortest_reference(const wxl_float &f, char *digits, std::int64_t &exp10) noexcept;
std::int32_t shortest_fast(const wxl_float &f, char *digits, std::int64_t &exp10) noexcept;
// wxl_float_to_str and wxl_float_str_bufsize.
std::int32_t to_str(const wxl_float &f, char *buf, std::uint64_t size, std::int32_t base) noexcept;
std::uint64_t str_bufsize(std::uint32_t precision, std::uint32_t base) noexcept;

} // namespace wxl::bigfloat
