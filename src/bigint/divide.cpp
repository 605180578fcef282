// Truncating division of big integers. Divisors of one limb take a single pass; longer ones
// run Knuth's algorithm D on the values packed into 64-bit words.
#include "bigint/bigint.hpp"
#include "bigint/words.hpp"
#include "core/alloc.hpp"

namespace wxl::bigint {

namespace {

using wide::word;

// r = |a| with a's sign, from the first n limbs of a.
bool copy_limbs(wxl_int &r, const wxl_int &a, std::uint32_t n) noexcept {
    if (!reserve(r, n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) r.limbs[i] = a.limbs[i];
    r.count    = n;
    r.negative = a.negative;
    return true;
}

bool fail(wxl_int &q, wxl_int &r) noexcept {
    set_zero(q);
    set_zero(r);
    return false;
}

// |a| > |b|, b of one limb.
bool divide_by_limb(wxl_int &q, wxl_int &r, const wxl_int &a, std::uint32_t na,
                    std::uint32_t d) noexcept {
    if (!copy_limbs(q, a, na)) return fail(q, r);
    const std::uint32_t rem = div_u32(q, d);
    if (rem != 0) {
        if (!reserve(r, 1)) return fail(q, r);
        r.limbs[0] = rem;
        r.count    = 1;
        r.negative = a.negative;
    }
    return true;
}

// |a| > |b|, b of two limbs or more.
bool divide_long(wxl_int &q, wxl_int &r, const wxl_int &a, std::uint32_t na, const wxl_int &b,
                 std::uint32_t nb) noexcept {
    const std::uint32_t m = na - nb + 1; // limbs the quotient may need
    if (!reserve(q, m) || !reserve(r, nb)) return fail(q, r);

    const std::size_t wa = (na + 1) / 2, wb = (nb + 1) / 2, wq = wa - wb + 1;
    // One block for the work arrays: dividend (one word more), divisor, quotient.
    core::owned<word> work(core::mem_alloc_array<word>((wa + 1) + wb + wq));
    if (!work) return fail(q, r);
    word *u = work.get(), *v = u + wa + 1, *qw = v + wb;
    wide::pack(u, a.limbs, na);
    wide::pack(v, b.limbs, nb);
    u[wa] = 0;

    if (wb == 1) { // the divisor fits one word
        const word rem = wide::divrem_1(qw, u, wa, v[0]);
        u[0]           = rem;
    } else {
        // Normalise so that the divisor's top bit is set; the remainder comes out shifted.
        const auto s = static_cast<unsigned>(__builtin_clzll(v[wb - 1]));
        if (s != 0) {
            wide::lshift(v, v, wb, s);
            u[wa] = wide::lshift(u, u, wa, s);
        }
        wide::divrem_norm(qw, u, wa, v, wb);
        if (s != 0) wide::rshift(u, u, wb, s);
    }

    wide::unpack(q.limbs, qw, m);
    q.count    = m;
    q.negative = a.negative != b.negative;
    norm(q);
    wide::unpack(r.limbs, u, nb);
    r.count = nb;
    norm(r);
    r.negative = a.negative && r.count > 0;
    return true;
}

} // namespace

bool divrem(wxl_int &q, wxl_int &r, const wxl_int &a, const wxl_int &b) noexcept {
    set_zero(q);
    set_zero(r);
    if (a.count > max_limbs || b.count > max_limbs) return false;
    const std::uint32_t nb = effective_count(b);
    if (nb == 0) return false; // division by zero
    const std::uint32_t na = effective_count(a);
    if (na == 0) return true;

    int order = na < nb ? -1 : na > nb ? 1 : 0;
    for (std::uint32_t i = na; order == 0 && i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) order = a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    if (order < 0) return copy_limbs(r, a, na) || fail(q, r); // |a| < |b|: q = 0, r = a
    if (order == 0) {                                         // |a| = |b|: q = +-1, r = 0
        if (!reserve(q, 1)) return false;
        q.limbs[0] = 1;
        q.count    = 1;
        q.negative = a.negative != b.negative;
        return true;
    }
    if (nb == 1) {
        if (!divide_by_limb(q, r, a, na, b.limbs[0])) return false;
        q.negative = a.negative != b.negative;
        return true;
    }
    return divide_long(q, r, a, na, b, nb);
}

} // namespace wxl::bigint
