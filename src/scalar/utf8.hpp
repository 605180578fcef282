// UTF-8 well-formedness (Unicode, table 3-7 of well-formed byte sequences).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wxl::scalar {

// The fast check: whole words of ASCII at a time, then a shift-based DFA per byte.
bool validate_utf8(const unsigned char *data, std::size_t len) noexcept;

// The straightforward byte-by-byte decoder; defines the behaviour the fast path must match.
bool validate_utf8_reference(const unsigned char *data, std::size_t len) noexcept;

} // namespace wxl::scalar
