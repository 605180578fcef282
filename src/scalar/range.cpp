// Range checks of integers written in a base. Up to 64 bits one accumulator decides; wider
// values are worked out in limbs on the stack, so that no width needs the heap (the reader
// and the writer check values of up to 32768 bits while promising not to allocate).
#include "scalar/range.hpp"

#include <bit>
#include <cstddef>
#include <cstring>

#include "scalar/digits.hpp"

namespace wxl::scalar {

namespace {

// The wide checks keep a decimal bound (WXL_DECIMAL_MAX_DIGITS): a value or a limit of more
// than 9999 decimal digits does not fit. 2^n - 1 has at most 9999 digits for n up to
// floor(9999 * log2(10)) = 33215, and every value below 10^9999 is below 2^33216.
constexpr std::size_t max_digits       = 9999;
constexpr std::uint32_t max_limit_bits = 33215;

// One scratch array of 32-bit limbs serves both number forms: base 2^32 for a value read
// from its digits (below 2^33216: 1038 limbs) and base 10^9 for a limit written in decimal
// (9999 digits: 1111 limbs). About 4.4 KiB of stack.
constexpr std::uint64_t binary_radix  = std::uint64_t{1} << 32;
constexpr std::uint64_t decimal_radix = 1000000000u;
constexpr std::size_t binary_limbs    = (max_limit_bits + 1) / 32;
constexpr std::size_t decimal_limbs   = (max_digits + 8) / 9;
constexpr std::size_t scratch_limbs   = binary_limbs > decimal_limbs ? binary_limbs : decimal_limbs;
static_assert(binary_limbs * 32 == max_limit_bits + 1);

// A natural number in limbs of Radix, least significant first; count >= 1 and the top limb
// is not 0 unless the number is.
template <std::uint64_t Radix> struct limb_number {
    std::uint32_t *limbs;
    std::size_t cap;
    std::size_t count = 1;

    // this = this * mul + add for mul <= 2^32 and add < 2^32; false when it outgrows cap.
    // A limb times mul plus a carry stays below 2^64 in both radixes.
    bool mul_add(std::uint64_t mul, std::uint64_t add) noexcept {
        std::uint64_t carry = add;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t v = limbs[i] * mul + carry;
            limbs[i]              = static_cast<std::uint32_t>(v % Radix);
            carry                 = v / Radix;
        }
        while (carry != 0) {
            if (count == cap) return false;
            limbs[count++] = static_cast<std::uint32_t>(carry % Radix);
            carry /= Radix;
        }
        return true;
    }
};

using binary_number  = limb_number<binary_radix>;
using decimal_number = limb_number<decimal_radix>;

std::size_t decimal_width(std::uint32_t v) noexcept {
    std::size_t n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
}

// Accumulates the digits of text in base into out, failing on a non-digit or on overflow
// past 2^64 - 1. An empty text is 0.
bool accumulate_u64(const unsigned char *p, std::uint32_t base, std::uint64_t &out) noexcept {
    std::uint64_t value = 0;
    for (; *p; ++p) {
        std::uint32_t digit = char_to_digit(*p, base);
        if (digit >= base) return false;
        if (value > (UINT64_MAX - digit) / base) return false;
        value = value * base + digit;
    }
    out = value;
    return true;
}

// Reads the digits of base into n; false for a character that is not a digit of the base or
// a value of 2^33216 or more (more than 9999 decimal digits). No digits read as 0.
bool read_digits(const unsigned char *p, std::uint32_t base, binary_number &n) noexcept {
    n.limbs[0] = 0;
    n.count    = 1;
    while (*p) {
        // Fold as many digits as keep the multiplier within 2^32 into one pass.
        std::uint64_t mul = 1, add = 0;
        while (*p && mul * base <= binary_radix) {
            const std::uint32_t v = char_to_digit(*p, base);
            if (v >= base) return false;
            mul *= base;
            add = add * base + v;
            ++p;
            if (base < 2) break; // bases 0 and 1 never grow the multiplier
        }
        if (!n.mul_add(mul, add)) return false;
    }
    return true;
}

// Decimal digits of n (1 for 0); divides n down to its top decimal limb on the way.
std::size_t decimal_digits(binary_number &n) noexcept {
    std::size_t groups = 0;
    while (n.count > 1 || n.limbs[0] >= decimal_radix) {
        std::uint64_t rem = 0;
        for (std::size_t i = n.count; i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | n.limbs[i];
            n.limbs[i]              = static_cast<std::uint32_t>(cur / decimal_radix);
            rem                     = cur % decimal_radix;
        }
        while (n.count > 1 && n.limbs[n.count - 1] == 0) --n.count;
        ++groups;
    }
    return groups * 9 + decimal_width(n.limbs[0]);
}

// Writes 2^bits - 1, or 2^bits when plus_one, into n (bits <= max_limit_bits, so it fits).
bool decimal_pow2(std::uint32_t bits, bool plus_one, decimal_number &n) noexcept {
    n.limbs[0] = 1;
    n.count    = 1;
    for (std::uint32_t left = bits; left != 0;) {
        const std::uint32_t step = left < 29 ? left : 29;
        if (!n.mul_add(std::uint64_t{1} << step, 0)) return false;
        left -= step;
    }
    // 2^bits (bits >= 1) is no multiple of 10^9: its lowest limb is not 0 and no borrow runs.
    if (!plus_one) n.limbs[0] -= 1;
    return true;
}

// Compares a decimal text of len bytes without leading zeros with n, as equal-length texts
// compare: by length, then byte by byte (a byte that is no digit compares by its value).
int compare_text(const char *dec, std::size_t len, const decimal_number &n) noexcept {
    const std::size_t top_width = decimal_width(n.limbs[n.count - 1]);
    const std::size_t n_len     = (n.count - 1) * 9 + top_width;
    if (len != n_len) return len < n_len ? -1 : 1;
    const auto *p = reinterpret_cast<const unsigned char *>(dec);
    for (std::size_t i = n.count; i-- > 0;) {
        const std::size_t width = i == n.count - 1 ? top_width : 9;
        unsigned char digits[9];
        std::uint32_t v = n.limbs[i];
        for (std::size_t k = width; k-- > 0; v /= 10)
            digits[k] = static_cast<unsigned char>('0' + v % 10);
        for (std::size_t k = 0; k < width; ++k, ++p)
            if (*p != digits[k]) return *p < digits[k] ? -1 : 1;
    }
    return 0;
}

// Decides magnitude <= 2^bits - 1 (2^bits when negative) for bits >= 64. Decimal digits are
// compared as text, unchecked; other bases are read into binary limbs.
bool wide_fits(const char *digits, std::uint32_t base, std::uint32_t bits, bool negative) noexcept {
    std::uint32_t scratch[scratch_limbs];
    const auto dec_digits = static_cast<std::size_t>(bits * 0.3010299956639812) + 1;
    if (base == 10) {
        const char *dec = digits;
        while (dec[0] == '0' && dec[1] != '\0') ++dec;
        const std::size_t len = std::strlen(dec);
        if (len > dec_digits + 1) return false;
        if (len + 1 < dec_digits) return true;
        if (bits > max_limit_bits) return false; // the limit has more than 9999 digits
        decimal_number limit{scratch, decimal_limbs};
        return decimal_pow2(bits, negative, limit) && compare_text(dec, len, limit) <= 0;
    }
    binary_number value{scratch, binary_limbs};
    if (!read_digits(reinterpret_cast<const unsigned char *>(digits), base, value)) return false;
    if (bits <= max_limit_bits) {
        const std::uint32_t top = value.limbs[value.count - 1];
        const std::uint64_t len =
            (value.count - 1) * 32 + static_cast<unsigned>(std::bit_width(top));
        if (len <= bits) return true;
        if (!negative || len != std::uint64_t{bits} + 1 || !std::has_single_bit(top)) return false;
        for (std::size_t i = 0; i + 1 < value.count; ++i)
            if (value.limbs[i] != 0) return false;
        return true; // exactly 2^bits
    }
    // The limit has more than 9999 digits: a value fits when its length alone settles it.
    const std::size_t len = decimal_digits(value);
    return len <= max_digits && len + 1 < dec_digits;
}

} // namespace

bool validate_uint_range(const char *text, std::uint32_t width, std::uint32_t base) noexcept {
    if (!text || width == 0) return true;
    if (is_special_number(text)) return true;
    const bool special_alphabet = base == 64 || base == 85;
    const auto *p               = reinterpret_cast<const unsigned char *>(text);
    if (!special_alphabet) {
        if (*p == '-') return false;
        if (*p == '+') ++p;
    }
    if (width <= 64) {
        std::uint64_t value;
        if (!accumulate_u64(p, base, value)) return false;
        return width == 64 || value <= (std::uint64_t{1} << width) - 1;
    }
    return wide_fits(reinterpret_cast<const char *>(p), base, width, false);
}

bool validate_sint_range(const char *text, std::uint32_t width, std::uint32_t base) noexcept {
    if (!text || width == 0) return true;
    if (is_special_number(text)) return true;
    const auto *p       = reinterpret_cast<const unsigned char *>(text);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (width <= 64) {
        std::uint64_t magnitude;
        if (!accumulate_u64(p, base, magnitude)) return false;
        const std::uint32_t bits  = width < 64 ? width - 1 : 63;
        const std::uint64_t limit = (std::uint64_t{1} << bits) - (negative ? 0 : 1);
        return magnitude <= limit;
    }
    return wide_fits(reinterpret_cast<const char *>(p), base, width - 1, negative);
}

} // namespace wxl::scalar
