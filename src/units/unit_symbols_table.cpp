// Canonical symbol of every physical and customary unit: the text the printer writes. Each
// is also an accepted name. Currencies print their code instead; identifier 0 prints as "".
// unit identifier  symbol (exact UTF-8 bytes)
#include "units/unit_names.hpp"

#include <iterator>

namespace wxl::units {

namespace {
// Only identifiers that have a symbol get a row: 133 rows for 1..133 and 30 for 348..377, which
// gives the 163 that the assertion checks.
struct symbol_row {
    uint16_t unit_id;
    std::string_view symbol;
};

// clang-format off
constexpr symbol_row symbol_rows[] = {
    {  1, "b"},
    {  2, "B"},
    {  3, "s"},
    {  4, "m"},
    {  5, "g"},
    {  6, "A"},
    {  7, "K"},
    {  8, "mol"},
    {  9, "cd"},
    { 10, "Hz"},
    { 11, "N"},
    { 12, "Pa"},
    { 13, "J"},
    { 14, "W"},
    { 15, "V"},
    { 16, "\xE2\x84\xA6"}, // U+2126
    { 17, "F"},
    { 18, "C"},
    { 19, "S"},
    { 20, "Wb"},
    { 21, "T"},
    { 22, "H"},
    { 23, "lm"},
    { 24, "lx"},
    { 25, "Bq"},
    { 26, "Gy"},
    { 27, "Sv"},
    { 28, "kat"},
    { 29, "L"},
    { 30, "min"},
    { 31, "h"},
    { 32, "d"},
    { 33, "°"},
    { 34, "°C"},
    { 35, "rad"},
    { 36, "sr"},
    { 37, "t"},
    { 38, "bar"},
    { 39, "eV"},
    { 40, "Da"},
    { 41, "au"},
    { 42, "ha"},
    { 43, "wk"},
    { 44, "yr"},
    { 45, "in"},
    { 46, "ft"},
    { 47, "yd"},
    { 48, "mi"},
    { 49, "nmi"},
    { 50, "\xE2\x84\xAB"}, // U+212B
    { 51, "ly"},
    { 52, "pc"},
    { 53, "fur"},
    { 54, "fath"},
    { 55, "lb"},
    { 56, "oz"},
    { 57, "gr"},
    { 58, "st"},
    { 59, "tn_sh"},
    { 60, "tn_l"},
    { 61, "oz_t"},
    { 62, "ct"},
    { 63, "°F"},
    { 64, "atm"},
    { 65, "mmHg"},
    { 66, "Torr"},
    { 67, "psi"},
    { 68, "cal"},
    { 69, "Btu"},
    { 70, "erg"},
    { 71, "thm"},
    { 72, "hp"},
    { 73, "lbf"},
    { 74, "dyn"},
    { 75, "kip"},
    { 76, "kn"},
    { 77, "gal"},
    { 78, "gal_uk"},
    { 79, "qt"},
    { 80, "pt"},
    { 81, "cup"},
    { 82, "fl_oz"},
    { 83, "tbsp"},
    { 84, "tsp"},
    { 85, "bbl"},
    { 86, "ac"},
    { 87, "barn"},
    { 88, "arcmin"},
    { 89, "arcsec"},
    { 90, "grad"},
    { 91, "P"},
    { 92, "St"},
    { 93, "G"},
    { 94, "Mx"},
    { 95, "Oe"},
    { 96, "sb"},
    { 97, "ph"},
    { 98, "Gal"},
    { 99, "Ci"},
    {100, "R"},
    {101, "rem"},
    {102, "Np"},
    {103, "dB"},
    {104, "°Ra"},
    {105, "slug"},
    {106, "thou"},
    {107, "pt_uk"},
    {108, "fl_oz_uk"},
    {109, "qt_uk"},
    {110, "var"},
    {111, "VA"},
    {112, "kgf"},
    {113, "inHg"},
    {114, "rpm"},
    {115, "ft_lb"},
    {116, "dr"},
    {117, "dwt"},
    {118, "ch"},
    {119, "rd"},
    {120, "gi"},
    {121, "gi_uk"},
    {122, "gn"},
    {123, "PS"},
    {124, "rev"},
    {125, "mo"},
    {126, "fn"},
    {127, "at"},
    {128, "tex"},
    {129, "den"},
    {130, "fl_dr"},
    {131, "minim"},
    {132, "pk"},
    {133, "bsh"},
    {348, "Pfd"},
    {349, "Ztr"},
    {350, "dz"},
    {351, "lot"},
    {352, "prln"},
    {353, "prz"},
    {354, "prf"},
    {355, "elle"},
    {356, "rute"},
    {357, "klafter"},
    {358, "dt_mi"},
    {359, "morgen"},
    {360, "schffl"},
    {361, "ftUS"},
    {362, "lea"},
    {363, "cbl"},
    {364, "hand"},
    {365, "qntl"},
    {366, "sc"},
    {367, "Bd"},
    {368, "°De"},
    {369, "°N"},
    {370, "°Re"},
    {371, "°Ro"},
    {372, "%"},
    {373, "\xE2\x80\xB0"}, // U+2030
    {374, "\xE2\x80\xB1"}, // U+2031
    {375, "pcm"},
    {376, "ppm"},
    {377, "ppb"},
};
// clang-format on
static_assert(std::size(symbol_rows) == 163);

// The rows are scattered into an array indexed by identifier. Any identifier without a row keeps
// an empty view, which the printer writes as nothing. If an identifier appeared twice, the later
// row would win.
constexpr std::array<std::string_view, unit_id_count> make_symbols() {
    std::array<std::string_view, unit_id_count> out{};
    for (const auto &r : symbol_rows) out[r.unit_id] = r.symbol;
    return out;
}
} // namespace

// The table is built during constant evaluation, so it needs no initialisation when the program
// starts.
constexpr std::array<std::string_view, unit_id_count> unit_symbols = make_symbols();
// These spot checks catch a row whose identifier has shifted, for example a one-letter symbol
// landing on the wrong identifier.
static_assert(unit_symbols[4] == "m" && unit_symbols[34] == "°C" && unit_symbols[377] == "ppb");
// Identifier 177 lies in the unlisted gap between 133 and 348, so it has to stay empty.
static_assert(unit_symbols[0].empty() && unit_symbols[177].empty());
// The printer sizes its output for symbols of at most 8 bytes.
constexpr bool symbols_fit() {
    // Sizes are counted in bytes, not characters: "°Ra" counts as 4, and "fl_oz_uk" is the longest
    // at exactly 8.
    for (std::size_t i = 0; i < unit_id_count; ++i)
        if (unit_symbols[i].size() > 8) return false;
    return true;
}
// A symbol longer than 8 bytes stops the build here, before it can overrun the printer's fixed
// buffer.
static_assert(symbols_fit());

} // namespace wxl::units
