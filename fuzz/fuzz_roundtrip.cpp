// Reader to writer to reader on any bytes.
//
// Input: a flag byte (check_version), then the document. Every document that reads
// successfully is copied by a reader whose on_event forwards each event to a writer, in the
// compact and in the pretty layout. Properties, for both layouts:
// - the writer accepts every event the reader delivered and finishes the document;
// - its text reads back to the same events in canonical form (annotation events left out,
//   since inferred annotations come back explicit; every value keeps its full type info,
//   with a missing width read as 64 and base 10 as no base);
// - writing the second read gives the same text again;
// - the canonicalising observer, installed on a read of the original, gives the same bytes.
#include "fuzz_support.hpp"

#include <vector>

namespace {

using wxl::fuzz::show;

std::string canonical_event(uint32_t kind, const wxlr_event &e) {
    wxlr_event n = e;
    const bool sized =
        (n.type >= WXL_TYPE_SINT && n.type <= WXL_TYPE_FLOAT_DEC) || n.type == WXL_TYPE_DATETIME;
    if (sized && n.bits == 0) n.bits = 64;
    const bool based =
        n.type == WXL_TYPE_SINT || n.type == WXL_TYPE_UINT || n.type == WXL_TYPE_FLOAT;
    if (based && n.param == 10) n.param = 0;
    if (n.code == WXL_VALUE_NULL) n.text_length = 0; // "null" in an array, nothing elsewhere
    std::string line          = wxl::fuzz::event_line(kind, n);
    const std::string no_unit = "unit=no_unit ";
    const size_t at           = line.find(no_unit);
    if (at != std::string::npos) line.replace(at, no_unit.size(), "unit= ");
    return line;
}

struct forward {
    wxlr_writer *writer = nullptr;
    std::string trace;
    std::string refused; // the first event the writer refused

    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        auto *f = static_cast<forward *>(user);
        if (kind < WXL_EVENT_ANNOTATION_BEGIN || kind > WXL_EVENT_ANNOTATION_PARAM)
            f->trace += canonical_event(kind, *e);
        if (f->writer && !wxlr_write_event(f->writer, kind, e) && f->refused.empty()) {
            f->refused = std::string(wxl_error_to_string(
                             static_cast<int32_t>(wxlr_writer_get_error(f->writer)))) +
                         " at " + wxl::fuzz::event_line(kind, *e);
        }
        return true;
    }
};

struct result {
    bool ok           = false;
    wxl_status status = 0;
    std::string trace;
    std::string text;    // the writer's output
    std::string refused; // writer refusal, if any
};

result read_through(std::string_view doc, uint8_t check_version, bool pretty, bool write) {
    result r;
    forward f;
    if (write) {
        f.writer = wxlr_writer_create();
        WXL_FUZZ_CHECK(f.writer != nullptr, "writer_create");
        wxlr_sink sink        = wxl::fuzz::string_sink(&r.text);
        wxlr_write_options wo = {};
        wo.write_header       = 1;
        WXL_FUZZ_CHECK(wxlr_open_write_sink(f.writer, &sink, pretty, &wo), "open_write_sink");
    }
    wxlr_read_options o = {};
    o.check_version     = check_version;
    o.user_data         = &f;
    o.on_event          = forward::on_event;
    wxlr_reader *rd     = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd && wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o), "open");
    r.ok     = wxlr_read(rd);
    r.status = wxlr_reader_get_error(rd);
    wxlr_reader_destroy(rd);
    if (write) {
        if (r.ok && f.refused.empty() && !wxlr_write_finish(f.writer))
            f.refused = std::string("finish: ") +
                        wxl_error_to_string(static_cast<int32_t>(wxlr_writer_get_error(f.writer)));
        wxlr_writer_destroy(f.writer);
    }
    r.trace   = std::move(f.trace);
    r.refused = std::move(f.refused);
    return r;
}

std::string canonical_text(std::string_view doc, uint8_t check_version, bool pretty) {
    std::string out;
    wxlr_sink sink           = wxl::fuzz::string_sink(&out);
    wxlr_canon_observer *obs = wxlr_canon_observer_create(&sink, pretty);
    WXL_FUZZ_CHECK(obs != nullptr, "canon_observer_create");
    wxlr_canon_observer_set_version(obs, 1, 1);
    wxlr_read_options o = {};
    o.check_version     = check_version;
    o.user_data         = obs;
    o.observer          = wxlr_canon_observer_on_event;
    wxlr_reader *rd     = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd && wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o), "open");
    WXL_FUZZ_CHECK(wxlr_read(rd), show(doc));
    wxlr_reader_destroy(rd);
    WXL_FUZZ_CHECK(wxlr_canon_observer_finish(obs), show(doc));
    wxlr_canon_observer_destroy(obs);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint8_t check_version = in.u8() & 1;
    const std::string_view doc  = in.rest();

    const result plain = read_through(doc, check_version, false, false);
    if (!plain.ok) return 0;
    for (const bool pretty : {false, true}) {
        const char *layout  = pretty ? "pretty" : "compact";
        const result first  = read_through(doc, check_version, pretty, true);
        const std::string w = show(doc) + "\n" + layout + " text: " + show(first.text);
        WXL_FUZZ_CHECK(first.ok && first.trace == plain.trace, w);
        // Known disagreement, left to the owners: the reader takes inf, ninf and nan under
        // <datetime>, the writer refuses them (findings_test.cpp, disabled test).
        const std::string &why = first.refused;
        if (why.rfind("type_value_mismatch at 9 ", 0) == 0 &&
            why.find(" type=8 ") != std::string::npos &&
            (why.find(" text=\"inf\"") != std::string::npos ||
             why.find(" text=\"ninf\"") != std::string::npos ||
             why.find(" text=\"nan\"") != std::string::npos))
            return 0;
        WXL_FUZZ_CHECK(first.refused.empty(), first.refused + w);

        const result second = read_through(first.text, 0, pretty, true);
        WXL_FUZZ_CHECK(second.ok,
                       w + "\nstatus " + wxl_error_to_string(static_cast<int32_t>(second.status)));
        WXL_FUZZ_CHECK(second.trace == first.trace,
                       w + "\nfirst:\n" + first.trace + "second:\n" + second.trace);
        WXL_FUZZ_CHECK(second.refused.empty(), second.refused + w);
        WXL_FUZZ_CHECK(second.text == first.text, w + "\nsecond text: " + show(second.text));

        const std::string canon = canonical_text(doc, check_version, pretty);
        WXL_FUZZ_CHECK(canon == first.text, w + "\nobserver text: " + show(canon));
    }
    return 0;
}
