// Helpers shared by the document tree tests.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "wexlan.h"

namespace wxl::test {

// The deleter lets doc_ptr release trees through wxl_dom_doc_destroy.
struct doc_deleter {
    void operator()(wxl_dom_doc *d) const noexcept { wxl_dom_doc_destroy(d); }
};
using doc_ptr = std::unique_ptr<wxl_dom_doc, doc_deleter>;

// The size is passed explicitly as a 32-bit count. The returned pointer may be null, so callers
// test it.
inline doc_ptr parse_text(const std::string &text) {
    return doc_ptr(wxl_dom_parse(text.data(), static_cast<uint32_t>(text.size())));
}

inline std::string status_name(wxl_status s) {
    return wxl_error_to_string(static_cast<int32_t>(s));
}

// The typed getters, each read into a text so one table can hold every case. A failing
// getter gives "fail" and must leave its outputs as they were.
enum class getter {
    boolean,
    real,
    i64,
    i32,
    i16,
    i8,
    u64,
    u32,
    u16,
    u8,
    string,
    symbol,
    reference,
    octets,
    bigint,
    fraction,
    int_str10,
    int_str16,
    base_units,
    unit_string,
    kind
};

// The comparison is bytewise, so padding bits and NaN patterns count too.
template <class T> bool untouched(const T &v, const T &sentinel) {
    return std::memcmp(&v, &sentinel, sizeof v) == 0;
}

// The output is prefilled with 0x5A bytes. A failing getter that writes anything then shows up as
// "fail, output changed".
template <class T, class F> std::string read_int(const wxl_dom_node *n, F get) {
    T sentinel;
    std::memset(&sentinel, 0x5A, sizeof sentinel);
    T v = sentinel;
    if (!get(n, &v)) return untouched(v, sentinel) ? "fail" : "fail, output changed";
    if constexpr (std::is_signed_v<T>)
        return std::to_string(static_cast<long long>(v));
    else
        return std::to_string(static_cast<unsigned long long>(v));
}

// %.17g prints enough digits to tell any two doubles apart, and NaN keeps its sign in the text.
inline std::string show_double(double d) {
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// The pointer and the length 77 act as sentinels for the failing case. On success the length must
// equal strlen, so the text must be terminated with no inner NUL. A second call with a NULL length
// pointer must also succeed and return the same pointer.
template <class F> std::string read_text(const wxl_dom_node *n, F get) {
    const char *sentinel = "sentinel";
    const char *p        = sentinel;
    uint32_t len         = 77;
    if (!get(n, &p, &len)) return p == sentinel && len == 77 ? "fail" : "fail, output changed";
    if (std::strlen(p) != len) return "length mismatch";
    uint32_t len2 = 0;
    const char *q = nullptr;
    if (!get(n, &q, nullptr) || q != p) return "length output not optional";
    (void)len2;
    return std::string(p, len);
}

inline std::string read(const wxl_dom_node *n, getter g) {
    switch (g) {
    // The getter is called twice, with the outputs starting at true and at false. On failure both
    // must keep their starting values, which a single starting value could not reveal.
    case getter::boolean: {
        bool b = true, c = false;
        const bool ok1 = wxl_dom_get_bool(n, &b), ok2 = wxl_dom_get_bool(n, &c);
        if (!ok1 || !ok2) return ok1 == ok2 && b && !c ? "fail" : "fail, output changed";
        return b ? "true" : "false";
    }
    case getter::real: {
        double d = 12345.0;
        if (!wxl_dom_get_float(n, &d)) return d == 12345.0 ? "fail" : "fail, output changed";
        return show_double(d);
    }
    case getter::i64:
        return read_int<int64_t>(n, wxl_dom_get_i64);
    case getter::i32:
        return read_int<int32_t>(n, wxl_dom_get_i32);
    case getter::i16:
        return read_int<int16_t>(n, wxl_dom_get_i16);
    case getter::i8:
        return read_int<int8_t>(n, wxl_dom_get_i8);
    case getter::u64:
        return read_int<uint64_t>(n, wxl_dom_get_u64);
    case getter::u32:
        return read_int<uint32_t>(n, wxl_dom_get_u32);
    case getter::u16:
        return read_int<uint16_t>(n, wxl_dom_get_u16);
    case getter::u8:
        return read_int<uint8_t>(n, wxl_dom_get_u8);
    case getter::string:
        return read_text(n, wxl_dom_get_string);
    case getter::symbol:
        return read_text(n, wxl_dom_get_symbol);
    case getter::reference:
        return read_text(n, wxl_dom_get_reference);
    // The bytes print as lowercase hex, and a zero-length value shows as "(empty)".
    case getter::octets: {
        const uint8_t sentinel = 0, *p = &sentinel;
        uint32_t len = 77;
        if (!wxl_dom_get_octets(n, &p, &len))
            return p == &sentinel && len == 77 ? "fail" : "fail, output changed";
        std::string hex;
        char buf[4];
        for (uint32_t i = 0; i < len; ++i) {
            std::snprintf(buf, sizeof buf, "%02x", p[i]);
            hex += buf;
        }
        return hex.empty() ? "(empty)" : hex;
    }
    // A default-constructed wxl_int serves as the sentinel address. A negative return from the
    // text conversion is reported as "unprintable".
    case getter::bigint: {
        const wxl_int sentinel{}, *p = &sentinel;
        if (!wxl_dom_get_bigint(n, &p)) return p == &sentinel ? "fail" : "fail, output changed";
        char buf[4096];
        if (wxl_int_to_str(p, buf, sizeof buf, 10) < 0) return "unprintable";
        return buf;
    }
    // Success with a null pointer and length 0 means there is no fraction. A failing call must
    // leave the pointer alone but set the length to 0, or the result reads "fail, outputs wrong".
    case getter::fraction: {
        const char *sentinel = "s", *p = sentinel;
        uint32_t len = 77;
        if (!wxl_dom_get_datetime_fraction(n, &p, &len))
            return p == sentinel && len == 0 ? "fail" : "fail, outputs wrong";
        if (!p) return len == 0 ? "(none)" : "null with a length";
        if (std::strlen(p) != len) return "length mismatch";
        return p;
    }
    // The returned text is owned by the caller and released with wxl_dom_free_string after
    // copying.
    case getter::int_str10:
    case getter::int_str16: {
        char *t = wxl_dom_int_to_str(n, g == getter::int_str10 ? 10 : 16);
        if (!t) return "fail";
        std::string s = t;
        wxl_dom_free_string(t);
        return s;
    }
    // This getter has no failure result, so whatever double it returns is shown as it is.
    case getter::base_units:
        return show_double(wxl_dom_get_value_in_base_units(n));
    // A negative length means failure. The text is built from the returned length, so buf need not
    // be terminated.
    case getter::unit_string: {
        char buf[WXL_UNIT_STRING_MAX];
        const int32_t len = wxl_dom_get_unit_string(n, buf, sizeof buf);
        if (len < 0) return "fail";
        return std::string(buf, static_cast<size_t>(len));
    }
    // The names are indexed by the node type, which must stay below 10. A null node is reported as
    // "(no node)".
    case getter::kind: {
        static const char *const names[] = {"null",      "integer", "float", "string", "plain",
                                            "reference", "struct",  "array", "octets", "bool"};
        return n ? names[wxl_dom_node_type(n)] : "(no node)";
    }
    }
    // This line is reached only for a getter value outside the enumeration.
    return "?";
}

} // namespace wxl::test
