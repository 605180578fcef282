// Number text: the grammar scanner and the exact conversions of a scanned text into a float
// or an IEEE binary pattern.
//
// The exact conversions build the value as num / den * 2^b2 with big integers: decimal
// digits N times 10^x become N * 5^x * 2^x (x >= 0) or N / 5^-x * 2^x (x < 0), hexadecimal
// digits N * 2^x. One long division then yields the mantissa with guard bits and a sticky
// remainder, and rounding to nearest, ties to even, is exact. Texts with more digits than
// any rounding decision can depend on are cut, keeping a non-zero digit in place of the
// rest (every midpoint between two floats of the target precision has fewer digits).
#include <algorithm>
#include <bit>
#include <cstring>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

namespace {

// Finite values outside these limits become infinite or zero: 2^32768 and above; below
// 10^-9864 for decimal text and below 2^-32767 for hexadecimal text.
constexpr std::int64_t max_e0          = 32767; // largest floor(log2 |v|) kept finite
constexpr std::int64_t min_lead10      = -9864; // smallest decimal exponent of the lead digit
constexpr std::int64_t min_e0_hex      = -32767;
constexpr std::int64_t scale_clamp     = std::int64_t{1} << 62;
constexpr std::uint64_t pow10_19       = 10000000000000000000u;
constexpr std::uint64_t pow5_27        = 7450580596923828125u;
constexpr std::uint32_t extra_digits10 = 23010; // see the digit bound in cut_digits

int digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool matches3(const char *s, const char *word) noexcept {
    for (int i = 0; i < 3; ++i) {
        const char c = s[i];
        if (c == '\0') return false;
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != word[i]) return false;
    }
    return true;
}

std::int64_t clamp_scale(__int128 v) noexcept {
    if (v > scale_clamp) return scale_clamp;
    if (v < -scale_clamp) return -scale_clamp;
    return static_cast<std::int64_t>(v);
}

} // namespace

number_text scan_number(const char *text, std::uint32_t base) noexcept {
    number_text t;
    t.base             = base;
    const bool decimal = base == 10;
    auto is_digit      = [decimal](char c) {
        return decimal ? static_cast<unsigned>(c - '0') < 10 : digit_value(c) < 16;
    };
    const char *s = text;
    while (is_blank(*s)) ++s;
    if (*s == '+' || *s == '-') t.negative = *s++ == '-';
    if (!decimal && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && (is_digit(s[2]) || s[2] == '.'))
        s += 2;
    if (!is_digit(*s) && *s != '.') { // neither "i" nor "n" is a digit in base 10 or 16
        if (matches3(s, "inf")) t.kind = number_text::infinite;
        // the float gets sign +1; the IEEE pattern keeps the sign
        else if (matches3(s, "nan"))
            t.kind = number_text::nan;
        return t;
    }
    // Digits, in one pass for decimal text: leading zeros skipped, the rest folded into w
    // (exact while there are at most 19 of them).
    const char *int_begin = s;
    std::uint64_t w       = 0;
    if (decimal) {
        while (*s == '0') ++s;
    }
    const char *first_sig = s; // the first significant digit, if the integer part has one
    if (decimal) {
        for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10; ++s) w = w * 10 + d;
    } else {
        while (is_digit(*s)) ++s;
    }
    const std::uint64_t int_len = static_cast<std::uint64_t>(s - int_begin);
    std::uint64_t n_seq         = static_cast<std::uint64_t>(s - first_sig); // from first non-zero
    const char *frac_begin      = s;
    std::uint64_t frac_len      = 0;
    if (*s == '.') {
        frac_begin = ++s;
        if (decimal) {
            if (n_seq == 0) {
                while (*s == '0') ++s;
                first_sig = s;
            }
            const char *run = s;
            for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10; ++s) w = w * 10 + d;
            n_seq += static_cast<std::uint64_t>(s - run);
        } else {
            while (is_digit(*s)) ++s;
        }
        frac_len = static_cast<std::uint64_t>(s - frac_begin);
    }
    const char *digits_end = s;
    if (int_len + frac_len == 0) return t; // not a number
    // Exponent: a signed decimal integer; one beyond the 64-bit range saturates the result.
    std::int64_t exponent = 0;
    bool exp_overflow = false, exp_negative = false;
    const char marker = decimal ? 'e' : 'p';
    if (*s == marker || *s == marker - 'a' + 'A') {
        ++s;
        if (*s == '+' || *s == '-') exp_negative = *s++ == '-';
        if (static_cast<unsigned>(*s - '0') >= 10) return t; // not a number
        std::uint64_t mag = 0;
        const std::uint64_t limit =
            exp_negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10; ++s) {
            if (!exp_overflow && mag > (limit - d) / 10) exp_overflow = true;
            if (!exp_overflow) mag = mag * 10 + d;
        }
        exponent =
            exp_negative ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
    }
    // Significant digits: sig_count runs from the first non-zero digit to the last one.
    if (decimal) {
        if (n_seq > 0) {
            std::uint64_t trailing = 0;
            for (const char *p = digits_end - 1; *p == '0' || *p == '.'; --p)
                if (*p == '0') ++trailing;
            t.sig_begin = first_sig;
            t.sig_count = n_seq - trailing;
            if (n_seq <= 19) {
                t.w19 = w;
            } else {
                // the first 19 digits from first_sig, and whether a non-zero digit follows
                std::uint64_t taken = 0;
                w                   = 0;
                for (const char *p = first_sig; taken < 19; ++p) {
                    if (*p == '.') continue;
                    w = w * 10 + static_cast<unsigned>(*p - '0');
                    ++taken;
                }
                t.w19 = w;
            }
        }
    } else {
        n_seq = 0;
        for (const char *p = int_begin; p < digits_end; ++p) {
            if (*p == '.') continue;
            const unsigned d = static_cast<unsigned>(digit_value(*p));
            if (n_seq == 0 && d == 0) continue;
            if (n_seq == 0) t.sig_begin = p;
            ++n_seq;
            if (d != 0) t.sig_count = n_seq;
        }
    }
    if (t.sig_count == 0) {
        t.kind = number_text::zero;
        return t;
    }
    if (exp_overflow) {
        t.kind = exp_negative ? number_text::zero : number_text::infinite;
        return t;
    }
    t.kind = number_text::finite;
    // value = (all digits as an integer) * base^(exponent - frac_len); dropping the trailing
    // zeros of the significant digits raises the power by their number.
    const int digit_bits = decimal ? 1 : 4;
    t.scale =
        clamp_scale(static_cast<__int128>(exponent) - static_cast<__int128>(frac_len) * digit_bits +
                    static_cast<__int128>(n_seq - t.sig_count) * digit_bits);
    if (decimal) {
        const std::uint64_t n19 = n_seq < 19 ? n_seq : 19;
        t.q19       = clamp_scale(static_cast<__int128>(exponent) - frac_len + (n_seq - n19));
        t.truncated = t.sig_count > 19;
    }
    return t;
}

namespace {

// A growing big integer over scratch words: enough for every intermediate of one parse.
struct big {
    scratch_words buf;
    std::size_t n = 0; // words in use (the top one may be zero)

    bool init(std::size_t cap) noexcept {
        n = 0;
        return buf.reset(cap);
    }
    word *data() noexcept { return buf.data(); }
    const word *data() const noexcept { return const_cast<big *>(this)->buf.data(); }
    // this = this * m + c; the buffer must have room for one more word.
    void mul_add(word m, word c) noexcept {
        const word carry = mul_1(data(), data(), n, m, c);
        if (carry != 0) data()[n++] = carry;
    }
    void trim() noexcept {
        while (n > 0 && data()[n - 1] == 0) --n;
    }
    std::uint64_t bitlen() const noexcept { return word_bitlen(data(), n); }
};

// Folds `count` significant digits from sig_begin (skipping the point) into v, then appends
// the digit `extra` when it is non-zero (the stand-in for cut digits).
void fold_digits(big &v, const char *p, std::uint64_t count, std::uint32_t base,
                 unsigned extra) noexcept {
    const unsigned group  = base == 10 ? 19 : 16;
    const word group_mult = base == 10 ? pow10_19 : 0; // base 16 shifts by 64 bits
    word acc              = 0;
    unsigned in_acc       = 0;
    auto flush            = [&](unsigned digits_in_acc) {
        word mult = 1;
        if (base == 10) {
            for (unsigned i = 0; i < digits_in_acc; ++i) mult *= 10;
            if (digits_in_acc == group) mult = group_mult;
        } else {
            mult = digits_in_acc == 16 ? 0 : word{1} << (4 * digits_in_acc);
        }
        if (mult == 0) { // 2^64: shift by a word
            if (v.n > 0) {
                std::memmove(v.data() + 1, v.data(), v.n * sizeof(word));
                v.data()[0] = acc;
                ++v.n;
            } else if (acc != 0) {
                v.data()[0] = acc;
                v.n         = 1;
            }
        } else {
            const word carry = mul_1(v.data(), v.data(), v.n, mult, acc);
            if (carry != 0) v.data()[v.n++] = carry;
        }
        acc    = 0;
        in_acc = 0;
    };
    for (std::uint64_t i = 0; i < count; ++p) {
        if (*p == '.') continue;
        acc = acc * base + static_cast<unsigned>(digit_value(*p));
        ++i;
        if (++in_acc == group) flush(group);
    }
    if (extra != 0) {
        acc = acc * base + extra;
        if (++in_acc == group) flush(group);
    }
    if (in_acc > 0) flush(in_acc);
    v.trim();
}

// v *= 5^x, x >= 0; room must be there.
void mul_pow5(big &v, std::int64_t x) noexcept {
    while (x >= 27) {
        v.mul_add(pow5_27, 0);
        x -= 27;
    }
    word m = 1;
    for (; x > 0; --x) m *= 5;
    if (m != 1) v.mul_add(m, 0);
}

std::size_t words_for_pow5(std::int64_t x) noexcept {
    // log2(5) < 2.33: 5^x has fewer than 2.33 x + 1 bits
    return static_cast<std::size_t>((x * 233) / 100 / 64 + 2);
}

// The exact value num / den * 2^b2 of a finite text, with lead = floor(log10 |v|) for
// decimal text. A zero den.n means den = 1.
struct exact_value {
    big num, den;
    std::int64_t b2 = 0;
};

// Digit count that a rounding to p bits can depend on; more are cut (see file comment).
// Decimal: a midpoint m between p-bit floats with floor(log2 m) = e >= -32768 is an odd
// multiple of 2^(e - p), so it has at most p + 2.31 - 0.699 e < p + 22910 significant digits.
std::uint64_t digits_needed(std::uint32_t base, std::uint64_t p) noexcept {
    return base == 10 ? p + extra_digits10 : (p + 12) / 4 + 2;
}

// Builds num, den and b2 for a finite text whose magnitude passed the limit checks. false on
// memory exhaustion.
bool build_exact(exact_value &v, const number_text &t, std::uint64_t p) noexcept {
    std::uint64_t count      = t.sig_count;
    std::int64_t scale       = t.scale;
    unsigned extra           = 0;
    const std::uint64_t keep = digits_needed(t.base, p);
    if (count > keep) {
        // The cut digits hold at least one non-zero digit (the last significant one): stand
        // in a 1 one place below the kept digits.
        const std::int64_t unit = t.base == 16 ? 4 : 1;
        scale += static_cast<std::int64_t>(count - keep) * unit - unit;
        count = keep;
        extra = 1;
    }
    // four bits per digit cover both bases (log2(10) < 4)
    const std::size_t n_words = static_cast<std::size_t>((count + 1) * 4 / 64 + 2);
    if (t.base == 16) {
        if (!v.num.init(n_words)) return false;
        fold_digits(v.num, t.sig_begin, count, 16, extra);
        v.b2 = scale;
        return true;
    }
    if (scale >= 0) {
        if (!v.num.init(n_words + words_for_pow5(scale))) return false;
        fold_digits(v.num, t.sig_begin, count, 10, extra);
        mul_pow5(v.num, scale);
    } else {
        if (!v.num.init(n_words) || !v.den.init(words_for_pow5(-scale))) return false;
        fold_digits(v.num, t.sig_begin, count, 10, extra);
        v.den.data()[0] = 1;
        v.den.n         = 1;
        mul_pow5(v.den, -scale);
    }
    v.b2 = scale;
    return true;
}

// Q = floor(v * 2^s) as words of q (sized here) with sticky = whether a remainder is left.
// false on memory exhaustion.
bool scaled_quotient(const exact_value &v, std::int64_t s, big &q, bool &sticky) noexcept {
    const std::int64_t shift = s + v.b2; // Q = floor(num * 2^shift / den)
    const word *num          = v.num.data();
    const std::size_t nn     = v.num.n;
    const bool unit_den      = v.den.n == 0;
    if (unit_den) {
        const std::uint64_t qbits = static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(v.num.bitlen()) + shift));
        if (!q.init(words_for_bits(qbits) + 1)) return false;
        q.n = q.buf.size();
        if (shift >= 0) {
            shift_left_into(q.data(), q.n, num, nn, static_cast<std::uint64_t>(shift));
            sticky = false;
        } else {
            const std::uint64_t r = static_cast<std::uint64_t>(-shift);
            sticky                = any_bit_below(num, nn, r);
            shift_right_trunc(q.data(), q.n, num, nn, r);
        }
        q.trim();
        return true;
    }
    // U = num * 2^shift (or num >> -shift with the dropped bits in sticky), then U / den.
    big u;
    bool dropped = false;
    if (shift >= 0) {
        const std::uint64_t ubits = v.num.bitlen() + static_cast<std::uint64_t>(shift);
        if (!u.init(words_for_bits(ubits) + 1)) return false;
        u.n = u.buf.size();
        shift_left_into(u.data(), u.n, num, nn, static_cast<std::uint64_t>(shift));
    } else {
        const std::uint64_t r = static_cast<std::uint64_t>(-shift);
        dropped               = any_bit_below(num, nn, r);
        if (!u.init(nn + 1)) return false;
        u.n = nn;
        shift_right_trunc(u.data(), u.n, num, nn, r);
    }
    u.trim();
    const std::size_t nd = v.den.n;
    if (u.n < nd) {
        if (!q.init(1)) return false;
        q.n    = 0;
        sticky = dropped || u.n > 0;
        return true;
    }
    big r, work;
    if (!q.init(u.n - nd + 1) || !r.init(nd) || !work.init(divrem_work_words(u.n, nd)))
        return false;
    divrem(q.data(), r.data(), u.data(), u.n, v.den.data(), nd, work.data());
    q.n = u.n - nd + 1;
    q.trim();
    r.n = nd;
    r.trim();
    sticky = dropped || r.n > 0;
    return true;
}

// Estimate g of floor(log2 |v|): the true value is g or g - 1.
std::int64_t log2_estimate(const exact_value &v) noexcept {
    const std::int64_t dl = v.den.n == 0 ? 1 : static_cast<std::int64_t>(v.den.bitlen());
    return static_cast<std::int64_t>(v.num.bitlen()) - dl + v.b2;
}

// Q = floor(|v| * 2^(bits - 1 - e0)) with exactly `bits` significant bits, e0 = floor(log2
// |v|) exact, and the sticky remainder. false on memory exhaustion.
bool leading_bits(const exact_value &v, std::uint64_t bits, big &q, bool &sticky,
                  std::int64_t &e0) noexcept {
    const std::int64_t g = log2_estimate(v);
    // |v| in [2^(g-1), 2^(g+1)): scaling by 2^(bits - g) gives bits or bits + 1 bits.
    if (!scaled_quotient(v, static_cast<std::int64_t>(bits) - g, q, sticky)) return false;
    e0 = static_cast<std::int64_t>(q.bitlen()) > static_cast<std::int64_t>(bits) ? g : g - 1;
    return true;
}

enum class limit { inside, too_large, too_small };

// floor(log10 |v|) for decimal text, floor(log2 |v|) for hexadecimal text (both exact).
std::int64_t lead_exponent(const number_text &t) noexcept {
    const std::int64_t digits = static_cast<std::int64_t>(t.sig_count);
    if (t.base == 10) return t.scale + digits - 1;
    const unsigned d1 = static_cast<unsigned>(digit_value(*t.sig_begin));
    return 4 * (digits - 1) + std::bit_width(d1) - 1 + t.scale;
}

// Limit checks on the magnitude that need no big arithmetic.
limit magnitude_limit(const number_text &t) noexcept {
    const std::int64_t lead = lead_exponent(t);
    if (t.base == 10) {
        if (lead >= 9865) return limit::too_large; // >= 10^9865 > 2^32768
        if (lead < min_lead10) return limit::too_small;
        return limit::inside;
    }
    if (lead > max_e0) return limit::too_large;
    if (lead < min_e0_hex) return limit::too_small;
    return limit::inside;
}

} // namespace

bool from_text_reference(wxl_float &f, const number_text &t) noexcept {
    switch (t.kind) {
    case number_text::not_a_number:
        return false;
    case number_text::nan:
        set_nan(f);
        return true;
    case number_text::infinite:
        set_inf(f, t.negative);
        return true;
    case number_text::zero:
        set_zero(f, t.negative);
        return true;
    case number_text::finite:
        break;
    }
    const limit lim = magnitude_limit(t);
    if (lim == limit::too_large) {
        set_inf(f, t.negative);
        return true;
    }
    if (lim == limit::too_small) {
        set_zero(f, t.negative);
        return true;
    }
    exact_value v;
    if (!build_exact(v, t, f.precision)) return false;
    big q;
    bool sticky     = false;
    std::int64_t e0 = 0;
    if (!leading_bits(v, std::uint64_t{f.precision} + 2, q, sticky, e0)) return false;
    if (e0 > max_e0) {
        set_inf(f, t.negative);
        return true;
    }
    store_rounded(f, t.negative ? -1 : 1, q.data(), q.n,
                  e0 + 1 - static_cast<std::int64_t>(q.bitlen()), sticky);
    return true;
}

namespace {

// Sets bit i of a 32-bit word pattern.
void set_bit32(std::uint32_t *out, std::uint64_t i) noexcept {
    out[i / 32] |= std::uint32_t{1} << (i % 32);
}

// ORs the low `bits` bits of a word array into the pattern, from bit 0.
void or_bits32(std::uint32_t *out, const word *a, std::size_t n, std::uint64_t bits) noexcept {
    for (std::uint64_t i = 0; i < bits; i += 32) {
        const std::size_t wi = static_cast<std::size_t>(i / 64);
        if (wi >= n) break;
        std::uint32_t part = static_cast<std::uint32_t>(a[wi] >> (i % 64));
        if (bits - i < 32) part &= (std::uint32_t{1} << (bits - i)) - 1;
        out[i / 32] |= part;
    }
}

void put_exponent(std::uint32_t *out, std::uint32_t m, std::uint32_t w, std::uint64_t e) noexcept {
    for (std::uint32_t i = 0; i < w; ++i)
        if ((e >> i) & 1) set_bit32(out, std::uint64_t{m} + i);
}

void put_infinity(std::uint32_t *out, std::uint32_t w, std::uint32_t m) noexcept {
    put_exponent(out, m, w, (std::uint64_t{1} << w) - 1);
}

} // namespace

void ieee_from_text_reference(const number_text &t, std::uint32_t w, std::uint32_t m,
                              std::int32_t bias, std::uint32_t *out) noexcept {
    const std::uint64_t sign_bit = std::uint64_t{w} + m;
    switch (t.kind) {
    case number_text::not_a_number:
        return;
    case number_text::nan:
        put_infinity(out, w, m);
        set_bit32(out, m - 1);
        break;
    case number_text::infinite:
        put_infinity(out, w, m);
        break;
    case number_text::zero:
        break;
    case number_text::finite: {
        const limit lim = magnitude_limit(t);
        if (lim == limit::too_large) {
            put_infinity(out, w, m);
            break;
        }
        if (lim == limit::too_small) break;
        const std::int64_t e_max = (std::int64_t{1} << w) - 1; // the all-ones field
        exact_value v;
        big q;
        bool sticky     = false;
        std::int64_t e0 = 0;
        if (!build_exact(v, t, std::uint64_t{m} + 1) ||
            !leading_bits(v, std::uint64_t{m} + 3, q, sticky, e0)) {
            // Without memory: +-0 below 1, +-infinity from 1 up.
            if (lead_exponent(t) >= 0) put_infinity(out, w, m);
            break;
        }
        std::int64_t e = e0 + bias;
        if (e >= e_max) {
            put_infinity(out, w, m);
            break;
        }
        // Bits to keep: m + 1 for normal numbers, fewer in the subnormal range.
        const std::int64_t keep = e >= 1 ? std::int64_t{m} + 1 : e + std::int64_t{m};
        if (keep < 0) break; // below half the smallest subnormal: +-0
        const std::uint64_t qbits = q.bitlen();
        const std::uint64_t drop  = qbits - static_cast<std::uint64_t>(keep);
        shift_right_round(q.data(), q.n, q.data(), q.n, drop, sticky);
        const std::uint64_t rbits = q.bitlen();
        if (e >= 1) {
            if (rbits > std::uint64_t{m} + 1) { // carry: 2^(m+1)
                ++e;
                if (e >= e_max) {
                    put_infinity(out, w, m);
                    break;
                }
                shift_right_round(q.data(), q.n, q.data(), q.n, 1, false);
            }
            or_bits32(out, q.data(), q.n, m); // hidden bit m left out
            put_exponent(out, m, w, static_cast<std::uint64_t>(e));
        } else {
            // subnormal significand; a carry into bit m is the smallest normal number,
            // which is the same bit pattern
            or_bits32(out, q.data(), q.n, std::uint64_t{m} + 1);
        }
        break;
    }
    }
    if (t.negative) set_bit32(out, sign_bit);
}

} // namespace wxl::bigfloat
