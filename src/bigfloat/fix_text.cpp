// Range test of fixed-point number texts, run by the reader and the writer on every
// "float_fix" value.
//
// The reference reads the text into a float of P = W + F + 64 bits and rounds that to a
// multiple of 2^-F. The shortcut decides base 10 texts without a float. The rounded count
// |n| fits when |x| * 2^(F+1) stays below N = 2^W - 1 for positive values and does not pass
// N = 2^W + 1 for negative ones (a tie rounds to the even side: 2^(W-1) for negative values,
// out of range for positive ones; W = 1 swaps which comparison is strict). So the answer
// only depends on where x' = round_P(x) lies against T = N / 2^(F+1), which P represents.
// For x = D * 10^-k with 10^k < 2^(F+64), or any integer x, |x - T| is either 0 or at least
// 1 / (10^k * 2^(F+1)), more than half an ulp of P at T (2^(-2F-65) or less): x' then lies
// on the same side of T as x, and x = T gives x' = T. The comparison of x with T is exact
// integer arithmetic. A text with more than 19 significant digits is bracketed between its
// first 19 digits and one unit more; when both ends fall strictly on one side of T, so does
// x, at least as far as the nearer end.
//
// Texts the shortcut cannot settle are compared with the rounding boundary next to T: for
// the widths of fixed-point annotations (W 2..256, F up to 256) without a float and without
// the heap, so that the reader and the writer never allocate for this check; otherwise by
// the reference.
#include <bit>

#include "bigfloat/interchange.hpp"

namespace wxl::bigfloat {

namespace {

enum class verdict { fits, exceeds, unknown };

// Naturals of up to 1280 bits on the stack, for the exact comparisons near T. Every operation
// reports overflow instead of growing.
class small_nat {
  public:
    static constexpr unsigned capacity = 40;

    explicit small_nat(std::uint64_t v) noexcept {
        limbs_[0] = static_cast<std::uint32_t>(v);
        limbs_[1] = static_cast<std::uint32_t>(v >> 32);
    }

    bool mul(std::uint32_t x) noexcept {
        std::uint64_t carry = 0;
        for (auto &limb : limbs_) {
            const std::uint64_t t = std::uint64_t{limb} * x + carry;
            limb                  = static_cast<std::uint32_t>(t);
            carry                 = t >> 32;
        }
        return carry == 0;
    }
    bool mul_pow5(std::uint64_t k) noexcept {
        for (; k >= 13; k -= 13)
            if (!mul(1220703125u)) return false; // 5^13
        std::uint32_t rest = 1;
        while (k-- > 0) rest *= 5;
        return mul(rest);
    }
    bool shl(std::uint64_t n) noexcept {
        if (n == 0) return true;
        if (n >= capacity * 32) return is_zero();
        const auto limbs = static_cast<unsigned>(n / 32), bits = static_cast<unsigned>(n % 32);
        for (unsigned j = capacity - limbs; j < capacity; ++j)
            if (limbs_[j] != 0) return false;
        if (bits != 0 && (limbs_[capacity - limbs - 1] >> (32 - bits)) != 0) return false;
        for (unsigned j = capacity; j-- > 0;) {
            std::uint32_t x = j >= limbs ? limbs_[j - limbs] << bits : 0;
            if (bits != 0 && j > limbs) x |= limbs_[j - limbs - 1] >> (32 - bits);
            limbs_[j] = x;
        }
        return true;
    }
    // *this += sign * other; subtraction needs *this >= other.
    bool add(const small_nat &other, int sign) noexcept {
        std::int64_t carry = 0;
        for (unsigned j = 0; j < capacity; ++j) {
            const std::int64_t t =
                std::int64_t{limbs_[j]} + sign * std::int64_t{other.limbs_[j]} + carry;
            limbs_[j] = static_cast<std::uint32_t>(t);
            carry     = t >> 32; // arithmetic shift: -1 on a borrow
        }
        return carry == 0;
    }
    friend int compare(const small_nat &a, const small_nat &b) noexcept {
        for (unsigned j = capacity; j-- > 0;)
            if (a.limbs_[j] != b.limbs_[j]) return a.limbs_[j] < b.limbs_[j] ? -1 : 1;
        return 0;
    }

  private:
    bool is_zero() const noexcept {
        for (auto limb : limbs_)
            if (limb != 0) return false;
        return true;
    }
    std::uint32_t limbs_[capacity] = {};
};

constexpr int undecided = 2;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Sign of D * 10^q * 2^(F+1) - (2^W + pm) for D >= 1, |q| <= 10^4, W >= 1 and pm = +-1, or
// `undecided`. Far from the threshold, where a relative error of 2^-64 (the rounding to P
// bits) cannot change the answer, bit lengths decide; near it the comparison is exact when
// the numbers fit a small_nat and 10^-q < 2^(F+64).
int compare_threshold(std::uint64_t d, std::int64_t q, std::int64_t width, std::uint32_t frac_bits,
                      int pm) noexcept {
    const std::int64_t d_len = 64 - std::countl_zero(d);
    // q * log2(10) lies within [q_lo, q_hi]; 3.321928094 < log2(10) < 3.321928095.
    const std::int64_t q_lo = floor_div(q * (q < 0 ? 3321928095 : 3321928094), 1000000000);
    const std::int64_t q_hi = floor_div(q * (q < 0 ? 3321928094 : 3321928095), 1000000000) + 1;
    // The left side lies in [2^low, 2^high); the right side in [2^(W-1), 2^(W+1)).
    const std::int64_t low  = d_len - 1 + q_lo + frac_bits + 1;
    const std::int64_t high = d_len + q_hi + frac_bits + 1;
    if (high <= width - 2) return -1;
    if (low >= width + 2) return 1;

    if (width + 80 >= small_nat::capacity * 32) return undecided;
    const std::uint64_t k = q < 0 ? static_cast<std::uint64_t>(-q) : 0;
    if (k > 19 && k * 3322 >= (std::uint64_t{frac_bits} + 64) * 1000) return undecided;
    // q >= 0: D * 5^q * 2^(q+F+1) against 2^W + pm.
    // q < 0: D * 2^(F+1) against (2^W + pm) * 5^k * 2^k, both divided by 2^min(F+1, k).
    small_nat lhs{d}, rhs{1}, unit{1};
    std::uint64_t lhs_shift = std::uint64_t{frac_bits} + 1, rhs_shift = 0;
    if (q >= 0) {
        lhs_shift += static_cast<std::uint64_t>(q);
        if (!lhs.mul_pow5(static_cast<std::uint64_t>(q))) return undecided;
    } else {
        if (!rhs.mul_pow5(k) || !unit.mul_pow5(k)) return undecided;
        const std::uint64_t common = lhs_shift < k ? lhs_shift : k;
        lhs_shift -= common;
        rhs_shift = k - common;
    }
    if (!lhs.shl(lhs_shift) || !rhs.shl(static_cast<std::uint64_t>(width) + rhs_shift) ||
        !unit.shl(rhs_shift) || !rhs.add(unit, pm))
        return undecided;
    return compare(lhs, rhs);
}

bool names_infinity(const char *text) noexcept {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    if (*text == '+' || *text == '-') ++text;
    return (text[0] | 0x20) == 'i' && (text[1] | 0x20) == 'n' && (text[2] | 0x20) == 'f';
}

verdict decide_decimal(const char *text, std::int64_t width, std::uint32_t frac_bits) noexcept {
    const number_text t = scan_number(text, 10);
    switch (t.kind) {
    case number_text::not_a_number:
    case number_text::zero:
    case number_text::nan:
        return verdict::fits;
    case number_text::infinite:
        return names_infinity(text) ? verdict::fits : verdict::exceeds;
    case number_text::finite:
        break;
    }
    // Keep well inside the limits where the parser gives up on exactness (values of 2^32768
    // and more, or below 10^-9864, and absurdly long digit strings): the reference decides
    // those.
    const std::int64_t magnitude = t.scale + static_cast<std::int64_t>(t.sig_count);
    if (t.sig_count > 800 || magnitude > 9000 || magnitude < -9000) return verdict::unknown;

    const std::uint64_t d = t.w19; // x = d * 10^q, or strictly inside (d, d + 1) * 10^q
    const std::int64_t q  = t.q19;
    const bool is_exact   = !t.truncated;
    const int pm          = t.negative ? 1 : -1;
    const bool inclusive  = t.negative != (width == 1);

    const int c = compare_threshold(d, q, width, frac_bits, pm);
    if (c == undecided) return verdict::unknown;
    if (is_exact) return c < 0 || (c == 0 && inclusive) ? verdict::fits : verdict::exceeds;
    // x lies strictly between the ends: settled when both fall on one side (never both on T).
    if (compare_threshold(d + 1, q, width, frac_bits, pm) != c) return verdict::unknown;
    return c < 0 ? verdict::fits : verdict::exceeds;
}

// ---- the boundary next to T ----------------------------------------------------------------
//
// For W >= 2, T = N / 2^(F+1) with N = 2^W -+ 1 odd, of L = W or W + 1 bits, and T is no
// power of two: both float neighbours of T lie in its binade, one ulp u = 2^(e - P + 1)
// away (e = floor(log2 T) = L - F - 2). T's P-bit mantissa ends in P - L >= 63 zero bits, so
// it is even and a tie between T and a neighbour rounds to T. Hence a positive x fits iff
// x' < T iff x < T - u/2, and a negative x iff x' <= T iff |x| <= T + u/2. That boundary is
// B = M / 2^s with M = N * 2^(P-L+1) -+ 1 and s = P - L + F + 2 = 2F + 66 - (L - W), and its
// decimal expansion M * 5^s / 10^s is finite: the text's digits compared with it one by
// one decide exactly, whatever their count.

constexpr std::int64_t boundary_max_width     = 256;
constexpr std::uint32_t boundary_max_fraction = 256;

// M * 5^s < 2^(P+1) * 5^s < 2^(577 + 1343) < 10^579: 65 limbs of nine decimal digits.
class decimal_limbs {
  public:
    static constexpr unsigned capacity   = 72;
    static constexpr std::uint32_t radix = 1000000000u;

    explicit decimal_limbs(std::uint32_t v) noexcept { limbs_[0] = v; }

    // this = this * mul + add, mul <= 2^32, add < radix; false when it outgrows capacity.
    bool mul_add(std::uint64_t mul, std::uint64_t add) noexcept {
        std::uint64_t carry = add;
        for (unsigned i = 0; i < count_; ++i) {
            const std::uint64_t v = limbs_[i] * mul + carry;
            limbs_[i]             = static_cast<std::uint32_t>(v % radix);
            carry                 = v / radix;
        }
        for (; carry != 0; carry /= radix) {
            if (count_ == capacity) return false;
            limbs_[count_++] = static_cast<std::uint32_t>(carry % radix);
        }
        return true;
    }
    bool mul_pow2(std::uint64_t n) noexcept {
        for (; n >= 29; n -= 29)
            if (!mul_add(std::uint64_t{1} << 29, 0)) return false;
        return mul_add(std::uint64_t{1} << n, 0);
    }
    bool mul_pow5(std::uint64_t n) noexcept {
        for (; n >= 13; n -= 13)
            if (!mul_add(1220703125u, 0)) return false; // 5^13
        std::uint32_t rest = 1;
        while (n-- > 0) rest *= 5;
        return mul_add(rest, 0);
    }
    // this -= 1 for this >= 1.
    void decrement() noexcept {
        unsigned i = 0;
        for (; limbs_[i] == 0; ++i) limbs_[i] = radix - 1;
        --limbs_[i];
        while (count_ > 1 && limbs_[count_ - 1] == 0) --count_;
    }
    // The digits, most significant first, without leading zeros; returns their count.
    unsigned write(char *out) const noexcept {
        unsigned len = 0;
        for (std::uint32_t top = limbs_[count_ - 1]; top != 0; top /= 10) ++len;
        len += (count_ - 1) * 9;
        char *p = out + len;
        for (unsigned i = 0; i < count_; ++i) {
            std::uint32_t v = limbs_[i];
            for (int k = 0; k < 9 && p != out; ++k, v /= 10) *--p = static_cast<char>('0' + v % 10);
        }
        return len;
    }

  private:
    std::uint32_t limbs_[capacity] = {};
    unsigned count_                = 1;
};

// 1 when |x| lies above B, 0 on it, -1 below; undecided when the boundary does not fit.
int compare_with_boundary(const number_text &t, std::int64_t width,
                          std::uint32_t frac_bits) noexcept {
    const std::int64_t p = width + frac_bits + 64;
    const std::int64_t l = t.negative ? width + 1 : width;
    decimal_limbs b{1};
    // N, then M, then M * 5^s.
    if (!b.mul_pow2(static_cast<std::uint64_t>(width))) return undecided;
    if (t.negative) {
        if (!b.mul_add(1, 1)) return undecided;
    } else {
        b.decrement();
    }
    if (!b.mul_pow2(static_cast<std::uint64_t>(p - l + 1))) return undecided;
    if (t.negative) {
        if (!b.mul_add(1, 1)) return undecided;
    } else {
        b.decrement();
    }
    const std::int64_t s = p - l + frac_bits + 2;
    if (!b.mul_pow5(static_cast<std::uint64_t>(s))) return undecided;
    char digits[decimal_limbs::capacity * 9];
    const unsigned b_len = b.write(digits);

    // Leading decimal exponents first, then the digits; missing ones count as zeros.
    const std::int64_t x_lead = t.scale + static_cast<std::int64_t>(t.sig_count) - 1;
    const std::int64_t b_lead = static_cast<std::int64_t>(b_len) - 1 - s;
    if (x_lead != b_lead) return x_lead < b_lead ? -1 : 1;
    const char *x = t.sig_begin;
    for (std::uint64_t i = 0; i < t.sig_count || i < b_len; ++i) {
        char dx = '0';
        if (i < t.sig_count) {
            if (*x == '.') ++x;
            dx = *x++;
        }
        const char db = i < b_len ? digits[i] : '0';
        if (dx != db) return dx < db ? -1 : 1;
    }
    return 0;
}

} // namespace

bool str_fits_fix_reference(const char *text, std::int32_t base, std::int32_t width,
                            std::uint32_t frac_bits) noexcept {
    if (!text) return true;
    const std::int64_t sum = std::int64_t{width} + frac_bits;
    if (sum == -64) return true;
    const std::int64_t precision = sum + 64 > max_prec || sum + 64 <= 0 ? max_prec : sum + 64;
    word buf[max_prec / word_bits];
    wxl_float scratch{};
    scratch.precision  = static_cast<std::uint32_t>(precision);
    scratch.sign       = 1;
    scratch.exponent   = exp_zero;
    scratch.words      = buf;
    scratch.word_count = words_for_bits(static_cast<std::uint64_t>(precision));
    if (!wxl_float_from_str(&scratch, text, base)) return true; // not a number, or memory
    // A finite text beyond every float (1e9865) is out of range, not a special value.
    if (scratch.exponent == exp_inf) return names_infinity(text);
    return to_fix(&scratch, width, frac_bits, nullptr, 0); // zero and NaN are in range
}

int str_fits_fix_shortcut(const char *text, std::int32_t base, std::int32_t width,
                          std::uint32_t frac_bits) noexcept {
    if (!text) return 1;
    const std::int64_t sum = std::int64_t{width} + frac_bits;
    if (sum == -64) return 1;
    if (base != 10 || width < 1 || sum + 64 > max_prec) return -1;
    switch (decide_decimal(text, width, frac_bits)) {
    case verdict::fits:
        return 1;
    case verdict::exceeds:
        return 0;
    case verdict::unknown:
        break;
    }
    return -1;
}

bool str_fits_fix(const char *text, std::int32_t base, std::int32_t width,
                  std::uint32_t frac_bits) noexcept {
    const int shortcut = str_fits_fix_shortcut(text, base, width, frac_bits);
    if (shortcut >= 0) return shortcut == 1;
    if (base == 10 && width >= 2 && width <= boundary_max_width &&
        frac_bits <= boundary_max_fraction) {
        const number_text t = scan_number(text, 10);
        if (t.kind == number_text::finite) {
            const int c = compare_with_boundary(t, width, frac_bits);
            if (c != undecided) return t.negative ? c <= 0 : c < 0;
        }
    }
    return str_fits_fix_reference(text, base, width, frac_bits);
}

} // namespace wxl::bigfloat
