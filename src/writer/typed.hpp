// Typed writers: one member from a native value.
#pragma once

#include <cstdint>

#include "writer/writer.hpp"

namespace wxl::writer {

// All functions here are noexcept, so each one reports failure only through its bool result.
bool write_type_annotation(wxlr_writer &w, const wxl_type_annotation &ann,
                           const wxl_unit &unit) noexcept;
bool write_text_member(wxlr_writer &w, const char *key, std::uint32_t code,
                       const char *text) noexcept;
bool write_null(wxlr_writer &w, const char *key) noexcept;
bool write_bool(wxlr_writer &w, const char *key, bool value) noexcept;
// The integer writers take the annotation width in bits separately from the 64-bit native value.
bool write_uint(wxlr_writer &w, const char *key, std::uint32_t bits, std::uint64_t value,
                const wxl_unit &unit) noexcept;
bool write_sint(wxlr_writer &w, const char *key, std::uint32_t bits, std::int64_t value,
                const wxl_unit &unit) noexcept;
// kind: WXL_TYPE_FLOAT, WXL_TYPE_FLOAT_FIX or WXL_TYPE_FLOAT_DEC
bool write_double(wxlr_writer &w, const char *key, std::uint32_t kind, std::uint32_t bits,
                  std::int32_t fraction_bits, double value, const wxl_unit &unit) noexcept;
// The date-time writer takes an epoch name together with a signed count of seconds.
bool write_datetime(wxlr_writer &w, const char *key, std::uint32_t bits, const char *epoch,
                    std::int64_t seconds) noexcept;
// The big-number writers take their value by pointer, plus a width and a base.
bool write_wxlf(wxlr_writer &w, const char *key, const wxl_float *value, std::uint32_t bits,
                std::uint32_t base, const wxl_unit &unit) noexcept;
bool write_wxli(wxlr_writer &w, const char *key, const wxl_int *value, std::uint32_t bits,
                std::uint32_t base, const wxl_unit &unit) noexcept;
// write_struct_start takes the member key for the struct, while its matching write_struct_end
// takes no key.
bool write_struct_start(wxlr_writer &w, const char *key) noexcept;
bool write_struct_end(wxlr_writer &w) noexcept;

} // namespace wxl::writer
