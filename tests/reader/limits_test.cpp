// Every limit at its default and at the largest value its option takes, and one past each;
// endless inputs stop at the first limit they pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reader/reader_support.hpp"

namespace {

using wxl::test::read_doc;
using wxl::test::read_result;

// Returns n copies of s back to back, reserving the whole size first; n of 0 gives an empty
// string.
std::string rep(const std::string &s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string nested_structs(size_t n) {
    std::string d = ".a = ";
    for (size_t i = 0; i < n; ++i) d += "{.b = ";
    d += "1;";
    for (size_t i = 0; i < n; ++i) d += "};";
    return d;
}

// Nests n arrays after the same 5-byte prefix, one '[' per level, so the 65th bracket is at 5 + 64
// = 69.
std::string nested_arrays(size_t n) {
    return ".a = " + std::string(n, '[') + "1" + std::string(n, ']') + ";";
}

// One row of the limit table: the document built with size limit must read, and the one built with
// limit + 1 must fail with status at offset_past.
struct limit_case {
    const char *name;
    std::function<std::string(size_t)> doc;       // the document with the limited thing of size n
    std::function<void(wxlr_read_options &)> set; // options; none for defaults
    // The largest size the read still accepts, either the default or the option set by set.
    size_t limit;
    wxl_status status;
    uint64_t offset_past; // offset of the failing byte one past the limit
};

// Offsets follow from the text before the limited part. Key: the dot is byte 0, so the 256th 'k'
// is byte 256. Escapes: the count is of escapes, each two bytes, so the 65536th one begins at 4 +
// 2 * 65535 and the error falls on its second byte. Reference: the dot after '&' counts in the
// length, so the last 'r' of 65536 is at 65539. Array items: with 1001 items the error falls on
// the comma after item 1000, at 2003, before item 1001 begins.
TEST(reader_limits, at_and_one_past_every_limit) {
    auto none                = [](wxlr_read_options &) {};
    const limit_case cases[] = {
        {"key default",                 [](size_t n) { return "." + std::string(n, 'k') + "=1;"; },       none, 255,
         WXL_STATUS_IDENTIFIER_TOO_LONG,                                                                                                                   256              },
        {"key largest option",          [](size_t n) { return "." + std::string(n, 'k') + "=1;"; },
         [](wxlr_read_options &o) { o.max_identifier = 65535; },                                                65535,
         WXL_STATUS_IDENTIFIER_TOO_LONG,                                                                                                                   65536            },
        {"string default",              [](size_t n) { return ".a=\"" + std::string(n, 's') + "\";"; },   none,
         65535,                                                                                                        WXL_STATUS_STRING_TOO_LONG,         65539            },
        {"string of escapes",           [](size_t n) { return ".a=\"" + rep("\\n", n) + "\";"; },         none, 65535,
         WXL_STATUS_STRING_TOO_LONG,                                                                                                                       4 + 2 * 65535 + 1},
        {"number default",              [](size_t n) { return ".a=" + std::string(n, '0') + ";"; },       none, 65535,
         WXL_STATUS_NUMBER_TOO_LONG,                                                                                                                       65538            },
        {"fraction digits",             [](size_t n) { return ".a=1." + std::string(n - 2, '5') + ";"; }, none,
         65535,                                                                                                        WXL_STATUS_NUMBER_TOO_LONG,         65538            },
        {"bare word default",           [](size_t n) { return ".a=" + std::string(n, 'w') + ";"; },       none, 255,
         WXL_STATUS_SYMBOL_TOO_LONG,                                                                                                                       258              },
        {"bare word largest option",    [](size_t n) { return ".a=" + std::string(n, 'w') + ";"; },
         [](wxlr_read_options &o) { o.max_symbol = 65535; },                                                    65535, WXL_STATUS_SYMBOL_TOO_LONG,
         65538                                                                                                                                                              },
        {"reference default",           [](size_t n) { return ".a=&." + std::string(n - 1, 'r') + ";"; },
         none,                                                                                                  65535, WXL_STATUS_REFERENCE_TOO_LONG,      65539            },
        {"struct depth default",        nested_structs,                                                   none, 64,    WXL_STATUS_STRUCT_NESTING_TOO_HIGH,
         5 + 6 * 64                                                                                                                                                         },
        {"struct depth largest option", nested_structs,
         [](wxlr_read_options &o) { o.max_struct_depth = 255; },                                                255,
         WXL_STATUS_STRUCT_NESTING_TOO_HIGH,                                                                                                               5 + 6 * 255      },
        {"array depth default",         nested_arrays,                                                    none, 64,    WXL_STATUS_ARRAY_NESTING_TOO_HIGH,  5 + 64           },
        {"array depth largest option",  nested_arrays,
         [](wxlr_read_options &o) { o.max_array_depth = 255; },                                                 255,
         WXL_STATUS_ARRAY_NESTING_TOO_HIGH,                                                                                                                5 + 255          },
        {"array items",                 [](size_t n) { return ".a=[" + rep("0,", n - 1) + "0];"; },
         [](wxlr_read_options &o) { o.max_array_items = 1000; },                                                1000,
         WXL_STATUS_TOO_MANY_ARRAY_ITEMS,                                                                                                                  4 + 2 * 999 + 1  },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Options start zeroed; the rows with none rely on zeroed fields giving the default
        // limits.
        wxlr_read_options opt{};
        // Rows with none leave the zeroed options as they are.
        c.set(opt);
        const read_result at = read_doc(c.doc(c.limit), opt);
        EXPECT_TRUE(at.ok) << wxl_error_to_string(static_cast<int32_t>(at.status));
        // Only the size changes between the two reads, so a failure here pins the limit to exactly
        // one unit.
        const read_result past = read_doc(c.doc(c.limit + 1), opt);
        EXPECT_FALSE(past.ok);
        EXPECT_EQ(past.status, c.status);
        EXPECT_EQ(past.offset, c.offset_past);
    }
}

// A source of endless input: a prefix, then one byte again and again.
struct endless {
    // Bytes served before the fill starts.
    std::string prefix;
    char fill;
    // Bytes handed out so far, which is also the offset of the next byte served.
    uint64_t served = 0;
};

// Fills every call to the full capacity and always returns true, so the input never ends and only
// a reader limit can stop the read.
bool endless_read(wxlr_source *src, uint8_t *buf, uint32_t cap, uint32_t *count) {
    endless *e;
    // The user room holds a pointer to the endless state, copied in by read_endless.
    std::memcpy(&e, src->user, sizeof e);
    for (uint32_t i = 0; i < cap; ++i, ++e->served)
        buf[i] =
            static_cast<uint8_t>(e->served < e->prefix.size() ? e->prefix[e->served] : e->fill);
    *count = cap;
    return true;
}

// Reads from the endless source with no sink and only the caller's options. Only ok, status and
// offset are filled in, and e must outlive the call.
read_result read_endless(endless &e, const wxlr_read_options &opt) {
    wxlr_source src{};
    src.read   = endless_read;
    endless *p = &e;
    // Stores the address of e, not a copy, so served keeps counting across calls.
    std::memcpy(src.user, &p, sizeof p);
    wxlr_reader *r = wxlr_reader_create();
    EXPECT_TRUE(wxlr_open_read_source(r, &src, nullptr, &opt));
    read_result res;
    res.ok     = wxlr_read(r);
    res.status = wxlr_reader_get_error(r);
    res.offset = wxlr_reader_get_error_offset(r);
    wxlr_reader_destroy(r);
    return res;
}

// Prefix lengths give the offsets: ".a = \"" is 6 bytes, so the 65536th 'x' is at 6 + 65535. In
// ".a = 1" the number starts at byte 5, so its 65536th digit is at 5 + 65535. With a max_text of
// 1000 the string stops at offset 1000, well before its own limit of 65535.
TEST(reader_limits, endless_inputs_stop_at_a_limit) {
    struct endless_case {
        const char *prefix;
        char fill;
        uint64_t max_text;
        wxl_status status;
        uint64_t offset;
    };
    const endless_case cases[] = {
        {".a = \"", 'x', 0,       WXL_STATUS_STRING_TOO_LONG,        6 + 65535},
        {".a = 1",  '0', 0,       WXL_STATUS_NUMBER_TOO_LONG,        5 + 65535},
        {".",       'k', 0,       WXL_STATUS_IDENTIFIER_TOO_LONG,    256      },
        {".a = [",  '[', 0,       WXL_STATUS_ARRAY_NESTING_TOO_HIGH, 5 + 64   },
        {"",        ' ', 1000000, WXL_STATUS_TEXT_DATA_TOO_LONG,     1000000  },
        {"# ",      'c', 3000000, WXL_STATUS_TEXT_DATA_TOO_LONG,     3000000  },
        {".a = \"", 'x', 1000,    WXL_STATUS_TEXT_DATA_TOO_LONG,     1000     },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        endless e{c.prefix, c.fill};
        wxlr_read_options opt{};
        // Rows with 0 expect a structural limit to trip first, so the default text limit lies past
        // those offsets.
        opt.max_text    = c.max_text;
        read_result res = read_endless(e, opt);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.status, c.status);
        EXPECT_EQ(res.offset, c.offset);
    }
    // The file limit stops any input, octet streams included.
    endless e{std::string(".o = \x00\x01\x00\x00", 9), 'x'};
    wxlr_read_options opt{};
    // The same file limit is used for both sources below.
    opt.max_file          = 10000000;
    const read_result res = read_endless(e, opt);
    EXPECT_EQ(res.status, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC); // 'x' is no chunk tag
    // Only this source, a 6-byte prefix and then endless 0x01 bytes, is expected to run into the
    // file limit.
    endless chunks{std::string(".o = \x00", 6), '\x01'};
    EXPECT_EQ(read_endless(chunks, opt).status, WXL_STATUS_FILE_TOO_LONG);
}

} // namespace
