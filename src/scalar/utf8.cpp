#include "scalar/utf8.hpp"

#include <array>
#include <cstring>

namespace wxl::scalar {

namespace {

// Shift-based DFA: each state is a multiple of 6 and row[byte] holds, in the 6 bits at
// each state's offset, the next state. One load, one shift and a mask per byte, with no
// branch on the byte's class.
enum : std::uint32_t {
    s_accept = 0 * 6, // between sequences
    s_reject = 1 * 6, // sticky failure
    s_tail1  = 2 * 6, // one continuation 80..BF left
    s_tail2  = 3 * 6, // two left
    s_tail3  = 4 * 6, // three left
    s_e0     = 5 * 6, // after E0: A0..BF, then one
    s_ed     = 6 * 6, // after ED: 80..9F, then one
    s_f0     = 7 * 6, // after F0: 90..BF, then two
    s_f4     = 8 * 6, // after F4: 80..8F, then two
};

constexpr std::uint32_t next_state(std::uint32_t state, unsigned b) {
    const bool cont = b >= 0x80 && b <= 0xBF;
    switch (state) {
    case s_accept:
        if (b <= 0x7F) return s_accept;
        if (b >= 0xC2 && b <= 0xDF) return s_tail1;
        if (b == 0xE0) return s_e0;
        if (b == 0xED) return s_ed;
        if (b >= 0xE1 && b <= 0xEF) return s_tail2;
        if (b == 0xF0) return s_f0;
        if (b >= 0xF1 && b <= 0xF3) return s_tail3;
        if (b == 0xF4) return s_f4;
        return s_reject;
    case s_tail1:
        return cont ? s_accept : s_reject;
    case s_tail2:
        return cont ? s_tail1 : s_reject;
    case s_tail3:
        return cont ? s_tail2 : s_reject;
    case s_e0:
        return (b >= 0xA0 && b <= 0xBF) ? s_tail1 : s_reject;
    case s_ed:
        return (b >= 0x80 && b <= 0x9F) ? s_tail1 : s_reject;
    case s_f0:
        return (b >= 0x90 && b <= 0xBF) ? s_tail2 : s_reject;
    case s_f4:
        return (b >= 0x80 && b <= 0x8F) ? s_tail2 : s_reject;
    default:
        return s_reject;
    }
}

constexpr std::array<std::uint64_t, 256> make_rows() {
    std::array<std::uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b)
        for (std::uint32_t s = 0; s <= s_f4; s += 6)
            rows[b] |= std::uint64_t{next_state(s, b)} << s;
    return rows;
}
constexpr auto dfa_rows = make_rows();
static_assert(((dfa_rows[0xE2] >> s_accept) & 63) == s_tail2);

constexpr std::uint64_t high_bits = 0x8080808080808080ull;

inline std::uint64_t load64(const unsigned char *p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

namespace {

// One run of the DFA over [pos, end). `state` keeps the whole row last loaded; its low six
// bits are the current state. The mask folds into the shift (x86 shifts use the count
// modulo 64), so the dependency chain is one shift per byte.
struct dfa_stream {
    const unsigned char *pos;
    const unsigned char *end;
    std::uint64_t state = s_accept;

    bool at_boundary() const noexcept { return (state & 63) == s_accept; }
    bool rejected() const noexcept { return (state & 63) == s_reject; }

    // Between sequences, skips ASCII 32 bytes at a time, then 8.
    void skip_ascii() noexcept {
        while (end - pos >= 32) {
            std::uint64_t any = load64(pos) | load64(pos + 8) | load64(pos + 16) | load64(pos + 24);
            if (any & high_bits) break;
            pos += 32;
        }
        while (end - pos >= 8 && (load64(pos) & high_bits) == 0) pos += 8;
    }

    void step(std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) state = dfa_rows[pos[i]] >> (state & 63);
        pos += n;
    }

    // Runs to the end; true when it ends between sequences.
    bool finish() noexcept {
        while (pos < end) {
            if (at_boundary()) skip_ascii();
            std::size_t n = end - pos > 16 ? 16 : static_cast<std::size_t>(end - pos);
            step(n);
            if (rejected()) return false;
        }
        return at_boundary();
    }
};

inline bool is_continuation(unsigned char b) noexcept {
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

bool validate_utf8(const unsigned char *data, std::size_t len) noexcept {
    if (len < 64) return dfa_stream{data, data + len}.finish();
    // Two halves run interleaved, so that two independent shift chains share the core. The
    // split falls on a byte that is no continuation byte: no well-formed sequence spans it,
    // and a sequence cut there fails the first half (it must end between sequences) just as
    // the whole text would fail at that byte. Four continuation bytes in a row before the
    // middle are ill-formed anyway.
    std::size_t split = len / 2;
    for (int back = 0; is_continuation(data[split]); ++back) {
        if (back == 3) return false;
        --split;
    }
    dfa_stream a{data, data + split}, b{data + split, data + len};
    while (a.pos < a.end && b.pos < b.end) {
        if (a.at_boundary()) a.skip_ascii();
        if (b.at_boundary()) b.skip_ascii();
        std::size_t n = 16;
        if (static_cast<std::size_t>(a.end - a.pos) < n)
            n = static_cast<std::size_t>(a.end - a.pos);
        if (static_cast<std::size_t>(b.end - b.pos) < n)
            n = static_cast<std::size_t>(b.end - b.pos);
        for (std::size_t i = 0; i < n; ++i) {
            a.state = dfa_rows[a.pos[i]] >> (a.state & 63);
            b.state = dfa_rows[b.pos[i]] >> (b.state & 63);
        }
        a.pos += n;
        b.pos += n;
        if (a.rejected() || b.rejected()) return false;
    }
    return a.finish() && b.finish();
}

bool validate_utf8_reference(const unsigned char *data, std::size_t len) noexcept {
    std::size_t i = 0;
    while (i < len) {
        const unsigned b = data[i];
        if (b <= 0x7F) {
            ++i;
            continue;
        }
        unsigned need, lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b == 0xE0) {
            need = 2, lo = 0xA0;
        } else if (b == 0xED) {
            need = 2, hi = 0x9F;
        } else if (b >= 0xE1 && b <= 0xEF) {
            need = 2;
        } else if (b == 0xF0) {
            need = 3, lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            need = 3;
        } else if (b == 0xF4) {
            need = 3, hi = 0x8F;
        } else {
            return false;
        }
        if (len - i - 1 < need) return false;
        if (data[i + 1] < lo || data[i + 1] > hi) return false;
        for (unsigned k = 2; k <= need; ++k)
            if (data[i + k] < 0x80 || data[i + k] > 0xBF) return false;
        i += need + 1;
    }
    return true;
}

} // namespace wxl::scalar
