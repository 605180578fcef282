// The canonicalising observer: the renderer without checks, fed by a reader.
#pragma once

#include <cstdint>

#include "writer/render.hpp"

struct wxlr_canon_observer {
    wxl::writer::renderer out;
    std::uint16_t major; // header version asked for
    std::uint16_t minor;
    bool version_pending;
};

namespace wxl::writer {

wxlr_canon_observer *canon_create(const wxlr_sink &sink, bool pretty) noexcept;
void canon_destroy(wxlr_canon_observer *o) noexcept;
void canon_set_version(wxlr_canon_observer &o, std::uint16_t major, std::uint16_t minor) noexcept;
bool canon_on_event(wxlr_canon_observer &o, wxlr_event_kind kind, const wxlr_event &ev) noexcept;
bool canon_finish(wxlr_canon_observer &o) noexcept;

} // namespace wxl::writer
