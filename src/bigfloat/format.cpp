// Float text: exact hexadecimal output and shortest round-trip decimal output.
//
// Decimal output takes the D = ceil(p * 0.302) + 4 leading digits of |v| exactly (one big
// multiplication by 5^h and a shift, or a shift and a division), then searches the length:
// the shortest prefix T, or T plus one unit in its last digit, that reads back to the same
// float at its own precision. At that length the candidate nearer to the digits is
// preferred, the tie going to the even last digit.
#include <cstring>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

namespace {

constexpr std::uint64_t pow10_19 = 10000000000000000000u;
constexpr std::uint64_t pow5_27  = 7450580596923828125u;

// Writes text into buf with bounds checks; ok turns false when it does not fit.
struct text_out {
    char *buf;
    std::uint64_t size;
    std::uint64_t len = 0;
    bool ok           = true;

    void put(char c) noexcept {
        if (len + 1 >= size) {
            ok = false;
            return;
        }
        buf[len++] = c;
    }
    void put(const char *s, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
    }
    void put_unsigned(std::uint64_t v) noexcept {
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) put(tmp[--n]);
    }
    std::int32_t finish() noexcept {
        if (!ok || len > INT32_MAX) return -1;
        buf[len] = '\0';
        return static_cast<std::int32_t>(len);
    }
};

std::int32_t special_text(const wxl_float &f, char *buf, std::uint64_t size) noexcept {
    const char *text      = f.exponent == exp_nan   ? "nan"
                            : f.exponent == exp_inf ? (f.sign < 0 ? "ninf" : "inf")
                                                    : (f.sign < 0 ? "-0.0" : "0.0");
    const std::size_t len = std::strlen(text);
    if (size < len + 1) return -1;
    std::memcpy(buf, text, len + 1);
    return static_cast<std::int32_t>(len);
}

std::int32_t hex_text(const wxl_float &f, char *buf, std::uint64_t size) noexcept {
    static constexpr char alphabet[] = "0123456789abcdef";
    const std::int64_t p             = f.precision;
    const std::uint32_t mw           = mantissa_words(f);
    // Fraction digit k holds mantissa bits p-2-4k .. p-5-4k; bits below 0 count as 0.
    std::int64_t n = (p + 2) / 4;
    auto digit     = [&](std::int64_t k) {
        unsigned d = 0;
        for (int i = 0; i < 4; ++i) {
            const std::int64_t bit = p - 2 - 4 * k - i;
            d = (d << 1) | (bit >= 0 ? word_bit(f.words, mw, static_cast<std::uint64_t>(bit)) : 0u);
        }
        return d;
    };
    while (n > 0 && digit(n - 1) == 0) --n;
    text_out out{buf, size};
    if (f.sign < 0) out.put('-');
    out.put('1');
    if (n > 0) out.put('.');
    for (std::int64_t k = 0; k < n; ++k) out.put(alphabet[digit(k)]);
    out.put('p');
    if (f.exponent <= 0) {
        out.put('-');
        out.put_unsigned(1 - static_cast<std::uint64_t>(f.exponent));
    } else {
        out.put('+');
        out.put_unsigned(static_cast<std::uint64_t>(f.exponent) - 1);
    }
    return out.finish();
}

// ---- exact leading digits ----------------------------------------------------------------

// A big integer over scratch words.
struct big {
    scratch_words buf;
    std::size_t n = 0;
    word *data() noexcept { return buf.data(); }
    void trim() noexcept {
        while (n > 0 && data()[n - 1] == 0) --n;
    }
};

// floor(|v| * 10^h) for v = M * 2^(e - p), into s. false on memory exhaustion.
bool scaled_digits(const wxl_float &f, std::int64_t h, big &s) noexcept {
    const std::uint32_t mw = mantissa_words(f);
    const std::int64_t c   = f.exponent - static_cast<std::int64_t>(f.precision) + h;
    const std::int64_t h5  = h > 0 ? h : -h;
    // room: p bits, times 5^|h| (< 2.33 bits per step), shifted left by c when positive
    const std::uint64_t bits =
        f.precision + static_cast<std::uint64_t>(h5) * 233 / 100 + (c > 0 ? c : 0) + 64;
    if (!s.buf.reset(words_for_bits(bits) + 2)) return false;
    word *d = s.data();
    if (h >= 0) {
        std::memcpy(d, f.words, mw * sizeof(word));
        s.n = mw;
        for (std::int64_t left = h; left > 0; left -= 27) {
            word m = pow5_27;
            if (left < 27) {
                m = 1;
                for (std::int64_t i = 0; i < left; ++i) m *= 5;
            }
            const word carry = mul_1(d, d, s.n, m, 0);
            if (carry != 0) d[s.n++] = carry;
        }
    }
    // the shift by c (for h < 0 it comes first, on the mantissa itself)
    const word *src        = h >= 0 ? d : f.words;
    const std::size_t srcn = h >= 0 ? s.n : mw;
    if (c > 0) {
        const std::size_t out_n = srcn + static_cast<std::size_t>(c / 64) + 1;
        if (h >= 0) {
            // shift in place from the top down
            scratch_words tmp;
            if (!tmp.reset(srcn)) return false;
            std::memcpy(tmp.data(), src, srcn * sizeof(word));
            shift_left_into(d, out_n, tmp.data(), srcn, static_cast<std::uint64_t>(c));
        } else {
            shift_left_into(d, out_n, src, srcn, static_cast<std::uint64_t>(c));
        }
        s.n = out_n;
    } else if (c < 0) {
        const std::uint64_t r   = static_cast<std::uint64_t>(-c);
        const std::uint64_t wsh = r / 64;
        const unsigned bsh      = static_cast<unsigned>(r % 64);
        std::size_t out_n       = 0;
        for (std::size_t i = 0; i + wsh < srcn; ++i) { // low to high: safe in place
            const std::size_t j = i + static_cast<std::size_t>(wsh);
            word x              = src[j] >> bsh;
            if (bsh != 0 && j + 1 < srcn) x |= src[j + 1] << (64 - bsh);
            d[i]  = x;
            out_n = i + 1;
        }
        s.n = out_n;
    } else if (h < 0) {
        std::memcpy(d, src, srcn * sizeof(word));
        s.n = srcn;
    }
    s.trim();
    for (std::int64_t left = -h; left > 0; left -= 27) {
        word m = pow5_27;
        if (left < 27) {
            m = 1;
            for (std::int64_t i = 0; i < left; ++i) m *= 5;
        }
        div_1(d, s.n, m);
        s.trim();
    }
    return true;
}

// Decimal digits of s (destroyed), most significant first, into out; returns their count.
std::size_t decimal_digits(big &s, char *out) noexcept {
    // 19 digits per division, produced from the low end
    std::size_t count = 0;
    char *end         = out;
    s.trim();
    while (s.n > 0) {
        word chunk = div_1(s.data(), s.n, pow10_19);
        s.trim();
        const int width = s.n > 0 ? 19 : 0;
        int produced    = 0;
        while (chunk != 0 || produced < width) {
            *end++ = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
            ++produced;
        }
        count += static_cast<std::size_t>(produced);
    }
    for (std::size_t i = 0; i < count / 2; ++i) {
        const char t       = out[i];
        out[i]             = out[count - 1 - i];
        out[count - 1 - i] = t;
    }
    return count;
}

// ---- round trip ---------------------------------------------------------------------------

struct round_trip {
    const wxl_float &f;
    wxl_float scratch;
    scratch_words words;
    bool failed = false; // memory exhaustion inside a parse

    explicit round_trip(const wxl_float &value) noexcept : f(value), scratch() {}

    bool init() noexcept {
        const std::uint32_t mw = mantissa_words(f);
        if (!words.reset(mw)) return false;
        scratch            = wxl_float{};
        scratch.precision  = f.precision;
        scratch.sign       = 1;
        scratch.exponent   = exp_zero;
        scratch.words      = words.data();
        scratch.word_count = mw;
        return true;
    }

    // Whether digits[0..len) * 10^(x - len + 1) reads back to f.
    bool passes(const char *digits, std::size_t len, std::int64_t x) noexcept {
        while (len > 1 && digits[len - 1] == '0') --len;
        number_text t;
        t.kind          = number_text::finite;
        t.negative      = f.sign < 0;
        t.base          = 10;
        t.sig_begin     = digits;
        t.sig_count     = len;
        t.scale         = x - static_cast<std::int64_t>(len) + 1;
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < len && i < 19; ++i)
            w = w * 10 + static_cast<unsigned>(digits[i] - '0');
        t.w19       = w;
        t.q19       = x - static_cast<std::int64_t>(len < 19 ? len : 19) + 1;
        t.truncated = len > 19;
        if (!from_text(scratch, t)) {
            failed = true;
            return false;
        }
        return scratch.sign == f.sign && scratch.exponent == f.exponent &&
               std::memcmp(scratch.words, f.words, mantissa_words(f) * sizeof(word)) == 0;
    }
};

// T: the first len digits of s; U: T plus one unit in the last place, into u (len + 1
// bytes); returns U's length and sets its exponent (x + 1 when the carry runs out).
std::size_t next_up(const char *s, std::size_t len, std::int64_t x, char *u,
                    std::int64_t &ux) noexcept {
    std::memcpy(u, s, len);
    ux = x;
    for (std::size_t i = len; i-- > 0;) {
        if (u[i] != '9') {
            ++u[i];
            return len;
        }
        u[i] = '0';
    }
    u[0] = '1';
    ux   = x + 1;
    return 1;
}

} // namespace

std::int32_t shortest_reference(const wxl_float &f, char *digits, std::int64_t &exp10) noexcept {
    const std::int64_t e  = f.exponent;
    const std::uint64_t p = f.precision;
    const std::int64_t n  = static_cast<std::int64_t>((p * 302 + 999) / 1000);
    const std::int64_t D  = n + 4;
    std::int64_t k        = e > 0 ? (e * 30103 + 69896) / 100000 : -(((1 - e) * 30103) / 100000);
    big s;
    if (!scaled_digits(f, D - 1 - k, s)) return -1;
    // the candidate digits (room for one digit more than D when k is low), then U
    scratch_words text;
    if (!text.reset(words_for_bits(std::uint64_t(2 * D + 48) * 8))) return -1;
    char *cand      = reinterpret_cast<char *>(text.data());
    std::size_t len = decimal_digits(s, cand);
    // k one too high leaves fewer digits (pad with zeros); a k too low (not seen within the
    // exponent limits, but cheap to handle) more, which are cut
    std::int64_t x = k + static_cast<std::int64_t>(len) - D;
    if (len > static_cast<std::size_t>(D)) len = static_cast<std::size_t>(D);
    while (len < static_cast<std::size_t>(D)) cand[len++] = '0';
    std::size_t L = len;
    while (L > 1 && cand[L - 1] == '0') --L;

    round_trip rt(f);
    if (!rt.init()) return -1;
    char *u = cand + D + 24;
    std::int64_t ux;
    auto pass_at = [&](std::size_t m, bool &t_ok, bool &u_ok) {
        t_ok                 = rt.passes(cand, m, x);
        const std::size_t ul = next_up(cand, m, x, u, ux);
        u_ok                 = !rt.failed && rt.passes(u, ul, ux);
    };
    std::size_t lo = 1, hi = L;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        bool t_ok, u_ok;
        pass_at(mid, t_ok, u_ok);
        if (rt.failed) return -1;
        if (t_ok || u_ok)
            hi = mid;
        else
            lo = mid + 1;
    }
    bool t_ok, u_ok;
    pass_at(lo, t_ok, u_ok);
    if (rt.failed) return -1;
    // Prefer U when the digits after position lo exceed half a unit, or are exactly half
    // and T's last digit is odd.
    bool prefer_u = false;
    if (lo < L) {
        const char next    = cand[lo];
        bool nonzero_after = false;
        for (std::size_t i = lo + 1; i < L; ++i) nonzero_after |= cand[i] != '0';
        prefer_u =
            next > '5' || (next == '5' && (nonzero_after || ((cand[lo - 1] - '0') & 1) != 0));
    }
    // The preferred candidate when it reads back, else the other; when neither does (values
    // beyond the parser's range), the preferred one.
    const bool take_u = prefer_u ? (u_ok || !t_ok) : (!t_ok && u_ok);
    std::size_t out_len;
    if (take_u) {
        const std::size_t ul = next_up(cand, lo, x, u, ux);
        std::memcpy(digits, u, ul);
        out_len = ul;
        exp10   = ux;
    } else {
        std::memcpy(digits, cand, lo);
        out_len = lo;
        exp10   = x;
    }
    while (out_len > 1 && digits[out_len - 1] == '0') --out_len;
    return static_cast<std::int32_t>(out_len);
}

namespace {

// Largest |exponent| formatted in base 10: every binary256 value lies within; beyond, the
// exact digits would need integers of more than 200000 bits.
constexpr std::int64_t max_exp10_input = 300000;

// Writes [-]d[.ddd]e(+|-)x into buf; -1 when it does not fit with its NUL.
std::int32_t write_decimal(bool negative, const char *digits, std::int32_t len, std::int64_t x,
                           char *buf, std::uint64_t size) noexcept {
    char exp_text[24];
    std::uint64_t mag = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    int exp_len       = 0;
    do {
        exp_text[sizeof exp_text - 1 - exp_len++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    const std::uint64_t total = (negative ? 1u : 0u) + static_cast<std::uint64_t>(len) +
                                (len > 1 ? 1u : 0u) + 2u + static_cast<std::uint64_t>(exp_len);
    if (total + 1 > size || total > INT32_MAX) return -1;
    char *p = buf;
    if (negative) *p++ = '-';
    *p++ = digits[0];
    if (len > 1) {
        *p++ = '.';
        std::memcpy(p, digits + 1, static_cast<std::size_t>(len - 1));
        p += len - 1;
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    std::memcpy(p, exp_text + sizeof exp_text - exp_len, static_cast<std::size_t>(exp_len));
    p[exp_len] = '\0';
    return static_cast<std::int32_t>(total);
}

std::int32_t decimal_text_reference(const wxl_float &f, char *buf, std::uint64_t size) noexcept {
    const std::uint64_t n = (std::uint64_t{f.precision} * 302 + 999) / 1000;
    scratch_words store;
    if (!store.reset(words_for_bits((n + 8) * 8))) return -1;
    char *digits           = reinterpret_cast<char *>(store.data());
    std::int64_t x         = 0;
    const std::int32_t len = shortest_reference(f, digits, x);
    if (len <= 0) return -1;
    return write_decimal(f.sign < 0, digits, len, x, buf, size);
}

std::int32_t decimal_text(const wxl_float &f, char *buf, std::uint64_t size) noexcept {
    if (f.exponent > max_exp10_input || f.exponent < -max_exp10_input) return -1;
    if (f.precision <= 53) {
        char digits[32];
        std::int64_t x         = 0;
        const std::int32_t len = shortest_fast(f, digits, x);
        if (len > 0) return write_decimal(f.sign < 0, digits, len, x, buf, size);
    }
    return decimal_text_reference(f, buf, size);
}

} // namespace

std::int32_t to_str(const wxl_float &f, char *buf, std::uint64_t size, std::int32_t base) noexcept {
    if (size <= 1 || (base != 10 && base != 16)) return -1;
    if (!is_regular(f)) return special_text(f, buf, size);
    // a regular value needs its words and its leading mantissa bit
    if (!usable(f) || word_bit(f.words, mantissa_words(f), f.precision - 1) == 0) return -1;
    return base == 16 ? hex_text(f, buf, size) : decimal_text(f, buf, size);
}

std::uint64_t str_bufsize(std::uint32_t precision, std::uint32_t base) noexcept {
    if (base == 10) return std::uint64_t{precision} * 302 / 1000 + 72;
    if (base < 2) return 72;
    std::uint32_t k = 0;
    while ((std::uint64_t{2} << k) <= base) ++k;
    return precision / k + 72;
}

} // namespace wxl::bigfloat
