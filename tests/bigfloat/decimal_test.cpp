// Decimal interchange: the documented patterns, special values, rounding corners, bad input,
// the agreement of the encoding paths and allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bigfloat/decimal_interchange.hpp"
#include "bigfloat/decimal_support.hpp"
#include "bigfloat/interchange_support.hpp"
#include "support/alloc_fault.hpp"

using namespace wxl::test;
namespace bf = wxl::bigfloat;

namespace {

// Picks the library's format for a test layout by indexing a static table, so the layout_index
// enumerators must run from i16 to i256 in the same order as the table; the loops below that count
// li from i16 to i256 and index arrays by li rely on that same order.
const bf::decimal_format &internal_format(layout_index i) {
    static const bf::decimal_format *const formats[] = {&bf::dec16, &bf::dec32, &bf::dec64,
                                                        &bf::dec128, &bf::dec256};
    return *formats[i];
}

// Reads text in base 10 at the precision f already has; ASSERT_TRUE in a void helper returns only
// from parse, so a failed read is reported with its text, but the calling test goes on with
// whatever f held.
void parse(owned_float &f, const char *text) {
    ASSERT_TRUE(wxl_float_from_str(f.get(), text, 10)) << text;
}

// Copies the listed words into the pattern from index 0 upward, word 0 being the least
// significant, as the two-word dec64 entries show; entries past the list stay zero from the value
// initialisation, so a 16-bit pattern needs one word and a dec128 pattern four.
pattern words(std::initializer_list<std::uint32_t> w) {
    pattern p{};
    std::size_t i = 0;
    for (std::uint32_t x : w) p[i++] = x;
    return p;
}

// One encoding expectation: the text is read into a float of the given precision, and the encoder
// rounds that binary value, not the decimal text, into the layout.
struct encode_case {
    layout_index layout;
    std::uint32_t precision;
    const char *text;
    pattern expected;
};

// Cases next to a rounding tie depend on where the binary reading of the text falls: at precision
// 53 a text such as 5e-102 becomes a binary value slightly off the decimal tie, so the expected
// pattern follows that value rather than the tie rule.
const encode_case encode_cases[] = {
    {i32,  53, "1",              words({0x32800001})                     },
    {i32,  53, "0.1",            words({0x32000001})                     }, // coefficient 1, exponent -1
    {i32,  53, "1e96",           words({0x5F8F4240})                     }, // 1000000 * 10^90 after clamping
    {i32,  53, "1e97",           words({0x78000000})                     }, // beyond the largest: infinity
    {i32,  53, "-0",             words({0x80000000})                     },
    {i32,  53, "nan",            words({0x7C000000})                     },
    {i32,  53, "-inf",           words({0xF8000000})                     },
    {i32,  64, "12345665",       words({0x3312D686})                     }, // tie: 1234566 is even
    {i32,  64, "12345675",       words({0x3312D688})                     }, // tie: up to the even 1234568
    {i32,  64, "12345675.001",   words({0x3312D688})                     },
    {i32,  64, "12345664.999",   words({0x3312D686})                     },
    {i32,  53, "9999999",        words({0x6CB8967F})                     }, // large form
    {i32,  53, "-9999999",       words({0xECB8967F})                     },
    {i32,  53, "9.9999994e96",   words({0x77F8967F})                     }, // the largest finite, large form
    {i32,  53, "9.99999951e96",  words({0x78000000})                     }, // rounds past it: infinity
    {i32,  53, "1e-101",         words({0x00000001})                     }, // the smallest subnormal
    {i32,  53, "1e-102",         words({0x00000000})                     },
    {i32,  53, "4.9999999e-102", words({0x00000000})                     }, // below the tie
    {i32,  53, "5e-102",         words({0x00000001})                     }, // binary64 5e-102 lies above the tie
    {i32,  53, "6e-102",         words({0x00000001})                     },
    {i32,  53, "1.5e-101",       words({0x00000002})                     }, // binary64 1.5e-101 is above the tie
    {i32,  53, "1.23456789e-96", words({0x0001E241})                     }, // 123457 * 10^-101, gradual underflow
    {i64,  53, "0.1",            words({0x00000001, 0x31A00000})         },
    {i64,  53, "1",              words({0x00000001, 0x31C00000})         },
    {i128, 53, "1",              words({1, 0, 0, 0x30400000})            },
    {i16,  53, "1",              words({0x3001})                         },
    {i16,  53, "inf",            words({0x7800})                         },
    {i16,  53, "nan",            words({0x7C00})                         },
    {i16,  53, "-0",             words({0x8000})                         },
    {i16,  53, "99",             words({0x3063})                         },
    {i16,  53, "995",            words({0x3601})                         }, // 99.5 * 10: tie, up to 100 * 10 = 1 * 10^3
    {i256, 53, "1",              words({1, 0, 0, 0, 0, 0, 0, 0x4AB0D800})},
    {i256, 53, "inf",            words({0, 0, 0, 0, 0, 0, 0, 0x7FFFF800})},
    {i256, 53, "nan",            words({0, 0, 0, 0, 0, 0, 0, 0x7FFFFC00})},
};

// Encodes each case and compares hex renderings limited to the layout's own word count, so a
// mismatch prints both patterns and entries beyond the layout never take part; SCOPED_TRACE names
// the failing case inside the single loop.
TEST(dec_encode, writes_documented_patterns) {
    for (const auto &c : encode_cases) {
        const dec_layout &l = layouts[c.layout];
        SCOPED_TRACE(testing::Message() << l.name << " p " << c.precision << " " << c.text);
        // A fresh float per case, so no case inherits the precision or value of the one before.
        owned_float f(c.precision);
        parse(f, c.text);
        pattern got;
        encode(c.layout, f.get(), got);
        EXPECT_EQ(hex(got, l.words), hex(c.expected, l.words));
    }
}

// One decoding expectation: the pattern is decoded at precision 64 and compared with the text read
// at the same precision, so both sides went through the same binary rounding.
struct decode_case {
    layout_index layout;
    pattern in;
    const char *value; // the float it gives at precision 64, as text read at precision 64
};

// Entries expecting "0" hold coefficients with more digits than the format allows, written
// directly or reached through the large form; each must decode to a zero of the pattern's sign, as
// the -0 entry shows for a negative one.
const decode_case decode_cases[] = {
    {i32,  words({0x32800001}),                                     "1"               },
    {i32,  words({0x6CB8967F}),                                     "9999999"         },
    {i32,  words({0x6CB89680}),                                     "0"               }, // 10000000: eight digits, read as zero
    {i32,  words({0xECB89680}),                                     "-0"              },
    {i32,  words({0x7C000000}),                                     "nan"             },
    {i32,  words({0xFC000000}),                                     "nan"             },
    {i32,  words({0x7E0FFFFF}),                                     "nan"             }, // signalling bit and a payload
    {i32,  words({0xF8000000}),                                     "-inf"            },
    {i32,  words({0x7BFFFFFF}),                                     "inf"             }, // infinity with trailing bits set
    {i32,  words({0x00000001}),                                     "1e-101"          },
    {i32,  words({0x77F8967F}),                                     "9.999999e96"     },
    {i32,  words({0x5F8F4240}),                                     "1e96"            },
    {i64,  words({0x00000001, 0x31A00000}),                         "0.1"             },
    {i64,  words({0xFFFFFFFF, 0x6C77FFFF}),                         "0"               }, // large form: 2^53 + 2^51 - 1, 17 digits
    {i64,  words({0x6FC10000, 0x6C7386F2}),                         "0"               }, // 10^16 in the large form: 17 digits
    {i64,  words({0x6FC0FFFF, 0x6C7386F2}),                         "9999999999999999"},
    {i128, words({1, 0, 0, 0x30400000}),                            "1"               },
    {i128, words({0, 0, 0, 0x6C000000}),                            "0"               }, // the large form never holds 34 digits
    {i128, words({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x3041FFFF}), "0"               }, // 2^113 - 1
    {i16,  words({0x3001}),                                         "1"               },
    {i16,  words({0x3064}),                                         "0"               }, // 100: three digits
    {i16,  words({0x6000}),                                         "0"               }, // large form: at least 512
    {i16,  words({0xFC00}),                                         "nan"             },
    {i16,  words({0xF800}),                                         "-inf"            },
    {i256, words({1, 0, 0, 0, 0, 0, 0, 0x4AB0D800}),                "1"               },
    {i256, words({0, 0, 0, 0, 0, 0, 0, 0xFFFFF800}),                "-inf"            },
    {i256, words({1, 0, 0, 0, 0, 0, 0, 0x7FFFF800}),                "nan"             }, // any coefficient bit
    {i256, words({0, 0, 0, 0, 0, 0, 0, 0x7FFFFC00}),                "nan"             },
    {i256, words({0, 0, 0, 0, 0, 0, 0, 0x4AB0D800 | 0x400}),        "0"               }, // 2^234: 71 digits
};

// NaN results are checked only for being NaN with sign 1, so NaN patterns with the sign bit set
// pass only if the decoder drops that sign; other results are compared by sign and exponent, and
// by the first mantissa word only when the expected value is regular.
TEST(dec_decode, reads_documented_values) {
    for (const auto &c : decode_cases) {
        const dec_layout &l = layouts[c.layout];
        SCOPED_TRACE(testing::Message() << l.name << " " << hex(c.in, l.words) << " " << c.value);
        owned_float got(64), want(64);
        got->exponent = 12345; // any state: the decoder overwrites it
        ASSERT_TRUE(decode(c.layout, got.get(), c.in));
        parse(want, c.value);
        if (wxl_float_is_nan(want.get())) {
            EXPECT_TRUE(wxl_float_is_nan(got.get()));
            EXPECT_EQ(got->sign, 1);
            continue;
        }
        EXPECT_EQ(got->sign, want->sign);
        // For a zero result this comparison also catches a decoder that leaves the preset exponent
        // 12345 in place.
        EXPECT_EQ(got->exponent, want->exponent);
        if (wxl_float_is_regular(want.get())) { EXPECT_EQ(got->words[0], want->words[0]); }
    }
}

// For every layout, encodes negative infinity, negative zero and a NaN whose record carries sign
// -1, and requires the sign bit in each; negative zero must also have a zero coefficient and
// biased exponent 0.
TEST(dec_encode, keeps_the_sign_of_special_values) {
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        owned_float f(24);
        wxl_float_set_inf(f.get(), true);
        pattern got;
        encode(i, f.get(), got);
        dec_fields d = unpack(l, got);
        EXPECT_EQ(d.kind, dec_fields::infinite);
        EXPECT_TRUE(d.negative);
        wxl_float_set_zero(f.get(), true);
        encode(i, f.get(), got);
        d = unpack(l, got);
        EXPECT_TRUE(d.negative && is_zero(d.coef) && d.biased == 0) << d.str();
        wxl_float_set_nan(f.get());
        f->sign = -1; // a caller's record: the sign bit follows it
        encode(i, f.get(), got);
        EXPECT_EQ(unpack(l, got).kind, dec_fields::nan);
        EXPECT_TRUE(bit_of(got, l.bits - 1));
        // the quiet NaN and nothing else below the sign
        pattern expected{};
        // For BID layouts the expected NaN is the sign bit and the five bits below it, all set;
        // for the other layout it is the sign, every bit from coef_bits up and the top coefficient
        // bit, with all lower bits clear.
        if (l.bid) {
            for (unsigned b = l.bits - 6; b < l.bits; ++b) expected[b / 32] |= 1u << (b % 32);
        } else {
            for (unsigned b = l.coef_bits - 1; b < l.bits; ++b) expected[b / 32] |= 1u << (b % 32);
        }
        EXPECT_EQ(hex(got, l.words), hex(expected, l.words));
    }
}

// Builds 200 random patterns per layout, alternating NaN and infinity, forcing only the special
// marker and leaving the rest random; the fixed seed makes each failing pattern reproducible from
// the hex in its message.
TEST(dec_decode, reads_every_nan_and_infinity_payload) {
    std::mt19937_64 rng(6);
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        for (int n = 0; n < 200; ++n) {
            pattern p{};
            for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
            // Only the low 16 bits of p[0] belong to a 16-bit pattern; masking keeps random bits
            // above them out of the decoder's input.
            if (l.bits == 16) p[0] &= 0xFFFF;
            const bool want_nan = n % 2 == 0;
            // the special marker over random payload bits
            if (l.bid) {
                // Sets the four bits below the sign; bit bits-6 then decides: set gives five ones,
                // the NaN marker, clear gives four ones and a zero, the infinity marker, while the
                // trailing bits stay random and must be ignored.
                for (unsigned b = l.bits - 5; b < l.bits - 1; ++b) p[b / 32] |= 1u << (b % 32);
                const unsigned fifth = l.bits - 6;
                if (want_nan)
                    p[fifth / 32] |= 1u << (fifth % 32);
                else
                    p[fifth / 32] &= ~(1u << (fifth % 32));
            } else {
                // In the other layout an all-ones field from coef_bits to just below the sign
                // marks a special value: forcing coefficient bit 0 makes a NaN, clearing every
                // coefficient bit makes an infinity.
                for (unsigned b = l.coef_bits; b < l.bits - 1; ++b) p[b / 32] |= 1u << (b % 32);
                if (want_nan) p[0] |= 1; // any coefficient bit
                if (!want_nan)
                    for (unsigned b = 0; b < l.coef_bits; ++b) p[b / 32] &= ~(1u << (b % 32));
            }
            owned_float f(53);
            ASSERT_TRUE(decode(i, f.get(), p)) << hex(p, l.words);
            // Infinities keep the pattern's sign bit; NaNs come back with sign 1 whatever that bit
            // holds.
            if (want_nan) {
                EXPECT_TRUE(wxl_float_is_nan(f.get())) << hex(p, l.words);
                EXPECT_EQ(f->sign, 1) << hex(p, l.words);
            } else {
                EXPECT_TRUE(wxl_float_is_inf(f.get())) << hex(p, l.words);
                EXPECT_EQ(f->sign, bit_of(p, l.bits - 1) ? -1 : 1) << hex(p, l.words);
            }
        }
    }
}

// Draws random patterns until 200 qualify or 4000 are tried, keeping finite ones that unpack reads
// as a zero coefficient although coefficient bits are stored; each must decode to a zero with the
// pattern's sign.
TEST(dec_decode, reads_non_canonical_coefficients_as_zero) {
    std::mt19937_64 rng(7);
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        int seen = 0;
        for (int n = 0; n < 4000 && seen < 200; ++n) {
            pattern p{};
            for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
            if (l.bits == 16) p[0] &= 0xFFFF;
            const dec_fields d = unpack(l, p);
            if (d.kind != dec_fields::finite || !is_zero(d.coef)) continue;
            // unpack reads more than P digits as zero; keep those with a non-zero field
            bool field_zero = true;
            // In the BID large form, the two bits below the sign both set on a finite pattern, the
            // coefficient carries implicit high bits, so the stored field counts as non-zero even
            // when its low bits are clear; the 16-bit case 0x6000 decodes to zero for that reason.
            if (l.bid && field(p, l.bits - 3, 2) == 3) field_zero = false;
            for (unsigned b = 0; b < l.coef_bits && field_zero; ++b) field_zero = !bit_of(p, b);
            // An all-zero field is a canonical zero, not the case under test, so it is skipped.
            if (field_zero) continue;
            ++seen;
            owned_float f(64);
            ASSERT_TRUE(decode(i, f.get(), p));
            EXPECT_TRUE(wxl_float_is_zero(f.get())) << hex(p, l.words);
            EXPECT_EQ(f->sign, d.negative ? -1 : 1) << hex(p, l.words);
        }
        // Guards the filter: if almost no draw qualified, the loop would pass without checking
        // anything.
        EXPECT_GT(seen, 20);
    }
}

// Null records or null outputs must leave every buffer alone: the 0xAA fill would show any write,
// and the calls with a null output must simply return.
TEST(dec_api, null_arguments_write_nothing) {
    owned_float f(53);
    parse(f, "1");
    std::uint16_t p16 = 0xAAAA;
    std::uint32_t p32 = 0xAAAAAAAA;
    std::uint64_t p64 = 0xAAAAAAAAAAAAAAAA;
    pattern p         = {};
    p.fill(0xAAAAAAAA);
    wxl_float_to_dec16(nullptr, &p16);
    wxl_float_to_dec32(nullptr, &p32);
    wxl_float_to_dec64(nullptr, &p64);
    wxl_float_to_dec128(nullptr, p.data());
    wxl_float_to_dec256(nullptr, p.data());
    EXPECT_EQ(p16, 0xAAAA);
    EXPECT_EQ(p32, 0xAAAAAAAAu);
    EXPECT_EQ(p64, 0xAAAAAAAAAAAAAAAAu);
    for (std::uint32_t w : p) EXPECT_EQ(w, 0xAAAAAAAAu);
    wxl_float_to_dec16(f.get(), nullptr);
    wxl_float_to_dec32(f.get(), nullptr);
    wxl_float_to_dec64(f.get(), nullptr);
    wxl_float_to_dec128(f.get(), nullptr);
    wxl_float_to_dec256(f.get(), nullptr);

    // Every reader returns false for a null record, and the two array readers also for a null
    // pattern.
    EXPECT_FALSE(wxl_float_from_dec16(nullptr, 0x3001));
    EXPECT_FALSE(wxl_float_from_dec32(nullptr, 0x32800001));
    EXPECT_FALSE(wxl_float_from_dec64(nullptr, 0x31C0000000000001));
    EXPECT_FALSE(wxl_float_from_dec128(nullptr, p.data()));
    EXPECT_FALSE(wxl_float_from_dec256(nullptr, p.data()));
    EXPECT_FALSE(wxl_float_from_dec128(f.get(), nullptr));
    EXPECT_FALSE(wxl_float_from_dec256(f.get(), nullptr));
    EXPECT_EQ(f->exponent, 1); // untouched: still 1
}

// A record whose buffer holds fewer words than its precision needs, here one word for 65 bits, has
// no room: the writer stores +0, the reader returns false without touching the exponent, and
// precision 0 is refused as well.
TEST(dec_api, refuses_records_without_room) {
    std::uint64_t word = 0;
    wxl_float f;
    wxl_float_init_buf(&f, 65, &word, 1); // 65 bits need two words
    f.exponent        = 1;
    f.words[0]        = 0xFFFFFFFFFFFFFFFF;
    // The fill shows that the writer really stores +0 rather than leaving the output alone.
    std::uint32_t p32 = 0xAAAAAAAA;
    wxl_float_to_dec32(&f, &p32);
    EXPECT_EQ(p32, 0u); // +0
    EXPECT_FALSE(wxl_float_from_dec32(&f, 0x32800001));
    EXPECT_EQ(f.exponent, 1);
    wxl_float_init_buf(&f, 0, &word, 1);
    EXPECT_FALSE(wxl_float_from_dec32(&f, 0x32800001));
}

// Mantissas are set directly, bypassing normalisation, so the encoder has to find the highest set
// bit itself.
TEST(dec_encode, reads_a_mantissa_without_its_leading_bit) {
    for (int li = i16; li <= i256; ++li) {
        const auto i = static_cast<layout_index>(li);
        SCOPED_TRACE(layouts[i].name);
        owned_float f(53);
        f.set(-1, 5, {0}); // no bit at all: zero
        pattern got;
        encode(i, f.get(), got);
        const dec_fields zero = unpack(layouts[i], got);
        EXPECT_TRUE(zero.negative && is_zero(zero.coef)) << zero.str();
        f.set(1, 53, {12345}); // 12345 * 2^0 without normalisation: still 12345
        encode(i, f.get(), got);
        // dec16 holds two digits, so 12345 = 1.2345e4 rounds to 12 * 10^3 and its coefficient
        // reads 12; every wider layout keeps all five digits.
        EXPECT_EQ(to_decimal(unpack(layouts[i], got).coef), i == i16 ? "12" : "12345");
    }
}

// Exponents 10 away from the int64 limits must give the saturated results, negative infinity for
// the huge one and positive zero for the tiny one, so exponent arithmetic that wrapped would show
// as the wrong kind or sign.
TEST(dec_encode, reads_exponents_at_the_record_limits) {
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        owned_float f(1);
        f.set(-1, INT64_MAX - 10, {1});
        pattern got;
        encode(i, f.get(), got);
        const dec_fields big = unpack(l, got);
        EXPECT_TRUE(big.kind == dec_fields::infinite && big.negative) << big.str();
        f.set(1, -INT64_MAX + 10, {1});
        encode(i, f.get(), got);
        const dec_fields tiny = unpack(l, got);
        EXPECT_TRUE(tiny.kind == dec_fields::finite && is_zero(tiny.coef) && !tiny.negative);
    }
}

// Every decimal value of a format survives decoding into a float of enough precision and
// encoding again, cohorts included (the result keeps the fewest trailing zeros).
TEST(dec_round_trip, returns_the_canonical_pattern) {
    // Precisions 16 to 256 follow the layouts in order, indexed by li; 600 random patterns per
    // layout go through decode and encode, and the fields that come back are compared as strings.
    std::mt19937_64 rng(42);
    const std::uint32_t precision[] = {16, 32, 64, 128, 256};
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        owned_float f(precision[li]);
        for (int n = 0; n < 600; ++n) {
            pattern p{};
            for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
            if (l.bits == 16) p[0] &= 0xFFFF;
            // The dec256 exponent field, 20 bits at bit 11 of word 7, is cleared and set to the
            // bias plus x, with x from -span to span-1: 100000 for the first eight draws and 3000
            // afterwards, keeping the slow extremes rare.
            if (l.bits == 256) { // exponents within +-100000 (the extremes cost 0.1 s each)
                const std::int64_t span = n < 8 ? 100000 : 3000;
                const std::int64_t x    = static_cast<std::int64_t>(rng() % (2 * span)) - span;
                p[7] &= ~(0xFFFFFu << 11);
                p[7] |= static_cast<std::uint32_t>(l.bias + x) << 11;
            }
            // Every third pattern keeps only coefficient bits below 8, a value under 256, so
            // trailing zeros and exponent clamping come into play; for BID, clearing bit bits-2
            // rules out the large form, whose implicit high bits would restore a large
            // coefficient.
            if (n % 3 == 0) { // short coefficients: trailing zeros and clamping
                for (unsigned b = 8; b < l.coef_bits; ++b) p[b / 32] &= ~(1u << (b % 32));
                if (l.bid) {
                    const unsigned b = l.bits - 2;
                    p[b / 32] &= ~(1u << (b % 32));
                }
            }
            // The expectation is the canonical form, not the input fields, because a cohort member
            // with extra trailing zeros comes back in canonical form.
            const dec_fields want = canonical(l, unpack(l, p));
            ASSERT_TRUE(decode(i, f.get(), p));
            pattern back;
            encode(i, f.get(), back);
            const dec_fields got = unpack(l, back);
            ASSERT_EQ(got.str(), want.str()) << hex(p, l.words) << " -> " << hex(back, l.words);
        }
    }
}

// The fast path decides only when the exact path would give the same pattern.
TEST(dec_paths, fast_path_matches_the_exact_expansion) {
    // Precision is 53 for three draws in four and 1 to 64 otherwise, exponents run from -1300 to
    // 1299 with both signs; path any may take the fast route, path exact forces the expansion, and
    // results must match word for word.
    std::mt19937_64 rng(20240601);
    const layout_index fast_layouts[] = {i16, i32, i64};
    for (layout_index i : fast_layouts) {
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        for (int n = 0; n < 20000; ++n) {
            const std::uint32_t p = n % 4 == 0 ? 1 + rng() % 64 : 53;
            owned_float f(p);
            std::vector<std::uint64_t> m = random_mantissa(rng, p, rng() % p);
            const std::int64_t e         = static_cast<std::int64_t>(rng() % 2600) - 1300;
            f.set(rng() % 2 ? 1 : -1, e, m);
            // Two words hold any of these layouts, dec64 being the widest; both buffers start at
            // zero so words a narrow layout leaves alone compare equal.
            std::uint32_t fast[2] = {0, 0}, exact[2] = {0, 0};
            bf::encode_decimal(f.get(), internal_format(i), fast, bf::decimal_path::any);
            bf::encode_decimal(f.get(), internal_format(i), exact, bf::decimal_path::exact);
            ASSERT_EQ(fast[0], exact[0]) << describe(f.get());
            ASSERT_EQ(fast[1], exact[1]) << describe(f.get());
        }
    }
}

// Values with exact short decimals: the shortest text is the value itself, so the text
// fallback gives the exact result.
TEST(dec_paths, text_fallback_matches_on_exact_decimals) {
    // Each text has a finite decimal expansion held exactly in binary64 (1e22 = 2^22 * 5^22,
    // -1099511627776 = -2^40), so the shortest text equals the value and both paths must agree in
    // every layout, ties such as 12345675 and 9.5 included.
    const char *texts[] = {"1",    "0.5",      "-0.375", "123456789", "1e22",
                           "-2.5", "12345675", "9.5",    "0.0625",    "-1099511627776"};
    for (int li = i16; li <= i256; ++li) {
        const auto i = static_cast<layout_index>(li);
        for (const char *t : texts) {
            SCOPED_TRACE(testing::Message() << layouts[i].name << " " << t);
            owned_float f(53);
            parse(f, t);
            pattern exact{}, text{};
            bf::encode_decimal(f.get(), internal_format(i), exact.data(), bf::decimal_path::exact);
            bf::encode_decimal(f.get(), internal_format(i), text.data(), bf::decimal_path::text);
            EXPECT_EQ(hex(text, layouts[i].words), hex(exact, layouts[i].words));
        }
    }
}

// The text fallback rounds the shortest decimal, not the exact binary value: the two differ
// once the format holds more digits than the shortest text.
TEST(dec_paths, exact_path_keeps_the_binary_digits) {
    // 0.1 read at precision 53 is the nearest binary64 value; the exact path writes its 34 leading
    // digits into dec128, the text path the shortest decimal, 1 * 10^-1.
    owned_float f(53);
    parse(f, "0.1");
    pattern exact{}, text{};
    bf::encode_decimal(f.get(), bf::dec128, exact.data(), bf::decimal_path::exact);
    bf::encode_decimal(f.get(), bf::dec128, text.data(), bf::decimal_path::text);
    // 0.1000000000000000055511151231257827 (34 digits) against 0.1
    EXPECT_EQ(to_decimal(unpack(layouts[i128], exact).coef), "1000000000000000055511151231257827");
    EXPECT_EQ(to_decimal(unpack(layouts[i128], text).coef), "1");
}

// Decodes random patterns both ways at precisions cycling 11, 24, 53, 113 and 237, so the two
// decodings are also compared where they must round; the describe strings must match exactly.
TEST(dec_paths, exact_decoding_matches_the_text_path) {
    std::mt19937_64 rng(99);
    const std::uint32_t precision[] = {11, 24, 53, 113, 237};
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        for (int n = 0; n < 2000; ++n) {
            pattern p{};
            for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
            if (l.bits == 16) p[0] &= 0xFFFF;
            if (l.bits == 256) { // within the range of decimal text
                p[7] &= ~(0xFFFFFu << 11);
                // x runs from -8900 to 8899 around the bias.
                p[7] |= static_cast<std::uint32_t>(l.bias - 8900 + rng() % 17800) << 11;
            }
            owned_float a(precision[n % 5]), b(precision[n % 5]);
            ASSERT_TRUE(bf::decode_decimal(a.get(), internal_format(i), p.data(), false));
            ASSERT_TRUE(bf::decode_decimal(b.get(), internal_format(i), p.data(), true));
            ASSERT_EQ(describe(a.get()), describe(b.get())) << hex(p, l.words);
        }
    }
}

// Beyond the range of decimal text the decoder still rounds: 10^30000 in dec256 is finite.
TEST(dec_decode, reads_dec256_beyond_the_text_range) {
    owned_float f(64);
    const std::int64_t biased = 611867 + 30000; // 1 * 10^30000
    pattern p{};
    p[0] = 1;
    p[7] = static_cast<std::uint32_t>(biased) << 11;
    ASSERT_TRUE(decode(i256, f.get(), p));
    ASSERT_TRUE(wxl_float_is_regular(f.get()));
    // 10^30000 = 2^99657.84...: exponent 99658
    EXPECT_EQ(f->exponent, 99658);
    pattern back;
    encode(i256, f.get(), back);
    const dec_fields d = unpack(layouts[i256], back);
    // 64 bits keep about 19 digits of 10^30000: the 70 digits start 9999... or 1000...
    const std::string digits = to_decimal(d.coef);
    // Rounding to 64 bits moves the value off 10^30000 by at most about one part in 2^64, so the
    // 70-digit coefficient starts with a run of nines if it fell below, or with 1 and zeros if
    // above; 17 leading digits are checked.
    EXPECT_EQ(digits.size(), 70u);
    EXPECT_TRUE(digits.substr(0, 17) == "99999999999999999" ||
                digits.substr(0, 17) == "10000000000000000")
        << digits;
}

// sweep_alloc_faults runs the first lambda under injected allocation failures and hands each
// result to the second; precision 4096 and exponent 70001 push the exact path onto the heap, and
// the positive count shows the injection reached an allocation.
TEST(dec_api, survives_allocation_failures) {
    // A wide float far from 1: the exact path needs the heap; every failing round gives the
    // exact pattern, the pattern of the text fallback, or +-0, and leaks nothing.
    owned_float f(4096);
    std::mt19937_64 rng(5);
    f.set(-1, 70001, random_mantissa(rng, 4096));
    pattern exact{}, text{};
    // Computed before the sweep, with allocation working, as the outcomes a failing round may
    // give.
    bf::encode_decimal(f.get(), bf::dec256, exact.data(), bf::decimal_path::exact);
    bf::encode_decimal(f.get(), bf::dec256, text.data(), bf::decimal_path::text);
    pattern zero{};
    // Only the top bit of word 7, the dec256 sign, is set: negative zero, matching f's sign -1.
    zero[7]               = 0x80000000;
    const unsigned rounds = sweep_alloc_faults(
        [&] {
            pattern got;
            encode(i256, f.get(), got);
            return got;
        },
        [&](const pattern &got) {
            EXPECT_TRUE(got == exact || got == text || got == zero) << hex(got, 8);
        });
    EXPECT_GT(rounds, 0u);

    // Decoding beyond the text range needs the heap as well.
    pattern p{};
    p[0] = 123456789;
    // Coefficient 123456789 with biased exponent 20000 below the value that stands for 10^0 in the
    // previous test (611867 + 30000 was 10^30000), so the value lies outside the text range where
    // decoding needs the heap.
    p[7] = static_cast<std::uint32_t>(611867 - 20000) << 11;
    owned_float want(4096), got(4096);
    // The reference decoding runs before the sweep, with allocation working.
    ASSERT_TRUE(decode(i256, want.get(), p));
    const unsigned decode_rounds = sweep_alloc_faults([&] { return decode(i256, got.get(), p); },
                                                      [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_GT(decode_rounds, 0u);
    // The same record decodes again after the sweep and must match the reference, so the failed
    // rounds left nothing that changes a later result.
    ASSERT_TRUE(decode(i256, got.get(), p));
    EXPECT_EQ(describe(got.get()), describe(want.get()));
}

} // namespace
