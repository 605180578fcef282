# Peer: RapidJSON's Writer (header-only, rapidjson-dev).
wxl_add_bench(writer)
