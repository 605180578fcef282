// The conformance corpus: every document in corpus/*.txt with its expected trace, read from
// memory and through sources of 1, 7 and 4096 bytes per call; the echo sink must return the
// input unchanged whenever the read succeeds.
#include <gtest/gtest.h>

#include "reader/corpus.hpp"

namespace {

using wxl::test::corpus;
using wxl::test::read_doc;
using wxl::test::read_result;

TEST(reader_corpus, has_cases) {
    EXPECT_GT(corpus().size(), 100u);
}

TEST(reader_corpus, traces_from_memory) {
    for (const auto &c : corpus()) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.name + " " +
                     wxl::test::quote(c.input.data(), c.input.size()));
        const read_result r = read_doc(c.input, c.options);
        EXPECT_EQ(r.trace, c.expected);
        EXPECT_FALSE(r.null_text_seen);
        if (r.ok) {
            EXPECT_EQ(r.status, 0u);
            EXPECT_EQ(r.echo.substr(0, c.input.size()), c.input);
        } else {
            // The getters agree with the last error reported.
            const std::string last =
                wxl::test::render_error(r.status, r.line, r.column, r.byte, r.offset);
            EXPECT_NE(r.trace.find(last + "\nend fail"), std::string::npos) << last;
        }
    }
}

TEST(reader_corpus, chunk_invariance) {
    for (const auto &c : corpus()) {
        if (c.chunk_dependent) continue;
        const read_result whole = read_doc(c.input, c.options);
        for (uint32_t step : {1u, 7u, 4096u}) {
            SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.name + " step " +
                         std::to_string(step));
            const read_result r = read_doc(c.input, c.options, step);
            EXPECT_EQ(r.trace, whole.trace);
            if (r.ok) { EXPECT_EQ(r.echo.substr(0, c.input.size()), c.input); }
        }
    }
}

} // namespace
