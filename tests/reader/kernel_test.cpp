// The string-run kernels against the scalar kernel, the whole reader under every kernel, and
// error positions against a byte-by-byte count of lines and columns.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "reader/corpus.hpp"
#include "reader/reader_support.hpp"
#include "reader/scan_kernels.hpp"

namespace {

using wxl::test::read_doc;
using wxl::test::read_result;

// Restores the best kernel and the fast paths at the end of a test.
struct kernel_guard {
    ~kernel_guard() {
        wxl::reader::testing::force_kernel(nullptr);
        wxl::reader::testing::force_slow_path(false);
    }
};

TEST(reader_kernels, agree_with_scalar_at_every_length_alignment_and_position) {
    size_t count                            = 0;
    const wxl::reader::scan_kernel *kernels = wxl::reader::testing::usable_kernels(&count);
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(kernels[count - 1].name, "scalar");
    const uint8_t specials[] = {'"', '\\', 0x00, 0x1F, 0x7F, 0x80, 0xC3, 0xFF, '\n', '\t'};
    for (size_t k = 0; k < count; ++k) {
        SCOPED_TRACE(kernels[k].name);
        for (size_t len = 0; len <= 80; ++len) {
            for (size_t align = 0; align < 32; align += (len < 40 ? 1 : 7)) {
                for (size_t pos = 0; pos <= len; ++pos) {
                    for (uint8_t special : specials) {
                        // The input ends exactly at the end of its allocation.
                        auto buf   = std::make_unique<uint8_t[]>(align + len);
                        uint8_t *p = buf.get() + align;
                        for (size_t i = 0; i < len; ++i)
                            p[i] = static_cast<uint8_t>('a' + (i % 26));
                        if (pos < len) p[pos] = special;
                        auto out          = std::make_unique<uint8_t[]>(len + 1);
                        auto ref          = std::make_unique<uint8_t[]>(len + 1);
                        const size_t got  = kernels[k].plain_run(p, len, out.get());
                        const size_t want = wxl::reader::plain_run_scalar(p, len, ref.get());
                        ASSERT_EQ(got, want) << "len " << len << " align " << align << " pos "
                                             << pos << " byte " << int(special);
                        ASSERT_EQ(std::memcmp(out.get(), ref.get(), want), 0);
                    }
                    if (len > 40) pos += 5;
                }
            }
        }
    }
}

// A number of any shape the grammar allows, often near the ends of the 64-bit range or past
// them, sometimes under an annotation or with a unit.
std::string number_text(std::mt19937 &rng) {
    static const char *near_limits[] = {"18446744073709551615",
                                        "18446744073709551616",
                                        "9223372036854775808",
                                        "9223372036854775807",
                                        "9999999999999999999",
                                        "00000000000000000000012",
                                        "0",
                                        "007"};
    static const char *prefixes[]    = {"", "", "", "", "<sint:8> ", "<uint:16> ", "<float> "};
    static const char *suffixes[]    = {"", "", "", "", " m", " $EUR"};
    std::string s                    = prefixes[rng() % std::size(prefixes)];
    if (rng() % 3 == 0) s += '-';
    if (rng() % 3 == 0) {
        s += near_limits[rng() % std::size(near_limits)];
    } else {
        const size_t digits = 1 + rng() % 22;
        for (size_t i = 0; i < digits; ++i) s += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) s += "." + std::to_string(rng() % 1000);
    if (rng() % 4 == 0) s += std::string(rng() % 2 ? "e" : "E") + (rng() % 2 ? "-" : "") + "12";
    return s + suffixes[rng() % std::size(suffixes)];
}

// A document of statements with strings of every kind and length, numbers, keys and blanks.
std::string generated_document(std::mt19937 &rng, size_t statements) {
    static const char *pieces[] = {
        "plain", "\\n", "\\\"", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        " ",     "\t",  "\r\n", "x"};
    std::string doc = "#!wexlan 1.1\n";
    for (size_t i = 0; i < statements; ++i) {
        doc += ".k" + std::to_string(i) + (rng() % 2 ? " = " : "=");
        switch (rng() % 4) {
        case 0:
        case 1: {
            doc += '"';
            const size_t parts = rng() % 40;
            for (size_t j = 0; j < parts; ++j) {
                const size_t run = rng() % 5 == 0 ? rng() % 100 : 1;
                for (size_t r = 0; r < run; ++r) doc += pieces[rng() % std::size(pieces)];
            }
            doc += '"';
            break;
        }
        case 2:
            doc += std::to_string(rng()) + (rng() % 2 ? ".5e3" : "");
            break;
        default:
            doc += "[\"a\", \"" + std::string(rng() % 70, 'b') + "\", 1]";
            break;
        }
        doc += rng() % 3 ? ";\n" : "; ";
    }
    return doc;
}

TEST(reader_kernels, whole_reader_agrees_under_every_kernel) {
    kernel_guard guard;
    size_t count                            = 0;
    const wxl::reader::scan_kernel *kernels = wxl::reader::testing::usable_kernels(&count);
    const uint32_t seed                     = 99;
    std::mt19937 rng(seed);
    for (int doc_index = 0; doc_index < 20; ++doc_index) {
        const std::string doc = generated_document(rng, 100);
        ASSERT_TRUE(wxl::reader::testing::force_kernel("scalar"));
        const read_result ref = read_doc(doc);
        ASSERT_TRUE(ref.ok) << "seed " << seed << " doc " << doc_index << ": "
                            << ref.trace.substr(ref.trace.size() > 200 ? ref.trace.size() - 200
                                                                       : 0);
        for (size_t k = 0; k < count; ++k) {
            ASSERT_TRUE(wxl::reader::testing::force_kernel(kernels[k].name));
            EXPECT_EQ(read_doc(doc).trace, ref.trace)
                << kernels[k].name << " seed " << seed << " doc " << doc_index;
            EXPECT_EQ(read_doc(doc, {}, 13).trace, ref.trace) << kernels[k].name << " chunks of 13";
        }
    }
    EXPECT_FALSE(wxl::reader::testing::force_kernel("no such kernel"));
}

// Reads a document with every shortcut (runs, fused steps) and again byte by byte through the
// machine; both traces must agree, in one piece and in chunks.
void expect_same_both_ways(const std::string &doc, const wxlr_read_options &opt,
                           const std::string &what) {
    wxl::reader::testing::force_slow_path(true);
    const read_result slow = read_doc(doc, opt);
    wxl::reader::testing::force_slow_path(false);
    ASSERT_EQ(read_doc(doc, opt).trace, slow.trace)
        << what << " " << wxl::test::quote(doc.data(), doc.size());
    ASSERT_EQ(read_doc(doc, opt, 3).trace, slow.trace) << what << " in chunks of 3";
}

TEST(reader_fast_paths, agree_with_the_byte_machine) {
    kernel_guard guard;
    const uint32_t seed = 4242;
    std::mt19937 rng(seed);
    for (int i = 0; i < 30; ++i)
        expect_same_both_ways(generated_document(rng, 60), {},
                              "seed " + std::to_string(seed) + " doc " + std::to_string(i));
    // Numbers of every shape, failures and all: the read recovers and goes on.
    wxlr_read_options recovering{};
    recovering.recover = 1;
    for (int i = 0; i < 30; ++i) {
        std::string doc = "#!wexlan 1.1\n";
        for (int j = 0; j < 40; ++j) {
            doc += ".n = " + number_text(rng);
            if (rng() % 4 == 0) doc += ", " + number_text(rng);
            if (rng() % 4 == 0)
                doc = doc + "; .a = [" + number_text(rng) + ", " + number_text(rng) + "]";
            doc += rng() % 2 ? ";\n" : "; ";
        }
        expect_same_both_ways(doc, recovering,
                              "seed " + std::to_string(seed) + " numbers " + std::to_string(i));
    }
    size_t index = 0;
    for (const auto &c : wxl::test::corpus()) {
        if (c.chunk_dependent) continue;
        expect_same_both_ways(c.input, c.options, c.name);
        // and with small damage: a byte of the grammar replaced at every position
        for (size_t pos = 0; pos < c.input.size() && pos < 64; ++pos, ++index) {
            std::string doc       = c.input;
            doc[pos]              = ".=;\" \t\n0-e[],#"[rng() % 14];
            wxlr_read_options opt = c.options;
            opt.recover           = static_cast<uint8_t>(index & 1);
            expect_same_both_ways(doc, opt, c.name + " damaged at " + std::to_string(pos));
        }
    }
}

// Line and column of the byte at pos, counted byte by byte: a line ends at CR, LF or CR LF;
// a tab moves to the next multiple of 4; UTF-8 continuation bytes take no column.
void naive_position(const std::string &doc, size_t pos, uint64_t &line, uint64_t &col) {
    line = 1;
    col  = 0;
    for (size_t i = 0; i <= pos; ++i) {
        const unsigned char b = static_cast<unsigned char>(doc[i]);
        if (b == '\t')
            col = (col / 4) * 4 + 4;
        else if ((b & 0xC0) != 0x80)
            ++col;
        if (i == pos) break;
        if (b == '\r' || (b == '\n' && (i == 0 || doc[i - 1] != '\r'))) {
            ++line;
            col = 0;
        } else if (b == '\n') {
            col = 0;
        }
    }
}

TEST(reader_positions, error_positions_match_a_byte_count) {
    const uint32_t seed = 1234;
    std::mt19937 rng(seed);
    for (int i = 0; i < 300; ++i) {
        std::string doc = generated_document(rng, 1 + rng() % 30);
        // A control byte inside a string is an error at exactly that byte.
        std::vector<size_t> string_bytes;
        bool in_string = false;
        for (size_t j = 0; j < doc.size(); ++j) {
            if (doc[j] == '"' && doc[j - 1] != '\\')
                in_string = !in_string;
            else if (in_string && doc[j] != '\\' && doc[j - 1] != '\\' &&
                     (static_cast<unsigned char>(doc[j]) & 0xC0) != 0x80)
                string_bytes.push_back(j);
        }
        if (string_bytes.empty()) continue;
        const size_t pos = string_bytes[rng() % string_bytes.size()];
        doc[pos]         = '\x01';
        uint64_t line, col;
        naive_position(doc, pos, line, col);
        for (uint32_t step : {0u, 1u, 5u}) {
            const read_result r = read_doc(doc, {}, step);
            ASSERT_EQ(r.status, WXL_STATUS_UNEXPECTED_INPUT_BYTE)
                << "seed " << seed << " doc " << i;
            EXPECT_EQ(r.offset, pos) << "seed " << seed << " doc " << i;
            EXPECT_EQ(r.line, line) << "seed " << seed << " doc " << i << " step " << step;
            EXPECT_EQ(r.column, col) << "seed " << seed << " doc " << i << " step " << step;
        }
    }
}

} // namespace
