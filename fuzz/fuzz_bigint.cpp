// Big integers on any text, against GMP.
//
// Input: a base byte, a second base byte (indexes into the bases 2 to 62, 64 and 85), a
// small-number byte, a divisor length byte, the divisor text, then the text. Properties:
// - wxl_int_from_str accepts exactly the texts of the base's alphabet (with a sign in bases
//   2 to 62) whose value has at most 32768 bits, and reads the value GMP reads;
// - the text of the value in every base is GMP's (bases 64 and 85 read back instead), fits
//   the size wxl_int_str_bufsize gives and needs exactly its length;
// - the fixed-width conversions succeed exactly for values in range;
// - division with remainder, single-limb operations, shifts, bits, comparison, subtraction
//   and copies give GMP's results, and refuse only results beyond 32768 bits;
// - a value over a small caller buffer fails cleanly where the value does not fit.
#include "fuzz_support.hpp"
#include "support/gmp_value.hpp"

#include <gmp.h>

#include <limits>
#include <type_traits>
#include <vector>

namespace {

using wxl::fuzz::digit_value;
using wxl::fuzz::show;

uint32_t pick_base(uint8_t b) {
    const uint32_t index = b % 63;
    return index < 61 ? index + 2 : (index == 61 ? 64 : 85);
}

char digit_char(uint32_t d, uint32_t base) {
    static const char ordinary[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (base == 85) return static_cast<char>('!' + d);
    return base == 64 ? b64[d] : ordinary[d];
}

using wxl::test::mpz;

// The reference reading of a text: false for a text the format refuses or a value of more
// than 32768 bits.
bool ref_from_str(const std::string &text, uint32_t base, mpz_t out) {
    mpz_set_ui(out, 0);
    size_t i      = 0;
    bool negative = false;
    if (base <= 62 && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        ++i;
    }
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        const uint32_t d = digit_value(static_cast<uint8_t>(text[i]), base);
        if (d >= base) return false;
        mpz_mul_ui(out, out, base);
        mpz_add_ui(out, out, d);
    }
    if (mpz_sizeinbase(out, 2) > 32768 && mpz_sgn(out) != 0) return false;
    if (negative) mpz_neg(out, out);
    return true;
}

std::string ref_to_str(const mpz_t value, uint32_t base) {
    std::string out;
    mpz q;
    mpz_abs(q.z, value);
    if (mpz_sgn(q.z) == 0) return std::string(1, digit_char(0, base));
    if (base <= 62) {
        std::vector<char> buf(mpz_sizeinbase(q.z, static_cast<int>(base)) + 2);
        mpz_get_str(buf.data(), static_cast<int>(base), q.z);
        out = buf.data();
        if (base > 36) { // GMP writes 10-35 in upper case above base 36; ours are lower case
            for (char &c : out) {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                else if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
        }
    } else {
        while (mpz_sgn(q.z) != 0)
            out.insert(out.begin(), digit_char(mpz_tdiv_q_ui(q.z, q.z, base), base));
    }
    return (mpz_sgn(value) < 0 ? "-" : "") + out;
}

void to_mpz(const wxl_int *v, mpz_t out) {
    mpz_import(out, v->count, -1, sizeof(uint32_t), 0, 0, v->limbs);
    if (v->negative) mpz_neg(out, out);
}

bool equal(const wxl_int *v, const mpz_t ref) {
    mpz got;
    to_mpz(v, got.z);
    const bool normal = v->count == 0 || v->limbs[v->count - 1] != 0;
    return normal && mpz_cmp(got.z, ref) == 0 && !(v->count == 0 && v->negative);
}

std::string hex(const mpz_t z) {
    char *s = mpz_get_str(nullptr, 16, z);
    std::string out(s);
    void (*free_fn)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &free_fn);
    free_fn(s, std::strlen(s) + 1);
    return out;
}

void text_forms(const wxl_int *v, const mpz_t ref, const std::string &where) {
    for (const uint32_t base : {2u, 8u, 10u, 16u, 36u, 37u, 62u, 64u, 85u}) {
        const std::string w = where + " to base " + std::to_string(base);
        const uint64_t size = wxl_int_str_bufsize(wxl_int_bitlen(v), base);
        std::vector<char> buf(size);
        const int32_t n = wxl_int_to_str(v, buf.data(), size, base);
        if (mpz_sgn(ref) < 0 && (base == 64 || base == 85)) {
            WXL_FUZZ_CHECK(n == -1, w);
            continue;
        }
        WXL_FUZZ_CHECK(n > 0 && static_cast<uint64_t>(n) < size && buf[n] == '\0', w);
        const std::string text(buf.data(), static_cast<size_t>(n));
        WXL_FUZZ_CHECK(text == ref_to_str(ref, base), w + " gave " + text.substr(0, 80));
        // Exactly its length: one byte less fails.
        std::vector<char> tight(static_cast<size_t>(n) + 1);
        WXL_FUZZ_CHECK(wxl_int_to_str(v, tight.data(), tight.size(), base) == n, w);
        WXL_FUZZ_CHECK(wxl_int_to_str(v, tight.data(), tight.size() - 1, base) == -1, w);
    }
}

template <class T, class F>
void check_native(const wxl_int *v, const mpz_t ref, F convert, const std::string &where) {
    T out{};
    const bool ok = convert(v, &out);
    mpz lo, hi;
    if constexpr (std::is_signed_v<T>) {
        mpz_set_si(lo.z, static_cast<long>(std::numeric_limits<T>::min()));
        mpz_set_si(hi.z, static_cast<long>(std::numeric_limits<T>::max()));
    } else {
        mpz_set_ui(lo.z, 0);
        mpz_set_ui(hi.z, static_cast<unsigned long>(std::numeric_limits<T>::max()));
    }
    // An unsigned conversion also refuses a zero with the sign flag; values are normal here.
    const bool fits = mpz_cmp(ref, lo.z) >= 0 && mpz_cmp(ref, hi.z) <= 0;
    WXL_FUZZ_CHECK(ok == fits, where + " native " + std::to_string(sizeof(T)));
    if (ok) {
        mpz got;
        if constexpr (std::is_signed_v<T>)
            mpz_set_si(got.z, static_cast<long>(out));
        else
            mpz_set_ui(got.z, static_cast<unsigned long>(out));
        WXL_FUZZ_CHECK(mpz_cmp(got.z, ref) == 0, where);
    }
}

// Limbs a value of this magnitude needs.
size_t limbs_of(const mpz_t z) {
    return mpz_sgn(z) == 0 ? 0 : (mpz_sizeinbase(z, 2) + 31) / 32;
}

void arithmetic(const wxl_int *a, const mpz_t ra, const wxl_int *b, const mpz_t rb, uint32_t small,
                const std::string &where) {
    // Division with remainder, truncating.
    wxl_int *q = wxl_int_alloc(), *r = wxl_int_alloc();
    const bool ok = wxl_int_divrem(q, r, a, b);
    WXL_FUZZ_CHECK(ok == (mpz_sgn(rb) != 0), where + " divrem");
    if (ok) {
        mpz rq, rr;
        mpz_tdiv_qr(rq.z, rr.z, ra, rb);
        WXL_FUZZ_CHECK(equal(q, rq.z) && equal(r, rr.z), where + " divrem by " + hex(rb));
    }
    const int order = mpz_cmp(ra, rb);
    WXL_FUZZ_CHECK(wxl_int_cmp(a, b) == (order > 0) - (order < 0), where + " cmp");

    // Single-limb operations on the magnitude, on copies.
    mpz mag, expect;
    mpz_abs(mag.z, ra);
    const int sign = mpz_sgn(ra);
    auto with_sign = [&](const mpz_t m, mpz_t out) {
        mpz_set(out, m);
        if (sign < 0) mpz_neg(out, out);
    };
    wxl_int *c = wxl_int_alloc();
    WXL_FUZZ_CHECK(wxl_int_copy(c, a) && equal(c, ra), where + " copy");
    mpz_add_ui(expect.z, mag.z, small);
    mpz signed_expect;
    with_sign(expect.z, signed_expect.z);
    const bool add_fits = limbs_of(expect.z) <= WXL_INT_MAX_LIMBS;
    WXL_FUZZ_CHECK(wxl_int_add_u32(c, small) == add_fits, where + " add_u32");
    WXL_FUZZ_CHECK(equal(c, add_fits ? signed_expect.z : ra), where + " add_u32 value");

    WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
    mpz_mul_ui(expect.z, mag.z, small);
    with_sign(expect.z, signed_expect.z);
    const bool mul_fits = limbs_of(expect.z) <= WXL_INT_MAX_LIMBS;
    WXL_FUZZ_CHECK(wxl_int_mul_u32(c, small) == mul_fits, where + " mul_u32");
    if (small == 0)
        WXL_FUZZ_CHECK(c->count == 0 && !c->negative, where);
    else
        WXL_FUZZ_CHECK(equal(c, mul_fits ? signed_expect.z : ra), where + " mul_u32 value");

    if (small != 0) {
        WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
        const uint32_t rem = wxl_int_div_u32(c, small);
        mpz_tdiv_q_ui(expect.z, mag.z, small);
        WXL_FUZZ_CHECK(rem == mpz_tdiv_ui(mag.z, small), where + " div_u32");
        // The sign flag stays even when the quotient is zero; compare magnitudes.
        mpz got;
        to_mpz(c, got.z);
        mpz_abs(got.z, got.z);
        WXL_FUZZ_CHECK(mpz_cmp(got.z, expect.z) == 0, where + " div_u32 value");
    }

    const int32_t shift = static_cast<int32_t>(small % 3000);
    WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
    mpz_mul_2exp(expect.z, mag.z, static_cast<mp_bitcnt_t>(shift));
    with_sign(expect.z, signed_expect.z);
    const bool shl_fits = limbs_of(expect.z) <= WXL_INT_MAX_LIMBS;
    WXL_FUZZ_CHECK(wxl_int_shl(c, shift) == shl_fits, where + " shl");
    WXL_FUZZ_CHECK(equal(c, shl_fits ? signed_expect.z : ra), where + " shl value");
    WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
    wxl_int_shr(c, shift);
    mpz_tdiv_q_2exp(expect.z, mag.z, static_cast<mp_bitcnt_t>(shift));
    mpz got;
    to_mpz(c, got.z);
    mpz_abs(got.z, got.z);
    WXL_FUZZ_CHECK(mpz_cmp(got.z, expect.z) == 0, where + " shr");

    WXL_FUZZ_CHECK(wxl_int_bitlen(a) == (sign ? mpz_sizeinbase(mag.z, 2) : 0), where + " bitlen");
    WXL_FUZZ_CHECK(wxl_int_getbit(a, shift) == mpz_tstbit(mag.z, static_cast<mp_bitcnt_t>(shift)),
                   where + " getbit");
    WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
    const int32_t bit = static_cast<int32_t>(small % 33000);
    WXL_FUZZ_CHECK(wxl_int_setbit(c, bit) == (bit < 32768), where + " setbit");
    if (bit < 32768) {
        mpz_setbit(mag.z, static_cast<mp_bitcnt_t>(bit));
        with_sign(mag.z, signed_expect.z);
        WXL_FUZZ_CHECK(equal(c, signed_expect.z), where + " setbit value");
        mpz_abs(mag.z, ra);
    }

    // |a| - |b| in place when |a| >= |b|; signs are kept.
    mpz mb;
    mpz_abs(mb.z, rb);
    if (mpz_cmp(mag.z, mb.z) >= 0) {
        WXL_FUZZ_CHECK(wxl_int_copy(c, a) && wxl_int_sub_inplace(c, b), where + " sub");
        mpz_sub(expect.z, mag.z, mb.z);
        to_mpz(c, got.z);
        mpz_abs(got.z, got.z);
        WXL_FUZZ_CHECK(mpz_cmp(got.z, expect.z) == 0, where + " sub value");
    }

    const int32_t pow10 = static_cast<int32_t>(small % 400);
    WXL_FUZZ_CHECK(wxl_int_copy(c, a), where);
    mpz_ui_pow_ui(expect.z, 10, static_cast<unsigned long>(pow10));
    mpz_mul(expect.z, expect.z, mag.z);
    with_sign(expect.z, signed_expect.z);
    const bool pow_fits = limbs_of(expect.z) <= WXL_INT_MAX_LIMBS;
    WXL_FUZZ_CHECK(wxl_int_mul_pow10(c, pow10) == pow_fits, where + " mul_pow10");
    WXL_FUZZ_CHECK(equal(c, pow_fits ? signed_expect.z : ra), where + " mul_pow10 value");

    wxl_int_free(c);
    wxl_int_free(q);
    wxl_int_free(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint32_t base                = pick_base(in.u8());
    const uint32_t base2               = pick_base(in.u8());
    const uint32_t small               = in.u32();
    const std::string_view divisor_raw = in.take(in.u8());
    const std::string divisor(divisor_raw.substr(0, divisor_raw.find('\0')));
    const std::string_view raw = in.rest();
    const std::string text(raw.substr(0, raw.find('\0')));
    const std::string where = show(text.substr(0, 100)) + " base " + std::to_string(base);

    wxl_int *v = wxl_int_alloc();
    WXL_FUZZ_CHECK(v != nullptr, "alloc");
    mpz ref;
    const bool ok     = wxl_int_from_str(v, text.c_str(), base);
    const bool ref_ok = ref_from_str(text, base, ref.z);
    WXL_FUZZ_CHECK(ok == ref_ok, where + " from_str " + std::to_string(ok));
    if (ok) {
        WXL_FUZZ_CHECK(equal(v, ref.z), where + " value");
        text_forms(v, ref.z, where);
        check_native<int64_t>(v, ref.z, wxl_int_to_int64, where);
        check_native<uint64_t>(v, ref.z, wxl_int_to_uint64, where);
        check_native<int32_t>(v, ref.z, wxl_int_to_int32, where);
        check_native<uint32_t>(v, ref.z, wxl_int_to_uint32, where);
        check_native<int16_t>(v, ref.z, wxl_int_to_int16, where);
        check_native<uint16_t>(v, ref.z, wxl_int_to_uint16, where);
        check_native<int8_t>(v, ref.z, wxl_int_to_int8, where);
        check_native<uint8_t>(v, ref.z, wxl_int_to_uint8, where);

        wxl_int *d = wxl_int_alloc();
        mpz ref_d;
        if (wxl_int_from_str(d, divisor.c_str(), base2)) {
            WXL_FUZZ_CHECK(ref_from_str(divisor, base2, ref_d.z) && equal(d, ref_d.z), where);
            arithmetic(v, ref.z, d, ref_d.z, small, where + " with " + show(divisor));
        }
        wxl_int_free(d);

        // A caller buffer of four limbs holds the value exactly when it needs at most four.
        uint32_t limbs[4];
        wxl_int fixed   = {limbs, 4, 0, false, false};
        const bool fits = limbs_of(ref.z) <= 4;
        WXL_FUZZ_CHECK(wxl_int_from_str(&fixed, text.c_str(), base) == fits, where + " buffer");
        WXL_FUZZ_CHECK(fits ? equal(&fixed, ref.z) : fixed.count == 0, where + " buffer value");
    }
    wxl_int_free(v);
    return 0;
}
