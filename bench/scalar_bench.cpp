// UTF-8 validation throughput: wxl_validate_string against a plain byte-by-byte decoder loop,
// on ASCII text and on mixed multilingual text, 1 MiB each, generated from a fixed seed.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "scalar/utf8.hpp"
#include "wexlan_scalar.h"

namespace {

// 1,048,576 bytes.
constexpr size_t text_size = 1 << 20;

// Appends whole words until the text reaches at least text_size, so it may run past it by up to
// one word. It then drops trailing bytes one at a time until the reference validator accepts the
// text. The fixed seed gives the same text on every run.
std::string make_text(bool mixed) {
    static const char *ascii_words[] = {"the ", "value ", "of ", "key ", "= ", "42;\n", "unit ",
                                        "m/s ", "array ", "[1, 2] "};
    static const char *mixed_words[] = {
        "Gr\xC3\xB6\xC3\x9F" "e ",                                  // German
        "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 ", // Greek
        "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ",       // Russian
        "\xE4\xBD\xA0\xE5\xA5\xBD ",                               // Chinese
        "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF ", // Japanese
        "\xF0\x9F\x98\x80 ",                                       // emoji
        "value ", "= 3.5 k~m;\n", "\xE2\x82\xAC ",                  // ASCII and the euro sign
    };
    std::mt19937_64 rng(42);
    std::string s;
    while (s.size() < text_size) {
        if (mixed) s += mixed_words[rng() % std::size(mixed_words)];
        else s += ascii_words[rng() % std::size(ascii_words)];
    }
    // trim back to a whole character
    while (!wxl::scalar::validate_utf8_reference(
        reinterpret_cast<const unsigned char *>(s.data()), s.size()))
        s.pop_back();
    return s;
}

const std::string &text(bool mixed) {
    // Both texts are built together on first use and kept for the process.
    static const std::string ascii = make_text(false), multi = make_text(true);
    return mixed ? multi : ascii;
}

template <bool Mixed, bool Ours> void BM_validate_string(benchmark::State &state) {
    const std::string &s = text(Mixed);
    const auto *p        = reinterpret_cast<const unsigned char *>(s.data());
    // Both validators must give the same verdict on the text before timing. A mismatch only marks
    // the run as failed.
    if (wxl_validate_string(s.data(), s.size()) != wxl::scalar::validate_utf8_reference(p, s.size()))
        state.SkipWithError("answers differ");
    for (auto _ : state) {
        // Ours is a template argument, so each instantiation times exactly one validator.
        bool ok = Ours ? wxl_validate_string(s.data(), s.size())
                       : wxl::scalar::validate_utf8_reference(p, s.size());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

// The same two texts serve all four registrations, so the ASCII and mixed rows compare like with
// like.
BENCHMARK(BM_validate_string<false, true>)->Name("BM_validate_string/ascii/vuvoriz");
BENCHMARK(BM_validate_string<false, false>)->Name("BM_validate_string/ascii/byte_loop");
BENCHMARK(BM_validate_string<true, true>)->Name("BM_validate_string/mixed/vuvoriz");
BENCHMARK(BM_validate_string<true, false>)->Name("BM_validate_string/mixed/byte_loop");

} // namespace

BENCHMARK_MAIN();
