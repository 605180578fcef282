// The wexlan tool run as a user runs it: subcommands on good and bad files, exit codes, caret
// output, formatting in place, lookups with unit conversion and the fuzz corpus.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tool/run_tool.hpp"
#include "wexlan.h"

namespace {

using tool_test::result;
using tool_test::run;
using tool_test::scratch_dir;
using tool_test::slurp;

// A small document with a header, a typed integer, a length with a unit, a two-row grid, and a
// nested struct holding an on value and a null; the get, fmt and check tests all run on it.
const char good_doc[] = "#!wexlan 1.1\n"
                        ".name   = \"widget\";\n"
                        ".count  = <uint:8> 36;\n"
                        ".height = 1.65 m;\n"
                        ".grid   = [1, 2] / [3, 4];\n"
                        ".opts   = { .verbose = on; .level = null; };\n";

// Splits on newlines, keeping empty lines inside the text but adding no empty entry after a final
// newline, e.g. "a\n\nb\n" gives "a", "", "b"; empty text gives no lines.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

struct first_error {
    // Zero means the document read without error or could not be opened at all.
    wxl_status status = 0;
    // Position of the first error as the reader reports it, used as the reference for what the
    // tool prints.
    uint64_t line = 0, column = 0;
};

// What the library itself says about a text.
first_error library_error(const std::string &text) {
    first_error e;
    wxlr_reader *r = wxlr_reader_create();
    // Error details are taken only when opening succeeds and reading fails; otherwise the zeros
    // above are returned.
    if (wxlr_open_read_mem(r, text.data(), text.size(), nullptr, 0, nullptr) && !wxlr_read(r)) {
        e.status = wxlr_reader_get_error(r);
        e.line   = wxlr_reader_get_error_line(r);
        e.column = wxlr_reader_get_error_column(r);
    }
    // The reader is destroyed on every path, including a failed open.
    wxlr_reader_destroy(r);
    return e;
}

TEST(tool, every_command_has_help) {
    for (const char *cmd : {"check", "fmt", "get", "json", "units"}) {
        result r = run({cmd, "--help"});
        EXPECT_EQ(r.status, 0) << cmd;
        // rfind with position 0 is a prefix test: the help text must begin with the usage line for
        // that command.
        EXPECT_EQ(r.out.rfind(std::string("usage: wexlan ") + cmd, 0), 0u) << cmd << ": " << r.out;
    }
    result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("check"), std::string::npos);
}

TEST(tool, version_names_the_library) {
    result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The tool reports the same version string the linked library gives, so the two cannot
    // disagree.
    EXPECT_NE(r.out.find(wxlr_version_string()), std::string::npos) << r.out;
}

// Every misuse must exit with 2, print exactly one line on stderr and nothing on stdout, which
// keeps it apart from exit 1 for bad documents.
TEST(tool, usage_errors_exit_2_with_one_line) {
    scratch_dir dir;
    std::string f                                     = dir.file("a.wxl", good_doc);
    // Missing arguments, an unknown command or option, conflicting fmt flags, -i on stdin, a --to
    // with no unit or an unknown one, two files for json, and an unknown unit for units.
    const std::vector<std::vector<std::string>> cases = {
        {                   },
        {                "frobnicate"                   },
        {         "check"             },
        { "check",                    "--nope", f},
        {                              "fmt"               },
        {   "fmt",                   "--check", "-i", f},
        {                                 "fmt",                "-i", "-"},
        {            "get",                f},
        {  "get",                f, ".height", "--to"},
        {            "get",              f, ".height", "--to", "not_a_unit_at_all"},
        {                            "json"     },
        {           "json", f, f},
        {               "units"              },
        {             "units",                   "5 zorkmid"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        result r = run(cases[i]);
        EXPECT_EQ(r.status, 2) << "case " << i;
        EXPECT_EQ(lines(r.err).size(), 1u) << "case " << i << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << "case " << i;
    }
}

TEST(tool, check_accepts_good_files_and_stdin) {
    scratch_dir dir;
    std::string f = dir.file("a.wxl", good_doc);
    // A successful check prints nothing, and the same file may be given twice.
    result r      = run({"check", f, f});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.empty());
    // "-" reads the document from standard input.
    r = run({"check", "-"}, good_doc);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(tool, check_prints_position_line_and_caret) {
    struct error_case {
        const char *text;
        std::string shown; // the offending line as printed (tabs expanded to stops of 4)
    };
    // The last case leaves a struct unclosed, so its error has no useful line to show and only the
    // header line is checked.
    const error_case cases[] = {
        {".a = 1;\n.b = <uint:8> 300;\n.c = 2;\n", ".b = <uint:8> 300;"   },
        {".a = 1;\n.b =\t<uint:8> 300;\n",         ".b =    <uint:8> 300;"},
        {".a = \"x\";\n.b = 12 zorkmid;\n",        ".b = 12 zorkmid;"     },
        {".a = { .b = 1;\n",                       ""                     },
    };
    scratch_dir dir;
    for (const error_case &c : cases) {
        // Line, column and message come from the library itself, so the tool's output is checked
        // against the reader instead of against hard-coded positions.
        first_error e = library_error(c.text);
        ASSERT_NE(e.status, 0u) << c.text;
        std::string f = dir.file("bad.wxl", c.text);
        result r      = run({"check", f});
        EXPECT_EQ(r.status, 1) << c.text;
        std::vector<std::string> out = lines(r.out);
        ASSERT_FALSE(out.empty()) << c.text;
        // The header has the form path:line:column: error: message.
        std::string head = f + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) +
                           ": error: " + wxl_error_to_string(static_cast<int32_t>(e.status));
        EXPECT_EQ(out[0], head);
        if (c.shown.empty()) continue;
        ASSERT_EQ(out.size(), 3u) << r.out;
        EXPECT_EQ(out[1], c.shown);
        // The caret is preceded by column - 1 spaces, so the reported column must line up with the
        // printed line after tabs are expanded, as in the second case.
        EXPECT_EQ(out[2], std::string(e.column - 1, ' ') + "^");
    }
}

TEST(tool, check_all_reports_every_error) {
    const std::string text = ".a = <uint:8> 300;\n.b = 1;\n.c = <sint:8> -200;\n.d = 2;\n";
    scratch_dir dir;
    std::string f = dir.file("bad.wxl", text);
    result one    = run({"check", f});
    result all    = run({"check", "--all", f});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(all.status, 1);
    int errors = 0;
    for (const std::string &l : lines(all.out))
        if (l.find(": error: ") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 2) << all.out;
    EXPECT_NE(all.out.find(f + ":3:"), std::string::npos) << all.out;
}

TEST(tool, strict_check_finds_duplicate_keys) {
    scratch_dir dir;
    std::string f = dir.file("dup.wxl", ".a = 1;\n.a = 2;\n");
    // Duplicate keys are accepted by a plain check and rejected only with --strict, which names
    // the status in its output.
    EXPECT_EQ(run({"check", f}).status, 0);
    result r = run({"check", "--strict", f});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("duplicate_struct_key"), std::string::npos) << r.out;
}

TEST(tool, fmt_output_is_canonical_and_stable) {
    scratch_dir dir;
    std::string f = dir.file("a.wxl", good_doc);
    result pretty = run({"fmt", f});
    ASSERT_EQ(pretty.status, 0) << pretty.err;
    EXPECT_EQ(pretty.out.rfind("#!wexlan 1.1\n", 0), 0u) << pretty.out;
    // The formatted text must read back without error.
    EXPECT_EQ(library_error(pretty.out).status, 0u) << pretty.out;
    // Formatting the output again must return it unchanged, so fmt is idempotent.
    result again = run({"fmt", "-"}, pretty.out);
    EXPECT_EQ(again.out, pretty.out);
    EXPECT_NE(pretty.out.find("true"), std::string::npos); // "on" is written as true

    result compact = run({"fmt", "--compact", f});
    ASSERT_EQ(compact.status, 0);
    // Compact output keeps the header on its own line and the whole body on one line, without
    // spaces around the equals signs.
    EXPECT_EQ(lines(compact.out).size(), 2u) << compact.out; // header and one line
    EXPECT_EQ(compact.out.find(" = "), std::string::npos);

    // The declared version is kept, and no header is invented.
    EXPECT_EQ(run({"fmt", "-"}, "#!wexlan 1.0\n.a = 1;\n").out.rfind("#!wexlan 1.0\n", 0), 0u);
    EXPECT_EQ(run({"fmt", "-"}, ".a = 1;\n").out.find("#!"), std::string::npos);
}

TEST(tool, fmt_check_lists_files_that_are_not_canonical) {
    scratch_dir dir;
    std::string messy     = dir.file("messy.wxl", good_doc);
    std::string canonical = dir.file("canon.wxl", run({"fmt", messy}).out);
    // A canonical file passes --check silently with exit 0.
    result r              = run({"fmt", "--check", canonical});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.empty());
    r = run({"fmt", "--check", canonical, messy});
    EXPECT_EQ(r.status, 1);
    // Only the non-canonical file is listed, one path per line, and --check leaves it unchanged on
    // disk.
    EXPECT_EQ(r.out, messy + "\n");
    EXPECT_EQ(slurp(messy), good_doc);
}

TEST(tool, fmt_in_place_rewrites_and_keeps_bad_files) {
    scratch_dir dir;
    std::string f        = dir.file("a.wxl", good_doc);
    std::string expected = run({"fmt", f}).out;
    result r             = run({"fmt", "-i", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(slurp(f), expected);

    const std::string bad = ".a = <uint:8> 300;\n";
    std::string b         = dir.file("bad.wxl", bad);
    // A document that fails to read exits 1 and keeps its bytes unchanged.
    r                     = run({"fmt", "-i", b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(b), bad);
    // Nothing but the two documents is left in the directory.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
        (void)entry;
        ++files;
    }
    // Exactly the two documents remain, so the rewrite leaves no extra file behind in the
    // directory.
    EXPECT_EQ(files, 2);
}

// Rewriting through a link changes the target's content, while the link itself stays a link.
TEST(tool, fmt_in_place_follows_symbolic_links) {
    scratch_dir dir;
    std::string target = dir.file("real.wxl", ".a   =  1;\n");
    std::string link   = dir.path + "/link.wxl";
    std::filesystem::create_symlink(target, link);
    std::string expected = run({"fmt", target}).out;
    ASSERT_EQ(run({"fmt", "-i", link}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(slurp(target), expected);
}

TEST(tool, failed_rewrite_leaves_the_original) {
    scratch_dir dir;
    std::string f = dir.file("a.wxl", good_doc);
    // A file size limit below the document's size makes writing the new text fail; the
    // ignored SIGXFSZ and the limit are inherited by the tool.
    struct rlimit old {};
    // The current limit is saved so that it can be restored before any assertion below.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    result r;
    {
        struct rlimit small = old;
        // 32 bytes is smaller than good_doc, so writing the formatted text has to hit the limit.
        small.rlim_cur      = 32;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        r = run({"fmt", "-i", f});
        // Restored right after the run so that the rest of the test, and the test process, are not
        // limited.
        setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(f), good_doc);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
        (void)entry;
        ++files;
    }
    // Only the original remains: the failed write left no partial file next to it.
    EXPECT_EQ(files, 1);
}

TEST(tool, get_prints_values_with_units) {
    scratch_dir dir;
    std::string f = dir.file("a.wxl", good_doc);
    struct get_case {
        const char *path;
        const char *expected;
    };
    const get_case cases[] = {
        {".name",        "widget\n"},
        {".count",       "36\n"    },
        {".height",      "1.65 m\n"},
        {".grid[1][0]",  "3\n"     },
        {"opts.verbose", "true\n"  },
    };
    for (const get_case &c : cases) {
        result r = run({"get", f, c.path});
        EXPECT_EQ(r.status, 0) << c.path << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.path;
    }
    // A path that does not exist exits 1 with a single-line message.
    result missing = run({"get", f, ".nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(lines(missing.err).size(), 1u);
    EXPECT_EQ(run({"get", dir.file("bad.wxl", ".a = <uint:8> 300;\n"), ".a"}).status, 1);
}

TEST(tool, get_converts_between_compatible_units) {
    scratch_dir dir;
    std::string f = dir.file("u.wxl", ".height = 1.65 m;\n.speed = 90 k~m/h;\n.t = 25 °C;\n"
                                      ".n = 3;\n");
    struct conversion {
        const char *path;
        const char *unit;
        double expected;
    };
    // Expected values: 1.65 m is 1.65 / 0.3048 ft, 90 km/h is 90 / 3.6 = 25 m/s, and 25 °C is
    // 298.15 K and 77 °F, so offset units are converted as well as scaled ones.
    const conversion cases[] = {
        {".height", "ft",  1.65 / 0.3048},
        {".height", "c~m", 165.0        },
        {".speed",  "m/s", 25.0         },
        {".t",      "K",   298.15       },
        {".t",      "°F", 77.0         },
    };
    for (const conversion &c : cases) {
        result r = run({"get", f, c.path, "--to", c.unit});
        ASSERT_EQ(r.status, 0) << c.path << " " << c.unit << ": " << r.err;
        // The output must end with a space, the target unit and a newline; the number in front of
        // it is checked to a relative tolerance of 1e-9.
        std::string suffix = std::string(" ") + c.unit + "\n";
        ASSERT_GT(r.out.size(), suffix.size());
        EXPECT_EQ(r.out.substr(r.out.size() - suffix.size()), suffix) << r.out;
        EXPECT_NEAR(std::strtod(r.out.c_str(), nullptr), c.expected, 1e-9 * c.expected) << r.out;
    }
    // A length cannot become a time: exit 1, with a message that names the mismatch.
    result bad = run({"get", f, ".height", "--to", "s"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("incompatible"), std::string::npos) << bad.err;
    // A plain number has no unit to convert from, so asking for metres fails.
    EXPECT_EQ(run({"get", f, ".n", "--to", "m"}).status, 1);
}

TEST(tool, units_describes_and_converts) {
    result r = run({"units", "5 k~m/h", "--to", "m/s"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("unit:      k~m/h\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dimension: m/s\n"), std::string::npos) << r.out;
    size_t v = r.out.find("value:");
    ASSERT_NE(v, std::string::npos);
    // The value follows the six characters of "value:"; 5 km/h is 5 / 3.6, about 1.389 m/s.
    EXPECT_NEAR(std::strtod(r.out.c_str() + v + 6, nullptr), 5 / 3.6, 1e-12);

    r = run({"units", "k~W*h"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("ascii:     k~W*h\n"), std::string::npos) << r.out;
    // The SI factor of k~W*h is 1000 × 3600 = 3600000.
    EXPECT_NE(r.out.find("si factor: 3600000\n"), std::string::npos) << r.out;

    EXPECT_EQ(run({"units", "5 m", "--to", "s"}).status, 1);
}

// Every document of the fuzz corpus goes through check and fmt without a crash.
TEST(tool, fuzz_corpus_never_crashes) {
    std::vector<std::string> files;
    // Three corpus subdirectories are read, and any that is missing is skipped, so the test only
    // skips when none of them yields a file.
    for (const char *sub : {"reader", "dom", "roundtrip"}) {
        std::filesystem::path dir = std::filesystem::path(WEXLAN_FUZZ_CORPUS) / sub;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    if (files.empty()) GTEST_SKIP() << "no fuzz corpus";
    for (const char *cmd : {"check", "fmt"}) {
        std::vector<std::string> args{cmd};
        // All files go into one run per command, so the tool must also carry on past a bad file to
        // the next.
        args.insert(args.end(), files.begin(), files.end());
        result r = run(args);
        // Exit 0 or 1 is allowed because corpus files may be invalid; any other status, including
        // the usage error 2, fails the test, and stderr is cut to 2000 characters.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << cmd << " exit " << r.status << "\n"
                                                    << r.err.substr(0, 2000);
    }
}

} // namespace
