// UTF-8 well-formedness: the documented sequences, and the fast path against the byte-by-byte
// decoder on random byte strings of every shape.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "scalar/utf8.hpp"
#include "wexlan_scalar.h"

namespace {

struct utf8_case {
    std::string bytes;
    bool ok;
};

TEST(utf8, documented_sequences) {
    const utf8_case cases[] = {
        {"",                 true},
        {"plain ascii",      true},
        {std::string("a\0b", 3),   true}, // NUL counts as text
        {"\xE2\x82\xAC",                  true        }, // euro sign
        {"\xF0\x9F\x98\x80",                  true}, // U+1F600
        {"\xF4\x8F\xBF\xBF",                  true        }, // U+10FFFF
        {"\xED\x9F\xBF",                  true}, // U+D7FF
        {"\xED\xA0\x80",                  false        }, // surrogate
        {"\xC0\x80",                  false    }, // overlong
        {"\xC1\xBF",                  false        },
        {"\xE0\x9F\xBF",                  false}, // overlong three-byte
        {"\xF0\x8F\xBF\xBF",                  false    }, // overlong four-byte
        {"\xF4\x90\x80\x80",                  false}, // above U+10FFFF
        {"\xF5\x80\x80\x80",                  false    },
        {"\xE2\x82",                  false        }, // cut off
        {"\x80",                  false        }, // lone continuation
        {"\xC3\xA4\xFF",                  false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wxl_validate_string(c.bytes.data(), c.bytes.size()), c.ok)
            << testing::PrintToString(c.bytes);
    }
    EXPECT_TRUE(wxl_validate_string(nullptr, 0));
    EXPECT_FALSE(wxl_validate_string(nullptr, 1));
}

// Random strings built from pieces that stress both paths: ASCII runs across word and
// block edges, valid sequences, and bytes that break them at every position.
std::string random_text(std::mt19937_64 &rng) {
    static const char *pieces[] = {"a",
                                   "0123456789abcdef0123456789abcdef",
                                   "\xC3\xA4",
                                   "\xE2\x82\xAC",
                                   "\xF0\x9F\x98\x80",
                                   "\xED\x9F\xBF"};
    std::string s;
    size_t target = rng() % 4 == 0 ? rng() % 400 : rng() % 80; // long ones split in two
    while (s.size() < target) {
        unsigned k = rng() % 10;
        if (k < 6)
            s += pieces[k];
        else if (k < 8)
            s.push_back(static_cast<char>(rng() & 0xFF)); // any byte
        else
            s.append(static_cast<size_t>(rng() % 40), 'x');
    }
    if (!s.empty() && rng() % 3 == 0) s.resize(rng() % s.size()); // cut anywhere
    return s;
}

TEST(utf8_diff, fast_path_matches_byte_decoder) {
    constexpr unsigned seed = 7;
    std::mt19937_64 rng(seed);
    unsigned valid = 0;
    for (unsigned i = 0; i < 200000; ++i) {
        std::string s = random_text(rng);
        // every alignment of the start, so word loads straddle all boundaries
        std::string padded = std::string(i % 8, ' ') + s;
        const auto *p      = reinterpret_cast<const unsigned char *>(padded.data()) + i % 8;
        bool want          = wxl::scalar::validate_utf8_reference(p, s.size());
        bool got           = wxl::scalar::validate_utf8(p, s.size());
        valid += want;
        ASSERT_EQ(got, want) << "seed " << seed << " index " << i << " bytes "
                             << testing::PrintToString(s);
    }
    EXPECT_GT(valid, 10000u); // both outcomes are well represented
    EXPECT_LT(valid, 190000u);
}

TEST(utf8_diff, bad_byte_at_every_position_of_two_blocks) {
    for (size_t len = 1; len <= 160; ++len) {
        for (size_t pos = 0; pos < len; ++pos) {
            for (unsigned char bad : {0x80, 0xC0, 0xFF, 0xE2, 0xF0}) {
                std::string s(len, 'a');
                s[pos]        = static_cast<char>(bad);
                const auto *p = reinterpret_cast<const unsigned char *>(s.data());
                ASSERT_EQ(wxl::scalar::validate_utf8(p, len),
                          wxl::scalar::validate_utf8_reference(p, len))
                    << "len " << len << " pos " << pos << " byte " << unsigned(bad);
            }
        }
    }
}

} // namespace

namespace {

TEST(utf8_diff, split_point_inside_multibyte_runs) {
    // Long runs of two-, three- and four-byte characters put the middle of the text on
    // continuation bytes; the halves must still agree with the byte decoder.
    for (const char *ch : {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        for (size_t copies = 16; copies <= 48; ++copies) {
            std::string s;
            for (size_t i = 0; i < copies; ++i) s += ch;
            for (size_t cut = 0; cut < 4; ++cut) {
                std::string t = s.substr(0, s.size() - cut);
                for (size_t pos = 0; pos <= t.size(); ++pos) {
                    std::string u = t;
                    if (pos < u.size()) u[pos] = static_cast<char>(u[pos] ^ 0x40); // break one byte
                    const auto *p = reinterpret_cast<const unsigned char *>(u.data());
                    ASSERT_EQ(wxl::scalar::validate_utf8(p, u.size()),
                              wxl::scalar::validate_utf8_reference(p, u.size()))
                        << testing::PrintToString(u);
                }
            }
        }
    }
}

} // namespace
