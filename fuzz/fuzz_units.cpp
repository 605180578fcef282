// Units of measure and type annotations on any bytes.
//
// The first byte picks a mode, the second holds flags:
// 0 unit text: wxl_parse_unit_n and wxl_parse_unit agree; a parsed unit is valid, prints in
//   every form into WXL_UNIT_STRING_MAX bytes with its exact length, and reads back: equal
//   factors without simplification, the same dimension and SI size with it; a unit is
//   compatible with itself exactly when its dimension is computable, and then converts to
//   itself with factor 1; an exact reduction keeps the SI size.
// 1 unit record: any factors. Printing succeeds exactly for the documented valid records,
//   and the text reads back to the same factors (those of identifier 0 print nothing).
// 2 annotation text: wxl_parse_type_annotation gives consistent outputs; every annotation
//   the writer accepts is written and reads back to the same record and unit.
#include "fuzz_support.hpp"

#include <cmath>

namespace {

using wxl::fuzz::show;

std::string print(const wxl_unit &u, uint32_t flags, const std::string &where) {
    char buf[512];
    const int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, flags, u);
    if (n < 0) return "\x01";
    WXL_FUZZ_CHECK(n < WXL_UNIT_STRING_MAX, where + " printed " + show(std::string(buf, n)));
    WXL_FUZZ_CHECK(buf[n] == '\0', where);
    // The length is exact: one byte less does not do.
    char exact[WXL_UNIT_STRING_MAX];
    WXL_FUZZ_CHECK(wxl_unit_to_string_ex(exact, static_cast<uint64_t>(n) + 1, flags, u) == n,
                   where);
    WXL_FUZZ_CHECK(wxl_unit_to_string_ex(exact, static_cast<uint64_t>(n), flags, u) == -1, where);
    return std::string(buf, static_cast<size_t>(n));
}

bool close(double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

// The factors that print: identifier 0 without prefix stands for 1 and prints nothing, and
// index 0 is no prefix whatever the kind says.
wxl_unit printed_factors(const wxl_unit &u) {
    wxl_unit out = {};
    for (uint32_t i = 0; i < u.count && i < WXL_UNIT_MAX_FACTORS; ++i) {
        if (u.factors[i].unit_id == 0) continue;
        wxl_unit_factor f = u.factors[i];
        if (f.prefix_index == 0) f.prefix_kind = WXL_UNIT_PREFIX_DECIMAL;
        out.factors[out.count++] = f;
    }
    return out;
}

void check_unit(const wxl_unit &u, const std::string &where) {
    WXL_FUZZ_CHECK(wxl_unit_valid(u), where);
    int32_t dim[WXL_UNIT_DIMENSIONS];
    const bool has_dim = wxl_unit_dimension_vector(dim, u);
    bool has_offset = false, si_ok = false;
    double offset   = 0;
    const double si = wxl_unit_to_si_factor(&has_offset, &offset, &si_ok, u);

    for (const uint32_t flags : {0u, WXL_UNIT_FLAG_ASCII, WXL_UNIT_FLAG_SIMPLIFY,
                                 WXL_UNIT_FLAG_SIMPLIFY | WXL_UNIT_FLAG_ASCII}) {
        const std::string text = print(u, flags, where);
        WXL_FUZZ_CHECK(text != "\x01", where + " flags " + std::to_string(flags));
        bool ok = false;
        const wxl_unit back =
            wxl_parse_unit_n(text.data(), static_cast<uint32_t>(text.size()), &ok);
        const std::string w = where + " flags " + std::to_string(flags) + " text " + show(text);
        WXL_FUZZ_CHECK(ok, w);
        if (!(flags & WXL_UNIT_FLAG_SIMPLIFY)) {
            WXL_FUZZ_CHECK(wxl_unit_equal(printed_factors(back), printed_factors(u)), w);
            continue;
        }
        int32_t back_dim[WXL_UNIT_DIMENSIONS];
        // Simplifying may cancel a currency (k~$EUR/$EUR), so only a unit with a dimension
        // must keep it.
        if (!has_dim) continue;
        WXL_FUZZ_CHECK(wxl_unit_dimension_vector(back_dim, back), w);
        WXL_FUZZ_CHECK(std::memcmp(dim, back_dim, sizeof dim) == 0, w);
        bool back_offset = false, back_ok = false;
        double back_off      = 0;
        const double back_si = wxl_unit_to_si_factor(&back_offset, &back_off, &back_ok, back);
        // Simplifying may also cancel what kept the size from being computed (q~°C/z~°C);
        // a size that could be computed must stay the same.
        if (si_ok)
            WXL_FUZZ_CHECK(back_ok && close(si, back_si) && back_offset == has_offset &&
                               close(offset, back_off),
                           w + " si " + std::to_string(si) + " back " + std::to_string(back_si));
    }

    WXL_FUZZ_CHECK(wxl_units_compatible(u, u) == has_dim, where);
    bool conv_ok = false, conv_offset = false;
    const double f = wxl_unit_convert_factor(&conv_ok, &conv_offset, u, u);
    if (conv_ok) WXL_FUZZ_CHECK(f == 1, where + " factor " + std::to_string(f));
    if (has_dim && si_ok) WXL_FUZZ_CHECK(conv_ok, where);

    double scale           = 0;
    bool inexact           = true;
    const wxl_unit reduced = wxl_unit_reduce(&scale, &inexact, u);
    WXL_FUZZ_CHECK(wxl_unit_valid(reduced), where);
    if (!inexact && si_ok && !has_offset) {
        bool r_ok         = false;
        const double r_si = wxl_unit_to_si_factor(nullptr, nullptr, &r_ok, reduced);
        WXL_FUZZ_CHECK(r_ok && close(si, scale * r_si), where + " scale " + std::to_string(scale) +
                                                            " si " + std::to_string(si) +
                                                            " reduced si " + std::to_string(r_si));
    }
    (void)wxl_unit_prefix_factor(u);
    (void)wxl_unit_prefix_exponent(u);
}

void unit_text(std::string_view text) {
    const std::string where = "unit " + show(text);
    bool ok_n               = false;
    const wxl_unit u = wxl_parse_unit_n(text.data(), static_cast<uint32_t>(text.size()), &ok_n);
    if (text.find('\0') == std::string_view::npos) {
        bool ok = false;
        const std::string copy(text);
        const wxl_unit v = wxl_parse_unit(copy.c_str(), &ok);
        WXL_FUZZ_CHECK(ok == ok_n, where);
        if (ok) WXL_FUZZ_CHECK(wxl_unit_equal(u, v), where);
    }
    if (ok_n) check_unit(u, where);
}

void unit_record(wxl::fuzz::byte_reader &in) {
    wxl_unit u = {};
    u.count    = in.u8() % 10;
    for (auto &f : u.factors) {
        f.unit_id      = in.u16() % 400;
        f.exponent     = static_cast<int8_t>(in.u8()) % 12;
        f.prefix_kind  = in.u8() % 3;
        f.prefix_index = in.u8() % 28;
    }
    bool printable = u.count <= WXL_UNIT_MAX_FACTORS;
    for (uint32_t i = 0; printable && i < u.count; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        const uint32_t table     = f.prefix_kind == WXL_UNIT_PREFIX_BINARY ? 10 : 24;
        printable                = f.exponent != 0 && f.exponent >= -9 && f.exponent <= 9 &&
                    f.unit_id < WXL_UNIT_ID_COUNT &&
                    wxl_prefix_unit_valid({f.prefix_kind, f.prefix_index}, f.unit_id) &&
                    f.prefix_index <= table && !(f.unit_id == 0 && f.prefix_index != 0);
    }
    std::string where = "record count " + std::to_string(u.count);
    for (uint32_t i = 0; i < u.count && i < WXL_UNIT_MAX_FACTORS; ++i)
        where += " {" + std::to_string(u.factors[i].unit_id) + "," +
                 std::to_string(u.factors[i].exponent) + "," +
                 std::to_string(u.factors[i].prefix_kind) + "," +
                 std::to_string(u.factors[i].prefix_index) + "}";
    for (const uint32_t flags : {0u, WXL_UNIT_FLAG_ASCII}) {
        const std::string text = print(u, flags, where);
        WXL_FUZZ_CHECK((text != "\x01") == printable, where + " printed " + show(text));
        if (!printable) continue;
        bool ok = false;
        const wxl_unit back =
            wxl_parse_unit_n(text.data(), static_cast<uint32_t>(text.size()), &ok);
        WXL_FUZZ_CHECK(ok && wxl_unit_equal(printed_factors(back), printed_factors(u)),
                       where + " text " + show(text));
    }
    if (printable) check_unit(u, where);

    // Nothing else may misbehave on any record.
    int32_t dim[WXL_UNIT_DIMENSIONS];
    (void)wxl_unit_dimension_vector(dim, u);
    (void)wxl_unit_to_si_factor(nullptr, nullptr, nullptr, u);
    (void)wxl_units_compatible(u, u);
    (void)wxl_unit_convert_factor(nullptr, nullptr, u, wxl_unit{});
    (void)wxl_unit_reduce(nullptr, nullptr, u);
    (void)wxl_unit_prefix_factor(u);
    (void)wxl_unit_prefix_exponent(u);
    (void)wxl_unit_valid(u);
    (void)wxl_unit_equal(u, u);
}

void annotation(std::string_view text) {
    const std::string where = "annotation " + show(text);
    bool ok = false, unit_ok = false, too_long = true;
    wxl_unit unit;
    char unit_text[WXL_UNIT_TEXT_MAX + 1];
    unit_text[0]        = '\0'; // written only when there is a unit text
    uint8_t unit_length = 99;
    const wxl_type_annotation a =
        wxl_parse_type_annotation(text.data(), static_cast<uint32_t>(text.size()), &ok, &unit_ok,
                                  &too_long, &unit, unit_text, &unit_length);
    if (too_long) WXL_FUZZ_CHECK(!unit_ok, where);
    if (!ok) return;
    WXL_FUZZ_CHECK(a.type >= WXL_TYPE_UTF8 && a.type <= WXL_TYPE_DATETIME, where);
    if (too_long) return; // parsing stopped at the unit
    WXL_FUZZ_CHECK(a.bits <= WXL_ANNOTATION_BITS_MAX, where);
    if (unit_length != 0)
        WXL_FUZZ_CHECK(unit_text[unit_length] == '\0' && std::strlen(unit_text) <= unit_length,
                       where);
    if (a.type == WXL_TYPE_DATETIME) {
        WXL_FUZZ_CHECK(a.param < WXL_DATETIME_EPOCHS, where);
        WXL_FUZZ_CHECK(wxlr_datetime_epoch_index(wxlr_datetime_epoch_name(a)) ==
                           static_cast<int32_t>(a.param),
                       where);
    }
    if (unit_ok && unit_length != 0 && std::strcmp(unit_text, "no_unit") != 0) {
        bool again        = false;
        const wxl_unit u2 = wxl_parse_unit_n(unit_text, unit_length, &again);
        WXL_FUZZ_CHECK(again && wxl_unit_equal(u2, unit), where);
    }
    if (!unit_ok) return;

    // Written by the writer and read back (after the header: date-time annotations need it).
    char out[1024];
    const std::string_view header = "#!wexlan 1.1\n";
    wxlr_write_options wo         = {};
    wo.write_header               = 1;
    wxlr_writer *w                = wxlr_writer_create();
    WXL_FUZZ_CHECK(w && wxlr_open_write_mem(w, out, sizeof out, false, &wo), "writer");
    wxlr_event key  = {};
    key.text        = "k";
    key.text_length = 1;
    WXL_FUZZ_CHECK(wxlr_write_event(w, WXL_EVENT_KEY, &key), where);
    const bool written = wxlr_write_type_annotation(w, a, unit);
    const uint64_t len = wxlr_writer_bytes_written(w);
    wxlr_writer_destroy(w);
    if (!written) return;
    const std::string_view full(out, len);
    WXL_FUZZ_CHECK(full.substr(0, header.size()) == header, where + " wrote " + show(full));
    const std::string_view doc = full.substr(header.size());
    WXL_FUZZ_CHECK(doc.size() >= 5 && doc.substr(0, 4) == ".k=<" && doc.back() == '>',
                   where + " wrote " + show(doc));
    const std::string_view inner = doc.substr(4, doc.size() - 5);
    bool ok2 = false, unit_ok2 = false, too_long2 = false;
    wxl_unit unit2;
    char unit_text2[WXL_UNIT_TEXT_MAX + 1];
    uint8_t unit_length2 = 0;
    const wxl_type_annotation b =
        wxl_parse_type_annotation(inner.data(), static_cast<uint32_t>(inner.size()), &ok2,
                                  &unit_ok2, &too_long2, &unit2, unit_text2, &unit_length2);
    auto base = [](const wxl_type_annotation &t) {
        const bool based =
            t.type == WXL_TYPE_SINT || t.type == WXL_TYPE_UINT || t.type == WXL_TYPE_FLOAT;
        return based && t.param == 10 ? 0u : t.param;
    };
    const bool neutral = unit.count == 1 && unit.factors[0].unit_id == 0;
    WXL_FUZZ_CHECK(ok2 && unit_ok2 && b.type == a.type && b.bits == a.bits && base(b) == base(a) &&
                       wxl_unit_equal(unit2, neutral ? wxl_unit{} : unit),
                   where + " wrote " + show(doc));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint8_t mode = in.u8() % 3;
    in.u8(); // flags, reserved
    switch (mode) {
    case 0:
        unit_text(in.rest());
        break;
    case 1:
        unit_record(in);
        break;
    default:
        annotation(in.rest());
        break;
    }
    return 0;
}
