// Lookup by path and the typed getters, on parsed documents.
#include "dom/dom_support.hpp"

namespace {

using wxl::test::doc_ptr;
using wxl::test::getter;
using wxl::test::parse_text;
using wxl::test::read;

// One document for the lookup cases.
const char paths_doc[] = R"(#!wexlan 1.1
.a = 1;
.config = { .ports = [80, 443, 8080]; .name = "srv"; .inner = { .deep = 7; }; };
.m = [1, 2] / [3, 4];
.list = [{ .name = "x"; }, { .name = "y"; }];
.nested = [[1, 2], [3, 4]];
.tall = [1, 2] / [3, 4] / [5, 6] / [7, 8] / [9, 10] / [11, 12] / [13, 14] / [15, 16] / [17, 18] / [19, 20];
.grid = [[1, 2] / [3, 4], [5, 6] / [7, 8]];
.dup = 1;
.dup_ = 2;
.ünï = 5;
)";

// Pairs a lookup path with the answer the table test expects: an integer node is shown by its
// value, any other node by its kind, and a miss as "(no node)", so one string column covers all
// three outcomes.
struct path_case {
    const char *path;
    const char *expected; // the value as wxl_dom_get_i64 reads it, a kind name, or "(no node)"
};

// Rows run in order against paths_doc. Worked cases: "tall[8][0]" is row 8, column 0 of a
// two-column array, flat slot 8*2+0 = 16, which holds 17; "grid[1][1][0]" takes element 1 of grid,
// the rows [5, 6] / [7, 8], then row 1, column 0, giving 7. Index 4294967295 misses because ports
// has three elements; 4294967296 and the 23-digit index miss because they do not fit, so an
// oversized index never wraps round to a small one.
const path_case path_cases[] = {
  // names and the optional leading "."
    {"a",                                     "1"        },
    {".a",                                    "1"        },
    {"a.",                                    "(no node)"},
    {"",                                      "(no node)"},
    {".",                                     "(no node)"},
    {"..a",                                   "(no node)"},
    {"b",                                     "(no node)"},
    {"A",                                     "(no node)"},
    {"dup",                                   "1"        },
    {"dup_",                                  "2"        },
    {"du",                                    "(no node)"},
    {"ünï",                                 "5"        },
 // structs
    {"config",                                "struct"   },
    {"config.name",                           "string"   },
    {"config.inner.deep",                     "7"        },
    {".config.inner.deep",                    "7"        },
    {"config..name",                          "(no node)"},
    {"config.nope",                           "(no node)"},
    {"a.b",                                   "(no node)"},
    {"config.inner.deep.x",                   "(no node)"},
 // plain arrays
    {"config.ports",                          "array"    },
    {"config.ports[0]",                       "80"       },
    {"config.ports[2]",                       "8080"     },
    {"config.ports[3]",                       "(no node)"},
    {"config.ports[00000000000000000000001]", "443"      },
    {"config.ports[4294967295]",              "(no node)"},
    {"config.ports[4294967296]",              "(no node)"},
    {"config.ports[99999999999999999999999]", "(no node)"},
    {"config.ports[-1]",                      "(no node)"},
    {"config.ports[]",                        "(no node)"},
    {"config.ports[",                         "(no node)"},
    {"config.ports[1",                        "(no node)"},
    {"config.ports[a]",                       "(no node)"},
    {"config.ports[1]x",                      "(no node)"},
    {"config.ports[1].",                      "(no node)"},
    {"config.ports[1][0]",                    "(no node)"}, // an integer takes no index
    {"a[0]",                                  "(no node)"},
    {"[0]",                                   "(no node)"},
    {".[0]",                                  "(no node)"},
    {"list[0].name",                          "string"   },
    {"list[1].name",                          "string"   },
    {"list[2].name",                          "(no node)"},
    {"list.name",                             "(no node)"},
    {"nested[1][0]",                          "3"        },
    {"nested[0][1]",                          "2"        },
    {"nested[1]",                             "array"    },
 // arrays with rows take (row, column)
    {"m[1][0]",                               "3"        },
    {"m[0][1]",                               "2"        },
    {"m[1][1]",                               "4"        },
    {"m[1]",                                  "(no node)"},
    {"m[2][0]",                               "(no node)"},
    {"m[0][2]",                               "(no node)"},
    {"tall[7][1]",                            "16"       },
    {"tall[8][0]",                            "17"       },
    {"tall[9][1]",                            "20"       },
    {"tall[10][0]",                           "(no node)"},
    {"tall[9][2]",                            "(no node)"},
    {"grid[1][1][0]",                         "7"        },
    {"grid[0][0][1]",                         "2"        },
    {"grid[1][1]",                            "(no node)"},
};

// Parses paths_doc once and checks every path_cases row against it, then checks what lookup does
// with a null document and a null path.
TEST(lookup, finds_paths_and_refuses_malformed_ones) {
    doc_ptr doc = parse_text(paths_doc);
    ASSERT_TRUE(doc);
    // A parse error would leave only part of the tree, so a later miss could come from the data
    // rather than from the path; requiring no error first keeps the table's misses meaningful.
    ASSERT_EQ(wxl_dom_doc_get_parse_error(doc.get()), uint32_t{WXL_STATUS_NONE});
    for (const auto &c : path_cases) {
        // Labels any failing expectation with the quoted path, so an empty path still shows up as
        // two quotes in the output.
        SCOPED_TRACE(testing::Message() << '"' << c.path << '"');
        // A miss gives a null pointer, which is passed on to read as it is.
        const wxl_dom_node *n  = wxl_dom_lookup(doc.get(), c.path);
        // With a null node the kind must read as "(no node)", since a miss falls through to the
        // kind comparison below and is matched against the table's "(no node)".
        const std::string kind = read(n, getter::kind);
        // Integer nodes are compared by value through the i64 getter, so the table can tell 80
        // from 443; every other kind is compared by name only.
        if (kind == "integer")
            EXPECT_EQ(read(n, getter::i64), c.expected);
        else
            EXPECT_EQ(kind, c.expected);
    }
    // A null document with a valid path must give null rather than crash.
    EXPECT_EQ(wxl_dom_lookup(nullptr, "a"), nullptr);
    // A null path with a valid document gives null as well.
    EXPECT_EQ(wxl_dom_lookup(doc.get(), nullptr), nullptr);
}

// A name of exactly 255 bytes is found with and without the leading dot, while a 256-byte name is
// refused.
TEST(lookup, names_up_to_255_bytes) {
    const std::string name255(255, 'k'), name256(256, 'k');
    // The single key is 255 copies of 'k'; unlike paths_doc, this document has no version line,
    // yet it must still parse with no error.
    doc_ptr doc = parse_text("." + name255 + " = 1;");
    ASSERT_EQ(wxl_dom_doc_get_parse_error(doc.get()), uint32_t{WXL_STATUS_NONE});
    // Without the leading dot the full 255-byte name still resolves.
    EXPECT_NE(wxl_dom_lookup(doc.get(), name255.c_str()), nullptr);
    // The leading dot is optional and adds nothing to the name's counted length.
    EXPECT_NE(wxl_dom_lookup(doc.get(), ("." + name255).c_str()), nullptr);
    EXPECT_EQ(wxl_dom_lookup(doc.get(), name256.c_str()), nullptr);
    // an overlong name is refused even where a shorter prefix would match nothing anyway
    EXPECT_EQ(wxl_dom_lookup(doc.get(), (name255 + "." + name256).c_str()), nullptr);
}

// Builds a value nested in 33 array levels, then shows that a path may carry at most 32 indices in
// one segment, even though the data goes one level deeper.
TEST(lookup, at_most_32_indices_per_segment) {
    std::string text = ".d = ", path32 = "d";
    // 33 opening brackets around a single 1 give 33 nested one-element arrays; the parser accepts
    // this depth, as the next assert shows, so only lookup's limit is under test.
    for (int i = 0; i < 33; ++i) text += "[";
    text += "1";
    for (int i = 0; i < 33; ++i) text += "]";
    text += ";";
    doc_ptr doc = parse_text(text);
    ASSERT_EQ(wxl_dom_doc_get_parse_error(doc.get()), uint32_t{WXL_STATUS_NONE});
    // path32 becomes "d" followed by 32 copies of "[0]", the most one segment may hold.
    for (int i = 0; i < 32; ++i) path32 += "[0]";
    const wxl_dom_node *n32 = wxl_dom_lookup(doc.get(), path32.c_str());
    ASSERT_NE(n32, nullptr);
    // After 32 indices one of the 33 array levels is still left, so the node found is an array,
    // not the integer.
    EXPECT_EQ(wxl_dom_node_type(n32), uint32_t{WXL_DOM_ARRAY}); // one level still to go
    // A 33rd index would reach the integer 1, yet lookup refuses the path, so this miss comes from
    // the index limit and not from the data.
    EXPECT_EQ(wxl_dom_lookup(doc.get(), (path32 + "[0]").c_str()), nullptr);
}

// Builds a tree by hand, where adding an equal key is accepted, and checks that lookup returns the
// first entry added under that key, both at the document's top level and inside a struct.
TEST(lookup, first_of_equal_keys_wins_in_hand_built_trees) {
    wxl_dom_doc *doc = wxl_dom_doc_create();
    // A struct node made by hand starts empty and is filled with wxl_dom_struct_add before it is
    // attached.
    wxl_dom_node *s  = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    ASSERT_TRUE(wxl_dom_struct_add(s, "k", 1, wxl_dom_node_from_i8(1)));
    // wxl_dom_struct_add returns true for a second "k"; the duplicate checks shown in the parse
    // tests come from parsing, not from adding.
    ASSERT_TRUE(wxl_dom_struct_add(s, "k", 1, wxl_dom_node_from_i8(2)));
    ASSERT_TRUE(wxl_dom_doc_add(doc, "s", 1, s));
    // The document's top level also takes a second "s", here an integer.
    ASSERT_TRUE(wxl_dom_doc_add(doc, "s", 1, wxl_dom_node_from_i8(3)));
    // "s" resolves to the struct added first, and within it "k" to the node holding 1, not 2.
    EXPECT_EQ(read(wxl_dom_lookup(doc, "s.k"), getter::i8), "1");
    // The integer 3 under the second "s" is never reached by lookup.
    EXPECT_EQ(read(wxl_dom_lookup(doc, "s"), getter::kind), "struct");
    // The nodes are not freed separately; they are left to the document's destruction.
    wxl_dom_doc_destroy(doc);
}

// ---- getters

struct getter_case {
    // Body of a one-value document; the test puts the version line in front of it before parsing.
    const char *doc;
    // Path of the node to read, usually "v", sometimes an array element such as "v[1]".
    const char *path;
    // Which typed getter read applies; its text form is compared with expected.
    getter get;
    // Text that read must return: a value, "fail" when the getter refuses, or a kind name for
    // getter::kind.
    const char *expected;
};

// A getter succeeds only when the stored value fits its target: <uint:8> 255 reads as u8 and i16
// but fails as i8, whose top is 127. Unannotated integers from 9223372036854775808 on are stored
// unsigned, so i64 fails and u64 succeeds. Bases apply to the digits: <uint:16,_8> 777 is 7*64 +
// 7*8 + 7 = 511. The real getter rounds 2^64 - 1 to 1.8446744073709552e+19 but refuses a 128-bit
// value. For 20 °C the base unit is kelvin, 20 + 273.15, printed as 293.14999999999998.
const getter_case getter_cases[] = {
  // unsigned 8 bits at and past its range
    {".v = <uint:8> 255;",                                        "v",    getter::u8,          "255"                    },
    {".v = <uint:8> 255;",                                        "v",    getter::i8,          "fail"                   },
    {".v = <uint:8> 255;",                                        "v",    getter::i16,         "255"                    },
    {".v = <uint:16> 256;",                                       "v",    getter::u8,          "fail"                   },
    {".v = <uint:16> 256;",                                       "v",    getter::u16,         "256"                    },
    {".v = <sint:8> -1;",                                         "v",    getter::u8,          "fail"                   },
    {".v = <sint:8> -1;",                                         "v",    getter::u64,         "fail"                   },
    {".v = <sint:8> -1;",                                         "v",    getter::i8,          "-1"                     },
    {".v = <sint:8> -128;",                                       "v",    getter::i8,          "-128"                   },
    {".v = <sint:16> -129;",                                      "v",    getter::i8,          "fail"                   },
    {".v = <sint:16> -129;",                                      "v",    getter::i16,         "-129"                   },
    {".v = <sint:16> 127;",                                       "v",    getter::i8,          "127"                    },
    {".v = <sint:16> 128;",                                       "v",    getter::i8,          "fail"                   },
 // 16 and 32 bits
    {".v = 32767;",                                               "v",    getter::i16,         "32767"                  },
    {".v = 32768;",                                               "v",    getter::i16,         "fail"                   },
    {".v = -32768;",                                              "v",    getter::i16,         "-32768"                 },
    {".v = -32769;",                                              "v",    getter::i16,         "fail"                   },
    {".v = 65535;",                                               "v",    getter::u16,         "65535"                  },
    {".v = 65536;",                                               "v",    getter::u16,         "fail"                   },
    {".v = 2147483647;",                                          "v",    getter::i32,         "2147483647"             },
    {".v = 2147483648;",                                          "v",    getter::i32,         "fail"                   },
    {".v = -2147483648;",                                         "v",    getter::i32,         "-2147483648"            },
    {".v = -2147483649;",                                         "v",    getter::i32,         "fail"                   },
    {".v = 4294967295;",                                          "v",    getter::u32,         "4294967295"             },
    {".v = 4294967296;",                                          "v",    getter::u32,         "fail"                   },
    {".v = -1;",                                                  "v",    getter::u32,         "fail"                   },
 // 64 bits: unannotated values from 2^63 on become uint 64
    {".v = 9223372036854775807;",                                 "v",    getter::i64,         "9223372036854775807"    },
    {".v = 9223372036854775808;",                                 "v",    getter::i64,         "fail"                   },
    {".v = 9223372036854775808;",                                 "v",    getter::u64,         "9223372036854775808"    },
    {".v = -9223372036854775808;",                                "v",    getter::i64,         "-9223372036854775808"   },
    {".v = -9223372036854775808;",                                "v",    getter::u64,         "fail"                   },
    {".v = 18446744073709551615;",                                "v",    getter::u64,         "18446744073709551615"   },
    {".v = 18446744073709551615;",                                "v",    getter::i64,         "fail"                   },
    {".v = 18446744073709551615;",                                "v",    getter::real,        "1.8446744073709552e+19" },
    {".v = <uint> 18446744073709551615;",                         "v",    getter::u64,         "18446744073709551615"   },
    {".v = <sint> -9223372036854775808;",                         "v",    getter::real,        "-9.2233720368547758e+18"},
    {".v = 5;",                                                   "v",    getter::u8,          "5"                      },
    {".v = 5;",                                                   "v",    getter::i8,          "5"                      },
    {".v = 5;",                                                   "v",    getter::real,        "5"                      },
    {".v = 0;",                                                   "v",    getter::u8,          "0"                      },
    {".v = -0;",                                                  "v",    getter::i8,          "0"                      },
 // bases
    {".v = <uint:16,_2> 1010;",                                   "v",    getter::u16,         "10"                     },
    {".v = <uint:16,_8> 777;",                                    "v",    getter::u16,         "511"                    },
    {".v = <sint:16,_16> -10;",                                   "v",    getter::i16,         "-16"                    },
    {".v = <uint:64,_16> \"ff\";",                                "v",    getter::kind,        "string"                 }, // stays a string
    {".v = <uint:64,_16> \"ff\";",                                "v",    getter::string,      "ff"                     },
    {".v = <uint:64,_16> \"ff\";",                                "v",    getter::u64,         "fail"                   },
 // wide integers
    {".v = <sint:128> 170141183460469231731687303715884105727;",  "v",    getter::bigint,
     "170141183460469231731687303715884105727"                                                                          },
    {".v = <sint:128> 170141183460469231731687303715884105727;",  "v",    getter::i64,         "fail"                   },
    {".v = <sint:128> 170141183460469231731687303715884105727;",  "v",    getter::real,        "fail"                   },
    {".v = <sint:128> 170141183460469231731687303715884105727;",  "v",    getter::int_str10,
     "170141183460469231731687303715884105727"                                                                          },
    {".v = <sint:128> 170141183460469231731687303715884105727;",  "v",    getter::int_str16,
     "7fffffffffffffffffffffffffffffff"                                                                                 },
    {".v = <sint:128> -170141183460469231731687303715884105728;", "v",    getter::int_str10,
     "-170141183460469231731687303715884105728"                                                                         },
    {".v = <sint:65> -5;",                                        "v",    getter::i8,          "-5"                     },
    {".v = <sint:65> -5;",                                        "v",    getter::u64,         "fail"                   },
    {".v = <sint:65> -5;",                                        "v",    getter::real,        "-5"                     },
    {".v = <uint:128> 18446744073709551615;",                     "v",    getter::u64,         "18446744073709551615"   },
    {".v = <uint:128> 18446744073709551615;",                     "v",    getter::i64,         "fail"                   },
    {".v = <uint:128> 18446744073709551615;",                     "v",    getter::real,        "1.8446744073709552e+19" },
    {".v = <uint:128> 18446744073709551616;",                     "v",    getter::u64,         "fail"                   },
    {".v = <uint:128,_16> \"ff\";",                               "v",    getter::kind,        "string"                 },
    {".v = <uint:128,_2> 11111111;",                              "v",    getter::bigint,      "255"                    },
    {".v = <uint:128> 0;",                                        "v",    getter::bigint,      "0"                      },
    {".v = <uint:128> 0;",                                        "v",    getter::int_str16,   "0"                      },
    {".v = <uint:64> 7;",                                         "v",    getter::bigint,      "fail"                   },
 // text forms of native integers
    {".v = -255;",                                                "v",    getter::int_str16,   "-ff"                    },
    {".v = 18446744073709551615;",                                "v",    getter::int_str16,   "ffffffffffffffff"       },
    {".v = <sint:8> -1;",                                         "v",    getter::int_str10,   "-1"                     },
    {".v = 1.5;",                                                 "v",    getter::int_str10,   "fail"                   },
 // floats and specials
    {".v = 1.5;",                                                 "v",    getter::real,        "1.5"                    },
    {".v = 1.5;",                                                 "v",    getter::i64,         "fail"                   },
    {".v = -2.5e3;",                                              "v",    getter::real,        "-2500"                  },
    {".v = 1E2;",                                                 "v",    getter::kind,        "float"                  },
    {".v = <float:32> 2;",                                        "v",    getter::kind,        "float"                  },
    {".v = <float:32> 2;",                                        "v",    getter::real,        "2"                      },
    {".v = 0.1;",                                                 "v",    getter::real,        "0.10000000000000001"    },
    {".v = nan;",                                                 "v",    getter::real,        "nan"                    },
    {".v = inf;",                                                 "v",    getter::real,        "inf"                    },
    {".v = ninf;",                                                "v",    getter::real,        "-inf"                   },
    {".v = <float> nan;",                                         "v",    getter::kind,        "float"                  },
    {".v = inf;",                                                 "v",    getter::i64,         "fail"                   },
 // bools, words, references, strings, nulls
    {".v = on;",                                                  "v",    getter::boolean,     "true"                   },
    {".v = true;",                                                "v",    getter::boolean,     "true"                   },
    {".v = off;",                                                 "v",    getter::boolean,     "false"                  },
    {".v = false;",                                               "v",    getter::boolean,     "false"                  },
    {".v = true;",                                                "v",    getter::i64,         "fail"                   },
    {".v = 1;",                                                   "v",    getter::boolean,     "fail"                   },
    {".v = hello;",                                               "v",    getter::symbol,      "hello"                  },
    {".v = hello;",                                               "v",    getter::string,      "fail"                   },
    {".v = \"hello\";",                                           "v",    getter::string,      "hello"                  },
    {".v = \"hello\";",                                           "v",    getter::symbol,      "fail"                   },
    {".v = \"\";",                                                "v",    getter::string,      ""                       },
    {".v = \"a\" \"b\";",                                         "v",    getter::string,      "ab"                     },
    {".v = &.a.b[2];",                                            "v",    getter::reference,   ".a.b[2]"                },
    {".v = &.a.b[2];",                                            "v",    getter::string,      "fail"                   },
    {".v = ;",                                                    "v",    getter::kind,        "null"                   },
    {".v = null;",                                                "v",    getter::kind,        "null"                   },
    {".v = null;",                                                "v",    getter::real,        "fail"                   },
    {".v = [null];",                                              "v[0]", getter::kind,        "null"                   },
    {".v = [,];",                                                 "v[1]", getter::kind,        "null"                   },
    {".v = [\"s\", \"t\"];",                                      "v[1]", getter::string,      "t"                      },
    {".v = [1.5, 2];",                                            "v[1]", getter::kind,        "integer"                },
    {".v = { };",                                                 "v",    getter::kind,        "struct"                 },
    {".v = { };",                                                 "v",    getter::boolean,     "fail"                   },
 // units
    {".v = 1.5 k~m;",                                             "v",    getter::base_units,  "1500"                   },
    {".v = 1.5 k~m;",                                             "v",    getter::unit_string, "k~m"                    },
    {".v = 1.5 k~m;",                                             "v",    getter::real,        "1.5"                    },
    {".v = 3 h;",                                                 "v",    getter::base_units,  "10800"                  },
    {".v = 20 °C;",                                              "v",    getter::base_units,  "293.14999999999998"     },
    {".v = 2 k~m/h;",                                             "v",    getter::unit_string, "k~m/h"                  },
    {".v = 4;",                                                   "v",    getter::base_units,  "4"                      },
    {".v = 4;",                                                   "v",    getter::unit_string, "no_unit"                },
    {".v = 5 $EUR;",                                              "v",    getter::base_units,  "0"                      }, // currencies have no SI factor
    {".v = \"x\" m;",                                             "v",    getter::base_units,  "0"                      }, // not a number
    {".v = \"x\" m;",                                             "v",    getter::unit_string, "m"                      }, // but it keeps its unit
    {".v = <float:k~m> 2;",                                       "v",    getter::base_units,  "2000"                   },
    {".v = <sint:128> -3 m;",                                     "v",    getter::base_units,  "-3"                     },
};

// Each row gets its own document, so a failing row cannot disturb the next one; the version line
// is added here because the rows hold only assignments.
TEST(getters, read_each_kind_at_its_limits) {
    for (const auto &c : getter_cases) {
        SCOPED_TRACE(testing::Message() << c.doc << "  path " << c.path);
        doc_ptr doc = parse_text(std::string("#!wexlan 1.1\n") + c.doc);
        ASSERT_TRUE(doc);
        // A row whose text does not parse stops the test here, before any getter is judged, and
        // the trace names the row.
        ASSERT_EQ(wxl::test::status_name(wxl_dom_doc_get_parse_error(doc.get())), "none");
        const wxl_dom_node *n = wxl_dom_lookup(doc.get(), c.path);
        // Every row's path must resolve, so a "fail" in the table always means the getter refused
        // a node that is present.
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(read(n, c.get), c.expected);
    }
}

// Every getter given a null node must fail, and getters given a null output pointer must fail even
// on a node they could otherwise read.
TEST(getters, refuse_null_nodes_and_outputs) {
    const wxl_dom_node *none = nullptr;
    // The list covers each getter that can report failure; the stream below names the getter by
    // its enum number, since getter has no printer of its own.
    for (getter g : {getter::boolean, getter::real, getter::i64, getter::i32, getter::i16,
                     getter::i8, getter::u64, getter::u32, getter::u16, getter::u8, getter::string,
                     getter::symbol, getter::reference, getter::octets, getter::bigint,
                     getter::fraction, getter::int_str10, getter::unit_string})
        EXPECT_EQ(read(none, g), "fail") << static_cast<int>(g);
    // The base-units reader has no failure flag and returns 0.0 for a null node, the same answer
    // the table expects for a currency and for a string.
    EXPECT_EQ(wxl_dom_get_value_in_base_units(nullptr), 0.0);
    // Supplies an integer, a string and a boolean to pass with null outputs.
    doc_ptr doc           = parse_text(".i = 1; .s = \"x\"; .b = on; .o = \x00\x01\x01\x00z\x00;");
    const wxl_dom_node *i = wxl_dom_lookup(doc.get(), "i");
    ASSERT_NE(i, nullptr);
    // A readable integer with a null output still fails, so a null pointer cannot be used to ask
    // whether a value converts.
    EXPECT_FALSE(wxl_dom_get_i64(i, nullptr));
    EXPECT_FALSE(wxl_dom_get_u8(i, nullptr));
    // The float getter refuses a null output in the same way, even though the integer 1 converts
    // to a real.
    EXPECT_FALSE(wxl_dom_get_float(i, nullptr));
    EXPECT_FALSE(wxl_dom_get_bool(wxl_dom_lookup(doc.get(), "b"), nullptr));
    // The string getter is given null for both of its outputs.
    EXPECT_FALSE(wxl_dom_get_string(wxl_dom_lookup(doc.get(), "s"), nullptr, nullptr));
    // An ordinary integer fails the bigint getter anyway, as the table's <uint:64> 7 row shows, so
    // this line only confirms that a null output gives no crash.
    EXPECT_FALSE(wxl_dom_get_bigint(i, nullptr));
    // Bases 1, 63 and 86 are all refused with null, while the tables above read in bases 10 and
    // 16.
    EXPECT_EQ(wxl_dom_int_to_str(i, 1), nullptr);
    EXPECT_EQ(wxl_dom_int_to_str(i, 63), nullptr);
    EXPECT_EQ(wxl_dom_int_to_str(i, 86), nullptr);
    // buf exists only to give a non-null buffer of size 0 on the last line.
    char buf[4];
    // A null buffer with a nonzero size gives -1, and so does a real buffer with size 0.
    EXPECT_EQ(wxl_dom_get_unit_string(i, nullptr, 16), -1);
    EXPECT_EQ(wxl_dom_get_unit_string(i, buf, 0), -1);
}

// The explicit lengths 12 and 2 are needed because these literals hold zero bytes, and building a
// string from a plain char pointer would stop at the first of them.
TEST(getters, octets_from_binary_chunks) {
    // 0x00 opens the stream, tag 1 and a little-endian length precede each chunk, tag 0 ends
    const std::string text = std::string(".o = ") +
                             std::string("\x00\x01\x03\x00"
                                         "abc"
                                         "\x01\x01\x00"
                                         "d"
                                         "\x00",
                                         12) +
                             "; .e = " + std::string("\x00\x00", 2) + ";";
    // The text has no version line, so only the chunk syntax is under test here.
    doc_ptr doc = parse_text(text);
    ASSERT_EQ(wxl::test::status_name(wxl_dom_doc_get_parse_error(doc.get())), "none");
    // The chunks of 3 and 1 octets are joined into four octets, which the read helper prints as
    // hex.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "o"), getter::octets), "61626364");
    // A stream that closes at once gives an octet value that is present but empty, printed as
    // "(empty)" rather than "fail".
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "e"), getter::octets), "(empty)");
    // Octets are a kind of their own, and the string getter refuses them.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "o"), getter::string), "fail");
}

// Date-times read as whole seconds through the integer getter, and keep their fraction digits, as
// written, through a separate getter.
TEST(getters, datetime_seconds_and_fraction_digits) {
    doc_ptr doc = parse_text("#!wexlan 1.1\n"
                             ".t = <datetime> 2015-12-10T08:30:00.125Z;"
                             ".u = <datetime> 2015-12-10T08:30:00Z;"
                             ".m = <datetime:mjd> 1970-01-01T00:00:00.000Z;"
                             ".n = 5;");
    ASSERT_EQ(wxl::test::status_name(wxl_dom_doc_get_parse_error(doc.get())), "none");
    const wxl_dom_node *t = wxl_dom_lookup(doc.get(), "t");
    // Seconds from the default epoch, with the .125 left out.
    EXPECT_EQ(read(t, getter::i64), "1449736200");
    // The fraction comes back as the digit text "125" rather than as a number, so written trailing
    // zeros are kept, as ".m" shows.
    EXPECT_EQ(read(t, getter::fraction), "125");
    // The annotation stays datetime, so the node is not turned into a plain integer.
    EXPECT_EQ(wxl_dom_get_value_type(t).type, uint32_t{WXL_TYPE_DATETIME});
    // Without a fraction part the getter still succeeds, with no digits, printed "(none)", unlike
    // a plain integer, which fails.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "u"), getter::fraction), "(none)");
    // Three written zeros stay "000".
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "m"), getter::fraction), "000");
    // 40587 * 86400 = 3506716800 seconds from the MJD epoch to the stored moment.
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "m"), getter::i64), "3506716800"); // MJD 40587 days
    // The epoch chosen by <datetime:mjd> is kept in the annotation's param field.
    EXPECT_EQ(wxl_dom_get_value_type(wxl_dom_lookup(doc.get(), "m")).param,
              uint32_t{WXL_EPOCH_MJD});
    // A plain integer has no fraction at all, so the getter fails rather than giving "(none)".
    EXPECT_EQ(read(wxl_dom_lookup(doc.get(), "n"), getter::fraction), "fail");
}

// Reads back the type annotation and the unit of nodes, and what both give for a null node.
TEST(getters, value_type_and_unit_of_every_node) {
    doc_ptr doc = parse_text("#!wexlan 1.1\n.a = <uint:16,_8> 17; .b = 2 m; .c = [1];");
    // <uint:16,_8> keeps the base 8 in param, next to the type and the bit count.
    const wxl_type_annotation a = wxl_dom_get_value_type(wxl_dom_lookup(doc.get(), "a"));
    EXPECT_EQ(a.type, uint32_t{WXL_TYPE_UINT});
    EXPECT_EQ(a.bits, 16u);
    EXPECT_EQ(a.param, 8u);
    const wxl_type_annotation none = wxl_dom_get_value_type(nullptr);
    // OR-ing the three fields checks that all of them are zero in one comparison.
    EXPECT_EQ(none.type | none.bits | none.param, 0u);
    // neutral is the unit expected when a node has none: zero-initialised except for one factor of
    // exponent 1.
    wxl_unit u, neutral{};
    neutral.count               = 1;
    neutral.factors[0].exponent = 1;
    // Filling u with 0x33 first shows that the getter overwrites the whole struct even when it
    // returns false, instead of leaving the old contents.
    std::memset(&u, 0x33, sizeof u);
    EXPECT_FALSE(wxl_dom_get_unit(&u, nullptr)); // a null node: the neutral unit
    // memcmp compares every byte of u, padding included, so the neutral value must be written in
    // full.
    EXPECT_EQ(std::memcmp(&u, &neutral, sizeof u), 0);
    // A null output fails even for a node that has a unit.
    EXPECT_FALSE(wxl_dom_get_unit(nullptr, wxl_dom_lookup(doc.get(), "b")));
    // "b" carries the unit m, so this call succeeds.
    ASSERT_TRUE(wxl_dom_get_unit(&u, wxl_dom_lookup(doc.get(), "b")));
    bool ok              = false;
    const wxl_unit metre = wxl_parse_unit("m", &ok);
    ASSERT_TRUE(ok);
    // The stored unit is compared with the parsed "m" through wxl_unit_equal, not byte by byte.
    EXPECT_TRUE(wxl_unit_equal(u, metre));
    // The unit-string getter with everything null and size 0 also gives -1.
    EXPECT_EQ(wxl_dom_get_unit_string(nullptr, nullptr, 0), -1);
}

// Struct, array and document navigation, each tried on a node of the wrong kind, which must give 0
// or null instead of failing.
TEST(navigation, counts_and_entries_refuse_other_kinds) {
    doc_ptr doc = parse_text(".s = { .x = 1; .y = 2; }; .a = [1, 2, 3] / [4, 5, 6]; .i = 1;");
    const wxl_dom_node *s = wxl_dom_lookup(doc.get(), "s"), *a = wxl_dom_lookup(doc.get(), "a"),
                       *i = wxl_dom_lookup(doc.get(), "i");
    // Two members, x and y.
    EXPECT_EQ(wxl_dom_struct_count(s), 2u);
    // Entries keep source order, so index 1 is "y".
    EXPECT_STREQ(wxl_dom_struct_entries(s)[1].key, "y");
    // wxl_dom_struct_get returns the same node pointer that the entry table holds.
    EXPECT_EQ(wxl_dom_struct_get(s, "y"), wxl_dom_struct_entries(s)[1].node);
    // A null key gives null.
    EXPECT_EQ(wxl_dom_struct_get(s, nullptr), nullptr);
    // Asking an array for a member gives null.
    EXPECT_EQ(wxl_dom_struct_get(a, "x"), nullptr);
    // An array counts as a struct with 0 members.
    EXPECT_EQ(wxl_dom_struct_count(a), 0u);
    // A scalar has no entry table at all, so the result is null rather than an empty array.
    EXPECT_EQ(wxl_dom_struct_entries(i), nullptr);
    // The rows [1, 2, 3] / [4, 5, 6] are stored flat, so the count is all six values.
    EXPECT_EQ(wxl_dom_array_count(a), 6u);
    // Two rows give a dims value of 2.
    EXPECT_EQ(wxl_dom_array_dims(a), 2u);
    // Flat index 4 is row 1, column 1, the value 5.
    EXPECT_EQ(read(wxl_dom_array_at(a, 4), getter::i64), "5");
    // Index 6 equals the count, one past the end.
    EXPECT_EQ(wxl_dom_array_at(a, 6), nullptr);
    // A struct counts as an array of 0 elements.
    EXPECT_EQ(wxl_dom_array_count(s), 0u);
    // A scalar has 0 dims.
    EXPECT_EQ(wxl_dom_array_dims(i), 0u);
    // A null array gives null at any index.
    EXPECT_EQ(wxl_dom_array_at(nullptr, 0), nullptr);
    // A null node has type 0.
    EXPECT_EQ(wxl_dom_node_type(nullptr), 0u);
    // wxl_dom_is_null is false for a missing node, so a missing node and a node of kind null are
    // told apart.
    EXPECT_FALSE(wxl_dom_is_null(nullptr));
    EXPECT_FALSE(wxl_dom_is_null(i));
    // Three top-level entries, in source order, the last being "i".
    EXPECT_EQ(wxl_dom_doc_count(doc.get()), 3u);
    EXPECT_STREQ(wxl_dom_doc_entries(doc.get())[2].key, "i");
}

} // namespace
