// Parsing a document read from a file descriptor to its end.
#include <cerrno>
#include <unistd.h>

#include "core/alloc.hpp"
#include "dom/node.hpp"

namespace wxl::dom {

wxl_dom_doc *parse_fd(int fd, std::uint64_t limit) noexcept {
    if (limit == 0 || limit > WXL_DOM_FD_LIMIT) limit = WXL_DOM_FD_LIMIT;
    std::uint64_t cap = 65536, len = 0;
    core::owned<char> buf(static_cast<char *>(core::mem_malloc(cap)));
    if (!buf) return nullptr;
    for (;;) {
        if (len == cap) {
            // Full and still within the limit: grow, but never past one byte over it, so a
            // longer input shows itself without reading it all.
            if (len > limit) return nullptr;
            std::uint64_t want = cap * 2 < limit + 1 ? cap * 2 : limit + 1;
            if (want <= cap) return nullptr;
            auto *grown = static_cast<char *>(core::mem_realloc(buf.get(), want));
            if (!grown) return nullptr;
            buf.release();
            buf.reset(grown);
            cap = want;
        }
        const ssize_t got = ::read(fd, buf.get() + len, cap - len);
        if (got < 0) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        if (got == 0) break;
        len += static_cast<std::uint64_t>(got);
        if (len > limit) return nullptr;
    }
    if (len > 0xFFFFFFFFu) return nullptr;
    return parse(buf.get(), static_cast<std::uint32_t>(len));
}

} // namespace wxl::dom
