// Building trees by hand: nodes, constructors, adding with ownership, release of deep trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dom/node.hpp"
#include "support/alloc_fault.hpp"
#include "wexlan.h"

namespace {

using wxl::test::alloc_fault;
using wxl::test::sweep_alloc_faults;

// Builds the unit that every freshly allocated node reports: a count of 1 and a first factor whose
// exponent is 1, with every other byte zero because of the {} start.
wxl_unit neutral_unit() {
    wxl_unit u{};
    u.count               = 1;
    u.factors[0].exponent = 1;
    return u;
}

// Compares every byte, including factor slots beyond count, so two units that agree on their used
// factors still differ if leftover slots hold different values.
bool same_unit(const wxl_unit &a, const wxl_unit &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Walks every kind below WXL_DOM_KIND_COUNT; each fresh node must carry an all-zero type
// annotation and the neutral unit, not the all-zero one.
TEST(node_alloc, makes_every_kind_empty_with_the_neutral_unit) {
    for (uint32_t kind = 0; kind < WXL_DOM_KIND_COUNT; ++kind) {
        // Labels any failure in this iteration with the kind being tested.
        SCOPED_TRACE(kind);
        wxl_dom_node *n = wxl_dom_node_alloc(kind);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(wxl_dom_node_type(n), kind);
        const wxl_type_annotation a = wxl_dom_get_value_type(n);
        EXPECT_EQ(a.type, 0u);
        EXPECT_EQ(a.bits, 0u);
        EXPECT_EQ(a.param, 0u);
        wxl_unit u;
        EXPECT_TRUE(wxl_dom_get_unit(&u, n));
        EXPECT_TRUE(same_unit(u, neutral_unit()));
        wxl_dom_node_destroy(n);
    }
    // The first value past the range and the largest uint32_t are both refused with null, so the
    // range check is a plain upper bound with no wrap-around.
    EXPECT_EQ(wxl_dom_node_alloc(WXL_DOM_KIND_COUNT), nullptr);
    EXPECT_EQ(wxl_dom_node_alloc(0xFFFFFFFFu), nullptr);
}

// Empty values must read as empty and not fail: a string gives "" rather than null, and octets
// give a non-null pointer with length 0.
TEST(node_alloc, empty_texts_and_containers_read_as_empty) {
    wxl_dom_node *s      = wxl_dom_node_alloc(WXL_DOM_STRING);
    wxl_dom_node *o      = wxl_dom_node_alloc(WXL_DOM_OCTETS);
    wxl_dom_node *a      = wxl_dom_node_alloc(WXL_DOM_ARRAY);
    wxl_dom_node *t      = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    const char *text     = nullptr;
    const uint8_t *bytes = nullptr;
    // 99 is a sentinel, so a getter that returns true without writing the length would be caught.
    uint32_t len         = 99;
    ASSERT_TRUE(wxl_dom_get_string(s, &text, &len));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(len, 0u);
    // The sentinel is reset, so the octets check cannot pass on the string's leftover 0.
    len = 99;
    ASSERT_TRUE(wxl_dom_get_octets(o, &bytes, &len));
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(wxl_dom_array_count(a), 0u);
    // An empty array still reports one dimension.
    EXPECT_EQ(wxl_dom_array_dims(a), 1u);
    // Index 0 on an empty array is out of range and yields null.
    EXPECT_EQ(wxl_dom_array_at(a, 0), nullptr);
    EXPECT_EQ(wxl_dom_struct_count(t), 0u);
    // A struct with no members has no entry storage, so its entries pointer is null.
    EXPECT_EQ(wxl_dom_struct_entries(t), nullptr);
    EXPECT_EQ(wxl_dom_struct_get(t, "a"), nullptr);
    for (wxl_dom_node *n : {s, o, a, t}) wxl_dom_node_destroy(n);
}

// Describes one typed constructor: the annotation type and bits it must record, and whether each
// of the i64 and u64 getters succeeds and with what value.
struct native_case {
    const char *name;
    wxl_dom_node *(*make)();
    uint32_t type, bits;
    int64_t as_signed; // expected wxl_dom_get_i64, when has_signed
    bool has_signed;
    // The expected wxl_dom_get_u64 result, checked only when has_unsigned is true.
    uint64_t as_unsigned;
    bool has_unsigned;
};

// Rows cover the edges of each width. INT64_MIN and the negative rows have no unsigned reading.
// UINT64_MAX has no signed one because it exceeds INT64_MAX. u8 200 reads as 200 both ways. i32 -1
// reads back through the 64-bit getter as -1, not 4294967295.
const native_case native_cases[] = {
    {"i64 min", [] { return wxl_dom_node_from_i64(INT64_MIN); },  2, 64, INT64_MIN,  true,  0,          false},
    {"i64 max", [] { return wxl_dom_node_from_i64(INT64_MAX); },  2, 64, INT64_MAX,  true,  INT64_MAX,
     true                                                                                                    },
    {"u64 max", [] { return wxl_dom_node_from_u64(UINT64_MAX); }, 3, 64, 0,          false, UINT64_MAX,
     true                                                                                                    },
    {"i32 -1",  [] { return wxl_dom_node_from_i32(-1); },         2, 32, -1,         true,  0,          false},
    {"u32 max", [] { return wxl_dom_node_from_u32(UINT32_MAX); }, 3, 32, UINT32_MAX, true,
     UINT32_MAX,                                                                                        true },
    {"i16 min", [] { return wxl_dom_node_from_i16(INT16_MIN); },  2, 16, INT16_MIN,  true,  0,          false},
    {"u16 max", [] { return wxl_dom_node_from_u16(UINT16_MAX); }, 3, 16, UINT16_MAX, true,
     UINT16_MAX,                                                                                        true },
    {"i8 -1",   [] { return wxl_dom_node_from_i8(-1); },          2, 8,  -1,         true,  0,          false},
    {"u8 200",  [] { return wxl_dom_node_from_u8(200); },         3, 8,  200,        true,  200,        true },
};

// Every native constructor must give an integer-kind node with param 0.
TEST(node_from_native, stores_kind_width_and_sign_extended_value) {
    for (const auto &c : native_cases) {
        SCOPED_TRACE(c.name);
        wxl_dom_node *n = c.make();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(wxl_dom_node_type(n), uint32_t{WXL_DOM_INTEGER});
        const wxl_type_annotation a = wxl_dom_get_value_type(n);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.bits, c.bits);
        EXPECT_EQ(a.param, 0u);
        wxl_unit u;
        ASSERT_TRUE(wxl_dom_get_unit(&u, n));
        EXPECT_TRUE(same_unit(u, wxl_unit{})); // constructors store no unit at all
        // The outputs start at 7 so a getter that fails yet writes, or succeeds without writing,
        // shows up.
        int64_t i   = 7;
        uint64_t uv = 7;
        // The getter's success must match the table. The value is compared only on success,
        // because a failed read promises nothing about the output.
        EXPECT_EQ(wxl_dom_get_i64(n, &i), c.has_signed);
        if (c.has_signed) { EXPECT_EQ(i, c.as_signed); }
        EXPECT_EQ(wxl_dom_get_u64(n, &uv), c.has_unsigned);
        if (c.has_unsigned) { EXPECT_EQ(uv, c.as_unsigned); }
        wxl_dom_node_destroy(n);
    }
}

// wxl_dom_node_from_bigint either takes ownership of the value or leaves it wholly with the
// caller.
TEST(node_from_bigint, takes_the_value_only_when_accepted) {
    wxl_int *v = wxl_int_alloc();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(wxl_int_from_str(v, "-123456789012345678901234567890", 10));
    // Uses unit id 1 with exponent 1, so the stored unit differs from the neutral one and copying
    // it can be checked.
    wxl_unit metre{};
    metre.count               = 1;
    metre.factors[0].unit_id  = 1;
    metre.factors[0].exponent = 1;
    // refused: the value stays the caller's
    EXPECT_EQ(wxl_dom_node_from_bigint(v, wxl_type_annotation{WXL_TYPE_SINT, 64, 0}, metre),
              nullptr);
    // A float annotation is refused for this integer value.
    EXPECT_EQ(wxl_dom_node_from_bigint(v, wxl_type_annotation{WXL_TYPE_FLOAT, 128, 0}, metre),
              nullptr);
    // A width of 32769 bits is refused.
    EXPECT_EQ(wxl_dom_node_from_bigint(v, wxl_type_annotation{WXL_TYPE_SINT, 32769, 0}, metre),
              nullptr);
    EXPECT_EQ(wxl_dom_node_from_bigint(nullptr, wxl_type_annotation{WXL_TYPE_SINT, 128, 0}, metre),
              nullptr);
    // This value is built over a stack array rather than by wxl_int_alloc, and the constructor
    // refuses it.
    uint32_t limbs[4];
    wxl_int local{limbs, 4, 0, false, false};
    EXPECT_EQ(wxl_dom_node_from_bigint(&local, wxl_type_annotation{WXL_TYPE_SINT, 128, 0}, metre),
              nullptr);
    EXPECT_FALSE(wxl_int_is_zero(v)); // still intact

    // On acceptance the node keeps the very pointer v, so got == v, along with the full annotation
    // including param 16 and the unit.
    wxl_dom_node *n =
        wxl_dom_node_from_bigint(v, wxl_type_annotation{WXL_TYPE_SINT, 128, 16}, metre);
    ASSERT_NE(n, nullptr);
    const wxl_int *got = nullptr;
    ASSERT_TRUE(wxl_dom_get_bigint(n, &got));
    EXPECT_EQ(got, v);
    const wxl_type_annotation a = wxl_dom_get_value_type(n);
    EXPECT_EQ(a.type, uint32_t{WXL_TYPE_SINT});
    EXPECT_EQ(a.bits, 128u);
    EXPECT_EQ(a.param, 16u);
    wxl_unit u;
    ASSERT_TRUE(wxl_dom_get_unit(&u, n));
    EXPECT_TRUE(same_unit(u, metre));
    // Renders the node's integer in base 10; the returned text must be released with
    // wxl_dom_free_string. The 30-digit negative value must come back unchanged.
    char *text = wxl_dom_int_to_str(n, 10);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "-123456789012345678901234567890");
    wxl_dom_free_string(text);
    wxl_dom_node_destroy(n); // releases v too (ASan checks)
}

// Units are kept byte-for-byte whatever their contents, including counts and field values outside
// the packed form and a count of 9.
TEST(node_unit, keeps_units_that_do_not_fit_the_packed_form) {
    wxl_unit odd{};
    odd.count      = 2;
    odd.factors[0] = wxl_unit_factor{70000, 300, 5, 900}; // beyond every packed field
    odd.factors[1] = wxl_unit_factor{2, -3, 1, 4};
    wxl_unit eight{};
    eight.count = 8;
    for (uint32_t i = 0; i < 8; ++i)
        eight.factors[i] = wxl_unit_factor{i + 1, -9 + int32_t(i), 0, i};
    wxl_unit too_many{};
    too_many.count = 9; // invalid, yet kept as given
    // Ends with the neutral and all-zero units, which the getter must also return unchanged rather
    // than normalising one into the other.
    for (const wxl_unit &unit : {odd, eight, too_many, neutral_unit(), wxl_unit{}}) {
        wxl_int *v = wxl_int_alloc();
        ASSERT_TRUE(wxl_int_from_uint64(v, 5));
        // Each iteration allocates a fresh value because the accepted node takes ownership of it.
        wxl_dom_node *n =
            wxl_dom_node_from_bigint(v, wxl_type_annotation{WXL_TYPE_UINT, 65, 0}, unit);
        ASSERT_NE(n, nullptr);
        wxl_unit got;
        ASSERT_TRUE(wxl_dom_get_unit(&got, n));
        EXPECT_TRUE(same_unit(got, unit));
        wxl_dom_node_destroy(n);
    }
}

// Nine adds: capacity is 8 after adds 0–7 and doubles to 16 on the ninth.
TEST(struct_add, keeps_order_copies_keys_and_doubles_capacity) {
    wxl_dom_node *s = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    // One buffer is reused for every key, so the struct is correct only if it copies each key.
    char key[8]     = "k0";
    for (int i = 0; i < 9; ++i) {
        key[1] = static_cast<char>('0' + i);
        ASSERT_TRUE(wxl_dom_struct_add(s, key, 2, wxl_dom_node_from_i32(i)));
        // Reads the internal growth capacity through the container view of the node.
        const uint32_t cap = wxl::dom::as_container(s)->u.grow.cap;
        EXPECT_EQ(cap, i < 8 ? 8u : 16u) << i;
    }
    key[1] = 'x'; // the struct kept its own copies
    ASSERT_EQ(wxl_dom_struct_count(s), 9u);
    const wxl_dom_entry *e = wxl_dom_struct_entries(s);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(e[i].key, std::string("k") + char('0' + i));
        int32_t v = -1;
        EXPECT_TRUE(wxl_dom_get_i32(e[i].node, &v));
        EXPECT_EQ(v, i);
    }
    // duplicates are allowed here; the first one wins a search
    ASSERT_TRUE(wxl_dom_struct_add(s, "k3", 2, wxl_dom_node_from_i32(99)));
    int32_t v = 0;
    // The search returns the first match, the original k3 holding 3, not the later 99.
    EXPECT_TRUE(wxl_dom_get_i32(wxl_dom_struct_get(s, "k3"), &v));
    EXPECT_EQ(v, 3);
    // keys are bytes: an embedded NUL ends the stored text, an empty or NULL key is ""
    ASSERT_TRUE(wxl_dom_struct_add(s, nullptr, 0, wxl_dom_node_alloc(WXL_DOM_NULL)));
    EXPECT_STREQ(wxl_dom_struct_entries(s)[10].key, "");
    EXPECT_TRUE(wxl_dom_is_null(wxl_dom_struct_get(s, "")));
    wxl_dom_node_destroy(s);
}

// Each rejected call is handed a freshly built member, which must be destroyed on refusal.
TEST(struct_add, destroys_the_member_on_every_refusal) {
    // ASan reports a leak should a refused member survive.
    wxl_dom_node *num = wxl_dom_node_alloc(WXL_DOM_ARRAY);
    // An array node is not a struct, so the add is refused.
    EXPECT_FALSE(wxl_dom_struct_add(num, "a", 1, wxl_dom_node_from_u8(1)));     // not a struct
    EXPECT_FALSE(wxl_dom_struct_add(nullptr, "a", 1, wxl_dom_node_from_u8(1))); // no node
    wxl_dom_node *s = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    // A null key is accepted only with length 0; with length 3 there are no bytes to copy.
    EXPECT_FALSE(wxl_dom_struct_add(s, nullptr, 3, wxl_dom_node_from_u8(1))); // no key bytes
    EXPECT_FALSE(wxl_dom_struct_add(s, "a", 1, nullptr));
    EXPECT_EQ(wxl_dom_struct_count(s), 0u);
    // Appending to a struct is refused, just as adding a member to an array is.
    EXPECT_FALSE(wxl_dom_array_append(s, wxl_dom_node_from_u8(1))); // not an array
    EXPECT_FALSE(wxl_dom_array_append(nullptr, wxl_dom_node_from_u8(1)));
    EXPECT_FALSE(wxl_dom_array_append(num, nullptr));
    EXPECT_FALSE(wxl_dom_doc_add(nullptr, "a", 1, wxl_dom_node_from_u8(1)));
    wxl_dom_doc *doc = wxl_dom_doc_create();
    // wxl_dom_doc_add refuses a null name given length 1.
    EXPECT_FALSE(wxl_dom_doc_add(doc, nullptr, 1, wxl_dom_node_from_u8(1)));
    EXPECT_FALSE(wxl_dom_doc_add(doc, "a", 1, nullptr));
    EXPECT_EQ(wxl_dom_doc_count(doc), 0u);
    // A document with no entries reports a null entries pointer.
    EXPECT_EQ(wxl_dom_doc_entries(doc), nullptr);
    wxl_dom_doc_destroy(doc);
    wxl_dom_node_destroy(s);
    wxl_dom_node_destroy(num);
}

// Seventeen appends: capacity is 8 through i = 7, 16 through i = 15, and 32 at i = 16.
TEST(array_append, appends_in_order_and_doubles_capacity) {
    wxl_dom_node *a = wxl_dom_node_alloc(WXL_DOM_ARRAY);
    for (uint32_t i = 0; i < 17; ++i) {
        ASSERT_TRUE(wxl_dom_array_append(a, wxl_dom_node_from_u32(i)));
        EXPECT_EQ(wxl::dom::as_container(a)->u.grow.cap, i < 8 ? 8u : i < 16 ? 16u : 32u);
    }
    EXPECT_EQ(wxl_dom_array_count(a), 17u);
    EXPECT_EQ(wxl_dom_array_dims(a), 1u);
    for (uint32_t i = 0; i < 17; ++i) {
        uint32_t v = 99;
        EXPECT_TRUE(wxl_dom_get_u32(wxl_dom_array_at(a, i), &v));
        EXPECT_EQ(v, i);
    }
    // The index equal to the count is the first out of range and yields null.
    EXPECT_EQ(wxl_dom_array_at(a, 17), nullptr);
    wxl_dom_node_destroy(a);
}

TEST(doc, keeps_entries_in_order_with_copied_names) {
    wxl_dom_doc *doc = wxl_dom_doc_create();
    ASSERT_NE(doc, nullptr);
    // A fresh document reports WXL_STATUS_NONE as its parse error.
    EXPECT_EQ(wxl_dom_doc_get_parse_error(doc), uint32_t{WXL_STATUS_NONE});
    for (int i = 0; i < 20; ++i) {
        // Names are built in a temporary std::string, so the document must copy them.
        const std::string name = "n" + std::to_string(i);
        ASSERT_TRUE(wxl_dom_doc_add(doc, name.data(), static_cast<uint32_t>(name.size()),
                                    wxl_dom_node_from_i64(i)));
    }
    ASSERT_EQ(wxl_dom_doc_count(doc), 20u);
    const wxl_dom_entry *e = wxl_dom_doc_entries(doc);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(e[i].key, "n" + std::to_string(i));
    int64_t v = 0;
    // wxl_dom_lookup finds a document entry by name.
    EXPECT_TRUE(wxl_dom_get_i64(wxl_dom_lookup(doc, "n13"), &v));
    EXPECT_EQ(v, 13);
    wxl_dom_doc_destroy(doc);
    // The destroy calls accept null as a no-op, and the readers return 0, null and WXL_STATUS_NONE
    // for a null document.
    wxl_dom_doc_destroy(nullptr);
    wxl_dom_node_destroy(nullptr);
    EXPECT_EQ(wxl_dom_doc_count(nullptr), 0u);
    EXPECT_EQ(wxl_dom_doc_entries(nullptr), nullptr);
    EXPECT_EQ(wxl_dom_doc_get_parse_error(nullptr), uint32_t{WXL_STATUS_NONE});
}

// wxl_dom_strdup copies exactly len bytes, embedded NUL included, and adds a terminator at p[len].
TEST(strdup, copies_bytes_and_terminates) {
    const char bytes[] = {'a', '\0', 'b'};
    char *p            = wxl_dom_strdup(bytes, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, bytes, 3), 0);
    EXPECT_EQ(p[3], '\0');
    wxl_dom_free_string(p);
    // A null source with length 0 gives an allocated "". With length 1 it gives null, since there
    // are no bytes to copy.
    p = wxl_dom_strdup(nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "");
    wxl_dom_free_string(p);
    EXPECT_EQ(wxl_dom_strdup(nullptr, 1), nullptr);
    wxl_dom_free_string(nullptr);
}

// Builds a chain depth levels deep: arrays and structs in turn, each holding the next level
// and a few leaves, so every release path is taken at every level.
wxl_dom_node *deep_chain(uint32_t depth) {
    // The innermost level is an empty string. With depth 3 the result is array[u8 1, struct{x:
    // array[u8 1, string], leaf: plain}].
    wxl_dom_node *inner = wxl_dom_node_alloc(WXL_DOM_STRING);
    for (uint32_t d = 0; d < depth; ++d) {
        wxl_dom_node *outer;
        if (d % 2 == 0) {
            outer = wxl_dom_node_alloc(WXL_DOM_ARRAY);
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be
            // used in a function returning a pointer.
            EXPECT_TRUE(wxl_dom_array_append(outer, wxl_dom_node_from_u8(1)));
            // inner is now owned by outer, which is destroyed with it.
            EXPECT_TRUE(wxl_dom_array_append(outer, inner));
        } else {
            outer = wxl_dom_node_alloc(WXL_DOM_STRUCT);
            EXPECT_TRUE(wxl_dom_struct_add(outer, "x", 1, inner));
            EXPECT_TRUE(wxl_dom_struct_add(outer, "leaf", 4, wxl_dom_node_alloc(WXL_DOM_PLAIN)));
        }
        // Each new container becomes the inner of the next level, so the last one built is the
        // root.
        inner = outer;
    }
    return inner;
}

TEST(node_destroy, releases_100000_levels_without_recursion_or_allocation) {
    wxl_dom_node *root = deep_chain(100000);
    ASSERT_NE(root, nullptr);
    alloc_fault fault{1, true}; // every allocation would fail: release needs none
    wxl_dom_node_destroy(root); // a recursive release would overflow the stack here
    EXPECT_FALSE(fault.fired());
}

// Destroying a document must reach through its entries and release a 100000-level chain and a
// shallow one alike.
TEST(node_destroy, releases_deep_trees_inside_a_document) {
    wxl_dom_doc *doc = wxl_dom_doc_create();
    ASSERT_TRUE(wxl_dom_doc_add(doc, "deep", 4, deep_chain(100000)));
    ASSERT_TRUE(wxl_dom_doc_add(doc, "flat", 4, deep_chain(3)));
    wxl_dom_doc_destroy(doc);
}

// sweep_alloc_faults runs build with allocation failures injected. The callback expects false, so
// every faulted run must notice its failure.
TEST(building, allocation_failures_refuse_cleanly_without_leaks) {
    // One operation that allocates at every step: nodes, a text, a struct growing past 8
    // members, an array growing, a document with entries.
    auto build = [] {
        wxl_dom_doc *doc = wxl_dom_doc_create();
        if (!doc) return false;
        bool ok         = true;
        wxl_dom_node *s = wxl_dom_node_alloc(WXL_DOM_STRUCT);
        // The s check stops the loop when the struct itself could not be allocated.
        for (int i = 0; s && i < 10; ++i) {
            char key[2] = {static_cast<char>('a' + i), 0};
            // The call comes before && ok so it always runs; with ok first, short-circuiting would
            // skip the later allocation points once any step failed.
            ok          = wxl_dom_struct_add(s, key, 1, wxl_dom_node_from_i16(int16_t(i))) && ok;
        }
        wxl_dom_node *a = wxl_dom_node_alloc(WXL_DOM_ARRAY);
        for (int i = 0; a && i < 9; ++i)
            ok = wxl_dom_array_append(a, wxl_dom_node_alloc(WXL_DOM_BOOL)) && ok;
        // Folds a failed struct or array allocation into the result.
        ok = s && a && ok;
        // The document takes over s whether or not the add succeeds, since refusals destroy the
        // member, so s is never destroyed here.
        if (s) ok = wxl_dom_doc_add(doc, "s", 1, s) && ok;
        if (a) ok = wxl_dom_doc_add(doc, "a", 1, a) && ok;
        // These two allocations are released at once; they exist only as further points where a
        // failure can be injected.
        char *t = wxl_dom_strdup("text", 4);
        ok      = t && ok;
        wxl_dom_free_string(t);
        wxl_dom_node *n = wxl_dom_node_from_u64(1);
        ok              = n && ok;
        wxl_dom_node_destroy(n);
        // a consistent tree whatever failed: every entry readable
        for (uint32_t i = 0; i < wxl_dom_doc_count(doc); ++i)
            EXPECT_NE(wxl_dom_doc_entries(doc)[i].node, nullptr);
        // Releases everything the document received, whichever steps failed.
        wxl_dom_doc_destroy(doc);
        return ok;
    };
    const unsigned rounds = sweep_alloc_faults(build, [](bool ok) { EXPECT_FALSE(ok); });
    // The sweep must report more than 20 rounds.
    EXPECT_GT(rounds, 20u);
}

TEST(node_layout, small_values_stay_small) {
    // The sizes reported for the node kinds; a change here changes every tree's memory.
    EXPECT_EQ(sizeof(wxl_dom_node), 16u);
    // The container view used for arrays and structs must stay 32 bytes.
    EXPECT_EQ(sizeof(wxl::dom::container), 32u);
}

} // namespace
