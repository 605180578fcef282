// Allocation failures: every allocating path of the writer and the observer returns its
// documented failure, writes nothing after it and leaks nothing.
#include <gtest/gtest.h>

#include <functional>

#include "support/alloc_fault.hpp"
#include "writer/writer_support.hpp"

using namespace wt;

namespace {

TEST(writer_oom, create_fails_cleanly) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    const unsigned rounds = wxl::test::sweep_alloc_faults(
        [] {
            wxlr_writer *w = wxlr_writer_create();
            const bool ok  = w != nullptr;
            // Destroy is called whether or not creation succeeded, so every round, including the
            // failing one, goes through it before reporting.
            wxlr_writer_destroy(w);
            return ok;
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    // The sweep's round count must be exactly one: creating a writer has a single allocation that
    // can be made to fail.
    EXPECT_EQ(rounds, 1u);
    // The observer needs a sink to be created, but nothing is written in this test, so an 8-byte
    // memory buffer is enough.
    wxlr_sink sink;
    char buf[8];
    wxlr_sink_to_mem(&sink, buf, sizeof buf);
    const unsigned observer_rounds = wxl::test::sweep_alloc_faults(
        [&] {
            wxlr_canon_observer *o = wxlr_canon_observer_create(&sink, false);
            const bool ok          = o != nullptr;
            wxlr_canon_observer_destroy(o);
            return ok;
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    // As with the writer, creating a canonicalising observer must have exactly one allocation that
    // can be made to fail.
    EXPECT_EQ(observer_rounds, 1u);
}

// One long-text case: the steps written in order after opening, and the status the writer must
// report when the last step's copy fails.
struct oom_case {
    const char *name;
    std::vector<step> steps; // the last one needs a heap copy
    wxl_status status;       // when that copy cannot be had
};

TEST(writer_oom, long_texts_report_their_status) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    // Every long text is 300 bytes, so the last step of each case takes the path that needs the
    // heap copy.
    const std::string long_key        = std::string(300, 'k');
    const std::vector<oom_case> cases = {
        {"key",            {key(long_key)},                                                   WXL_STATUS_INVALID_ARGUMENT  },
        {"number",
         {key("a"), num(std::string(300, '1'), WXL_TYPE_UINT, 1024)},
         WXL_STATUS_NUMBER_TOO_LONG                                                                                        },
        {"numeric string",
         {key("a"), value(WXL_VALUE_STRING, std::string(300, 'f'), WXL_TYPE_UINT, 1200, 16)},
         WXL_STATUS_STRING_TOO_LONG                                                                                        },
        {"plain word",     {key("a"), plain(std::string(300, 'w'))},                          WXL_STATUS_SYMBOL_TOO_LONG   },
        {"reference",      {key("a"), ref("." + std::string(300, 'r'))},                      WXL_STATUS_REFERENCE_TOO_LONG},
    };
    // One 4096-byte buffer is shared by all cases and rounds; each round reopens it from the
    // start.
    std::string buf(4096, '\0');
    for (const oom_case &c : cases) {
        SCOPED_TRACE(c.name);
        wxlr_writer *w        = wxlr_writer_create();
        const unsigned rounds = wxl::test::sweep_alloc_faults(
            [&] {
                EXPECT_TRUE(wxlr_open_write_mem(w, buf.data(), buf.size(), false, nullptr));
                for (const step &s : c.steps) {
                    const wxlr_event e = to_event(s);
                    // The round stops at the first refused event, so no later step is written
                    // after the failure.
                    if (!wxlr_write_event(w, s.kind, &e)) return false;
                }
                return true;
            },
            [&](bool ok) {
                EXPECT_FALSE(ok);
                // The first allocation is the copy; later ones belong to range checks,
                // which report the value as not fitting.
                const wxl_status s = wxlr_writer_get_error(w);
                // Either the case's own status or VALUE_OUT_OF_RANGE is accepted, depending on
                // which allocation the round failed.
                EXPECT_TRUE(s == c.status || s == WXL_STATUS_VALUE_OUT_OF_RANGE)
                    << wxl_error_to_string(static_cast<int32_t>(s));
            });
        // The sweep must have run at least once, so each case really exercised a failing
        // allocation.
        EXPECT_GE(rounds, 1u);
        wxlr_writer_destroy(w);
    }
}

// Both big values go through the same sweep: which == 0 writes the integer and which == 1 writes
// the float.
TEST(writer_oom, big_numbers_free_their_text_on_every_path) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    wxl_int *v = wxl_int_alloc();
    ASSERT_TRUE(wxl_int_from_uint64(v, 7));
    // 7 shifted left by 3000 bits is a 3003-bit value, far wider than any 64-bit number.
    ASSERT_TRUE(wxl_int_shl(v, 3000));
    wxl_float *f = wxl_float_alloc(2048);
    ASSERT_TRUE(wxl_float_from_str(f, "0.3", 10));
    std::string buf(1 << 16, '\0');
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        const unsigned rounds = wxl::test::sweep_alloc_faults(
            [&] {
                // The writer is created inside the round, so its creation is swept too; a failure
                // there ends the round before anything is written.
                wxlr_writer *w = wxlr_writer_create();
                if (!w) return false;
                bool ok = wxlr_open_write_mem(w, buf.data(), buf.size(), false, nullptr);
                // The && chain skips every later call once one has failed, so a round writes
                // nothing after its first failure.
                ok      = ok && (which == 0 ? wxlr_write_wxli(w, "i", v, 0, 16)
                                            : wxlr_write_wxlf(w, "f", f, 2048));
                ok      = ok && wxlr_write_finish(w);
                // Any failed round must leave a nonzero error on the writer, whichever call
                // failed.
                if (!ok) { EXPECT_NE(wxlr_writer_get_error(w), 0u); }
                wxlr_writer_destroy(w);
                return ok;
            },
            [](bool ok) { EXPECT_FALSE(ok); });
        // At least two allocations per value can be made to fail: the writer's creation and at
        // least one more while writing the big value.
        EXPECT_GE(rounds, 2u);
    }
    // Both values are freed only after both sweeps, because every round of both reads them.
    wxl_float_free(f);
    wxl_int_free(v);
}

} // namespace
