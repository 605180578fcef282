// Parsing a document into a tree: the reader's events become nodes in the document's arena.
//
// The builder keeps the members of every open struct and array on one scratch stack and
// writes each container in one exact-size block when it closes, so a parsed tree holds no
// spare capacity and takes one arena allocation per node. A container that is still open
// when the read stops is closed the same way, so the tree built so far is always complete
// and releasable.
#include <limits>
#include <string_view>

#include "bigfloat/bigfloat.hpp"
#include "core/alloc.hpp"
#include "dom/node.hpp"
#include "wexlan_reader.h"
#include "wexlan_scalar.h"

namespace wxl::dom {

namespace {

constexpr std::uint32_t level_doc = 0, level_struct = 1, level_array = 2;
constexpr std::uint32_t octets_first = 256;

// Member keys repeat from struct to struct, so each distinct one is stored once, with a
// small number in front of it: equal keys are then one pointer, and a struct's duplicate
// check marks numbers instead of hashing and comparing text. Past intern_max distinct keys
// new keys are stored the plain way and their structs checked by text.
constexpr std::uint32_t intern_slots = 2048; // open addressing, at most half full
constexpr std::uint32_t intern_max   = intern_slots / 2;

struct intern_slot {
    std::uint32_t hash, len;
    char *key; // NULL: free
};

// An interned key by its number, and the number plus one of the key that came after it
// last time (0: none yet). Records repeat their keys in order, so that guess is mostly
// right and spares the hash.
struct interned {
    char *key;
    std::uint32_t len, next;
};

inline std::uint64_t load64(const char *p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline std::uint32_t load32(const char *p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Equal runs of len bytes (len > 0), read a word at a time and only inside them.
inline bool same_text(const char *a, const char *b, std::uint32_t len) noexcept {
    if (len >= 8) {
        for (std::uint32_t i = 0; i + 8 < len; i += 8)
            if (load64(a + i) != load64(b + i)) return false;
        return load64(a + len - 8) == load64(b + len - 8);
    }
    if (len >= 4) return load32(a) == load32(b) && load32(a + len - 4) == load32(b + len - 4);
    return a[0] == b[0] && a[len / 2] == b[len / 2] && a[len - 1] == b[len - 1];
}

// A hash of 1 or more bytes that reads only inside them, a word at a time.
inline std::uint32_t text_hash(const char *p, std::uint32_t len) noexcept {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    std::uint64_t h           = (std::uint64_t{len} + 1) * k;
    if (len >= 8) {
        for (std::uint32_t i = 0; i + 8 < len; i += 8) {
            h = (h ^ load64(p + i)) * k;
            h ^= h >> 29;
        }
        h = (h ^ load64(p + len - 8)) * k;
    } else if (len >= 4) {
        h = (h ^ (load32(p) | (std::uint64_t{load32(p + len - 4)} << 32))) * k;
    } else {
        const auto b = [p](std::uint32_t i) {
            return std::uint64_t{static_cast<unsigned char>(p[i])};
        };
        h = (h ^ (b(0) | (b(len / 2) << 8) | (b(len - 1) << 16))) * k;
    }
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// One open container.
struct frame {
    std::uint32_t level;     // level_doc, level_struct or level_array
    std::uint32_t slot;      // scratch index of the container's own entry (not at doc level)
    std::uint32_t base;      // scratch index of its first member
    std::uint32_t row_start; // arrays: element count when the current row began
    std::uint32_t row_count; // arrays: rows so far
    std::uint32_t row_len[row_lengths_count];
    char *key;         // doc level: the container's name
    std::uint8_t type; // type info of the begin event
    std::uint16_t bits, param;
    bool interned; // structs: every non-empty key is interned, so equal keys share a pointer
    wxl_unit unit;
};

enum class made { ok, out_of_range, no_memory };

// True for bytes "0" to "9".
inline bool is_digit(char c) noexcept {
    return static_cast<unsigned char>(c - '0') < 10;
}

class builder {
  public:
    explicit builder(wxl_dom_doc &doc) noexcept : doc_(doc) {}
    builder(const builder &)            = delete;
    builder &operator=(const builder &) = delete;
    ~builder() {
        core::mem_free(frames_);
        core::mem_free(scratch_);
        core::mem_free(text_);
        core::mem_free(octets_);
        core::mem_free(interns_);
        core::mem_free(name_hashes_);
    }

    bool init() noexcept {
        frames_ = core::mem_alloc_array<frame>(16);
        if (!frames_) return false;
        frame_cap_   = 16;
        frames_[0]   = frame{};
        frame_count_ = 1;
        top_         = frames_;
        return true;
    }

    static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) noexcept {
        // Annotation events come with most values and need nothing (each value event carries
        // its own annotation): answer them before the full handler sets up its frame.
        if (kind >= WXL_EVENT_ANNOTATION_BEGIN && kind <= WXL_EVENT_ANNOTATION_PARAM) return true;
        return static_cast<builder *>(user)->handle(kind, *ev);
    }

    // Closes every container still open; false when one could not be written.
    bool finish() noexcept {
        bool ok = true;
        closed_ = false;
        while (frame_count_ > 1) ok = pop() && ok;
        doc_.arena_keys = doc_.count;
        return ok;
    }

    wxl_status status() const noexcept { return status_; }
    // The first failure among the top-level nodes, in order.
    const wxl_status &top_status() const noexcept { return top_status_; }
    // A hash of each top-level name (0 for an empty one), or NULL without memory for them.
    const std::uint32_t *name_hashes() const noexcept {
        return name_hashes_off_ ? nullptr : name_hashes_;
    }

  private:
    __attribute__((noinline)) bool handle(wxlr_event_kind kind, const wxlr_event &ev) noexcept {
        switch (kind) {
        case WXL_EVENT_KEY:
            if (!settle()) return false;
            if (ev.text_length != 0) {
                key_interned_ = false;
                key_          = top_->level == level_struct && intern_table()
                                    ? intern(ev.text, ev.text_length)
                                    : arena_text(ev.text, ev.text_length);
                if (!key_) return false;
            }
            return true;
        case WXL_EVENT_OCTETS_BEGIN:
            if (!settle()) return false;
            collecting_ = true;
            octets_len_ = 0;
            return true;
        case WXL_EVENT_OCTETS_END: {
            if (!collecting_) return false;
            collecting_     = false;
            wxl_dom_node *n = make_node(WXL_DOM_OCTETS, ev, sizeof(std::uint32_t) + octets_len_);
            if (!n) return false;
            n->v.bytes = put_tail(n, octets_, octets_len_, false);
            return attach(n);
        }
        case WXL_EVENT_STRUCT_BEGIN:
            if (!settle()) return false;
            return push(level_struct, ev);
        case WXL_EVENT_STRUCT_END:
            if (!settle()) return false;
            if (top_->level != level_struct) return false;
            return pop();
        case WXL_EVENT_ARRAY_BEGIN:
            if (row_pending_) {
                row_pending_ = false;
                frame &f     = *top_;
                if (f.level != level_array) return false;
                f.row_start = members() - f.base;
                return true;
            }
            if (!settle()) return false;
            return push(level_array, ev);
        case WXL_EVENT_ARRAY_END: {
            if (closed_) {
                if (top_->level == level_array && !pop()) return false;
                if (frame_count_ == 1) return true; // closed_ stays set
            }
            frame &f = *top_;
            if (f.level != level_array) return false;
            if (f.row_count - 1 < row_lengths_count)
                f.row_len[f.row_count - 1] = members() - f.base - f.row_start;
            closed_ = true;
            return true;
        }
        case WXL_EVENT_ARRAY_ROW: {
            closed_      = false;
            row_pending_ = true;
            frame &f     = *top_;
            if (f.level != level_array) return false;
            if (f.row_count < 0xFFFFFFFEu) ++f.row_count;
            return true;
        }
        case WXL_EVENT_VALUE:
            if (collecting_) return ev.code != WXL_VALUE_OCTETS || collect(ev);
            if (ev.code == WXL_VALUE_OCTETS) return false;
            if (!settle()) return false;
            return value(ev);
        default: // document begin and end, annotation events
            return true;
        }
    }

    // ---- containers

    std::uint32_t members() const noexcept { return scratch_count_; }

    // After "]" the array stays open in case a row follows; anything else closes it.
    bool settle() noexcept {
        if (!closed_) return true;
        closed_ = false;
        if (top_->level == level_array) return pop();
        return true;
    }

    bool push(std::uint32_t level, const wxlr_event &ev) noexcept {
        if (ev.type > 0xFF || ev.bits > 0xFFFF || ev.param > 0xFFFF) return fail_range();
        if (frame_count_ == frame_cap_) {
            if (frame_cap_ > std::numeric_limits<std::uint32_t>::max() / 2) return false;
            auto *grown = static_cast<frame *>(
                core::mem_realloc(frames_, std::size_t{frame_cap_} * 2 * sizeof(frame)));
            if (!grown) return false;
            frames_ = grown;
            top_    = frames_ + frame_count_ - 1;
            frame_cap_ *= 2;
        }
        // Written in place: the frame counts only once every step below has succeeded.
        frame &f    = frames_[frame_count_];
        f.level     = level;
        f.row_start = 0;
        f.row_count = 1;
        f.key       = nullptr;
        f.slot      = 0;
        f.type      = static_cast<std::uint8_t>(ev.type);
        f.bits      = static_cast<std::uint16_t>(ev.bits);
        f.param     = static_cast<std::uint16_t>(ev.param);
        f.interned  = true;
        if (level == level_array) std::memset(f.row_len, 0, sizeof f.row_len);
        // Most containers have no unit: only the count is needed to say so.
        if (ev.unit.count)
            f.unit = ev.unit;
        else
            f.unit.count = 0;
        const std::uint32_t parent = top_->level;
        if (parent == level_doc) {
            if (!(f.key = doc_key())) return false;
        } else {
            // A place among the parent's members, filled when the container closes.
            char *key = nullptr;
            if (parent == level_struct && !(key = member_key())) return false;
            f.slot = members();
            if (!scratch_push_keyed(key, nullptr)) return false;
        }
        f.base = members();
        ++frame_count_;
        top_ = &f;
        return true;
    }

    // Writes the innermost container with its members and hands it to its parent.
    bool pop() noexcept {
        const frame &f = frames_[--frame_count_]; // stays in place: nothing below pushes
        top_           = frames_ + frame_count_ - 1;
        // Members whose container could not be written are left out.
        std::uint32_t count = scratch_count_ - f.base;
        if (holes_) {
            count = 0;
            for (std::uint32_t i = f.base; i < scratch_count_; ++i)
                if (scratch_[i].node) scratch_[count++ + f.base] = scratch_[i];
        }
        scratch_count_ = f.base;

        const bool is_array         = f.level == level_array;
        const bool has_rows         = is_array && f.row_count > 1;
        std::uint8_t unit_flag      = 0;
        const std::size_t unit_size = f.unit.count ? unit_storage(f.unit, unit_flag) : 0;
        const std::size_t head =
            align_up(sizeof(container) + (has_rows ? row_lengths_count * 4 : 0) + unit_size, 8);
        const std::size_t body =
            std::size_t{count} * (is_array ? sizeof(wxl_dom_node *) : sizeof(wxl_dom_entry));
        auto *c = static_cast<container *>(doc_.mem.alloc(head + body));
        if (!c) {
            holes_ = true; // its place among the parent's members stays empty
            return false;
        }
        std::memset(c, 0, sizeof(container));
        c->kind    = static_cast<std::uint8_t>(is_array ? WXL_DOM_ARRAY : WXL_DOM_STRUCT);
        c->type    = f.type;
        c->bits    = f.bits;
        c->param   = f.param;
        c->flags   = static_cast<std::uint8_t>(flag_arena | unit_flag | (has_rows ? flag_rows : 0));
        c->count   = count;
        c->u.owner = &doc_;
        char *p    = reinterpret_cast<char *>(c);
        if (has_rows) std::memcpy(p + sizeof(container), f.row_len, sizeof f.row_len);
        if (unit_flag)
            unit_store(p + sizeof(container) + (has_rows ? row_lengths_count * 4 : 0), f.unit,
                       unit_flag);
        const wxl_dom_entry *src = scratch_ + f.base;
        if (is_array) {
            c->aux     = f.row_count;
            c->v.items = reinterpret_cast<wxl_dom_node **>(p + head);
            for (std::uint32_t i = 0; i < count; ++i) c->v.items[i] = src[i].node;
        } else {
            c->aux       = count; // every key lives in the arena
            c->v.entries = reinterpret_cast<wxl_dom_entry *>(p + head);
            if (count) std::memcpy(c->v.entries, src, count * sizeof(wxl_dom_entry));
        }
        if (!is_array && f.interned) {
            const wxl_status keys = interned_duplicates(c->v.entries, count);
            c->spare = static_cast<std::uint8_t>(container_status(c, frame_count_ - 1, &keys));
        } else {
            c->spare = static_cast<std::uint8_t>(container_status(c, frame_count_ - 1, nullptr));
        }
        if (top_->level == level_doc) return add_top(f.key, c);
        scratch_[f.slot].node = c;
        return true;
    }

    // Hands a finished node to the innermost container.
    bool attach(wxl_dom_node *n) noexcept {
        switch (top_->level) {
        case level_doc: {
            char *key = doc_key();
            return key && add_top(key, n);
        }
        case level_struct: {
            char *key = member_key();
            return key && scratch_push_keyed(key, n);
        }
        default:
            return scratch_push(n);
        }
    }

    bool add_top(char *key, wxl_dom_node *n) noexcept {
        if (!entries_push(doc_.entries, doc_.count, doc_.cap, true, key, n)) return false;
        // A top-level value lies at depth 0, where only containers can fail.
        if (top_status_ == WXL_STATUS_NONE && is_container(n->kind)) top_status_ = n->spare;
        // The name's hash, while the name is still in the cache.
        if (name_hashes_off_) return true;
        if (doc_.count > name_hash_cap_) {
            const std::uint64_t want = name_hash_cap_ ? std::uint64_t{name_hash_cap_} * 2 : 64;
            auto *grown              = want > max_entries ? nullptr
                                                          : static_cast<std::uint32_t *>(core::mem_realloc(
                                                                name_hashes_, want * sizeof(std::uint32_t)));
            if (!grown) { // the names are then read again at the end
                core::mem_free(name_hashes_);
                name_hashes_     = nullptr;
                name_hashes_off_ = true;
                return true;
            }
            name_hashes_   = grown;
            name_hash_cap_ = static_cast<std::uint32_t>(want);
        }
        const std::size_t len = std::strlen(key);
        name_hashes_[doc_.count - 1] =
            len ? text_hash(key, static_cast<std::uint32_t>(len)) | 1 : 0;
        return true;
    }

    // The name of the next top-level entry; it stays current.
    char *doc_key() noexcept {
        if (!key_) key_ = arena_text("", 0);
        return key_;
    }

    // The key of the next struct member, which uses it up. An empty one is a block of its
    // own, never interned.
    char *member_key() noexcept {
        char *key = key_;
        key_      = nullptr;
        if (!key) return arena_text("", 0);
        if (!key_interned_) top_->interned = false;
        return key;
    }

    // ---- interned keys

    // True when the table of interned keys is there: it is made on first use, and without
    // memory for it keys are simply stored the plain way.
    bool intern_table() noexcept {
        if (!interns_ && !intern_off_) {
            interns_ = static_cast<intern_slot *>(
                core::mem_calloc(1, intern_slots * sizeof(intern_slot) +
                                        intern_max * (sizeof(interned) + sizeof(std::uint32_t))));
            if (interns_) {
                by_number_ = reinterpret_cast<interned *>(interns_ + intern_slots);
                stamps_    = reinterpret_cast<std::uint32_t *>(by_number_ + intern_max);
            }
            intern_off_ = !interns_;
        }
        return interns_ != nullptr;
    }

    // The one stored copy of a key (len > 0): a u32 number, the bytes and a NUL. A new key
    // when the table has no more room is stored the plain way (key_interned_ stays false).
    char *intern(const char *text, std::uint32_t len) noexcept {
        interned *last = last_key_ ? &by_number_[last_key_ - 1] : nullptr;
        if (last && last->next) {
            const interned &guess = by_number_[last->next - 1];
            if (guess.len == len && same_text(guess.key, text, len)) {
                key_interned_ = true;
                last_key_     = last->next;
                return guess.key;
            }
        }
        const std::uint32_t h = text_hash(text, len);
        std::uint32_t pos     = h & (intern_slots - 1);
        for (;; pos = (pos + 1) & (intern_slots - 1)) {
            const intern_slot &s = interns_[pos];
            if (!s.key) break;
            if (s.hash == h && s.len == len && same_text(s.key, text, len)) {
                key_interned_ = true;
                last_key_     = load32(s.key - sizeof(std::uint32_t)) + 1;
                if (last) last->next = last_key_;
                return s.key;
            }
        }
        if (intern_count_ == intern_max) {
            last_key_ = 0;
            return arena_text(text, len);
        }
        auto *p = static_cast<char *>(doc_.mem.alloc(sizeof(std::uint32_t) + std::size_t{len} + 1));
        if (!p) return nullptr;
        std::memcpy(p, &intern_count_, sizeof intern_count_);
        char *key = p + sizeof(std::uint32_t);
        std::memcpy(key, text, len);
        key[len]                  = '\0';
        interns_[pos]             = intern_slot{h, len, key};
        by_number_[intern_count_] = interned{key, len, 0};
        last_key_                 = ++intern_count_;
        if (last) last->next = last_key_;
        key_interned_ = true;
        return key;
    }

    // Duplicate keys of a struct whose keys are all interned (or empty): each key's number
    // is stamped with this check's serial, and a stamp already there is a repeat.
    wxl_status interned_duplicates(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
        if (++serial_ == 0) { // wrapped: old stamps could match again
            std::memset(stamps_, 0, intern_max * sizeof(std::uint32_t));
            serial_ = 1;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const char *key = entries[i].key;
            if (key[0] == '\0') continue; // empty keys never clash
            const std::uint32_t id = load32(key - sizeof(std::uint32_t));
            if (stamps_[id] == serial_) return WXL_STATUS_DUPLICATE_STRUCT_KEY;
            stamps_[id] = serial_;
        }
        return WXL_STATUS_NONE;
    }

    bool scratch_reserve() noexcept {
        if (scratch_count_ < scratch_cap_) return true;
        if (scratch_cap_ >= max_entries) return false;
        std::uint64_t want = scratch_cap_ ? std::uint64_t{scratch_cap_} * 2 : 64;
        if (want > max_entries) want = max_entries;
        auto *grown =
            static_cast<wxl_dom_entry *>(core::mem_realloc(scratch_, want * sizeof(wxl_dom_entry)));
        if (!grown) return false;
        scratch_     = grown;
        scratch_cap_ = static_cast<std::uint32_t>(want);
        return true;
    }
    bool scratch_push(wxl_dom_node *n) noexcept { return scratch_push_keyed(nullptr, n); }
    bool scratch_push_keyed(char *key, wxl_dom_node *n) noexcept {
        if (!scratch_reserve()) return false;
        scratch_[scratch_count_++] = wxl_dom_entry{key, n};
        return true;
    }

    // ---- octet streams

    bool collect(const wxlr_event &ev) noexcept {
        const std::uint64_t total = std::uint64_t{octets_len_} + ev.text_length;
        if (total > WXL_DOM_OCTETS_MAX) return false;
        if (total > octets_cap_) {
            std::uint64_t want = octets_cap_ ? octets_cap_ : octets_first;
            while (want < total) want *= 2;
            if (want > WXL_DOM_OCTETS_MAX) want = WXL_DOM_OCTETS_MAX;
            auto *grown = static_cast<std::uint8_t *>(core::mem_realloc(octets_, want));
            if (!grown) return false;
            octets_     = grown;
            octets_cap_ = static_cast<std::uint32_t>(want);
        }
        if (ev.text_length) std::memcpy(octets_ + octets_len_, ev.text, ev.text_length);
        octets_len_ = static_cast<std::uint32_t>(total);
        return true;
    }

    // ---- nodes

    char *arena_text(const char *text, std::uint32_t len) noexcept {
        auto *p = static_cast<char *>(doc_.mem.alloc(std::size_t{len} + 1));
        if (!p) return nullptr;
        if (len) std::memcpy(p, text, len);
        p[len] = '\0';
        return p;
    }

    // A node of a kind with the event's type info, and tail bytes after its unit (aligned to
    // 4 for a leading length).
    wxl_dom_node *make_node(std::uint32_t kind, const wxlr_event &ev, std::size_t tail) noexcept {
        if (ev.type > 0xFF || ev.bits > 0xFFFF || ev.param > 0xFFFF) {
            fail_range();
            return nullptr;
        }
        std::uint8_t unit_flag      = 0;
        const std::size_t unit_size = ev.unit.count ? unit_storage(ev.unit, unit_flag) : 0;
        const std::size_t size      = tail ? align_up(sizeof(wxl_dom_node) + unit_size, 4) + tail
                                           : sizeof(wxl_dom_node) + unit_size;
        auto *n                     = static_cast<wxl_dom_node *>(doc_.mem.alloc(size));
        if (!n) return nullptr;
        n->kind  = static_cast<std::uint8_t>(kind);
        n->type  = static_cast<std::uint8_t>(ev.type);
        n->flags = static_cast<std::uint8_t>(flag_arena | unit_flag);
        n->spare = 0;
        n->bits  = static_cast<std::uint16_t>(ev.bits);
        n->param = static_cast<std::uint16_t>(ev.param);
        n->v.u   = 0;
        if (unit_flag) unit_store(n + 1, ev.unit, unit_flag);
        return n;
    }

    // Stores a length and bytes (plus a NUL when terminate is set) at the node's tail and
    // returns where the bytes went.
    template <class T>
    static T *put_tail(wxl_dom_node *n, const T *data, std::uint32_t len, bool terminate) noexcept {
        // A value node without a stored unit has its tail right after the fixed part.
        const std::size_t at = (n->flags & (flag_unit_packed | flag_unit_full))
                                   ? align_up(tail_offset(n), 4)
                                   : sizeof(wxl_dom_node);
        char *p              = reinterpret_cast<char *>(n) + at;
        std::memcpy(p, &len, sizeof len);
        p += sizeof len;
        if (len) std::memcpy(p, data, len);
        if (terminate) p[len] = '\0';
        return reinterpret_cast<T *>(p);
    }

    bool text_node(std::uint32_t kind, const wxlr_event &ev) noexcept {
        wxl_dom_node *n =
            make_node(kind, ev, sizeof(std::uint32_t) + std::size_t{ev.text_length} + 1);
        if (!n) return false;
        n->v.text = put_tail(n, ev.text, ev.text_length, true);
        return attach(n);
    }

    bool value(const wxlr_event &ev) noexcept {
        switch (ev.code) {
        case WXL_VALUE_STRING:
        case WXL_VALUE_STRING_ALT:
            return text_node(WXL_DOM_STRING, ev);
        case WXL_VALUE_PLAIN:
            return text_node(WXL_DOM_PLAIN, ev);
        case WXL_VALUE_REFERENCE:
            return text_node(WXL_DOM_REFERENCE, ev);
        case WXL_VALUE_BOOL: {
            wxl_dom_node *n = make_node(WXL_DOM_BOOL, ev, 0);
            if (!n) return false;
            n->v.u = ev.text_length == 4 && std::memcmp(ev.text, "true", 4) == 0;
            return attach(n);
        }
        case WXL_VALUE_NUMBER:
        case WXL_VALUE_NUMBER_ALT:
            return number(ev);
        default: {
            wxl_dom_node *n = make_node(WXL_DOM_NULL, ev, 0);
            return n && attach(n);
        }
        }
    }

    // ---- numbers

    bool fail_range() noexcept {
        if (status_ == WXL_STATUS_NONE) status_ = WXL_STATUS_VALUE_OUT_OF_RANGE;
        return false;
    }

    // The event's text with a NUL, in the builder's text buffer.
    const char *terminated(const wxlr_event &ev) noexcept {
        if (ev.text_length >= text_cap_) {
            std::uint64_t want = text_cap_ ? text_cap_ : 64;
            while (want <= ev.text_length) want *= 2;
            auto *grown = static_cast<char *>(core::mem_realloc(text_, want));
            if (!grown) return nullptr;
            text_     = grown;
            text_cap_ = static_cast<std::uint32_t>(want);
        }
        if (ev.text_length) std::memcpy(text_, ev.text, ev.text_length);
        text_[ev.text_length] = '\0';
        return text_;
    }

    static bool is_special(const wxlr_event &ev) noexcept {
        // "nan", "inf" and "ninf" only: a cheap look at the first byte spares the call.
        if (ev.text_length == 0 || ev.text_length > 9 || (ev.text[0] != 'n' && ev.text[0] != 'i'))
            return false;
        char t[10];
        std::memcpy(t, ev.text, ev.text_length);
        t[ev.text_length] = '\0';
        return wxl_is_special_number_string(t);
    }

    static std::uint32_t text_base(std::uint32_t type, std::uint32_t param) noexcept {
        if (type == WXL_TYPE_FLOAT_FIX || type == WXL_TYPE_FLOAT_DEC || type == WXL_TYPE_DATETIME)
            return 10;
        return param == 0 ? 10 : param;
    }

    bool number(const wxlr_event &ev) noexcept {
        const std::uint32_t type = ev.type;
        bool is_float;
        if (type == WXL_TYPE_FLOAT || type == WXL_TYPE_FLOAT_FIX || type == WXL_TYPE_FLOAT_DEC ||
            is_special(ev)) {
            is_float = true;
        } else if (type == WXL_TYPE_SINT || type == WXL_TYPE_UINT) {
            is_float = false;
        } else {
            // Most unannotated numbers are plain decimal integers: read them at once.
            std::uint64_t mag, value;
            bool negative;
            const bool is_signed = ev.text_length > 0 && ev.text[0] == '-';
            if (type == WXL_TYPE_NONE && ev.bits <= 64 && text_base(type, ev.param) == 10 &&
                decimal(ev.text, ev.text_length, is_signed, mag, negative) &&
                fits(is_signed, mag, negative, value)) {
                const made m = integer_value(ev, value, is_signed);
                if (m == made::out_of_range) return fail_range();
                return m == made::ok;
            }
            is_float = false;
            for (std::uint32_t i = 0; i < ev.text_length; ++i) {
                const char c = ev.text[i];
                if (c == '.' || c == 'e' || c == 'E') {
                    is_float = true;
                    break;
                }
            }
        }
        const made m = is_float ? float_node(ev) : integer_node(ev);
        if (m == made::out_of_range) return fail_range();
        return m == made::ok;
    }

    // The common short decimal texts straight through the big-float parser's binary64 fast
    // path, which the full parse would take first anyway; false leaves them to it.
    static bool short_decimal_double(const wxlr_event &ev, double &d) noexcept {
        char t[40];
        if (ev.text_length >= sizeof t || text_base(ev.type, ev.param) != 10) return false;
        std::memcpy(t, ev.text, ev.text_length);
        t[ev.text_length] = '\0';
        std::uint64_t bits;
        if (!bigfloat::binary64_from_chars_fast(t, bits)) return false;
        std::memcpy(&d, &bits, sizeof d);
        return true;
    }

    made float_node(const wxlr_event &ev) noexcept {
        double d;
        const std::string_view t(ev.text, ev.text_length);
        if (t == "nan") {
            const std::uint64_t quiet_nan = 0x7FF8000000000000u;
            std::memcpy(&d, &quiet_nan, sizeof d);
        } else if (t == "inf") {
            d = std::numeric_limits<double>::infinity();
        } else if (t == "ninf") {
            d = -std::numeric_limits<double>::infinity();
        } else if (!short_decimal_double(ev, d)) {
            const char *text = terminated(ev);
            if (!text) return made::no_memory;
            const std::uint32_t base = text_base(ev.type, ev.param);
            if (!wxl_parse_double_in_base(text, static_cast<std::int32_t>(base), &d))
                return made::out_of_range;
        }
        wxl_dom_node *n = make_node(WXL_DOM_FLOAT, ev, 0);
        if (!n) return status_ ? made::out_of_range : made::no_memory;
        n->v.d = d;
        return attach(n) ? made::ok : made::no_memory;
    }

    // Eight ASCII digits at p as their value, a word at a time (little-endian words).
    static bool eight_digits(const char *p, std::uint64_t &value) noexcept {
        std::uint64_t w          = load64(p);
        const std::uint64_t high = 0xF0F0F0F0F0F0F0F0u;
        if (((w & high) | (((w + 0x0606060606060606u) & high) >> 4)) != 0x3333333333333333u)
            return false;
        w -= 0x3030303030303030u;
        w                        = w * 10 + (w >> 8); // pairs of digits in every other byte
        const std::uint64_t mask = 0x000000FF000000FFu;
        value                    = (((w & mask) * (100 + (1000000ull << 32))) +
                 (((w >> 16) & mask) * (1 + (10000ull << 32)))) >>
                32;
        return true;
    }

    // Plain decimal digits, the whole text, without overflow: the fallback reading of an
    // integer and the fast path for the common case.
    static bool decimal(const char *t, std::uint32_t len, bool is_signed, std::uint64_t &mag,
                        bool &negative) noexcept {
        std::uint32_t i = 0;
        negative        = false;
        if (is_signed && len > 0 && t[0] == '-') {
            negative = true;
            i        = 1;
        }
        if (i == len) return false;
        std::uint64_t v = 0;
        if (len - i <= 19) { // below 10^19: no overflow
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            for (; len - i >= 8; i += 8) {
                std::uint64_t w;
                if (!eight_digits(t + i, w)) break; // the loop below finds what stopped it
                v = v * 100000000u + w;
            }
#endif
            for (; i < len; ++i) {
                const auto d = static_cast<unsigned>(static_cast<unsigned char>(t[i]) - '0');
                if (d > 9) return false;
                v = v * 10 + d;
            }
            mag = v;
            return true;
        }
        for (; i < len; ++i) {
            if (!is_digit(t[i])) return false;
            const std::uint64_t d = static_cast<std::uint64_t>(t[i] - '0');
            if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
            v = v * 10 + d;
        }
        mag = v;
        return true;
    }

    // The value of a decimal reading when it fits a signed or unsigned 64-bit integer.
    static bool fits(bool is_signed, std::uint64_t mag, bool negative,
                     std::uint64_t &value) noexcept {
        value = negative ? 0 - mag : mag;
        if (negative) return mag <= std::uint64_t{INT64_MAX} + 1;
        return !is_signed || mag <= std::uint64_t{INT64_MAX};
    }

    made integer_node(const wxlr_event &ev) noexcept {
        if (ev.bits > 64) return big_node(ev);
        const std::uint32_t type = ev.type;
        const bool is_signed     = type == WXL_TYPE_SINT || type == WXL_TYPE_DATETIME ||
                               (type == WXL_TYPE_NONE && ev.text_length > 0 && ev.text[0] == '-');
        const wxl_type_annotation a{ev.type, ev.bits, ev.param};
        std::uint64_t value;
        bool parsed             = false;
        const bool decimal_base = text_base(type, ev.param) == 10;
        std::uint64_t mag;
        bool negative;
        // Fast path: decimal digits read exactly as the scalar parsers would read them.
        if (decimal_base && decimal(ev.text, ev.text_length, is_signed, mag, negative))
            parsed = fits(is_signed, mag, negative, value);
        if (!parsed) {
            const char *text = terminated(ev);
            if (!text) return made::no_memory;
            if (is_signed) {
                std::int64_t x;
                parsed = wxl_parse_int64(text, a, &x);
                value  = static_cast<std::uint64_t>(x);
            } else {
                parsed = wxl_parse_uint64(text, a, &value);
            }
            if (!parsed && decimal(ev.text, ev.text_length, is_signed, mag, negative))
                parsed = fits(is_signed, mag, negative, value);
            if (!parsed) return made::out_of_range;
        }
        return integer_value(ev, value, is_signed);
    }

    // An integer node of a value read from the event's text.
    made integer_value(const wxlr_event &ev, std::uint64_t value, bool is_signed) noexcept {
        const std::uint32_t type  = ev.type;
        const std::uint32_t width = ev.bits;
        // The value must fit the declared width.
        if (width != 0 && width < 64) {
            if (is_signed) {
                const auto x           = static_cast<std::int64_t>(value);
                const std::int64_t lim = std::int64_t{1} << (width - 1);
                if (x < -lim || x >= lim) return made::out_of_range;
            } else if (value >> width) {
                return made::out_of_range;
            }
        }
        const bool has_fraction = type == WXL_TYPE_DATETIME && ev.extra && ev.extra_length;
        wxl_dom_node *n         = make_node(WXL_DOM_INTEGER, ev,
                                    has_fraction ? sizeof(std::uint32_t) + ev.extra_length + 1 : 0);
        if (!n) return status_ ? made::out_of_range : made::no_memory;
        n->v.u = value;
        if (type == WXL_TYPE_NONE && !is_signed && value > std::uint64_t{INT64_MAX}) {
            n->type  = WXL_TYPE_UINT;
            n->bits  = 64;
            n->param = 0;
        }
        if (has_fraction) {
            n->flags |= flag_fraction;
            put_tail(n, ev.extra, ev.extra_length, true);
        }
        return attach(n) ? made::ok : made::no_memory;
    }

    made big_node(const wxlr_event &ev) noexcept {
        const char *text = terminated(ev);
        if (!text) return made::no_memory;
        // Parsed into a buffer of the widest size, so that only the text can make it fail.
        std::uint32_t limbs[WXL_INT_MAX_LIMBS];
        wxl_int v{limbs, WXL_INT_MAX_LIMBS, 0, false, false};
        if (!wxl_int_from_str(&v, text, text_base(ev.type, ev.param))) return made::out_of_range;
        const std::uint32_t count = v.count;
        wxl_dom_node *n =
            make_node(WXL_DOM_INTEGER, ev, 8 + sizeof(wxl_int) + std::size_t{count} * 4);
        if (!n) return status_ ? made::out_of_range : made::no_memory;
        auto *rec =
            reinterpret_cast<wxl_int *>(reinterpret_cast<char *>(n) + align_up(tail_offset(n), 8));
        auto *stored = reinterpret_cast<std::uint32_t *>(rec + 1);
        if (count) std::memcpy(stored, limbs, std::size_t{count} * 4);
        *rec     = wxl_int{stored, count, count, v.negative, false};
        n->v.big = rec;
        return attach(n) ? made::ok : made::no_memory;
    }

    wxl_dom_doc &doc_;
    frame *frames_               = nullptr;
    frame *top_                  = nullptr; // the innermost open frame
    std::uint32_t frame_count_   = 0;
    std::uint32_t frame_cap_     = 0;
    wxl_dom_entry *scratch_      = nullptr;
    std::uint32_t scratch_count_ = 0;
    std::uint32_t scratch_cap_   = 0;
    char *key_                   = nullptr; // current key, in the arena
    bool key_interned_           = false;   // key_ is an interned key
    intern_slot *interns_        = nullptr; // with the stamps after it
    std::uint32_t *stamps_       = nullptr; // per interned key: serial of its last check
    interned *by_number_         = nullptr; // per interned key
    std::uint32_t last_key_      = 0;       // number plus one of the last interned key, or 0
    std::uint32_t intern_count_  = 0;
    std::uint32_t serial_        = 0;
    bool intern_off_             = false;   // no memory for the table: keys stored plainly
    std::uint32_t *name_hashes_  = nullptr; // per top-level entry
    std::uint32_t name_hash_cap_ = 0;
    bool name_hashes_off_        = false;
    wxl_status top_status_       = WXL_STATUS_NONE;
    bool holes_                  = false; // a container could not be written: its slot is empty
    bool closed_                 = false; // "]" seen, the array still on the stack
    bool row_pending_            = false; // "/" seen, the next "[" continues the array
    bool collecting_             = false;
    std::uint8_t *octets_        = nullptr;
    std::uint32_t octets_len_    = 0;
    std::uint32_t octets_cap_    = 0;
    char *text_                  = nullptr;
    std::uint32_t text_cap_      = 0;
    wxl_status status_           = WXL_STATUS_NONE;
};

} // namespace

wxl_dom_doc *parse(const void *data, std::uint32_t len) noexcept {
    wxl_dom_doc *doc = doc_create();
    if (!doc) return nullptr;
    wxl_status error = WXL_STATUS_NONE;
    {
        builder b(*doc);
        wxlr_reader *reader = b.init() ? wxlr_reader_create() : nullptr;
        wxlr_read_options opt{};
        opt.max_file         = 4294967295u;
        opt.max_struct_depth = 255;
        opt.max_array_depth  = 255;
        opt.user_data        = &b;
        opt.on_event         = &builder::on_event;
        if (!reader || !wxlr_open_read_mem(reader, data, len, nullptr, 0, &opt)) {
            wxlr_reader_destroy(reader);
            doc_destroy(doc);
            return nullptr;
        }
        doc->mem.plan(len);
        const bool read_ok   = wxlr_read(reader);
        const bool closed_ok = b.finish();
        if (!read_ok) {
            error = wxlr_reader_get_error(reader);
            if (error == WXL_STATUS_SCANNER_CALLBACK_FAILED && b.status() != WXL_STATUS_NONE)
                error = b.status();
        } else if (!closed_ok) {
            error = WXL_STATUS_SCANNER_CALLBACK_FAILED;
        } else {
            error = validate(*doc, b.name_hashes(), &b.top_status());
        }
        wxlr_reader_destroy(reader);
    }
    doc->error = error;
    return doc;
}

} // namespace wxl::dom
