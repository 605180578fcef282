// The conformance corpus in corpus/*.txt: loading its cases (format in corpus/README.md).
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/reader_support.hpp"

namespace wxl::test {

// Each case keeps the file name and the line of its "case" header for error reports. It also keeps
// the unescaped input bytes, plus the expected trace with each line ending in '\n'.
struct corpus_case {
    std::string file;
    int line = 0;
    std::string name;
    std::string input;
    wxlr_read_options options{};
    bool chunk_dependent = false;
    std::string expected;
};

inline std::string corpus_dir() {
    // The corpus is found next to this header, using the directory part of the compile-time path.
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/corpus";
}

inline bool parse_option(const std::string &word, corpus_case &c) {
    const size_t eq       = word.find('=');
    const std::string key = word.substr(0, eq);
    // A bare word counts as value 1. The flags recover, check_version and chunk_dependent ignore
    // any value, so "recover=0" still turns recovery on. A value that is not a number makes
    // std::stoull throw.
    const uint64_t value  = eq == std::string::npos ? 1 : std::stoull(word.substr(eq + 1));
    wxlr_read_options &o  = c.options;
    if (key == "recover")
        o.recover = 1;
    else if (key == "check_version")
        o.check_version = 1;
    else if (key == "chunk_dependent")
        c.chunk_dependent = true;
    else if (key == "max_identifier")
        o.max_identifier = static_cast<uint16_t>(value);
    else if (key == "max_string")
        o.max_string = static_cast<uint16_t>(value);
    else if (key == "max_number")
        o.max_number = static_cast<uint16_t>(value);
    else if (key == "max_symbol")
        o.max_symbol = static_cast<uint16_t>(value);
    else if (key == "max_reference")
        o.max_reference = static_cast<uint16_t>(value);
    else if (key == "max_array_items")
        o.max_array_items = value;
    else if (key == "max_text")
        o.max_text = value;
    else if (key == "max_file")
        o.max_file = value;
    else if (key == "max_struct_depth")
        o.max_struct_depth = static_cast<uint8_t>(value);
    else if (key == "max_array_depth")
        o.max_array_depth = static_cast<uint8_t>(value);
    else
        return false;
    return true;
}

// Case format: "case <name>", optional "options <word>...", "input <escaped bytes>", then
// the expected trace up to a blank line. Lines starting with "#" between cases are comments.
inline std::vector<corpus_case> load_corpus() {
    std::vector<corpus_case> cases;
    DIR *dir = opendir(corpus_dir().c_str());
    // A missing directory gives an empty list instead of a failure.
    if (!dir) return cases;
    std::vector<std::string> files;
    while (dirent *e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(n);
    }
    closedir(dir);
    // readdir returns entries in no set order, so sorting keeps the case order the same from run
    // to run.
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        std::ifstream in(corpus_dir() + "/" + f);
        std::string line;
        int number       = 0;
        // cur points into cases. push_back only happens while cur is null, so the pointer is never
        // left dangling when the vector grows.
        corpus_case *cur = nullptr;
        bool in_trace    = false;
        while (std::getline(in, line)) {
            ++number;
            // Between cases, only a "case " line matters. Comment lines and anything else are
            // skipped.
            if (!cur) {
                if (line.rfind("case ", 0) == 0) {
                    cases.push_back({});
                    cur       = &cases.back();
                    cur->file = f;
                    cur->line = number;
                    cur->name = line.substr(5);
                    in_trace  = false;
                }
                continue;
            }
            // A blank line ends the case, and a file that ends without one still ends its case.
            if (line.empty()) {
                cur = nullptr;
                continue;
            }
            // "options" and "input" count only before the input line. After it, every nonblank
            // line belongs to the expected trace.
            if (!in_trace && line.rfind("options ", 0) == 0) {
                std::istringstream words(line.substr(8));
                std::string w;
                while (words >> w)
                    if (!parse_option(w, *cur))
                        ADD_FAILURE() << f << ":" << number << ": option " << w;
            } else if (!in_trace && line.rfind("input", 0) == 0) {
                // A bare "input" line gives an empty input.
                cur->input = wxl::test::unescape(line.size() > 6 ? line.substr(6) : "");
                in_trace   = true;
            } else {
                cur->expected += line + '\n';
            }
        }
    }
    return cases;
}

inline const std::vector<corpus_case> &corpus() {
    // The corpus is loaded once, on the first call, and every test that follows shares it.
    static const std::vector<corpus_case> cases = load_corpus();
    return cases;
}

} // namespace wxl::test
