# Peer: a plain memcpy of the same payload (no dependency).
wxl_add_bench(stream)
