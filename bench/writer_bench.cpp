// Writer throughput: the reader's benchmark corpora replayed from memory through
// wxlr_write_event into a memory sink, against RapidJSON's Writer producing the JSON twin;
// and the typed writer of doubles against snprintf("%.17g") plus a copy of the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"
#include "reader_corpus.hpp"
#include "wexlan.h"

namespace {

using wxl::bench::variant;

// The strings corpus is built with 12000 records and every other variant with 40000.
size_t records_for(variant v) {
    return v == variant::strings ? 12000 : 40000;
}

// Events of a document, recorded once from the reader in a compact form, and rebuilt on the
// stack for each write as a producer such as the reader builds them. An event takes 16 bytes
// (about what a DOM node of the JSON twin takes); its texts follow the previous event's in
// one arena, and units and date-time fractions sit in a side table.
struct replay {
    // Fields are narrowed to 8 or 16 bits. pad keeps param aligned so that the whole item is 16
    // bytes.
    struct item {
        uint8_t kind, code, type, pad;
        uint16_t bits, param;
        uint32_t text_len;
        uint32_t rare; // index + 1 into rares, 0 = no unit and no extra
    };
    static_assert(sizeof(item) == 16);
    // Holds the unit and, when the event carried extra text, that text's length. The extra bytes
    // themselves sit in the arena right after the event's own text.
    struct rare_part {
        wxl_unit unit;
        uint32_t extra_len;
        bool has_extra;
    };
    std::vector<item> items;
    std::vector<rare_part> rares;
    std::string arena;
    // Once false, data() discards the whole recording, and the benchmark skips instead of writing
    // truncated values.
    bool fits = true; // every field fitted its compact form

    // Reader callback, called once per event in document order. It never stops the read: a field
    // too wide for its compact form only clears fits, and reading goes on.
    static bool record(void *user, uint32_t kind, const wxlr_event *e) {
        auto *r = static_cast<replay *>(user);
        r->fits = r->fits && kind < 256 && e->code < 256 && e->type < 256 && e->bits < 65536 &&
                  e->param < 65536;
        // These casts drop high bits without complaint; the fits test above is the only thing that
        // notices.
        item it{static_cast<uint8_t>(kind),
                static_cast<uint8_t>(e->code),
                static_cast<uint8_t>(e->type),
                0,
                static_cast<uint16_t>(e->bits),
                static_cast<uint16_t>(e->param),
                e->text_length,
                0};
        // Text first, then extra, so write_events can walk the arena with one cursor in the same
        // order.
        r->arena.append(e->text, e->text_length);
        if (e->extra) r->arena.append(e->extra, e->extra_length);
        // A side entry is made only for events with a unit or extra text. Its index is stored plus
        // one, so 0 means none; the first such event gets rare = 1 and reads rares[0].
        if (e->unit.count != 0 || e->extra) {
            r->rares.push_back({e->unit, e->extra_length, e->extra != nullptr});
            it.rare = static_cast<uint32_t>(r->rares.size());
        }
        r->items.push_back(it);
        return true;
    }
};

// Built once per variant: the generated corpus, its events as recorded from the reader, and the
// JSON twin parsed into a RapidJSON DOM.
struct fixture {
    wxl::bench::corpus_pair corpus;
    replay events;
    rapidjson::Document json;
};

// Builds a fixture lazily on first use. std::map nodes do not move on insertion, so the returned
// reference stays valid after other variants are added. The fixed seed makes every run generate
// the same corpus.
const fixture &data(variant v) {
    static std::map<variant, fixture> cache;
    auto it = cache.find(v);
    if (it != cache.end()) return it->second;
    fixture &f = cache[v];
    f.corpus   = wxl::bench::corpus_writer(20240601).make(v, records_for(v));
    wxlr_read_options o{};
    o.user_data     = &f.events;
    o.on_event      = replay::record;
    wxlr_reader *rd = wxlr_reader_create();
    wxlr_open_read_mem(rd, f.corpus.wexlan.data(), f.corpus.wexlan.size(), nullptr, 0, &o);
    // A failed read or an overflowing field leaves items empty, which BM_write_vuvoriz treats as a
    // reason to skip.
    if (!wxlr_read(rd) || !f.events.fits) f.events.items.clear();
    wxlr_reader_destroy(rd);
    // A parse error here is caught later, by the HasParseError test in BM_write_rapidjson.
    f.json.Parse(f.corpus.json.c_str());
    return f;
}

// Writes the replayed events; returns the bytes written, 0 on failure.
size_t write_events(const replay &r, std::string &out) {
    // The writer is created and destroyed on every call, so the timed loop includes that cost.
    wxlr_writer *w = wxlr_writer_create();
    wxlr_write_options o{};
    o.write_header   = 1;
    // Writes into the string's existing bytes without resizing it, so the caller must size out
    // large enough beforehand.
    bool ok          = wxlr_open_write_mem(w, out.data(), out.size(), false, &o);
    const char *text = r.arena.data();
    wxlr_event ev{};
    for (const replay::item &it : r.items) {
        if (!ok) break;
        ev.code        = it.code;
        ev.type        = it.type;
        ev.bits        = it.bits;
        ev.param       = it.param;
        ev.text        = text;
        ev.text_length = it.text_len;
        // The cursor advances by text_len and then by extra_len, mirroring the order in which
        // record appended them.
        text += it.text_len;
        if (it.rare == 0) {
            ok = wxlr_write_event(w, it.kind, &ev);
            continue;
        }
        const replay::rare_part &x = r.rares[it.rare - 1];
        ev.unit                    = x.unit;
        if (x.has_extra) {
            ev.extra        = text;
            ev.extra_length = x.extra_len;
            text += x.extra_len;
        }
        ok              = wxlr_write_event(w, it.kind, &ev);
        ev.unit         = wxl_unit{};
        ev.extra        = nullptr;
        ev.extra_length = 0;
    }
    // Finish runs only if every event was written; a returned 0 means the output cannot be used.
    ok               = ok && wxlr_write_finish(w);
    const size_t len = ok ? wxlr_writer_bytes_written(w) : 0;
    wxlr_writer_destroy(w);
    return len;
}

// Reads a written document back and counts its value events; 0 when the read fails.
size_t count_values(const char *text, size_t len) {
    size_t values = 0;
    wxlr_read_options o{};
    o.user_data = &values;
    o.on_event  = [](void *u, uint32_t kind, const wxlr_event *) {
        if (kind == WXL_EVENT_VALUE) ++*static_cast<size_t *>(u);
        return true;
    };
    wxlr_reader *rd = wxlr_reader_create();
    wxlr_open_read_mem(rd, text, len, nullptr, 0, &o);
    const bool ok = wxlr_read(rd);
    wxlr_reader_destroy(rd);
    return ok ? values : 0;
}

template <variant V> void BM_write_vuvoriz(benchmark::State &state) {
    const fixture &f = data(V);
    // Twice the input size plus 4096 bytes of room for the memory sink.
    std::string out(f.corpus.wexlan.size() * 2 + 4096, '\0');
    size_t expected = 0;
    for (const replay::item &it : f.events.items) expected += it.kind == WXL_EVENT_VALUE;
    const size_t len = write_events(f.events, out);
    // The check compares how many value events come back with how many were recorded.
    if (f.events.items.empty() || len == 0 || count_values(out.data(), len) != expected) {
        state.SkipWithError("the written document does not read back to the same values");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(write_events(f.events, out));
    // Throughput is measured in bytes of output, the length from the checking write.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

template <variant V> void BM_write_rapidjson(benchmark::State &state) {
    const fixture &f = data(V);
    rapidjson::StringBuffer check;
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(check);
        f.json.Accept(writer);
    }
    rapidjson::Document back;
    back.Parse(check.GetString());
    // Skips when the source JSON failed to parse, or when one written copy does not parse back to
    // an equal DOM.
    if (f.json.HasParseError() || back.HasParseError() || back != f.json) {
        state.SkipWithError("RapidJSON output does not parse back to the same document");
        return;
    }
    const size_t len = check.GetSize();
    // Into a block already in use, as the writer's memory sink is.
    rapidjson::StringBuffer buf(nullptr, len + 4096);
    for (auto _ : state) {
        buf.Clear();
        // A fresh writer each pass starts from the root state for a new document.
        rapidjson::Writer<rapidjson::StringBuffer> writer(buf);
        f.json.Accept(writer);
        benchmark::DoNotOptimize(buf.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

// ---- doubles
const std::vector<double> &doubles() {
    // 100000 random 64-bit patterns reinterpreted as doubles. NaN fails d == d, and an infinity
    // gives inf − inf = NaN, so both are replaced by a multiple of 1/1024 below 976.6 (for example
    // 2048 / 1024 = 2.0). The fixed seed keeps the set stable.
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(20240602);
        std::vector<double> v(100000);
        for (double &d : v) {
            uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
            if (d != d || d - d != 0) d = static_cast<double>(rng() % 1000000) / 1024.0;
        }
        return v;
    }();
    return values;
}

// Options are null, so the output carries no header. Each value is written under key "d" as a
// 64-bit float.
size_t write_doubles_vuvoriz(std::string &out) {
    wxlr_writer *w = wxlr_writer_create();
    bool ok        = wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr);
    for (const double d : doubles()) ok = ok && wxlr_write_float(w, "d", 64, d);
    ok               = ok && wxlr_write_finish(w);
    const size_t len = ok ? wxlr_writer_bytes_written(w) : 0;
    wxlr_writer_destroy(w);
    return len;
}

// Builds ".d=<float:64>" + digits + ";" by hand: 13 bytes, n digits and 1, so 1.5 gives n = 3 and
// 17 bytes. %.17g carries enough significant digits to round-trip any double.
size_t write_doubles_snprintf(std::string &out) {
    size_t pos = 0;
    char text[40];
    for (const double d : doubles()) {
        const int n = std::snprintf(text, sizeof text, "%.17g", d);
        std::memcpy(&out[pos], ".d=<float:64>", 13);
        std::memcpy(&out[pos + 13], text, static_cast<size_t>(n));
        out[pos + 13 + static_cast<size_t>(n)] = ';';
        pos += 14 + static_cast<size_t>(n);
    }
    return pos;
}

// Both texts of each value read back to the same double.
bool doubles_agree(const std::string &ours, const std::string &peer) {
    std::vector<double> a, b;
    for (const std::string *s : {&ours, &peer}) {
        std::vector<double> &dst = s == &ours ? a : b;
        size_t pos               = 0;
        while ((pos = s->find('>', pos)) != std::string::npos) {
            const size_t end = s->find(';', pos);
            double d         = 0;
            wxl_parse_double(s->substr(pos + 1, end - pos - 1).c_str(), {WXL_TYPE_FLOAT, 64, 0},
                             &d);
            dst.push_back(d);
            // Searching resumes at the ';' so the next '>' found belongs to the next value.
            pos = end;
        }
    }
    if (a.size() != doubles().size() || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0 ||
            std::memcmp(&a[i], &doubles()[i], sizeof(double)) != 0)
            return false;
    return true;
}

void BM_write_doubles_vuvoriz(benchmark::State &state) {
    // 64 bytes per value covers the 13-byte prefix, the longest %.17g text (24 characters, such as
    // -1.2345678901234567e-308) and the ';'.
    std::string ours(doubles().size() * 64, '\0'), peer(doubles().size() * 64, '\0');
    ours.resize(write_doubles_vuvoriz(ours));
    peer.resize(write_doubles_snprintf(peer));
    if (!doubles_agree(ours, peer)) {
        state.SkipWithError("texts do not read back to the same doubles");
        return;
    }
    // A separate buffer, so the timed writes do not touch the texts that were checked.
    std::string out(doubles().size() * 64, '\0');
    for (auto _ : state) benchmark::DoNotOptimize(write_doubles_vuvoriz(out));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * doubles().size()));
}

// This benchmark has no check of its own; BM_write_doubles_vuvoriz checks both texts before its
// timing.
void BM_write_doubles_snprintf(benchmark::State &state) {
    std::string out(doubles().size() * 64, '\0');
    for (auto _ : state) benchmark::DoNotOptimize(write_doubles_snprintf(out));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * doubles().size()));
}

} // namespace

// Registers the wexlan writer and the RapidJSON writer for one corpus variant, both reported in
// milliseconds.
#define WRITE_BENCH(v, name)                                                                       \
    BENCHMARK(BM_write_vuvoriz<variant::v>)                                                        \
        ->Name("BM_write/" name "/vuvoriz")                                                        \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(BM_write_rapidjson<variant::v>)                                                      \
        ->Name("BM_write/" name "/peer_rapidjson")                                                 \
        ->Unit(benchmark::kMillisecond)
WRITE_BENCH(mixed, "mixed");
WRITE_BENCH(strings, "strings");
BENCHMARK(BM_write_doubles_vuvoriz)
    ->Name("BM_write_doubles/vuvoriz")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_doubles_snprintf)
    ->Name("BM_write_doubles/peer_snprintf")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
