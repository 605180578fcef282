// Inputs found by the fuzz targets that once gave a wrong result, each with the property it
// broke. The fuzz corpora replay them too; here they stay readable.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wexlan.h"

namespace {

wxl_unit unit(const char *text) {
    bool ok          = false;
    const wxl_unit u = wxl_parse_unit(text, &ok);
    EXPECT_TRUE(ok) << text;
    return u;
}

// A size below the smallest double used to come back as 0 with ok set, and converting such
// a unit to itself gave NaN with ok set.
TEST(fuzz_findings, si_factor_that_underflows_is_refused) {
    for (const char *text : {"q~m^9*q~s^9", "c~qt^-1*Q~yr^-9"}) {
        SCOPED_TRACE(text);
        const wxl_unit u = unit(text);
        bool ok = true, has_offset = true;
        double offset = 1;
        (void)wxl_unit_to_si_factor(&has_offset, &offset, &ok, u);
        EXPECT_FALSE(ok);
        ok             = true;
        const double f = wxl_unit_convert_factor(&ok, &has_offset, u, u);
        EXPECT_FALSE(ok);
        EXPECT_EQ(f, 0.0);
    }
}

// Two representable sizes whose quotient is beyond the doubles used to convert with an
// infinite factor and ok set.
TEST(fuzz_findings, conversion_factor_beyond_the_doubles_is_refused) {
    struct conversion {
        const char *from, *to;
        bool ok;
    };
    const conversion cases[] = {
        {"Q~m^9", "q~m^9", false}, // 10^540
        {"q~m^9", "Q~m^9", false}, // 10^-540
        {"Q~m^9", "m^9",   true }, // 10^270
        {"k~m/h", "m/s",   true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        bool ok = !c.ok, has_offset = true;
        const double f = wxl_unit_convert_factor(&ok, &has_offset, unit(c.from), unit(c.to));
        EXPECT_EQ(ok, c.ok);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_EQ(f != 0.0, c.ok);
    }
}

// The prefixes of a~nmi^9*a~mmHg^9 make 10^-324, below the doubles: the reduction used to
// give scale 0 while calling itself exact.
TEST(fuzz_findings, reduction_whose_scale_underflows_is_inexact) {
    const wxl_unit u = unit("a~nmi^9*a~mmHg^9");
    bool ok          = false;
    const double si  = wxl_unit_to_si_factor(nullptr, nullptr, &ok, u);
    ASSERT_TRUE(ok);
    EXPECT_GT(si, 0.0);
    double scale = 0;
    bool inexact = false;
    (void)wxl_unit_reduce(&scale, &inexact, u);
    EXPECT_TRUE(inexact);

    // One step short of the edge the scale is still exact.
    inexact = true;
    (void)wxl_unit_reduce(&scale, &inexact, unit("f~nmi^9*f~mmHg^9"));
    EXPECT_FALSE(inexact);
    EXPECT_DOUBLE_EQ(scale, 1e-270);
}

// The SI size used to be the product in the order written: a partial product beyond the
// doubles failed a unit whose size fits (or lost digits below the normal doubles), so the
// same factors in another order gave another answer.
TEST(fuzz_findings, si_factor_does_not_depend_on_the_order_of_factors) {
    const char *const orders[][2] = {
        {"G~qntl^9*qntl^9*G~qntl^9*G~qntl^9*in^4/G~atm^8",
         "G~atm^-8*G~qntl^9*qntl^9*G~qntl^9*G~qntl^9*in^4"                             },
        {"Ki~B^3*u~V^9*Ki~B^3/Q~A^9",                      "Ki~B^3*Q~A^-9*u~V^9*Ki~B^3"},
    };
    for (const auto &pair : orders) {
        SCOPED_TRACE(pair[0]);
        bool ok_a = false, ok_b = false;
        const double a = wxl_unit_to_si_factor(nullptr, nullptr, &ok_a, unit(pair[0]));
        const double b = wxl_unit_to_si_factor(nullptr, nullptr, &ok_b, unit(pair[1]));
        ASSERT_TRUE(ok_a && ok_b);
        EXPECT_NEAR(a / b, 1.0, 1e-14);
    }
}

// The reader takes inf, ninf and nan under <datetime> (its range check passes special
// texts); the writer refused them with "type_value_mismatch" (specials passed only under the
// numeric types), so a reader that forwards to a writer could not copy this document. Found
// by the round-trip fuzz target.
TEST(fuzz_findings, writer_copies_a_datetime_inf_the_reader_accepts) {
    const std::string doc = "#!wexlan 1.1\n.d = [<datetime> inf];";
    std::vector<char> out(256);
    wxlr_writer *w        = wxlr_writer_create();
    wxlr_write_options wo = {};
    wo.write_header       = 1; // date-time annotations need a version above 1.0
    ASSERT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, &wo));
    wxlr_read_options o = {};
    o.user_data         = w;
    o.on_event          = [](void *user, uint32_t kind, const wxlr_event *e) {
        return wxlr_write_event(static_cast<wxlr_writer *>(user), kind, e);
    };
    EXPECT_TRUE(wxlr_parse_embedded(doc.data(), doc.size(), &o))
        << wxl_error_to_string(static_cast<int32_t>(wxlr_writer_get_error(w)));
    ASSERT_TRUE(wxlr_write_finish(w));
    const std::string copy(out.data(), wxlr_writer_bytes_written(w));
    EXPECT_NE(copy.find("inf"), std::string::npos) << copy;
    EXPECT_TRUE(wxlr_parse_embedded(copy.data(), copy.size(), nullptr)) << copy;
    wxlr_writer_destroy(w);
}

// Without the header line the writer wrote syntax that only documents declaring a version
// above 1.0 may use (date-time annotations, items in references), and its output did not
// read back ("illegal_value_type", "unexpected_input_byte"). Without a header it now refuses
// them; with one, the same members read back. Found while testing threads.
TEST(fuzz_findings, writer_output_without_header_reads_back) {
    wxlr_event key = {}, ref = {};
    key.text        = "r";
    key.text_length = 1;
    ref.code        = WXL_VALUE_REFERENCE;
    ref.text        = ".a[0]";
    ref.text_length = 5;
    for (const uint8_t header : {0, 1}) {
        SCOPED_TRACE(header ? "with header" : "without header");
        std::vector<char> out(256);
        wxlr_writer *w        = wxlr_writer_create();
        wxlr_write_options wo = {};
        wo.write_header       = header;
        ASSERT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, &wo));
        EXPECT_EQ(wxlr_write_datetime(w, "t", 0, "gps", 1234567890), header == 1);
        if (!header) {
            EXPECT_STREQ(wxl_error_to_string(static_cast<int32_t>(wxlr_writer_get_error(w))),
                         "illegal_value_type");
            ASSERT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, &wo));
        }
        ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &key));
        EXPECT_EQ(wxlr_write_event(w, WXL_EVENT_VALUE, &ref), header == 1);
        if (!header) {
            EXPECT_STREQ(wxl_error_to_string(static_cast<int32_t>(wxlr_writer_get_error(w))),
                         "type_value_mismatch");
        } else {
            ASSERT_TRUE(wxlr_write_finish(w));
            const std::string doc(out.data(), wxlr_writer_bytes_written(w));
            EXPECT_TRUE(wxlr_parse_embedded(doc.data(), doc.size(), nullptr)) << doc;
        }
        wxlr_writer_destroy(w);
    }
}

// wxl_dom_lookup compared each key with memcmp over the length of the path's name, reading
// past the end of a shorter key; a key at the end of its block was read beyond the block
// (AddressSanitizer: heap-buffer-overflow in find_entry, src/dom/lookup.cpp). Fails under
// AddressSanitizer until the comparison stops at the key's end (strncmp).
TEST(fuzz_findings, lookup_reads_no_key_beyond_its_end) {
    std::string doc;
    for (int i = 0; i < 40; ++i) doc += ".k" + std::to_string(i) + " = { .d = 1; };";
    wxl_dom_doc *d = wxl_dom_parse(doc.data(), static_cast<uint32_t>(doc.size()));
    ASSERT_NE(d, nullptr);
    const std::string long_name(200, 'x');
    EXPECT_EQ(wxl_dom_lookup(d, long_name.c_str()), nullptr);
    for (int i = 0; i < 40; ++i) {
        const std::string path = "k" + std::to_string(i) + "." + long_name;
        EXPECT_EQ(wxl_dom_lookup(d, path.c_str()), nullptr);
    }
    wxl_dom_doc_destroy(d);
}

} // namespace
