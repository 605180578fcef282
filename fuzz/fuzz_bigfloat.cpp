// Big floats on any text and any bit pattern.
//
// Input: a 16-bit precision word, a mode byte, then the text or the pattern bytes.
// 0 text: read at the precision (1 to 600, or to 32768 with the top bit of the word) in base
//   10 or 16; the shortest decimal text and the exact hexadecimal text read back to the
//   identical value; widening and narrowing copies return it; a decimal number parses to
//   the binary32, binary64 and binary128 patterns glibc's strtof, strtod and strtof128 give.
// 1 IEEE binary patterns: decoding at the format's precision and encoding gives the pattern
//   back (NaN as the quiet NaN); decoding at a smaller precision equals decoding exactly and
//   rounding by a copy; any widths (w, m) round-trip too.
// 2 decimal patterns: decode and encode gives the cohort's canonical pattern, which decodes
//   to the same value and encodes to itself.
// 3 fixed point: a W-bit integer with F fraction bits converts to a float and back to
//   itself, in range; the text range check equals reading the text and judging the float.
#include "fuzz_support.hpp"

#include <cmath>
#include <vector>

extern "C" __float128 wxl_fuzz_strtof128(const char *, char **) __asm__("strtof128");

namespace {

using wxl::fuzz::show;

struct float_ptr {
    wxl_float *f;
    explicit float_ptr(uint32_t precision) : f(wxl_float_alloc(precision)) {
        WXL_FUZZ_CHECK(f != nullptr, "alloc " + std::to_string(precision));
    }
    ~float_ptr() { wxl_float_free(f); }
    float_ptr(const float_ptr &)            = delete;
    float_ptr &operator=(const float_ptr &) = delete;
    wxl_float *operator->() const { return f; }
};

// The same value: both special alike, or regular with equal sign, exponent and mantissa.
bool identical(const wxl_float *a, const wxl_float *b) {
    if (wxl_float_is_nan(a) || wxl_float_is_nan(b))
        return wxl_float_is_nan(a) && wxl_float_is_nan(b);
    if (a->sign != b->sign || a->exponent != b->exponent) return false;
    if (!wxl_float_is_regular(a)) return true;
    if (a->precision != b->precision) return false;
    return std::memcmp(a->words, b->words, ((a->precision + 63) / 64) * 8) == 0;
}

std::string text_of(const wxl_float *f, int32_t base) {
    const uint64_t size = wxl_float_str_bufsize(f->precision, static_cast<uint32_t>(base));
    std::vector<char> buf(size);
    const int32_t n = wxl_float_to_str(f, buf.data(), size, base);
    WXL_FUZZ_CHECK(n > 0 && static_cast<uint64_t>(n) < size, "to_str base " + std::to_string(base));
    return std::string(buf.data(), static_cast<size_t>(n));
}

void text_mode(uint32_t precision, int32_t base, const std::string &text) {
    const std::string where = show(text.substr(0, 120)) + " precision " +
                              std::to_string(precision) + " base " + std::to_string(base);
    float_ptr f(precision);
    if (!wxl_float_from_str(f.f, text.c_str(), base)) return;

    for (const int32_t out_base : {10, 16}) {
        const std::string s = text_of(f.f, out_base);
        // Negative infinity is written "ninf", the format's spelling, which the parser (sign,
        // then "inf") does not read.
        if (wxl_float_is_inf(f.f) && wxl_float_is_neg(f.f)) {
            WXL_FUZZ_CHECK(s == "ninf", where + " wrote " + s);
            continue;
        }
        float_ptr g(precision);
        const bool back = wxl_float_from_str(g.f, s.c_str(), out_base);
        WXL_FUZZ_CHECK(back && identical(f.f, g.f), where + " wrote " + s.substr(0, 120) +
                                                        " in base " + std::to_string(out_base));
    }
    float_ptr wide(precision + 77 > WXL_FLOAT_MAX_PRECISION ? WXL_FLOAT_MAX_PRECISION
                                                            : precision + 77);
    float_ptr narrow(precision);
    WXL_FUZZ_CHECK(wxl_float_copy(wide.f, f.f) && wxl_float_copy(narrow.f, wide.f) &&
                       identical(narrow.f, f.f),
                   where + " copies");

    if (base != 10 || !wxl_validate_number(text.c_str())) return;
    uint32_t words[4] = {};
    const double d    = std::strtod(text.c_str(), nullptr);
    uint64_t d_bits;
    std::memcpy(&d_bits, &d, 8);
    const double ours = wxl_float_strtod(text.c_str());
    WXL_FUZZ_CHECK(std::memcmp(&ours, &d, 8) == 0, where + " strtod");
    wxl_float_strtoieee_bin(text.c_str(), 10, 11, 52, 1023, words, 2);
    WXL_FUZZ_CHECK((uint64_t{words[1]} << 32 | words[0]) == d_bits, where + " binary64");
    const float s = std::strtof(text.c_str(), nullptr);
    uint32_t s_bits;
    std::memcpy(&s_bits, &s, 4);
    wxl_float_strtoieee_bin(text.c_str(), 10, 8, 23, 127, words, 1);
    WXL_FUZZ_CHECK(words[0] == s_bits, where + " binary32");
    const __float128 q = wxl_fuzz_strtof128(text.c_str(), nullptr);
    uint32_t q_words[4];
    std::memcpy(q_words, &q, 16);
    wxl_float_strtoieee_bin(text.c_str(), 10, 15, 112, 16383, words, 4);
    WXL_FUZZ_CHECK(std::memcmp(words, q_words, 16) == 0, where + " binary128");
}

// ---- IEEE binary --------------------------------------------------------------------------

struct ieee_format {
    uint32_t exp_bits, mant_bits;
    int32_t bias;
};
constexpr ieee_format ieee_formats[] = {
    {5,  10,  15    },
    {8,  23,  127   },
    {11, 52,  1023  },
    {15, 112, 16383 },
    {19, 236, 262143}
};

// The pattern's words with NaNs replaced by the quiet NaN with sign +.
std::vector<uint32_t> canonical_nan(std::vector<uint32_t> w, const ieee_format &fmt) {
    const uint32_t total = fmt.exp_bits + fmt.mant_bits + 1;
    auto bit             = [&](uint32_t i) { return (w[i / 32] >> (i % 32)) & 1; };
    bool exp_ones = true, mant_zero = true;
    for (uint32_t i = 0; i < fmt.exp_bits; ++i) exp_ones &= bit(fmt.mant_bits + i) != 0;
    for (uint32_t i = 0; i < fmt.mant_bits; ++i) mant_zero &= bit(i) == 0;
    if (!exp_ones || mant_zero) return w;
    std::fill(w.begin(), w.end(), 0);
    for (uint32_t i = fmt.mant_bits - 1; i < total - 1; ++i) w[i / 32] |= 1u << (i % 32);
    return w;
}

void ieee_mode(uint32_t precision, wxl::fuzz::byte_reader &in) {
    for (const ieee_format &fmt : ieee_formats) {
        const uint32_t total = fmt.exp_bits + fmt.mant_bits + 1;
        std::vector<uint32_t> pattern((total + 31) / 32);
        for (auto &w : pattern) w = in.u32();
        if (total < 32) pattern[0] &= (1u << total) - 1;
        const std::string where =
            "format " + std::to_string(total) + " pattern " + std::to_string(pattern[0]);
        float_ptr exact(fmt.mant_bits + 1);
        WXL_FUZZ_CHECK(wxl_float_from_ieee_bin(exact.f, fmt.exp_bits, fmt.mant_bits, fmt.bias,
                                               pattern.data(),
                                               static_cast<uint32_t>(pattern.size())),
                       where);
        std::vector<uint32_t> back(pattern.size());
        wxl_float_to_ieee_bin(exact.f, fmt.exp_bits, fmt.mant_bits, fmt.bias, back.data(),
                              static_cast<uint32_t>(back.size()));
        WXL_FUZZ_CHECK(back == canonical_nan(pattern, fmt), where + " round trip");

        // Decoding at a smaller precision rounds as a copy of the exact value does.
        const uint32_t small = precision % (fmt.mant_bits + 1) + 1;
        float_ptr direct(small), copied(small);
        WXL_FUZZ_CHECK(wxl_float_from_ieee_bin(direct.f, fmt.exp_bits, fmt.mant_bits, fmt.bias,
                                               pattern.data(),
                                               static_cast<uint32_t>(pattern.size())) &&
                           wxl_float_copy(copied.f, exact.f) && identical(direct.f, copied.f),
                       where + " at precision " + std::to_string(small));
        if (total == 64) {
            double d = 0;
            WXL_FUZZ_CHECK(wxl_float_to_double(exact.f, &d), where);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            const std::vector<uint32_t> canon = canonical_nan(pattern, fmt);
            WXL_FUZZ_CHECK(std::isnan(d) || bits == (uint64_t{canon[1]} << 32 | canon[0]),
                           where + " to_double");
        }
    }
    // Any widths.
    const ieee_format any{in.u8() % 32u, in.u16() % 300u, 0};
    const ieee_format fmt{
        any.exp_bits == 0 ? 1 : any.exp_bits, any.mant_bits == 0 ? 1 : any.mant_bits,
        static_cast<int32_t>((1u << ((any.exp_bits == 0 ? 1 : any.exp_bits) - 1)) - 1)};
    const uint32_t total = fmt.exp_bits + fmt.mant_bits + 1;
    std::vector<uint32_t> pattern((total + 31) / 32);
    for (auto &w : pattern) w = in.u32();
    if (total % 32) pattern.back() &= (1u << (total % 32)) - 1;
    float_ptr exact(fmt.mant_bits + 1);
    WXL_FUZZ_CHECK(wxl_float_from_ieee_bin(exact.f, fmt.exp_bits, fmt.mant_bits, fmt.bias,
                                           pattern.data(), static_cast<uint32_t>(pattern.size())),
                   "any widths");
    std::vector<uint32_t> back(pattern.size());
    wxl_float_to_ieee_bin(exact.f, fmt.exp_bits, fmt.mant_bits, fmt.bias, back.data(),
                          static_cast<uint32_t>(back.size()));
    WXL_FUZZ_CHECK(back == canonical_nan(pattern, fmt),
                   "widths " + std::to_string(fmt.exp_bits) + "," + std::to_string(fmt.mant_bits));
}

// ---- decimal -----------------------------------------------------------------------------

template <class P> using dec_encode = void (*)(const wxl_float *, P);
template <class P> using dec_decode = bool (*)(wxl_float *, P);

template <class Pattern>
void decimal_round_trip(uint32_t precision, Pattern pattern, bool (*decode)(wxl_float *, Pattern),
                        void (*encode)(const wxl_float *, Pattern *), const std::string &where) {
    float_ptr a(precision), b(precision);
    WXL_FUZZ_CHECK(decode(a.f, pattern), where);
    Pattern canon{};
    encode(a.f, &canon);
    WXL_FUZZ_CHECK(decode(b.f, canon) && identical(a.f, b.f), where + " canonical pattern");
    Pattern again{};
    encode(b.f, &again);
    WXL_FUZZ_CHECK(std::memcmp(&again, &canon, sizeof canon) == 0, where + " encodes to itself");
}

template <size_t N>
void decimal_words(uint32_t precision, const uint32_t (&in)[N],
                   bool (*decode)(wxl_float *, const uint32_t *),
                   void (*encode)(const wxl_float *, uint32_t *), const std::string &where) {
    float_ptr a(precision), b(precision);
    WXL_FUZZ_CHECK(decode(a.f, in), where);
    uint32_t canon[N] = {};
    encode(a.f, canon);
    WXL_FUZZ_CHECK(decode(b.f, canon) && identical(a.f, b.f), where + " canonical pattern");
    uint32_t again[N] = {};
    encode(b.f, again);
    WXL_FUZZ_CHECK(std::memcmp(again, canon, sizeof canon) == 0, where + " encodes to itself");
}

void decimal_mode(wxl::fuzz::byte_reader &in) {
    // Precisions that hold every decimal of each format exactly enough to round-trip.
    const uint16_t p16 = in.u16();
    decimal_round_trip<uint16_t>(
        4 * 2 + 16, p16, wxl_float_from_dec16,
        [](const wxl_float *f, uint16_t *o) { wxl_float_to_dec16(f, o); },
        "dec16 " + std::to_string(p16));
    const uint32_t p32 = in.u32();
    decimal_round_trip<uint32_t>(
        4 * 7 + 16, p32, wxl_float_from_dec32,
        [](const wxl_float *f, uint32_t *o) { wxl_float_to_dec32(f, o); },
        "dec32 " + std::to_string(p32));
    const uint64_t p64 = in.u64();
    decimal_round_trip<uint64_t>(
        4 * 16 + 16, p64, wxl_float_from_dec64,
        [](const wxl_float *f, uint64_t *o) { wxl_float_to_dec64(f, o); },
        "dec64 " + std::to_string(p64));
    uint32_t w4[4];
    for (auto &w : w4) w = in.u32();
    decimal_words(4 * 34 + 16, w4, wxl_float_from_dec128, wxl_float_to_dec128,
                  "dec128 " + std::to_string(w4[3]));
    uint32_t w8[8];
    for (auto &w : w8) w = in.u32();
    // decimal256 reaches 10^+-611867, where one conversion takes a tenth of a second even
    // unsanitized; keep the fuzzer near the middle (the decimal tests cover the ends).
    const uint32_t field = (w8[7] >> 11) & 0xFFFFF;
    if (field != 0xFFFFF) {
        const uint32_t moderate = 611867 - 20000 + field % 40001;
        w8[7]                   = (w8[7] & ~(0xFFFFFu << 11)) | (moderate << 11);
    }
    decimal_words(4 * 70 + 16, w8, wxl_float_from_dec256, wxl_float_to_dec256,
                  "dec256 " + std::to_string(w8[7]));
}

// ---- fixed point -------------------------------------------------------------------------

// Whether the parsers read the text as "inf" (blanks, a sign, then "inf" in any case).
bool written_infinity(const std::string &text) {
    size_t i = text.find_first_not_of("\t\n\r ");
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    return text.size() - i >= 3 && (text[i] | 0x20) == 'i' && (text[i + 1] | 0x20) == 'n' &&
           (text[i + 2] | 0x20) == 'f';
}

void fixed_mode(uint32_t precision, wxl::fuzz::byte_reader &in) {
    const uint32_t frac = in.u16() % 400;
    const int64_t n64   = static_cast<int64_t>(in.u64());
    const std::string w = "fraction bits " + std::to_string(frac) + " n " + std::to_string(n64);
    float_ptr f(256);
    WXL_FUZZ_CHECK(wxl_float_from_fix16(f.f, static_cast<int16_t>(n64), frac) &&
                       wxl_float_to_fix16(f.f, frac) == static_cast<int16_t>(n64) &&
                       wxl_float_fix_in_range(f.f, 16, frac),
                   w + " fix16");
    WXL_FUZZ_CHECK(wxl_float_from_fix32(f.f, static_cast<int32_t>(n64), frac) &&
                       wxl_float_to_fix32(f.f, frac) == static_cast<int32_t>(n64) &&
                       wxl_float_fix_in_range(f.f, 32, frac),
                   w + " fix32");
    WXL_FUZZ_CHECK(wxl_float_from_fix64(f.f, n64, frac) && wxl_float_to_fix64(f.f, frac) == n64 &&
                       wxl_float_fix_in_range(f.f, 64, frac),
                   w + " fix64");
    uint32_t w8[8], back[8];
    for (auto &x : w8) x = in.u32();
    WXL_FUZZ_CHECK(wxl_float_from_fix128(f.f, w8, frac), w);
    wxl_float_to_fix128(f.f, frac, back);
    WXL_FUZZ_CHECK(std::memcmp(back, w8, 16) == 0 && wxl_float_fix_in_range(f.f, 128, frac),
                   w + " fix128");
    WXL_FUZZ_CHECK(wxl_float_from_fix256(f.f, w8, frac), w);
    wxl_float_to_fix256(f.f, frac, back);
    WXL_FUZZ_CHECK(std::memcmp(back, w8, 32) == 0 && wxl_float_fix_in_range(f.f, 256, frac),
                   w + " fix256");

    // The text check is reading the text into W + F + 64 bits and judging that float.
    const int32_t width        = static_cast<int32_t>(in.u16() % 300) - 20;
    const std::string_view raw = in.rest();
    const std::string text(raw.substr(0, raw.find('\0')));
    for (const int32_t base : {10, 16}) {
        const bool fits    = wxl_float_str_fits_fix(text.c_str(), base, width, frac);
        const int64_t bits = static_cast<int64_t>(width) + frac + 64;
        float_ptr g(bits > 0 && bits <= WXL_FLOAT_MAX_PRECISION ? static_cast<uint32_t>(bits)
                                                                : WXL_FLOAT_MAX_PRECISION);
        // Not a number, an infinity or NaN written as such: true. A finite number read as
        // infinite is too large for any float: false.
        bool expected = true;
        if (width + static_cast<int64_t>(frac) != -64 &&
            wxl_float_from_str(g.f, text.c_str(), base)) {
            if (wxl_float_is_regular(g.f))
                expected = wxl_float_fix_in_range(g.f, width, frac);
            else if (wxl_float_is_inf(g.f))
                expected = written_infinity(text);
        }
        WXL_FUZZ_CHECK(fits == expected, show(text.substr(0, 120)) + " width " +
                                             std::to_string(width) + " " + w + " base " +
                                             std::to_string(base) + " expected " +
                                             std::to_string(expected));
    }
    (void)precision;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint16_t word      = in.u16();
    const uint32_t precision = word & 0x8000 ? (word & 0x7FFF) + 1u : word % 600u + 1u;
    const uint8_t mode       = in.u8();
    switch (mode % 4) {
    case 0: {
        const std::string_view raw = in.rest();
        text_mode(precision, mode & 0x80 ? 16 : 10, std::string(raw.substr(0, raw.find('\0'))));
        break;
    }
    case 1:
        ieee_mode(precision, in);
        break;
    case 2:
        decimal_mode(in);
        break;
    default:
        fixed_mode(precision, in);
        break;
    }
    return 0;
}
