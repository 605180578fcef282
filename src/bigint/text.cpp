// Big integers as text in bases 2 to 62, 64 and 85.
//
// Power-of-two bases move bits directly. The other bases work with the largest power of the
// base that fits a 64-bit word ("big base", 10^19 for base 10), so that one pass over the
// value handles a whole chunk of digits. Parsing multiplies by the big base chunk by chunk;
// formatting splits the value by powers big base^(2^i) with long division (divide and
// conquer, as in D. E. Knuth, TAOCP vol. 2, 4.4, answer to exercise 14) down to values of a
// few words, which are divided by the big base repeatedly. Both give exactly the text of the
// digit-by-digit method.
#include <array>
#include <cstring>

#include "bigint/bigint.hpp"
#include "bigint/words.hpp"
#include "core/alloc.hpp"
#include "scalar/digits.hpp"

namespace wxl::bigint {

namespace {

using wide::word;

inline constexpr std::size_t max_words = max_limbs / 2;

struct radix_info {
    unsigned chunk_digits; // digits of the big base
    word big_base;         // base^chunk_digits, the largest power below 2^64
    unsigned bits;         // log2(base) for powers of two, else 0
};

constexpr std::array<radix_info, 86> make_radix_table() {
    std::array<radix_info, 86> t{};
    for (unsigned b = 2; b < t.size(); ++b) {
        word p     = 1;
        unsigned k = 0;
        while (p <= ~word{0} / b) {
            p *= b;
            ++k;
        }
        unsigned bits = 0;
        if ((b & (b - 1)) == 0)
            while ((1u << bits) < b) ++bits;
        t[b] = {k, p, bits};
    }
    return t;
}
inline constexpr auto radix_table = make_radix_table();
static_assert(radix_table[10].chunk_digits == 19 &&
              radix_table[10].big_base == 10000000000000000000u);
static_assert(radix_table[85].chunk_digits == 9 && radix_table[64].bits == 6);
static_assert(radix_table[2].chunk_digits == 63 && radix_table[62].bits == 0);

constexpr char ordinary_digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<char, 85> make_base85_digits() {
    std::array<char, 85> t{};
    for (unsigned d = 0; d < t.size(); ++d) t[d] = static_cast<char>('!' + d);
    return t;
}
inline constexpr auto base85_digits = make_base85_digits();

const char *alphabet(std::uint32_t base) noexcept {
    if (base == 64) return base64_digits;
    if (base == 85) return base85_digits.data();
    return ordinary_digits;
}

// ---- parsing ------------------------------------------------------------------------------

// Digits of a power-of-two base, text [p, end) already checked. Returns the word count or
// max_words + 1 when the value is too wide.
std::size_t parse_bits(word *w, const unsigned char *p, const unsigned char *end,
                       std::uint32_t base, unsigned bits) noexcept {
    while (p < end && scalar::char_to_digit(*p, base) == 0) ++p; // leading zeros
    if (p == end) return 0;
    const std::uint32_t first = scalar::char_to_digit(*p, base);
    const std::uint64_t total =
        std::uint64_t(end - p - 1) * bits + (32 - static_cast<unsigned>(__builtin_clz(first)));
    if (total > max_bits) return max_words + 1;
    const std::size_t n = (total + 63) / 64;
    std::memset(w, 0, n * sizeof(word));
    std::uint64_t pos = 0;
    for (const unsigned char *q = end; q-- > p; pos += bits) {
        const word d       = scalar::char_to_digit(*q, base);
        const unsigned off = pos % 64;
        w[pos / 64] |= d << off;
        if (off + bits > 64) w[pos / 64 + 1] |= d >> (64 - off);
    }
    return n;
}

// Appends a chunk: w = w * m + chunk. False when the value outgrows max_words.
bool push_chunk(word *w, std::size_t &n, word m, word chunk) noexcept {
    const word carry = wide::mul_1c(w, w, n, m, chunk);
    if (carry != 0) {
        if (n == max_words) return false;
        w[n++] = carry;
    }
    return true;
}

// ---- formatting ---------------------------------------------------------------------------

// Writes the `count` low digits of chunk right to left ending at p; returns the new start.
template <std::uint32_t Base>
char *put_digits_fixed(char *p, word chunk, unsigned count, const char *digits) noexcept {
    while (count-- > 0) {
        *--p = digits[chunk % Base];
        chunk /= Base;
    }
    return p;
}

char *put_digits(char *p, word chunk, unsigned count, std::uint32_t base,
                 const char *digits) noexcept {
    if (base == 10) return put_digits_fixed<10>(p, chunk, count, digits);
    while (count-- > 0) {
        *--p = digits[chunk % base];
        chunk /= base;
    }
    return p;
}

unsigned digits_of(word chunk, std::uint32_t base) noexcept {
    unsigned n = 0;
    for (; chunk != 0; chunk /= base) ++n;
    return n;
}

// Below this many words a value is converted by repeated division by the big base.
inline constexpr std::size_t basecase_words = 24;
// Powers big base^(2^i): at most 2^9 words are ever needed (value of 512 words).
inline constexpr unsigned max_powers = 10;

struct power {
    const word *norm; // big base^(2^i) shifted so that its top bit is set
    std::size_t size; // words
    unsigned shift;   // the shift applied
};

struct formatter {
    std::uint32_t base;
    const char *digits;
    unsigned chunk_digits;
    wide::reciprocal big_base;
    power powers[max_powers];
    unsigned power_count;

    // Writes the digits of x (n words, destroyed) right to left ending at end: exactly pad
    // digits with leading zeros when pad > 0, else without leading zeros. Returns the start.
    // `arena` is scratch of at least 2n + 2 words per recursion level.
    char *convert(word *x, std::size_t n, char *end, std::size_t pad, word *arena) const noexcept {
        n = wide::normalized_size(x, n);
        if (n <= basecase_words) return basecase(x, n, end, pad);
        unsigned i = 0;
        while (i + 1 < power_count && 2 * powers[i + 1].size - 1 <= n) ++i;
        const power &pw     = powers[i];
        const std::size_t m = pw.size, nq = n - m + 1;
        word *u = arena, *q = arena + n + 1;
        if (pw.shift != 0) {
            u[n] = wide::lshift(u, x, n, pw.shift);
        } else {
            std::memcpy(u, x, n * sizeof(word));
            u[n] = 0;
        }
        wide::divrem_norm(q, u, n, pw.norm, m);
        if (pw.shift != 0) wide::rshift(u, u, m, pw.shift);
        const std::size_t low_digits = std::size_t{chunk_digits} << i;
        char *mid                    = convert(u, m, end, low_digits, q + nq);
        return convert(q, nq, mid, pad > 0 ? pad - low_digits : 0, q + nq);
    }

    char *basecase(word *x, std::size_t n, char *end, std::size_t pad) const noexcept {
        char *p = end;
        while (n > 0) {
            const word chunk     = wide::divrem_1_preinv(x, x, n, big_base);
            n                    = wide::normalized_size(x, n);
            const unsigned count = (n == 0 && pad == 0) ? digits_of(chunk, base) : chunk_digits;
            p                    = put_digits(p, chunk, count, base, digits);
        }
        while (static_cast<std::size_t>(end - p) < pad) *--p = digits[0];
        return p;
    }
};

std::int32_t finish(char *buf, std::uint64_t size, bool negative, const char *digits,
                    std::size_t len) noexcept {
    const std::uint64_t need = len + (negative ? 1 : 0) + 1;
    if (size < need) return -1;
    char *p = buf;
    if (negative) *p++ = '-';
    std::memmove(p, digits, len);
    p[len] = '\0';
    return static_cast<std::int32_t>(need - 1);
}

std::int32_t to_str_bits(const wxl_int &v, std::uint32_t n32, char *buf, std::uint64_t size,
                         std::uint32_t base, unsigned bits) noexcept {
    const std::uint32_t len  = (bitlen(v) + bits - 1) / bits;
    const bool negative      = v.negative;
    const std::uint64_t need = std::uint64_t{len} + (negative ? 1 : 0) + 1;
    if (size < need) return -1;
    const char *digits       = alphabet(base);
    char *p                  = buf + (negative ? 1 : 0) + len;
    *p                       = '\0';
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t i = 0, pos = 0; i < len; ++i, pos += bits) {
        const std::uint32_t limb = pos / 32, off = pos % 32;
        std::uint32_t d = v.limbs[limb] >> off;
        if (off + bits > 32 && limb + 1 < n32) d |= v.limbs[limb + 1] << (32 - off);
        *--p = digits[d & mask];
    }
    if (negative) buf[0] = '-';
    return static_cast<std::int32_t>(need - 1);
}

} // namespace

bool is_text_base(std::uint32_t base) noexcept {
    return (base >= 2 && base <= 62) || base == 64 || base == 85;
}

bool from_str(wxl_int &v, const char *text, std::uint32_t base) noexcept {
    if (!text || !is_text_base(base)) return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    bool negative = false;
    if (base <= 62 && (*p == '+' || *p == '-')) { // bases 64 and 85 take these as digits
        negative = *p == '-';
        ++p;
    }
    if (*p == '\0') return false;
    set_zero(v);

    word w[max_words + 1];
    std::size_t n         = 0;
    const radix_info &rdx = radix_table[base];
    if (rdx.bits != 0) {
        const unsigned char *end = p;
        for (; *end; ++end)
            if (scalar::char_to_digit(*end, base) >= base) return false;
        n = parse_bits(w, p, end, base, rdx.bits);
        if (n > max_words) return false;
    } else {
        word chunk = 0, scale = 1;
        for (; *p; ++p) {
            const std::uint32_t d = scalar::char_to_digit(*p, base);
            if (d >= base) return false;
            chunk = chunk * base + d;
            scale *= base;
            if (scale == rdx.big_base) {
                if (!push_chunk(w, n, scale, chunk)) return false;
                chunk = 0;
                scale = 1;
            }
        }
        if (scale != 1 && !push_chunk(w, n, scale, chunk)) return false;
        n = wide::normalized_size(w, n);
    }

    std::uint32_t count = static_cast<std::uint32_t>(2 * n);
    if (count > 0 && (w[n - 1] >> 32) == 0) --count;
    if (!reserve(v, count)) return false;
    wide::unpack(v.limbs, w, count);
    v.count    = count;
    v.negative = negative && count > 0;
    return true;
}

std::uint64_t str_bufsize(std::uint32_t bits, std::uint32_t base) noexcept {
    if (bits == 0 || base < 2) return 4;
    std::uint32_t k = 1;
    while (k < 6 && (2u << k) <= base) ++k;
    return std::uint64_t{bits / k + (bits % k != 0 ? 1u : 0u)} + 2;
}

std::int32_t to_str(const wxl_int &v, char *buf, std::uint64_t size, std::uint32_t base) noexcept {
    if (!buf || size <= 1 || !is_text_base(base)) return -1;
    const std::uint32_t n32 = effective_count(v);
    if (n32 == 0) { // zero never carries a sign
        buf[0] = alphabet(base)[0];
        buf[1] = '\0';
        return 1;
    }
    if ((base == 64 || base == 85) && v.negative) return -1; // these bases have no sign
    const radix_info &rdx = radix_table[base];
    if (rdx.bits != 0) return to_str_bits(v, n32, buf, size, base, rdx.bits);

    // Scratch: the value, the powers twice (as computed and normalised), the recursion
    // arena and the digits.
    const std::size_t nw     = (n32 + 1) / 2;
    std::uint32_t log2_floor = 1;
    while ((2u << log2_floor) <= base) ++log2_floor;
    const std::size_t max_digits  = bitlen(v) / log2_floor + 2;
    const std::size_t power_words = 2 * nw + 2 * max_powers;
    const std::size_t arena_words = 8 * nw + 512; // 7n + O(depth) suffices, see convert
    const std::size_t total_words =
        nw + 2 * power_words + arena_words + (max_digits + sizeof(word)) / sizeof(word);
    core::owned<word> scratch(core::mem_alloc_array<word>(total_words));
    if (!scratch) return -1;
    word *x = scratch.get(), *raw = x + nw, *normed = raw + power_words;
    word *arena = normed + power_words;
    char *text  = reinterpret_cast<char *>(arena + arena_words);
    wide::pack(x, v.limbs, n32);

    formatter f{};
    f.base         = base;
    f.digits       = alphabet(base);
    f.chunk_digits = rdx.chunk_digits;
    f.big_base     = wide::make_reciprocal(rdx.big_base);
    // powers[i] = big base^(2^i), as long as it can split a value of nw words in halves.
    raw[0]                = rdx.big_base;
    const word *prev      = raw;
    std::size_t prev_size = 1;
    word *next_raw = raw + 1, *next_norm = normed;
    for (unsigned i = 0; i < max_powers; ++i) {
        if (i > 0) {
            if (2 * (2 * prev_size - 1) - 1 > nw) break; // cannot be used: skip the square
            wide::mul(next_raw, prev, prev_size, prev, prev_size);
            const std::size_t size = wide::normalized_size(next_raw, 2 * prev_size);
            if (2 * size - 1 > nw) break;
            prev      = next_raw;
            prev_size = size;
            next_raw += size;
        }
        power &pw = f.powers[i];
        pw.size   = prev_size;
        pw.shift  = static_cast<unsigned>(__builtin_clzll(prev[prev_size - 1]));
        if (pw.shift != 0) {
            wide::lshift(next_norm, prev, prev_size, pw.shift);
        } else {
            std::memcpy(next_norm, prev, prev_size * sizeof(word));
        }
        pw.norm = next_norm;
        next_norm += prev_size;
        f.power_count = i + 1;
    }

    char *end   = text + max_digits;
    char *start = f.convert(x, nw, end, 0, arena);
    return finish(buf, size, v.negative, start, static_cast<std::size_t>(end - start));
}

} // namespace wxl::bigint
