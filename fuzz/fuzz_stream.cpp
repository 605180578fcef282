// Document streams, the demultiplexer and embedding on any bytes.
//
// The first byte picks a mode:
// 0 frames: flags (bit 0 continue_on_error, bit 1 stop at the second document), a frame
//   limit byte (0 = default, else that many bytes), a piece plan (length byte and sizes),
//   then the stream. wxlr_doc_stream_read reports exactly the documents, statuses, count
//   and result that a plain reading of the frame format gives, and the frames read are
//   the bytes wxlr_frame_write writes for their payloads.
// 1 demux on a document: a flag byte (bit 0 key filter "m"), a 16-bit message limit, then
//   the document. The demultiplexer and a reference written from the chunk format decode
//   the reader's events to the same messages and the same failure; installed on a reader
//   it gives the same messages, and stops the read exactly when it fails.
// 2 mux round trip: a flag byte (bit 0 pretty), a message count, messages (channel kind,
//   16-bit length, length-extension byte), then bytes to embed. Messages sent by
//   wxlr_mux_send come back from the demultiplexer in order; the embedded bytes come back
//   unchanged, and wxlr_parse_embedded judges them as a reader does.
// 3 demux on chunk contents: a flag byte, a chunk count, chunks (16-bit length, bytes). The
//   chunks are framed into a valid octet stream, so both decoders see arbitrary contents.
#include "fuzz_support.hpp"

#include <utility>
#include <vector>

namespace {

using wxl::fuzz::show;

using message_list = std::vector<std::pair<uint64_t, std::string>>;

std::string describe(const message_list &m) {
    std::string s;
    for (const auto &[channel, bytes] : m)
        s += std::to_string(channel) + ": " + show(bytes.substr(0, 64)) + " (" +
             std::to_string(bytes.size()) + ")\n";
    return s;
}

// ---- mode 0: frames ----------------------------------------------------------------------

struct doc_report {
    uint64_t index;
    bool parsed;
    wxl_status status;
    bool operator==(const doc_report &) const = default;
};

struct frame_user {
    std::vector<doc_report> docs;
    bool stop_at_second = false;
    static bool on_document(void *user, uint64_t index, bool parsed, wxl_status status) {
        auto *u = static_cast<frame_user *>(user);
        u->docs.push_back({index, parsed, status});
        return !(u->stop_at_second && index == 1);
    }
};

std::pair<bool, wxl_status> read_document(std::string_view doc) {
    wxlr_reader *rd = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd && wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, nullptr),
                   "open");
    const bool ok           = wxlr_read(rd);
    const wxl_status status = wxlr_reader_get_error(rd);
    wxlr_reader_destroy(rd);
    return {ok, status};
}

uint64_t load_le64(const char *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

void frames(wxl::fuzz::byte_reader &in) {
    const uint8_t flags           = in.u8();
    const uint8_t limit           = in.u8();
    const std::string_view plan   = in.take(in.u8() % 9);
    const std::string_view stream = in.rest();
    const uint64_t max_frame      = limit ? limit : WXLR_DEFAULT_MAX_FRAME_SIZE;
    const bool continue_on_error  = flags & 1;

    // The reference: the frame format read by hand.
    frame_user expected;
    expected.stop_at_second = (flags & 2) != 0;
    bool expected_result    = false;
    size_t pos              = 0;
    std::string reframed; // the complete frames seen, written again
    for (;;) {
        if (pos == stream.size()) {
            expected_result = true;
            break;
        }
        if (stream.size() - pos < WXLR_FRAME_HEADER_BYTES) break;
        if (stream.substr(pos, 4) != WXLR_FRAME_MAGIC) break;
        const uint64_t length = load_le64(stream.data() + pos + 4);
        if (length > max_frame || length > stream.size() - pos - WXLR_FRAME_HEADER_BYTES) break;
        const std::string_view payload = stream.substr(pos + WXLR_FRAME_HEADER_BYTES, length);
        wxlr_sink sink                 = wxl::fuzz::string_sink(&reframed);
        WXL_FUZZ_CHECK(wxlr_frame_write(&sink, payload.data(), payload.size()), "frame_write");
        pos += WXLR_FRAME_HEADER_BYTES + length;
        const auto [parsed, status] = read_document(payload);
        const uint64_t index        = expected.docs.size();
        if (!frame_user::on_document(&expected, index, parsed, status)) break;
        if (!parsed && !continue_on_error) break;
    }
    WXL_FUZZ_CHECK(reframed == stream.substr(0, reframed.size()), show(stream));

    frame_user got;
    got.stop_at_second              = expected.stop_at_second;
    wxlr_doc_stream_options options = {};
    options.user_data               = &got;
    options.on_document             = frame_user::on_document;
    options.continue_on_error       = continue_on_error;
    options.max_frame_size          = limit;
    wxlr_source source              = wxl::fuzz::piece_source(stream, plan);
    uint64_t count                  = 99;
    const bool result               = wxlr_doc_stream_read(&source, &options, &count);
    const std::string where = show(stream) + "\nexpected " + std::to_string(expected_result);
    WXL_FUZZ_CHECK(result == expected_result, where);
    WXL_FUZZ_CHECK(got.docs == expected.docs, where);
    WXL_FUZZ_CHECK(count == got.docs.size(), where);
}

// ---- the demultiplexer and its reference -------------------------------------------------

// A copied event.
struct event_copy {
    uint32_t kind;
    uint32_t code;
    std::string text;
};

struct collect_events {
    std::vector<event_copy> events;
    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        static_cast<collect_events *>(user)->events.push_back(
            {kind, e->code, std::string(e->text, e->text_length)});
        return true;
    }
};

// The chunk format decoded as the format describes it, independently of the library.
class reference_demux {
  public:
    reference_demux(const char *key, uint64_t max_message)
        : has_key_(key != nullptr), key_(key ? key : ""),
          max_message_(max_message ? max_message : WXLR_DEMUX_DEFAULT_MAX_MESSAGE) {}

    message_list messages;
    wxl_status status = 0;

    bool on_event(const event_copy &e) {
        switch (e.kind) {
        case WXL_EVENT_DOCUMENT_BEGIN:
            active_ = key_matched_ = false;
            forget();
            return true;
        case WXL_EVENT_KEY:
            key_matched_ = has_key_ && e.text == key_;
            return true;
        case WXL_EVENT_OCTETS_BEGIN:
            active_ = has_key_ ? key_matched_ : true;
            return true;
        case WXL_EVENT_OCTETS_END:
            active_ = false;
            forget();
            return true;
        case WXL_EVENT_VALUE:
            return !active_ || e.code != WXL_VALUE_OCTETS || chunk(e.text);
        default:
            return true;
        }
    }

  private:
    struct channel {
        uint64_t number;
        std::string message;
        uint64_t expected = 0;
        bool in_message   = false;
        std::vector<uint8_t> pending;
    };
    bool has_key_;
    std::string key_;
    uint64_t max_message_;
    bool active_ = false, key_matched_ = false;
    std::vector<channel> channels_;

    void forget() {
        for (auto &c : channels_) {
            c.in_message = false;
            c.message.clear();
            c.expected = 0;
            c.pending.clear();
        }
    }
    bool fail(wxl_status s) {
        status = s;
        return false;
    }
    // A varint byte at position n (from 0) may continue only up to the 10th byte, which
    // must be 0 or 1.
    static bool byte_ok(size_t n, uint8_t b) { return n < 9 || (n == 9 && b <= 1); }
    static uint64_t value(const std::vector<uint8_t> &bytes) {
        uint64_t v = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            v |= static_cast<uint64_t>(bytes[i] & 0x7F) << (7 * i);
        return v;
    }

    bool chunk(const std::string &bytes) {
        if (bytes.empty()) return fail(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
        std::vector<uint8_t> varint;
        size_t pos = 0;
        for (;;) {
            if (pos == bytes.size() || pos == 10) return fail(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
            const uint8_t b = static_cast<uint8_t>(bytes[pos]);
            if (!byte_ok(pos, b)) return fail(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
            varint.push_back(b);
            ++pos;
            if (!(b & 0x80)) break;
        }
        const uint64_t number = value(varint);
        channel *c            = nullptr;
        for (auto &ch : channels_)
            if (ch.number == number) c = &ch;
        if (!c) {
            if (channels_.size() == WXLR_DEMUX_MAX_CHANNELS)
                return fail(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
            channels_.push_back(channel{number, {}, 0, false, {}});
            c = &channels_.back();
        }
        while (pos < bytes.size()) {
            if (!c->in_message) {
                const uint8_t b = static_cast<uint8_t>(bytes[pos++]);
                if (!byte_ok(c->pending.size(), b))
                    return fail(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
                c->pending.push_back(b);
                if (b & 0x80) continue;
                const uint64_t length = value(c->pending);
                c->pending.clear();
                if (length > max_message_) return fail(WXL_STATUS_VALUE_OUT_OF_RANGE);
                c->expected   = length;
                c->in_message = true;
                c->message.clear();
            } else {
                const uint64_t take =
                    std::min<uint64_t>(bytes.size() - pos, c->expected - c->message.size());
                c->message.append(bytes, pos, take);
                pos += take;
            }
            if (c->in_message && c->message.size() == c->expected) {
                c->in_message = false;
                messages.emplace_back(c->number, c->message);
            }
        }
        return true;
    }
};

bool keep_message(void *user, uint64_t channel, const uint8_t *bytes, uint64_t length) {
    WXL_FUZZ_CHECK(bytes != nullptr, "message without bytes");
    static_cast<message_list *>(user)->emplace_back(
        channel, std::string(reinterpret_cast<const char *>(bytes), length));
    return true;
}

// Reads doc once collecting its events, feeds them to the library's demultiplexer and to the
// reference, and compares; then reads it with the demultiplexer installed.
void compare_demux(std::string_view doc, const char *key, uint64_t max_message) {
    collect_events all;
    wxlr_read_options o = {};
    o.user_data         = &all;
    o.on_event          = collect_events::on_event;
    wxlr_reader *rd     = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd && wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o), "open");
    const bool read_ok = wxlr_read(rd);

    message_list got;
    wxlr_demux *d = wxlr_demux_create(keep_message, &got, max_message);
    WXL_FUZZ_CHECK(d && wxlr_demux_set_key(d, key), "demux_create");
    reference_demux ref(key, max_message);
    size_t got_stop = all.events.size(), ref_stop = all.events.size();
    for (size_t i = 0; i < all.events.size(); ++i) {
        const event_copy &e = all.events[i];
        wxlr_event ev       = {};
        ev.code             = e.code;
        ev.text             = e.text.data();
        ev.text_length      = static_cast<uint32_t>(e.text.size());
        if (got_stop == all.events.size() && !wxlr_demux_on_event(d, e.kind, &ev)) got_stop = i;
        if (ref_stop == all.events.size() && !ref.on_event(e)) ref_stop = i;
    }
    const std::string where = show(doc) + "\nlibrary:\n" + describe(got) + "status " +
                              std::to_string(wxlr_demux_error(d)) + " at " +
                              std::to_string(got_stop) + "\nreference:\n" + describe(ref.messages) +
                              "status " + std::to_string(ref.status) + " at " +
                              std::to_string(ref_stop);
    WXL_FUZZ_CHECK(got == ref.messages && got_stop == ref_stop && wxlr_demux_error(d) == ref.status,
                   where);
    for (const auto &m : got)
        WXL_FUZZ_CHECK(
            m.second.size() <= (max_message ? max_message : WXLR_DEMUX_DEFAULT_MAX_MESSAGE), where);
    wxlr_demux_destroy(d);

    // Installed on a reader: the same messages, and the read stops where the demux fails.
    message_list live;
    d = wxlr_demux_create(keep_message, &live, max_message);
    WXL_FUZZ_CHECK(d && wxlr_demux_set_key(d, key), "demux_create");
    o.user_data = d;
    o.on_event  = wxlr_demux_on_event;
    WXL_FUZZ_CHECK(wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, &o), "open");
    const bool live_ok = wxlr_read(rd);
    WXL_FUZZ_CHECK(live == got, where + "\nlive:\n" + describe(live));
    if (ref.status != 0) {
        WXL_FUZZ_CHECK(!live_ok && wxlr_reader_get_error(rd) == WXL_STATUS_SCANNER_CALLBACK_FAILED,
                       where);
    } else {
        WXL_FUZZ_CHECK(live_ok == read_ok, where);
    }
    wxlr_demux_destroy(d);
    wxlr_reader_destroy(rd);
}

// ---- mode 2: mux round trip --------------------------------------------------------------

struct octets_of_key {
    std::string key, current, bytes;
    bool inside = false, seen = false;
    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        auto *o = static_cast<octets_of_key *>(user);
        if (kind == WXL_EVENT_KEY) o->current.assign(e->text, e->text_length);
        if (kind == WXL_EVENT_OCTETS_BEGIN && o->current == o->key) o->inside = o->seen = true;
        if (kind == WXL_EVENT_OCTETS_END) o->inside = false;
        if (kind == WXL_EVENT_VALUE && e->code == WXL_VALUE_OCTETS && o->inside)
            o->bytes.append(e->text, e->text_length);
        return true;
    }
};

void mux_round_trip(wxl::fuzz::byte_reader &in) {
    const bool pretty    = in.u8() & 1;
    const uint32_t count = in.u8() % 6;
    message_list sent;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = in.u8();
        uint64_t channel   = kind;
        if (kind >= 0xF0)
            channel = in.u64();
        else if (kind >= 0xC0)
            channel = 1000 + in.u16() * 16u;
        uint64_t length = in.u16();
        length += (in.u8() % 3) * 65536u;
        std::string bytes(length, '\0');
        for (uint64_t j = 0; j < length; ++j) bytes[j] = static_cast<char>(j * 7 + i);
        sent.emplace_back(channel, std::move(bytes));
    }
    const std::string_view embedded = in.rest();

    std::string text;
    wxlr_sink sink = wxl::fuzz::string_sink(&text);
    wxlr_writer *w = wxlr_writer_create();
    WXL_FUZZ_CHECK(w && wxlr_open_write_sink(w, &sink, pretty, nullptr), "writer");
    WXL_FUZZ_CHECK(wxlr_mux_begin(w, "m"), "mux_begin");
    for (const auto &[channel, bytes] : sent)
        WXL_FUZZ_CHECK(wxlr_mux_send(w, channel, bytes.data(), bytes.size()), "mux_send");
    WXL_FUZZ_CHECK(wxlr_mux_end(w), "mux_end");
    WXL_FUZZ_CHECK(wxlr_embed_document(w, "e", embedded.data(), embedded.size()), "embed");
    WXL_FUZZ_CHECK(wxlr_write_finish(w), "finish");
    wxlr_writer_destroy(w);

    message_list got;
    wxlr_demux *d = wxlr_demux_create(keep_message, &got, 0);
    WXL_FUZZ_CHECK(d && wxlr_demux_set_key(d, "m"), "demux");
    octets_of_key octets;
    octets.key          = "e";
    wxlr_read_options o = {};
    o.user_data         = d;
    o.on_event          = wxlr_demux_on_event;
    wxlr_reader *rd     = wxlr_reader_create();
    WXL_FUZZ_CHECK(rd && wxlr_open_read_mem(rd, text.data(), text.size(), nullptr, 0, &o), "open");
    // The embedded bytes are read by a second pass with their own collector.
    WXL_FUZZ_CHECK(wxlr_read(rd), show(text.substr(0, 200)));
    WXL_FUZZ_CHECK(got == sent, "sent:\n" + describe(sent) + "got:\n" + describe(got));
    o.user_data = &octets;
    o.on_event  = octets_of_key::on_event;
    WXL_FUZZ_CHECK(wxlr_open_read_mem(rd, text.data(), text.size(), nullptr, 0, &o), "open");
    WXL_FUZZ_CHECK(wxlr_read(rd) && octets.seen && octets.bytes == embedded, show(embedded));
    wxlr_reader_destroy(rd);
    wxlr_demux_destroy(d);

    const bool parsed = wxlr_parse_embedded(embedded.data(), embedded.size(), nullptr);
    WXL_FUZZ_CHECK(parsed == read_document(embedded).first, show(embedded));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    switch (in.u8() % 4) {
    case 0:
        frames(in);
        break;
    case 1: {
        const bool filter      = in.u8() & 1;
        const uint16_t max_msg = in.u16();
        compare_demux(in.rest(), filter ? "m" : nullptr, max_msg);
        break;
    }
    case 2:
        mux_round_trip(in);
        break;
    default: {
        const bool filter = in.u8() & 1;
        std::string doc   = ".m=";
        doc += '\0';
        const uint32_t chunks = in.u8() % 16;
        for (uint32_t i = 0; i < chunks && !in.empty(); ++i) {
            const std::string_view bytes = in.take(in.u16() % 300 + 1);
            doc += '\1';
            doc += static_cast<char>(bytes.size() & 0xFF);
            doc += static_cast<char>(bytes.size() >> 8);
            doc.append(bytes);
        }
        doc += '\0';
        doc += ";";
        compare_demux(doc, filter ? "m" : nullptr, 0);
        break;
    }
    }
    return 0;
}
