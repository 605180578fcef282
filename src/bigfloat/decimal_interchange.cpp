// IEEE 754-2008 decimal interchange (3.5): wxl_float to and from decimal16 ... decimal256
// patterns whose coefficient is a binary integer (the BID encoding of 3.5.2 for decimal32,
// 64 and 128 and the same rules for decimal16; decimal256 has a plain layout of its own).
//
// Encoding rounds the exact value once, to nearest with ties to even, at P digits or at the
// smallest exponent (gradual underflow):
//   - the exact path takes floor(|v| * 10^s) with one big-integer product or division for a
//     scale s that leaves P + 5 or more digits, cuts them to P + 4 and rounds to odd (the last
//     digit made odd when anything non-zero was cut), so that the later rounding to P digits
//     or fewer sees every tie exactly as the exact value would (rounding to odd with at least
//     two extra digits: S. Boldo and G. Melquiond, "Emulation of FMA and correctly rounded
//     sums: proved algorithms using rounding to odd", IEEE Trans. Computers 57(4), 2008);
//   - the fast path, for mantissas of up to 64 bits and coefficients of up to 16 digits,
//     multiplies by the 128 leading bits of a power of five (pow5_table.cpp) and decides from
//     the product unless the fraction lies within the product's error of one half, as the
//     binary64 parser does;
//   - without memory for the exact path, the digits come from the shortest text that reads
//     back to the same float (wxl_float_to_str).
// Values that no rounding can bring into the format's range give infinity or zero without
// big arithmetic. Decoding writes N and the exponent as decimal text and reads it with
// wxl_float_from_str, which rounds correctly; values beyond the range of decimal text are
// rounded from N * 5^x * 2^x with big integers instead.
#include "bigfloat/decimal_interchange.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "bigfloat/pow5_table.hpp"
#include "bigfloat/small_powers.hpp"

namespace wxl::bigfloat {

namespace {

using u128 = unsigned __int128;

// Every coefficient, and every digit string of P + 7 digits at most, fits four words.
constexpr std::size_t coef_words = 4;
constexpr std::size_t max_digits = 70;
constexpr word pow10_19          = pow10_u64[19];
constexpr word pow5_27           = pow5_u64[27];

struct wide {
    word w[coef_words];
};
constexpr wide pow10_wide(unsigned n) noexcept {
    wide r{};
    r.w[0] = 1;
    for (unsigned i = 0; i < n; ++i) {
        word carry = 0;
        for (word &x : r.w) {
            const u128 t = static_cast<u128>(x) * 10 + carry;
            x            = static_cast<word>(t);
            carry        = static_cast<word>(t >> 64);
        }
    }
    return r;
}
// 10^0 .. 10^77: every P and P + 7 of the formats
inline constexpr auto pow10_wides = [] {
    std::array<wide, max_digits + 8> t{};
    for (unsigned n = 0; n < t.size(); ++n) t[n] = pow10_wide(n);
    return t;
}();

constexpr bool wide_less(const word *a, const word *b) noexcept {
    for (std::size_t i = coef_words; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}
constexpr std::uint64_t wide_bitlen(const wide &a) noexcept {
    for (std::size_t i = coef_words; i-- > 0;)
        if (a.w[i] != 0) return i * 64 + static_cast<unsigned>(std::bit_width(a.w[i]));
    return 0;
}

// The layouts as the standard and the format table give them.
constexpr bool layout_ok(const decimal_format &f) noexcept {
    return f.bits == 1 + f.exp_bits + f.coef_bits && f.digits <= max_digits &&
           wide_bitlen(pow10_wide(f.digits + 7)) <= 64 * coef_words;
}
static_assert(layout_ok(dec16) && layout_ok(dec32) && layout_ok(dec64) && layout_ok(dec128) &&
              layout_ok(dec256));
static_assert(is_bid(dec16) && is_bid(dec32) && is_bid(dec64) && is_bid(dec128) && !is_bid(dec256));
static_assert(max_biased(dec16) == 47 && max_biased(dec32) == 191 && max_biased(dec64) == 767 &&
              max_biased(dec128) == 12287 && max_biased(dec256) == 1048574);
// Only decimal32 and decimal64 coefficients reach the large form (10^P > 2^T), and theirs
// fit one word.
static_assert(wide_bitlen(pow10_wide(dec16.digits)) <= dec16.coef_bits &&
              wide_bitlen(pow10_wide(dec128.digits)) <= dec128.coef_bits &&
              wide_bitlen(pow10_wide(dec256.digits)) <= dec256.coef_bits);
static_assert(wide_bitlen(pow10_wide(dec32.digits)) > dec32.coef_bits &&
              wide_bitlen(pow10_wide(dec64.digits)) > dec64.coef_bits && dec64.digits < 20);
static_assert(pow10_u64[16] == pow10_wide(16).w[0]);

// ---- patterns (up to 256 bits in four words) ------------------------------------------------

word low_mask(unsigned bits) noexcept {
    return bits >= 64 ? ~word{0} : (word{1} << bits) - 1;
}

// ORs the low `width` (<= 64) bits of value into the pattern at bit pos.
void put_bits(word *pat, std::uint32_t pos, unsigned width, word value) noexcept {
    value &= low_mask(width);
    const std::uint32_t i = pos / 64, s = pos % 64;
    pat[i] |= value << s;
    if (s != 0 && s + width > 64) pat[i + 1] |= value >> (64 - s);
}

word get_bits(const word *pat, std::uint32_t pos, unsigned width) noexcept {
    const std::uint32_t i = pos / 64, s = pos % 64;
    word v = pat[i] >> s;
    if (s != 0 && s + width > 64 && i + 1 < coef_words) v |= pat[i + 1] << (64 - s);
    return v & low_mask(width);
}

void put_special(word *pat, const decimal_format &fmt, bool nan) noexcept {
    if (is_bid(fmt)) {
        put_bits(pat, fmt.bits - 6, 5, nan ? 0x1f : 0x1e); // 11111 NaN, 11110 infinity
    } else {
        put_bits(pat, fmt.coef_bits, fmt.exp_bits, ~word{0});
        if (nan) put_bits(pat, fmt.coef_bits - 1, 1, 1);
    }
}

// A finite pattern: the small form, or in BID the large form once N reaches 2^T (11, the
// exponent two bits lower, and the low T - 2 bits of N under the implicit 100).
void put_finite(word *pat, const decimal_format &fmt, const word *coef,
                std::int64_t biased) noexcept {
    const std::uint32_t t = fmt.coef_bits;
    if (is_bid(fmt) && word_bitlen(coef, coef_words) > t) {
        put_bits(pat, fmt.bits - 3, 2, 3);
        put_bits(pat, t - 2, fmt.exp_bits, static_cast<word>(biased));
        put_bits(pat, 0, t - 2, coef[0]); // decimal32 and decimal64: N < 2^64
        return;
    }
    put_bits(pat, t, fmt.exp_bits, static_cast<word>(biased));
    for (std::size_t i = 0; i < coef_words; ++i) pat[i] |= coef[i];
}

void store_pattern(const word *pat, const decimal_format &fmt, std::uint32_t *out) noexcept {
    for (std::uint32_t i = 0; i < pattern_words(fmt); ++i)
        out[i] = static_cast<std::uint32_t>(pat[i / 2] >> (32 * (i % 2)));
}

// ---- rounding a decimal digit string to the format ------------------------------------------

struct rounded {
    enum kind_t : std::uint8_t { zero, finite, infinite };
    kind_t kind           = zero;
    word coef[coef_words] = {};
    std::int64_t biased   = 0;
};

// Rounds the digits d[0 .. len) (d[0] != '0') times 10^q to fmt: to nearest, ties to even, at
// P digits or at the smallest exponent, whichever cuts more; then trailing zeros move into the
// exponent while it is below the largest, and an exponent still above the largest is clamped
// by appending zeros while N has fewer than P digits (infinity otherwise).
rounded round_to_format(const decimal_format &fmt, const char *d, std::size_t len,
                        std::int64_t q) noexcept {
    rounded r;
    while (len > 0 && d[len - 1] == '0') {
        --len;
        ++q;
    }
    if (len == 0) return r;
    const std::int64_t digits = fmt.digits, bias = fmt.bias, top = max_biased(fmt);
    char n[max_digits + 1];
    std::size_t n_len = len;
    const std::int64_t cut =
        std::max<std::int64_t>(static_cast<std::int64_t>(len) - digits, -(q + bias));
    if (cut >= 1) {
        if (static_cast<std::uint64_t>(cut) > len) return r; // below a tenth of the smallest
        const std::size_t keep = len - static_cast<std::size_t>(cut);
        const int round_digit  = d[keep] - '0';
        bool sticky            = false;
        for (std::size_t i = keep + 1; i < len && !sticky; ++i) sticky = d[i] != '0';
        const bool odd = keep > 0 && ((d[keep - 1] - '0') & 1) != 0;
        std::memcpy(n, d, keep);
        n_len = keep;
        q += cut;
        if (round_digit > 5 || (round_digit == 5 && (sticky || odd))) {
            std::size_t i = n_len;
            while (i > 0 && n[i - 1] == '9') n[--i] = '0';
            if (i > 0) {
                ++n[i - 1];
            } else { // 9...9 + 1: one digit more
                std::memmove(n + 1, n, n_len);
                n[0] = '1';
                ++n_len;
            }
            if (static_cast<std::int64_t>(n_len) > digits) { // 10^P: drop a zero
                --n_len;
                ++q;
            }
        }
        if (n_len == 0) return r; // rounded to zero
    } else {
        std::memcpy(n, d, len);
    }
    while (n_len > 1 && n[n_len - 1] == '0' && q + bias < top) {
        --n_len;
        ++q;
    }
    std::int64_t biased = q + bias; // >= 0: the cut reached the smallest exponent
    while (biased > top) {
        if (static_cast<std::int64_t>(n_len) >= digits) {
            r.kind = rounded::infinite;
            return r;
        }
        n[n_len++] = '0';
        --biased;
    }
    for (std::size_t i = 0; i < n_len; ++i)
        mul_1(r.coef, r.coef, coef_words, 10, static_cast<word>(n[i] - '0'));
    r.kind   = rounded::finite;
    r.biased = biased;
    return r;
}

// Writes the decimal digits of a[0 .. n) into buf (room for 20 n digits), destroying a, and
// returns their number (0 for zero).
std::size_t to_digits(word *a, std::size_t n, char *buf) noexcept {
    std::size_t len = 0; // least significant first, reversed at the end
    while (n > 0 && a[n - 1] == 0) --n;
    if (n == 1) { // one word: no long division
        for (word v = a[0]; v != 0; v /= 10) buf[len++] = static_cast<char>('0' + v % 10);
        std::reverse(buf, buf + len);
        return len;
    }
    while (n > 0) {
        word chunk = div_1(a, n, pow10_19);
        while (n > 0 && a[n - 1] == 0) --n;
        for (int i = 0; i < 19 && (n > 0 || chunk != 0); ++i) {
            buf[len++] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    std::reverse(buf, buf + len);
    return len;
}

// ---- big-integer helpers --------------------------------------------------------------------

// Words that 5^n needs: log2(5) < 2.3220.
std::size_t pow5_words(std::uint64_t n) noexcept {
    return static_cast<std::size_t>(n * 23220 / 10000 / 64 + 2);
}

// a[0 .. len) *= 5^n, len growing; a must have room for pow5_words(n) more words.
void mul_pow5(word *a, std::size_t &len, std::uint64_t n) noexcept {
    auto step = [&](word m) {
        const word carry = mul_1(a, a, len, m, 0);
        if (carry != 0) a[len++] = carry;
    };
    for (; n >= 27; n -= 27) step(pow5_27);
    if (n > 0) step(pow5_u64[n]);
}

std::size_t trimmed(const word *a, std::size_t n) noexcept {
    while (n > 0 && a[n - 1] == 0) --n;
    return n;
}

// q = floor(u / v) with sticky = (remainder != 0), for v non-zero. q is sized here.
bool divide(const word *u, std::size_t un, const word *v, std::size_t vn, scratch_words &q,
            std::size_t &qn, bool &sticky) noexcept {
    un = trimmed(u, un);
    vn = trimmed(v, vn);
    if (un < vn) {
        if (!q.reset(1)) return false;
        qn     = 1;
        sticky = un > 0;
        return true;
    }
    scratch_words r, work;
    qn = un - vn + 1;
    if (!q.reset(qn) || !r.reset(vn) || !work.reset(divrem_work_words(un, vn))) return false;
    divrem(q.data(), r.data(), u, un, v, vn, work.data());
    sticky = trimmed(r.data(), vn) > 0;
    return true;
}

// ---- encoding -------------------------------------------------------------------------------

// The fast path: |v| * 10^t for the t that gives P digits, from w * (the 128 leading bits of
// 5^t), with w the mantissa normalised to 64 bits. It decides whenever the dropped fraction
// is not within the product's error of one half, and leaves gradual underflow and clamping to
// the exact path.
bool encode_fast(const wxl_float &f, const decimal_format &fmt, rounded &r) noexcept {
    const std::uint32_t p = f.precision;
    if (p > 64 || fmt.digits > 16 || !is_bid(fmt)) return false;
    if (f.exponent < -1400 || f.exponent > 1400) return false;
    const word m = f.words[0] & low_mask(p);
    if (m == 0) return false;
    const int lz     = std::countl_zero(m);
    const word w     = m << lz;
    const int e2     = static_cast<int>(f.exponent) - static_cast<int>(p) - lz; // |v| = w * 2^e2
    const int digits = static_cast<int>(fmt.digits);
    // floor(log10 |v|) is about (e2 + 63) log10 2, with 78913 / 2^18 for log10 2
    int t = digits - 1 - (((e2 + 63) * 78913) >> 18);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (t < pow5_min_q || t > pow5_max_q) return false;
        const pow5_entry &pw = pow5(t);
        // Y = w * P (192 bits); |v| * 10^t = (Y + w d) / 2^sh with 0 <= w d < 2^64
        const u128 a   = static_cast<u128>(w) * pw.lo;
        const u128 b   = static_cast<u128>(w) * pw.hi;
        const word y0  = static_cast<word>(a);
        const u128 mid = (a >> 64) + static_cast<word>(b);
        const word y1  = static_cast<word>(mid);
        const word y2  = static_cast<word>(b >> 64) + static_cast<word>(mid >> 64);
        const int sh   = 127 - e2 - t - pw.log2;
        if (sh < 128 || sh > 191) return false;
        const int rs = sh - 128; // fraction bits in y2
        const word i = y2 >> rs;
        if (i < pow10_u64[digits - 1]) {
            ++t;
            continue;
        }
        if (i >= pow10_u64[digits]) {
            --t;
            continue;
        }
        // F: the fraction times 2^128, truncated; the true fraction lies in [F, F + 1 + 2^64)
        // times 2^-128, and is exactly F plus the dropped bits when 5^t is exact.
        const u128 low = (static_cast<u128>(y1) << 64) | y0;
        const u128 frac =
            rs == 0 ? low : (static_cast<u128>(y2 & low_mask(rs)) << (128 - rs)) | (low >> rs);
        const word dropped = rs == 0 ? 0 : y0 & low_mask(rs);
        const u128 half    = static_cast<u128>(1) << 127;
        bool up;
        if (t >= 0 && t <= pow5_exact_q)
            up = frac > half || (frac == half && (dropped != 0 || (i & 1) != 0));
        else if (frac >= half) // the true fraction is above one half (d > 0), or carries
            up = true;
        else if (frac < half - (static_cast<u128>(1) << 64) - 1)
            up = false;
        else
            return false;
        word n         = i + (up ? 1 : 0);
        std::int64_t q = -t;
        if (n == pow10_u64[digits]) {
            n = pow10_u64[digits - 1];
            ++q;
        }
        const std::int64_t bias = fmt.bias, top = max_biased(fmt);
        if (q + bias < 0) return false; // gradual underflow
        while (n % 10 == 0 && q + bias < top) {
            n /= 10;
            ++q;
        }
        if (q + bias > top) return false; // clamping
        r.kind    = rounded::finite;
        r.coef[0] = n;
        r.biased  = q + bias;
        return true;
    }
    return false;
}

// floor(M * 5^s * 2^c) into q with sticky = whether the floor dropped anything; M is the
// mantissa m[0 .. mn). false when memory runs out.
bool scaled_floor(const word *m, std::size_t mn, std::int64_t s, std::int64_t c, scratch_words &q,
                  std::size_t &qn, bool &sticky) noexcept {
    const std::uint64_t mbits = word_bitlen(m, mn);
    if (s >= 0) {
        scratch_words a;
        if (!a.reset(mn + pow5_words(static_cast<std::uint64_t>(s)))) return false;
        std::memcpy(a.data(), m, mn * sizeof(word));
        std::size_t len = mn;
        mul_pow5(a.data(), len, static_cast<std::uint64_t>(s));
        const std::uint64_t abits = word_bitlen(a.data(), len);
        if (c >= 0) {
            qn = words_for_bits(abits + static_cast<std::uint64_t>(c)) + 1;
            if (!q.reset(qn)) return false;
            shift_left_into(q.data(), qn, a.data(), len, static_cast<std::uint64_t>(c));
            sticky = false;
            return true;
        }
        const std::uint64_t r = static_cast<std::uint64_t>(-c);
        qn                    = abits > r ? words_for_bits(abits - r) + 1 : 1;
        if (!q.reset(qn)) return false;
        if (abits > r) shift_right_trunc(q.data(), qn, a.data(), len, r);
        sticky = any_bit_below(a.data(), len, r);
        return true;
    }
    // floor(M * 2^c / 5^-s): the power of two goes to the numerator or the denominator
    const std::uint64_t n = static_cast<std::uint64_t>(-s);
    scratch_words d;
    if (!d.reset(pow5_words(n) + 1)) return false;
    d.data()[0]    = 1;
    std::size_t dn = 1;
    mul_pow5(d.data(), dn, n);
    if (c >= 0) {
        const std::size_t un = words_for_bits(mbits + static_cast<std::uint64_t>(c)) + 1;
        scratch_words u;
        if (!u.reset(un)) return false;
        shift_left_into(u.data(), un, m, mn, static_cast<std::uint64_t>(c));
        return divide(u.data(), un, d.data(), dn, q, qn, sticky);
    }
    const std::uint64_t r = static_cast<std::uint64_t>(-c);
    const std::size_t vn  = words_for_bits(word_bitlen(d.data(), dn) + r) + 1;
    scratch_words v;
    if (!v.reset(vn)) return false;
    shift_left_into(v.data(), vn, d.data(), dn, r);
    return divide(m, mn, v.data(), vn, q, qn, sticky);
}

// The exact path. false when memory runs out.
bool encode_exact(const word *m, std::size_t mn, std::int64_t exponent, std::uint32_t p,
                  const decimal_format &fmt, rounded &r) noexcept {
    // |v| = M * 2^(exponent - p) lies in [2^(e - 1), 2^e)
    const std::int64_t mbits = static_cast<std::int64_t>(word_bitlen(m, mn));
    if (mbits == 0) { // a record without its leading bit: the value is zero
        r.kind = rounded::zero;
        return true;
    }
    const std::int64_t e      = std::clamp(exponent, -exp_limit, exp_limit) - p + mbits;
    const std::int64_t digits = fmt.digits, bias = fmt.bias, top = max_biased(fmt);
    // 0.30102999 < log10 2 < 0.30103: 10^(e * 0.30102999) bounds |v| from above for e < 0,
    // 10^((e - 1) * 0.30102999) from below for e > 1.
    const __int128 wide_e = e;
    if (wide_e > 1 &&
        (wide_e - 1) * 30102999 >= static_cast<__int128>(top - bias + digits) * 100000000) {
        r.kind = rounded::infinite; // |v| >= 10^P * 10^(top - B): beyond the largest finite
        return true;
    }
    if (wide_e < 0 && wide_e * 30102999 <= static_cast<__int128>(-bias - 1) * 100000000) {
        r.kind = rounded::zero; // |v| < 10^(-B-1): below half the smallest
        return true;
    }
    // Decimal exponent estimate k, at most floor(log10 |v|) + 2, so that Q = floor(|v| * 10^s)
    // has P + 5 digits or more.
    const std::int64_t k = e >= 1 ? (e * 30103 + 69896) / 100000 : -(((1 - e) * 30103) / 100000);
    std::int64_t s       = digits + 6 - k;
    scratch_words q;
    std::size_t qn = 0;
    bool sticky    = false;
    char buf[24 * 8];
    std::size_t len = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 4 || !scaled_floor(m, mn, s, e - mbits + s, q, qn, sticky)) return false;
        qn = trimmed(q.data(), qn);
        if (qn > 8) return false; // far more digits than the estimate allows
        len = to_digits(q.data(), qn, buf);
        if (static_cast<std::int64_t>(len) >= digits + 4) break;
        s += digits + 4 - static_cast<std::int64_t>(len); // not reached with the estimate above
    }
    std::int64_t exp10     = -s;
    const std::size_t keep = static_cast<std::size_t>(digits + 4);
    for (std::size_t i = keep; i < len && !sticky; ++i) sticky = buf[i] != '0';
    exp10 += static_cast<std::int64_t>(len - keep);
    if (sticky && ((buf[keep - 1] - '0') & 1) == 0) ++buf[keep - 1]; // round to odd
    r = round_to_format(fmt, buf, keep, exp10);
    return true;
}

// The fallback: the digits of the shortest text that reads back to f. false when memory runs
// out or the text cannot be written.
bool encode_text(const wxl_float &f, const decimal_format &fmt, rounded &r) noexcept {
    const std::uint64_t size = wxl_float_str_bufsize(f.precision, 10);
    scratch_words store;
    if (!store.reset(words_for_bits(size * 8))) return false;
    char *text = reinterpret_cast<char *>(store.data());
    if (wxl_float_to_str(&f, text, size, 10) < 0) return false;
    // "[-]d[.ddd]e(+|-)x": the digits are moved over the sign and the point
    const char *s   = text + (text[0] == '-' ? 1 : 0);
    std::size_t len = 0, frac = 0;
    bool in_frac = false;
    for (; *s != 'e'; ++s) {
        if (*s == '.') {
            in_frac = true;
            continue;
        }
        text[len++] = *s;
        if (in_frac) ++frac;
    }
    ++s;
    const bool exp_negative = *s++ == '-';
    std::int64_t x          = 0;
    for (; *s >= '0' && *s <= '9'; ++s) x = x * 10 + (*s - '0');
    if (exp_negative) x = -x;
    r = round_to_format(fmt, text, len, x - static_cast<std::int64_t>(frac));
    return true;
}

} // namespace

void encode_decimal(const wxl_float *f, const decimal_format &fmt, std::uint32_t *out,
                    decimal_path path) noexcept {
    if (f == nullptr) return;
    word pat[coef_words] = {};
    bool negative        = f->sign < 0;
    if (f->exponent == exp_nan) {
        put_special(pat, fmt, true);
    } else if (f->exponent == exp_inf) {
        put_special(pat, fmt, false);
    } else if (f->exponent != exp_zero) {
        rounded r;
        bool done = false;
        if (!usable(*f)) {
            negative = false; // a record the value cannot be read from: +0
            done     = true;
        }
        if (!done && path == decimal_path::any) done = encode_fast(*f, fmt, r);
        if (!done && path != decimal_path::text) {
            // the mantissa with the bits from p upward cleared
            const std::size_t mn = mantissa_words(*f);
            scratch_words m;
            if (m.reset(mn)) {
                std::memcpy(m.data(), f->words, mn * sizeof(word));
                if (f->precision % word_bits != 0)
                    m.data()[mn - 1] &= low_mask(f->precision % word_bits);
                done = encode_exact(m.data(), mn, f->exponent, f->precision, fmt, r);
            }
        }
        if (!done) done = encode_text(*f, fmt, r);
        if (done && r.kind == rounded::finite) put_finite(pat, fmt, r.coef, r.biased);
        if (done && r.kind == rounded::infinite) put_special(pat, fmt, false);
        // no memory at all: +-0
    }
    if (negative) put_bits(pat, fmt.bits - 1, 1, 1);
    store_pattern(pat, fmt, out);
}

// ---- decoding -------------------------------------------------------------------------------

namespace {

// Decimal text reaches from about 10^-9864 to 2^32768; within this the text path rounds.
constexpr std::int64_t text_range10 = 9000;

// Rounds (-1)^negative * coef * 10^x into f with big integers. false when memory runs out.
bool decode_exact(wxl_float &f, bool negative, const word *coef, std::int64_t x) noexcept {
    const int sign       = negative ? -1 : 1;
    const std::size_t cn = trimmed(coef, coef_words);
    if (x >= 0) {
        scratch_words a;
        if (!a.reset(cn + pow5_words(static_cast<std::uint64_t>(x)))) return false;
        std::memcpy(a.data(), coef, cn * sizeof(word));
        std::size_t len = cn;
        mul_pow5(a.data(), len, static_cast<std::uint64_t>(x));
        store_rounded(f, sign, a.data(), len, x, false);
        return true;
    }
    // coef * 2^x / 5^-x = floor(coef * 2^h / 5^-x) * 2^(x - h) plus a sticky remainder, with
    // h chosen for p + 2 quotient bits or more
    const std::uint64_t n = static_cast<std::uint64_t>(-x);
    scratch_words d;
    if (!d.reset(pow5_words(n) + 1)) return false;
    d.data()[0]    = 1;
    std::size_t dn = 1;
    mul_pow5(d.data(), dn, n);
    const std::int64_t h = std::max<std::int64_t>(
        0, std::int64_t{f.precision} + 3 + static_cast<std::int64_t>(word_bitlen(d.data(), dn)) -
               static_cast<std::int64_t>(word_bitlen(coef, cn)));
    const std::size_t un =
        words_for_bits(word_bitlen(coef, cn) + static_cast<std::uint64_t>(h)) + 1;
    scratch_words u, q;
    if (!u.reset(un)) return false;
    shift_left_into(u.data(), un, coef, cn, static_cast<std::uint64_t>(h));
    std::size_t qn = 0;
    bool sticky    = false;
    if (!divide(u.data(), un, d.data(), dn, q, qn, sticky)) return false;
    store_rounded(f, sign, q.data(), qn, x - h, sticky);
    return true;
}

} // namespace

bool decode_decimal(wxl_float *f, const decimal_format &fmt, const std::uint32_t *in,
                    bool exact_only) noexcept {
    if (f == nullptr || in == nullptr || !usable(*f)) return false;
    word pat[coef_words] = {};
    for (std::uint32_t i = 0; i < pattern_words(fmt); ++i)
        pat[i / 2] |= static_cast<word>(in[i]) << (32 * (i % 2));
    if (fmt.bits < 64) pat[0] &= low_mask(fmt.bits); // decimal16: the low half of the word
    const std::uint32_t t = fmt.coef_bits, e_bits = fmt.exp_bits;
    const bool negative   = get_bits(pat, fmt.bits - 1, 1) != 0;
    const word g          = get_bits(pat, t, e_bits);
    word coef[coef_words] = {};
    std::int64_t biased   = 0;
    // the coefficient: the pattern's bits below `bits`
    auto take_coef = [&](std::uint32_t bits) {
        for (std::uint32_t i = 0; i < coef_words; ++i) {
            const std::uint32_t lo = 64 * i;
            coef[i] = lo >= bits ? 0 : bits - lo >= 64 ? pat[i] : pat[i] & low_mask(bits - lo);
        }
    };
    if (is_bid(fmt)) {
        if ((g >> (e_bits - 4)) == 0xf) { // 1111x: infinity or NaN
            if ((g >> (e_bits - 5)) & 1)
                set_nan(*f);
            else
                set_inf(*f, negative);
            return true;
        }
        if ((g >> (e_bits - 2)) == 3) { // large form: N = 2^T + the low T - 2 bits
            biased = static_cast<std::int64_t>(get_bits(pat, t - 2, e_bits));
            take_coef(t - 2);
            coef[t / 64] |= word{1} << (t % 64);
        } else {
            biased = static_cast<std::int64_t>(g);
            take_coef(t);
        }
    } else {
        take_coef(t);
        if (g == low_mask(e_bits)) { // NaN with any coefficient bit set, else infinity
            if (trimmed(coef, coef_words) != 0)
                set_nan(*f);
            else
                set_inf(*f, negative);
            return true;
        }
        biased = static_cast<std::int64_t>(g);
    }
    if (trimmed(coef, coef_words) == 0 || !wide_less(coef, pow10_wides[fmt.digits].w)) {
        set_zero(*f, negative); // zero, or a non-canonical coefficient of more than P digits
        return true;
    }
    const std::int64_t x = biased - fmt.bias;
    // 53 bits and a one-word coefficient: the binary64 fast paths of the text parser, fed the
    // coefficient and exponent it would scan from the text (a result it leaves open, or one
    // outside binary64's normal range, goes through the text)
    if (f->precision == 53 && !exact_only && coef[1] == 0 && coef[0] < pow10_u64[19]) {
        number_text t;
        t.kind     = number_text::finite;
        t.negative = negative;
        t.base     = 10;
        t.w19      = coef[0];
        t.q19      = x;
        std::uint64_t bits;
        if (binary64_from_text_fast(t, bits) && store_binary64_at_53(*f, bits)) return true;
    }
    // "-", the digits of N, "e" and x
    char text[1 + 80 + 2 + 24];
    char *s = text;
    if (negative) *s++ = '-';
    word tmp[coef_words];
    std::memcpy(tmp, coef, sizeof tmp);
    const std::size_t len   = to_digits(tmp, coef_words, s);
    const std::int64_t lead = static_cast<std::int64_t>(len) - 1 + x;
    if (exact_only || lead > text_range10 || lead < -text_range10)
        return decode_exact(*f, negative, coef, x);
    s += len;
    *s++              = 'e';
    std::uint64_t mag = x < 0 ? static_cast<std::uint64_t>(-x) : static_cast<std::uint64_t>(x);
    if (x < 0) *s++ = '-';
    char exp_digits[24];
    int exp_len = 0;
    do {
        exp_digits[exp_len++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    while (exp_len > 0) *s++ = exp_digits[--exp_len];
    *s = '\0';
    return wxl_float_from_str(f, text, 10);
}

// ---- native widths --------------------------------------------------------------------------

namespace {

template <class T> constexpr const decimal_format &native_format() noexcept {
    if constexpr (sizeof(T) == 2)
        return dec16;
    else if constexpr (sizeof(T) == 4)
        return dec32;
    else
        return dec64;
}

} // namespace

template <class T> void to_dec(const wxl_float *f, T *out) noexcept {
    if (f == nullptr || out == nullptr) return;
    std::uint32_t words[2] = {0, 0};
    encode_decimal(f, native_format<T>(), words);
    *out = static_cast<T>((static_cast<std::uint64_t>(words[1]) << 32) | words[0]);
}

template <class T> bool from_dec(wxl_float *f, T pattern) noexcept {
    const std::uint64_t x        = pattern;
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(x),
                                    static_cast<std::uint32_t>(x >> 32)};
    return decode_decimal(f, native_format<T>(), words);
}

template void to_dec<std::uint16_t>(const wxl_float *, std::uint16_t *) noexcept;
template void to_dec<std::uint32_t>(const wxl_float *, std::uint32_t *) noexcept;
template void to_dec<std::uint64_t>(const wxl_float *, std::uint64_t *) noexcept;
template bool from_dec<std::uint16_t>(wxl_float *, std::uint16_t) noexcept;
template bool from_dec<std::uint32_t>(wxl_float *, std::uint32_t) noexcept;
template bool from_dec<std::uint64_t>(wxl_float *, std::uint64_t) noexcept;

} // namespace wxl::bigfloat
