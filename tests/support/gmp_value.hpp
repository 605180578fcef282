// GMP values for the differential tests and the fuzz targets that check against GMP: an
// owned mpz_t and its text in a base.
#pragma once

#include <gmp.h>

#include <string>

namespace wxl::test {

// An mpz_t that initialises and clears itself.
struct mpz {
    mpz_t z;
    mpz() { mpz_init(z); }
    ~mpz() { mpz_clear(z); }
    mpz(const mpz &)            = delete;
    mpz &operator=(const mpz &) = delete;
    operator mpz_ptr() { return z; }
    operator mpz_srcptr() const { return z; }
};

// The value in base 2 to 62 as GMP writes it (lower-case digits up to base 36).
inline std::string text_of(mpz_srcptr z, int base) {
    std::string s(mpz_sizeinbase(z, base) + 2, '\0');
    mpz_get_str(s.data(), base, z);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
}

} // namespace wxl::test
