// Invariants of the unit tables that catch transcription faults.
#include "wexlan_units.h"

#include "units/currency_index.hpp"
#include "units/unit_names.hpp"
#include "units/wexlan_si_units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>

using namespace wxl::units;

namespace {

// Checks the static unit, currency and prefix tables against rules that a mistyped entry would
// break. Identifiers 1 to 133 and 348 to 377 are catalogue units with names and symbols. The gap
// from 134 to 347, together with 378 and 379, holds the currency rows, as the identifier formula
// in the currency test shows. The name table is ordered by non-increasing length, with a length
// index into it and a suffix rule, so the suffix scan and the exact hash lookup find the same
// rows. The conversion table is checked row by row, with offsets limited to the temperature
// scales.
bool is_catalogue_unit(uint32_t id) {
    return (id >= 1 && id <= 133) || (id >= 348 && id <= 377);
}

// Names must be unique and non-empty, must map only to catalogue units, and must hold no '~', the
// separator unit texts put between prefix and unit as in "k~m"; the longest is 20 bytes.
TEST(unit_names_table, has_489_unique_names_of_catalogue_units) {
    ASSERT_EQ(std::size(unit_names), 489u);
    std::set<std::string_view> seen;
    std::size_t longest = 0;
    for (const auto &row : unit_names) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(seen.insert(row.name).second) << "duplicate name";
        EXPECT_TRUE(is_catalogue_unit(row.unit_id));
        EXPECT_FALSE(row.name.empty());
        EXPECT_EQ(row.name.find('~'), std::string_view::npos);
        longest = std::max(longest, row.name.size());
    }
    EXPECT_EQ(longest, 20u);
}

// Non-catalogue identifiers, including 0 and the currency ones, have empty symbols, and each
// catalogue symbol must appear as a name row of the same identifier.
TEST(unit_names_table, every_catalogue_unit_has_its_symbol_among_its_names) {
    for (uint32_t id = 0; id < unit_id_count; ++id) {
        SCOPED_TRACE(id);
        if (!is_catalogue_unit(id)) {
            EXPECT_TRUE(unit_symbols[id].empty());
            continue;
        }
        bool found = false;
        for (const auto &row : unit_names)
            found |= row.unit_id == id && row.name == unit_symbols[id];
        EXPECT_TRUE(found) << std::string(unit_symbols[id]);
    }
}

// unit_name_length_index[len] is the first row whose name is at most len bytes, and every earlier
// row is longer: for name lengths 20, 5, 5, 3 the entry for 4 is 3. An entry equal to
// unit_name_count means no row is that short.
TEST(unit_names_table, length_index_points_at_first_row_not_longer) {
    for (std::size_t len = 0; len <= unit_name_max_len; ++len) {
        SCOPED_TRACE(len);
        const std::size_t first = unit_name_length_index[len];
        for (std::size_t row = 0; row < first; ++row) EXPECT_GT(unit_names[row].name.size(), len);
        if (first < unit_name_count) { EXPECT_LE(unit_names[first].name.size(), len); }
    }
}

// A name that ends with another name must come first, so a scan in table order meets the longer
// match before its suffix; all ordered pairs of the 489 names are compared.
TEST(unit_names_table, longer_name_stands_before_its_suffix) {
    for (std::size_t i = 0; i < unit_name_count; ++i)
        for (std::size_t j = 0; j < unit_name_count; ++j) {
            const std::string_view a = unit_names[i].name, b = unit_names[j].name;
            if (i != j && a.size() > b.size() && a.substr(a.size() - b.size()) == b) {
                EXPECT_LT(i, j) << std::string(a) << " / " << std::string(b);
            }
        }
}

// Symbols are compared as raw UTF-8 byte strings.
TEST(unit_names_table, non_ascii_names_have_the_catalogue_code_points) {
    struct case_ {
        uint32_t id;
        std::string_view bytes;
    };
    const case_ cases[] = {
        {16,  "\xE2\x84\xA6"   },
        {50,  "\xE2\x84\xAB"   },
        {33,  "\xC2\xB0"       },
        {34,  "\xC2\xB0"
             "C"   },
        {373, "\xE2\x80\xB0"   },
        {374, "\xE2\x80\xB1"   },
        {104, "\xC2\xB0"
              "Ra"},
        {371, "\xC2\xB0"
              "Ro"},
    };
    for (const auto &c : cases) EXPECT_EQ(unit_symbols[c.id], c.bytes) << c.id;
    // A second byte sequence, different from the symbol checked for 50 above, also resolves to
    // unit 50.
    EXPECT_EQ(unit_names[find_name_exact("\xC3\x85", 2)].unit_id, 50); // Å, U+00C5
}

TEST(unit_names_table, hash_lookup_agrees_with_suffix_scan_on_every_suffix) {
    // Every name and every byte suffix of every name: the exact lookup finds a row exactly
    // when the longest suffix name is the whole word, and then the same row.
    for (const auto &row : unit_names)
        for (std::size_t cut = 0; cut < row.name.size(); ++cut) {
            const std::string word(row.name.substr(cut));
            const int32_t scan  = find_name_suffix_scan(word.data(), word.size());
            const int32_t exact = find_name_exact(word.data(), word.size());
            // The scan's row counts only when its name is the whole word; otherwise the exact
            // lookup must return -1.
            const int32_t want  = scan >= 0 && unit_names[scan].name == word ? scan : -1;
            EXPECT_EQ(exact, want) << word;
            // With cut 0 the word is a whole name, and since names are unique the lookup must
            // return a row with that name.
            if (cut == 0) { EXPECT_EQ(unit_names[exact].name, row.name); }
        }
}

// Each non-currency row points to itself through base, has a finite nonzero factor, sets
// has_offset exactly when offset is nonzero, and keeps every dimension exponent within ±4;
// currency rows keep base 0.
TEST(si_conv_table, rows_hold_their_own_identifier) {
    ASSERT_EQ(std::size(si_conv_table), 380u);
    for (uint32_t id = 0; id < unit_id_count; ++id) {
        SCOPED_TRACE(id);
        const si_conv_row &row = si_conv_table[id];
        if (wxl_unit_is_currency(id)) {
            EXPECT_EQ(row.base, 0);
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(row.base), id);
        EXPECT_TRUE(std::isfinite(row.factor) && row.factor != 0.0);
        EXPECT_EQ(row.has_offset != 0, row.offset != 0.0);
        for (int32_t d : row.dim) EXPECT_LE(std::abs(d), 4);
    }
    EXPECT_EQ(si_conv_table[0].factor, 1.0);
    wxl_verify_conv_table(); // returns: no assertion fires
}

TEST(si_conv_table, offset_rows_are_the_temperature_scales) {
    std::set<uint32_t> with_offset;
    for (uint32_t id = 0; id < unit_id_count; ++id)
        if (si_conv_table[id].has_offset) with_offset.insert(id);
    // Exactly six rows carry an offset, and each has the pure temperature dimension, a 1 in the
    // fifth entry only.
    EXPECT_EQ(with_offset, (std::set<uint32_t>{34, 63, 368, 369, 370, 371}));
    const dimension kelvin = {0, 0, 0, 0, 1, 0, 0};
    for (uint32_t id : with_offset) EXPECT_EQ(si_conv_table[id].dim, kelvin) << id;
}

TEST(currency_table, has_216_rows_with_unique_codes) {
    ASSERT_EQ(std::size(currency_table), 216u);
    std::set<std::string> codes;
    // Codes are unique, 3 or 4 uppercase letters. Rows 164 to 213 are crypto codes with numeric 0,
    // and every other row has a nonzero numeric code. Parsing the code and looking up its
    // identifier must both lead back to this very row.
    for (uint32_t row = 0; row < currency_count; ++row) {
        const wxl_currency &c = currency_table[row];
        const std::string code(c.code);
        SCOPED_TRACE(code);
        EXPECT_TRUE(codes.insert(code).second);
        ASSERT_TRUE(code.size() == 3 || code.size() == 4);
        for (char ch : code) EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
        const bool crypto = row >= 164 && row <= 213;
        EXPECT_EQ(c.is_crypto, crypto ? 1 : 0);
        EXPECT_EQ(c.numeric == 0, crypto);
        EXPECT_GT(std::string(c.name).size(), 0u);
        // Rows 0 to 213 fill identifiers 134 to 347, and rows 214 and 215 take 378 and 379.
        const uint32_t id = row <= 213 ? 134 + row : 164 + row;
        EXPECT_EQ(wxl_parse_currency_str(c.code, static_cast<uint32_t>(code.size())), id);
        EXPECT_EQ(wxl_currency_info(id), &c);
    }
    EXPECT_TRUE(code_index_unique(currency_code_index));
}

// Decimal factors must lie within 1e-15 of 10^power. Binary prefix i has power 10i and exactly the
// factor 2^(10i); for example, i = 2 gives 2^20 = 1048576.
TEST(prefix_tables, factors_match_powers) {
    for (uint32_t i = 0; i < decimal_prefix_count; ++i) {
        const double want = std::pow(10.0, decimal_prefixes[i].power);
        EXPECT_NEAR(decimal_prefixes[i].factor / want, 1.0, 1e-15) << i;
    }
    for (uint32_t i = 0; i < binary_prefix_count; ++i) {
        EXPECT_EQ(binary_prefixes[i].power, static_cast<int32_t>(10 * i));
        EXPECT_EQ(binary_prefixes[i].factor, std::ldexp(1.0, binary_prefixes[i].power));
    }
    EXPECT_EQ(decimal_prefixes[9].symbol, "\xC2\xB5");
}

} // namespace
