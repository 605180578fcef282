// Document trees: wxl_dom_parse and wxl_dom_doc_destroy on the reader's generated corpora
// against the DOM parsers of RapidJSON (Document::Parse), simdjson and nlohmann::json on the
// JSON twins, and toml++ on a TOML twin of the mixed corpus, in MB/s of each input. Every
// parser's tree must agree on its counts of containers, keys and values and on the sums of
// its numbers before it is timed. The heap each tree holds after parsing is reported beside
// the text size (counter mem_ratio = tree bytes / text bytes, measured with mallinfo2, so
// allocator overhead counts for every library alike).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// toml++ is built as a separate library rather than header-only, so its implementation is linked
// in rather than compiled into this file.
#define TOML_HEADER_ONLY 0
#define TOML_SHARED_LIB 1
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <toml++/toml.h>

#include "reader_corpus.hpp"
#include "wexlan.h"

namespace {

using wxl::bench::variant;

constexpr uint64_t seed       = 20240601; // the reader benchmark's corpora
constexpr size_t record_count = 200000;   // about 50 MB of the mixed variant

// ---- inputs

// The TOML twin of a JSON twin: the generator writes one record per line as
// {"r0":{...},\n"r1":{...}\n}; each becomes a line "r0" = {...} of inline tables. Keys and
// strings keep their JSON spelling: the escapes the generator uses (\n, \") mean the same in
// TOML basic strings, and its numbers are valid TOML numbers.
std::string json_to_toml(const std::string &json) {
    // Rewrites one JSON character at a time. For example, {"r0":{"a":1,"b":[2,3]},\n"r1":{}\n}
    // becomes "r0" = {"a" = 1, "b" = [2, 3]}\n"r1" = {}\n. Square brackets go through the default
    // branch and leave depth unchanged, so commas inside arrays follow the rule for their depth.
    // The reserve allows for " = " being longer than ":".
    std::string out;
    out.reserve(json.size() + json.size() / 4);
    int depth      = 0;
    bool in_string = false, escaped = false;
    for (const char c : json) {
        // Inside a string, everything is copied verbatim, including colons, commas and braces;
        // escaped keeps a \" from ending the string.
        if (in_string) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true, out += c;
            break;
        case '{':
            // The post-increment and pre-decrement drop only the outermost pair of braces, the one
            // seen at depth 0.
            if (depth++ != 0) out += c;
            break;
        case '}':
            if (--depth != 0) out += c;
            break;
        case ':':
            out += " = ";
            break;
        case ',':
            // A comma at depth 1 separates records, so it starts a new TOML line. Any deeper comma
            // stays an inline separator.
            out += depth == 1 ? "\n" : ", ";
            break;
        // Input newlines are dropped; the line breaks come only from commas at depth 1 and the
        // final '\n'.
        case '\n':
            break;
        default:
            out += c;
            break;
        }
    }
    out += '\n';
    return out;
}

// toml is empty except for the mixed variant. padded is a copy of json with the trailing padding
// that simdjson needs.
struct inputs {
    std::string wexlan, json, toml;
    simdjson::padded_string padded;
};

// Each corpus is generated on the first request and kept for the rest of the run. toml and padded
// are built from pair.json before it is moved.
const inputs &corpus(variant v) {
    static std::map<variant, inputs> cache;
    auto it = cache.find(v);
    if (it == cache.end()) {
        auto pair = wxl::bench::corpus_writer(seed).make(v, record_count);
        inputs in;
        in.toml   = v == variant::mixed ? json_to_toml(pair.json) : std::string();
        in.padded = simdjson::padded_string(pair.json);
        in.wexlan = std::move(pair.wexlan);
        in.json   = std::move(pair.json);
        it        = cache.emplace(v, std::move(in)).first;
    }
    return it->second;
}

// In glibc, uordblks counts bytes in use in allocated chunks and hblkhd counts bytes in mmapped
// blocks, so large allocations count too.
size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// ---- what every tree must agree on

struct summary {
    uint64_t containers = 0, keys = 0, values = 0;
    int64_t int_sum  = 0;
    double float_sum = 0;
    // Counts and integer sums must match exactly. Float sums may differ by a relative 1e-9 of this
    // side's sum: a sum of 1000 allows a gap of 1e-6, and a sum of 0 allows none.
    bool same(const summary &o) const {
        return containers == o.containers && keys == o.keys && values == o.values &&
               int_sum == o.int_sum &&
               std::fabs(float_sum - o.float_sum) <= 1e-9 * std::fabs(float_sum);
    }
    // Used only to build the error message when two trees differ.
    std::string text() const {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "containers %llu keys %llu values %llu ints %lld floats %.17g",
                      (unsigned long long)containers, (unsigned long long)keys,
                      (unsigned long long)values, (long long)int_sum, float_sum);
        return buf;
    }
};

// Counts structs and arrays as containers, each struct entry as a key, and every other node type
// as a value; only integers and floats are added to the sums.
void walk(const wxl_dom_node *n, summary &s) {
    switch (wxl_dom_node_type(n)) {
    case WXL_DOM_STRUCT: {
        ++s.containers;
        const wxl_dom_entry *e = wxl_dom_struct_entries(n);
        for (uint32_t i = 0; i < wxl_dom_struct_count(n); ++i, ++s.keys) walk(e[i].node, s);
        break;
    }
    case WXL_DOM_ARRAY:
        ++s.containers;
        for (uint32_t i = 0; i < wxl_dom_array_count(n); ++i) walk(wxl_dom_array_at(n, i), s);
        break;
    case WXL_DOM_INTEGER: {
        int64_t v = 0;
        // The getter's result is ignored, so v stays 0 if the read fails.
        wxl_dom_get_i64(n, &v);
        s.int_sum += v;
        ++s.values;
        break;
    }
    case WXL_DOM_FLOAT: {
        double d = 0;
        wxl_dom_get_float(n, &d);
        s.float_sum += d;
        ++s.values;
        break;
    }
    default:
        ++s.values;
        break;
    }
}

// The document root is a list of entries rather than a node, so its entries count as keys but the
// root adds no container. Every peer's summarise leaves out its root object to match.
summary summarise(const wxl_dom_doc *doc) {
    summary s;
    const wxl_dom_entry *e = wxl_dom_doc_entries(doc);
    for (uint32_t i = 0; i < wxl_dom_doc_count(doc); ++i, ++s.keys) walk(e[i].node, s);
    return s;
}

// Integers outside int64 are counted as values but not summed, and so are strings, booleans and
// nulls.
void walk(const rapidjson::Value &v, summary &s) {
    if (v.IsObject()) {
        ++s.containers;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m, ++s.keys) walk(m->value, s);
    } else if (v.IsArray()) {
        ++s.containers;
        for (const auto &e : v.GetArray()) walk(e, s);
    } else {
        ++s.values;
        if (v.IsInt64())
            s.int_sum += v.GetInt64();
        else if (v.IsDouble())
            s.float_sum += v.GetDouble();
    }
}

summary summarise(const rapidjson::Document &d) {
    summary s;
    for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m, ++s.keys) walk(m->value, s);
    return s;
}

// Only INT64 and DOUBLE are summed; UINT64 and the other types fall through to default and are
// only counted.
void walk(simdjson::dom::element v, summary &s) {
    switch (v.type()) {
    case simdjson::dom::element_type::OBJECT:
        ++s.containers;
        for (auto field : v.get_object()) {
            ++s.keys;
            walk(field.value, s);
        }
        break;
    case simdjson::dom::element_type::ARRAY:
        ++s.containers;
        for (auto e : v.get_array()) walk(e, s);
        break;
    case simdjson::dom::element_type::INT64:
        s.int_sum += int64_t(v);
        ++s.values;
        break;
    case simdjson::dom::element_type::DOUBLE:
        s.float_sum += double(v);
        ++s.values;
        break;
    default:
        ++s.values;
        break;
    }
}

summary summarise(simdjson::dom::element root) {
    summary s;
    for (auto field : root.get_object()) {
        ++s.keys;
        walk(field.value, s);
    }
    return s;
}

// items() yields key/value pairs for objects, counted the same way as the other walks.
void walk(const nlohmann::json &v, summary &s) {
    if (v.is_object()) {
        ++s.containers;
        for (const auto &m : v.items()) {
            ++s.keys;
            walk(m.value(), s);
        }
    } else if (v.is_array()) {
        ++s.containers;
        for (const auto &e : v) walk(e, s);
    } else {
        ++s.values;
        // is_number_integer also covers unsigned values, which are then read as int64_t.
        if (v.is_number_integer())
            s.int_sum += v.get<int64_t>();
        else if (v.is_number_float())
            s.float_sum += v.get<double>();
    }
}

summary summarise_nlohmann(const nlohmann::json &root) {
    summary s;
    for (const auto &m : root.items()) {
        ++s.keys;
        walk(m.value(), s);
    }
    return s;
}

// The inline tables of the TOML twin become toml::table nodes, so they count as containers exactly
// as JSON objects do.
void walk(const toml::node &n, summary &s) {
    if (const toml::table *t = n.as_table()) {
        ++s.containers;
        for (const auto &[k, v] : *t) {
            ++s.keys;
            walk(v, s);
        }
    } else if (const toml::array *a = n.as_array()) {
        ++s.containers;
        for (const auto &e : *a) walk(e, s);
    } else {
        ++s.values;
        if (const auto *i = n.as_integer())
            s.int_sum += i->get();
        else if (const auto *f = n.as_floating_point())
            s.float_sum += f->get();
    }
}

// The root table's entries are the records.
summary summarise_toml(const toml::table &root) {
    summary s;
    for (const auto &[k, v] : root) {
        ++s.keys;
        walk(v, s);
    }
    return s;
}

// Our tree of a corpus is the reference every peer is checked against.
const summary &reference(variant v) {
    // Built with one parse of the wexlan text; the tree is destroyed once it is summarised.
    static std::map<variant, summary> cache;
    auto it = cache.find(v);
    if (it == cache.end()) {
        const std::string &text = corpus(v).wexlan;
        wxl_dom_doc *doc        = wxl_dom_parse(text.data(), static_cast<uint32_t>(text.size()));
        it                      = cache.emplace(v, summarise(doc)).first;
        wxl_dom_doc_destroy(doc);
    }
    return it->second;
}

// The first call for a variant may parse to build the reference.
bool check(benchmark::State &state, const summary &got, variant v) {
    if (got.same(reference(v))) return true;
    state.SkipWithError(("trees differ: " + got.text() + " vs " + reference(v).text()).c_str());
    return false;
}

// Throughput is counted in bytes of input text. For example, a 50 MB text whose tree holds 150 MB
// reports a mem_ratio of 3.0.
void report(benchmark::State &state, size_t text_bytes, size_t tree_bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text_bytes));
    state.counters["text_MB"]   = double(text_bytes) / 1e6;
    state.counters["tree_MB"]   = double(tree_bytes) / 1e6;
    state.counters["mem_ratio"] = double(tree_bytes) / double(text_bytes);
}

// ---- parsing

void BM_parse_vuvoriz(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).wexlan;
    // The heap is measured around a single untimed parse; tree is how much it grew, allocator
    // overhead included.
    const size_t before     = heap_in_use();
    wxl_dom_doc *doc        = wxl_dom_parse(text.data(), uint32_t(text.size()));
    const size_t tree       = heap_in_use() - before;
    if (wxl_dom_doc_get_parse_error(doc) != WXL_STATUS_NONE) {
        state.SkipWithError(wxl_error_to_string(int32_t(wxl_dom_doc_get_parse_error(doc))));
        wxl_dom_doc_destroy(doc);
        return;
    }
    wxl_dom_doc_destroy(doc);
    for (auto _ : state) {
        doc = wxl_dom_parse(text.data(), uint32_t(text.size()));
        benchmark::DoNotOptimize(doc);
        // The pause leaves destruction out of the parse time; BM_destroy_vuvoriz times it
        // separately.
        state.PauseTiming();
        wxl_dom_doc_destroy(doc);
        state.ResumeTiming();
    }
    report(state, text.size(), tree);
}

void BM_parse_rapidjson(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).json;
    size_t tree;
    {
        const size_t before = heap_in_use();
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        tree = heap_in_use() - before;
        if (d.HasParseError() || !check(state, summarise(d), v)) return;
    }
    for (auto _ : state) {
        // The Document goes on the heap so that its delete can happen inside the paused section.
        auto *d = new rapidjson::Document;
        d->Parse(text.data(), text.size());
        benchmark::DoNotOptimize(d);
        state.PauseTiming();
        delete d;
        state.ResumeTiming();
    }
    report(state, text.size(), tree);
}

void BM_parse_simdjson(benchmark::State &state, variant v) {
    const inputs &in = corpus(v);
    size_t tree;
    {
        // The measured heap also includes the parser's own buffers, which are allocated during
        // this first parse.
        const size_t before = heap_in_use();
        simdjson::dom::parser p;
        simdjson::dom::element root;
        if (p.parse(in.padded).get(root)) return state.SkipWithError("simdjson failed");
        tree = heap_in_use() - before;
        if (!check(state, summarise(root), v)) return;
    }
    // simdjson keeps its tape in the parser and reuses it: a parser per iteration would time
    // its allocation, one parser for all iterations is how it is meant to be used.
    simdjson::dom::parser p;
    for (auto _ : state) {
        simdjson::dom::element root;
        // Each parse refills p's buffers, and any element from the previous parse must not be used
        // after this one.
        benchmark::DoNotOptimize(p.parse(in.padded).get(root));
    }
    report(state, in.json.size(), tree);
}

void BM_parse_nlohmann(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).json;
    size_t tree;
    {
        const size_t before = heap_in_use();
        nlohmann::json j    = nlohmann::json::parse(text);
        tree                = heap_in_use() - before;
        if (!check(state, summarise_nlohmann(j), v)) return;
    }
    for (auto _ : state) {
        // The result moves into a heap object so that its delete can happen while timing is
        // paused.
        auto *j = new nlohmann::json(nlohmann::json::parse(text));
        benchmark::DoNotOptimize(j);
        state.PauseTiming();
        delete j;
        state.ResumeTiming();
    }
    report(state, text.size(), tree);
}

void BM_parse_tomlplusplus(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).toml;
    size_t tree;
    // Failure in toml::parse comes as a toml::parse_error exception, which is caught only for this
    // first, checked parse.
    try {
        const size_t before = heap_in_use();
        toml::table t       = toml::parse(text);
        tree                = heap_in_use() - before;
        if (!check(state, summarise_toml(t), v)) return;
    } catch (const toml::parse_error &e) {
        // description() is copied into a std::string so that c_str() gives a terminated message.
        return state.SkipWithError(std::string(e.description()).c_str());
    }
    for (auto _ : state) {
        auto *t = new toml::table(toml::parse(text));
        benchmark::DoNotOptimize(t);
        state.PauseTiming();
        delete t;
        state.ResumeTiming();
    }
    report(state, text.size(), tree);
}

// ---- releasing

void BM_destroy_vuvoriz(benchmark::State &state, variant v) {
    // The parse is paused and only the release of the tree is timed.
    const std::string &text = corpus(v).wexlan;
    for (auto _ : state) {
        state.PauseTiming();
        wxl_dom_doc *doc = wxl_dom_parse(text.data(), uint32_t(text.size()));
        state.ResumeTiming();
        wxl_dom_doc_destroy(doc);
    }
    // Reported in input text bytes, so the rates line up with those of the parse benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_destroy_rapidjson(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).json;
    for (auto _ : state) {
        state.PauseTiming();
        auto *d = new rapidjson::Document;
        d->Parse(text.data(), text.size());
        state.ResumeTiming();
        delete d;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_destroy_nlohmann(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).json;
    for (auto _ : state) {
        state.PauseTiming();
        auto *j = new nlohmann::json(nlohmann::json::parse(text));
        state.ResumeTiming();
        delete j;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_destroy_tomlplusplus(benchmark::State &state, variant v) {
    const std::string &text = corpus(v).toml;
    for (auto _ : state) {
        state.PauseTiming();
        auto *t = new toml::table(toml::parse(text));
        state.ResumeTiming();
        delete t;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Registers every benchmark by building its name from the variant name and the entry name.
void register_all() {
    struct entry {
        const char *name;
        void (*fn)(benchmark::State &, variant);
    };
    const entry parsers[] = {
        {"vuvoriz",   BM_parse_vuvoriz  },
        {"rapidjson", BM_parse_rapidjson},
        {"simdjson",  BM_parse_simdjson },
        {"nlohmann",  BM_parse_nlohmann },
    };
    const entry destroyers[] = {
        {"vuvoriz",   BM_destroy_vuvoriz  },
        {"rapidjson", BM_destroy_rapidjson},
        {"nlohmann",  BM_destroy_nlohmann },
    };
    // Both variants run the JSON and wexlan parsers.
    const std::pair<const char *, variant> variants[] = {
        {"mixed",   variant::mixed  },
        {"numbers", variant::numbers}
    };
    for (const auto &[vname, v] : variants) {
        for (const entry &e : parsers)
            benchmark::RegisterBenchmark(
                (std::string("BM_dom_parse_") + vname + "/" + e.name).c_str(), e.fn, v)
                ->Unit(benchmark::kMillisecond);
        // Only the mixed corpus has a TOML twin; for any other variant, corpus(v).toml is empty.
        if (v == variant::mixed)
            benchmark::RegisterBenchmark("BM_dom_parse_mixed/tomlplusplus", BM_parse_tomlplusplus,
                                         v)
                ->Unit(benchmark::kMillisecond);
        // Each iteration parses untimed first, so a fixed small count keeps the run short.
        for (const entry &e : destroyers)
            benchmark::RegisterBenchmark(
                (std::string("BM_dom_destroy_") + vname + "/" + e.name).c_str(), e.fn, v)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        // toml++ runs three timed iterations, where the others run five.
        if (v == variant::mixed)
            benchmark::RegisterBenchmark("BM_dom_destroy_mixed/tomlplusplus",
                                         BM_destroy_tomlplusplus, v)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    }
}

} // namespace

int main(int argc, char **argv) {
    // Registration comes before flag parsing, and RunSpecifiedBenchmarks then filters by the names
    // registered here.
    register_all();
    benchmark::Initialize(&argc, argv);
    // Any argument the library did not recognise ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
