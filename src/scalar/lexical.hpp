// Validators of keys, bare words, references and decimal numbers, and the escape table.
#pragma once

#include <array>
#include <cstdint>

namespace wxl::scalar {

// Byte classes of names: one bit each.
enum : std::uint8_t { class_letter = 1, class_lead = 2, class_tail = 4 };

constexpr std::array<std::uint8_t, 256> make_name_classes() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = class_letter | class_tail;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = class_letter | class_tail;
    t['_'] = class_letter | class_tail;
    for (int c = '0'; c <= '9'; ++c) t[c] = class_tail;
    t['+'] = t['-'] = class_tail;
    for (int c = 0x80; c <= 0xC1; ++c) t[c] = class_tail; // continuations and C0, C1
    for (int c = 0xC3; c <= 0xFF; ++c) t[c] = class_tail; // 0xC2 (U+0080..U+00BF) excluded
    for (int c = 0xC3; c <= 0xF4; ++c) t[c] |= class_lead;
    return t;
}
inline constexpr auto name_classes = make_name_classes();
static_assert(name_classes[0xC2] == 0 && (name_classes[0xC3] & class_lead));

// Escapes inside strings: the byte after a backslash and the byte it stands for.
constexpr std::array<std::uint8_t, 256> make_escape_table() {
    struct rule {
        char after;
        std::uint8_t replacement;
    };
    constexpr rule rules[] = {
        {'"',  0x22},
        {'\\', 0x5C},
        {'f',  0x0C},
        {'n',  0x0A},
        {'r',  0x0D},
        {'t',  0x09},
        {'v',  0x0B},
    };
    std::array<std::uint8_t, 256> t{};
    for (const auto &r : rules) t[static_cast<unsigned char>(r.after)] = r.replacement;
    return t;
}
inline constexpr auto escape_table = make_escape_table();
static_assert(escape_table['n'] == 0x0A && escape_table['u'] == 0);

bool validate_identifier(const char *text) noexcept;
bool validate_reference(const char *text) noexcept;
bool validate_decimal_number(const char *text) noexcept;

} // namespace wxl::scalar
