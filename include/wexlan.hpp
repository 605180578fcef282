/* wexlan.hpp - header-only C++17 interface over the C ABI: owners that release their objects
   themselves, std::string_view in and out, std::optional getters, a reader that takes
   lambdas, a writer with typed member functions and a unit value type. Nothing here throws
   except std::string allocation, which the caller's allocator governs. */
#ifndef WEXLAN_HPP
#define WEXLAN_HPP

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wexlan.h"

namespace wxl {

/** A status value with its name. */
struct status {
    wxl_status code = 0;
    /** True when the status is "none". */
    constexpr explicit operator bool() const noexcept { return code == 0; }
    /** The status name, such as "value_out_of_range". */
    std::string_view name() const noexcept {
        return wxl_error_to_string(static_cast<int32_t>(code));
    }
};

namespace detail {
template <class T, void (*Free)(T *)> struct deleter {
    void operator()(T *p) const noexcept { Free(p); }
};
template <class T, void (*Free)(T *)> using owner = std::unique_ptr<T, deleter<T, Free>>;

/** A NUL-terminated copy of a view, on the stack when short. */
class c_text {
  public:
    explicit c_text(std::string_view s) {
        if (s.size() < sizeof small_) {
            std::memcpy(small_, s.data(), s.size());
            small_[s.size()] = '\0';
            ptr_             = small_;
        } else {
            big_.assign(s.data(), s.size());
            ptr_ = big_.c_str();
        }
    }
    const char *c_str() const noexcept { return ptr_; }

  private:
    char small_[256];
    std::string big_;
    const char *ptr_;
};

inline bool string_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    std::string *out;
    std::memcpy(&out, sink->user, sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    return true;
}

/** A sink that appends to a string; the string must outlive the sink's use. */
inline wxlr_sink string_sink(std::string &out) noexcept {
    wxlr_sink sink{};
    sink.write     = string_sink_write;
    std::string *p = &out;
    std::memcpy(sink.user, &p, sizeof p);
    return sink;
}
} // namespace detail

// ---- units -------------------------------------------------------------------------------

/** A unit of measure: a plain value that parses, prints, compares and converts. */
class unit {
  public:
    /** No unit. */
    constexpr unit() noexcept : raw_{} {}
    /** Wraps a C unit record. */
    constexpr explicit unit(const wxl_unit &raw) noexcept : raw_(raw) {}

    /** Parses a unit expression such as "k~m/h"; nothing for a malformed one. */
    static std::optional<unit> parse(std::string_view text) {
        if (text.empty() || text.size() > WXL_UNIT_TEXT_MAX) return std::nullopt;
        bool ok    = false;
        wxl_unit u = wxl_parse_unit_n(text.data(), static_cast<uint32_t>(text.size()), &ok);
        if (!ok) return std::nullopt;
        return unit(u);
    }

    /** The C record. */
    const wxl_unit &raw() const noexcept { return raw_; }
    /** True when there are no factors (or only the neutral one). */
    bool empty() const noexcept { return raw_.count == 0 || to_string() == "no_unit"; }

    /** Canonical text: Unicode by default, ASCII with ascii set; "no_unit" for none. */
    std::string to_string(bool ascii = false, bool simplify = false) const {
        char buffer[WXL_UNIT_STRING_MAX];
        uint32_t flags =
            (ascii ? WXL_UNIT_FLAG_ASCII : 0u) | (simplify ? WXL_UNIT_FLAG_SIMPLIFY : 0u);
        int32_t n = wxl_unit_to_string_ex(buffer, sizeof buffer, flags, raw_);
        return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
    }

    /** The size of the unit in coherent SI units (1000 for k~m); nothing for currencies. */
    std::optional<double> si_factor() const noexcept {
        bool ok  = false;
        double f = wxl_unit_to_si_factor(nullptr, nullptr, &ok, raw_);
        if (!ok) return std::nullopt;
        return f;
    }

    /** True when both units measure the same quantity. */
    bool compatible(const unit &other) const noexcept {
        return wxl_units_compatible(raw_, other.raw_);
    }

    /** Converts a value in this unit to another (temperature scales included). */
    std::optional<double> convert(double value, const unit &to) const noexcept {
        if (!compatible(to)) return std::nullopt;
        bool ok = false, has_offset = false;
        double factor = wxl_unit_convert_factor(&ok, &has_offset, raw_, to.raw_);
        if (ok && !has_offset) return value * factor;
        bool ok_from = false, ok_to = false;
        double off_from = 0, off_to = 0;
        double f_from = wxl_unit_to_si_factor(nullptr, &off_from, &ok_from, raw_);
        double f_to   = wxl_unit_to_si_factor(nullptr, &off_to, &ok_to, to.raw_);
        if (!ok_from || !ok_to || f_to == 0) return std::nullopt;
        return (value * f_from + off_from - off_to) / f_to;
    }

    /** Same factors as written, in any order (m*m differs from m^2). */
    friend bool operator==(const unit &a, const unit &b) noexcept {
        return wxl_unit_equal(a.raw_, b.raw_);
    }
    friend bool operator!=(const unit &a, const unit &b) noexcept { return !(a == b); }

  private:
    wxl_unit raw_;
};

// ---- big numbers -------------------------------------------------------------------------

/** An owned big integer. */
class big_int {
  public:
    /** Zero; valid() is false only when memory was short. */
    big_int() : p_(wxl_int_alloc()) {}
    /** Parses text in a base (2 to 62, 64, 85); nothing for bad text or short memory. */
    static std::optional<big_int> parse(std::string_view text, uint32_t base = 10) {
        big_int v;
        detail::c_text t(text);
        if (!v.valid() || !wxl_int_from_str(v.get(), t.c_str(), base)) return std::nullopt;
        return v;
    }
    /** A copy; invalid when memory is short. */
    big_int copy() const {
        big_int v;
        if (v.valid() && valid() && !wxl_int_copy(v.get(), get())) v.p_.reset();
        return v;
    }
    /** True when an object is held. */
    bool valid() const noexcept { return p_ != nullptr; }
    /** The C object. */
    wxl_int *get() const noexcept { return p_.get(); }
    /** The value as text in a base; empty on failure. */
    std::string to_string(uint32_t base = 10) const {
        if (!valid()) return {};
        std::string out(wxl_int_str_bufsize(wxl_int_bitlen(get()), base), '\0');
        int32_t n = wxl_int_to_str(get(), out.data(), out.size(), base);
        out.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return out;
    }
    /** The value when it fits 64 bits. */
    std::optional<int64_t> to_i64() const noexcept {
        int64_t v = 0;
        if (!valid() || !wxl_int_to_int64(get(), &v)) return std::nullopt;
        return v;
    }
    /** Compares two values: negative, zero or positive. */
    friend int compare(const big_int &a, const big_int &b) noexcept {
        return wxl_int_cmp(a.get(), b.get());
    }

  private:
    detail::owner<wxl_int, wxl_int_free> p_;
};

/** An owned big float of a fixed precision. */
class big_float {
  public:
    /** +0 at a precision in bits; valid() is false for a bad precision or short memory. */
    explicit big_float(uint32_t precision = 53) : p_(wxl_float_alloc(precision)) {}
    /** Parses decimal (base 10) or hexadecimal (16) text, correctly rounded. */
    static std::optional<big_float> parse(std::string_view text, uint32_t precision = 53,
                                          int32_t base = 10) {
        big_float v(precision);
        detail::c_text t(text);
        if (!v.valid() || !wxl_float_from_str(v.get(), t.c_str(), base)) return std::nullopt;
        return v;
    }
    /** True when an object is held. */
    bool valid() const noexcept { return p_ != nullptr; }
    /** The C object. */
    wxl_float *get() const noexcept { return p_.get(); }
    /** Shortest text that reads back (base 10) or exact hexadecimal (16); empty on failure. */
    std::string to_string(int32_t base = 10) const {
        if (!valid()) return {};
        std::string out(wxl_float_str_bufsize(get()->precision, static_cast<uint32_t>(base)), '\0');
        int32_t n = wxl_float_to_str(get(), out.data(), out.size(), base);
        out.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return out;
    }
    /** The nearest double. */
    std::optional<double> to_double() const noexcept {
        double d = 0;
        if (!valid() || !wxl_float_to_double(get(), &d)) return std::nullopt;
        return d;
    }

  private:
    detail::owner<wxl_float, wxl_float_free> p_;
};

// ---- documents ---------------------------------------------------------------------------

/** A node of a document tree; a view, valid while its document lives. */
class node {
  public:
    /** No node. */
    constexpr node() noexcept = default;
    /** Wraps a C node. */
    constexpr explicit node(const wxl_dom_node *p) noexcept : p_(p) {}
    /** True when the node exists. */
    constexpr explicit operator bool() const noexcept { return p_ != nullptr; }
    /** The C node. */
    const wxl_dom_node *get() const noexcept { return p_; }
    /** The kind (WXL_DOM_*). */
    wxl_dom_kind kind() const noexcept { return wxl_dom_node_type(p_); }
    /** True for a null value. */
    bool is_null() const noexcept { return wxl_dom_is_null(p_); }

    /** The value as T: bool, a fixed-width integer, double, std::string_view (strings, bare
        words and references) or wxl::unit (the value's unit); nothing when it does not fit. */
    template <class T> std::optional<T> as() const noexcept {
        T out{};
        if constexpr (std::is_same_v<T, bool>) {
            if (!wxl_dom_get_bool(p_, &out)) return std::nullopt;
        } else if constexpr (std::is_same_v<T, double>) {
            if (!wxl_dom_get_float(p_, &out)) return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::string_view>) {
            const char *s = nullptr;
            uint32_t n    = 0;
            bool ok       = wxl_dom_get_string(p_, &s, &n) || wxl_dom_get_symbol(p_, &s, &n) ||
                      wxl_dom_get_reference(p_, &s, &n);
            if (!ok) return std::nullopt;
            out = std::string_view(s, n);
        } else if constexpr (std::is_same_v<T, unit>) {
            wxl_unit u{};
            if (!wxl_dom_get_unit(&u, p_)) return std::nullopt;
            out = unit(u);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 8) {
            int64_t v;
            if (!wxl_dom_get_i64(p_, &v)) return std::nullopt;
            out = static_cast<T>(v);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 4) {
            int32_t v;
            if (!wxl_dom_get_i32(p_, &v)) return std::nullopt;
            out = static_cast<T>(v);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 2) {
            if (!wxl_dom_get_i16(p_, &out)) return std::nullopt;
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 1) {
            if (!wxl_dom_get_i8(p_, &out)) return std::nullopt;
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
            uint64_t v;
            if (!wxl_dom_get_u64(p_, &v)) return std::nullopt;
            out = static_cast<T>(v);
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) {
            uint32_t v;
            if (!wxl_dom_get_u32(p_, &v)) return std::nullopt;
            out = static_cast<T>(v);
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 2) {
            if (!wxl_dom_get_u16(p_, &out)) return std::nullopt;
        } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
            if (!wxl_dom_get_u8(p_, &out)) return std::nullopt;
        } else {
            static_assert(!sizeof(T), "unsupported value type");
        }
        return out;
    }

    /** A numeric value converted to another unit; nothing for incompatible units. */
    std::optional<double> in(const unit &to) const noexcept {
        auto value = as<double>();
        auto from  = as<unit>();
        if (!value || !from) return std::nullopt;
        return from->convert(*value, to);
    }

    /** A struct member by key. */
    node operator[](const char *key) const noexcept { return node(wxl_dom_struct_get(p_, key)); }
    /** An array element, counting through the rows. */
    node operator[](uint32_t index) const noexcept { return node(wxl_dom_array_at(p_, index)); }
    /** Members of a struct or elements of an array. */
    uint32_t size() const noexcept {
        return kind() == WXL_DOM_STRUCT ? wxl_dom_struct_count(p_) : wxl_dom_array_count(p_);
    }

  private:
    const wxl_dom_node *p_ = nullptr;
};

/** An owned document tree. */
class document {
  public:
    /** An empty document (valid() false). */
    document() noexcept = default;
    /** Parses a whole document; check valid() and error(). */
    static document parse(std::string_view text) noexcept {
        document d;
        if (text.size() <= 0xFFFFFFFFu)
            d.p_.reset(wxl_dom_parse(text.data(), static_cast<uint32_t>(text.size())));
        return d;
    }
    /** True when a tree is held (also after a failed parse; see error()). */
    bool valid() const noexcept { return p_ != nullptr; }
    /** True when a tree is held and its parse succeeded. */
    explicit operator bool() const noexcept { return valid() && !error().code; }
    /** The status of the parse ("invalid_argument" when no tree could be made). */
    status error() const noexcept {
        return status{valid() ? wxl_dom_doc_get_parse_error(p_.get())
                              : wxl_status{WXL_STATUS_INVALID_ARGUMENT}};
    }
    /** The C document. */
    wxl_dom_doc *get() const noexcept { return p_.get(); }
    /** The node at a path such as ".config.ports[2]"; empty when there is none. */
    node lookup(std::string_view path) const {
        detail::c_text t(path);
        return node(wxl_dom_lookup(p_.get(), t.c_str()));
    }
    /** The value at a path as T (see node::as). */
    template <class T> std::optional<T> get(std::string_view path) const {
        return lookup(path).template as<T>();
    }
    /** Top-level entries. */
    uint32_t size() const noexcept { return wxl_dom_doc_count(p_.get()); }

  private:
    detail::owner<wxl_dom_doc, wxl_dom_doc_destroy> p_;
};

// ---- reader ------------------------------------------------------------------------------

/** One event as the reader delivers it; valid during the callback only. */
struct event {
    wxlr_event_kind kind;
    const wxlr_event &raw;
    /** The token text. */
    std::string_view text() const noexcept { return std::string_view(raw.text, raw.text_length); }
    /** The unit in force. */
    unit value_unit() const noexcept { return unit(raw.unit); }
};

/** Where and why a read failed. */
struct read_error {
    status what;
    uint64_t line   = 0;
    uint64_t column = 0;
};

/** An owned streaming reader that hands events to a callable. */
class reader {
  public:
    /** A reader; valid() is false when memory was short. */
    reader() : p_(wxlr_reader_create()) {}
    /** True when a reader is held. */
    bool valid() const noexcept { return p_ != nullptr; }

    /** Reads a document from memory; on_event(const wxl::event &) returns false to stop.
        Returns true when the document was read to its end. */
    template <class F> bool read(std::string_view text, F &&on_event) {
        using fn = std::remove_reference_t<F>;
        wxlr_read_options options{};
        options.user_data = const_cast<void *>(static_cast<const void *>(std::addressof(on_event)));
        options.on_event  = [](void *user, wxlr_event_kind kind, const wxlr_event *e) -> bool {
            return (*static_cast<fn *>(user))(event{kind, *e});
        };
        return valid() &&
               wxlr_open_read_mem(p_.get(), text.data(), text.size(), nullptr, 0, &options) &&
               wxlr_read(p_.get());
    }
    /** Reads a document without looking at its events: a syntax and typing check. */
    bool read(std::string_view text) {
        return read(text, [](const event &) { return true; });
    }
    /** The failure of the last read. */
    read_error error() const noexcept {
        return read_error{status{wxlr_reader_get_error(p_.get())},
                          wxlr_reader_get_error_line(p_.get()),
                          wxlr_reader_get_error_column(p_.get())};
    }
    /** The C reader. */
    wxlr_reader *get() const noexcept { return p_.get(); }

  private:
    detail::owner<wxlr_reader, wxlr_reader_destroy> p_;
};

// ---- writer ------------------------------------------------------------------------------

/** An owned writer that builds a document in a string. Every member function returns false
    once an error is recorded; error() tells which. */
class writer {
  public:
    /** A writer, pretty (one member per line) or compact. */
    explicit writer(bool pretty = true) : p_(wxlr_writer_create()) {
        wxlr_sink sink = detail::string_sink(text_);
        open_          = p_ && wxlr_open_write_sink(p_.get(), &sink, pretty, nullptr);
    }
    writer(const writer &)            = delete;
    writer &operator=(const writer &) = delete;

    /** The header line with a version. */
    bool version(uint16_t major = 1, uint16_t minor = 1) noexcept {
        return open_ && wxlr_write_version(p_.get(), major, minor);
    }
    /** .key = "value"; (the text is escaped as needed). */
    bool string(std::string_view key, std::string_view value) {
        detail::c_text k(key), v(value);
        return open_ && wxlr_write_string(p_.get(), k.c_str(), v.c_str());
    }
    /** .key = true; or false. */
    bool boolean(std::string_view key, bool value) {
        detail::c_text k(key);
        return open_ && wxlr_write_bool(p_.get(), k.c_str(), value);
    }
    /** .key = ; (a null value). */
    bool null(std::string_view key) {
        detail::c_text k(key);
        return open_ && wxlr_write_null(p_.get(), k.c_str());
    }
    /** <uint:bits[,unit]> value; bits 0 means 64. */
    bool uint(std::string_view key, uint64_t value, uint32_t bits = 0, const unit &u = unit()) {
        detail::c_text k(key);
        return open_ && wxlr_write_uint_unit(p_.get(), k.c_str(), bits, value, u.raw());
    }
    /** <sint:bits[,unit]> value. */
    bool sint(std::string_view key, int64_t value, uint32_t bits = 0, const unit &u = unit()) {
        detail::c_text k(key);
        return open_ && wxlr_write_sint_unit(p_.get(), k.c_str(), bits, value, u.raw());
    }
    /** <float:bits[,unit]> value; bits 0, 16, 32, 64, 128 or 256. */
    bool real(std::string_view key, double value, const unit &u = unit(), uint32_t bits = 0) {
        detail::c_text k(key);
        return open_ && wxlr_write_float_unit(p_.get(), k.c_str(), bits, value, u.raw());
    }
    /** A big integer with a width (0: none) in a base (0: 10). */
    bool big(std::string_view key, const big_int &value, uint32_t bits, uint32_t base = 0,
             const unit &u = unit()) {
        detail::c_text k(key);
        return open_ && value.valid() &&
               wxlr_write_wxli_unit(p_.get(), k.c_str(), value.get(), bits, base, u.raw());
    }
    /** Opens a struct member; close it with end_struct. */
    bool begin_struct(std::string_view key) {
        detail::c_text k(key);
        return open_ && wxlr_write_struct_start(p_.get(), k.c_str());
    }
    /** Closes the innermost struct. */
    bool end_struct() noexcept { return open_ && wxlr_write_struct_end(p_.get()); }
    /** Completes the document; text() then holds it. */
    bool finish() noexcept { return open_ && wxlr_write_finish(p_.get()); }
    /** The text written so far (complete after finish). */
    std::string_view text() const noexcept { return text_; }
    /** The first error. */
    status error() const noexcept {
        return status{open_ ? wxlr_writer_get_error(p_.get())
                            : wxl_status{WXL_STATUS_INVALID_ARGUMENT}};
    }
    /** The C writer. */
    wxlr_writer *get() const noexcept { return p_.get(); }

  private:
    std::string text_; // declared before p_: the sink points here
    detail::owner<wxlr_writer, wxlr_writer_destroy> p_;
    bool open_ = false;
};

} // namespace wxl

#endif /* WEXLAN_HPP */
