// wexlan - command-line tool over the public vuvoriz API: check, format, query and convert
// wexlan documents. Exit status: 0 success, 1 a document error, 2 a usage error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "wexlan.h"

namespace {

constexpr int exit_ok                 = 0;
constexpr int exit_document           = 1;
constexpr int exit_usage              = 2;
// Inputs larger than 67108864 bytes (64 MiB) get a progress bar when standard error is a terminal,
// both while the file is read and while the reader goes through it.
constexpr uint64_t progress_threshold = 64ull << 20;

// ---- small helpers ---------------------------------------------------------------------

int usage_error(const char *command, const std::string &message) {
    // With an empty command only the program name precedes the message, otherwise the command name
    // follows it; the return value is 2, so callers can return the result directly.
    std::fprintf(stderr, "wexlan%s%s: %s (try --help)\n", command[0] ? " " : "", command,
                 message.c_str());
    return exit_usage;
}

bool is_help(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

// One switch of a command: its name, another name or null, and the flag it sets.
struct switch_arg {
    const char *name;
    const char *alias;
    // Points at the caller's flag; the parser only ever sets it to true, so a flag starts false in
    // the caller and repeating a switch changes nothing.
    bool *set;
};

// Where a command takes arguments that start with "-" as plain arguments.
enum class dash_args {
    refused,     // nowhere: such an argument is an unknown option
    second_only, // as its second plain argument (a path may start with "-")
    anywhere,    // everywhere (a quantity may be negative)
};

// Splits a command's arguments into its switches, "--to UNIT" when `to` is given (which then
// receives the unit and sets `has_to`), and the plain arguments in order. Returns -1 to go
// on, or the exit status once help was printed or a usage error reported.
int parse_args(const char *command, const char *help, int argc, char **argv,
               std::initializer_list<switch_arg> switches, dash_args dash,
               std::vector<std::string> &args, std::string *to = nullptr, bool *has_to = nullptr) {
    // Switch names, help and --to are tested before the dash rule, so they never become plain
    // arguments; every other argument keeps its order in args.
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Help is answered as soon as it is met, with the text on standard output and status 0; an
        // unknown option placed before it is reported first.
        if (is_help(a)) return std::fputs(help, stdout), exit_ok;
        const switch_arg *match = nullptr;
        // Each switch is tried against its name and, when present, its alias, so "-i" and
        // "--in-place" set the same flag.
        for (const switch_arg &sw : switches)
            if (a == sw.name || (sw.alias && a == sw.alias)) match = &sw;
        if (match) {
            *match->set = true;
        } else if (to && a == "--to") {
            // --to takes the next argument whatever it looks like, so "--to -x" gives the unit
            // text "-x"; a repeated --to keeps the last one.
            if (i + 1 >= argc) return usage_error(command, "--to needs a UNIT");
            *to     = argv[++i];
            *has_to = true;
        } else if (a.size() > 1 && a[0] == '-' && dash != dash_args::anywhere &&
                   !(dash == dash_args::second_only && args.size() == 1)) {
            // A lone "-" is one character long and so always a plain argument, meaning standard
            // input. With second_only a dashed argument passes only when exactly one plain
            // argument came before it: in "get doc -a" the "-a" becomes PATH, while "get -a doc"
            // is refused.
            return usage_error(command, "unknown option " + std::string(a));
        } else {
            args.emplace_back(a);
        }
    }
    return -1;
}

std::string display_name(const std::string &path) {
    return path == "-" ? "<stdin>" : path;
}

// Redraws one 40-cell bar in place through a carriage return. For done 16 MiB of total 64 MiB,
// filled is 16*40/64 = 10 cells and the percentage 25; a total of 0 shows a full bar at 100.
void show_progress(const char *what, uint64_t done, uint64_t total) {
    const int width = 40;
    int filled      = total ? static_cast<int>(done * width / total) : width;
    std::fprintf(stderr, "\r%s [", what);
    for (int i = 0; i < width; ++i) std::fputc(i < filled ? '#' : ' ', stderr);
    std::fprintf(stderr, "] %3d%%", total ? static_cast<int>(done * 100 / total) : 100);
    // The line is ended only once the bar is full, so later output starts on a new line.
    if (done >= total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Reads a whole file ("-" = standard input). A large file read on a terminal shows progress.
bool read_input(const std::string &path, std::string &out) {
    // Descriptor 0 stands for "-" and is never closed below, while an opened file is closed on
    // both the error and the success path.
    int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "wexlan: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    uint64_t expected = 0;
    // Only regular files give a size; pipes and terminals leave expected at 0, so nothing is
    // reserved and no progress is shown for them.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) expected = static_cast<uint64_t>(st.st_size);
    bool progress = expected > progress_threshold && ::isatty(2);
    out.clear();
    if (expected) out.reserve(expected);
    char buffer[1 << 16];
    uint64_t last_shown = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried instead of being reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "wexlan: %s: %s\n", display_name(path).c_str(),
                         std::strerror(errno));
            if (fd != 0) ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        // The bar is redrawn after every 4194304 new bytes (4 MiB), not after each 64 KiB read.
        if (progress && out.size() - last_shown >= (4u << 20)) {
            last_shown = out.size();
            // min keeps the bar from going past full when the file grew after fstat.
            show_progress("reading", std::min<uint64_t>(out.size(), expected), expected);
        }
    }
    // The last draw shows 100% and ends the line, even if fewer bytes came than fstat announced.
    if (progress) show_progress("reading", expected, expected);
    if (fd != 0) ::close(fd);
    return true;
}

// The text of one line (from 1) without its line break.
std::string_view line_text(std::string_view text, uint64_t line) {
    size_t start = 0;
    for (uint64_t l = 1; l < line; ++l) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A CRLF line loses its '\r' too, so the printed source line carries no carriage return.
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// The white space that puts a caret under a column: columns count characters from 1 and a
// tab moves to the next multiple of 4. Tabs are kept so the caret lines up in any terminal
// that expands tabs the same way.
std::string caret_prefix(std::string_view line, uint64_t column) {
    // Counts columns the same way as expand_tabs, so the caret lands under the character the
    // column names in the printed line.
    std::string prefix;
    uint64_t col = 1;
    for (size_t i = 0; i < line.size() && col < column; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue; // continuation bytes belong to the character before
        if (c == '\t') {
            // Tab stops sit at columns 1, 5, 9 and so on: from columns 1 to 4 a tab goes to 5,
            // from 5 to 9. For "\tab" and column 6 the tab gives 4 spaces, 'a' one more, and the
            // caret falls under 'b'.
            uint64_t next = ((col - 1) / 4 + 1) * 4 + 1;
            prefix.append(next - col, ' ');
            col = next;
        } else {
            prefix.push_back(' ');
            ++col;
        }
    }
    // A column past the end of the line, as for an error right at its end, is reached with extra
    // spaces.
    if (col < column) prefix.append(column - col, ' ');
    return prefix;
}

std::string expand_tabs(std::string_view line) {
    std::string out;
    uint64_t col = 1;
    // Every byte other than a tab is copied, so UTF-8 text stays intact while the column count
    // follows characters.
    for (char ch : line) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            uint64_t next = ((col - 1) / 4 + 1) * 4 + 1;
            out.append(next - col, ' ');
            col = next;
            continue;
        }
        // Control bytes would garble the terminal; show them as "?".
        out.push_back(c < 0x20 || c == 0x7F ? '?' : ch);
        // Continuation bytes are copied but do not advance col, matching caret_prefix, which skips
        // them.
        if ((c & 0xC0) != 0x80) ++col;
    }
    return out;
}

void print_error(const std::string &name, std::string_view text, wxl_status status, uint64_t line,
                 uint64_t column) {
    // The status text comes from the library's error table, which takes the code as a signed
    // value.
    const char *status_name = wxl_error_to_string(static_cast<int32_t>(status));
    if (line == 0) {
        std::printf("%s: error: %s\n", name.c_str(), status_name);
        return;
    }
    std::printf("%s:%llu:%llu: error: %s\n", name.c_str(), static_cast<unsigned long long>(line),
                static_cast<unsigned long long>(column), status_name);
    std::string_view src = line_text(text, line);
    // The source line with tabs expanded follows, then the caret line: for column 5 in a line
    // without tabs, four spaces and '^'.
    std::printf("%s\n%s^\n", expand_tabs(src).c_str(), caret_prefix(src, column).c_str());
}

// ---- reading ---------------------------------------------------------------------------

struct error_record {
    wxl_status status;
    uint64_t line;
    uint64_t column;
};

// Error callback for recovery mode: user is the vector of records, and each reported error is
// appended in the order reported; the last two arguments are not used.
void collect_error(void *user, wxl_status status, uint64_t line, uint64_t column, uint32_t,
                   uint64_t) {
    static_cast<std::vector<error_record> *>(user)->push_back({status, line, column});
}

struct reader_handle {
    // Created with the handle and destroyed with it on every return; callers test reader for null
    // before using it.
    wxlr_reader *reader = wxlr_reader_create();
    ~reader_handle() { wxlr_reader_destroy(reader); }
};

// A memory source that shows how far the reader has come; used for large texts read on a
// terminal, so the bar moves while the document is checked or formatted.
struct progress_state {
    const char *what;
    const char *data;
    uint64_t size;
    // Next byte of data to hand to the reader.
    uint64_t position;
    // Position at the last redraw, set to size once the final bar is drawn.
    uint64_t last_shown;
};

// The state pointer is stored bytewise in source->user and copied back out with memcpy. Each call
// hands out up to capacity bytes; at the end it gives count 0 and still returns true.
bool progress_read(wxlr_source *source, uint8_t *buffer, uint32_t capacity, uint32_t *count) {
    progress_state *st;
    std::memcpy(&st, source->user, sizeof st);
    uint64_t n = std::min<uint64_t>(capacity, st->size - st->position);
    std::memcpy(buffer, st->data + st->position, n);
    st->position += n;
    *count = static_cast<uint32_t>(n);
    // Redraws every 4 MiB and once at the end; setting last_shown to size makes the final draw
    // happen a single time even if the reader asks again past the end.
    if (st->position - st->last_shown >= (4u << 20) || (n == 0 && st->last_shown != st->size)) {
        st->last_shown = n == 0 ? st->size : st->position;
        show_progress(st->what, st->last_shown, st->size);
    }
    return true;
}

// Opens a reader on a text: in place, or through the progress source for large texts when
// standard error is a terminal.
bool open_text(wxlr_reader *reader, const std::string &text, const wxlr_read_options &options,
               progress_state &state, const char *what) {
    // Texts up to the threshold, or any text when standard error is not a terminal, are read in
    // place without a source.
    if (text.size() <= progress_threshold || !::isatty(2))
        return wxlr_open_read_mem(reader, text.data(), text.size(), nullptr, 0, &options);
    // state belongs to the caller and must stay alive while the reader runs, since the source
    // keeps only a pointer to it.
    state = progress_state{what, text.data(), text.size(), 0, 0};
    wxlr_source source{};
    source.read       = progress_read;
    progress_state *p = &state;
    std::memcpy(source.user, &p, sizeof p);
    return wxlr_open_read_source(reader, &source, nullptr, &options);
}

// Reads a document with full typing; prints every error. Returns true when clean.
bool check_text(const std::string &name, const std::string &text, bool all) {
    reader_handle r;
    std::vector<error_record> errors;
    progress_state progress{};
    wxlr_read_options options{};
    // With all, the reader recovers after errors and each one lands in errors through
    // collect_error; without it, reading stops at the first error.
    options.recover   = all ? 1 : 0;
    options.on_error  = all ? collect_error : nullptr;
    options.user_data = &errors;
    // A reader that cannot be created or opened is reported as out of memory, without a position.
    if (!r.reader || !open_text(r.reader, text, options, progress, "checking")) {
        std::fprintf(stderr, "wexlan: %s: out of memory\n", name.c_str());
        return false;
    }
    bool ok = wxlr_read(r.reader);
    if (all) {
        for (const error_record &e : errors) print_error(name, text, e.status, e.line, e.column);
        // When reading fails but the callback collected nothing, the reader's own last error is
        // printed instead.
        if (!ok && errors.empty())
            print_error(name, text, wxlr_reader_get_error(r.reader),
                        wxlr_reader_get_error_line(r.reader),
                        wxlr_reader_get_error_column(r.reader));
        // With recovery, success also needs an empty error list and no recoveries, because the
        // read itself may succeed after recovering.
        return ok && errors.empty() && wxlr_reader_get_recovery_count(r.reader) == 0;
    }
    if (!ok)
        print_error(name, text, wxlr_reader_get_error(r.reader),
                    wxlr_reader_get_error_line(r.reader), wxlr_reader_get_error_column(r.reader));
    return ok;
}

struct doc_handle {
    wxl_dom_doc *doc = nullptr;
    ~doc_handle() { wxl_dom_doc_destroy(doc); }
};

// Parses a document into a tree; prints a positioned error when the text does not read.
bool parse_tree(const std::string &name, const std::string &text, doc_handle &out) {
    // wxl_dom_parse takes a 32-bit length, so texts above 4294967295 bytes are refused before
    // parsing.
    if (text.size() > 0xFFFFFFFFu) {
        std::printf("%s: error: %s\n", name.c_str(), "text_data_too_long");
        return false;
    }
    // The streaming check runs first because it knows line and column; errors found only by the
    // tree parser are printed without a position.
    if (!check_text(name, text, false)) return false;
    out.doc = wxl_dom_parse(text.data(), static_cast<uint32_t>(text.size()));
    if (!out.doc) {
        std::fprintf(stderr, "wexlan: %s: out of memory\n", name.c_str());
        return false;
    }
    wxl_status status = wxl_dom_doc_get_parse_error(out.doc);
    if (status != 0) {
        print_error(name, text, status, 0, 0);
        return false;
    }
    return true;
}

// ---- check -----------------------------------------------------------------------------

const char check_help[] =
    "usage: wexlan check [--strict] [--all] FILE...\n"
    "Reads each FILE (\"-\" for standard input) with full value typing and reports errors as\n"
    "FILE:LINE:COLUMN: error: STATUS, followed by the line and a caret under the column.\n"
    "  --strict  also build the document tree: duplicate keys and array shapes\n"
    "  --all     recover after each error and report all of them\n"
    "Exit status: 0 all files are valid, 1 a file has errors, 2 usage error.\n";

int cmd_check(int argc, char **argv) {
    bool strict = false, all = false;
    std::vector<std::string> files;
    if (int rc = parse_args("check", check_help, argc, argv,
                            {
                                {"--strict", nullptr, &strict},
                                {"--all",    nullptr, &all   }
    },
                            dash_args::refused, files);
        rc >= 0)
        return rc;
    if (files.empty()) return usage_error("check", "no FILE given");
    int rc = exit_ok;
    // Every file is handled even after a failure; the status becomes 1 if any of them fails.
    for (const std::string &f : files) {
        std::string text;
        if (!read_input(f, text)) {
            rc = exit_document;
            continue;
        }
        std::string name = display_name(f);
        if (!check_text(name, text, all)) {
            rc = exit_document;
            continue;
        }
        // The tree is built only for files that passed the streaming check, and parse_tree repeats
        // that check without recovery before building it.
        if (strict) {
            doc_handle doc;
            if (!parse_tree(name, text, doc)) rc = exit_document;
        }
    }
    return rc;
}

// ---- fmt -------------------------------------------------------------------------------

bool string_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    // The target string pointer is stored bytewise in sink->user; every write appends and reports
    // success.
    std::string *out;
    std::memcpy(&out, sink->user, sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    return true;
}

void string_sink(wxlr_sink &sink, std::string &out) {
    // The sink is reset to zero first, so fields other than write and user start empty.
    sink           = wxlr_sink{};
    sink.write     = string_sink_write;
    std::string *p = &out;
    std::memcpy(sink.user, &p, sizeof p);
}

struct canon_handle {
    wxlr_canon_observer *observer = nullptr;
    ~canon_handle() { wxlr_canon_observer_destroy(observer); }
};

// Renders the canonical form of a document; prints the error when it does not read.
bool canonical_text(const std::string &name, const std::string &text, bool pretty,
                    std::string &out) {
    // Declaration order sets destruction order: the reader goes first, then the observer, then the
    // sink it writes through, so each is destroyed before what it was given.
    wxlr_sink sink;
    string_sink(sink, out);
    canon_handle canon;
    canon.observer = wxlr_canon_observer_create(&sink, pretty);
    reader_handle r;
    if (!canon.observer || !r.reader) {
        std::fprintf(stderr, "wexlan: %s: out of memory\n", name.c_str());
        return false;
    }
    uint16_t major = 0, minor = 0;
    // When the text declares a version, the observer gets it, so the canonical output keeps the
    // declared version.
    if (wxlr_peek_version(text.data(), text.size(), &major, &minor))
        wxlr_canon_observer_set_version(canon.observer, major, minor);
    progress_state progress{};
    wxlr_read_options options{};
    options.user_data = canon.observer;
    // Each event the reader parses goes to the observer, which writes canonical text into out
    // through the sink.
    options.on_event  = wxlr_canon_observer_on_event;
    if (!open_text(r.reader, text, options, progress, "formatting")) {
        std::fprintf(stderr, "wexlan: %s: out of memory\n", name.c_str());
        return false;
    }
    if (!wxlr_read(r.reader)) {
        print_error(name, text, wxlr_reader_get_error(r.reader),
                    wxlr_reader_get_error_line(r.reader), wxlr_reader_get_error_column(r.reader));
        return false;
    }
    // Callers use out only when this returns true, so a failing finish counts as a failed format.
    return wxlr_canon_observer_finish(canon.observer);
}

bool write_all(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may accept fewer bytes than asked, so the loop continues from where it stopped.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is treated as failure too, so the loop cannot spin without progress.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces a file's content atomically: a temporary file beside it is written, synced and
// renamed over it. On any failure the temporary file is removed and the original stays.
bool rewrite_atomically(const std::string &given, const std::string &data) {
    // A symbolic link is followed, so the file it names is rewritten and the link stays.
    std::string path = given;
    // realpath fails for a missing file or a broken link; then the given path is kept and stat
    // below reports the error.
    if (char *real = ::realpath(given.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    struct stat st {};
    // The stat result supplies the permission bits given to the new file.
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "wexlan: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // The temporary file sits in the target's own directory, so the rename stays within one file
    // system; mkstemp fills in the six X with a unique name and opens the file.
    std::string tmp = path + ".wexlan-XXXXXX";
    int fd          = ::mkstemp(tmp.data());
    if (fd < 0) {
        std::fprintf(stderr, "wexlan: %s: cannot create temporary file: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // The steps stop at the first failure: content, then the original's mode (07777 keeps the
    // permission, set-id and sticky bits), then fsync so the data is on disk before the rename
    // makes it visible.
    bool ok   = write_all(fd, data) && ::fchmod(fd, st.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which could overwrite it.
    int saved = errno;
    // A close failure counts only if everything before succeeded; otherwise the first error is
    // kept.
    if (::close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        std::fprintf(stderr, "wexlan: %s: cannot rewrite: %s\n", path.c_str(),
                     std::strerror(saved));
    }
    return ok;
}

const char fmt_help[] =
    "usage: wexlan fmt [--compact] [--check] [-i] FILE...\n"
    "Writes the canonical form of each FILE (\"-\" for standard input) to standard output,\n"
    "keeping the version the document declares.\n"
    "  --compact  no optional white space (default: one member per line, tab indentation)\n"
    "  --check    write nothing; list the files that are not canonical and exit 1\n"
    "  -i         rewrite the files in place (atomically: a failure leaves them untouched)\n"
    "Exit status: 0 success, 1 a file has errors or is not canonical, 2 usage error.\n";

int cmd_fmt(int argc, char **argv) {
    bool compact = false, check = false, in_place = false;
    std::vector<std::string> files;
    if (int rc = parse_args("fmt", fmt_help, argc, argv,
                            {
                                {"--compact", nullptr,      &compact },
                                {"--check",   nullptr,      &check   },
                                {"-i",        "--in-place", &in_place}
    },
                            dash_args::refused, files);
        rc >= 0)
        return rc;
    if (files.empty()) return usage_error("fmt", "no FILE given");
    // --check writes nothing and -i writes files, so the two cannot be combined.
    if (check && in_place) return usage_error("fmt", "--check and -i cannot be combined");
    // Standard input cannot be renamed over, so -i refuses "-" before any file is touched.
    if (in_place)
        for (const std::string &f : files)
            if (f == "-") return usage_error("fmt", "-i cannot rewrite standard input");
    int rc = exit_ok;
    for (const std::string &f : files) {
        std::string text, out;
        std::string name = display_name(f);
        if (!read_input(f, text) || !canonical_text(name, text, !compact, out)) {
            rc = exit_document;
            continue;
        }
        if (check) {
            // The comparison is byte for byte, so any difference, white space included, lists the
            // file on standard output.
            if (out != text) {
                std::printf("%s\n", name.c_str());
                rc = exit_document;
            }
        } else if (in_place) {
            // An already canonical file is not rewritten, so it keeps its timestamps and inode.
            if (out != text && !rewrite_atomically(f, out)) rc = exit_document;
        } else if (!write_all(1, out)) {
            std::fprintf(stderr, "wexlan: cannot write standard output: %s\n",
                         std::strerror(errno));
            return exit_document;
        }
    }
    return rc;
}

// ---- values as text --------------------------------------------------------------------

std::string format_double(double v) {
    // nan and the infinities get fixed words; finite values use to_chars, which gives the shortest
    // text that reads back to the same double, such as "0.1" or "100".
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

std::string unit_text(const wxl_unit &unit, uint32_t flags = 0) {
    char buf[WXL_UNIT_STRING_MAX];
    // A negative length means the unit could not be rendered; "?" is shown instead.
    int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, flags, unit);
    return n < 0 ? std::string("?") : std::string(buf, static_cast<size_t>(n));
}

bool has_unit(const wxl_unit &unit) {
    // A unit with no parts has no unit, and a unit that renders as "no_unit" counts as none as
    // well.
    if (unit.count == 0) return false;
    std::string t = unit_text(unit);
    return t != "no_unit";
}

std::string integer_text(const wxl_dom_node *node) {
    // The library allocates the base-10 text and takes it back through its own free function; "?"
    // stands for a failed conversion.
    char *s = wxl_dom_int_to_str(node, 10);
    if (!s) return "?";
    std::string out = s;
    wxl_dom_free_string(s);
    return out;
}

std::string type_text(const wxl_type_annotation &t) {
    // The name is picked by the position of t.type, so only codes 1 to 8 give a name and any other
    // code gives an empty text.
    static const char *const names[] = {"",          "utf8",      "sint", "uint",    "float",
                                        "float_fix", "float_dec", "bool", "datetime"};
    if (t.type == 0 || t.type > 8) return {};
    std::string out = names[t.type];
    if (t.bits) {
        out += ":";
        out += std::to_string(t.bits);
    }
    // Extras follow the bits: datetime adds its epoch name after "," or ":", float_fix adds
    // ",param", and sint, uint and float add ",_param" unless param is 0 or 10. A float_fix of 32
    // bits with param 3 gives "float_fix:32,3"; a uint of 64 bits with param 16 gives
    // "uint:64,_16".
    if (t.type == WXL_TYPE_DATETIME) {
        const char *epoch = wxlr_datetime_epoch_name(t);
        if (epoch) out += std::string(t.bits ? "," : ":") + epoch;
    } else if (t.type == WXL_TYPE_FLOAT_FIX && t.param) {
        {
            out += ",";
            out += std::to_string(t.param);
        }
    } else if ((t.type == WXL_TYPE_SINT || t.type == WXL_TYPE_UINT || t.type == WXL_TYPE_FLOAT) &&
               t.param && t.param != 10) {
        {
            out += ",_";
            out += std::to_string(t.param);
        }
    }
    return out;
}

void json_string(std::string &out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Standard base64 with padding, three bytes to four characters: the single byte "M" (0x4D) gives
// "TQ==", and an empty input gives an empty text.
std::string base64(const uint8_t *data, uint32_t length) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t i = 0;
    for (; i + 2 < length; i += 3) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One remaining byte gives two characters and "==", two remaining bytes give three characters
    // and "=".
    if (i < length) {
        uint32_t v = uint32_t{data[i]} << 16;
        if (i + 1 < length) v |= uint32_t{data[i + 1]} << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < length ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Every integer with a magnitude up to 2^53 is exact as a double, so JSON readers that parse
// numbers as doubles keep these; larger ones are written as strings.
constexpr uint64_t json_safe_integer = 9007199254740992ull; // 2^53

// json_plain_value and json_node call each other for struct members and array elements.
void json_node(std::string &out, const wxl_dom_node *node, bool typed, int depth);

void json_plain_value(std::string &out, const wxl_dom_node *node, bool typed, int depth) {
    switch (wxl_dom_node_type(node)) {
    case WXL_DOM_NULL:
        out += "null";
        return;
    case WXL_DOM_BOOL: {
        bool b = false;
        wxl_dom_get_bool(node, &b);
        out += b ? "true" : "false";
        return;
    }
    case WXL_DOM_INTEGER: {
        int64_t i;
        uint64_t u;
        // The magnitude is taken in unsigned arithmetic so INT64_MIN does not overflow; a value
        // past both checks, such as 9007199254740993, goes out as a quoted decimal string.
        if (wxl_dom_get_i64(node, &i) &&
            (i >= 0 ? static_cast<uint64_t>(i) : 0 - static_cast<uint64_t>(i)) <= json_safe_integer)
            out += std::to_string(i);
        else if (wxl_dom_get_u64(node, &u) && u <= json_safe_integer)
            out += std::to_string(u);
        else
            json_string(out, integer_text(node));
        return;
    }
    case WXL_DOM_FLOAT: {
        double d = 0;
        wxl_dom_get_float(node, &d);
        // JSON has no literal for nan or infinity, so those go out as the strings "nan", "inf" or
        // "-inf".
        if (std::isfinite(d))
            out += format_double(d);
        else
            json_string(out, format_double(d));
        return;
    }
    case WXL_DOM_STRING:
    case WXL_DOM_PLAIN:
    case WXL_DOM_REFERENCE: {
        const char *s  = nullptr;
        uint32_t n     = 0;
        wxl_dom_kind k = wxl_dom_node_type(node);
        if (k == WXL_DOM_STRING)
            wxl_dom_get_string(node, &s, &n);
        else if (k == WXL_DOM_PLAIN)
            wxl_dom_get_symbol(node, &s, &n);
        else
            wxl_dom_get_reference(node, &s, &n);
        // A null text pointer is read as an empty string.
        json_string(out, std::string_view(s ? s : "", n));
        return;
    }
    case WXL_DOM_OCTETS: {
        const uint8_t *p = nullptr;
        uint32_t n       = 0;
        wxl_dom_get_octets(node, &p, &n);
        // Octets become a base64 JSON string.
        json_string(out, base64(p, n));
        return;
    }
    case WXL_DOM_STRUCT: {
        uint32_t count         = wxl_dom_struct_count(node);
        const wxl_dom_entry *e = wxl_dom_struct_entries(node);
        out += '{';
        // Members keep the order in which the tree stores them.
        for (uint32_t i = 0; i < count; ++i) {
            if (i) out += ',';
            json_string(out, e[i].key);
            out += ':';
            json_node(out, e[i].node, typed, depth + 1);
        }
        out += '}';
        return;
    }
    case WXL_DOM_ARRAY: {
        uint32_t count   = wxl_dom_array_count(node);
        uint32_t rows    = wxl_dom_array_dims(node);
        // An array with several rows becomes an array of rows only when its count splits evenly: 6
        // elements in 2 rows give [[a,b,c],[d,e,f]], while 7 in 2 rows stay flat. When nested with
        // a non-zero count, count is at least rows, so per_row is at least 1.
        bool nested      = rows > 1 && count % rows == 0;
        uint32_t per_row = nested ? count / rows : count;
        out += '[';
        for (uint32_t i = 0; i < count; ++i) {
            if (nested && i % per_row == 0)
                out += i ? "],[" : "[";
            else if (i)
                out += ',';
            json_node(out, wxl_dom_array_at(node, i), typed, depth + 1);
        }
        // The last row is closed only if one was opened, so an empty array with rows prints [].
        if (nested && count) out += ']';
        out += ']';
        return;
    }
    default:
        // Kinds not handled above are written as null.
        out += "null";
        return;
    }
}

// In typed mode a scalar with a type annotation or a unit is wrapped, e.g. a uint of 8 bits as
// {"value":5,"type":"uint:8"}; structs and arrays are never wrapped, only their members.
void json_node(std::string &out, const wxl_dom_node *node, bool typed, int depth) {
    if (typed) {
        wxl_type_annotation t = wxl_dom_get_value_type(node);
        wxl_unit u{};
        wxl_dom_get_unit(&u, node);
        bool annotated = t.type != 0;
        bool unit      = has_unit(u);
        wxl_dom_kind k = wxl_dom_node_type(node);
        if ((annotated || unit) && k != WXL_DOM_STRUCT && k != WXL_DOM_ARRAY) {
            out += "{\"value\":";
            json_plain_value(out, node, typed, depth);
            if (annotated) {
                out += ",\"type\":";
                json_string(out, type_text(t));
            }
            if (unit) {
                out += ",\"unit\":";
                json_string(out, unit_text(u));
            }
            out += '}';
            return;
        }
    }
    json_plain_value(out, node, typed, depth);
}

// Text of a value for `get`: numbers with their unit, texts as they are, others as JSON.
std::string value_text(const wxl_dom_node *node) {
    wxl_dom_kind k = wxl_dom_node_type(node);
    std::string out;
    if (k == WXL_DOM_INTEGER) {
        out = integer_text(node);
    } else if (k == WXL_DOM_FLOAT) {
        double d = 0;
        wxl_dom_get_float(node, &d);
        out = format_double(d);
    } else if (k == WXL_DOM_STRING || k == WXL_DOM_PLAIN || k == WXL_DOM_REFERENCE) {
        const char *s = nullptr;
        uint32_t n    = 0;
        if (k == WXL_DOM_STRING)
            wxl_dom_get_string(node, &s, &n);
        else if (k == WXL_DOM_PLAIN)
            wxl_dom_get_symbol(node, &s, &n);
        else
            wxl_dom_get_reference(node, &s, &n);
        out.assign(s ? s : "", n);
        // A reference gets a leading '&', so the reference text a prints as &a.
        if (k == WXL_DOM_REFERENCE) out.insert(0, 1, '&');
    } else {
        // Booleans, null, octets, structs and arrays print as compact JSON, such as true or [1,2].
        json_plain_value(out, node, false, 0);
    }
    wxl_unit u{};
    wxl_dom_get_unit(&u, node);
    // The unit follows after one space when the value has one.
    if (has_unit(u)) {
        out += " ";
        out += unit_text(u);
    }
    return out;
}

// Converts value in `from` to `to`, through the SI values when a temperature scale with its
// own zero point takes part (20 degC to K).
bool convert_value(double value, const wxl_unit &from, const wxl_unit &to, double &out) {
    // Incompatible units are refused before any factor is asked for.
    if (!wxl_units_compatible(from, to)) return false;
    bool ok = false, has_offset = false;
    double factor = wxl_unit_convert_factor(&ok, &has_offset, from, to);
    // A plain ratio between the units is used directly when no zero-point offset takes part.
    if (ok && !has_offset) {
        out = value * factor;
        // An overflowing, infinite result counts as a failed conversion.
        return std::isfinite(out);
    }
    bool ok_from = false, ok_to = false;
    double o_from = 0, o_to = 0;
    double f_from = wxl_unit_to_si_factor(nullptr, &o_from, &ok_from, from);
    double f_to   = wxl_unit_to_si_factor(nullptr, &o_to, &ok_to, to);
    // A target factor of 0 is refused, as the division below would not give a number.
    if (!ok_from || !ok_to || f_to == 0) return false;
    // value*f_from + o_from is the SI value, from which o_to is removed before dividing by f_to:
    // with a source of factor 1 and offset 273.15 and K as factor 1 and offset 0, 20 gives 293.15.
    out = (value * f_from + o_from - o_to) / f_to;
    return std::isfinite(out);
}

// Parses a unit given on the command line ("no_unit" and "1" mean none).
bool parse_unit_arg(const std::string &text, wxl_unit &out) {
    // "1" is handled here and gives the empty unit directly.
    if (text == "1") {
        out = wxl_unit{};
        return true;
    }
    bool ok = false;
    out     = wxl_parse_unit(text.c_str(), &ok);
    // A parsed unit must be empty or pass wxl_unit_valid; otherwise it counts as not a unit.
    return ok && (out.count == 0 || wxl_unit_valid(out));
}

// ---- get -------------------------------------------------------------------------------

const char get_help[] =
    "usage: wexlan get FILE PATH [--to UNIT]\n"
    "Prints the value at PATH (as .config.ports[2]) with its unit.\n"
    "  --to UNIT  convert a numeric value to another compatible unit\n"
    "Exit status: 0 found, 1 document error, missing path or incompatible unit, 2 usage error.\n";

int cmd_get(int argc, char **argv) {
    std::vector<std::string> args;
    std::string to;
    bool has_to = false;
    // second_only lets PATH start with "-" while a dashed FILE is still refused as an option.
    if (int rc =
            parse_args("get", get_help, argc, argv, {}, dash_args::second_only, args, &to, &has_to);
        rc >= 0)
        return rc;
    if (args.size() != 2) return usage_error("get", "expected FILE and PATH");
    wxl_unit target{};
    // The unit is checked before the file is read, so a bad --to is a usage error (2) and the
    // input is not touched.
    if (has_to && !parse_unit_arg(to, target)) return usage_error("get", "not a unit: " + to);
    std::string text;
    if (!read_input(args[0], text)) return exit_document;
    std::string name = display_name(args[0]);
    doc_handle doc;
    if (!parse_tree(name, text, doc)) return exit_document;
    // A path with no value behind it yields null and ends with status 1.
    const wxl_dom_node *node = wxl_dom_lookup(doc.doc, args[1].c_str());
    if (!node) {
        std::fprintf(stderr, "wexlan: %s: no value at %s\n", name.c_str(), args[1].c_str());
        return exit_document;
    }
    if (!has_to) {
        std::printf("%s\n", value_text(node).c_str());
        return exit_ok;
    }
    wxl_dom_kind k = wxl_dom_node_type(node);
    double value   = 0;
    // Integers are read as doubles too; a value that is not a number, or cannot be read as a
    // double, ends with status 1.
    if ((k != WXL_DOM_INTEGER && k != WXL_DOM_FLOAT) || !wxl_dom_get_float(node, &value)) {
        std::fprintf(stderr, "wexlan: %s: the value at %s is not a number\n", name.c_str(),
                     args[1].c_str());
        return exit_document;
    }
    wxl_unit from{};
    // A value without unit leaves the empty unit here, which convert_value then checks against the
    // target.
    wxl_dom_get_unit(&from, node);
    double converted = 0;
    if (!convert_value(value, from, target, converted)) {
        std::fprintf(stderr, "wexlan: cannot convert %s to %s: incompatible units\n",
                     has_unit(from) ? unit_text(from).c_str() : "a value without unit",
                     has_unit(target) ? unit_text(target).c_str() : "no unit");
        return exit_document;
    }
    // The converted number gets the target unit after a space, or nothing when the target has no
    // unit.
    std::string out = format_double(converted);
    if (has_unit(target)) {
        out += " ";
        out += unit_text(target);
    }
    std::printf("%s\n", out.c_str());
    return exit_ok;
}

// ---- json ------------------------------------------------------------------------------

const char json_help[] =
    "usage: wexlan json [--typed] FILE\n"
    "Prints the document as JSON: structs as objects in order, arrays, rows as arrays of\n"
    "arrays, integers beyond 53 bits as strings, octets as base64.\n"
    "  --typed  wrap annotated or unit-carrying values as {\"value\", \"type\", \"unit\"}\n"
    "Exit status: 0 success, 1 document error, 2 usage error.\n";

int cmd_json(int argc, char **argv) {
    bool typed = false;
    std::vector<std::string> files;
    if (int rc = parse_args("json", json_help, argc, argv,
                            {
                                {"--typed", nullptr, &typed}
    },
                            dash_args::refused, files);
        rc >= 0)
        return rc;
    if (files.size() != 1) return usage_error("json", "expected one FILE");
    std::string text;
    if (!read_input(files[0], text)) return exit_document;
    doc_handle doc;
    if (!parse_tree(display_name(files[0]), text, doc)) return exit_document;
    // The top level becomes one object of the document's entries in order, and the whole text goes
    // out in a single write at the end, so a failed parse prints nothing on standard output.
    std::string out        = "{";
    uint32_t count         = wxl_dom_doc_count(doc.doc);
    const wxl_dom_entry *e = wxl_dom_doc_entries(doc.doc);
    for (uint32_t i = 0; i < count; ++i) {
        if (i) out += ',';
        json_string(out, e[i].key);
        out += ':';
        json_node(out, e[i].node, typed, 1);
    }
    out += "}\n";
    // A failing write to standard output gives status 1.
    return write_all(1, out) ? exit_ok : exit_document;
}

// ---- units -----------------------------------------------------------------------------

const char units_help[] =
    "usage: wexlan units EXPR [--to UNIT]\n"
    "Parses a unit (\"k~m/h\") or a quantity (\"5 k~m/h\") and prints its canonical Unicode\n"
    "and ASCII texts, its SI factor and dimension, and the value converted.\n"
    "  --to UNIT  convert to another compatible unit (default: coherent SI units)\n"
    "Exit status: 0 success, 1 incompatible units, 2 usage error or a malformed EXPR.\n";

// Coherent SI units of a dimension, as "m^2*k~g/s^2"; "1" for none.
std::string dimension_text(const int32_t dim[WXL_UNIT_DIMENSIONS]) {
    // Names follow the index order of the dimension vector.
    static const char *const names[WXL_UNIT_DIMENSIONS] = {"m", "k~g", "s", "A", "K", "mol", "cd"};
    std::string num, den;
    for (int i = 0; i < WXL_UNIT_DIMENSIONS; ++i) {
        if (!dim[i]) continue;
        // Positive exponents go into the numerator joined by "*", negative ones into the
        // denominator joined by "/": exponents 1, 1 and -2 on the first three give "m*k~g/s^2",
        // and s alone at -1 gives "1/s".
        std::string &side = dim[i] > 0 ? num : den;
        int32_t power     = dim[i] > 0 ? dim[i] : -dim[i];
        if (!side.empty()) side += dim[i] > 0 ? "*" : "/";
        side += names[i];
        if (power != 1) {
            side += "^";
            side += std::to_string(power);
        }
    }
    if (num.empty() && den.empty()) return "1";
    std::string out = num.empty() ? std::string("1") : num;
    if (!den.empty()) {
        out.push_back('/');
        out.append(den);
    }
    return out;
}

int cmd_units(int argc, char **argv) {
    std::vector<std::string> args;
    std::string to;
    bool has_to = false;
    // anywhere lets a negative quantity such as "-5 m" through as plain arguments.
    if (int rc = parse_args("units", units_help, argc, argv, {}, dash_args::anywhere, args, &to,
                            &has_to);
        rc >= 0)
        return rc;
    if (args.empty()) return usage_error("units", "no EXPR given");
    std::string expr;
    // Plain arguments are joined with single spaces, so "5 k~m/h" may come as one argument or two.
    for (const std::string &a : args) expr += (expr.empty() ? "" : " ") + a;
    // A leading number makes the expression a quantity.
    size_t start = expr.find_first_not_of(" \t");
    if (start == std::string::npos) return usage_error("units", "no EXPR given");
    expr          = expr.substr(start);
    double value  = 1;
    bool quantity = false;
    {
        char *end = nullptr;
        errno     = 0;
        double v  = std::strtod(expr.c_str(), &end);
        // A leading number counts only when followed by the end or white space: "5 k~m/h" gives
        // value 5 and the unit text "k~m/h", "5k~m" stays one unit text, and "5" alone is a
        // quantity with no unit.
        if (end != expr.c_str() && (*end == '\0' || *end == ' ' || *end == '\t')) {
            value    = v;
            quantity = true;
            expr     = std::string(end);
            size_t s = expr.find_first_not_of(" \t");
            expr     = s == std::string::npos ? std::string() : expr.substr(s);
        }
    }
    size_t end = expr.find_last_not_of(" \t");
    if (end != std::string::npos) expr.resize(end + 1);
    wxl_unit unit{};
    // An empty expression keeps the empty unit, as for a bare number.
    if (!expr.empty() && !parse_unit_arg(expr, unit))
        return usage_error("units", "not a unit: " + expr);
    wxl_unit target{};
    if (has_to && !parse_unit_arg(to, target)) return usage_error("units", "not a unit: " + to);
    std::printf("unit:      %s\n", unit_text(unit).c_str());
    std::printf("ascii:     %s\n", unit_text(unit, WXL_UNIT_FLAG_ASCII).c_str());
    bool ok = false, has_offset = false;
    double offset = 0;
    // ok false means the unit has no SI factor, which is then reported as none.
    double factor = wxl_unit_to_si_factor(&has_offset, &offset, &ok, unit);
    int32_t dim[WXL_UNIT_DIMENSIONS];
    bool dim_ok = wxl_unit_dimension_vector(dim, unit);
    if (ok) {
        std::printf("si factor: %s", format_double(factor).c_str());
        if (has_offset) std::printf(" (offset %s)", format_double(offset).c_str());
        std::printf("\n");
    } else {
        std::printf("si factor: none\n");
    }
    std::printf("dimension: %s\n", dim_ok ? dimension_text(dim).c_str() : "none");
    // A bare unit without --to stops after the description; a quantity or --to goes on to print a
    // value.
    if (!quantity && !has_to) return exit_ok;
    if (!has_to) {
        if (!ok) return exit_ok;
        // The SI value applies the offset too, so 20 in a unit of factor 1 and offset 273.15 gives
        // 293.15.
        double si = value * factor + offset;
        // The coherent SI unit of the dimension, named where one fits.
        double scale     = 1;
        bool inexact     = false;
        wxl_unit reduced = wxl_unit_reduce(&scale, &inexact, unit);
        // Units with an offset start from the name K; others from their reduced unit in simplified
        // ASCII text.
        std::string si_unit =
            has_offset ? std::string("K")
                       : unit_text(reduced, WXL_UNIT_FLAG_SIMPLIFY | WXL_UNIT_FLAG_ASCII);
        if (unit.count == 0 || si_unit == "no_unit") si_unit.clear();
        // The reduced unit may still carry non-SI units (h, ft); print base units then.
        wxl_unit si_parsed{};
        double si_factor = 0;
        bool si_ok       = false;
        if (!si_unit.empty() && parse_unit_arg(si_unit, si_parsed))
            si_factor = wxl_unit_to_si_factor(nullptr, nullptr, &si_ok, si_parsed);
        // The reduced name is kept only if it parses again with an SI factor of exactly 1; a name
        // still holding h, whose factor is 3600, falls back to the base-unit text of the
        // dimension.
        if (si_unit.empty() || !si_ok || si_factor != 1)
            si_unit = dim_ok ? dimension_text(dim) : "";
        // A dimensionless result prints no unit.
        if (si_unit == "1") si_unit.clear();
        std::printf("value:     %s%s%s\n", format_double(si).c_str(), si_unit.empty() ? "" : " ",
                    si_unit.c_str());
        return exit_ok;
    }
    // With --to, a bare unit converts the value 1, so "units k~m/h --to m/s" prints what one k~m/h
    // is in m/s.
    double converted = 0;
    if (!convert_value(value, unit, target, converted)) {
        std::fprintf(stderr, "wexlan: cannot convert %s to %s: incompatible units\n",
                     unit_text(unit).c_str(), unit_text(target).c_str());
        return exit_document;
    }
    std::printf("value:     %s%s%s\n", format_double(converted).c_str(),
                has_unit(target) ? " " : "", has_unit(target) ? unit_text(target).c_str() : "");
    return exit_ok;
}

// ---- main ------------------------------------------------------------------------------

const char main_help[] =
    "usage: wexlan COMMAND [OPTIONS] ARGS...\n"
    "Checks, formats and queries wexlan documents.\n"
    "commands:\n"
    "  check FILE...                 report errors with line, column and a caret\n"
    "  fmt [--compact] [--check] [-i] FILE...  write the canonical form\n"
    "  get FILE PATH [--to UNIT]     print a value, converted to UNIT if asked\n"
    "  json [--typed] FILE           print the document as JSON\n"
    "  units EXPR [--to UNIT]        parse, describe and convert a unit or quantity\n"
    "\"-\" as FILE reads standard input. \"wexlan COMMAND --help\" describes each command.\n"
    "Exit status: 0 success, 1 document error, 2 usage error.\n";

} // namespace

int main(int argc, char **argv) {
    // With no command at all, the usage error carries no command name.
    if (argc < 2) return usage_error("", "no command given");
    std::string_view command = argv[1];
    // "--help", "-h" and "help" print the overview to standard output with status 0.
    if (is_help(command) || command == "help") return std::fputs(main_help, stdout), exit_ok;
    if (command == "--version") {
        uint16_t major = 0, minor = 0;
        wxlr_spec_version(&major, &minor);
        // Prints the library's version text and the format version it reports.
        std::printf("wexlan %s (format %u.%u)\n", wxlr_version_string(), major, minor);
        return exit_ok;
    }
    // Commands receive only the arguments after their own name, so their argc and argv start at
    // their first option.
    int rest    = argc - 2;
    char **args = argv + 2;
    if (command == "check") return cmd_check(rest, args);
    if (command == "fmt") return cmd_fmt(rest, args);
    if (command == "get") return cmd_get(rest, args);
    if (command == "json") return cmd_json(rest, args);
    if (command == "units") return cmd_units(rest, args);
    // Any other first argument is a usage error with status 2.
    return usage_error("", "unknown command " + std::string(command));
}
