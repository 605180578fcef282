/*
 * Implements the integer records and magnitude arithmetic on wxl_int values, which hold 32-bit
 * limbs least significant first, with a count, a capacity, an ownership flag and a sign flag.
 * reserve is the only place storage grows, and a record that does not own its limbs never grows.
 * An operation that can fail either checks all growth before touching a limb or undoes its own
 * partial work: undo_mul, the division loop in mul_pow10 and the subtract-back in add_inplace
 * restore the old value. Most operations finish with norm, so count ends at the highest non-zero
 * limb. mul packs pairs of limbs into 64-bit words for the wide kernels and unpacks the product.
 */
#include "bigint/bigint.hpp"

#include <cstring>
#include <iterator>

#include "bigint/words.hpp"
#include "core/alloc.hpp"

namespace wxl::bigint {

namespace {

// 10^9 is the largest power of ten that fits 32 bits, so mul_pow10 takes steps of nine digits.
constexpr std::uint32_t pow10_u32[10] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};

// Divides the n limbs of p, with `high` as one more limb on top, by x in place; used to undo
// a multiplication whose carry could not be stored (the division is exact).
void undo_mul(std::uint32_t *p, std::uint32_t n, std::uint32_t high, std::uint32_t x) noexcept {
    // After p was multiplied by x, high:p equals the old value times x, so this top-down long
    // division by x leaves no remainder and gives back the old limbs, which fit the n limbs.
    std::uint64_t rem = high;
    for (std::uint32_t i = n; i-- > 0;) {
        const std::uint64_t cur = (rem << 32) | p[i];
        p[i]                    = static_cast<std::uint32_t>(cur / x);
        rem                     = cur % x;
    }
}

} // namespace

// ---- records ------------------------------------------------------------------------------

std::uint32_t effective_count(const wxl_int &v) noexcept {
    std::uint32_t n = v.count;
    while (n > 0 && v.limbs[n - 1] == 0) --n;
    return n;
}

bool reserve(wxl_int &v, std::uint32_t n) noexcept {
    if (n > max_limbs) return false;
    if (v.capacity >= n) return true;
    // Limbs the record does not own cannot be reallocated, so a too-small caller buffer fails
    // here.
    if (!v.owns_limbs) return false;
    std::uint32_t cap = v.capacity == 0 ? 8 : v.capacity * 2; // capacity < n <= 1024 here
    if (cap < n) cap = n;
    if (cap > max_limbs) cap = max_limbs;
    auto *p = static_cast<std::uint32_t *>(
        core::mem_realloc(v.limbs, std::size_t{cap} * sizeof(std::uint32_t)));
    // On failure v still holds its old pointer and capacity, so v is unchanged.
    if (!p) return false;
    // Only the added room is zeroed; limbs below the old capacity keep their contents.
    std::memset(p + v.capacity, 0, std::size_t{cap - v.capacity} * sizeof(std::uint32_t));
    v.limbs    = p;
    v.capacity = cap;
    return true;
}

void set_zero(wxl_int &v) noexcept {
    v.count    = 0;
    v.negative = false;
}

std::uint32_t norm(wxl_int &v) noexcept {
    v.count = effective_count(v);
    return v.count;
}

bool copy(wxl_int &dst, const wxl_int &src) noexcept {
    if (&dst == &src) return true;
    if (src.count > max_limbs) return false;
    if (!reserve(dst, src.count)) return false;
    // memmove, not memcpy, because the two limb arrays may overlap.
    if (src.count > 0) std::memmove(dst.limbs, src.limbs, src.count * sizeof(std::uint32_t));
    dst.count    = src.count;
    dst.negative = src.negative;
    // Drops any high zero limbs copied from src.
    norm(dst);
    return true;
}

// ---- magnitude arithmetic -----------------------------------------------------------------

bool add_u32(wxl_int &v, std::uint32_t x) noexcept {
    if (x == 0) return true;
    const std::uint32_t n = v.count;
    if (n == 0) {
        if (!reserve(v, 1)) return false;
        v.limbs[0] = x;
        v.count    = 1;
        return true;
    }
    // The carry leaves the top only when limb 0 overflows and every limb above is all ones;
    // find that out before changing anything.
    std::uint32_t stop = 0; // limb that absorbs the carry
    // An unsigned sum smaller than x means limb 0 wrapped. Example: limbs {0xFFFFFFFF, 0xFFFFFFFF}
    // plus 1 makes stop reach 2 == n, so the result is {0, 0, 1} with count 3.
    if (static_cast<std::uint32_t>(v.limbs[0] + x) < x) {
        stop = 1;
        while (stop < n && v.limbs[stop] == 0xFFFFFFFFu) ++stop;
        if (stop == n && !reserve(v, n + 1)) return false;
    }
    v.limbs[0] += x;
    // Limbs passed over by the carry were all ones and become zero.
    for (std::uint32_t i = 1; i < stop && i < n; ++i) v.limbs[i] = 0;
    if (stop == n) {
        v.limbs[n] = 1;
        v.count    = n + 1;
    } else if (stop > 0) {
        ++v.limbs[stop];
    }
    norm(v);
    return true;
}

bool mul_u32(wxl_int &v, std::uint32_t x) noexcept {
    if (x == 0) {
        set_zero(v);
        return true;
    }
    const std::uint32_t n = v.count;
    std::uint64_t carry   = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
        const std::uint64_t p = std::uint64_t{v.limbs[i]} * x + carry;
        v.limbs[i]            = static_cast<std::uint32_t>(p);
        carry                 = p >> 32;
    }
    if (carry != 0) {
        if (!reserve(v, n + 1)) {
            // The limbs are already overwritten, so the division by x is what restores them.
            undo_mul(v.limbs, n, static_cast<std::uint32_t>(carry), x);
            return false;
        }
        v.limbs[n] = static_cast<std::uint32_t>(carry);
        v.count    = n + 1;
    }
    norm(v);
    return true;
}

bool mul_pow10(wxl_int &v, std::int32_t n) noexcept {
    if (n <= 0) return true;
    std::int32_t done = 0; // steps by 10^9 taken so far
    // done counts only the steps that succeeded; a failed mul_u32 leaves v unchanged, and the loop
    // stops.
    for (; n >= 9; n -= 9, ++done) {
        if (!mul_u32(v, pow10_u32[9])) break;
    }
    // n < 9 holds only when every step succeeded; after a break n is still at least 9 and the
    // restore runs. Example: n = 20 takes two steps of 10^9, then one of 10^2.
    if (n < 9 && (n == 0 || mul_u32(v, pow10_u32[n]))) return true;
    while (done-- > 0) div_u32(v, pow10_u32[9]); // exact: restores the value
    return false;
}

std::uint32_t div_u32(wxl_int &v, std::uint32_t d) noexcept {
    // A zero divisor returns the sentinel before any limb changes.
    if (d == 0) return 0xFFFFFFFFu;
    std::uint64_t rem = 0;
    // The remainder carried down stays below d, so cur / d fits one limb.
    for (std::uint32_t i = v.count; i-- > 0;) {
        const std::uint64_t cur = (rem << 32) | v.limbs[i];
        v.limbs[i]              = static_cast<std::uint32_t>(cur / d);
        rem                     = cur % d;
    }
    norm(v);
    return static_cast<std::uint32_t>(rem);
}

bool shl(wxl_int &v, std::int32_t n) noexcept {
    if (n <= 0) return true;
    const std::uint32_t count = effective_count(v);
    if (count == 0) return true;
    const auto k              = static_cast<std::uint32_t>(n) / 32;
    const auto s              = static_cast<std::uint32_t>(n) % 32;
    std::uint32_t *p          = v.limbs;
    // The top limb spills into a new limb when any of its s highest bits is set.
    const bool carries        = s != 0 && (p[count - 1] >> (32 - s)) != 0;
    const std::uint64_t total = std::uint64_t{count} + (carries ? 1 : 0) + k;
    if (total > max_limbs) return false;
    // Grow as the bit part and then the limb part need it, before any limb changes.
    if (carries && !reserve(v, count + 1)) return false;
    if (k > 0 && !reserve(v, static_cast<std::uint32_t>(total))) return false;
    p                    = v.limbs;
    const auto new_count = static_cast<std::uint32_t>(total);
    // Limb i of the result takes source limbs i - k and i - k - 1; going down from the top
    // reads only limbs not yet written.
    auto src = [&](std::int64_t j) -> std::uint32_t {
        return j >= 0 && j < static_cast<std::int64_t>(count) ? p[j] : 0;
    };
    for (std::uint32_t i = new_count; i-- > k;) {
        const std::int64_t j = std::int64_t{i} - k;
        // s == 0 is handled alone because a shift by 32 - s = 32 would be undefined on a 32-bit
        // value.
        p[i]                 = s == 0 ? src(j) : (src(j) << s) | (src(j - 1) >> (32 - s));
    }
    for (std::uint32_t i = 0; i < k; ++i) p[i] = 0;
    v.count = new_count;
    norm(v);
    return true;
}

void shr(wxl_int &v, std::int32_t n) noexcept {
    if (n <= 0 || v.count == 0) return;
    const std::uint32_t count = v.count;
    const auto k              = static_cast<std::uint32_t>(n) / 32;
    const auto s              = static_cast<std::uint32_t>(n) % 32;
    // Every limb is shifted out, so the result is zero.
    if (k >= count) {
        set_zero(v);
        return;
    }
    std::uint32_t *p         = v.limbs;
    const std::uint32_t kept = count - k;
    for (std::uint32_t i = 0; i < kept; ++i) {
        // Above the kept top the high part reads as zero instead of limbs beyond count.
        const std::uint32_t hi = i + 1 < kept ? p[i + k + 1] : 0;
        p[i]                   = s == 0 ? p[i + k] : (p[i + k] >> s) | (hi << (32 - s));
    }
    v.count = kept;
    norm(v);
}

std::uint32_t bitlen(const wxl_int &v) noexcept {
    const std::uint32_t n = effective_count(v);
    if (n == 0) return 0;
    // effective_count makes the top limb non-zero here, as __builtin_clz needs.
    return 32 * (n - 1) + 32 - static_cast<std::uint32_t>(__builtin_clz(v.limbs[n - 1]));
}

int getbit(const wxl_int &v, std::int32_t i) noexcept {
    // Bits at or above count read as zero, whatever the capacity holds.
    if (i < 0 || static_cast<std::uint32_t>(i) / 32 >= v.count) return 0;
    return static_cast<int>((v.limbs[i / 32] >> (i % 32)) & 1u);
}

bool setbit(wxl_int &v, std::int32_t i) noexcept {
    if (i < 0 || static_cast<std::uint32_t>(i) >= max_bits) return false;
    const auto idx = static_cast<std::uint32_t>(i) / 32;
    if (!reserve(v, idx + 1)) return false;
    // Limbs between the old count and the new top are cleared before the bit is set.
    if (idx >= v.count) {
        for (std::uint32_t j = v.count; j <= idx; ++j) v.limbs[j] = 0;
        v.count = idx + 1;
    }
    v.limbs[idx] |= 1u << (i % 32);
    norm(v);
    return true;
}

bool sub_inplace(wxl_int &a, const wxl_int &b) noexcept {
    const std::uint32_t na = a.count, nb = effective_count(b);
    const std::uint32_t n = na > nb ? na : nb;
    std::uint32_t borrow  = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        // a cannot grow past its capacity, so a longer b makes the subtraction fail with a
        // normalised, partly written a.
        if (j >= na && j >= a.capacity) { // a never grows
            norm(a);
            return false;
        }
        const std::uint64_t aj = j < na ? a.limbs[j] : 0;
        const std::uint64_t bj = j < nb ? b.limbs[j] : 0;
        // A borrow wraps d around 2^64 and sets bit 63. Example: aj = 0, bj = 1 gives 2^64 - 1, so
        // the borrow is 1.
        const std::uint64_t d  = aj - borrow - bj;
        a.limbs[j]             = static_cast<std::uint32_t>(d);
        borrow                 = static_cast<std::uint32_t>(d >> 63);
        // The count follows limbs written above the old count.
        if (j >= na) a.count = j + 1;
    }
    norm(a);
    return borrow == 0;
}

bool add_inplace(wxl_int &a, const wxl_int &b) noexcept {
    // a + a is a one-bit left shift; the loop below would read b while writing a.
    if (&a == &b) return shl(a, 1);
    const std::uint32_t na = effective_count(a), nb = effective_count(b);
    const std::uint32_t n = na > nb ? na : nb;
    if (!reserve(a, n)) return false;
    std::uint32_t *p = a.limbs;
    for (std::uint32_t j = na; j < n; ++j) p[j] = 0;
    std::uint64_t carry = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        // At most 2 * (2^32 - 1) + 1, so the sum fits 64 bits and the carry is 0 or 1.
        const std::uint64_t s = p[j] + carry + (j < nb ? b.limbs[j] : 0);
        p[j]                  = static_cast<std::uint32_t>(s);
        carry                 = s >> 32;
    }
    if (carry != 0) {
        // Subtracting b modulo 2^(32n) gives back the original low n limbs exactly; the count
        // returns to na.
        if (!reserve(a, n + 1)) { // undo: subtract b again, the wrap restores a
            std::uint64_t borrow = 0;
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint64_t d = std::uint64_t{p[j]} - borrow - (j < nb ? b.limbs[j] : 0);
                p[j]                  = static_cast<std::uint32_t>(d);
                borrow                = d >> 63;
            }
            a.count = na;
            return false;
        }
        a.limbs[n] = 1;
        a.count    = n + 1;
    } else {
        a.count = n;
    }
    norm(a);
    return true;
}

// ---- signed operations --------------------------------------------------------------------

int cmp_magnitude(const wxl_int &a, const wxl_int &b) noexcept {
    const std::uint32_t na = effective_count(a), nb = effective_count(b);
    // With both counts trimmed to a non-zero top limb, the longer magnitude is the larger.
    if (na != nb) return na < nb ? -1 : 1;
    for (std::uint32_t i = na; i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

int cmp(const wxl_int &a, const wxl_int &b) noexcept {
    // A zero counts as non-negative whatever its flag.
    const bool a_neg = a.negative && effective_count(a) > 0;
    const bool b_neg = b.negative && effective_count(b) > 0;
    if (a_neg != b_neg) return a_neg ? -1 : 1;
    const int c = cmp_magnitude(a, b);
    return a_neg ? -c : c;
}

bool mul(wxl_int &r, const wxl_int &a, const wxl_int &b) noexcept {
    using wide::word;
    set_zero(r);
    const std::uint32_t na = effective_count(a), nb = effective_count(b);
    if (na == 0 || nb == 0) return true;
    // A product of na and nb limbs has at least na + nb - 1 limbs, so this bound rejects it early.
    if (na + nb - 1 > max_limbs) return false;
    // Each pair of 32-bit limbs becomes one 64-bit word; scratch holds both operands plus a
    // product of wa + wb words. Example: na = 3, nb = 5 gives wa = 2, wb = 3 and total = 10.
    const std::size_t wa = (na + 1) / 2, wb = (nb + 1) / 2, total = 2 * (wa + wb);
    // Small products, the common case of float mantissas, stay off the heap.
    word local[64];
    core::owned<word> heap;
    word *scratch = local;
    if (total > std::size(local)) {
        heap.reset(core::mem_alloc_array<word>(total));
        if (!heap) return false;
        scratch = heap.get();
    }
    word *xa = scratch, *xb = xa + wa, *prod = xb + wb;
    wide::pack(xa, a.limbs, na);
    wide::pack(xb, b.limbs, nb);
    wide::mul(prod, xa, wa, xb, wb);
    std::uint32_t count = na + nb;
    if (count > 2 * (wa + wb)) count = static_cast<std::uint32_t>(2 * (wa + wb));
    // Trims high zero 32-bit halves: limb count - 1 is the low or high half of word (count - 1) /
    // 2, chosen by its parity.
    while (count > 0 &&
           static_cast<std::uint32_t>(prod[(count - 1) / 2] >> (32 * ((count - 1) & 1))) == 0)
        --count;
    // r was zeroed at the start, so a failure here leaves it zero.
    if (count > max_limbs || !reserve(r, count)) return false;
    wide::unpack(r.limbs, prod, count);
    r.count    = count;
    // The sign is the exclusive or of the two flags, taken only for a non-zero product.
    r.negative = a.negative != b.negative;
    return true;
}

} // namespace wxl::bigint
