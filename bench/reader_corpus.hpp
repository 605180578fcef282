// Generator of the reader's benchmark corpora: the same records written as a wexlan document
// and as its JSON twin, from a fixed seed. Variants: mixed (strings, integers, floats,
// booleans, a nested struct and a small array per record), string-heavy, number-heavy, and
// typed (annotations, units, date-times; the JSON twin carries the bare values).
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace wxl::bench {

// Chooses which record builder make runs for every record.
enum class variant { mixed, strings, numbers, typed };

// Both renderings of one corpus. The JSON form is a single object whose members are the records,
// keyed like the wexlan statements.
struct corpus_pair {
    std::string wexlan;
    std::string json;
};

class corpus_writer {
  public:
    // All output follows from the seed and the sequence of make calls, since rng_ keeps advancing
    // across calls.
    explicit corpus_writer(uint64_t seed) : rng_(seed) {}

    // Each record draws its random values once and writes each value to both strings, so both
    // documents hold the same values in the same order. For example, record 7 begins ".r7 = {" in
    // wexlan and ",\n\"r7\":{" in JSON; only record 0 lacks the comma.
    corpus_pair make(variant v, size_t records) {
        corpus_pair out;
        out.wexlan.reserve(records * 300);
        out.json.reserve(records * 300);
        out.wexlan = "#!wexlan 1.1\n";
        out.json   = "{";
        for (size_t i = 0; i < records; ++i) {
            // Every helper writes through w_ and j_, so both must point into out before any record
            // builder runs.
            w_ = &out.wexlan;
            j_ = &out.json;
            if (i != 0) *j_ += ",";
            std::string key = std::to_string(i);
            key.insert(key.begin(), 'r');
            w_->append(".").append(key).append(" = {");
            j_->append("\n\"").append(key).append("\":{");
            // Resets the comma state, so the record's first JSON member gets no leading comma.
            first_ = true;
            switch (v) {
            case variant::mixed:
                mixed_record(i);
                break;
            case variant::strings:
                string_record();
                break;
            case variant::numbers:
                number_record();
                break;
            case variant::typed:
                typed_record(i);
                break;
            }
            *w_ += " };\n";
            *j_ += "}";
        }
        // Closes the root object opened as "{" at the start.
        out.json += "\n}\n";
        return out;
    }

  private:
    // ---- fields written to both documents
    void begin_field(const char *key) {
        *w_ += " .";
        *w_ += key;
        *w_ += " = ";
        // Wexlan fields end with their own ";" and need no separator. JSON members need a comma
        // before every member but the first, which first_ tracks.
        if (!first_) *j_ += ",";
        first_ = false;
        *j_ += "\"";
        *j_ += key;
        *j_ += "\":";
    }
    // The value goes in unescaped in both formats, so any escape sequence already in it, as in the
    // words pool, reaches both documents in the same source form.
    void text(const char *key, const std::string &value) {
        begin_field(key);
        *w_ += '"' + value + "\";";
        *j_ += '"' + value + '"';
    }
    // The annotation and unit go only into wexlan. For example, number("mass", "12.5",
    // "<float:k~g> ") writes " .mass = <float:k~g> 12.5;" and "\"mass\":12.5".
    void number(const char *key, const std::string &value, const char *annotation = "",
                const char *unit = "") {
        begin_field(key);
        *w_ += annotation;
        *w_ += value;
        // An empty unit adds nothing, not even the separating space.
        if (*unit) {
            *w_ += ' ';
            *w_ += unit;
        }
        *w_ += ";";
        *j_ += value;
    }
    void boolean(const char *key, bool value) {
        begin_field(key);
        *w_ += value ? "true;" : "false;";
        *j_ += value ? "true" : "false";
    }
    // The wexlan separator is ", " and the JSON separator is "," between elements, with none
    // before the first.
    void number_array(const char *key, const std::string *values, size_t n) {
        begin_field(key);
        *w_ += "[";
        *j_ += "[";
        for (size_t i = 0; i < n; ++i) {
            if (i != 0) {
                *w_ += ", ";
                *j_ += ",";
            }
            *w_ += values[i];
            *j_ += values[i];
        }
        *w_ += "];";
        *j_ += "]";
    }
    // Clears the comma state so the struct's first member gets no leading comma.
    void begin_struct(const char *key) {
        begin_field(key);
        *w_ += "{";
        *j_ += "{";
        first_ = true;
    }
    void end_struct() {
        *w_ += " };";
        *j_ += "}";
        // Setting first_ to false makes the closed struct count as a written field, so the next
        // member of the enclosing record gets its comma.
        first_ = false;
    }

    // ---- values
    std::string integer(int64_t lo, int64_t hi) {
        // Maps a draw onto [lo, hi] by modulo. For example, integer(-5000, 5000) takes rng_() %
        // 10001, giving 0 to 10000, and adds -5000.
        return std::to_string(lo +
                              static_cast<int64_t>(rng_() % static_cast<uint64_t>(hi - lo + 1)));
    }
    std::string decimal() {
        char buf[32];
        // Precision is 1 to 5 digits. The value is (k - 1000000) / 97 with k in [0, 1999999], so
        // it lies between about -10309.28 and 10309.27.
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(1 + rng_() % 5),
                      (static_cast<double>(rng_() % 2000000) - 1000000.0) / 97.0);
        return buf;
    }
    std::string scientific() {
        char buf[32];
        // k * 1e-9 with k below 1000000, plus 1e-12, keeps the value positive and below about
        // 1e-3. It is printed with six digits after the point in exponent form.
        std::snprintf(buf, sizeof buf, "%.6e",
                      static_cast<double>(rng_() % 1000000) * 1e-9 + 1e-12);
        return buf;
    }
    std::string words(size_t count) {
        static const char *pool[] = {"alpha",
                                     "beta",
                                     "gamma",
                                     "delta",
                                     "value",
                                     "record",
                                     "north",
                                     "station",
                                     "sensor",
                                     "reading",
                                     "Gr\xC3\xB6\xC3\x9F"
                                     "e",
                                     "caf\xC3\xA9",
                                     "\xE2\x82\xAC"
                                     "10",
                                     "line\\nbreak",
                                     "quote\\\"d",
                                     "x"};
        // Words are joined by single spaces, with none leading or trailing. A count of 0 gives an
        // empty string.
        std::string s;
        for (size_t i = 0; i < count; ++i) {
            if (i != 0) s += ' ';
            // Non-ASCII words and escapes are one in twenty.
            const size_t pick = rng_() % 20;
            // Draws 0 to 9 pick a plain word directly. Draw 19 picks one of the six special
            // entries at indexes 10 to 15. Draws 10 to 18 take a second draw among the ten plain
            // words.
            s += pick < 10 ? pool[pick] : pick == 19 ? pool[10 + rng_() % 6] : pool[rng_() % 10];
        }
        return s;
    }

    // ---- records
    void mixed_record(size_t i) {
        // Field order is fixed and mirrored in both documents; only the values vary.
        text("name", "user_" + std::to_string(i));
        text("email", "person" + std::to_string(rng_() % 100000) + "@example.org");
        number("id", integer(0, 99999999));
        number("balance", decimal());
        number("ratio", scientific());
        boolean("active", rng_() % 2 == 0);
        number("delta", integer(-5000, 5000));
        begin_struct("pos");
        number("x", integer(-1000, 1000));
        number("y", integer(-1000, 1000));
        text("label", words(1));
        end_struct();
        // Elements of a braced initializer are evaluated left to right, so the tags take
        // consecutive draws in array order.
        const std::string tags[] = {integer(0, 99), integer(0, 99), integer(0, 99), integer(0, 99)};
        number_array("tags", tags, 4);
        text("note", words(4));
    }
    void string_record() {
        text("title", words(6));
        text("body", words(60 + rng_() % 120));
        text("summary", words(20));
    }
    void number_record() {
        std::string values[16];
        // Each sample is an integer or a decimal on a fresh coin flip, so arrays mix integer and
        // fractional literals.
        for (auto &v : values) v = rng_() % 2 ? integer(-100000, 100000) : decimal();
        number_array("samples", values, 16);
        number("t", integer(0, 1999999999));
        number("mean", decimal());
        number("scale", scientific());
    }
    // Typed fields carry annotations or units only in wexlan; the JSON twin holds the bare
    // numbers.
    void typed_record(size_t i) {
        number("id", std::to_string(i), "<uint:32> ");
        number("mass", decimal(), "<float:k~g> ");
        number("length", decimal(), "", "m");
        number("speed", decimal(), "<float:m/s> ");
        number("price", decimal(), "", "$EUR");
        number("count", integer(0, 255), "<uint:8> ");
        number("offset", integer(-30000, 30000), "<sint:16> ");
        number("mask", std::to_string(rng_() % 65536), "<uint:16> ");
        begin_field("when");
        // The month digit is 1 to 9 and the day is 10 to 19, with a fixed time of day. Wexlan
        // writes the value unquoted after the annotation, while JSON writes it as a quoted string.
        const std::string date = "2024-0" + std::to_string(1 + rng_() % 9) + "-1" +
                                 std::to_string(rng_() % 10) + "T12:34:56Z";
        *w_ += "<datetime> " + date + ";";
        *j_ += '"' + date + '"';
        boolean("valid", rng_() % 2 == 0);
    }

    // One generator serves every record, so record i's values depend on every draw made before it.
    std::mt19937_64 rng_;
    std::string *w_ = nullptr;
    std::string *j_ = nullptr;
    // True until the current object's first field has been written; begin_struct and make set it
    // back to true.
    bool first_     = true;
};

} // namespace wxl::bench
