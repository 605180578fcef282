// Kernels on arrays of 64-bit words, least significant first. The public values keep 32-bit
// limbs; the quadratic algorithms (long division, text conversion, products) pack them into
// 64-bit words first, which quarters the number of inner steps and gives exactly the same
// results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wxl::bigint::wide {

using word                          = std::uint64_t;
inline constexpr unsigned word_bits = 64;

// ---- one-word primitives ------------------------------------------------------------------

// Full product a * b: returns the low word, stores the high word in hi.
word mul_wide(word a, word b, word &hi) noexcept;
// (hi:lo) / d for hi < d: returns the quotient, stores the remainder.
word div_wide(word hi, word lo, word d, word &rem) noexcept;
// Versions without a 128-bit integer type, used where the compiler has none and checked
// against the others by the tests.
word mul_wide_portable(word a, word b, word &hi) noexcept;
word div_wide_portable(word hi, word lo, word d, word &rem) noexcept;

// A divisor prepared for division by multiplication with its reciprocal (N. Moeller and
// T. Granlund, "Improved division by invariant integers", IEEE Trans. Computers 60, 2011).
struct reciprocal {
    word d_norm;    // divisor shifted left until its top bit is set
    word inv;       // floor((2^128 - 1) / d_norm) - 2^64
    unsigned shift; // the left shift applied, 0 to 63
};
reciprocal make_reciprocal(word d) noexcept; // d != 0

// (hi:lo) / r.d_norm for hi < r.d_norm, operands already normalised.
word div_preinv(word hi, word lo, const reciprocal &r, word &rem) noexcept;

// ---- array kernels ------------------------------------------------------------------------

// r = a + b, n words each; returns the carry. r may be a or b.
word add_n(word *r, const word *a, const word *b, std::size_t n) noexcept;
// r = a - b, n words each; returns the borrow. r may be a or b.
word sub_n(word *r, const word *a, const word *b, std::size_t n) noexcept;
// r = a * m, n words; returns the carry word. r may be a.
word mul_1(word *r, const word *a, std::size_t n, word m) noexcept;
// r = a * m + c, n words; returns the carry word. r may be a.
word mul_1c(word *r, const word *a, std::size_t n, word m, word c) noexcept;
// r += a * m, n words; returns the carry word.
word addmul_1(word *r, const word *a, std::size_t n, word m) noexcept;
// r -= a * m, n words; returns the borrow word.
word submul_1(word *r, const word *a, std::size_t n, word m) noexcept;
// r = a << s for s in 1..63; returns the bits shifted out. r may be a.
word lshift(word *r, const word *a, std::size_t n, unsigned s) noexcept;
// r = a >> s for s in 1..63, the top word taking zeros; returns the bits shifted out
// (in the top of the word). r may be a.
word rshift(word *r, const word *a, std::size_t n, unsigned s) noexcept;

// r = a * b, schoolbook; r has na + nb words and overlaps neither input; na, nb >= 1.
void mul(word *r, const word *a, std::size_t na, const word *b, std::size_t nb) noexcept;

// q = a / d, n >= 1 words; returns the remainder. q may be a. d != 0.
word divrem_1(word *q, const word *a, std::size_t n, word d) noexcept;
// As divrem_1 with the divisor prepared once; used when one divisor serves many calls.
word divrem_1_preinv(word *q, const word *a, std::size_t n, const reciprocal &r) noexcept;

// Long division, Knuth's algorithm D (TAOCP vol. 2, 4.3.1), in base 2^64.
// v: nv >= 2 words, top bit set. u: nu + 1 words, nu >= nv, holding the dividend already
// shifted like v (u[nu] receives the bits shifted out of its top word; u[nu] < v[nv-1]
// follows). q receives nu - nv + 1 words; u[0 .. nv) is left holding the shifted remainder.
void divrem_norm(word *q, word *u, std::size_t nu, const word *v, std::size_t nv) noexcept;

// Number of significant words: n less the zero words at the top.
std::size_t normalized_size(const word *a, std::size_t n) noexcept;

// ---- limb packing -------------------------------------------------------------------------

// Packs n32 32-bit limbs into (n32 + 1) / 2 words.
void pack(word *dst, const std::uint32_t *src, std::size_t n32) noexcept;
// Unpacks the low n32 32-bit limbs of src.
void unpack(std::uint32_t *dst, const word *src, std::size_t n32) noexcept;

namespace testing {
// Times the add-back step of algorithm D ran on this thread (test builds; else always 0).
std::uint64_t add_back_count() noexcept;
// True when the build counts add-back steps.
bool counters_available() noexcept;
} // namespace testing

} // namespace wxl::bigint::wide
