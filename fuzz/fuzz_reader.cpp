// The streaming reader on any bytes, with options drawn from the input.
//
// Input: a flag byte (recover, check_version, small limits, file limit), the limits, a plan
// of piece sizes, then the document. Properties:
// - a read from memory, a read through a source that hands out pieces of the planned sizes,
//   and a memory read with the scalar kernel and every fast step turned off give the same
//   events, errors, status, position and recovery count (chunk invariance and fast path
//   equal to the reference path); the file limit alone may end a piecewise read elsewhere;
// - every event honours the limits: key, string, number, word and reference lengths, open
//   structs and arrays; a successful read starts with the document start and ends with the
//   document end, with every struct and array closed, and echoes the input unchanged;
// - a reader that has read cannot read again before it is opened again ("invalid_argument"
//   after a successful read, the first failure's status otherwise);
// - a version that wxlr_peek_version finds is the version the reader declares.
#include "fuzz_support.hpp"

#include "reader/scan_kernels.hpp"

namespace {

using wxl::fuzz::show;

struct limits {
    uint64_t identifier, string, number, symbol, reference, struct_depth, array_depth;
};

limits effective_limits(const wxlr_read_options &o) {
    auto pick = [](uint64_t v, uint64_t def) { return v != 0 ? v : def; };
    return {pick(o.max_identifier, WXLR_DEFAULT_MAX_IDENTIFIER),
            pick(o.max_string, WXLR_DEFAULT_MAX_STRING),
            pick(o.max_number, WXLR_DEFAULT_MAX_NUMBER),
            pick(o.max_symbol, WXLR_DEFAULT_MAX_SYMBOL),
            pick(o.max_reference, WXLR_DEFAULT_MAX_REFERENCE),
            pick(o.max_struct_depth, WXLR_DEFAULT_MAX_STRUCT_DEPTH),
            pick(o.max_array_depth, WXLR_DEFAULT_MAX_ARRAY_DEPTH)};
}

struct collector {
    limits lim{};
    std::string trace;
    uint64_t events      = 0;
    uint32_t first_kind  = 99;
    uint32_t last_kind   = 99;
    int64_t struct_depth = 0;
    int64_t array_depth  = 0;
    bool in_octets       = false;
    std::string violation; // the first event that broke a limit

    void note(const char *what, uint32_t kind, const wxlr_event &e) {
        if (violation.empty())
            violation = std::string(what) + ": " + wxl::fuzz::event_line(kind, e);
    }

    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        auto *c = static_cast<collector *>(user);
        if (!e || !e->text) {
            c->violation = "event without text";
            return true;
        }
        c->trace += wxl::fuzz::event_line(kind, *e);
        if (c->events++ == 0) c->first_kind = kind;
        c->last_kind       = kind;
        const uint64_t len = e->text_length;
        switch (kind) {
        case WXL_EVENT_KEY:
            if (len > c->lim.identifier) c->note("key too long", kind, *e);
            break;
        case WXL_EVENT_STRUCT_BEGIN:
            if (++c->struct_depth > static_cast<int64_t>(c->lim.struct_depth))
                c->note("struct depth", kind, *e);
            break;
        case WXL_EVENT_STRUCT_END:
            if (--c->struct_depth < 0) c->note("struct end without begin", kind, *e);
            break;
        case WXL_EVENT_ARRAY_BEGIN:
            if (++c->array_depth > static_cast<int64_t>(c->lim.array_depth))
                c->note("array depth", kind, *e);
            break;
        case WXL_EVENT_ARRAY_END:
            if (--c->array_depth < 0) c->note("array end without begin", kind, *e);
            break;
        case WXL_EVENT_OCTETS_BEGIN:
            c->in_octets = true;
            break;
        case WXL_EVENT_OCTETS_END:
            c->in_octets = false;
            break;
        case WXL_EVENT_VALUE:
            switch (e->code) {
            case WXL_VALUE_STRING:
            case WXL_VALUE_STRING_ALT:
                if (len > c->lim.string) c->note("string too long", kind, *e);
                break;
            case WXL_VALUE_NUMBER:
            case WXL_VALUE_NUMBER_ALT: {
                // inf, ninf and nan are bare words, under the word limit.
                const std::string_view t(e->text, e->text_length);
                const bool word = t == "inf" || t == "ninf" || t == "nan";
                if (len > (word ? c->lim.symbol : c->lim.number))
                    c->note("number too long", kind, *e);
                break;
            }
            case WXL_VALUE_PLAIN:
                if (len > c->lim.symbol) c->note("word too long", kind, *e);
                break;
            case WXL_VALUE_REFERENCE:
                if (len > c->lim.reference) c->note("reference too long", kind, *e);
                break;
            case WXL_VALUE_OCTETS:
                if (len == 0 || len > WXLR_OCTET_CHUNK_MAX || !c->in_octets)
                    c->note("octet chunk", kind, *e);
                break;
            default:
                break;
            }
            break;
        case WXL_EVENT_ANNOTATION_END:
            if (len > WXLR_MAX_ANNOTATION_TEXT) c->note("annotation too long", kind, *e);
            break;
        case WXL_EVENT_ANNOTATION_PARAM:
            if (e->code == WXL_PARAM_TEXT && len > WXLR_MAX_UNIT_TEXT)
                c->note("unit text too long", kind, *e);
            break;
        default:
            break;
        }
        return true;
    }

    static void on_error(void *user, wxl_status status, uint64_t line, uint64_t column,
                         uint32_t byte, uint64_t offset) {
        static_cast<collector *>(user)->trace +=
            wxl::fuzz::error_line(status, line, column, byte, offset);
    }
};

struct run {
    collector events;
    bool opened = false, ok = false, has_version = false;
    wxl_status status = 0;
    uint64_t line = 0, column = 0, offset = 0, recoveries = 0;
    uint32_t byte  = 0;
    uint16_t major = 0, minor = 0;
    std::string echo;

    // Everything but the echo, for comparing runs; the offset can be left out.
    std::string summary(bool with_offset = true) const {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "opened=%d ok=%d status=%s at %llu:%llu byte=0x%02X offset=%llu "
                      "recoveries=%llu version=%d %u.%u\n",
                      opened, ok, wxl_error_to_string(static_cast<int32_t>(status)),
                      static_cast<unsigned long long>(line),
                      static_cast<unsigned long long>(column), byte,
                      static_cast<unsigned long long>(with_offset ? offset : 0),
                      static_cast<unsigned long long>(recoveries), has_version, major, minor);
        return events.trace + buf;
    }
};

enum class how { memory, pieces, reference };

run read_once(std::string_view doc, const wxlr_read_options &base, how mode,
              std::string_view plan) {
    run r;
    r.events.lim          = effective_limits(base);
    wxlr_read_options opt = base;
    opt.user_data         = &r.events;
    opt.on_event          = collector::on_event;
    opt.on_error          = collector::on_error;
    wxlr_reader *rd       = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd != nullptr, "reader_create");
    if (mode == how::reference) {
        wxl::reader::testing::force_kernel("scalar");
        wxl::reader::testing::force_slow_path(true);
    }
    if (mode == how::pieces) {
        wxlr_source src = wxl::fuzz::piece_source(doc, plan);
        wxlr_sink echo  = wxl::fuzz::string_sink(&r.echo);
        r.opened        = wxlr_open_read_source(rd, &src, &echo, &opt);
    } else {
        r.echo.assign(doc.size(), '\0');
        r.opened =
            wxlr_open_read_mem(rd, doc.data(), doc.size(),
                               mode == how::memory ? r.echo.data() : nullptr, r.echo.size(), &opt);
    }
    if (mode == how::reference) {
        wxl::reader::testing::force_kernel(nullptr);
        wxl::reader::testing::force_slow_path(false);
    }
    WXL_FUZZ_CHECK(r.opened, "open");
    r.ok          = wxlr_read(rd);
    r.status      = wxlr_reader_get_error(rd);
    r.line        = wxlr_reader_get_error_line(rd);
    r.column      = wxlr_reader_get_error_column(rd);
    r.byte        = wxlr_reader_get_error_byte(rd);
    r.offset      = wxlr_reader_get_error_offset(rd);
    r.recoveries  = wxlr_reader_get_recovery_count(rd);
    r.has_version = wxlr_reader_get_declared_version(rd, &r.major, &r.minor);
    if (mode == how::memory) {
        // A stream is read once per open; the first status stays.
        WXL_FUZZ_CHECK(!wxlr_read(rd), show(doc));
        WXL_FUZZ_CHECK(wxlr_reader_get_error(rd) ==
                           (r.ok ? wxl_status{WXL_STATUS_INVALID_ARGUMENT} : r.status),
                       show(doc));
    }
    wxlr_reader_destroy(rd);
    return r;
}

void check_run(const run &r, std::string_view doc) {
    const std::string where = show(doc) + "\n" + r.summary();
    WXL_FUZZ_CHECK(r.events.violation.empty(), r.events.violation + where);
    WXL_FUZZ_CHECK(r.ok == (r.status == WXL_STATUS_NONE), where);
    WXL_FUZZ_CHECK(r.events.first_kind == WXL_EVENT_DOCUMENT_BEGIN, where);
    if (r.ok) {
        WXL_FUZZ_CHECK(r.events.last_kind == WXL_EVENT_DOCUMENT_END, where);
        WXL_FUZZ_CHECK(r.events.struct_depth == 0 && r.events.array_depth == 0, where);
        WXL_FUZZ_CHECK(r.line == 0 && r.column == 0 && r.offset == 0, where);
        WXL_FUZZ_CHECK(r.echo.size() >= doc.size() &&
                           std::string_view(r.echo).substr(0, doc.size()) == doc,
                       where);
    } else {
        WXL_FUZZ_CHECK(r.events.last_kind != WXL_EVENT_DOCUMENT_END, where);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint8_t flags   = in.u8();
    wxlr_read_options opt = {};
    opt.recover           = flags & 1;
    opt.check_version     = (flags >> 1) & 1;
    if (flags & 4) {
        opt.max_identifier   = in.u8();
        opt.max_string       = in.u8();
        opt.max_number       = in.u8();
        opt.max_symbol       = in.u8();
        opt.max_reference    = in.u8();
        opt.max_array_items  = in.u8();
        opt.max_text         = in.u16();
        opt.max_struct_depth = in.u8() % 16;
        opt.max_array_depth  = in.u8() % 16;
    }
    if (flags & 8) opt.max_file = in.u16();
    const std::string_view plan = in.take(in.u8() % 17);
    const std::string_view doc  = in.rest();

    const run whole = read_once(doc, opt, how::memory, plan);
    check_run(whole, doc);
    const run pieces = read_once(doc, opt, how::pieces, plan);
    check_run(pieces, doc);
    const run reference = read_once(doc, opt, how::reference, plan);
    WXL_FUZZ_CHECK(whole.summary() == reference.summary(), show(doc) + "\nfast:\n" +
                                                               whole.summary() + "reference:\n" +
                                                               reference.summary());

    if (opt.max_file != 0 && doc.size() > opt.max_file) {
        // The limit is checked per chunk read, so only the outcome is the same.
        WXL_FUZZ_CHECK(whole.status == WXL_STATUS_FILE_TOO_LONG, show(doc) + whole.summary());
        WXL_FUZZ_CHECK(!pieces.ok, show(doc) + pieces.summary());
    } else {
        // Stream-level failures report the bytes read so far, which depend on the pieces.
        const bool stream_offset = whole.status == WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC;
        WXL_FUZZ_CHECK(whole.summary(!stream_offset) == pieces.summary(!stream_offset),
                       show(doc) + "\nmemory:\n" + whole.summary() + "pieces:\n" +
                           pieces.summary());
    }

    uint16_t major = 0, minor = 0;
    if (wxlr_peek_version(doc.data(), doc.size(), &major, &minor) && !opt.check_version &&
        (whole.ok || whole.events.events > 1)) {
        WXL_FUZZ_CHECK(whole.has_version && whole.major == major && whole.minor == minor,
                       show(doc) + "\n" + whole.summary());
    }
    return 0;
}
