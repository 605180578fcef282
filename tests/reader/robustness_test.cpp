// Bad input: every corpus document cut at every position and mutated at random, and random
// bytes. Each read ends with a status, never a crash; reading in 1-byte chunks gives the
// same trace as reading from memory; with recovery, the read reaches the end of the input.
#include <gtest/gtest.h>

#include <random>

#include "reader/corpus.hpp"

namespace {

using wxl::test::corpus;
using wxl::test::read_doc;
using wxl::test::read_result;

// Statuses that end a read even with recovery before the input is used up.
bool ends_early(wxl_status s) {
    return s == WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC || s == WXL_STATUS_TEXT_DATA_TOO_LONG ||
           s == WXL_STATUS_FILE_TOO_LONG;
}

void check_document(const std::string &doc, const wxlr_read_options &base, const char *what,
                    size_t index) {
    wxlr_read_options opt   = base;
    const read_result whole = read_doc(doc, opt);
    const read_result bytes = read_doc(doc, opt, 1);
    ASSERT_EQ(whole.trace, bytes.trace)
        << what << " " << index << " " << wxl::test::quote(doc.data(), doc.size());
    EXPECT_EQ(whole.ok, whole.status == 0);
    opt.recover                 = 1;
    const read_result recovered = read_doc(doc, opt, 3);
    if (!ends_early(recovered.status)) {
        // Every byte went through the reader.
        EXPECT_EQ(recovered.echo.substr(0, doc.size()), doc)
            << what << " " << index << " " << wxl::test::quote(doc.data(), doc.size());
    }
    EXPECT_TRUE(!recovered.ok || recovered.status == 0u);
}

TEST(reader_robustness, every_corpus_document_cut_everywhere) {
    for (const auto &c : corpus()) {
        if (c.chunk_dependent || c.input.size() > 400) continue;
        for (size_t cut = 0; cut < c.input.size(); ++cut)
            check_document(c.input.substr(0, cut), c.options, "cut", cut);
    }
}

TEST(reader_robustness, mutated_corpus_documents) {
    const uint32_t seed = 20240607;
    std::mt19937 rng(seed);
    // Bytes that matter to the grammar, and any byte.
    static const char grammar_bytes[] =
        ".=;,[]{}<>\"\\#&/-+0123456789eE:_ \t\r\n\x00\x01\xC3\xEF\xBB\xBF";
    const std::string grammar(grammar_bytes, sizeof grammar_bytes - 1);
    size_t index = 0;
    for (const auto &c : corpus()) {
        if (c.chunk_dependent || c.input.size() > 400 || c.input.empty()) continue;
        for (int round = 0; round < 40; ++round, ++index) {
            std::string doc = c.input;
            const int edits = 1 + static_cast<int>(rng() % 3);
            for (int e = 0; e < edits; ++e) {
                const size_t pos = rng() % (doc.size() + 1);
                const char byte =
                    (rng() & 1) ? grammar[rng() % grammar.size()] : static_cast<char>(rng() & 0xFF);
                switch (rng() % 3) {
                case 0:
                    doc.insert(doc.begin() + static_cast<long>(pos), byte);
                    break;
                case 1:
                    if (pos < doc.size()) doc.erase(pos, 1);
                    break;
                default:
                    if (pos < doc.size()) doc[pos] = byte;
                    break;
                }
            }
            SCOPED_TRACE("seed " + std::to_string(seed));
            check_document(doc, c.options, "mutation", index);
        }
    }
}

TEST(reader_robustness, random_bytes) {
    const uint32_t seed = 7;
    std::mt19937 rng(seed);
    for (size_t i = 0; i < 2000; ++i) {
        std::string doc(rng() % 64, '\0');
        for (auto &ch : doc) ch = static_cast<char>(rng() & 0xFF);
        // Half of them start like a statement, to get past the first byte.
        if (i % 2 == 0) doc = ".a = " + doc;
        SCOPED_TRACE("seed " + std::to_string(seed));
        check_document(doc, {}, "random", i);
    }
}

} // namespace
