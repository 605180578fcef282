// The writer's fast paths against the straightforward ones, on texts generated from a fixed
// seed: keys against the identifier validator, string bytes against a byte-by-byte scan and
// the UTF-8 validator, decimal numbers against the full number check, and strings escaped
// straight into a memory sink against the same strings sent piece by piece to a custom sink.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "writer/quick_checks.hpp"
#include "writer/writer_support.hpp"

using namespace wt;

namespace {

// The fixed seed is printed with the index in every failure message, so the failing text can be
// regenerated.
constexpr uint32_t seed = 20261214;

// Texts of 0 to 40 pieces (and some longer), each piece drawn from a list that favours
// the bytes the checks look at.
std::vector<std::string> texts(const std::vector<std::string> &pieces, size_t count) {
    // The generator restarts from the same seed on every call, so the same pieces and count always
    // give the same texts.
    std::mt19937_64 rng(seed);
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        // Every tenth text (i = 0, 10, 20, ...) has 0 to 99 pieces; all others have 0 to 40.
        const size_t len = i % 10 == 0 ? rng() % 100 : rng() % 41;
        std::string t;
        for (size_t j = 0; j < len; ++j) t += pieces[rng() % pieces.size()];
        out.push_back(t);
    }
    return out;
}

std::vector<std::string> single_bytes(const std::string &alphabet) {
    std::vector<std::string> pieces;
    // Each byte becomes its own piece, so multi-byte UTF-8 sequences in the alphabet are split and
    // recombined at random, giving both valid and broken sequences.
    for (const char c : alphabet) pieces.emplace_back(1, c);
    return pieces;
}

// Number texts: a sign, digits, a point, an exponent, each or not, now and then with one
// byte changed.
std::vector<std::string> number_texts(size_t count) {
    std::mt19937_64 rng(seed);
    // The NUL byte is appended separately because a std::string built from a const char* stops at
    // the first NUL.
    const std::string odd = std::string("-+.eEx9 ") + std::string(1, '\0');
    const auto digits     = [&](size_t most) {
        std::string d;
        // Appends 0 to most random decimal digits; zero digits gives an empty run, so texts such
        // as "-" or "." also arise.
        for (size_t n = rng() % (most + 1); n != 0; --n) d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        std::string t = rng() % 3 == 0 ? "-" : "";
        t += digits(22);
        if (rng() % 4 == 0) t += "." + digits(4);
        if (rng() % 5 == 0)
            t += std::string(rng() % 2 ? "e" : "E") + (rng() % 2 ? "-" : "") + digits(3);
        // About one text in six gets one byte replaced by an odd byte. The empty check comes
        // first, because rng() % t.size() would divide by zero on an empty text.
        if (!t.empty() && rng() % 6 == 0) t[rng() % t.size()] = odd[rng() % odd.size()];
        out.push_back(t);
    }
    return out;
}

// The bytes of a literal, NUL bytes inside included.
template <size_t N> std::string bytes(const char (&s)[N]) {
    // N - 1 drops only the literal's terminating NUL, so NUL bytes inside the literal stay in the
    // string.
    return std::string(s, N - 1);
}

// The bytes a key can meet: letters, digits and punctuation, parts of UTF-8 sequences, 0xFF, a
// space and a NUL.
const std::string name_bytes = bytes("aZ_09+-.x\xC3\xA4\xC2\x80\xE2\x82\xAC\xFF \0");
const std::string string_bytes =
    bytes("abc xyz\"\\\t\n\v\f\r\x01\x08\x0E\x1F\x7F\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"
          "\xC0\xED\xA0\x80\0");

TEST(writer_quick, keys_agree_with_the_identifier_validator) {
    size_t accepted = 0, index = 0;
    // 20000 texts are built from single bytes of name_bytes, so identifier-like texts and invalid
    // ones are both common.
    for (const std::string &t : texts(single_bytes(name_bytes), 20000)) {
        const bool has_nul  = t.find('\0') != std::string::npos;
        // The validator takes a C string, which would end at an embedded NUL, so texts with a NUL
        // are counted as refused before it is asked.
        const bool expected = !has_nul && wxl_validate_identifier(t.c_str());
        EXPECT_EQ(wxl::writer::quick_identifier(t.data(), static_cast<uint32_t>(t.size())),
                  expected)
            << "seed " << seed << " index " << index << " text " << show(t);
        accepted += expected;
        ++index;
    }
    // At least 101 texts must be accepted, so the comparison covers both outcomes and not only
    // refusals.
    EXPECT_GT(accepted, 100u);
}

TEST(writer_quick, string_bytes_agree_with_a_byte_scan) {
    size_t index = 0, plain = 0, refused = 0;
    for (const std::string &t : texts(single_bytes(string_bytes), 30000)) {
        bool expected_plain = true, forbidden = false;
        for (const unsigned char b : t) {
            // A plain text needs no escaping. Any byte below 0x20, a quote (0x22), a backslash
            // (0x5C) or DEL (0x7F) makes the text not plain.
            if (b < 0x20 || b == 0x22 || b == 0x5C || b == 0x7F) expected_plain = false;
            // Forbidden bytes are control bytes outside tab to carriage return (0x09..0x0D), and
            // DEL. For example, 0x0A is allowed but not plain, while 0x01 is forbidden.
            if ((b < 0x20 && (b < 0x09 || b > 0x0D)) || b == 0x7F) forbidden = true;
        }
        // Forbidden bytes take precedence over UTF-8 errors. A text holding both 0x01 and a lone
        // 0xC0 must give UNEXPECTED_INPUT_BYTE.
        const wxl_status expected = forbidden ? WXL_STATUS_UNEXPECTED_INPUT_BYTE
                                    : !wxl_validate_string(t.data(), t.size())
                                        ? WXL_STATUS_INVALID_UTF8_BYTE
                                        : WXL_STATUS_NONE;
        bool is_plain             = false;
        const wxl_status got =
            wxl::writer::check_string_bytes(t.data(), static_cast<uint32_t>(t.size()), is_plain);
        EXPECT_EQ(got, expected) << "seed " << seed << " index " << index << " " << show(t);
        // is_plain is compared only for accepted texts; for refused ones its value is not checked.
        if (expected == WXL_STATUS_NONE) {
            EXPECT_EQ(is_plain, expected_plain) << "seed " << seed << " index " << index;
            plain += is_plain;
        }
        refused += expected != WXL_STATUS_NONE;
        ++index;
    }
    // Both plain accepted texts and refused texts must each occur more than 100 times.
    EXPECT_GT(plain, 100u);
    EXPECT_GT(refused, 100u);
}

TEST(writer_quick, numbers_agree_with_the_full_check) {
    const uint32_t types[]       = {WXL_TYPE_NONE,     WXL_TYPE_SINT,      WXL_TYPE_UINT,
                                    WXL_TYPE_FLOAT,    WXL_TYPE_FLOAT_FIX, WXL_TYPE_FLOAT_DEC,
                                    WXL_TYPE_DATETIME, WXL_TYPE_UTF8};
    const uint32_t widths[]      = {0, 1, 7, 8, 16, 32, 63, 64, 65, 128};
    const uint32_t params[]      = {0, 10, 16};
    // The generated texts are followed by hand-picked edges: 2^64 - 1 and 2^64, the smallest
    // 64-bit signed value and one below it, specials, and broken forms.
    std::vector<std::string> all = number_texts(20000);
    for (const char *t : {"0", "-0", "18446744073709551615", "18446744073709551616",
                          "-9223372036854775808", "-9223372036854775809", "1e5", "1.", ".5", "-",
                          "e5", "1e", "1e+", "1e-7", "inf", "ninf", "nan", "0x10", "1.2.3"})
        all.push_back(t);
    size_t decided = 0, index = 0;
    // A separate generator with the same seed picks a type, width and parameter for each text, so
    // each text meets its own random combination.
    std::mt19937_64 rng(seed);
    for (const std::string &t : all) {
        const uint32_t k = types[rng() % 8], w = widths[rng() % 10], p = params[rng() % 3];
        const auto len         = static_cast<uint32_t>(t.size());
        const wxl_status quick = wxl::writer::quick_number(t.data(), len, k, w, p);
        ++index;
        // The quick check may decline to decide; only texts it decides must match the full check.
        if (quick == wxl::writer::number_undecided) continue;
        ++decided;
        EXPECT_EQ(quick, wxl::writer::check_number(t.c_str(), len, k, w, p))
            << "seed " << seed << " index " << index - 1 << " text " << show(t) << " type " << k
            << " bits " << w << " param " << p;
    }
    // More than a quarter of all texts must be decided quickly, so the fast path is tested on a
    // real share of the inputs.
    EXPECT_GT(decided, all.size() / 4);
}

// A custom sink that is not direct: the writer sends it everything piece by piece.
bool append_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    // The first user word holds a pointer to the target string, stored and read with memcpy. Each
    // call appends the bytes and adds the count to sink->written.
    std::string *out = nullptr;
    std::memcpy(&out, &sink->user[0], sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    sink->written += count;
    return true;
}

std::string write_string(const std::string &t, bool to_memory) {
    std::string out;
    wxlr_writer *w = wxlr_writer_create();
    // The memory room is four times the text length plus 4096 bytes, well above the text, so the
    // memory path is never cut short.
    std::string mem(4 * t.size() + 4096, '\0');
    if (to_memory) {
        EXPECT_TRUE(wxlr_open_write_mem(w, mem.data(), mem.size(), false, nullptr));
    } else {
        wxlr_sink sink{};
        // This sink sets no direct flag, so the writer sends it its output piece by piece.
        sink.write          = append_write;
        std::string *target = &out;
        std::memcpy(&sink.user[0], &target, sizeof target);
        EXPECT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    }
    const step k = key("s"), v = str(t);
    const wxlr_event ke = to_event(k), ve = to_event(v);
    EXPECT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &ke));
    EXPECT_TRUE(wxlr_write_event(w, WXL_EVENT_VALUE, &ve));
    EXPECT_TRUE(wxlr_write_finish(w));
    // Only the bytes the writer reports as written are kept from the memory buffer.
    if (to_memory) out.assign(mem.data(), wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    return out;
}

// The escaped strings of both paths agree, and bytes past the end of the memory output are
// left untouched.
TEST(writer_quick, escapes_in_memory_agree_with_the_piecewise_path) {
    // Only allowed pieces are used, so every text writes successfully and only the two paths'
    // bytes are compared.
    const std::vector<std::string> allowed = {
        "a", "b", " ", "xyz", "\"", "\\", "\t", "\n", "\v", "\f", "\r", "\xC3\xA4", "\xE2\x82\xAC"};
    size_t index = 0;
    for (std::string t : texts(allowed, 3000)) {
        // Every seventh text gets a run of 100 to 149 'q' bytes, then a quote, a tab and the text
        // again; index 7 gets 107 'q' bytes.
        if (index % 7 == 0) t += std::string(100 + index % 50, 'q') + "\"\t" + t;
        const std::string piecewise = write_string(t, false);
        EXPECT_EQ(write_string(t, true), piecewise)
            << "seed " << seed << " index " << index << " " << show(t);
        ++index;
    }
    // The buffer is filled with '#' so any byte written past the reported end shows up.
    std::string buf(2048, '#');
    wxlr_writer *w = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), false, nullptr));
    const std::string text = std::string(30, 'a') + "\"" + std::string(20, 'b');
    const step k = key("s"), v = str(text);
    const wxlr_event ke = to_event(k), ve = to_event(v);
    ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &ke));
    ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_VALUE, &ve));
    // No finish is called, so the check covers the bytes written by the key and value events
    // alone.
    const size_t len = wxlr_writer_bytes_written(w);
    // Every byte from the reported length on must still be '#'.
    EXPECT_EQ(buf.find_first_not_of('#', len), std::string::npos);
    wxlr_writer_destroy(w);
}

} // namespace
