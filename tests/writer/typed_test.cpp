// Typed writers: the events each one sends, the text they give, and refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "writer/writer_support.hpp"

using namespace wt;

namespace {

// Holds the result of the body plus finish, the writer's final error status, and the bytes it
// reports as written.
struct typed_run {
    bool ok;
    wxl_status status;
    std::string text;
};

// Writes into a 65536-byte memory buffer. Finish runs only if the body succeeded, so a refused run
// keeps the text written up to the refusal. The text is cut at bytes_written, leaving the rest of
// the buffer out.
typed_run run(const std::function<bool(wxlr_writer *)> &body, bool pretty = false) {
    std::string buf(1 << 16, '\0');
    wxlr_writer *w = wxlr_writer_create();
    EXPECT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), pretty, nullptr));
    // The status field starts at 0 and is replaced just below in both paths.
    typed_run r{body(w), 0, ""};
    if (r.ok) r.ok = wxlr_write_finish(w);
    r.status = wxlr_writer_get_error(w);
    r.text.assign(buf.data(), wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    return r;
}

// The compact field is the expected non-pretty output of the body.
struct typed_case {
    const char *name;
    std::function<bool(wxlr_writer *)> body;
    std::string compact;
};

// A parse failure is recorded as a non-fatal failure, and the object is still returned.
wxl_int *big_from(const char *text, unsigned base = 10) {
    wxl_int *v = wxl_int_alloc();
    EXPECT_TRUE(wxl_int_from_str(v, text, base));
    return v;
}

TEST(writer_typed, every_writer_gives_its_text) {
    // With width 0, the expected text below shows the writer choosing uint:128 for this value.
    static wxl_int *const big = big_from("1267650600228229401496703205376");
    static wxl_int *const ff  = big_from("255");
    static wxl_int *const mff = big_from("-255");
    const wxl_unit metre      = unit_of("m");
    // A count of 1 with all else zero is the neutral unit; the case below shows it prints no unit
    // at all.
    const wxl_unit neutral{1, {}};
    const std::vector<typed_case> cases = {
        {"string",                        [](wxlr_writer *w) { return wxlr_write_string(w, "s", "a\"b\n"); },
         ".s=\"a\\\"b\\n\";"                                                                                                              },
        {"plain",                         [](wxlr_writer *w) { return wxlr_write_plain(w, "p", "blue"); },       ".p=blue;"               },
        {"null",                          [](wxlr_writer *w) { return wxlr_write_null(w, "z"); },                ".z=;"                   },
        {"bools",
         [](wxlr_writer *w) {
             return wxlr_write_bool(w, "t", true) && wxlr_write_bool(w, "f", false);
         },                                                                                                      ".t=true;.f=false;"      },
        {"uint of 32 bits",               [](wxlr_writer *w) { return wxlr_write_uint(w, "n", 32, 7); },
         ".n=<uint:32>7;"                                                                                                                 },
        {"uint without width",
         [](wxlr_writer *w) { return wxlr_write_uint(w, "n", 0, UINT64_MAX); },
         ".n=<uint>18446744073709551615;"                                                                                                 },
        {"uint with a unit",
         [&](wxlr_writer *w) { return wxlr_write_uint_unit(w, "n", 16, 5, metre); },
         ".n=<uint:16,m>5;"                                                                                                               },
        {"uint with the neutral unit",
         [&](wxlr_writer *w) { return wxlr_write_uint_unit(w, "n", 16, 5, neutral); },
         ".n=<uint:16>5;"                                                                                                                 },
        {"sint",                          [](wxlr_writer *w) { return wxlr_write_sint(w, "n", 64, INT64_MIN); },
         ".n=<sint:64>-9223372036854775808;"                                                                                              },
        {"sint with a unit",
         [&](wxlr_writer *w) { return wxlr_write_sint_unit(w, "n", 8, -5, metre); },
         ".n=<sint:8,m>-5;"                                                                                                               },
        {"datetime on unix",
         [](wxlr_writer *w) {
             // A datetime needs a 1.1 document, as the refused case for 1.0 shows, and the version
             // call puts the header first. Width 0 with the unix epoch prints as a bare
             // <datetime>.
             return wxlr_write_version(w, 1, 1) && wxlr_write_datetime(w, "t", 0, "unix", 5);
         },
         "#!wexlan 1.1\n.t=<datetime>5;"                                                                                                                },
        {"datetime without epoch",
         [](wxlr_writer *w) {
             // A null epoch prints only the width; the next case shows that tai is printed.
             return wxlr_write_version(w, 1, 1) && wxlr_write_datetime(w, "t", 64, nullptr, -5);
         },
         "#!wexlan 1.1\n.t=<datetime:64>-5;"                                                                                                            },
        {"datetime on tai",
         [](wxlr_writer *w) {
             return wxlr_write_version(w, 1, 1) && wxlr_write_datetime(w, "t", 64, "tai", 5);
         },
         "#!wexlan 1.1\n.t=<datetime:64,tai>5;"                                                                                                         },
        {"big integer in decimal",
         [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", big, 0, 0); },
         ".b=<uint:128>1267650600228229401496703205376;"                                                                                  },
        {"big integer in base 16",
         [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", ff, 8, 16); },
         ".b=<uint:8,_16>\"ff\";"                                                                                                         },
        {"negative big integer",          [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", mff, 0, 16); },
         ".b=<sint:_16>\"-ff\";"                                                                                                          },
        {"big integer with a unit",
         [&](wxlr_writer *w) { return wxlr_write_wxli_unit(w, "b", ff, 0, 10, metre); },
         ".b=<uint:m>255;"                                                                                                                },
        {"struct",
         [](wxlr_writer *w) {
             // The struct member opens with "={", holds its members inside, and struct end closes
             // with "};".
             return wxlr_write_struct_start(w, "s") && wxlr_write_uint(w, "n", 8, 1) &&
                    wxlr_write_struct_end(w);
         },                                                                                                      ".s={.n=<uint:8>1;};"    },
        {"annotation of every parameter",
         [&](wxlr_writer *w) {
             // Built from raw events, this case puts an annotation between the key and a null
             // value. It shows the width, the q fraction and the unit all printed in one
             // annotation.
             wxlr_event k{};
             k.text        = "a";
             k.text_length = 1;
             wxlr_event v{};
             v.code = WXL_VALUE_NULL;
             return wxlr_write_event(w, WXL_EVENT_KEY, &k) &&
                    wxlr_write_type_annotation(w, {WXL_TYPE_FLOAT_FIX, 32, 8}, metre) &&
                    wxlr_write_event(w, WXL_EVENT_VALUE, &v);
         },                                                                                                      ".a=<float_fix:32,q8,m>;"},
    };
    // Each case runs compactly and must succeed; the expected and produced texts are compared
    // through show.
    for (const typed_case &c : cases) {
        SCOPED_TRACE(c.name);
        const typed_run r = run(c.body);
        // If the case fails, the status message is printed with it.
        EXPECT_TRUE(r.ok) << wxl_error_to_string(static_cast<int32_t>(r.status));
        EXPECT_EQ(show(r.text), show(c.compact));
    }
}

// Pretty mode adds spaces around "=" and after the annotation, and ends each member with a
// newline. A header line keeps its own newline unchanged.
TEST(writer_typed, pretty_examples) {
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_uint(w, "n", 32, 7); }, true).text,
              ".n = <uint:32> 7;\n");
    EXPECT_EQ(run(
                  [](wxlr_writer *w) {
                      return wxlr_write_version(w, 1, 1) &&
                             wxlr_write_datetime(w, "t", 0, "unix", 5);
                  },
                  true)
                  .text,
              "#!wexlan 1.1\n.t = <datetime> 5;\n");
}

struct refused_case {
    const char *name;
    std::function<bool(wxlr_writer *)> body;
    wxl_status status;
    // A partial text shows at which step each argument is checked.
    std::string text; // what was written before the refusal
};

// The texts reveal the order of checks. Null or bad keys, null big values, base 64 for a negative
// integer and base 8 for a float are refused before anything is written. Null text and
// out-of-range widths or bases are refused after the key. Values too wide for their width are
// refused after the annotation.
TEST(writer_typed, refused_arguments) {
    static wxl_int *const mff   = big_from("-255");
    // The value 1.5 is set at precision 53, which a case below shows is not an accepted float
    // width when the width is left at 0.
    static wxl_float *const f53 = [] {
        wxl_float *f = wxl_float_alloc(53);
        EXPECT_TRUE(wxl_float_from_double(f, 1.5));
        return f;
    }();
    const std::vector<refused_case> cases = {
        {"null key",                                    [](wxlr_writer *w) { return wxlr_write_string(w, nullptr, "x"); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ""           },
        {"null text",                                   [](wxlr_writer *w) { return wxlr_write_string(w, "s", nullptr); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ".s="        },
        {"null word",                                   [](wxlr_writer *w) { return wxlr_write_plain(w, "s", nullptr); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ".s="        },
        {"reserved word",                               [](wxlr_writer *w) { return wxlr_write_plain(w, "s", "null"); },
         WXL_STATUS_TYPE_VALUE_MISMATCH,                                                                                                                    ".s="        },
        {"bad key",                                     [](wxlr_writer *w) { return wxlr_write_uint(w, "9", 8, 1); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ""           },
        {"uint too wide for its width",
         [](wxlr_writer *w) { return wxlr_write_uint(w, "n", 8, 256); },
         WXL_STATUS_VALUE_OUT_OF_RANGE,                                                                                                                     ".n=<uint:8>"},
        {"sint too wide for its width",
         [](wxlr_writer *w) { return wxlr_write_sint(w, "n", 8, -129); },
         WXL_STATUS_VALUE_OUT_OF_RANGE,                                                                                                                     ".n=<sint:8>"},
        {"uint wider than any",                         [](wxlr_writer *w) { return wxlr_write_uint(w, "n", 40000, 1); },
         WXL_STATUS_ILLEGAL_VALUE_TYPE,                                                                                                                     ".n="        },
        {"datetime in a 1.0 document",
         [](wxlr_writer *w) { return wxlr_write_datetime(w, "t", 0, "unix", 5); },
         WXL_STATUS_ILLEGAL_VALUE_TYPE, ".t="},
        {"unknown epoch",                               [](wxlr_writer *w) { return wxlr_write_datetime(w, "t", 0, "mars", 1); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ".t="        },
        {"null big integer",                            [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", nullptr, 0, 10); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ""           },
        {"negative big integer in base 64",
         [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", mff, 0, 64); },
         WXL_STATUS_ILLEGAL_VALUE_TYPE,                                                                                                                     ""           },
        {"big integer in base 1",                       [](wxlr_writer *w) { return wxlr_write_wxli(w, "b", mff, 0, 1); },
         WXL_STATUS_VALUE_OUT_OF_RANGE,                                                                                                                     ".b="        },
        {"null big float",                              [](wxlr_writer *w) { return wxlr_write_wxlf(w, "f", nullptr, 64); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ""           },
        {"big float in base 8",
         [](wxlr_writer *w) { return wxlr_write_wxlf_base(w, "f", f53, 64, 8); },
         WXL_STATUS_INVALID_ARGUMENT,                                                                                                                       ""           },
        {"big float whose precision is no float width",
         [](wxlr_writer *w) { return wxlr_write_wxlf(w, "f", f53, 0); },
         WXL_STATUS_ILLEGAL_VALUE_TYPE,                                                                                                                     ".f="        },
        {"unit that does not print",
         [](wxlr_writer *w) {
             // The unit has a count of 9 with all other fields zeroed. The expected text
             // ".n=<uint:8" shows that printing fails partway through the annotation with
             // UNIT_TOO_LONG.
             wxl_unit bad{};
             bad.count = 9;
             return wxlr_write_uint_unit(w, "n", 8, 1, bad);
         },                                                                                                                       WXL_STATUS_UNIT_TOO_LONG, ".n=<uint:8" },
        {"struct end at the top",                       [](wxlr_writer *w) { return wxlr_write_struct_end(w); },
         WXL_STATUS_ILLEGAL_STRUCT_CLOSE,                                                                                                                   ""           },
    };
    // Statuses are compared through their message strings, so a mismatch names both statuses.
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.name);
        const typed_run r = run(c.body);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(wxl_error_to_string(static_cast<int32_t>(r.status)),
                     wxl_error_to_string(static_cast<int32_t>(c.status)));
        EXPECT_EQ(show(r.text), show(c.text));
    }
    // A null writer makes the typed writers return false.
    EXPECT_FALSE(wxlr_write_uint(nullptr, "n", 8, 1));
    EXPECT_FALSE(wxlr_write_struct_end(nullptr));
}

// The writer's text must equal the float formatter's text for -2.5 at precision 64. Base 16 is
// quoted and marked "_16". A width given in the call (64, 128, 32) is printed as it stands, while
// width 0 shows 64.
TEST(writer_typed, big_floats_use_the_float_formatter) {
    wxl_float *f = wxl_float_alloc(64);
    ASSERT_TRUE(wxl_float_from_double(f, -2.5));
    char dec[128], hex[128];
    ASSERT_GT(wxl_float_to_str(f, dec, sizeof dec, 10), 0);
    ASSERT_GT(wxl_float_to_str(f, hex, sizeof hex, 16), 0);
    const wxl_unit metre = unit_of("m");
    EXPECT_EQ(run([&](wxlr_writer *w) { return wxlr_write_wxlf(w, "f", f, 64); }).text,
              std::string(".f=<float:64>") + dec + ";");
    EXPECT_EQ(run([&](wxlr_writer *w) { return wxlr_write_wxlf_base(w, "f", f, 0, 16); }).text,
              std::string(".f=<float:64,_16>\"") + hex + "\";");
    EXPECT_EQ(run([&](wxlr_writer *w) { return wxlr_write_wxlf_unit(w, "f", f, 128, metre); }).text,
              std::string(".f=<float:128,m>") + dec + ";");
    EXPECT_EQ(run([&](wxlr_writer *w) {
                  return wxlr_write_wxlf_base_unit(w, "f", f, 32, 16, metre);
              }).text,
              std::string(".f=<float:32,_16,m>\"") + hex + "\";");
    // NaN prints as a bare nan even in base 16, without quotes.
    wxl_float_set_nan(f);
    EXPECT_EQ(run([&](wxlr_writer *w) { return wxlr_write_wxlf_base(w, "f", f, 64, 16); }).text,
              ".f=<float:64,_16>nan;");
    wxl_float_free(f);
}

// 3 shifted left by 2040 needs 2042 bits, which fits the 2048-bit width. The reader must accept
// all three values, including the 1024-bit float.
TEST(writer_typed, big_values_read_back) {
    // A 2048-bit integer and a 1024-bit float: texts long enough for heap scratch.
    wxl_int *v = wxl_int_alloc();
    ASSERT_TRUE(wxl_int_from_uint64(v, 3));
    ASSERT_TRUE(wxl_int_shl(v, 2040));
    wxl_float *f = wxl_float_alloc(1024);
    ASSERT_TRUE(wxl_float_from_str(f, "0.1", 10));
    const typed_run r = run([&](wxlr_writer *w) {
        return wxlr_write_version(w, 1, 1) && wxlr_write_wxli(w, "i", v, 2048, 16) &&
               wxlr_write_wxli(w, "d", v, 0, 10) && wxlr_write_wxlf(w, "f", f, 1024);
    });
    ASSERT_TRUE(r.ok) << wxl_error_to_string(static_cast<int32_t>(r.status));
    wxlr_reader *rd = wxlr_reader_create();
    ASSERT_TRUE(wxlr_open_read_mem(rd, r.text.data(), r.text.size(), nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(rd)) << wxl_error_to_string(
        static_cast<int32_t>(wxlr_reader_get_error(rd)));
    wxlr_reader_destroy(rd);
    wxl_float_free(f);
    wxl_int_free(v);
}

// Runs the double formatter with the same kind, width and parameter triple the writer uses. It
// returns an empty string, and records a failure, if the formatter gives no text.
std::string formatted(uint32_t kind, uint32_t bits, uint32_t param, double value) {
    char text[64];
    const int32_t n = wxl_format_double(text, sizeof text, {kind, bits, param}, value);
    EXPECT_GT(n, 0);
    return n > 0 ? std::string(text, n) : std::string();
}

// Each expected value is the formatter's own output inside the annotation. Special values use
// words: NaN gives "nan" and negative infinity gives "ninf". Width 0 drops the width, so float_fix
// with width 0 and fraction 0 shows only the unit.
TEST(writer_typed, doubles_use_the_double_formatter) {
    const wxl_unit metre = unit_of("m");
    const wxl_unit euro  = unit_of("$EUR");
    ASSERT_NE(euro.count, 0u);
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float(w, "f", 64, 0.1); }).text,
              ".f=<float:64>" + formatted(WXL_TYPE_FLOAT, 64, 0, 0.1) + ";");
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float(w, "f", 0, -2.5); }).text,
              ".f=<float>" + formatted(WXL_TYPE_FLOAT, 0, 0, -2.5) + ";");
    EXPECT_EQ(
        run([&](wxlr_writer *w) { return wxlr_write_float_unit(w, "f", 128, 3.0, metre); }).text,
        ".f=<float:128,m>" + formatted(WXL_TYPE_FLOAT, 128, 0, 3.0) + ";");
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float(w, "f", 64, NAN); }).text,
              ".f=<float:64>nan;");
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float(w, "f", 64, -INFINITY); }).text,
              ".f=<float:64>ninf;");
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float_fix(w, "q", 32, 8, 1.5); }).text,
              ".q=<float_fix:32,q8>" + formatted(WXL_TYPE_FLOAT_FIX, 32, 8, 1.5) + ";");
    EXPECT_EQ(run([&](wxlr_writer *w) {
                  return wxlr_write_float_fix_unit(w, "q", 0, 0, 2.0, metre);
              }).text,
              ".q=<float_fix:m>" + formatted(WXL_TYPE_FLOAT_FIX, 0, 0, 2.0) + ";");
    EXPECT_EQ(run([](wxlr_writer *w) { return wxlr_write_float_dec(w, "d", 64, 0.25); }).text,
              ".d=<float_dec:64>" + formatted(WXL_TYPE_FLOAT_DEC, 64, 0, 0.25) + ";");
    char euro_text[32];
    // The unit text comes from the unit formatter rather than being written out by hand.
    ASSERT_GT(wxl_unit_to_string_ex(euro_text, sizeof euro_text, 0, euro), 0);
    EXPECT_EQ(
        run([&](wxlr_writer *w) { return wxlr_write_float_dec_unit(w, "d", 64, 9.99, euro); }).text,
        ".d=<float_dec:64," + std::string(euro_text) + ">" +
            formatted(WXL_TYPE_FLOAT_DEC, 64, 0, 9.99) + ";");
}

// At 16 and 32 bits, the expected text formats 0.1 after rounding it through float. The writer's
// output must match that, not the double 0.1.
TEST(writer_typed, narrow_floats_are_rounded_to_single_precision_first) {
    const double single = static_cast<double>(static_cast<float>(0.1));
    for (const uint32_t bits : {16u, 32u}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(run([&](wxlr_writer *w) { return wxlr_write_float(w, "f", bits, 0.1); }).text,
                  ".f=<float:" + std::to_string(bits) + ">" +
                      formatted(WXL_TYPE_FLOAT, bits, 0, single) + ";");
    }
}

// Widths 1, 8, 48, 96 and 512 are refused with INVALID_ARGUMENT after only the key is written. The
// other tests accept 0, 16, 32, 64 and 128.
TEST(writer_typed, refused_doubles) {
    for (const uint32_t bits : {1u, 8u, 48u, 96u, 512u}) {
        SCOPED_TRACE(bits);
        const typed_run r =
            run([&](wxlr_writer *w) { return wxlr_write_float(w, "f", bits, 1.0); });
        EXPECT_EQ(r.status, static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
        EXPECT_EQ(r.text, ".f=");
    }
    // 16 bits with 8 fraction bits cannot hold 1e6, since 1e6×256 is far above 2^16.
    const typed_run fix =
        run([](wxlr_writer *w) { return wxlr_write_float_fix(w, "q", 16, 8, 1e6); });
    EXPECT_EQ(fix.status, static_cast<wxl_status>(WXL_STATUS_VALUE_OUT_OF_RANGE));
    // A negative fraction count is refused with ILLEGAL_VALUE_TYPE before any annotation is
    // written.
    const typed_run frac =
        run([](wxlr_writer *w) { return wxlr_write_float_fix(w, "q", 16, -1, 1.0); });
    EXPECT_EQ(frac.status, static_cast<wxl_status>(WXL_STATUS_ILLEGAL_VALUE_TYPE));
    EXPECT_EQ(frac.text, ".q=");
}

// The prefix and the trailing ";" are stripped, the rest is parsed back, and memcmp compares the
// bits. Comparing bits means -0.0 must come back as -0.0, along with the largest double and the
// smallest subnormal.
TEST(writer_typed, doubles_read_back_to_the_same_value) {
    const double values[] = {0.0, -0.0, 1.0, 0.1, -123.456e-300, 1.7976931348623157e308, 5e-324};
    for (const double v : values) {
        SCOPED_TRACE(v);
        const typed_run r = run([&](wxlr_writer *w) { return wxlr_write_float(w, "f", 64, v); });
        ASSERT_TRUE(r.ok);
        const std::string text = r.text.substr(std::strlen(".f=<float:64>"));
        double back            = 0;
        ASSERT_TRUE(wxl_parse_double(text.substr(0, text.size() - 1).c_str(),
                                     {WXL_TYPE_FLOAT, 64, 0}, &back));
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

} // namespace
