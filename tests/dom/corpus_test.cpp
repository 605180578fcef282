// The reader's conformance corpus, parsed into trees: every document the reader accepts gives
// a tree with its top-level entries, and every document it refuses gives the same status.
#include <sstream>

#include "dom/dom_support.hpp"
#include "reader/corpus.hpp"

namespace {

using wxl::test::doc_ptr;
using wxl::test::status_name;

// Statuses that only the tree's own checks raise.
bool is_validation_status(const std::string &s) {
    return s == "duplicate_struct_key" || s == "array_element_type_mismatch" ||
           s == "struct_shape_mismatch" || s == "array_row_size_mismatch";
}

// The tree parses with its own limits (nesting 255, a file limit), so refusals of a deeper
// nesting are not expected of it.
bool depends_on_limits(const std::string &s) {
    return s == "struct_nesting_too_high" || s == "array_nesting_too_high";
}

struct trace_summary {
    bool ok = false;
    std::string first_error;
    uint32_t top_keys = 0;
};

trace_summary summarise(const std::string &trace) {
    trace_summary t;
    std::istringstream in(trace);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        const std::string word = line.substr(0, line.find(' '));
        if (word == "struct_begin") ++depth;
        if (word == "struct_end") --depth;
        if (word == "key" && depth == 0) ++t.top_keys;
        if (word == "error" && t.first_error.empty()) {
            std::istringstream w(line);
            std::string e;
            w >> e >> t.first_error;
        }
        if (line.rfind("end ok", 0) == 0) t.ok = true;
    }
    return t;
}

TEST(dom_corpus, trees_of_every_document_the_reader_reads) {
    const auto &cases = wxl::test::corpus();
    ASSERT_GT(cases.size(), 50u);
    const wxlr_read_options defaults{};
    unsigned accepted = 0, refused = 0, checked_by_tree = 0;
    for (const auto &c : cases) {
        if (std::memcmp(&c.options, &defaults, sizeof defaults) != 0) continue; // own options
        SCOPED_TRACE(testing::Message() << c.file << ":" << c.line << " " << c.name);
        const trace_summary t = summarise(c.expected);
        doc_ptr doc           = wxl::test::parse_text(c.input);
        ASSERT_TRUE(doc);
        const std::string s = status_name(wxl_dom_doc_get_parse_error(doc.get()));
        if (t.ok) {
            ++accepted;
            if (s != "none") {
                EXPECT_TRUE(is_validation_status(s)) << s;
                ++checked_by_tree;
            }
            EXPECT_EQ(wxl_dom_doc_count(doc.get()), t.top_keys);
        } else if (!depends_on_limits(t.first_error)) {
            ++refused;
            EXPECT_EQ(s, t.first_error);
        }
    }
    EXPECT_GT(accepted, 20u);
    EXPECT_GT(refused, 20u);
    std::printf("corpus: %u accepted (%u refused by the tree's checks), %u refused\n", accepted,
                checked_by_tree, refused);
}

} // namespace
