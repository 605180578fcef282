// Multiplexed round trip: 64 KiB messages on 8 channels written with wxlr_mux_send into a
// memory sink, and read back by a reader with the demultiplexer, in bytes of payload per
// second; next to a plain memcpy of the same payload each way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "wexlan.h"

namespace {

constexpr std::size_t message_bytes = 65536;
constexpr std::size_t channels      = 8;
// 128 messages of 65,536 bytes each, 8,388,608 bytes in total.
constexpr std::size_t rounds        = 16; // messages per channel: 8 MiB of payload in all
constexpr std::size_t total_bytes   = message_bytes * channels * rounds;

struct fixture {
    // Message i occupies bytes i*65536 up to (i+1)*65536.
    std::vector<std::uint8_t> payload; // every message, one after another
    std::vector<std::uint8_t> text;    // the document, sized to fit
    std::size_t text_len = 0;

    // The document buffer holds 8,388,608 + 524,288 + 4,096 = 8,916,992 bytes, leaving room for
    // framing beyond the raw payload. A 32-bit xorshift from a fixed seed fills the payload
    // identically on every run.
    fixture() : payload(total_bytes), text(total_bytes + total_bytes / 16 + 4096) {
        std::uint32_t x = 12345;
        for (auto &b : payload) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
    }
    const std::uint8_t *message(std::size_t i) const { return payload.data() + i * message_bytes; }
};

fixture &data() {
    static fixture f;
    return f;
}

// Writes the document; returns its length, 0 on failure.
std::size_t write_mux(wxlr_writer *w, fixture &f) {
    // The writer is bound to f.text with its full capacity. Any failing step returns 0, which
    // callers treat as a write failure.
    if (!wxlr_open_write_mem(w, f.text.data(), f.text.size(), false, nullptr)) return 0;
    if (!wxlr_mux_begin(w, "m")) return 0;
    // Messages go round-robin: message i goes to channel i % 8, so channel 3 carries messages 3,
    // 11, 19, and so on.
    for (std::size_t i = 0; i < channels * rounds; ++i)
        if (!wxlr_mux_send(w, i % channels, f.message(i), message_bytes)) return 0;
    if (!wxlr_mux_end(w) || !wxlr_write_finish(w)) return 0;
    // The length is read only after wxlr_write_finish succeeds.
    return static_cast<std::size_t>(wxlr_writer_bytes_written(w));
}

// Collects what the demultiplexer delivers. With compare set, it checks delivery in write order:
// the n-th message must arrive on channel n % 8 with the n-th payload.
struct receiver {
    std::uint64_t bytes   = 0;
    std::uint64_t count   = 0;
    bool compare          = false;
    bool same             = true;
    const fixture *source = nullptr;

    static bool on_message(void *user, std::uint64_t channel, const std::uint8_t *p,
                           std::uint64_t n) {
        auto &r = *static_cast<receiver *>(user);
        // Once same is false it stays false, and the && then skips the memcmp for later messages.
        if (r.compare)
            r.same = r.same && channel == r.count % channels && n == message_bytes &&
                     std::memcmp(p, r.source->message(r.count), n) == 0;
        benchmark::DoNotOptimize(p);
        r.bytes += n;
        ++r.count;
        return true;
    }
};

// Reads only f.text_len bytes, so it relies on round_trip_agrees having set that length.
// wxlr_demux_on_event receives every reader event with the demux as user data.
bool read_mux(wxlr_reader *reader, wxlr_demux *demux, const fixture &f) {
    wxlr_read_options o{};
    o.on_event  = wxlr_demux_on_event;
    o.user_data = demux;
    return wxlr_open_read_mem(reader, f.text.data(), f.text_len, nullptr, 0, &o) &&
           wxlr_read(reader);
}

// Writes and reads once and compares every message with the original.
bool round_trip_agrees() {
    // Each call rewrites f.text and sets f.text_len, which BM_mux_read_vuvoriz then reads.
    fixture &f     = data();
    wxlr_writer *w = wxlr_writer_create();
    f.text_len     = write_mux(w, f);
    wxlr_writer_destroy(w);
    if (f.text_len == 0) return false;
    receiver r;
    r.compare         = true;
    r.source          = &f;
    wxlr_demux *demux = wxlr_demux_create(receiver::on_message, &r, 0);
    wxlr_reader *rd   = wxlr_reader_create();
    const bool ok     = read_mux(rd, demux, f);
    wxlr_reader_destroy(rd);
    wxlr_demux_destroy(demux);
    // The read must succeed, every message must match, and all 8,388,608 bytes must arrive.
    return ok && r.same && r.bytes == total_bytes;
}

void BM_mux_write_vuvoriz(benchmark::State &state) {
    // Both vuvoriz benchmarks first run an untimed, checked round trip.
    if (!round_trip_agrees()) return state.SkipWithError("round trip differs");
    fixture &f     = data();
    wxlr_writer *w = wxlr_writer_create();
    for (auto _ : state) {
        // Each iteration overwrites the same f.text buffer. DoNotOptimize keeps the writes from
        // being dropped.
        const std::size_t n = write_mux(w, f);
        if (n == 0) return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(f.text.data());
    }
    wxlr_writer_destroy(w);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

void BM_mux_read_vuvoriz(benchmark::State &state) {
    if (!round_trip_agrees()) return state.SkipWithError("round trip differs");
    fixture &f = data();
    receiver r;
    // The receiver, demux and reader persist across iterations, so r.bytes accumulates. After k
    // iterations it must equal k times total_bytes.
    wxlr_demux *demux   = wxlr_demux_create(receiver::on_message, &r, 0);
    wxlr_reader *reader = wxlr_reader_create();
    for (auto _ : state) {
        if (!read_mux(reader, demux, f)) return state.SkipWithError("read failed");
    }
    wxlr_reader_destroy(reader);
    wxlr_demux_destroy(demux);
    if (r.bytes != state.iterations() * total_bytes) state.SkipWithError("bytes lost");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

// The peer each way: the payload copied message by message into a buffer of the same size.
void BM_memcpy_peer(benchmark::State &state) {
    // Copies into a buffer allocated outside the loop, message by message, matching the
    // granularity of the mux calls.
    fixture &f = data();
    std::vector<std::uint8_t> out(total_bytes);
    for (auto _ : state) {
        for (std::size_t i = 0; i < channels * rounds; ++i)
            std::memcpy(out.data() + i * message_bytes, f.message(i), message_bytes);
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory makes the compiler treat the copied bytes as observed, so the copies
        // cannot be elided.
        benchmark::ClobberMemory();
    }
    // Compares the copy after timing, so the check does not affect the measured rate.
    if (std::memcmp(out.data(), f.payload.data(), total_bytes) != 0)
        state.SkipWithError("copy differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

} // namespace

BENCHMARK(BM_mux_write_vuvoriz)->Name("BM_mux_write/vuvoriz")->Unit(benchmark::kMillisecond);
// BM_memcpy_peer is registered twice, once under each group name, so both the write and read
// groups show the copy as their peer.
BENCHMARK(BM_memcpy_peer)->Name("BM_mux_write/peer_memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mux_read_vuvoriz)->Name("BM_mux_read/vuvoriz")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy_peer)->Name("BM_mux_read/peer_memcpy")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
