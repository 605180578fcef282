// Every refusal of the writer with its status, the error offset, sticky errors and the
// lifecycle of a writer.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "writer/writer_support.hpp"

using namespace wt;

namespace {

// Drives the wxlr writer with event steps built by the writer_support helpers and checks what it
// refuses, what it accepts and how its state changes. Each refusal names a sequence of accepted
// steps, one refused step and the status expected. The table test appends a trailing key, then
// checks three things: the refused step's index is reported, the error offset equals the length of
// the text the accepted prefix alone produces, and no byte follows it. Other tests cover values at
// the edge of each range, the 1.1 syntax that needs a version header, null arguments, and the
// open-write-finish lifecycle with its sticky errors. The rest cover depth limits from the
// options, the on_event callback, and a random comparison of decimal range checks with the
// validators.
struct refusal {
    const char *name;
    std::vector<step> before; // accepted
    step bad;                 // refused
    wxl_status status;
};

// Copies the step and replaces its unit with the one parsed from the text.
step with_unit(step s, const char *unit) {
    s.unit = unit_of(unit);
    return s;
}

// Puts the whole type into the annotation-begin event itself, so the refusal happens at ann_begin.
step annotated(std::uint32_t type, std::uint32_t bits, std::uint32_t param) {
    return ann_begin(type, bits, param);
}

// A single key, after which exactly one value is legal.
const std::vector<step> member = {key("a")};

// Leaves an annotation open with its type set, so the next step can be a parameter.
std::vector<step> annotation_open(std::uint32_t type) {
    return {key("a"), ann_begin(), ann_type(type)};
}

// Built once on first use and shared. Range cases sit one past limits that accepted_edge_values
// shows accepted, such as 256 and -129 for 8 bits against 255 and -128. The lambdas build steps
// whose fields the helpers don't set directly.
const std::vector<refusal> &refusals() {
    static const std::vector<refusal> cases = {
        // keys
        {"empty key", {}, key(""), WXL_STATUS_EMPTY_IDENTIFIER},
        {"key starting with a digit", {}, key("1a"), WXL_STATUS_INVALID_ARGUMENT},
        {"key with a NUL byte", {}, key(std::string("a\0b", 3)), WXL_STATUS_INVALID_ARGUMENT},
        {"long key with a bad last byte", {}, key(std::string(300, 'k') + "!"),
         WXL_STATUS_INVALID_ARGUMENT},
        {"key with a lone continuation byte", {}, key("a\x80"), WXL_STATUS_INVALID_ARGUMENT},
        // strings
        {"string with a control byte", member, str("a\x01"), WXL_STATUS_UNEXPECTED_INPUT_BYTE},
        {"string with DEL", member, str("\x7F"), WXL_STATUS_UNEXPECTED_INPUT_BYTE},
        {"string with NUL", member, str(std::string(1, '\0')), WXL_STATUS_UNEXPECTED_INPUT_BYTE},
        {"string not UTF-8", member, str("\xC0\x80"), WXL_STATUS_INVALID_UTF8_BYTE},
        {"long string not UTF-8", member, str(std::string(400, 'x') + "\xFF"),
         WXL_STATUS_INVALID_UTF8_BYTE},
        {"hex string digit out of base", member, value(WXL_VALUE_STRING, "fg", WXL_TYPE_UINT, 0, 16),
         WXL_STATUS_DIGIT_NOT_IN_BASE},
        {"hex string too wide", member, value(WXL_VALUE_STRING, "100", WXL_TYPE_UINT, 8, 16),
         WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"unsigned string with a sign", member, value(WXL_VALUE_STRING, "-1", WXL_TYPE_UINT),
         WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"float string not a number", member, value(WXL_VALUE_STRING, "1.2.3", WXL_TYPE_FLOAT),
         WXL_STATUS_DIGIT_NOT_IN_BASE},
        {"string for a bool", member, value(WXL_VALUE_STRING, "x", WXL_TYPE_BOOL),
         WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"string for a date-time", member, value(WXL_VALUE_STRING, "1", WXL_TYPE_DATETIME),
         WXL_STATUS_TYPE_VALUE_MISMATCH},
        // numbers
        {"fraction for uint", member, num("1.5", WXL_TYPE_UINT), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"exponent for sint", member, num("1e5", WXL_TYPE_SINT), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"uint8 one past", member, num("256", WXL_TYPE_UINT, 8), WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"sint8 one below", member, num("-129", WXL_TYPE_SINT, 8), WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"uint with a sign", member, num("-1", WXL_TYPE_UINT), WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"uint without width past 64 bits", member, num("18446744073709551616", WXL_TYPE_UINT),
         WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"uint200 one past", member,
         num("1606938044258990275541962092341162602522202993782792835301376", WXL_TYPE_UINT, 200),
         WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"datetime past its width", member, num("128", WXL_TYPE_DATETIME, 8),
         WXL_STATUS_VALUE_OUT_OF_RANGE},
        {"not a number", member, num("1x"), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"number with a NUL byte", member, num(std::string("1\0" "2", 3)),
         WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"hex letters unquoted", member, num("1a", WXL_TYPE_UINT, 0, 16),
         WXL_STATUS_BASE_REQUIRES_STRING_LITERAL},
        {"binary digit out of base", member, num("102", WXL_TYPE_UINT, 0, 2),
         WXL_STATUS_DIGIT_NOT_IN_BASE},
        {"fraction for a date-time", member, num("1.5", WXL_TYPE_DATETIME),
         WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"number for utf8", member, num("1", WXL_TYPE_UTF8), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"number for bool", member, num("1", WXL_TYPE_BOOL), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"unit after nan", member, with_unit(num("nan"), "m"), WXL_STATUS_UNIT_ILLEGAL},
        {"unit that does not print", member,
         [] {
             // A count of 9 gives a unit the writer can't print, refused as UNIT_ILLEGAL.
             step s       = num("1");
             s.unit.count = 9;
             return s;
         }(),
         WXL_STATUS_UNIT_ILLEGAL},
        // plain words, references, bools, octets
        {"empty word", member, plain(""), WXL_STATUS_EMPTY_IDENTIFIER},
        {"reserved word", member, plain("ninf"), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"word with a blank", member, plain("a b"), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"empty reference", member, ref(""), WXL_STATUS_INVALID_ARGUMENT},
        {"reference without its dot", member, ref("a.b"), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"bool yes", member, boolean("yes"), WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"bool for utf8", member, value(WXL_VALUE_BOOL, "true", WXL_TYPE_UTF8),
         WXL_STATUS_TYPE_VALUE_MISMATCH},
        {"empty chunk", {key("o"), octets_begin()}, chunk(""), WXL_STATUS_INVALID_ARGUMENT},
        {"chunk too long", {key("o"), octets_begin()}, chunk(std::string(65537, 'x')),
         WXL_STATUS_INVALID_ARGUMENT},
        {"unknown value code", member, value(7, "x"), WXL_STATUS_INVALID_ARGUMENT},
        {"value of an unknown type", member, num("1", 9), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        // annotations
        {"uint wider than 32768", member, annotated(WXL_TYPE_UINT, 32769, 0),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"sint in base 64", member, annotated(WXL_TYPE_SINT, 0, 64), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"uint in base 63", member, annotated(WXL_TYPE_UINT, 0, 63), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"float in base 8", member, annotated(WXL_TYPE_FLOAT, 0, 8), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"float of 48 bits", member, annotated(WXL_TYPE_FLOAT, 48, 0), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"fixed point without integer bits", member, annotated(WXL_TYPE_FLOAT_FIX, 32, 32),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"fixed point of 24 bits", member, annotated(WXL_TYPE_FLOAT_FIX, 24, 0),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"decimal with a parameter", member, annotated(WXL_TYPE_FLOAT_DEC, 64, 1),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"utf8 with a width", member, annotated(WXL_TYPE_UTF8, 8, 0), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"bool with a parameter", member, annotated(WXL_TYPE_BOOL, 0, 2),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"unknown epoch index", member, annotated(WXL_TYPE_DATETIME, 0, 9),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"unknown type kind", member, annotated(9, 0, 0), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"type event of no type", {key("a"), ann_begin()}, ann_type(0), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"width for a bool", annotation_open(WXL_TYPE_BOOL),
         ann_param(WXL_PARAM_BITS, WXL_TYPE_BOOL, 8), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"base for float_fix", annotation_open(WXL_TYPE_FLOAT_FIX),
         ann_param(WXL_PARAM_BASE, WXL_TYPE_FLOAT_FIX, 0, 16), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"unit that does not parse", annotation_open(WXL_TYPE_FLOAT),
         ann_param(WXL_PARAM_TEXT, WXL_TYPE_FLOAT, 0, 0, "zz9"), WXL_STATUS_UNIT_ILLEGAL},
        {"unit text closing the annotation", annotation_open(WXL_TYPE_UTF8),
         ann_param(WXL_PARAM_TEXT, WXL_TYPE_UTF8, 0, 0, "m>"), WXL_STATUS_UNIT_ILLEGAL},
        {"unknown epoch name", annotation_open(WXL_TYPE_DATETIME),
         ann_param(WXL_PARAM_TEXT, WXL_TYPE_DATETIME, 0, 0, "mars"), WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"annotation text past 255 bytes",
         [] {
             // 200 bytes of unit text are accepted; the next 60 bring the total to 260, past the
             // 255-byte limit.
             std::vector<step> s = annotation_open(WXL_TYPE_UTF8);
             s.push_back(ann_param(WXL_PARAM_TEXT, WXL_TYPE_UTF8, 0, 0, std::string(200, 'm')));
             return s;
         }(),
         ann_param(WXL_PARAM_TEXT, WXL_TYPE_UTF8, 0, 0, std::string(60, 'm')),
         WXL_STATUS_TYPE_TOO_LONG},
        {"unknown parameter code", annotation_open(WXL_TYPE_UINT), ann_param(9, WXL_TYPE_UINT),
         WXL_STATUS_INVALID_ARGUMENT},
        // places in the grammar
        {"value without a key", {}, num("1"), WXL_STATUS_INVALID_ARGUMENT},
        {"two values for one key", {key("a"), num("1")}, num("2"), WXL_STATUS_INVALID_ARGUMENT},
        {"key after a key", {key("a")}, key("b"), WXL_STATUS_INVALID_ARGUMENT},
        {"key among array items", {key("a"), array_begin()}, key("b"), WXL_STATUS_INVALID_ARGUMENT},
        {"array end without an array", {key("a"), num("1")}, array_end(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"row after a number", {key("a"), num("1")}, row(), WXL_STATUS_INVALID_ARGUMENT},
        {"number after a row", {key("a"), array_begin(), array_end(), row()}, num("1"),
         WXL_STATUS_INVALID_ARGUMENT},
        {"chunk outside an octet stream", {key("a")}, chunk("x"), WXL_STATUS_INVALID_ARGUMENT},
        {"number inside an octet stream", {key("a"), octets_begin()}, num("1"),
         WXL_STATUS_INVALID_ARGUMENT},
        {"octets end without a stream", {key("a")}, octets_end(), WXL_STATUS_INVALID_ARGUMENT},
        {"struct end at the top", {}, struct_end(), WXL_STATUS_ILLEGAL_STRUCT_CLOSE},
        {"struct end with an array open", {key("s"), struct_begin(), key("a"), array_begin()},
         struct_end(), WXL_STATUS_ILLEGAL_STRUCT_CLOSE},
        {"struct end after a bare key", {key("s"), struct_begin(), key("a")}, struct_end(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"annotation end before its type", {key("a"), ann_begin()}, ann_end(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"parameter outside an annotation", {key("a")}, ann_param(WXL_PARAM_BITS, WXL_TYPE_UINT, 8),
         WXL_STATUS_INVALID_ARGUMENT},
        {"two annotations",
         {key("a"), ann_begin(), ann_type(WXL_TYPE_UINT), ann_end()}, ann_begin(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"array end after an annotation",
         {key("a"), array_begin(), ann_begin(), ann_type(WXL_TYPE_UINT), ann_end()}, array_end(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"document begin after content", {key("a"), num("1")}, doc_begin(),
         WXL_STATUS_INVALID_ARGUMENT},
        {"NULL text with a length", member,
         [] {
             // null_text keeps the length of "abc" but passes a null pointer, which is refused as
             // an invalid argument.
             step s      = str("abc");
             s.null_text = true;
             return s;
         }(),
         WXL_STATUS_INVALID_ARGUMENT},
    };
    return cases;
}

TEST(writer_checks, every_refusal_with_its_status_and_offset) {
    for (const refusal &c : refusals()) {
        SCOPED_TRACE(c.name);
        std::vector<step> steps = c.before;
        steps.push_back(c.bad);
        // The trailing key must not move failed_at or add text after the refusal.
        steps.push_back(key("after"));
        const written r = write_steps(steps, false, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failed_at, c.before.size());
        // Statuses are compared through their names, so a mismatch prints readable text.
        EXPECT_STREQ(wxl_error_to_string(static_cast<int32_t>(r.status)),
                     wxl_error_to_string(static_cast<int32_t>(c.status)));
        // The offset is everything produced before the refused event, and nothing follows.
        const written prefix = write_steps(c.before, false, true, false);
        ASSERT_TRUE(prefix.ok);
        EXPECT_EQ(r.error_offset, prefix.text.size());
        EXPECT_EQ(show(r.text), show(prefix.text));
    }
}

TEST(writer_checks, accepted_edge_values) {
    // Each sequence must be accepted whole. Many mirror a refusal above at its limit: 255 and -128
    // in 8 bits, 2^64 - 1 without a width, "ff" in 8 bits, base 36, a 65536-byte chunk, and a
    // 32768-bit float in base 16. An empty number text for uint passes too.
    const std::vector<std::vector<step>> accepted = {
        {key(std::string(300, 'k')), num("1")}, // long key, checked on the heap
        {key("a"), num("255", WXL_TYPE_UINT, 8)},
        {key("a"), num("-128", WXL_TYPE_SINT, 8)},
        {key("a"), num("18446744073709551615", WXL_TYPE_UINT)},
        {key("a"), value(WXL_VALUE_STRING, "ff", WXL_TYPE_UINT, 8, 16)},
        {key("a"), value(WXL_VALUE_STRING, "zz", WXL_TYPE_UINT, 0, 36)},
        {key("a"), num("nan", WXL_TYPE_FLOAT)},
        {key("a"), num("inf", WXL_TYPE_DATETIME)}, // special values pass as for numbers
        {key("a"), num("ninf", WXL_TYPE_DATETIME, 32, 1)},
        {key("a"), num("", WXL_TYPE_UINT)},
        {key("a"), plain(std::string(300, 'w'))},
        {key("a"), ref(".x" + std::string(300, 'y') + "[2].z")},
        {key("a"), octets_begin(), chunk(std::string(65536, 'x')), octets_end()},
        {key("a"), str(std::string(70000, 'x'))},
        {key("a"), ann_begin(WXL_TYPE_FLOAT, 32768, 16), ann_type(WXL_TYPE_FLOAT, 32768, 16),
         ann_end(), value(WXL_VALUE_STRING, "1.8p+0", WXL_TYPE_FLOAT, 32768, 16)},
    };
    for (size_t i = 0; i < accepted.size(); ++i) {
        SCOPED_TRACE(i);
        const written r = write_steps(accepted[i], false, true);
        EXPECT_TRUE(r.ok) << wxl_error_to_string(static_cast<int32_t>(r.status));
    }
}

// A document without a header declaring a version above 1.0 is a 1.0 document, which the
// reader refuses date-time annotations and literals and items in references; the writer
// refuses them there too, and takes them after "#!wexlan 1.1".
TEST(writer_checks, syntax_of_1_1_needs_a_header) {
    // Each step is refused without a header and must pass once a header of version 1.1 or above
    // precedes it.
    const std::vector<refusal> cases = {
        {"date-time annotation", member, annotated(WXL_TYPE_DATETIME, 0, 0),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"date-time annotation type", {key("a"), ann_begin()}, ann_type(WXL_TYPE_DATETIME),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"date-time with fraction digits", member, datetime("1709208000", "25"),
         WXL_STATUS_ILLEGAL_VALUE_TYPE},
        {"reference with an item", member, ref(".a[2].b"), WXL_STATUS_TYPE_VALUE_MISMATCH},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<step> steps = c.before;
        steps.push_back(c.bad);
        // With the header flag off, the stream stays a 1.0 document.
        const written r = write_steps(steps, false, false, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failed_at, c.before.size());
        EXPECT_STREQ(wxl_error_to_string(static_cast<int32_t>(r.status)),
                     wxl_error_to_string(static_cast<int32_t>(c.status)));
        // The header of write_header, or one of a version above 1.0, allows them.
        EXPECT_TRUE(write_steps(steps, false, true, false).ok);
        // Versions 1.1 and 2.0 allow the steps; 1.0 and 0.9 do not.
        for (const auto &[major, minor, ok] : {std::tuple{1, 1, true}, std::tuple{2, 0, true},
                                               std::tuple{1, 0, false}, std::tuple{0, 9, false}}) {
            std::string buf(256, '\0');
            wxlr_writer *w = wxlr_writer_create();
            ASSERT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), false, nullptr));
            ASSERT_TRUE(wxlr_write_version(w, static_cast<uint16_t>(major),
                                           static_cast<uint16_t>(minor)));
            bool written = true;
            for (const step &st : steps) {
                const wxlr_event e = to_event(st);
                // The && stops sending once an event is refused, so written ends as the result of
                // the whole run.
                written            = written && wxlr_write_event(w, st.kind, &e);
            }
            EXPECT_EQ(written, ok) << major << "." << minor;
            wxlr_writer_destroy(w);
        }
    }
    // Without "[", a reference is 1.0 syntax.
    EXPECT_TRUE(write_steps({key("a"), ref(".a.b")}, false).ok);
}

TEST(writer_checks, null_arguments) {
    wxlr_event e{};
    // With a null writer every call fails or returns 0, the error query reports INVALID_ARGUMENT,
    // and destroy accepts null.
    EXPECT_FALSE(wxlr_write_event(nullptr, WXL_EVENT_KEY, &e));
    EXPECT_FALSE(wxlr_write_version(nullptr, 1, 1));
    EXPECT_FALSE(wxlr_write_finish(nullptr));
    EXPECT_EQ(wxlr_writer_get_error(nullptr), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    EXPECT_EQ(wxlr_writer_get_error_offset(nullptr), 0u);
    EXPECT_EQ(wxlr_writer_bytes_written(nullptr), 0u);
    EXPECT_EQ(wxlr_writer_unit_flags(nullptr), 0u);
    wxlr_writer_destroy(nullptr);
    wxlr_writer *w = wxlr_writer_create();
    wxlr_sink sink{};
    // Failed opens, with a null sink, a zeroed sink or a null buffer, leave the error at 0.
    EXPECT_FALSE(wxlr_open_write_sink(w, nullptr, false, nullptr));
    EXPECT_FALSE(wxlr_open_write_sink(w, &sink, false, nullptr));
    EXPECT_FALSE(wxlr_open_write_mem(w, nullptr, 10, false, nullptr));
    EXPECT_EQ(wxlr_writer_get_error(w), 0u);
    // A writer that was never opened refuses events.
    EXPECT_FALSE(wxlr_write_event(w, WXL_EVENT_KEY, &e));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    char buf[16];
    // Opening clears the error left by the refused event.
    ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, nullptr));
    EXPECT_EQ(wxlr_writer_get_error(w), 0u);
    // A null event pointer is refused and sets the error.
    EXPECT_FALSE(wxlr_write_event(w, WXL_EVENT_KEY, nullptr));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    wxlr_writer_destroy(w);
}

// The writer is created as a member, opened on the zeroed 256-byte buffer in SetUp and destroyed
// in TearDown; text() returns exactly the bytes the writer reports as written.
struct lifecycle_fixture : testing::Test {
    char buf[256]{};
    wxlr_writer *w = wxlr_writer_create();
    void SetUp() override { ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, nullptr)); }
    void TearDown() override { wxlr_writer_destroy(w); }
    bool send(const step &s) {
        const wxlr_event e = to_event(s);
        return wxlr_write_event(w, s.kind, &e);
    }
    std::string text() { return std::string(buf, wxlr_writer_bytes_written(w)); }
};

TEST_F(lifecycle_fixture, document_begin_is_accepted_first) {
    EXPECT_TRUE(send(doc_begin()));
    EXPECT_TRUE(send(key("a")));
    EXPECT_TRUE(send(num("1")));
    EXPECT_TRUE(send(doc_end()));
    EXPECT_TRUE(wxlr_write_finish(w));
    // Document begin and end add no text of their own.
    EXPECT_EQ(text(), ".a=1;");
}

TEST_F(lifecycle_fixture, second_version_is_refused) {
    EXPECT_TRUE(wxlr_write_version(w, 1, 0));
    EXPECT_FALSE(wxlr_write_version(w, 1, 1));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    // 13 is the length of the accepted header line: 12 characters plus the newline.
    EXPECT_EQ(wxlr_writer_get_error_offset(w), 13u);
    EXPECT_EQ(text(), "#!wexlan 1.0\n");
}

TEST_F(lifecycle_fixture, version_after_content_is_refused) {
    EXPECT_TRUE(send(key("a")));
    EXPECT_FALSE(wxlr_write_version(w, 1, 1));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
}

TEST_F(lifecycle_fixture, version_after_document_begin_is_refused) {
    EXPECT_TRUE(send(doc_begin()));
    EXPECT_FALSE(wxlr_write_version(w, 1, 1));
}

TEST_F(lifecycle_fixture, second_finish_is_refused) {
    EXPECT_TRUE(wxlr_write_finish(w));
    EXPECT_FALSE(wxlr_write_finish(w));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
}

TEST_F(lifecycle_fixture, events_after_finish_are_refused) {
    EXPECT_TRUE(wxlr_write_finish(w));
    EXPECT_FALSE(send(key("a")));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    EXPECT_FALSE(wxlr_write_version(w, 1, 1));
    // Finishing an empty writer writes nothing, and the refused events add nothing.
    EXPECT_EQ(text(), "");
}

TEST_F(lifecycle_fixture, errors_are_sticky_until_reopened) {
    EXPECT_TRUE(send(key("a")));
    // The key "1" is refused as in the digit-key case above, and every later call fails with that
    // first error.
    EXPECT_FALSE(send(key("1")));
    EXPECT_FALSE(send(num("1")));
    EXPECT_FALSE(wxlr_write_finish(w));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_INVALID_ARGUMENT));
    // 3 is the length of ".a=", the text written before the refusal.
    EXPECT_EQ(wxlr_writer_get_error_offset(w), 3u);
    EXPECT_EQ(text(), ".a=");
    // Reopening on the same buffer clears the error and restarts the text at byte 0.
    ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, nullptr));
    EXPECT_EQ(wxlr_writer_get_error(w), 0u);
    EXPECT_TRUE(send(key("b")));
    EXPECT_TRUE(send(null_value()));
    EXPECT_TRUE(wxlr_write_finish(w));
    // A null value writes nothing between "=" and ";".
    EXPECT_EQ(text(), ".b=;");
}

// An open struct, array or octet stream, a key without a value, and an annotation without its
// value all leave the stream incomplete at finish.
TEST_F(lifecycle_fixture, finish_with_open_struct_or_bare_key_is_incomplete) {
    for (const std::vector<step> &steps :
         {std::vector<step>{key("s"), struct_begin()}, std::vector<step>{key("a"), array_begin()},
          std::vector<step>{key("a")}, std::vector<step>{key("a"), octets_begin()},
          std::vector<step>{key("a"), ann_begin(), ann_type(WXL_TYPE_UINT), ann_end()}}) {
        // Reopened for each sequence so that no state carries over.
        ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, nullptr));
        for (const step &s : steps) ASSERT_TRUE(send(s));
        EXPECT_FALSE(wxlr_write_finish(w));
        EXPECT_EQ(wxlr_writer_get_error(w),
                  static_cast<wxl_status>(WXL_STATUS_INCOMPLETE_WXLR_STREAM));
    }
}

TEST(writer_checks, depth_limits_from_the_options) {
    for (const unsigned limit : {0u, 1u, 200u, 255u}) {
        SCOPED_TRACE(limit);
        // A limit of 0 means the default of 64.
        const unsigned effective = limit == 0 ? 64 : limit;
        std::vector<step> structs, arrays = {key("a")};
        // Builds effective + 1 levels, one more than allowed. With limit 1 the structs are s{ s{
        // and the second struct_begin is refused, so exactly the last step fails.
        for (unsigned i = 0; i <= effective; ++i) {
            structs.insert(structs.end(), {key("s"), struct_begin()});
            arrays.push_back(array_begin());
        }
        // 64 KiB holds the deepest sequence's text.
        std::string buf(1 << 16, '\0');
        wxlr_write_options o{};
        o.max_struct_depth = static_cast<uint8_t>(limit);
        o.max_array_depth  = static_cast<uint8_t>(limit);
        for (const auto *seq : {&structs, &arrays}) {
            wxlr_writer *w = wxlr_writer_create();
            ASSERT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), false, &o));
            size_t accepted = 0;
            for (const step &s : *seq) {
                const wxlr_event e = to_event(s);
                if (!wxlr_write_event(w, s.kind, &e)) break;
                ++accepted;
            }
            EXPECT_EQ(accepted, seq->size() - 1);
            EXPECT_EQ(wxlr_writer_get_error(w),
                      static_cast<wxl_status>(seq == &structs ? WXL_STATUS_STRUCT_NESTING_TOO_HIGH
                                                              : WXL_STATUS_ARRAY_NESTING_TOO_HIGH));
            wxlr_writer_destroy(w);
        }
    }
}

// Records each event kind passed to the callback; refuse_at is the 1-based call count at which it
// returns false, and -1 never matches.
struct observed {
    std::vector<uint32_t> kinds;
    int refuse_at = -1;
};

bool observe(void *user, uint32_t kind, const wxlr_event *) {
    auto *o = static_cast<observed *>(user);
    o->kinds.push_back(kind);
    return static_cast<int>(o->kinds.size()) != o->refuse_at;
}

TEST(writer_checks, on_event_sees_every_event_and_may_refuse) {
    observed seen;
    // The third event is the key "b". write_string's key and value pass, and write_null fails on
    // its key without sending a value.
    seen.refuse_at = 3;
    wxlr_write_options o{};
    o.on_event  = observe;
    o.user_data = &seen;
    char buf[64];
    wxlr_writer *w = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, &o));
    EXPECT_TRUE(wxlr_write_string(w, "a", "x"));
    EXPECT_FALSE(wxlr_write_null(w, "b"));
    EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{WXL_EVENT_KEY, WXL_EVENT_VALUE, WXL_EVENT_KEY}));
    // A refusal from the callback is reported as SCANNER_CALLBACK_FAILED.
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_SCANNER_CALLBACK_FAILED));
    EXPECT_EQ(wxlr_writer_get_error_offset(w), 10u); // .a="x";.b=
    wxlr_writer_destroy(w);
}

} // namespace

namespace {

// The writer's range check of decimal integers up to 64 bits against the range validators,
// on random texts from a fixed seed mixed with the limits of every width.
TEST(writer_checks, decimal_ranges_agree_with_the_validators) {
    // The fixed seed makes any failing text reproducible, and the failure message prints it.
    const uint32_t seed = 20261213;
    std::mt19937_64 rng(seed);
    std::vector<std::string> texts = {"0", "-0", "1", "-1", "18446744073709551615",
                                      "18446744073709551616", "-9223372036854775808",
                                      "-9223372036854775809", "00000000000000000000000001"};
    // For each width w the texts are 2^w - 1, 2^w, 2^(w-1) - 1, 2^(w-1) and 2^(w-1) + 1, with and
    // without a minus sign. They are built in 128 bits because 2^64 overflows 64 bits.
    for (uint32_t w = 1; w <= 64; ++w) {
        const unsigned __int128 top = static_cast<unsigned __int128>(1) << w;
        for (const unsigned __int128 v : {top - 1, top, top / 2 - 1, top / 2, top / 2 + 1}) {
            std::string t;
            unsigned __int128 x = v;
            // A do-while loop, so that zero still yields "0".
            do {
                t.insert(t.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
                x /= 10;
            } while (x != 0);
            texts.push_back(t);
            texts.push_back("-" + t);
        }
    }
    // 3000 random texts of 1 to 21 digits, about half of them negative; leading zeros can occur.
    for (int i = 0; i < 3000; ++i) {
        std::string t = rng() % 2 ? "-" : "";
        for (uint64_t n = 1 + rng() % 21; n != 0; --n) t += static_cast<char>('0' + rng() % 10);
        texts.push_back(t);
    }
    char buf[256];
    wxlr_writer *w = wxlr_writer_create();
    size_t index   = 0;
    for (const std::string &t : texts) {
        for (const uint32_t kind : {WXL_TYPE_UINT, WXL_TYPE_SINT}) {
            // One counter shared by both kinds cycles the width through 0 to 64, so each text
            // meets different widths.
            const uint32_t width = static_cast<uint32_t>(index++ % 65); // 0 means 64
            // The uint expectation refuses any leading minus, even in "-0", before asking the
            // validator, matching the "uint with a sign" refusal.
            const bool expected  = kind == WXL_TYPE_UINT
                                       ? t[0] != '-' && wxl_validate_uint_range(t.c_str(), width ? width : 64, 10)
                                       : wxl_validate_sint_range(t.c_str(), width ? width : 64, 10);
            // Reopened for every value, because a refusal would stick to the writer.
            ASSERT_TRUE(wxlr_open_write_mem(w, buf, sizeof buf, false, nullptr));
            const step key_step = key("a"), value_step = num(t, kind, width);
            const wxlr_event k  = to_event(key_step);
            ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &k));
            const wxlr_event v = to_event(value_step);
            EXPECT_EQ(wxlr_write_event(w, WXL_EVENT_VALUE, &v), expected)
                << "seed " << seed << " text " << t << " kind " << kind << " width " << width;
        }
    }
    wxlr_writer_destroy(w);
}

} // namespace
