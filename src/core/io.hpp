// The ready-made byte sources and sinks: POSIX descriptors and memory blocks.
#pragma once

#include "wexlan_core.h"

namespace wxl::core {

bool fd_source_read(wxlr_source *source, uint8_t *buffer, uint32_t capacity,
                    uint32_t *count) noexcept;
bool mem_source_read(wxlr_source *source, uint8_t *buffer, uint32_t capacity,
                     uint32_t *count) noexcept;
bool fd_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) noexcept;
bool mem_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) noexcept;
bool noop_flush(wxlr_sink *sink) noexcept;

} // namespace wxl::core
