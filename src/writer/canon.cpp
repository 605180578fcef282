// The canonicalising observer writes a reader's events back out through the writer's
// renderer: the same layout, no checks, no error record; only the sink can refuse.
#include "writer/canon.hpp"

#include "core/alloc.hpp"

namespace wxl::writer {

wxlr_canon_observer *canon_create(const wxlr_sink &sink, bool pretty) noexcept {
    auto *o = core::mem_calloc_array<wxlr_canon_observer>(1);
    if (!o) return nullptr;
    reset(o->out, sink, pretty, 0);
    return o;
}

void canon_destroy(wxlr_canon_observer *o) noexcept {
    core::mem_free(o);
}

void canon_set_version(wxlr_canon_observer &o, std::uint16_t major, std::uint16_t minor) noexcept {
    if ((major == 0 && minor == 0) || o.out.header_written) return;
    o.major           = major;
    o.minor           = minor;
    o.version_pending = true;
}

bool canon_on_event(wxlr_canon_observer &o, wxlr_event_kind kind, const wxlr_event &ev) noexcept {
    if (o.version_pending && !o.out.header_written) {
        if (!write_header(o.out, o.major, o.minor)) return false;
        o.version_pending = false;
    }
    return render(o.out, kind, ev);
}

bool canon_finish(wxlr_canon_observer &o) noexcept {
    return end_member(o.out) && flush_buffer(o.out);
}

} // namespace wxl::writer
