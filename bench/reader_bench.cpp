// wxlr_read with empty callbacks on generated wexlan documents against RapidJSON's SAX reader
// (UTF-8 validated) and simdjson's DOM parser on the JSON twins of the same records, in MB/s
// of each input. Before timing, every parser's counts of keys and values must agree.
#include <benchmark/benchmark.h>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <cstdlib>
#include <map>

#include "reader_corpus.hpp"
#include "wexlan.h"

namespace {

using wxl::bench::variant;

// 200,000 records of the mixed variant make about 50 MB; the other variants use as many
// records as give a similar size.
size_t records_for(variant v) {
    // The strings variant takes fewer records because each of its records holds 86 to 205 words of
    // text (6, then 60 to 179, then 20). A mixed record holds five words. The default case covers
    // any value outside the four named enumerators.
    switch (v) {
    case variant::strings:
        return 60000;
    case variant::numbers:
        return 200000;
    case variant::typed:
        return 200000;
    default:
        return 200000;
    }
}

// Builds each variant's corpus on first request and keeps it for the rest of the process, so the
// agreement check and all three benchmarks of a variant read the same strings. A fresh writer with
// a fixed seed per variant makes each corpus independent of which variant was built first.
// Returned references stay valid because std::map nodes do not move when later entries are
// inserted.
const wxl::bench::corpus_pair &corpus(variant v) {
    static std::map<variant, wxl::bench::corpus_pair> cache;
    auto it = cache.find(v);
    if (it == cache.end())
        it = cache.emplace(v, wxl::bench::corpus_writer(20240601).make(v, records_for(v))).first;
    return it->second;
}

// Counts that all three parsers must reproduce: keys are object member names, values are scalars
// only, and neither objects nor arrays are counted.
struct counts {
    uint64_t keys = 0, values = 0;
    bool operator==(const counts &o) const { return keys == o.keys && values == o.values; }
};

// ---- vuvoriz

__attribute__((noinline)) bool empty_event(void *, uint32_t, const wxlr_event *) {
    return true;
}

// Counts key events, and value events other than octets, so the totals line up with the scalar
// counts of the JSON parsers. It returns true for every event.
bool counting_event(void *user, uint32_t kind, const wxlr_event *ev) {
    auto *c = static_cast<counts *>(user);
    if (kind == WXL_EVENT_KEY) ++c->keys;
    if (kind == WXL_EVENT_VALUE && ev->code != WXL_VALUE_OCTETS) ++c->values;
    return true;
}

// Reopens the given reader on the in-memory document on every call, which lets the timed loop
// reuse one reader. The && skips wxlr_read when opening fails. opt{} zeroes every option that is
// not set here.
bool read_wexlan(wxlr_reader *r, const std::string &doc, wxlr_event_fn fn, void *user) {
    wxlr_read_options opt{};
    opt.on_event  = fn;
    opt.user_data = user;
    return wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &opt) && wxlr_read(r);
}

// ---- RapidJSON

struct empty_handler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, empty_handler> {
    // BaseReaderHandler routes every event to Default, so returning true accepts the whole
    // document with no work.
    bool Default() { return true; }
};

// Only Key and the scalar callbacks count. StartObject, EndObject, StartArray and EndArray fall
// through to Default, so containers are left out, as in count_element.
struct counting_handler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, counting_handler> {
    counts c;
    bool Default() { return true; }
    bool Key(const char *, rapidjson::SizeType, bool) { return ++c.keys, true; }
    bool Null() { return ++c.values, true; }
    bool Bool(bool) { return ++c.values, true; }
    bool Int(int) { return ++c.values, true; }
    bool Uint(unsigned) { return ++c.values, true; }
    bool Int64(int64_t) { return ++c.values, true; }
    bool Uint64(uint64_t) { return ++c.values, true; }
    bool Double(double) { return ++c.values, true; }
    bool String(const char *, rapidjson::SizeType, bool) { return ++c.values, true; }
};

// Only UTF-8 validation is added to RapidJSON's default parsing, so invalid byte sequences in
// strings make Parse fail.
constexpr unsigned rapidjson_flags = rapidjson::kParseValidateEncodingFlag;

// MemoryStream reads the string in place without a terminator. The function returns true only when
// Parse reports no error.
template <class Handler> bool read_rapidjson(const std::string &json, Handler &h) {
    rapidjson::Reader reader;
    rapidjson::MemoryStream ms(json.data(), json.size());
    return !reader.Parse<rapidjson_flags>(ms, h).IsError();
}

// ---- simdjson

void count_element(simdjson::dom::element e, counts &c) {
    // Recurses once per nesting level, which is three in these corpora: root object, record, then
    // the pos struct or the tags array. For example, a mixed record adds 11 keys (9 fields plus
    // the 3 of pos, less pos itself counted as a key, not a value) and 15 values.
    switch (e.type()) {
    case simdjson::dom::element_type::OBJECT:
        for (auto field : simdjson::dom::object(e)) {
            ++c.keys;
            count_element(field.value, c);
        }
        break;
    case simdjson::dom::element_type::ARRAY:
        for (auto item : simdjson::dom::array(e)) count_element(item, c);
        break;
    default:
        ++c.values;
        break;
    }
}

// ---- agreement, checked once per variant before timing

bool agree(variant v, std::string &why) {
    // Any failure stops the check early and leaves a reason in why; on success why stays empty.
    const auto &pair = corpus(v);
    counts ours, rapid, simd;
    wxlr_reader *r = wxlr_reader_create();
    const bool ok  = read_wexlan(r, pair.wexlan, counting_event, &ours);
    // The error code is turned into text before wxlr_reader_destroy, because it is read from the
    // reader itself.
    why            = ok ? "" : wxl_error_to_string(static_cast<int32_t>(wxlr_reader_get_error(r)));
    wxlr_reader_destroy(r);
    if (!ok) return false;
    counting_handler h;
    // The comma expression stores the reason and then returns false.
    if (!read_rapidjson(pair.json, h)) return why = "RapidJSON failed", false;
    rapid = h.c;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // get() returns a simdjson error code that is nonzero on failure, and fills root only on
    // success.
    if (parser.parse(pair.json).get(root)) return why = "simdjson failed", false;
    count_element(root, simd);
    // The JSON twin has one key per record more: the wexlan record key is the statement's.
    if (!(ours == rapid) || !(rapid == simd)) {
        // The message lists wexlan/RapidJSON/simdjson, for example "counts differ: keys 10/11/11
        // values 15/15/15".
        why = "counts differ: keys " + std::to_string(ours.keys) + "/" +
              std::to_string(rapid.keys) + "/" + std::to_string(simd.keys) + " values " +
              std::to_string(ours.values) + "/" + std::to_string(rapid.values) + "/" +
              std::to_string(simd.values);
        return false;
    }
    return true;
}

void check(benchmark::State &state, variant v) {
    // Keeps one verdict per variant, so the check, which parses the corpus three times, runs once
    // even though three benchmarks per variant call this. The stored reason is empty when the
    // check passed.
    static std::map<variant, std::string> verdicts;
    auto it = verdicts.find(v);
    if (it == verdicts.end()) {
        std::string why;
        agree(v, why);
        it = verdicts.emplace(v, why).first;
    }
    // The benchmark is marked failed, and its results should not be read as valid.
    if (!it->second.empty()) state.SkipWithError(it->second.c_str());
}

// The reader is created once outside the timed loop, so only reopening and reading are timed.
// DoNotOptimize keeps each result alive so the read cannot be dropped.
template <variant V> void BM_read_vuvoriz(benchmark::State &state) {
    check(state, V);
    const std::string &doc = corpus(V).wexlan;
    wxlr_reader *r         = wxlr_reader_create();
    for (auto _ : state) benchmark::DoNotOptimize(read_wexlan(r, doc, empty_event, nullptr));
    wxlr_reader_destroy(r);
    // Throughput is measured against each format's own input size. Wexlan and JSON twins differ in
    // length, so equal MB/s does not mean equal records per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["input_MB"] = static_cast<double>(doc.size()) / 1e6;
}

template <variant V> void BM_read_rapidjson(benchmark::State &state) {
    check(state, V);
    const std::string &json = corpus(V).json;
    for (auto _ : state) {
        // The handler is stateless, so a fresh one per iteration costs nothing measurable.
        empty_handler h;
        benchmark::DoNotOptimize(read_rapidjson(json, h));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
    state.counters["input_MB"] = static_cast<double>(json.size()) / 1e6;
}

template <variant V> void BM_read_simdjson(benchmark::State &state) {
    check(state, V);
    const std::string &json = corpus(V).json;
    simdjson::dom::parser parser;
    // padded_string copies the JSON once, outside the timed loop, into a buffer with the trailing
    // padding simdjson needs. The parser keeps and reuses its internal buffers across iterations.
    simdjson::padded_string padded(json);
    for (auto _ : state) {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(padded).get(root));
    }
    // Bytes are counted from json.size(), not the padded length, so all three readers are rated on
    // the same JSON byte count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
    state.counters["input_MB"] = static_cast<double>(json.size()) / 1e6;
}

// Registers the three readers of one variant under the shared prefix "BM_read/<name>/". The last
// registration has no semicolon, so the semicolon at each use site ends it.
#define WXL_READER_BENCH(v, name)                                                                  \
    BENCHMARK(BM_read_vuvoriz<variant::v>)                                                         \
        ->Name("BM_read/" name "/vuvoriz")                                                         \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(BM_read_rapidjson<variant::v>)                                                       \
        ->Name("BM_read/" name "/peer_rapidjson_sax")                                              \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(BM_read_simdjson<variant::v>)                                                        \
        ->Name("BM_read/" name "/peer_simdjson_dom")                                               \
        ->Unit(benchmark::kMillisecond)

// The name must be a string literal, because the macro joins it with adjacent literals.
WXL_READER_BENCH(mixed, "mixed");
WXL_READER_BENCH(strings, "strings");
WXL_READER_BENCH(numbers, "numbers");
WXL_READER_BENCH(typed, "typed");

} // namespace

BENCHMARK_MAIN();
