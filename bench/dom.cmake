# Peers: RapidJSON (rapidjson-dev), simdjson (libsimdjson-dev), nlohmann::json
# (nlohmann-json3-dev) and toml++ (libtomlplusplus-dev); benchmark-only.
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(tomlplusplus REQUIRED)
wxl_add_bench(dom LIBS simdjson::simdjson nlohmann_json::nlohmann_json tomlplusplus::tomlplusplus)
