// The two layouts, byte for byte: event sequences and the exact text they produce.
#include <gtest/gtest.h>

#include "writer/writer_support.hpp"

using namespace wt;
using namespace std::string_literals;

namespace {

// One row of the layout table: a sequence of writer steps and the two exact texts it must produce.
// Both texts leave out the version header, which the test adds itself.
struct layout_case {
    // Given to SCOPED_TRACE, so a failing comparison reports which row failed.
    const char *name;
    // Steps are turned into writer events in order. A row may hold no steps at all, and then both
    // layouts must write nothing.
    std::vector<step> steps;
    // Expected output without pretty printing: no spaces around "=", no newlines, and items
    // separated by a bare comma.
    std::string compact;
    // Expected pretty output. Each member ends with ";\n", "=" gets a space on both sides, and
    // struct bodies are indented by one tab per level. Arrays stay on one line with ", " between
    // items.
    std::string pretty;
};

// Builds a string from raw byte values, one char per int. A value of 0 becomes a real NUL inside
// the string instead of ending it, as it would in a char literal. The octet stream rows need this
// to splice framing bytes between their chunk text.
std::string oct(std::initializer_list<int> bytes) {
    std::string s;
    // Values above 127 would wrap through the char conversion, but every value passed here is
    // small.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Returns the table by reference. The function-local static is built once, on the first call, and
// reused afterwards. The table is read by only one test.
const std::vector<layout_case> &layout_cases() {
    // Rows that build a step with fields the helpers do not set use an immediately invoked lambda,
    // so the row can still be a single braced initializer. Date-time rows show the rules the
    // expected text implies: a non-empty fraction turns the count into calendar form ending in
    // "Z", while an empty fraction, the GPS epoch, or a year past 9999 leaves the count as
    // written. For example, 86401 on the y2000 epoch is one day plus one second after that epoch,
    // with fraction "5" shown as ".5".
    static const std::vector<layout_case> cases = {
        {"empty document",                                       {},                                       "",          ""                                                               },
        {"document events write nothing",                        {doc_begin(), doc_end()},                 "",          ""                                                               },
        {"string member",                                        {key("a"), str("x")},                     ".a=\"x\";", ".a = \"x\";\n"                                                  },
        {"null member",                                          {key("a"), null_value()},                 ".a=;",      ".a = ;\n"                                                       },
        {"two members",
         {key("a"), num("1"), key("b"), num("-2.5e3")},
         ".a=1;.b=-2.5e3;",                                                                                             ".a = 1;\n.b = -2.5e3;\n"                                        },
        {"bool on and off",
         {key("a"), boolean("on"), key("b"), boolean("off")},
         ".a=true;.b=false;",                                                                                           ".a = true;\n.b = false;\n"                                      },
        {"plain and reference",
         {key("p"), plain("red"), key("r"), ref(".a.b[2]")},
         ".p=red;.r=&.a.b[2];",                                                                                         ".p = red;\n.r = &.a.b[2];\n"                                    },
        {"string escapes",
         {key("s"), str("t\tn\nv\vf\fr\rq\"b\\ \xC3\xA4")},
         ".s=\"t\\tn\\nv\\vf\\fr\\rq\\\"b\\\\ \xC3\xA4\";",                                                             ".s = \"t\\tn\\nv\\vf\\fr\\rq\\\"b\\\\ \xC3\xA4\";\n"            },
        {"empty struct",                                         {key("s"), struct_begin(), struct_end()}, ".s={};",    ".s = {\n};\n"                                                   },
        {"nested structs",
         {key("a"), struct_begin(), key("b"), struct_begin(), key("c"), num("1"), struct_end(),
          key("d"), null_value(), struct_end(), key("e"), str("")},
         ".a={.b={.c=1;};.d=;};.e=\"\";",                                                                               ".a = {\n\t.b = {\n\t\t.c = 1;\n\t};\n\t.d = ;\n};\n.e = \"\";\n"},
        {"array",
         {key("v"), array_begin(), num("1"), num("2"), array_end()},
         ".v=[1,2];",                                                                                                   ".v = [1, 2];\n"                                                 },
        {"empty array",                                          {key("v"), array_begin(), array_end()},   ".v=[];",    ".v = [];\n"                                                     },
        {"null items",
         {key("v"), array_begin(), null_value(), null_value(), array_end()},
         ".v=[null,null];",                                                                                             ".v = [null, null];\n"                                           },
        {"rows",
         {key("m"), array_begin(), num("1"), num("2"), array_end(), row(), array_begin(), num("3"),
          num("4"), array_end()},
         ".m=[1,2]/[3,4];",                                                                                             ".m = [1, 2] / [3, 4];\n"                                        },
        {"rows inside an array",
         {key("m"), array_begin(), array_begin(), num("1"), array_end(), row(), array_begin(),
          num("2"), array_end(), array_begin(), num("3"), array_end(), array_end()},
         ".m=[[1]/[2],[3]];",                                                                                           ".m = [[1] / [2], [3]];\n"                                       },
        {"structs in an array",
         {key("a"), array_begin(), struct_begin(), key("x"), num("1"), struct_end(), struct_begin(),
          key("y"), num("2"), struct_end(), num("3"), array_end()},
         ".a=[{.x=1;},{.y=2;},3];",                                                                                     ".a = [{\n\t.x = 1;\n}, {\n\t.y = 2;\n}, 3];\n"                  },
        {"array in a struct in an array",
         {key("a"), array_begin(), num("0"), struct_begin(), key("x"), array_begin(), num("1"),
          num("2"), array_end(), struct_end(), array_end()},
         ".a=[0,{.x=[1,2];}];",                                                                                         ".a = [0, {\n\t.x = [1, 2];\n}];\n"                              },
        {"annotation on a member",
         {key("n"), ann_begin(), ann_type(WXL_TYPE_UINT, 32),
          ann_param(WXL_PARAM_BITS, WXL_TYPE_UINT, 32), ann_end(), num("7", WXL_TYPE_UINT, 32)},
         ".n=<uint:32>7;",                                                                                              ".n = <uint:32> 7;\n"                                            },
        {"annotation on a later item writes the separator once",
         {key("a"), array_begin(), num("1"), ann_begin(), ann_type(WXL_TYPE_UINT, 8),
          ann_param(WXL_PARAM_BITS, WXL_TYPE_UINT, 8), ann_end(), num("2", WXL_TYPE_UINT, 8),
          num("3"), array_end()},
         ".a=[1,<uint:8>2,3];",                                                                                         ".a = [1, <uint:8> 2, 3];\n"                                     },
        {"annotation before an array",
         {key("a"), ann_begin(), ann_type(WXL_TYPE_SINT, 8),
          ann_param(WXL_PARAM_BITS, WXL_TYPE_SINT, 8), ann_end(), array_begin(),
          num("-1", WXL_TYPE_SINT, 8), num("2", WXL_TYPE_SINT, 8), array_end()},
         ".a=<sint:8>[-1,2];",                                                                                          ".a = <sint:8> [-1, 2];\n"                                       },
        {"annotated null",
         {key("a"), ann_begin(), ann_type(WXL_TYPE_UTF8), ann_end(), null_value()},
         ".a=<utf8>;",                                                                                                  ".a = <utf8> ;\n"                                                },
        {"every parameter kind",
         {key("a"), ann_begin(), ann_type(WXL_TYPE_FLOAT_FIX, 32, 8),
          ann_param(WXL_PARAM_BITS, WXL_TYPE_FLOAT_FIX, 32, 8),
          ann_param(WXL_PARAM_FRACTION, WXL_TYPE_FLOAT_FIX, 32, 8),
          ann_param(WXL_PARAM_TEXT, WXL_TYPE_FLOAT_FIX, 32, 8, "m"), ann_end(),
          num("1.5", WXL_TYPE_FLOAT_FIX, 32, 8), key("b"), ann_begin(),
          ann_type(WXL_TYPE_UINT, 0, 16), ann_param(WXL_PARAM_BITS, WXL_TYPE_UINT, 0, 16),
          ann_param(WXL_PARAM_BASE, WXL_TYPE_UINT, 0, 16), ann_end(),
          value(WXL_VALUE_STRING, "ff", WXL_TYPE_UINT, 0, 16)},
         ".a=<float_fix:32,q8,m>1.5;.b=<uint:64,_16>\"ff\";",                                                           ".a = <float_fix:32,q8,m> 1.5;\n.b = <uint:64,_16> \"ff\";\n"    },
        {"inferred base parameter writes ten",
         {key("a"), ann_begin(), ann_type(WXL_TYPE_FLOAT, 64),
          ann_param(WXL_PARAM_BITS, WXL_TYPE_FLOAT, 64),
          ann_param(WXL_PARAM_BASE, WXL_TYPE_FLOAT, 64),
          ann_param(WXL_PARAM_TEXT, WXL_TYPE_FLOAT, 64, 0, "no_unit"), ann_end(),
          num("2.5", WXL_TYPE_FLOAT, 64)},
         ".a=<float:64,_10,no_unit>2.5;",                                                                               ".a = <float:64,_10,no_unit> 2.5;\n"                             },
        {"unit after a number",                                  {key("a"), num_unit("5", "m")},           ".a=5 m;",   ".a = 5 m;\n"                                                    },
        {"unit named by the annotation is not repeated",
         [] {
             // num sets only the value and its annotation type, so the unit is attached afterwards
             // through the unit field.
             step v = num("5", WXL_TYPE_UINT, 64);
             // The unit names the same text as the annotation's text parameter. The expected
             // output shows it only inside the angle brackets and not again after the value.
             v.unit = unit_of("k~g");
             // The key and the annotation events come before the value step, in the order the
             // writer expects them.
             return std::vector<step>{key("a"),
                                      ann_begin(),
                                      ann_type(WXL_TYPE_UINT, 64),
                                      ann_param(WXL_PARAM_TEXT, WXL_TYPE_UINT, 64, 0, "k~g"),
                                      ann_end(),
                                      v};
         }(),
         ".a=<uint:k~g>5;",                                                                                             ".a = <uint:k~g> 5;\n"                                           },
        {"neutral unit is no unit",
         [] {
             // Starts from a plain number with no annotation.
             step v       = num("5");
             // Only the count is changed and the rest of the unit keeps its default. The expected
             // text shows that such a unit adds no suffix after the number.
             v.unit.count = 1;
             return std::vector<step>{key("a"), v};
         }(),
         ".a=5;",                                                                                                       ".a = 5;\n"                                                      },
        {"octet stream member",
         {key("o"), octets_begin(), chunk("abc"), chunk("d"), octets_end()},
         ".o=" + oct({0, 1, 3, 0}) + "abc" + oct({1, 1, 0}) + "d" + oct({0}) + ";",
         ".o = " + oct({0, 1, 3, 0}) + "abc" + oct({1, 1, 0}) + "d" + oct({0}) + ";\n"                                                                                                   },
        {"octet stream is one array item",
         {key("o"), array_begin(), num("1"), octets_begin(), chunk("a"), chunk("b"), octets_end(),
          num("2"), array_end()},
         ".o=[1," + oct({0, 1, 1, 0}) + "a" + oct({1, 1, 0}) + "b" + oct({0}) + ",2];",
         ".o = [1, " + oct({0, 1, 1, 0}) + "a" + oct({1, 1, 0}) + "b" + oct({0}) + ", 2];\n"                                                                                             },
        {"date-time with fraction digits in calendar form",
         {key("t"), datetime("1709208000", "25")},
         ".t=2024-02-29T12:00:00.25Z;",                                                                                 ".t = 2024-02-29T12:00:00.25Z;\n"                                },
        {"date-time without fraction stays a count",
         {key("t"), datetime("1709208000", "")},
         ".t=1709208000;",                                                                                              ".t = 1709208000;\n"                                             },
        {"date-time on the y2000 epoch",
         {key("t"), datetime("86401", "5", WXL_EPOCH_Y2000)},
         ".t=2000-01-02T00:00:01.5Z;",                                                                                  ".t = 2000-01-02T00:00:01.5Z;\n"                                 },
        {"date-time on the tai epoch",
         {key("t"), datetime("1861920037", "0", WXL_EPOCH_TAI)},
         ".t=2017-01-01T00:00:00.0Z;",                                                                                  ".t = 2017-01-01T00:00:00.0Z;\n"                                 },
        {"gps date-times stay counts",
         {key("t"), datetime("100", "5", WXL_EPOCH_GPS)},
         ".t=100;",                                                                                                     ".t = 100;\n"                                                    },
        {"years past 9999 stay counts",
         {key("t"), datetime("253402300800", "1")},
         ".t=253402300800;",                                                                                            ".t = 253402300800;\n"                                           },
    };
    // Every caller shares the same table instance.
    return cases;
}

// The cases use 1.1 syntax (date-times, items in references): each is written after the
// header "#!wexlan 1.1".
TEST(writer_layout, table_of_event_sequences) {
    // Every expected text is prefixed with this header, because write_steps is called with its
    // third argument true.
    const std::string header = "#!wexlan 1.1\n";
    // Each row is written twice, once in each layout, and each result is compared with the
    // matching column.
    for (const layout_case &c : layout_cases()) {
        // Adds the row name to every failure message raised inside this loop iteration.
        SCOPED_TRACE(c.name);
        // The second argument false selects the compact layout.
        const written compact = write_steps(c.steps, false, true);
        // A failed write stops the whole test here, so later rows do not run. The message gives
        // the status as text and the index of the step that was refused.
        ASSERT_TRUE(compact.ok) << wxl_error_to_string(static_cast<int32_t>(compact.status))
                                << " at step " << compact.failed_at;
        // Both sides go through show before comparison, which matters for the octet rows that
        // contain NUL and other control bytes.
        EXPECT_EQ(show(compact.text), show(header + c.compact));
        // Same steps, with the second argument true for the pretty layout.
        const written pretty = write_steps(c.steps, true, true);
        ASSERT_TRUE(pretty.ok);
        EXPECT_EQ(show(pretty.text), show(header + c.pretty));
    }
}

// One member of each kind (string, struct and array) is used by both example tests, so the two
// layouts can be compared for the same input.
std::vector<step> example_events() {
    return {key("name"),  str("x"), key("s"),      struct_begin(), key("a"), num("1"),
            struct_end(), key("v"), array_begin(), num("1"),       num("2"), array_end()};
}

// Checks the pretty layout of the shared events against a literal, header included.
TEST(writer_layout, pretty_example_after_the_header) {
    const written r = write_steps(example_events(), true, true);
    ASSERT_TRUE(r.ok);
    // The struct body gets one tab of indentation, while the array stays on one line.
    EXPECT_EQ(show(r.text), show("#!wexlan 1.1\n.name = \"x\";\n.s = {\n\t.a = 1;\n};\n"
                                 ".v = [1, 2];\n"));
}

// Checks the compact layout of the same events. Only the header line ends in a newline here.
TEST(writer_layout, compact_example_after_the_header) {
    const written r = write_steps(example_events(), false, true);
    ASSERT_TRUE(r.ok);
    // Compared directly, without show, since this text holds only printable characters and the
    // header's newline.
    EXPECT_EQ(r.text, "#!wexlan 1.1\n.name=\"x\";.s={.a=1;};.v=[1,2];");
}

// Builds 70 nested structs, each named "s", and writes them directly through the C writer
// interface rather than write_steps.
TEST(writer_layout, seventy_levels_indent_with_seventy_tabs) {
    std::vector<step> steps;
    // Each level adds a key and then opens its struct.
    for (int i = 0; i < 70; ++i) steps.insert(steps.end(), {key("s"), struct_begin()});
    // The single leaf member sits at depth 70.
    steps.insert(steps.end(), {key("x"), num("1")});
    // Closes all 70 levels so the events balance.
    for (int i = 0; i < 70; ++i) steps.push_back(struct_end());
    // The writer handle is created here and must be destroyed after its byte count has been read.
    wxlr_writer *w = wxlr_writer_create();
    // 65536 bytes is well above the output size. About two lines per level, with at most 70 tabs
    // each, comes to a few thousand bytes.
    std::string buf(1 << 16, '\0');
    wxlr_write_options o{};
    // Raised to 100 so that 70 levels stay within the struct depth limit set here.
    o.max_struct_depth = 100;
    // The fourth argument true gives the spaced, newline-separated layout that the later searches
    // look for.
    ASSERT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), true, &o));
    for (const step &s : steps) {
        // Each step is converted to an event, and its kind is passed separately to the write call.
        const wxlr_event e = to_event(s);
        ASSERT_TRUE(wxlr_write_event(w, s.kind, &e));
    }
    ASSERT_TRUE(wxlr_write_finish(w));
    // Trims the unused NUL fill, so find and substr see only what the writer produced.
    buf.resize(wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    // The leaf line must be preceded by a newline and exactly 70 tabs, one per enclosing struct.
    EXPECT_NE(buf.find("\n" + std::string(70, '\t') + ".x = 1;\n"), std::string::npos);
    // No run of 71 tabs appears anywhere, so no line is indented deeper than its level.
    EXPECT_EQ(buf.find(std::string(71, '\t')), std::string::npos);
    // The final 7 bytes are the closing of level one, indented by one tab, followed by the
    // outermost closing with no tab.
    EXPECT_EQ(buf.substr(buf.size() - 7), "\t};\n};\n");
}

// Opens without the header flag and no options, then writes the version line explicitly. The
// output is that line alone.
TEST(writer_layout, explicit_version_line) {
    // 64 bytes is enough for the single version line.
    std::string buf(64, '\0');
    wxlr_writer *w = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), false, nullptr));
    // The major number 65535 and minor number 0 are written in decimal as given.
    ASSERT_TRUE(wxlr_write_version(w, 65535, 0));
    ASSERT_TRUE(wxlr_write_finish(w));
    buf.resize(wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    // Only the version line appears, so no automatic header is added when the flag is false.
    EXPECT_EQ(buf, "#!wexlan 65535.0\n");
}

} // namespace

namespace {

// Every byte value at every position of strings around the 8-byte word size: the escaped
// text decodes back to the input (checked against a byte-by-byte escaper).
TEST(writer_layout, string_escapes_at_every_position) {
    // Lengths from 1 to 40 put the special byte at each offset within, and across, several 8-byte
    // words.
    for (size_t len = 1; len <= 40; ++len) {
        for (size_t pos = 0; pos < len; ++pos) {
            // The first seven bytes are the ones the reference escaper rewrites. The remaining
            // five fall to its default branch and must be copied unchanged.
            for (int b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x22, 0x5C, 0x20, 0x21, 0x41, 0x5B, 0x5D}) {
                // The 'a' filler needs no escaping, so only the inserted byte can change the
                // output.
                std::string text(len, 'a');
                text[pos]            = static_cast<char>(b);
                // The expected text is built independently here, one byte at a time, including the
                // surrounding quotes.
                std::string expected = "\"";
                for (const char c : text) {
                    switch (c) {
                    case '\t':
                        expected += "\\t";
                        break;
                    case '\n':
                        expected += "\\n";
                        break;
                    case '\v':
                        expected += "\\v";
                        break;
                    case '\f':
                        expected += "\\f";
                        break;
                    case '\r':
                        expected += "\\r";
                        break;
                    case '"':
                        expected += "\\\"";
                        break;
                    case '\\':
                        expected += "\\\\";
                        break;
                    default:
                        expected += c;
                    }
                }
                expected += "\"";
                // No header argument is passed, and the expected text below starts directly with
                // the member.
                const written r = write_steps({key("s"), str(text)}, false);
                ASSERT_TRUE(r.ok);
                // The streamed values identify the failing length, position and byte.
                EXPECT_EQ(r.text, ".s=" + expected + ";") << len << " " << pos << " " << b;
            }
        }
    }
}

// Puts each rejected byte at every position of strings otherwise made of valid two-byte UTF-8
// sequences. The write must stop with the unexpected-byte status.
TEST(writer_layout, forbidden_bytes_found_at_every_position) {
    for (size_t len = 1; len <= 40; ++len) {
        for (size_t pos = 0; pos < len; ++pos) {
            // These are control bytes that are not in the escape set used above, plus 0x7F.
            for (int b : {0x00, 0x01, 0x08, 0x0E, 0x1F, 0x7F}) {
                // Every even index gets the lead byte 0xC3, and the odd indices are filled on the
                // next line.
                std::string text(len, '\xC3');
                // Each 0xC3 at an even index is followed here by 0xA4, forming one valid pair.
                for (size_t i = 1; i < len; i += 2) text[i] = '\xA4'; // valid pairs
                // An odd length would leave a lone lead byte at the end, so it is replaced with
                // 'x'.
                if (len % 2) text[len - 1] = 'x';
                text[pos]       = static_cast<char>(b);
                const written r = write_steps({key("s"), str(text)}, false);
                // Only the status is checked; the text written before the refusal is not compared.
                EXPECT_EQ(r.status, static_cast<wxl_status>(WXL_STATUS_UNEXPECTED_INPUT_BYTE))
                    << len << " " << pos << " " << b;
            }
        }
    }
}

} // namespace
