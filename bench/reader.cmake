# Peers: RapidJSON (header-only, rapidjson-dev) and simdjson (libsimdjson-dev).
find_package(simdjson REQUIRED)
wxl_add_bench(reader LIBS simdjson::simdjson)
