// Unsigned LEB128 varints: 7 bits per byte, least significant group first, bit 7 set on
// every byte but the last. A 64-bit value takes at most 10 bytes, and the 10th byte can
// only carry the top bit (0x00 or 0x01).
#pragma once

#include <cstdint>

namespace wxl::stream {

inline constexpr unsigned varint_max_bytes = 10;

constexpr unsigned varint_size(std::uint64_t value) noexcept {
    unsigned n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Writes the varint of value at out (room for varint_size(value) bytes); returns its size.
constexpr unsigned varint_put(std::uint8_t *out, std::uint64_t value) noexcept {
    unsigned n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<std::uint8_t>(value);
    return n;
}

// True when byte number index (from 0) may stand at that place of a varint: the 10th byte
// must be 0x00 or 0x01, and it ends the varint.
constexpr bool varint_byte_ok(unsigned index, std::uint8_t byte) noexcept {
    return index < varint_max_bytes - 1 || byte <= 0x01;
}

// Decodes count bytes already checked with varint_byte_ok, the last one without bit 7.
constexpr std::uint64_t varint_value(const std::uint8_t *bytes, unsigned count) noexcept {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) value |= std::uint64_t{bytes[i] & 0x7fu} << (7 * i);
    return value;
}

static_assert(varint_size(0) == 1 && varint_size(127) == 1 && varint_size(128) == 2);
static_assert(varint_size(UINT64_MAX) == varint_max_bytes);
static_assert(varint_size(std::uint64_t{1} << 63) == varint_max_bytes);
static_assert(varint_size((std::uint64_t{1} << 63) - 1) == 9);

} // namespace wxl::stream
