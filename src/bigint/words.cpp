/*
 * Word-level arithmetic on arrays of 64-bit words, used by the division and text code: double-word
 * multiply and divide (through unsigned __int128 when the compiler has it, else 32-bit halves),
 * division by a normalised word through a precomputed reciprocal, carry loops, shifts, schoolbook
 * multiplication, long division, and packing of 32-bit limbs two per word. Callers pack limbs into
 * words, normalise divisors with lshift, divide, shift the remainder back and unpack. The only
 * shared state is a per-thread count of add-back corrections, kept only under WXLI_FAULT_INJECTION
 * and read through the testing functions.
 */
#include "bigint/words.hpp"

namespace wxl::bigint::wide {

namespace {

#ifdef WXLI_FAULT_INJECTION
thread_local std::uint64_t add_back_steps = 0;
inline void count_add_back() noexcept {
    ++add_back_steps;
}
#else
inline void count_add_back() noexcept {}
#endif

constexpr word low_half  = 0xFFFFFFFFu;
constexpr word half_base = word{1} << 32;

} // namespace

// ---- one-word primitives ------------------------------------------------------------------

word mul_wide_portable(word a, word b, word &hi) noexcept {
    const word a0 = a & low_half, a1 = a >> 32, b0 = b & low_half, b1 = b >> 32;
    const word p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Middle column: cannot overflow, (2^32 - 1) + 2 * (2^32 - 1) fits easily.
    const word mid = (p00 >> 32) + (p01 & low_half) + (p10 & low_half);
    hi             = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return (mid << 32) | (p00 & low_half);
}

// Two-digit long division in base 2^32 (H. S. Warren, Hacker's Delight, 2nd ed., divlu).
word div_wide_portable(word hi, word lo, word d, word &rem) noexcept {
    // Precondition: d nonzero (clzll of 0 is undefined) and hi < d, so the quotient fits one word.
    // Shifting d until its top bit is set keeps each 32-bit digit estimate at most two too large.
    const unsigned s = static_cast<unsigned>(__builtin_clzll(d));
    d <<= s;
    const word d1 = d >> 32, d0 = d & low_half;
    const word n32 = s ? (hi << s) | (lo >> (64 - s)) : hi;
    const word n10 = lo << s;
    const word n1 = n10 >> 32, n0 = n10 & low_half;

    word q1 = n32 / d1, rhat = n32 - q1 * d1;
    // The loop stops once rhat reaches 2^32, when the test can no longer succeed.
    while (q1 >= half_base || q1 * d0 > half_base * rhat + n1) {
        --q1;
        rhat += d1;
        if (rhat >= half_base) break;
    }
    const word n21 = n32 * half_base + n1 - q1 * d;
    word q0        = n21 / d1;
    rhat           = n21 - q0 * d1;
    while (q0 >= half_base || q0 * d0 > half_base * rhat + n0) {
        --q0;
        rhat += d1;
        if (rhat >= half_base) break;
    }
    rem = (n21 * half_base + n0 - q0 * d) >> s;
    return q1 * half_base + q0;
}

#ifdef __SIZEOF_INT128__
using dword = unsigned __int128;

word mul_wide(word a, word b, word &hi) noexcept {
    const dword p = static_cast<dword>(a) * b;
    hi            = static_cast<word>(p >> 64);
    return static_cast<word>(p);
}

word div_wide(word hi, word lo, word d, word &rem) noexcept {
    const dword n = (static_cast<dword>(hi) << 64) | lo;
    rem           = static_cast<word>(n % d);
    return static_cast<word>(n / d);
}
#else
word mul_wide(word a, word b, word &hi) noexcept {
    return mul_wide_portable(a, b, hi);
}
word div_wide(word hi, word lo, word d, word &rem) noexcept {
    return div_wide_portable(hi, lo, d, rem);
}
#endif

// d must be nonzero. Example: d = 2^63 gives shift 0 and inv = floor((2^128 - 1) / 2^63) - 2^64 =
// 2^64 - 1.
reciprocal make_reciprocal(word d) noexcept {
    reciprocal r{};
    r.shift  = static_cast<unsigned>(__builtin_clzll(d));
    r.d_norm = d << r.shift;
    word unused;
    // (2^128 - 1 - d * 2^64) / d = floor((2^128 - 1) / d) - 2^64; ~d < d as d is normalised.
    r.inv = div_wide(~r.d_norm, ~word{0}, r.d_norm, unused);
    return r;
}

// Algorithm 4 of Moeller and Granlund: one product and two rare corrections.
word div_preinv(word hi, word lo, const reciprocal &r, word &rem) noexcept {
    // Divides hi:lo by r.d_norm; it needs hi < r.d_norm and operands already shifted by the
    // caller, as r.shift is not applied here. The candidate q1 comes from inv * hi plus hi:lo plus
    // one, and rr is the remainder modulo 2^64.
    word q1;
    word q0 = mul_wide(r.inv, hi, q1);
    q0 += lo;
    q1 += hi + (q0 < lo) + 1;
    word rr = lo - q1 * r.d_norm;
    if (rr > q0) {
        --q1;
        rr += r.d_norm;
    }
    if (rr >= r.d_norm) {
        ++q1;
        rr -= r.d_norm;
    }
    rem = rr;
    return q1;
}

// ---- array kernels ------------------------------------------------------------------------

word add_n(word *r, const word *a, const word *b, std::size_t n) noexcept {
    // Each of the two additions carries at most one, so carry stays 0 or 1. Element i is read
    // before r[i] is written, so r may alias a or b.
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const word s = a[i] + carry;
        carry        = s < carry;
        const word t = s + b[i];
        carry += t < s;
        r[i] = t;
    }
    return carry;
}

word sub_n(word *r, const word *a, const word *b, std::size_t n) noexcept {
    word borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const word ai = a[i], bi = b[i];
        const word t  = ai - bi;
        // If ai < bi then t = ai - bi + 2^64 is at least 1 and cannot be below a borrow of 0 or 1,
        // so nb stays 0 or 1.
        const word nb = (ai < bi) + (t < borrow);
        r[i]          = t - borrow;
        borrow        = nb;
    }
    return borrow;
}

word mul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    return mul_1c(r, a, n, m, 0);
}

// The kernels below are the inner loops of every quadratic algorithm here. Each keeps one
// carry word; with a double-word type the product, the carry and the addend fit one
// double-word sum ((2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1), which shortens the carry chain.
#ifdef __SIZEOF_INT128__
word mul_1c(word *r, const word *a, std::size_t n, word m, word carry) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const dword p = static_cast<dword>(a[i]) * m + carry;
        r[i]          = static_cast<word>(p);
        carry         = static_cast<word>(p >> 64);
    }
    return carry;
}

word addmul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const dword p = static_cast<dword>(a[i]) * m + r[i] + carry;
        r[i]          = static_cast<word>(p);
        carry         = static_cast<word>(p >> 64);
    }
    return carry;
}

word submul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const dword p = static_cast<dword>(a[i]) * m + carry;
        const word lo = static_cast<word>(p);
        const word ri = r[i];
        // The high part reaches 2^64 - 1 only when the low part is 0, and then ri < lo is false,
        // so this sum never wraps.
        carry         = static_cast<word>(p >> 64) + (ri < lo);
        r[i]          = ri - lo;
    }
    return carry;
}
#else
word mul_1c(word *r, const word *a, std::size_t n, word m, word carry) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        word hi;
        word lo = mul_wide(a[i], m, hi);
        lo += carry;
        carry = hi + (lo < carry);
        r[i]  = lo;
    }
    return carry;
}

word addmul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        word hi;
        word lo = mul_wide(a[i], m, hi);
        lo += carry;
        hi += lo < carry;
        const word ri = r[i];
        lo += ri;
        carry = hi + (lo < ri);
        r[i]  = lo;
    }
    return carry;
}

word submul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        word hi;
        word lo = mul_wide(a[i], m, hi);
        lo += carry;
        hi += lo < carry;
        const word ri = r[i];
        carry         = hi + (ri < lo);
        r[i]          = ri - lo;
    }
    return carry;
}
#endif

// s must lie in 1..63, as a shift by 64 is undefined; callers skip the call for a zero shift.
// Going high to low lets r equal a; the bits pushed out of the top word are returned.
word lshift(word *r, const word *a, std::size_t n, unsigned s) noexcept {
    const word out = a[n - 1] >> (64 - s);
    for (std::size_t i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    r[0] = a[0] << s;
    return out;
}

// Same range for s; going low to high lets r equal a. Returns the bits shifted out of a[0], placed
// at the top of the word.
word rshift(word *r, const word *a, std::size_t n, unsigned s) noexcept {
    const word out = a[0] << (64 - s);
    for (std::size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    r[n - 1] = a[n - 1] >> s;
    return out;
}

// r receives na + nb words and must not overlap a or b, which are still read while r is written;
// both sizes must be at least 1.
void mul(word *r, const word *a, std::size_t na, const word *b, std::size_t nb) noexcept {
    if (na < nb) { // longer operand in the inner loop
        const word *t        = a;
        a                    = b;
        b                    = t;
        const std::size_t tn = na;
        na                   = nb;
        nb                   = tn;
    }
    r[na] = mul_1(r, a, na, b[0]);
    // Row j adds a * b[j] at offset j; its carry becomes r[na + j], a word no earlier row has
    // written.
    for (std::size_t j = 1; j < nb; ++j) r[na + j] = addmul_1(r + j, a, na, b[j]);
}

word divrem_1_preinv(word *q, const word *a, std::size_t n, const reciprocal &r) noexcept {
    word rem = 0;
    if (r.shift == 0) {
        for (std::size_t i = n; i-- > 0;) q[i] = div_preinv(rem, a[i], r, rem);
        return rem;
    }
    // Divide a * 2^s by d * 2^s: same quotient, remainder shifted by s. The dividend is
    // shifted on the fly, so q may overwrite a.
    const unsigned s = r.shift;
    // The bits the shift pushes out of a[n - 1] form the first high word; they are below 2^s, at
    // most 2^63, and so below d_norm as div_preinv requires.
    rem              = a[n - 1] >> (64 - s);
    for (std::size_t i = n; i-- > 0;) {
        const word lo = (a[i] << s) | (i > 0 ? a[i - 1] >> (64 - s) : 0);
        q[i]          = div_preinv(rem, lo, r, rem);
    }
    return rem >> s;
}

word divrem_1(word *q, const word *a, std::size_t n, word d) noexcept {
    return divrem_1_preinv(q, a, n, make_reciprocal(d));
}

// Preconditions: nv >= 2, the top bit of v[nv - 1] is set, u holds nu + 1 words and its top nv
// words form a value below v. The nu - nv + 1 quotient words go to q; the remainder is left in the
// low nv words of u.
void divrem_norm(word *q, word *u, std::size_t nu, const word *v, std::size_t nv) noexcept {
    const word v1 = v[nv - 1], v0 = v[nv - 2];
    const reciprocal r1{v1, make_reciprocal(v1).inv, 0};
    for (std::size_t j = nu - nv + 1; j-- > 0;) {
        const word u2 = u[j + nv], u1 = u[j + nv - 1], u0 = u[j + nv - 2];
        word qhat, rhat;
        bool rhat_overflow = false;
        // Estimate from the top two words of the window; the remainder window is below
        // v * 2^64, so u2 <= v1.
        if (u2 < v1) {
            qhat = div_preinv(u2, u1, r1, rhat);
        } else {
            // When u2 equals v1 the digit is capped at 2^64 - 1 and rhat = u2:u1 - qhat * v1 = u1
            // + v1, which can exceed a word; rhat_overflow records that.
            qhat          = ~word{0};
            rhat          = u1 + v1;
            rhat_overflow = rhat < v1;
        }
        // Correct with the next divisor word: qhat is then at most one too large.
        while (!rhat_overflow) {
            word hi;
            const word lo = mul_wide(qhat, v0, hi);
            if (hi < rhat || (hi == rhat && lo <= u0)) break;
            --qhat;
            rhat += v1;
            rhat_overflow = rhat < v1;
        }
        const word borrow = submul_1(u + j, v, nv, qhat);
        const word top    = u[j + nv];
        u[j + nv]         = top - borrow;
        if (top < borrow) { // qhat was one too large: add the divisor back
            --qhat;
            u[j + nv] += add_n(u + j, u + j, v, nv);
            count_add_back();
        }
        q[j] = qhat;
    }
}

std::size_t normalized_size(const word *a, std::size_t n) noexcept {
    while (n > 0 && a[n - 1] == 0) --n;
    return n;
}

// ---- limb packing -------------------------------------------------------------------------

void pack(word *dst, const std::uint32_t *src, std::size_t n32) noexcept {
    // Low limb first: limbs {1, 2, 3} pack to words {2 * 2^32 + 1, 3}; an odd count leaves the
    // last word's high half zero.
    std::size_t i = 0;
    for (; i + 1 < n32; i += 2) dst[i / 2] = src[i] | (static_cast<word>(src[i + 1]) << 32);
    if (i < n32) dst[i / 2] = src[i];
}

void unpack(std::uint32_t *dst, const word *src, std::size_t n32) noexcept {
    for (std::size_t i = 0; i < n32; ++i)
        dst[i] = static_cast<std::uint32_t>(src[i / 2] >> (32 * (i & 1)));
}

namespace testing {
#ifdef WXLI_FAULT_INJECTION
std::uint64_t add_back_count() noexcept {
    return add_back_steps;
}
bool counters_available() noexcept {
    return true;
}
#else
// Without WXLI_FAULT_INJECTION the count is always 0, and counters_available returns false so that
// a zero can be told apart from counting that is switched off.
std::uint64_t add_back_count() noexcept {
    return 0;
}
bool counters_available() noexcept {
    return false;
}
#endif
} // namespace testing

} // namespace wxl::bigint::wide
