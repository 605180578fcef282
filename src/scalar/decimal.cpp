#include "scalar/decimal.hpp"

#include <cstring>

#include "core/alloc.hpp"
#include "scalar/digits.hpp"

namespace wxl::scalar {

namespace {

// Numbers are held in limbs of nine decimal digits, least significant first: a 2^n or a
// base conversion then costs one multiplication per limb for up to 29 bits or a whole group
// of digits at a time, instead of one pass per bit or digit over single decimal digits.
constexpr std::uint32_t limb_base = 1000000000u;
constexpr int limb_digits         = 9;
constexpr std::size_t max_digits  = decimal_buffer_size - 1;      // 9999
constexpr std::size_t max_limbs   = max_digits / limb_digits + 2; // room for 10000+

struct limb_number {
    std::uint32_t *limbs = nullptr;
    std::size_t count    = 1;

    // limbs = limbs * mul + add; false when the result outgrows max_limbs.
    bool mul_add(std::uint64_t mul, std::uint64_t add) noexcept {
        std::uint64_t carry = add;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t v = limbs[i] * mul + carry;
            limbs[i]        = static_cast<std::uint32_t>(v % limb_base);
            carry           = v / limb_base;
        }
        while (carry != 0) {
            if (count == max_limbs) return false;
            limbs[count++] = static_cast<std::uint32_t>(carry % limb_base);
            carry /= limb_base;
        }
        return true;
    }

    std::size_t digit_count() const noexcept {
        std::size_t n = (count - 1) * limb_digits;
        for (std::uint32_t top = limbs[count - 1]; top != 0; top /= 10) ++n;
        return n == 0 ? 1 : n;
    }

    // Writes the digits most significant first with a NUL; returns the digit count, or -1
    // when there are more than max_digits.
    int write(char *out) const noexcept {
        std::size_t len = digit_count();
        if (len > max_digits) return -1;
        char *p = out + len;
        *p      = '\0';
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t v = limbs[i];
            for (int k = 0; k < limb_digits && p != out; ++k) {
                *--p = static_cast<char>('0' + v % 10);
                v /= 10;
            }
        }
        return static_cast<int>(len);
    }
};

} // namespace

int decimal_pow2_minus_one(std::uint32_t n, char *out) noexcept {
    core::owned<std::uint32_t> scratch(core::mem_alloc_array<std::uint32_t>(max_limbs));
    if (!scratch) return -1;
    limb_number num{scratch.get(), 1};
    num.limbs[0] = 1;
    for (std::uint32_t left = n; left != 0;) {
        std::uint32_t step = left < 29 ? left : 29;
        if (!num.mul_add(std::uint64_t{1} << step, 0)) return -1;
        left -= step;
    }
    // 2^n is never a multiple of 10, so its lowest limb is not 0 and no borrow runs on.
    num.limbs[0] -= 1;
    while (num.count > 1 && num.limbs[num.count - 1] == 0) --num.count;
    return num.write(out);
}

int digits_to_decimal(const char *text, std::uint32_t base, char *out) noexcept {
    core::owned<std::uint32_t> scratch(core::mem_alloc_array<std::uint32_t>(max_limbs));
    if (!scratch) return -1;
    limb_number num{scratch.get(), 1};
    num.limbs[0]  = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        // Fold as many digits as keep the multiplier within 32 bits into one pass.
        std::uint64_t mul = 1, add = 0;
        while (*p && mul * base <= (std::uint64_t{1} << 32)) {
            std::uint32_t v = char_to_digit(*p, base);
            if (v >= base) return -1;
            mul *= base;
            add = add * base + v;
            ++p;
            if (base < 2) break; // bases 0 and 1 never grow the multiplier
        }
        if (!num.mul_add(mul, add)) return -1;
    }
    return num.write(out);
}

int decimal_compare(const char *a, const char *b) noexcept {
    while (a[0] == '0' && a[1] != '\0') ++a;
    while (b[0] == '0' && b[1] != '\0') ++b;
    std::size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return la < lb ? -1 : 1;
    int c = std::memcmp(a, b, la);
    return (c > 0) - (c < 0);
}

void decimal_increment(char *s) noexcept {
    std::size_t len = std::strlen(s);
    for (std::size_t i = len; i-- > 0;) {
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    std::memmove(s + 1, s, len + 1);
    s[0] = '1';
}

} // namespace wxl::scalar
