// Text in bases 2 to 62, 64 and 85, buffer sizes, and the fixed-width conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bigint/bigint_support.hpp"

namespace {

using namespace wxl::test;

// One parse expectation. A value of at most 64 bits lets the test rebuild the magnitude from no
// more than two limbs.
struct parse_case {
    const char *text;
    std::uint32_t base;
    bool ok;
    std::uint64_t value; // magnitude when ok
    bool negative;
};
// From these rows: base 62 uses 0-9 for 0-9, a-z for 10-35 and A-Z for 36-61; base 64 uses the
// standard base64 order, so "BA" is 1 * 64 + 0 = 64; base 85 digits count up from '!', so '-' is
// 12, 'u' is 84, and "!!#" is 0 * 85^2 + 0 * 85 + 2 = 2.
constexpr parse_case parse_cases[] = {
    {"-0",                                             10,   true,  0,                     false}, // zero drops its sign
    {"+12",                                            10,   true,  12,                    false},
    {"-12",                                            10,   true,  12,                    true },
    {"ff",                                             16,   true,  255,                   false},
    {"FF",                                             16,   true,  255,                   false}, // case-insensitive up to base 36
    {"Z",                                              36,   true,  35,                    false},
    {"Z",                                              62,   true,  61,                    false}, // upper case above lower case from base 37
    {"z",                                              62,   true,  35,                    false},
    {"/",                                              64,   true,  63,                    false},
    {"+",                                              64,   true,  62,                    false}, // a digit, not a sign, in base 64
    {"A",                                              64,   true,  0,                     false},
    {"BA",                                             64,   true,  64,                    false},
    {"u",                                              85,   true,  84,                    false},
    {"-",                                              85,   true,  12,                    false}, // a digit, not a sign, in base 85
    {"!!#",                                            85,   true,  2,                     false},
    {"0000000000000000000000000000000000000000000001", 2,    true,  1,                     false},
    {"18446744073709551615",                           10,   true,  18446744073709551615u, false},
    {"",                                               10,   false, 0,                     false}, // empty text
    {"-",                                              10,   false, 0,                     false}, // a lone sign
    {"+",                                              10,   false, 0,                     false},
    {"1 2",                                            10,   false, 0,                     false}, // space
    {" 12",                                            10,   false, 0,                     false},
    {"12 ",                                            10,   false, 0,                     false},
    {"1_000",                                          10,   false, 0,                     false},
    {"1.5",                                            10,   false, 0,                     false},
    {"--1",                                            10,   false, 0,                     false}, // second sign
    {"+-1",                                            10,   false, 0,                     false},
    {"1-",                                             10,   false, 0,                     false}, // sign in the wrong place
    {"-1",                                             64,   false, 0,                     false}, // "-" is not a digit of base 64
    {"QQ==",                                           64,   false, 0,                     false}, // no padding
    {"v",                                              85,   false, 0,                     false}, // past "u"
    {" ",                                              85,   false, 0,                     false},
    {"2",                                              2,    false, 0,                     false}, // digit not below the base
    {"g",                                              16,   false, 0,                     false},
    {"Z",                                              35,   false, 0,                     false},
    {"\xC3\xA9",                                       62,   false, 0,                     false}, // bytes above 127
    {"1",                                              0,    false, 0,                     false}, // bases outside 2..62, 64, 85
    {"1",                                              1,    false, 0,                     false},
    {"1",                                              63,   false, 0,                     false},
    {"1",                                              65,   false, 0,                     false},
    {"1",                                              86,   false, 0,                     false},
    {"1",                                              1000, false, 0,                     false},
};

TEST(int_from_str, accepts_and_rejects) {
    for (const auto &c : parse_cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        auto v = make_int();
        // The result must be true exactly for the accepted rows. Rejected rows check nothing more.
        ASSERT_EQ(wxl_int_from_str(v.get(), c.text, c.base), c.ok);
        if (!c.ok) continue;
        std::uint64_t mag = 0;
        // Every accepted value fits in 64 bits, so a third limb would mean the value was not
        // normalised.
        ASSERT_LE(v->count, 2u);
        // Reads from the top limb down, shifting 32 bits each step, because `limbs[0]` holds the
        // lowest 32 bits.
        for (std::uint32_t i = v->count; i-- > 0;) mag = (mag << 32) | v->limbs[i];
        EXPECT_EQ(mag, c.value);
        EXPECT_EQ(v->negative, c.negative);
        // Zero has a count of 0. Any other value must not end in a zero limb.
        if (v->count > 0) {
            EXPECT_NE(v->limbs[v->count - 1], 0u); // normal form
        }
    }
}

TEST(int_from_str, leaves_the_documented_state_on_failure) {
    auto v = make_int();
    ASSERT_TRUE(wxl_int_from_str(v.get(), "-5", 10));
    // Each of the next four refusals comes before any digit is read: empty text, a lone sign, an
    // unsupported base, and null text. The earlier -5 must survive all of them.
    EXPECT_FALSE(wxl_int_from_str(v.get(), "", 10)); // refused before any digit: untouched
    EXPECT_FALSE(wxl_int_from_str(v.get(), "-", 10));
    EXPECT_FALSE(wxl_int_from_str(v.get(), "5", 63));
    EXPECT_FALSE(wxl_int_from_str(v.get(), nullptr, 10));
    EXPECT_EQ(v->count, 1u);
    EXPECT_TRUE(v->negative);
    EXPECT_FALSE(wxl_int_from_str(v.get(), "-12x", 10)); // reset, then refused: zero
    EXPECT_EQ(v->count, 0u);
    EXPECT_FALSE(v->negative);
    // A null target is refused without touching anything.
    EXPECT_FALSE(wxl_int_from_str(nullptr, "1", 10));
}

TEST(int_from_str, holds_32768_bits_and_no_more) {
    auto v = make_int();
    // 2^32768 is about 10^9864.15, so 10^9864 - 1 (9864 nines) fits in 1024 limbs. 10^9865 - 1
    // needs more than 32768 bits.
    const std::string nines_fit(9864, '9'), nines_over(9865, '9');
    EXPECT_TRUE(wxl_int_from_str(v.get(), nines_fit.c_str(), 10));
    EXPECT_EQ(v->count, 1024u);
    EXPECT_FALSE(wxl_int_from_str(v.get(), nines_over.c_str(), 10));
    // A text that overflows the limit leaves zero, not a truncated value.
    EXPECT_EQ(v->count, 0u);
    // Powers of two: exactly 32768 bits fit, one more does not; leading zeros are free.
    const std::string ones(32768, '1');
    EXPECT_TRUE(wxl_int_from_str(v.get(), ones.c_str(), 2));
    EXPECT_EQ(wxl_int_bitlen(v.get()), 32768u);
    // 32769 ones need 32769 bits, one more than the limit.
    EXPECT_FALSE(wxl_int_from_str(v.get(), ("1" + ones).c_str(), 2));
    // 40000 leading zeros ahead of the same 32768 ones are accepted, so the limit counts value
    // bits, not text length.
    EXPECT_TRUE(wxl_int_from_str(v.get(), (std::string(40000, '0') + ones).c_str(), 2));
    // "1" followed by 8192 hex zeros is 16^8192 = 2^32768, one bit too many. Skipping the "1"
    // leaves 8192 zeros, which parse to zero.
    const std::string hex_over = "1" + std::string(8192, '0');
    EXPECT_FALSE(wxl_int_from_str(v.get(), hex_over.c_str(), 16));
    EXPECT_TRUE(wxl_int_from_str(v.get(), hex_over.c_str() + 1, 16));
    // 20000 zeros and then "7" give a one-limb value.
    EXPECT_TRUE(wxl_int_from_str(v.get(), (std::string(20000, '0') + "7").c_str(), 10));
    EXPECT_EQ(v->count, 1u);
}

TEST(int_from_str, fills_a_caller_buffer_or_fails) {
    // Two limbs hold values up to 2^64 - 1, and this buffer cannot grow past them.
    buffer_int b(2);
    EXPECT_TRUE(wxl_int_from_str(&b.v, "18446744073709551615", 10));
    EXPECT_EQ(b.v.count, 2u);
    // 2^64 needs a third limb. The parse fails, resets to zero and keeps the caller's storage.
    EXPECT_FALSE(wxl_int_from_str(&b.v, "18446744073709551616", 10));
    EXPECT_EQ(b.v.count, 0u);
    EXPECT_EQ(b.v.limbs, b.storage.data());
    // Hex 1 followed by 16 zeros is 16^16 = 2^64, which also needs three limbs.
    EXPECT_FALSE(wxl_int_from_str(&b.v, "10000000000000000", 16));
}

struct format_case {
    std::uint64_t value;
    bool negative;
    std::uint32_t base;
    const char *text;
};
// Base 85 "\"!" is 1 * 85 + 0 = 85, since '"' is the digit after '!'. Zero is "A" in base 64 and
// "!" in base 85, the first digit of each alphabet.
constexpr format_case format_cases[] = {
    {255,                   false, 16, "ff"                                       },
    {255,                   true,  16, "-ff"                                      },
    {61,                    false, 62, "Z"                                        },
    {35,                    false, 62, "z"                                        },
    {35,                    false, 36, "z"                                        },
    {63,                    false, 64, "/"                                        },
    {64,                    false, 64, "BA"                                       },
    {0,                     false, 85, "!"                                        },
    {84,                    false, 85, "u"                                        },
    {85,                    false, 85, "\"!"                                      },
    {0,                     false, 64, "A"                                        },
    {0,                     false, 10, "0"                                        },
    {0,                     true,  10, "0"                                        }, // zero never shows a sign
    {0,                     true,  64, "A"                                        }, // not even in the bases without sign
    {5,                     false, 2,  "101"                                      },
    {18446744073709551615u, true,  10, "-18446744073709551615"                    },
    {18446744073709551615u, false, 3,  "11112220022122120101211020120210210211220"},
    {1000000000000000000u,  false, 10, "1000000000000000000"                      },
};

TEST(int_to_str, formats_each_alphabet) {
    for (const auto &c : format_cases) {
        SCOPED_TRACE(testing::Message() << c.value << " base " << c.base);
        auto v = make_int();
        ASSERT_TRUE(wxl_int_from_uint64(v.get(), c.value));
        // The sign flag is set by hand, including on zero, to check that formatting ignores it
        // there.
        v->negative = c.negative;
        char buf[80];
        // The return value is the text length without the terminating NUL. Eighty bytes is room
        // enough for the 41-digit base-3 row.
        const std::int32_t len = wxl_int_to_str(v.get(), buf, sizeof buf, c.base);
        EXPECT_EQ(len, static_cast<std::int32_t>(std::string(c.text).size()));
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(int_to_str, needs_exactly_digits_sign_and_nul) {
    // Values through both the bit path and the division path, with and without sign.
    struct size_case {
        const char *text;
        std::uint32_t base;
    };
    // "ff" in base 16 takes the bit path, while the base-10 and base-36 rows divide. "zz" is 35 *
    // 36 + 35 = 1295.
    const size_case cases[] = {
        {"-ff",                             16},
        {"ff",                              16},
        {"-123456789012345678901234567890", 10},
        {"123456789012345678901234567890",  10},
        {"zz",                              36}
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " base " << c.base);
        auto v = make_int();
        ASSERT_TRUE(wxl_int_from_str(v.get(), c.text, c.base));
        // Exactly the digits, the sign if any, and one byte for the NUL.
        const std::size_t need = std::string(c.text).size() + 1;
        std::vector<char> buf(need);
        EXPECT_EQ(wxl_int_to_str(v.get(), buf.data(), need, c.base),
                  static_cast<std::int32_t>(need - 1));
        EXPECT_STREQ(buf.data(), c.text);
        // One byte short must be refused with -1, so there is no partial or unterminated write.
        EXPECT_EQ(wxl_int_to_str(v.get(), buf.data(), need - 1, c.base), -1);
    }
}

TEST(int_to_str, refuses_bad_arguments) {
    auto v = make_int();
    // "-7" needs three bytes: the sign, the digit and the NUL.
    ASSERT_TRUE(wxl_int_from_str(v.get(), "-7", 10));
    char buf[16];
    EXPECT_EQ(wxl_int_to_str(v.get(), buf, sizeof buf, 64), -1); // no sign in base 64
    EXPECT_EQ(wxl_int_to_str(v.get(), buf, sizeof buf, 85), -1);
    EXPECT_EQ(wxl_int_to_str(nullptr, buf, sizeof buf, 10), -1);
    EXPECT_EQ(wxl_int_to_str(v.get(), nullptr, sizeof buf, 10), -1);
    EXPECT_EQ(wxl_int_to_str(v.get(), buf, 0, 10), -1);
    // One byte cannot hold even a NUL plus a digit.
    EXPECT_EQ(wxl_int_to_str(v.get(), buf, 1, 10), -1);
    for (std::uint32_t base : {0u, 1u, 63u, 65u, 86u, 4096u})
        EXPECT_EQ(wxl_int_to_str(v.get(), buf, sizeof buf, base), -1) << base;
    auto zero = make_int();
    // Zero still needs "0" plus the NUL. One byte is refused; two bytes give length 1.
    EXPECT_EQ(wxl_int_to_str(zero.get(), buf, 1, 10), -1);
    EXPECT_EQ(wxl_int_to_str(zero.get(), buf, 2, 10), 1);
}

TEST(int_str_bufsize, covers_sign_digits_and_nul) {
    struct bufsize_case {
        std::uint32_t bits, base;
        std::uint64_t size;
    };
    // Each size covers a sign, the digits and the NUL. The base-2 rows show this exactly: 32768
    // bits need 32768 digits plus 2. Bases 0 and 1 are unsupported for formatting, yet they still
    // get a positive size rather than an error value.
    constexpr bufsize_case cases[] = {
        {0,           10, 4          },
        {64,          10, 24         },
        {64,          16, 18         },
        {128,         85, 24         },
        {7,           1,  4          },
        {7,           0,  4          },
        {1,           2,  3          },
        {32768,       2,  32770      },
        {32768,       10, 10925      },
        {0xFFFFFFFFu, 2,  4294967297u}, // no 32-bit overflow
        {0xFFFFFFFFu, 64, 715827885u },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits base " << c.base);
        // The result is 64-bit, so 2^32 - 1 bits in base 2 gives 2^32 + 1 without wrapping.
        EXPECT_EQ(wxl_int_str_bufsize(c.bits, c.base), c.size);
    }
}

TEST(int_str_bufsize, is_enough_for_the_widest_value_in_every_base) {
    auto v = make_int();
    for (std::uint32_t bits : {1u, 31u, 32u, 33u, 64u, 100u, 1000u, 32768u}) {
        // Ones in base 2 give 2^bits - 1, the widest value of that bit length, so no shorter value
        // could need a bigger buffer.
        ASSERT_TRUE(wxl_int_from_str(v.get(), std::string(bits, '1').c_str(), 2)); // 2^bits - 1
        for (std::uint32_t base = 2; base <= 85; ++base) {
            // Skips the unsupported bases: 63, and 65 through 84.
            if (base == 63 || (base > 64 && base < 85)) continue;
            SCOPED_TRACE(testing::Message() << bits << " bits base " << base);
            // A sign is added wherever the base allows one, so the sign byte is part of what the
            // buffer must cover.
            v->negative = base != 64 && base != 85;
            std::vector<char> buf(wxl_int_str_bufsize(bits, base));
            EXPECT_GT(wxl_int_to_str(v.get(), buf.data(), buf.size(), base), 0);
        }
    }
}

// Fixed-width conversions: each type's limits and one past them.
template <class T> void check_native(bool (*from)(wxl_int *, T), bool (*to)(const wxl_int *, T *)) {
    using lim = std::numeric_limits<T>;
    auto v    = make_int();
    // The T(...) casts bring the results of `min + 1` and `max - 1` back to T, because arithmetic
    // on 8- and 16-bit types yields int.
    for (T x : {lim::min(), T(lim::min() + 1), T(0), T(1), T(lim::max() - 1), lim::max()}) {
        // Unary plus prints the 8-bit types as numbers rather than as characters.
        SCOPED_TRACE(testing::Message() << "x " << +x);
        ASSERT_TRUE(from(v.get(), x));
        // Only a negative input sets the sign flag, and unsigned inputs never do.
        EXPECT_EQ(v->negative, x < 0);
        T out = 0;
        ASSERT_TRUE(to(v.get(), &out));
        EXPECT_EQ(out, x);
        // A null output pointer is refused even for a value that would fit.
        EXPECT_FALSE(to(v.get(), nullptr));
    }
    // One past each end, built through the 64-bit conversions.
    T sentinel = 42;
    // For widths below 64 bits, one past each end still fits in int64. For the unsigned types
    // `min()` is 0, so `min() - 1` is -1.
    if constexpr (sizeof(T) < 8) {
        ASSERT_TRUE(wxl_int_from_int64(v.get(), std::int64_t{lim::max()} + 1));
        EXPECT_FALSE(to(v.get(), &sentinel));
        ASSERT_TRUE(wxl_int_from_int64(v.get(), std::int64_t{lim::min()} - 1));
        EXPECT_FALSE(to(v.get(), &sentinel));
    } else if constexpr (lim::is_signed) {
        // One past each end of int64, -2^63 - 1 and 2^63, does not fit in int64, so both are built
        // from text.
        ASSERT_TRUE(wxl_int_from_str(v.get(), "9223372036854775808", 10)); // +2^63
        EXPECT_FALSE(to(v.get(), &sentinel));
        ASSERT_TRUE(wxl_int_from_str(v.get(), "-9223372036854775809", 10));
        EXPECT_FALSE(to(v.get(), &sentinel));
    } else {
        ASSERT_TRUE(wxl_int_from_str(v.get(), "18446744073709551616", 10)); // 2^64
        EXPECT_FALSE(to(v.get(), &sentinel));
        // For uint64, -1 is the value just below the range.
        ASSERT_TRUE(wxl_int_from_str(v.get(), "-1", 10));
        EXPECT_FALSE(to(v.get(), &sentinel));
    }
    // No failed conversion above may have written to `sentinel`.
    EXPECT_EQ(sentinel, 42); // out is not written on failure
    EXPECT_FALSE(from(nullptr, 1));
    EXPECT_FALSE(to(nullptr, &sentinel));
}

TEST(int_native, round_trips_every_width_at_its_limits) {
    check_native<std::uint64_t>(wxl_int_from_uint64, wxl_int_to_uint64);
    check_native<std::int64_t>(wxl_int_from_int64, wxl_int_to_int64);
    check_native<std::uint32_t>(wxl_int_from_uint32, wxl_int_to_uint32);
    check_native<std::int32_t>(wxl_int_from_int32, wxl_int_to_int32);
    check_native<std::uint16_t>(wxl_int_from_uint16, wxl_int_to_uint16);
    check_native<std::int16_t>(wxl_int_from_int16, wxl_int_to_int16);
    check_native<std::uint8_t>(wxl_int_from_uint8, wxl_int_to_uint8);
    check_native<std::int8_t>(wxl_int_from_int8, wxl_int_to_int8);
}

TEST(int_native, most_negative_int64_is_exact) {
    auto v = make_int();
    // The magnitude 2^63 must come out exactly, even though it has no positive int64 counterpart.
    ASSERT_TRUE(wxl_int_from_int64(v.get(), std::numeric_limits<std::int64_t>::min()));
    ASSERT_EQ(v->count, 2u);
    EXPECT_EQ(v->limbs[0], 0u);
    // 2^63 is limb 1 with only its top bit set (2^31), over a zero limb 0.
    EXPECT_EQ(v->limbs[1], 2147483648u);
    EXPECT_TRUE(v->negative);
    std::uint64_t u = 0;
    // The value is negative, so the unsigned conversion refuses it.
    EXPECT_FALSE(wxl_int_to_uint64(v.get(), &u));
}

TEST(int_native, narrow_ranges) {
    struct narrow_case {
        const char *text;
        bool u8, i8, u32;
    };
    // 256 is too big for both 8-bit types but fits uint32. -128 fits only int8, and -129 fits none
    // of these. 2^32 is one past uint32. "-0" parses to unsigned zero, so every type accepts it.
    constexpr narrow_case cases[] = {
        {"256",        false, false, true },
        {"-128",       false, true,  false},
        {"-129",       false, false, false},
        {"127",        true,  true,  true },
        {"4294967296", false, false, false},
        {"-0",         true,  true,  true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto v = make_int();
        ASSERT_TRUE(wxl_int_from_str(v.get(), c.text, 10));
        std::uint8_t u8;
        std::int8_t i8;
        std::uint32_t u32;
        EXPECT_EQ(wxl_int_to_uint8(v.get(), &u8), c.u8);
        EXPECT_EQ(wxl_int_to_int8(v.get(), &i8), c.i8);
        EXPECT_EQ(wxl_int_to_uint32(v.get(), &u32), c.u32);
    }
    // The unsigned forms refuse a zero that carries the sign flag.
    auto z      = make_int();
    // Setting the flag by hand gives zero with a sign, a state that parsing never produces.
    z->negative = true;
    std::uint64_t u64;
    std::int64_t i64 = 7;
    EXPECT_FALSE(wxl_int_to_uint64(z.get(), &u64));
    // The signed conversion accepts this zero and writes 0 over the earlier 7.
    EXPECT_TRUE(wxl_int_to_int64(z.get(), &i64));
    EXPECT_EQ(i64, 0);
}

TEST(int_native, needs_two_limbs_of_room) {
    buffer_int one(1), two(2), none(0);
    // 5 fits in one limb, yet a one-limb buffer is refused. The conversions ask for two limbs of
    // room whatever the value.
    EXPECT_FALSE(wxl_int_from_uint8(&one.v, 5));
    // A refused conversion leaves the target at zero.
    EXPECT_EQ(one.v.count, 0u);
    EXPECT_TRUE(wxl_int_from_uint8(&two.v, 5));
    // The magnitude of -1 fits easily in the two-limb buffer, and the sign is kept in the flag.
    EXPECT_TRUE(wxl_int_from_int64(&two.v, -1));
    EXPECT_TRUE(wxl_int_from_int32(&none.v, 0)); // zero needs no room
    EXPECT_FALSE(none.v.negative);
}

} // namespace
