// Round trips: documents read with a reader whose on_event forwards to a writer, in both
// layouts, read again to the same events; and the canonicalising observer producing the
// writer's bytes for the same events.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "reader/reader_support.hpp"
#include "writer/writer_support.hpp"

namespace {

// One event as compared across reads. Annotation events are left out: the writer turns
// inferred annotations into explicit ones, which the second read reports in their own
// shape. Every value still carries its full type info, which is compared.
struct traced {
    uint32_t kind, code, type, bits, param;
    std::string unit, text, extra;
    // The defaulted equality compares every field, including unit, text and extra.
    bool operator==(const traced &) const = default;
};

std::string describe(const traced &t) {
    std::ostringstream s;
    s << wxl::test::event_name(t.kind) << ' ' << wxl::test::code_name(t.code) << ' '
      << wxl::test::type_name(t.type) << " bits=" << t.bits << " param=" << t.param
      << " unit=" << t.unit << ' ' << wxl::test::quote(t.text.data(), t.text.size())
      << " extra=" << t.extra;
    return s.str();
}

// Maps equal meanings to one form before comparing. For example, a UINT with bits 0 and param 10
// becomes bits 64 and param 0.
traced normalise(uint32_t kind, const wxlr_event &e) {
    traced t{kind,
             e.code,
             e.type,
             e.bits,
             e.param,
             "",
             std::string(e.text, e.text_length),
             e.extra ? std::string(e.extra, e.extra_length) : std::string()};
    // The range check depends on the type codes SINT through FLOAT_DEC being consecutive; DATETIME
    // is added separately.
    const bool sized =
        (t.type >= WXL_TYPE_SINT && t.type <= WXL_TYPE_FLOAT_DEC) || t.type == WXL_TYPE_DATETIME;
    if (sized && t.bits == 0) t.bits = 64; // a missing width means 64
    const bool based =
        t.type == WXL_TYPE_SINT || t.type == WXL_TYPE_UINT || t.type == WXL_TYPE_FLOAT;
    if (based && t.param == 10) t.param = 0;      // "_10" and no base are the same
    if (t.code == WXL_VALUE_NULL) t.text.clear(); // "null" or an empty item
    if (e.unit.count != 0) {
        char buf[256];
        // A unit that cannot be converted is recorded as "?", and "no_unit" as empty, so a missing
        // unit and no_unit compare equal.
        const int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, WXL_UNIT_FLAG_ASCII, e.unit);
        t.unit          = n > 0 ? std::string(buf, n) : "?";
        if (t.unit == "no_unit") t.unit.clear();
    }
    return t;
}

// writer stays null when the read only traces its events.
struct forward_state {
    wxlr_writer *writer = nullptr;
    std::vector<traced> trace;
};

bool collect(void *user, uint32_t kind, const wxlr_event *e) {
    auto *st = static_cast<forward_state *>(user);
    // Annotation events are kept out of the trace, relying on the annotation kinds lying between
    // ANNOTATION_BEGIN and ANNOTATION_PARAM. They are still forwarded to the writer.
    if (kind < WXL_EVENT_ANNOTATION_BEGIN || kind > WXL_EVENT_ANNOTATION_PARAM)
        st->trace.push_back(normalise(kind, *e));
    // Returns the writer's result for this event, or true when no writer is attached.
    return !st->writer || wxlr_write_event(st->writer, kind, e);
}

struct read_result {
    bool ok           = false;
    wxl_status status = 0;
    std::vector<traced> trace;
    std::string output; // the writer's text when a writer was attached
};

read_result read_through(const std::string &doc, const wxlr_read_options *base, bool pretty,
                         bool with_writer) {
    read_result r;
    forward_state st;
    // The output room is eight times the document plus 4096 bytes.
    std::string out(doc.size() * 8 + 4096, '\0');
    if (with_writer) {
        st.writer = wxlr_writer_create();
        wxlr_write_options wo{};
        // Header writing is on and both depth limits are raised to 255.
        wo.write_header     = 1;
        wo.max_struct_depth = 255;
        wo.max_array_depth  = 255;
        EXPECT_TRUE(wxlr_open_write_mem(st.writer, out.data(), out.size(), pretty, &wo));
    }
    // The caller's options are copied so it can reuse them unchanged; only user_data and on_event
    // are replaced.
    wxlr_read_options o = base ? *base : wxlr_read_options{};
    o.user_data         = &st;
    o.on_event          = collect;
    wxlr_reader *rd     = wxlr_reader_create();
    EXPECT_TRUE(wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o));
    r.ok     = wxlr_read(rd);
    r.status = wxlr_reader_get_error(rd);
    wxlr_reader_destroy(rd);
    if (with_writer) {
        // finish is called only after a successful read, but a writer error is reported either
        // way.
        if (r.ok && !wxlr_write_finish(st.writer)) {
            ADD_FAILURE() << "finish: "
                          << wxl_error_to_string(
                                 static_cast<int32_t>(wxlr_writer_get_error(st.writer)));
        }
        if (wxlr_writer_get_error(st.writer) != 0)
            ADD_FAILURE() << "writer: "
                          << wxl_error_to_string(
                                 static_cast<int32_t>(wxlr_writer_get_error(st.writer)));
        // Output is cut to the bytes the writer reports, dropping the unused room.
        out.resize(wxlr_writer_bytes_written(st.writer));
        r.output = out;
        wxlr_writer_destroy(st.writer);
    }
    r.trace = std::move(st.trace);
    return r;
}

// A sink that appends to a std::string named by its first user word.
bool append_sink(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    // Unlike the other sinks here, this one does not add to sink->written.
    std::string *out = nullptr;
    std::memcpy(&out, &sink->user[0], sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    return true;
}

std::string canonical(const std::string &doc, const wxlr_read_options *base, bool pretty) {
    std::string out;
    wxlr_sink sink{};
    sink.write        = append_sink;
    std::string *dest = &out;
    std::memcpy(&sink.user[0], &dest, sizeof dest);
    // Events reach the observer through the observer field, not on_event; the observer writes
    // through the appending sink.
    wxlr_canon_observer *obs = wxlr_canon_observer_create(&sink, pretty);
    wxlr_canon_observer_set_version(obs, 1, 1);
    wxlr_read_options o = base ? *base : wxlr_read_options{};
    o.user_data         = obs;
    o.observer          = wxlr_canon_observer_on_event;
    wxlr_reader *rd     = wxlr_reader_create();
    EXPECT_TRUE(wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o));
    EXPECT_TRUE(wxlr_read(rd));
    wxlr_reader_destroy(rd);
    EXPECT_TRUE(wxlr_canon_observer_finish(obs));
    wxlr_canon_observer_destroy(obs);
    return out;
}

// Reads doc, writes it in one layout, reads the text again: same events; writing the
// second read gives the same text again; the observer gives the writer's bytes.
void check_round_trip(const std::string &doc, const wxlr_read_options *options,
                      const std::string &name) {
    // Each document is checked in both layouts, compact first and then pretty.
    for (const bool pretty : {false, true}) {
        SCOPED_TRACE(name + (pretty ? " (pretty)" : " (compact)"));
        const read_result first = read_through(doc, options, pretty, true);
        if (!first.ok) {
            ADD_FAILURE() << "first read failed: "
                          << wxl_error_to_string(static_cast<int32_t>(first.status)) << " in "
                          << wt::show(doc);
            // A failed first read skips the rest of this layout, since there is nothing to
            // compare, and moves on to the other layout.
            continue;
        }
        // The written text is read back with default options.
        const read_result second = read_through(first.output, nullptr, pretty, true);
        ASSERT_TRUE(second.ok) << wxl_error_to_string(static_cast<int32_t>(second.status))
                               << " reading " << wt::show(first.output);
        ASSERT_EQ(first.trace.size(), second.trace.size()) << wt::show(first.output);
        for (size_t i = 0; i < first.trace.size(); ++i) {
            ASSERT_EQ(describe(first.trace[i]), describe(second.trace[i]))
                << "event " << i << " of " << wt::show(first.output);
        }
        // Writing the second read must reproduce the first output exactly.
        EXPECT_EQ(wt::show(second.output), wt::show(first.output));
        // The observer, reading the original document, must produce the same bytes as the writer.
        EXPECT_EQ(wt::show(canonical(doc, options, pretty)), wt::show(first.output));
    }
}

// usable is false when a case uses options other than check_version.
struct corpus_case {
    std::string name, input;
    wxlr_read_options options{};
    bool usable = true;
};

std::vector<corpus_case> load_corpus() {
    std::vector<corpus_case> cases;
    for (const char *file :
         {"structure.txt", "header.txt", "values.txt", "errors.txt", "recovery.txt"}) {
        // WXL_READER_CORPUS_DIR must be defined by the build; a missing file fails here and adds
        // no cases.
        std::ifstream in(std::string(WXL_READER_CORPUS_DIR) + "/" + file);
        EXPECT_TRUE(in.good()) << file;
        std::string line;
        corpus_case cur;
        bool open = false;
        while (std::getline(in, line)) {
            // Corpus lines have the forms "case <name>", "options <words>", "input <escaped text>"
            // and "end <outcome>". Lines outside an open case are ignored.
            if (line.rfind("case ", 0) == 0) {
                cur      = corpus_case{};
                cur.name = std::string(file) + ": " + line.substr(5);
                open     = true;
            } else if (open && line.rfind("options", 0) == 0) {
                std::istringstream words(line.substr(7));
                std::string w;
                while (words >> w) {
                    if (w == "check_version")
                        cur.options.check_version = 1;
                    else
                        cur.usable = false; // limits and recovery change what reads back
                }
            } else if (open && line.rfind("input ", 0) == 0) {
                cur.input = wxl::test::unescape(line.substr(6));
            } else if (open && line.rfind("end ", 0) == 0) {
                // A case is kept only if it ended "ok", mentions no recoveries and uses no options
                // other than check_version.
                if (line.rfind("end ok", 0) == 0 && line.find("recoveries") == std::string::npos &&
                    cur.usable)
                    cases.push_back(cur);
                open = false;
            }
        }
    }
    return cases;
}

TEST(writer_roundtrip, reader_corpus_documents) {
    const std::vector<corpus_case> cases = load_corpus();
    // Fewer than 101 usable cases aborts the test, which guards against a corpus that was not
    // found or not parsed.
    ASSERT_GT(cases.size(), 100u);
    for (const corpus_case &c : cases) check_round_trip(c.input, &c.options, c.name);
}

// Random documents built from a fixed seed: members of every kind of value, nested structs,
// arrays, rows and octet streams, written by the writer and then round-tripped.
class doc_generator {
  public:
    // The same seed always generates the same sequence of documents.
    explicit doc_generator(uint32_t seed) : rng_(seed) {}

    std::vector<wt::step> document() {
        std::vector<wt::step> out;
        // Each document has 1 to 6 top-level members.
        members(out, 0, 1 + pick(6));
        return out;
    }

  private:
    std::mt19937 rng_;
    // Uniform in 0..n-1; n must be at least 1.
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

    std::string name() {
        static const char *names[] = {"a", "b_2", "key", "x-y", "Z9", "n\xC3\xA4me", "v+1"};
        return names[pick(7)];
    }

    void members(std::vector<wt::step> &out, int depth, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            out.push_back(wt::key(name()));
            value(out, depth, false);
        }
    }

    void value(std::vector<wt::step> &out, int depth, bool item) {
        // Below depth 3 all 12 choices are open. From depth 3 on only choices 0 to 8 remain, so
        // structs and arrays (9 to 11) stop nesting there.
        switch (pick(depth < 3 ? 12 : 9)) {
        case 0:
            out.push_back(wt::str(string_text()));
            break;
        case 1:
            out.push_back(wt::num(number_text()));
            break;
        case 2:
            out.push_back(wt::boolean(pick(2) ? "on" : "false"));
            break;
        case 3:
            out.push_back(wt::null_value());
            break;
        case 4:
            out.push_back(wt::plain(pick(2) ? "red" : "blue_42"));
            break;
        case 5:
            out.push_back(wt::ref(pick(2) ? ".a.b" : ".x[3].y"));
            break;
        case 6: {
            // An explicit uint 16-bit annotation is followed by a value from 0 to 65535.
            out.insert(out.end(),
                       {wt::ann_begin(), wt::ann_type(WXL_TYPE_UINT, 16),
                        wt::ann_param(WXL_PARAM_BITS, WXL_TYPE_UINT, 16), wt::ann_end()});
            out.push_back(wt::num(std::to_string(pick(65536)), WXL_TYPE_UINT, 16));
            break;
        }
        case 7: {
            // Array items get a plain -7 with no unit.
            if (item) {
                out.push_back(wt::num("-7"));
                break;
            }
            wt::step v = wt::num(pick(2) ? "-12.5" : "7");
            v.unit     = wt::unit_of(pick(2) ? "m/s" : "k~g");
            out.push_back(v);
            break;
        }
        case 8: {
            out.push_back(wt::octets_begin());
            // 1 to 3 chunks of 1 to 300 random bytes each.
            for (uint32_t n = 1 + pick(3); n != 0; --n) {
                std::string bytes(1 + pick(300), '\0');
                for (char &c : bytes) c = static_cast<char>(pick(256));
                out.push_back(wt::chunk(bytes));
            }
            out.push_back(wt::octets_end());
            break;
        }
        // Choices 9 and 10 both give a struct with 0 to 3 members, so structs are twice as likely
        // as each other kind.
        case 9:
        case 10: {
            out.push_back(wt::struct_begin());
            members(out, depth + 1, pick(4));
            out.push_back(wt::struct_end());
            break;
        }
        default: {
            // The default choice writes 1 to 3 arrays separated by row steps, each with 0 to 3
            // items; all rows have the same width.
            const uint32_t rows = 1 + pick(3), width = pick(4);
            for (uint32_t r = 0; r < rows; ++r) {
                if (r != 0) out.push_back(wt::row());
                out.push_back(wt::array_begin());
                for (uint32_t i = 0; i < width; ++i) value(out, depth + 1, true);
                out.push_back(wt::array_end());
            }
        }
        }
    }

    std::string string_text() {
        static const char *texts[] = {"",
                                      "plain",
                                      "tab\there",
                                      "quote\"back\\slash",
                                      "line\nfeed\r\v\f",
                                      "\xE2\x82\xAC uro",
                                      "  spaced  "};
        return texts[pick(7)];
    }

    std::string number_text() {
        static const char *texts[] = {"0",
                                      "12",
                                      "-5",
                                      "3.25",
                                      "-0.5e-3",
                                      "1E10",
                                      "inf",
                                      "nan",
                                      "18446744073709551615",
                                      "-9223372036854775808"};
        return texts[pick(10)];
    }
};

// The reader takes inf, ninf and nan under a date-time annotation; the writer copies them
// as they are.
TEST(writer_roundtrip, date_time_special_values) {
    // A single document carrying all three specials, checked in both layouts.
    check_round_trip("#!wexlan 1.1\n.d = <datetime> inf; .e = [<datetime:gps> ninf, nan];",
                     nullptr, "date-time specials");
}

TEST(writer_roundtrip, generated_documents) {
    const uint32_t seed = 20261212;
    doc_generator gen(seed);
    // 300 documents, alternately pretty and compact.
    for (int i = 0; i < 300; ++i) {
        const std::vector<wt::step> steps = gen.document();
        const wt::written w               = wt::write_steps(steps, i % 2 == 0, true);
        ASSERT_TRUE(w.ok) << "seed " << seed << " document " << i << ": "
                          << wxl_error_to_string(static_cast<int32_t>(w.status)) << " at step "
                          << w.failed_at;
        check_round_trip(w.text, nullptr,
                         "seed " + std::to_string(seed) + " document " + std::to_string(i));
        // Stops at the first fatal failure, so one broken document does not flood the output.
        if (HasFatalFailure()) return;
    }
}

// A custom sink appending to a string; direct or buffered by the writer.
bool append_to_string(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    std::string *out = nullptr;
    std::memcpy(&out, &sink->user[0], sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    sink->written += count;
    return true;
}

// direct sets the sink's direct flag; the text "(failed)" is returned on any failure, so the
// comparison with the memory output fails visibly.
std::string write_to_custom_sink(const std::vector<wt::step> &steps, bool pretty, bool direct) {
    std::string out;
    wxlr_sink sink{};
    sink.write          = append_to_string;
    sink.direct         = direct ? 1 : 0;
    std::string *target = &out;
    std::memcpy(&sink.user[0], &target, sizeof target);
    wxlr_write_options o{};
    o.write_header = 1;
    wxlr_writer *w = wxlr_writer_create();
    bool ok        = wxlr_open_write_sink(w, &sink, pretty, &o);
    for (const wt::step &s : steps) {
        const wxlr_event e = wt::to_event(s);
        ok                 = ok && wxlr_write_event(w, s.kind, &e);
    }
    ok = ok && wxlr_write_finish(w);
    wxlr_writer_destroy(w);
    return ok ? out : "(failed)";
}

// Events go straight into a memory sink with room for them, and piece by piece through
// the sink's path otherwise: both paths give the same bytes, also when a memory sink's
// room runs short near its end.
TEST(writer_roundtrip, memory_and_piecewise_paths_agree) {
    const uint32_t seed = 20261215;
    doc_generator gen(seed);
    for (int i = 0; i < 200; ++i) {
        const std::vector<wt::step> steps = gen.document();
        const bool pretty                 = i % 2 == 0;
        // The memory output is the reference that both custom-sink runs and the tight run must
        // match.
        const wt::written mem             = wt::write_steps(steps, pretty, true);
        ASSERT_TRUE(mem.ok) << "seed " << seed << " document " << i;
        const std::string where = "seed " + std::to_string(seed) + " document " + std::to_string(i);
        EXPECT_EQ(write_to_custom_sink(steps, pretty, false), mem.text) << where;
        EXPECT_EQ(write_to_custom_sink(steps, pretty, true), mem.text) << where;
        // The earlier output's size is passed on, and the same bytes must come back.
        const wt::written tight = wt::write_steps(steps, pretty, true, true, mem.text.size());
        EXPECT_TRUE(tight.ok) << where;
        EXPECT_EQ(tight.text, mem.text) << where;
    }
}

} // namespace
