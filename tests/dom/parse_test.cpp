// Parsing into trees: statuses of every validation rule, trees kept after failures, parsing
// from descriptors, and allocation failures at every step.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "dom/dom_support.hpp"
#include "dom/node.hpp"
#include "support/alloc_fault.hpp"

namespace {

using wxl::test::doc_ptr;
using wxl::test::getter;
using wxl::test::parse_text;
using wxl::test::read;
using wxl::test::status_name;

// Pairs a document body with the name status_name must give for its parse error.
struct status_case {
    const char *doc;
    const char *status;
};

// Duplicate keys are checked per struct, so x in both s and t is fine. Structs in one array need
// equal keys in equal order, while their members are compared leniently: [1, 2] against [1]
// passes, but element kinds must still match. Directly nested arrays are strict, so [[1, 2], [3]]
// fails on row size. Units of one dimension mix, as m with k~m; other dimensions do not. A
// duplicate key is reported before a type mismatch, and among mismatches the first in the text
// wins.
const status_case status_cases[] = {
  // duplicate keys, at the top and at depth; keys differing only in case do not clash
    {".a = 1; .b = 2;",                                                                   "none"                       },
    {".a = 1; .a = 2;",                                                                   "duplicate_struct_key"       },
    {".a = 1; .A = 2;",                                                                   "none"                       },
    {".s = { .x = 1; .x = [2]; };",                                                       "duplicate_struct_key"       },
    {".s = { .t = { .y = 1; .z = 1; .y = 1; }; };",                                       "duplicate_struct_key"       },
    {".s = [{ .x = 1; .x = 1; }];",                                                       "duplicate_struct_key"       },
    {".s = { .x = 1; }; .t = { .x = 1; };",                                               "none"                       },
    {".k0=0;.k1=1;.k2=2;.k3=3;.k4=4;.k5=5;.k6=6;.k7=7;.k8=8;.k9=9;.ka=0;.kb=0;.kc=0;.kd=0;.ke=0;."
     "kf=0;.kg=0;",                                                                  "none"                       },
    {".k0=0;.k1=1;.k2=2;.k3=3;.k4=4;.k5=5;.k6=6;.k7=7;.k8=8;.k9=9;.ka=0;.kb=0;.kc=0;.kd=0;.ke=0;."
     "kf=0;.k3=0;",                                                                  "duplicate_struct_key"       },
 // kinds of array elements: numbers mix, nulls match anything
    {".a = [1, 2.5, -3, 4e2];",                                                           "none"                       },
    {".a = [1, \"x\"];",                                                                  "array_element_type_mismatch"},
    {".a = [\"x\", 1];",                                                                  "array_element_type_mismatch"},
    {".a = [null, 1, null, 2];",                                                          "none"                       },
    {".a = [null, 1, \"x\"];",                                                            "array_element_type_mismatch"},
    {".a = [,, \"x\", \"y\"];",                                                           "none"                       },
    {".a = [true, 1];",                                                                   "array_element_type_mismatch"},
    {".a = [on, off, true];",                                                             "none"                       },
    {".a = [word, other];",                                                               "none"                       },
    {".a = [\"s\", word];",                                                               "array_element_type_mismatch"},
    {".a = [&.x, &.y];",                                                                  "none"                       },
    {".a = [[1], \"x\"];",                                                                "array_element_type_mismatch"},
    {".a = [{}, []];",                                                                    "array_element_type_mismatch"},
 // structs: same keys in the same order, members compared leniently
    {".a = [{ .x = 1; .y = 2; }, { .x = 3; .y = 4; }];",                                  "none"                       },
    {".a = [{ .x = 1; .y = 2; }, { .y = 2; .x = 1; }];",                                  "struct_shape_mismatch"      },
    {".a = [{ .x = 1; }, { .x = 1; .y = 2; }];",                                          "struct_shape_mismatch"      },
    {".a = [{ .x = 1; }, { .z = 1; }];",                                                  "struct_shape_mismatch"      },
    {".a = [{ .x = 1; }, { .x = \"s\"; }];",                                              "array_element_type_mismatch"},
    {".a = [{ .v = [1, 2]; }, { .v = [1]; }];",                                           "none"                       }, // lenient: counts free
    {".a = [{ .v = [[1, 2]]; }, { .v = [[1]]; }];",                                       "none"                       },
    {".a = [{ .v = [1]; }, { .v = [\"x\"]; }];",                                          "array_element_type_mismatch"}, // kinds not
    {".a = [{ .v = { .p = 1; }; }, { .v = { .q = 1; }; }];",                              "struct_shape_mismatch"      },
    {".a = [{ .v = 1 m; }, { .v = 1 s; }];",                                              "none"                       }, // lenient: units free
  // arrays: strict at the top level of each comparison
    {".a = [[1, 2], [3, 4]];",                                                            "none"                       },
    {".a = [[1, 2], [3]];",                                                               "array_row_size_mismatch"    },
    {".a = [[1, 2], [3, 4, 5]];",                                                         "array_row_size_mismatch"    },
    {".a = [[1, 2] / [3, 4], [5, 6] / [7, 8]];",                                          "none"                       },
    {".a = [[1, 2] / [3, 4], [1, 2, 3, 4]];",                                             "array_row_size_mismatch"    },
    {".a = [[1, 2, 3] / [4, 5, 6], [1, 2] / [3, 4] / [5, 6]];",                           "array_row_size_mismatch"    },
    {".a = [[[1, 2]], [[3]]];",                                                           "array_row_size_mismatch"    }, // strict all the way
    {".a = [[[1]], [[\"x\"]]];",                                                          "array_element_type_mismatch"},
    {".a = [[], [1]];",                                                                   "array_row_size_mismatch"    },
    {".a = [[null], [1]];",                                                               "none"                       },
    {".a = [[1], [null]];",                                                               "none"                       },
 // numbers in arrays: units and date-time epochs
    {".a = [<uint:m> 1, <uint:k~m> 2];",                                                  "none"                       },
    {".a = [<uint:m> 1, <uint:s> 2];",                                                    "array_element_type_mismatch"},
    {".a = [<uint:m> 1, 2];",                                                             "array_element_type_mismatch"},
    {".a = [<float:m/s> 1, <float:k~m/h> 2];",                                            "none"                       },
    {".a = [5, <datetime> 2015-01-01T00:00:00Z];",                                        "array_element_type_mismatch"},
    {".a = [<datetime> 2015-01-01T00:00:00Z, <datetime> 2016-01-01T00:00:00Z];",          "none"                       },
    {".a = [<datetime:unix> 2015-01-01T00:00:00Z, <datetime:tai> 2015-01-01T00:00:00Z];",
     "array_element_type_mismatch"                                                                                     },
    {".a = [{ .t = <datetime:unix> 2015-01-01T00:00:00Z; }, { .t = <datetime:tai> "
     "2015-01-01T00:00:00Z; }];",                                                    "none"                       },
    {".a = [{ .t = <datetime> 2015-01-01T00:00:00Z; }, { .t = 5; }];",
     "array_element_type_mismatch"                                                                                     },
 // the first failure wins
    {".a = [1, \"x\"]; .a = 2;",                                                          "duplicate_struct_key"       },
    {".a = [1, \"x\"]; .b = [[1], [2, 3]];",                                              "array_element_type_mismatch"},
 // values that do not fit their node
    {".v = <sint:8> 128;",                                                                "value_out_of_range"         },
    {".v = <uint:8> 256;",                                                                "value_out_of_range"         },
    {".v = 18446744073709551616;",                                                        "value_out_of_range"         },
    {".v = -9223372036854775809;",                                                        "value_out_of_range"         },
    {".v = <sint:128> 170141183460469231731687303715884105728;",                          "value_out_of_range"         },
 // reader failures reach the document
    {".a = 1",                                                                            "incomplete_wxlr_stream"     },
    {".a = !;",                                                                           "unexpected_input_byte"      },
    {".a = [1,2]/[3];",                                                                   "array_row_size_mismatch"    },
};

// Each case gets a fresh document; ASSERT_TRUE shows that even failing text yields a document,
// whose status is then compared by name.
TEST(parse, statuses_of_every_rule) {
    for (const auto &c : status_cases) {
        SCOPED_TRACE(c.doc);
        doc_ptr doc = parse_text(std::string("#!wexlan 1.1\n") + c.doc);
        ASSERT_TRUE(doc);
        EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), c.status);
    }
}

// A null buffer of length 0 parses as an empty document with no error, while a null buffer with a
// nonzero length gives no document at all.
TEST(parse, empty_and_null_inputs) {
    doc_ptr empty(wxl_dom_parse(nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(wxl_dom_doc_get_parse_error(empty.get()), uint32_t{WXL_STATUS_NONE});
    EXPECT_EQ(wxl_dom_doc_count(empty.get()), 0u);
    EXPECT_EQ(wxl_dom_parse(nullptr, 5), nullptr);
    // Text holding only a comment and no version line also parses cleanly.
    doc_ptr comment = parse_text("# only a comment");
    EXPECT_EQ(wxl_dom_doc_get_parse_error(comment.get()), uint32_t{WXL_STATUS_NONE});
}

// After a failure the tree built so far stays readable.
TEST(parse, keeps_the_tree_built_before_a_failure) {
    // The text stops inside nested arrays, so the reader reports an incomplete stream after
    // building a, the first three elements of b, and part of d.
    doc_ptr doc = parse_text(".a = 1; .b = [1, 2, { .c = 3; .d = [4, [5");
    ASSERT_TRUE(doc);
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), "incomplete_wxlr_stream");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "a"), getter::i64), "1");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b[1]"), getter::i64), "2");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b[2].c"), getter::i64), "3");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b[2].d[0]"), getter::i64), "4");
    // The inner array opened by "[5" exists even though its closing brackets never arrived.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b[2].d[1]"), getter::kind), "array");

    // <uint:4> 99 does not fit four bits; the document keeps a and b but not c, hence a count of
    // 2.
    doc = parse_text(".a = { .x = 1; }; .b = 2; .c = <uint:4> 99;");
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), "value_out_of_range");
    EXPECT_EQ(wxl_dom_doc_count(doc.get()), 2u);
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "a.x"), getter::i64), "1");

    // a validation failure keeps the whole tree
    doc = parse_text(".a = [1, \"x\"]; .b = 2;");
    // Both a and b are present after this failure, and the mismatching "x" can still be read at
    // a[1].
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), "array_element_type_mismatch");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "a[1]"), getter::string), "x");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b"), getter::i64), "2");
}

// Rows separated by / form one flat array, while brackets inside brackets form an array of arrays.
TEST(parse, rows_give_one_array_nested_arrays_give_many) {
    doc_ptr doc           = parse_text(".r = [1, 2] / [3, 4] / [5, 6]; .n = [[1, 2], [3, 4]];");
    const wxl_dom_node *r = wxl_dom_lookup(doc.get(), "r"), *n = wxl_dom_lookup(doc.get(), "n");
    EXPECT_EQ(wxl_dom_array_count(r), 6u);
    // Three rows of two give 3 here, while the two rows of three in the lookup tests gave 2.
    EXPECT_EQ(wxl_dom_array_dims(r), 3u);
    // Flat index 5 is the last slot, row 2, column 1, the value 6.
    EXPECT_EQ(read(wxl_dom_array_at(r, 5), getter::i64), "6");
    EXPECT_EQ(wxl_dom_array_count(n), 2u);
    // A nested array reports 1 and holds two array elements of two values each.
    EXPECT_EQ(wxl_dom_array_dims(n), 1u);
    EXPECT_EQ(wxl_dom_array_count(wxl_dom_array_at(n, 1)), 2u);
}

// An integer past the int64 range with no annotation is stored as a 64-bit uint with no base
// parameter.
TEST(parse, unannotated_values_beyond_int64_become_uint64) {
    doc_ptr doc = parse_text(".v = 18446744073709551615; .w = 9223372036854775807; .x = -1;");
    const wxl_type_annotation v = wxl_dom_get_value_type(wxl_dom_lookup(doc.get(), "v"));
    EXPECT_EQ(v.type, uint32_t{WXL_TYPE_UINT});
    EXPECT_EQ(v.bits, 64u);
    EXPECT_EQ(v.param, 0u);
    // the reader infers annotations too; what matters is that the value reads back exactly
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "w"), getter::i64), "9223372036854775807");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "x"), getter::i64), "-1");
}

// 255 structs around 255 arrays still parse, while 256 of either gives the matching nesting
// status.
TEST(parse, nesting_up_to_255_structs_and_255_arrays) {
    // nested(2, 1) builds ".v = { .v = { .v = [1]; }; };": each struct wraps the next .v, and the
    // arrays sit innermost.
    auto nested = [](int structs, int arrays) {
        std::string t = ".v = ";
        for (int i = 0; i < structs; ++i) t += "{ .v = ";
        for (int i = 0; i < arrays; ++i) t += "[";
        t += "1";
        for (int i = 0; i < arrays; ++i) t += "]";
        for (int i = 0; i < structs; ++i) t += "; }";
        return t + ";";
    };
    // Struct depth and array depth are counted apart, since 255 of each together still succeed.
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(nested(255, 255)).get())), "none");
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(nested(256, 0)).get())),
              "struct_nesting_too_high");
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(nested(0, 256)).get())),
              "array_nesting_too_high");
}

// 100 structs with equal keys, each holding a string array and a row array, must pass the shape
// checks together.
TEST(parse, array_of_structs_with_same_shape_at_depth) {
    std::string t = ".rows = [";
    for (int i = 0; i < 100; ++i)
        t += "{ .id = " + std::to_string(i) +
             "; .tags = [\"a\", \"b\"]; .pos = [1.5, 2] / [3, 4]; },";
    // Every struct is followed by a comma, the last one included, which adds one more element to
    // the array.
    t += "];";
    doc_ptr doc = parse_text(t);
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), "none");
    EXPECT_EQ(wxl_dom_array_count(wxl_dom_lookup(doc.get(), "rows")), 101u); // a trailing null
    // In rows[99], pos is [1.5, 2] / [3, 4], so row 1, column 0 is the integer 3.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "rows[99].pos[1][0]"), getter::i64), "3");
    // Inserts one more struct just before the closing "]", whose pos is one row of three instead
    // of two rows of two; the lenient comparison of members lets it pass.
    t.insert(t.size() - 2, "{ .id = 1; .tags = [\"a\", \"b\"]; .pos = [1, 2, 3]; }");
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(t).get())), "none"); // lenient
}

TEST(parse, parsed_trees_take_hand_built_nodes) {
    // Parsed containers are exact-size arena blocks; adding moves their items to the heap.
    // ASan checks that releasing the mixed tree frees every heap part and nothing else.
    doc_ptr doc = parse_text(".s = { .a = 1; .in = { .x = 2; }; }; .arr = [[1], [2]]; .e = {};");
    ASSERT_EQ(wxl_dom_doc_get_parse_error(doc.get()), uint32_t{WXL_STATUS_NONE});
    // Document entries come back in source order, so indices 0 to 2 are s, arr and e.
    wxl_dom_node *s   = wxl_dom_doc_entries(doc.get())[0].node;
    wxl_dom_node *arr = wxl_dom_doc_entries(doc.get())[1].node;
    wxl_dom_node *e   = wxl_dom_doc_entries(doc.get())[2].node;
    // in is the second member of s, a parsed struct nested inside it.
    wxl_dom_node *in  = wxl_dom_struct_entries(s)[1].node;
    wxl_dom_node *sub = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    ASSERT_TRUE(wxl_dom_struct_add(sub, "deep", 4, wxl_dom_node_from_i16(-3)));
    // s now holds a, in and b.
    ASSERT_TRUE(wxl_dom_struct_add(s, "b", 1, sub));
    // After the add, the growth capacity of s reads 8.
    EXPECT_EQ(wxl::dom::as_container(s)->u.grow.cap, 8u);
    // A new string node given no value reads back as the empty string below.
    ASSERT_TRUE(wxl_dom_struct_add(in, "y", 1, wxl_dom_node_alloc(WXL_DOM_STRING)));
    // e was parsed with no members at all, yet still takes one.
    ASSERT_TRUE(wxl_dom_struct_add(e, "z", 1, wxl_dom_node_from_u8(9)));
    // Ten appends grow arr from 2 to 12 elements, so the last appended value, 9, sits at index 11.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(wxl_dom_array_append(arr, wxl_dom_node_from_i32(i)));
    // const_cast is needed because wxl_dom_array_at returns a const node; the inner [2] gets a
    // second element, 5.
    ASSERT_TRUE(wxl_dom_array_append(const_cast<wxl_dom_node *>(wxl_dom_array_at(arr, 1)),
                                     wxl_dom_node_from_u64(5)));
    // The document's top level accepts new entries as well.
    ASSERT_TRUE(wxl_dom_doc_add(doc.get(), "late", 4, wxl_dom_node_from_i8(1)));
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "s.a"), getter::i64), "1");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "s.b.deep"), getter::i64), "-3");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "s.in.x"), getter::i64), "2");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "s.in.y"), getter::string), "");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "e.z"), getter::u8), "9");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "arr[1][1]"), getter::u64), "5");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "arr[11]"), getter::i64), "9");
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "late"), getter::i64), "1");
    // Releases the mixed tree before doc is reused below.
    doc.reset();

    // failed growth of a parsed container changes nothing and releases the refused node
    doc             = parse_text(".s = { .a = 1; };");
    s               = wxl_dom_doc_entries(doc.get())[0].node;
    wxl_dom_node *n = wxl_dom_node_from_u8(1);
    {
        wxl::test::alloc_fault fault{1, true};
        // While the fault is active, adding to the parsed s must fail.
        EXPECT_FALSE(wxl_dom_struct_add(s, "b", 1, n));
    }
    // s still holds only a, and a later add with memory available succeeds.
    EXPECT_EQ(wxl_dom_struct_count(s), 1u);
    ASSERT_TRUE(wxl_dom_struct_add(s, "b", 1, wxl_dom_node_from_u8(2)));
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "s.b"), getter::u8), "2");
}

// find_duplicates treats empty and null keys as never clashing, both in a short entry list and in
// a long one.
TEST(find_duplicates, empty_and_absent_keys_never_clash) {
    char empty[] = "", a[] = "a", a2[] = "a";
    std::vector<wxl_dom_entry> e = {
        {empty,   nullptr},
        {nullptr, nullptr},
        {empty,   nullptr},
        {nullptr, nullptr},
        {a,       nullptr}
    };
    // Two empty keys and two null keys among five entries give no status.
    EXPECT_EQ(wxl::dom::find_duplicates(e.data(), uint32_t(e.size())), uint32_t{WXL_STATUS_NONE});
    e.resize(100, wxl_dom_entry{empty, nullptr}); // past the table on the stack
    EXPECT_EQ(wxl::dom::find_duplicates(e.data(), uint32_t(e.size())), uint32_t{WXL_STATUS_NONE});
    // a2 is a separate buffer holding the same text as a, so the clash is found by content, not by
    // pointer.
    e.push_back(wxl_dom_entry{a2, nullptr});
    EXPECT_EQ(wxl::dom::find_duplicates(e.data(), uint32_t(e.size())),
              uint32_t{WXL_STATUS_DUPLICATE_STRUCT_KEY});
    // the large table needs memory; without it, the same answer
    wxl::test::alloc_fault fault{1, true};
    // With allocation refused, the same duplicate is still found.
    EXPECT_EQ(wxl::dom::find_duplicates(e.data(), uint32_t(e.size())),
              uint32_t{WXL_STATUS_DUPLICATE_STRUCT_KEY});
    // Without a2 there is no duplicate, and under the fault the answer stays none.
    e.pop_back();
    EXPECT_EQ(wxl::dom::find_duplicates(e.data(), uint32_t(e.size())), uint32_t{WXL_STATUS_NONE});
}

// ---- descriptors

std::string temp_file(const std::string &content) {
    // mkstemp replaces the X characters in place, so name must be a writable array; the path it
    // produces is returned for the test to open and later unlink.
    char name[]  = "/tmp/wxl_dom_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // The whole content is expected from one write call.
    EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
    return name;
}

// Limits of 19, the exact size, of 0 and of 2^40 all give a document, while 18 gives none.
TEST(parse_fd, reads_files_to_the_limit_and_refuses_one_byte_more) {
    const std::string text = ".a = 1; .b = \"two\";"; // 19 bytes
    const std::string path = temp_file(text);
    for (uint64_t limit : {uint64_t{19}, uint64_t{0}, uint64_t{1} << 40}) {
        const int fd = open(path.c_str(), O_RDONLY);
        doc_ptr doc(wxl_dom_parse_fd_ex(fd, limit));
        close(fd);
        ASSERT_TRUE(doc) << limit;
        EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "b"), getter::string), "two");
    }
    int fd = open(path.c_str(), O_RDONLY);
    // One byte under the file size refuses the whole file rather than parsing a shorter prefix.
    EXPECT_EQ(wxl_dom_parse_fd_ex(fd, 18), nullptr);
    close(fd);
    fd = open(path.c_str(), O_RDONLY);
    // wxl_dom_parse_fd, which takes no limit, reads the same file.
    doc_ptr doc(wxl_dom_parse_fd(fd));
    close(fd);
    EXPECT_TRUE(doc);
    unlink(path.c_str());
}

// Builds a file of more than 300000 bytes, one ".kN = N;" line per key, so reading must grow past
// its first buffer.
TEST(parse_fd, grows_past_the_first_buffer) {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += ".k" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    const std::string path = temp_file(text);
    int fd                 = open(path.c_str(), O_RDONLY);
    doc_ptr doc(wxl_dom_parse_fd(fd));
    close(fd);
    ASSERT_TRUE(doc);
    EXPECT_EQ(wxl_dom_doc_get_parse_error(doc.get()), uint32_t{WXL_STATUS_NONE});
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "k1000"), getter::i64), "1000");
    // exactly at a limit above the first buffer, and one byte under it
    fd = open(path.c_str(), O_RDONLY);
    doc.reset(wxl_dom_parse_fd_ex(fd, text.size()));
    close(fd);
    EXPECT_TRUE(doc);
    fd = open(path.c_str(), O_RDONLY);
    // As with the 19-byte file, a limit one byte short gives no document.
    EXPECT_EQ(wxl_dom_parse_fd_ex(fd, text.size() - 1), nullptr);
    close(fd);
    unlink(path.c_str());
}

// A pipe is read until its write end is closed, so closing p[1] first lets the parser see the end
// of input.
TEST(parse_fd, reads_a_pipe_and_fails_on_a_bad_descriptor) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const std::string text = ".p = [1, 2, 3];";
    ASSERT_EQ(write(p[1], text.data(), text.size()), ssize_t(text.size()));
    close(p[1]);
    doc_ptr doc(wxl_dom_parse_fd(p[0]));
    close(p[0]);
    ASSERT_TRUE(doc);
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "p[2]"), getter::i64), "3");
    // -1 is no descriptor and gives null.
    EXPECT_EQ(wxl_dom_parse_fd(-1), nullptr);
    ASSERT_EQ(pipe(p), 0);
    // Closing the read end leaves only the write end to pass in.
    close(p[0]);
    EXPECT_EQ(wxl_dom_parse_fd(p[1]), nullptr); // a write end cannot be read
    close(p[1]);
}

// ---- allocation failures

// Every kind of node, wide integers, fractions, units, rows, octets, nesting, and enough
// members to grow the builder's stacks.
std::string rich_document() {
    std::string t =
        "#!wexlan 1.1\n"
        ".s = \"text\"; .w = word; .r = &.s; .b = on; .n = null; .f = 1.5 k~m;"
        ".i = -7; .u = 18446744073709551615; .big = <sint:200> -123456789012345678901234567890;"
        ".t = <datetime> 2015-12-10T08:30:00.5Z;"
        ".o = " +
        std::string("\x00\x01\x02\x00xy\x00", 7) +
        ";"
        ".m = [1, 2] / [3, 4] / [5, 6];"
        ".st = { .a = [{ .x = 1; }, { .x = 2; }]; .b = { .c = [[1], [2]]; }; };";
    // 80 array elements, 40 struct members and a 300-character string make the containers and text
    // larger than a handful of entries.
    t += ".many = [";
    for (int i = 0; i < 80; ++i) t += std::to_string(i) + ",";
    t += "]; .wide = {";
    for (int i = 0; i < 40; ++i) t += ".k" + std::to_string(i) + " = " + std::to_string(i) + ";";
    t += "};";
    t += ".long = \"" + std::string(300, 'x') + "\";";
    return t;
}

// Each round must end in one of three ways: no document, a document whose status is
// scanner_callback_failed, or a document whose checked values match reference. The run must take
// more than 5 rounds and see both of the first two outcomes at least once.
TEST(parse, allocation_failures_give_null_or_callback_failure_without_leaks) {
    const std::string text = rich_document();
    doc_ptr reference      = parse_text(text);
    ASSERT_EQ(status_name(wxl_dom_doc_get_parse_error(reference.get())), "none");
    unsigned nulls = 0, failed = 0;
    const unsigned rounds = wxl::test::sweep_alloc_faults(
        [&] {
            doc_ptr doc = parse_text(text);
            if (!doc) {
                ++nulls;
                return false;
            }
            const wxl_status s = wxl_dom_doc_get_parse_error(doc.get());
            if (s != WXL_STATUS_NONE) {
                // An allocation refused while the tree is built must show up as
                // scanner_callback_failed, never as another rule's status.
                EXPECT_EQ(status_name(s), "scanner_callback_failed");
                ++failed;
                // whatever was built is readable
                for (uint32_t i = 0; i < wxl_dom_doc_count(doc.get()); ++i)
                    read(wxl_dom_doc_entries(doc.get())[i].node, getter::kind);
                return false;
            }
            // a fault that did not stop the parse must not have changed the tree
            const wxl_int *big = nullptr, *want = nullptr;
            // big is a 200-bit integer, compared by value with the reference document's.
            EXPECT_TRUE(wxl_dom_get_bigint(wxl_dom_lookup(doc.get(), "big"), &big));
            EXPECT_TRUE(wxl_dom_get_bigint(wxl_dom_lookup(reference.get(), "big"), &want));
            EXPECT_EQ(wxl_int_cmp(big, want), 0);
            // f is 1.5 k~m, and the real getter gives the number before unit scaling.
            EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "f"), getter::real), "1.5");
            EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "wide.k39"), getter::i64), "39");
            return true;
        },
        [](bool) {});
    // The counts show that faults reached both the point where no document comes back and points
    // inside the build.
    EXPECT_GT(rounds, 5u);
    EXPECT_GT(nulls, 0u);
    EXPECT_GT(failed, 0u);
}

// 3000 top-level keys parse cleanly, and a repeat of k0 at the end, or of k2999 at the start, is
// found.
TEST(parse, duplicate_names_among_many_top_level_entries) {
    std::string t;
    for (int i = 0; i < 3000; ++i) t += ".k" + std::to_string(i) + " = " + std::to_string(i) + ";";
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(t).get())), "none");
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(t + ".k0 = 1;").get())),
              "duplicate_struct_key");
    // Putting the repeat of the last key first shows that the check is not limited to nearby
    // entries.
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(".k2999 = {};" + t).get())),
              "duplicate_struct_key");
    // duplicate names come before any shape failure, wherever they are
    const std::string late = ".a = [1, \"x\"];" + t + ".k5 = 0;";
    // The array mismatch comes first in the text, yet the duplicate k5 far later is what gets
    // reported.
    EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(parse_text(late).get())),
              "duplicate_struct_key");
}

TEST(parse, duplicate_member_keys_among_thousands_of_distinct_keys) {
    // Many distinct member keys in one struct, then structs reusing early and late ones.
    std::string wide = ".w = {";
    // 1500 distinct member keys, m0 to m1499, go into .w; each tail then closes .w or adds a
    // second struct.
    for (int i = 0; i < 1500; ++i) wide += ".m" + std::to_string(i) + " = 1;";
    const struct {
        std::string tail;
        const char *status;
    } cases[] = {
        {"};",                                                       "none"                },
        {".m3 = 2; };",                                              "duplicate_struct_key"},
        {".m1400 = 2; };",                                           "duplicate_struct_key"},
        {"}; .s = { .m2 = 1; .m1499 = 1; .m2 = 3; };",               "duplicate_struct_key"},
        {"}; .s = { .m1499 = 1; .m2 = 1; .m1499 = 3; };",            "duplicate_struct_key"},
        {"}; .s = { .m1 = { .m1 = 1; }; .n = [{ .m1 = 2; }]; };",    "none"                },
        {"}; .s = [{ .m9 = 1; .m10 = 2; }, { .m9 = 1; .m9 = 2; }];", "duplicate_struct_key"},
    };
    // Keys clash only within one struct: s reusing m1 in nested structs and arrays passes, while a
    // repeat inside one struct of an array fails.
    for (const auto &c : cases) {
        const doc_ptr doc = parse_text(wide + c.tail);
        EXPECT_EQ(status_name(wxl_dom_doc_get_parse_error(doc.get())), c.status) << c.tail;
    }
}

TEST(parse, unannotated_numbers_read_as_the_scalar_parsers_read_them) {
    // Integers of 1 to 20 digits and decimal fractions with and without exponents, in one
    // array, each compared with the scalar parsers' reading of its text.
    std::mt19937_64 rng(20261212);
    std::vector<std::string> texts;
    // i % 4 picks the form: 0 a non-negative integer, 1 a negative integer, 2 a decimal fraction
    // that may be signed, 3 a one-digit mantissa with an exponent from -350 to 349.
    for (int i = 0; i < 6000; ++i) {
        // Shifting by a random 0 to 63 bits spreads values over every digit count, instead of
        // leaving most at 19 or 20 digits.
        const uint64_t r = rng() >> (rng() % 64);
        switch (i % 4) {
        case 0:
            texts.push_back(std::to_string(r));
            break;
        case 1:
            // r >> 1 fits int64, and subtracting the low bit reaches at most -2^63 without
            // overflow: r = 2^64 - 1 gives -(2^63 - 1) - 1 = -2^63.
            texts.push_back(std::to_string(-static_cast<int64_t>(r >> 1) - int64_t(r & 1)));
            break;
        case 2:
            // The fraction digits come from std::to_string, so their leading zeros are lost; this
            // only shapes the text, since both sides read the same text.
            texts.push_back((r & 1 ? "-" : "") + std::to_string(r % 100000000) + "." +
                            std::to_string(rng() % 1000000000000ull));
            break;
        default:
            texts.push_back(std::to_string(r % 10) + "." + std::to_string(rng() % 10000000) + "e" +
                            std::to_string(static_cast<int>(rng() % 700) - 350));
            break;
        }
    }
    std::string doc = ".a = [";
    for (const std::string &t : texts) doc += t + ", ";
    // A final 0 follows the last comma, so the array has no trailing null and the count below is
    // texts.size() + 1.
    doc += "0];";
    const doc_ptr parsed = parse_text(doc);
    ASSERT_EQ(status_name(wxl_dom_doc_get_parse_error(parsed.get())), "none");
    const wxl_dom_node *a = wxl_dom_lookup(parsed.get(), "a");
    ASSERT_EQ(wxl_dom_array_count(a), texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) {
        const wxl_dom_node *n = wxl_dom_array_at(a, uint32_t(i));
        const char *t         = texts[i].c_str();
        // Texts with a dot or an e are floats and must match the base-10 double parser bit for
        // bit; memcmp also tells apart values that == treats as equal, such as 0 and -0.
        if (std::strpbrk(t, ".e")) {
            double want = 0, got = 1;
            ASSERT_TRUE(wxl_parse_double_in_base(t, 10, &want));
            ASSERT_TRUE(wxl_dom_get_float(n, &got)) << i << " " << t;
            EXPECT_EQ(std::memcmp(&want, &got, sizeof got), 0) << i << " " << t;
        } else if (t[0] == '-') {
            int64_t want = 0, got = 1;
            // An empty annotation is passed, since the array values carry none.
            ASSERT_TRUE(wxl_parse_int64(t, wxl_type_annotation{}, &want));
            ASSERT_TRUE(wxl_dom_get_i64(n, &got)) << i << " " << t;
            EXPECT_EQ(got, want) << i << " " << t;
        } else {
            uint64_t want = 0, got = 1;
            ASSERT_TRUE(wxl_parse_uint64(t, wxl_type_annotation{}, &want));
            ASSERT_TRUE(wxl_dom_get_u64(n, &got)) << i << " " << t;
            EXPECT_EQ(got, want) << i << " " << t;
        }
    }
}

// Two documents, each with one duplicate, k7 in a 100-member struct and k7 among 300 top-level
// keys, are parsed under allocation faults.
TEST(parse, allocation_failures_in_validation_change_nothing) {
    // The tables for duplicate detection may be refused; the answer must stay the same.
    std::string in_struct = ".s = {", top;
    for (int i = 0; i < 100; ++i) in_struct += ".k" + std::to_string(i) + " = 1;";
    in_struct += ".k7 = 2; };";
    for (int i = 0; i < 300; ++i) top += ".k" + std::to_string(i) + " = 1;";
    top += ".k7 = 2;";
    for (const std::string &t : {in_struct, top}) {
        wxl::test::sweep_alloc_faults(
            [&] {
                doc_ptr doc        = parse_text(t);
                // A missing document gives status 0 here, and only a document that came back is
                // checked.
                const wxl_status s = doc ? wxl_dom_doc_get_parse_error(doc.get()) : 0;
                // Documents failed by the builder are skipped; any other must still report the
                // duplicate, so a refused table can neither hide it nor give another status.
                if (doc && s != WXL_STATUS_SCANNER_CALLBACK_FAILED) {
                    EXPECT_EQ(status_name(s), "duplicate_struct_key");
                }
                return true;
            },
            [](bool) {});
    }
}

// Reads rich_document through a descriptor under allocation faults; each round opens and closes
// its own descriptor, so no round leaves one open for the next.
TEST(parse, descriptor_reading_survives_allocation_failures) {
    const std::string path = temp_file(rich_document());
    wxl::test::sweep_alloc_faults(
        [&] {
            const int fd = open(path.c_str(), O_RDONLY);
            doc_ptr doc(wxl_dom_parse_fd(fd));
            close(fd);
            return doc != nullptr;
        },
        [](bool) {});
    unlink(path.c_str());
}

} // namespace
