// wexlan json: the output is parsed with nlohmann::json and every value compared with what
// the document tree gives for it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool/run_tool.hpp"
#include "wexlan.h"

namespace {

using json = nlohmann::ordered_json;
using tool_test::result;
using tool_test::run;

// Values sit on both sides of 2^53 (.edge is 2^53, .beyond one more) and include a 64-bit maximum,
// a 200-bit signed value, the smallest subnormal double, escapes and non-ASCII bytes, a multi-row
// array and nested structs.
const char doc_text[] = "#!wexlan 1.1\n"
                        ".i = 42;\n"
                        ".neg = -7;\n"
                        ".edge = 9007199254740992;\n"
                        ".beyond = 9007199254740993;\n"
                        ".u64 = <uint:64> 18446744073709551615;\n"
                        ".wide = <sint:200> -1234567890123456789012345678901234567890;\n"
                        ".f = 0.1;\n"
                        ".tiny = 4.9e-324;\n"
                        ".s = \"tab\\there \\\"q\\\" \\\\ \xC3\xA9\";\n"
                        ".b = on;\n"
                        ".n = null;\n"
                        ".arr = [1, 2, 3];\n"
                        ".rows = [1, 2] / [3, 4] / [5, 6];\n"
                        ".st = { .x = 1.5 m; .y = \"z\"; .inner = { .k = <uint:8> 7; }; };\n";

struct tree {
    // The text is passed without its terminating NUL, and the destructor releases the tree when
    // the test ends.
    wxl_dom_doc *doc = wxl_dom_parse(doc_text, sizeof doc_text - 1);
    ~tree() { wxl_dom_doc_destroy(doc); }
};

// Gives the integer in base 10, or an empty string when no text comes back, and frees the returned
// buffer.
std::string int_text(const wxl_dom_node *node) {
    char *s         = wxl_dom_int_to_str(node, 10);
    std::string out = s ? s : "";
    wxl_dom_free_string(s);
    return out;
}

// Compares one JSON value with the node it came from.
void expect_same(const json &j, const wxl_dom_node *node, const std::string &where) {
    // Recursion follows the node kind, and where grows with each step so a failure names the
    // value, such as st.inner.k.
    switch (wxl_dom_node_type(node)) {
    case WXL_DOM_NULL:
        EXPECT_TRUE(j.is_null()) << where;
        break;
    case WXL_DOM_BOOL: {
        bool b = false;
        ASSERT_TRUE(wxl_dom_get_bool(node, &b));
        EXPECT_EQ(j, json(b)) << where;
        break;
    }
    case WXL_DOM_INTEGER: {
        std::string text = int_text(node);
        // An integer may arrive as a JSON string or a number, and either way its text must match
        // the decimal form digit for digit.
        if (j.is_string()) {
            EXPECT_EQ(j.get<std::string>(), text) << where;
            // Only integers beyond 2^53 travel as text.
            int64_t i = 0;
            if (wxl_dom_get_i64(node, &i)) {
                // Negating in unsigned arithmetic gives the magnitude of INT64_MIN without signed
                // overflow.
                uint64_t magnitude =
                    i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
                EXPECT_GT(magnitude, 9007199254740992u) << where;
            }
        } else {
            // Comparing dump() with the decimal text checks every digit, which a comparison
            // through double would not.
            ASSERT_TRUE(j.is_number_integer()) << where << ": " << j.dump();
            EXPECT_EQ(j.dump(), text) << where;
        }
        break;
    }
    case WXL_DOM_FLOAT: {
        double d = 0;
        ASSERT_TRUE(wxl_dom_get_float(node, &d));
        ASSERT_TRUE(j.is_number()) << where;
        // Exact equality means 0.1 and 4.9e-324 must come out as the very same double.
        EXPECT_EQ(j.get<double>(), d) << where;
        break;
    }
    case WXL_DOM_STRING: {
        const char *s = nullptr;
        uint32_t n    = 0;
        ASSERT_TRUE(wxl_dom_get_string(node, &s, &n));
        EXPECT_EQ(j.get<std::string>(), std::string(s, n)) << where;
        break;
    }
    case WXL_DOM_STRUCT: {
        ASSERT_TRUE(j.is_object()) << where;
        uint32_t count = wxl_dom_struct_count(node);
        ASSERT_EQ(j.size(), count) << where;
        const wxl_dom_entry *e = wxl_dom_struct_entries(node);
        uint32_t i             = 0;
        // ordered_json keeps keys in output order, so the i-th key must match the i-th struct
        // entry, and a reordered output fails.
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            EXPECT_EQ(it.key(), e[i].key) << where;
            expect_same(it.value(), e[i].node, where + "." + e[i].key);
        }
        break;
    }
    case WXL_DOM_ARRAY: {
        ASSERT_TRUE(j.is_array()) << where;
        uint32_t rows = wxl_dom_array_dims(node), count = wxl_dom_array_count(node);
        // A multi-row array becomes nested JSON arrays. For .rows, rows is 3 and count 6, so per
        // is 2 and element i = 3 lands in j[1][1], which holds 4.
        if (rows > 1) {
            ASSERT_EQ(j.size(), rows) << where;
            uint32_t per = count / rows;
            for (uint32_t i = 0; i < count; ++i)
                expect_same(j[i / per][i % per], wxl_dom_array_at(node, i), where + "[]");
        } else {
            ASSERT_EQ(j.size(), count) << where;
            for (uint32_t i = 0; i < count; ++i)
                expect_same(j[i], wxl_dom_array_at(node, i), where + "[]");
        }
        break;
    }
    default:
        ADD_FAILURE() << where << ": unexpected kind";
    }
}

TEST(tool_json, values_survive_a_json_parser) {
    tree t;
    ASSERT_NE(t.doc, nullptr);
    // The document is parsed directly to confirm it is valid before the tool's output is compared
    // with it.
    ASSERT_EQ(wxl_dom_doc_get_parse_error(t.doc), 0u);
    // With "-" the tool reads standard input, which run() fills with doc_text.
    result r = run({"json", "-"}, doc_text);
    ASSERT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    ASSERT_TRUE(j.is_object());
    uint32_t count = wxl_dom_doc_count(t.doc);
    ASSERT_EQ(j.size(), count);
    const wxl_dom_entry *e = wxl_dom_doc_entries(t.doc);
    uint32_t i             = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        EXPECT_EQ(it.key(), e[i].key);
        expect_same(it.value(), e[i].node, e[i].key);
    }
    // .edge equals 2^53 and stays a number, while .beyond and the 64-bit maximum are sent as
    // strings.
    EXPECT_TRUE(j["beyond"].is_string());
    EXPECT_TRUE(j["u64"].is_string());
    EXPECT_TRUE(j["edge"].is_number_integer());
}

TEST(tool_json, typed_output_names_types_and_units) {
    // --typed wraps each value in an object with type, value and, where one exists, unit, while
    // null stays a plain null.
    result r = run({"json", "--typed", "-"}, doc_text);
    ASSERT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["st"]["inner"]["k"]["type"], "uint:8") << r.out;
    EXPECT_EQ(j["st"]["inner"]["k"]["value"], 7);
    EXPECT_EQ(j["st"]["x"]["unit"], "m");
    EXPECT_EQ(j["st"]["x"]["value"], 1.5);
    EXPECT_EQ(j["wide"]["type"], "sint:200");
    EXPECT_TRUE(j["n"].is_null());
}

// Each character adds six bits to acc, and a byte is emitted whenever eight bits are ready. "="
// ends the input and fewer than eight leftover bits are dropped, so two characters give 12 bits,
// one byte and four unused bits.
std::vector<uint8_t> from_base64(const std::string &text) {
    static const std::string table =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits     = 0;
    for (char c : text) {
        if (c == '=') break;
        acc = (acc << 6) | static_cast<uint32_t>(table.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

TEST(tool_json, octets_travel_as_base64) {
    // Octet streams of every length modulo 3, with bytes that are not text.
    for (uint32_t length : {0u, 1u, 2u, 3u, 4u, 5u, 300u}) {
        std::string bytes;
        for (uint32_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>((i * 37 + 200) & 0xFF));
        // The value is a NUL, byte 1, the chunk length low byte first, the bytes, then a closing
        // NUL. For 300 the length bytes are 44 and 1.
        std::string doc = ".o = ";
        doc.push_back('\0');
        doc.push_back('\1');
        doc.push_back(static_cast<char>(length & 0xFF));
        doc.push_back(static_cast<char>(length >> 8));
        // Dropping the last three bytes removes byte 1 and both length bytes, leaving the NUL pair
        // of an empty value.
        if (length == 0) {
            doc.resize(doc.size() - 3); // a chunk length of 0 means 65536: write no chunk
        }
        doc += bytes;
        doc.push_back('\0');
        doc += ";\n";
        result r = run({"json", "-"}, doc);
        ASSERT_EQ(r.status, 0) << "length " << length << ": " << r.out << r.err;
        json j                       = json::parse(r.out);
        std::vector<uint8_t> decoded = from_base64(j["o"].get<std::string>());
        EXPECT_EQ(decoded, std::vector<uint8_t>(bytes.begin(), bytes.end())) << "length " << length;
    }
}

TEST(tool_json, bad_documents_fail) {
    result r = run({"json", "-"}, ".a = <uint:8> 300;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.rfind("<stdin>:1:", 0) == 0) << r.out;
    // A duplicate key also makes the tool exit with status 1.
    EXPECT_EQ(run({"json", "-"}, ".a = 1;\n.a = 2;\n").status, 1);
}

} // namespace
