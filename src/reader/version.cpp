// Version lines: "#!wexlan 1.1" as the first header comment, and the peek at a buffer.
#include "reader/reader.hpp"

namespace wxl::reader {

namespace {

constexpr bool is_space_or_tab(std::uint8_t b) noexcept {
    return b == ' ' || b == '\t';
}

// Reads a decimal number of at most 65535 without leading zeros at text[i]; advances i.
bool read_version_number(const std::uint8_t *text, std::size_t len, std::size_t &i,
                         std::uint16_t &out) noexcept {
    const std::size_t start = i;
    std::uint32_t value     = 0;
    while (i < len && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > 65535) return false;
        ++i;
    }
    if (i == start) return false;
    if (text[start] == '0' && i - start > 1) return false; // leading zero
    out = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

version_line parse_version_line(const std::uint8_t *text, std::size_t len, bool overflow,
                                std::uint16_t &major, std::uint16_t &minor) noexcept {
    static constexpr char word[]   = "!wexlan";
    constexpr std::size_t word_len = sizeof word - 1;
    if (len <= word_len || std::memcmp(text, word, word_len) != 0 ||
        !is_space_or_tab(text[word_len]))
        return version_line::not_declaration;
    // Longer than the captured part: whatever follows cannot be checked.
    if (overflow) return version_line::malformed;
    std::size_t i = word_len;
    while (i < len && is_space_or_tab(text[i])) ++i;
    std::uint16_t maj = 0, min = 0;
    if (!read_version_number(text, len, i, maj)) return version_line::malformed;
    if (i == len || text[i] != '.') return version_line::malformed;
    ++i;
    if (!read_version_number(text, len, i, min)) return version_line::malformed;
    while (i < len && is_space_or_tab(text[i])) ++i;
    if (i != len) return version_line::malformed;
    major = maj;
    minor = min;
    return version_line::ok;
}

bool peek_version(const std::uint8_t *data, std::uint64_t len, std::uint16_t &major,
                  std::uint16_t &minor) noexcept {
    std::uint64_t i = 0;
    if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
    while (i < len && (data[i] == '\t' || data[i] == '\n' || data[i] == '\r' || data[i] == ' '))
        ++i;
    if (i >= len || data[i] != '#') return false;
    const std::uint64_t start = ++i;
    while (i < len && data[i] != '\n' && data[i] != '\r') ++i;
    // The reader captures 32 bytes of the comment; the peek judges the same bytes.
    constexpr std::uint64_t captured = 32;
    const std::uint64_t n            = i - start;
    std::uint16_t maj = 0, min = 0;
    if (parse_version_line(data + start, n > captured ? captured : n, n > captured, maj, min) !=
        version_line::ok)
        return false;
    major = maj;
    minor = min;
    return true;
}

} // namespace wxl::reader
