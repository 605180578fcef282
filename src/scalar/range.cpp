#include "scalar/range.hpp"

#include <cstring>

#include "core/alloc.hpp"
#include "scalar/decimal.hpp"
#include "scalar/digits.hpp"

namespace wxl::scalar {

namespace {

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

// Decides magnitude <= 2^bits - 1 (plus one when negative) on decimal strings.
bool wide_fits(const char *digits, std::uint32_t base, std::uint32_t bits, bool negative) noexcept {
    core::owned<char> converted;
    const char *dec = digits;
    if (base != 10) {
        converted.reset(core::mem_alloc_array<char>(decimal_buffer_size));
        if (!converted || digits_to_decimal(digits, base, converted.get()) < 0) return false;
        dec = converted.get();
    }
    while (dec[0] == '0' && dec[1] != '\0') ++dec;
    const std::size_t len = std::strlen(dec);
    const auto dec_digits = static_cast<std::size_t>(bits * 0.3010299956639812) + 1;
    if (len > dec_digits + 1) return false;
    if (len + 1 < dec_digits) return true;

    core::owned<char> limit(core::mem_alloc_array<char>(decimal_buffer_size + 1));
    if (!limit || decimal_pow2_minus_one(bits, limit.get()) < 0) return false;
    if (negative) decimal_increment(limit.get()); // 2^bits; the buffer has the extra byte
    return decimal_compare(dec, limit.get()) <= 0;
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
