// read_config.cpp - the configuration example through the C++ interface: an owned document,
// optional getters and unit conversion. Usage: read_config_cpp [FILE].
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "wexlan.hpp"

// Reads the file through a stream, parses it into an owned document, and queries it with
// optional-returning getters.
int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "examples/config.wxl";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    wxl::document doc = wxl::document::parse(text.str());
    if (!doc) {
        // error().name() is copied into a std::string so that c_str() yields a terminated string
        // for printf.
        std::fprintf(stderr, "%s: %s\n", path, std::string(doc.error().name()).c_str());
        return 1;
    }
    // The view is printed with %.*s because a string_view carries a length rather than a
    // terminator.
    if (auto name = doc.get<std::string_view>(".name"))
        std::printf("name:   %.*s\n", static_cast<int>(name->size()), name->data());
    if (auto port = doc.get<std::uint16_t>(".ports[2]")) std::printf("port:   %u\n", *port);
    // An empty result, whether from a missing member or from a value that does not fit, is
    // reported as not fitting.
    if (!doc.get<std::uint8_t>(".ports[0]")) std::printf("ports[0] does not fit 8 bits\n");

    wxl::node height = doc.lookup(".height");
    // in() gives the value converted to the given unit, or nothing when the conversion is refused.
    auto feet        = height.in(*wxl::unit::parse("ft"));
    if (auto h = height.as<double>(); h && feet)
        std::printf("height: %g %s = %.4f ft\n", *h, height.as<wxl::unit>()->to_string().c_str(),
                    *feet);
    if (auto c = doc.lookup(".ambient").in(*wxl::unit::parse("°F")))
        std::printf("ambient: %.2f °F\n", *c);
    // Metres and seconds are incompatible, so in() returns nothing here.
    if (!height.in(*wxl::unit::parse("s"))) std::printf("metres cannot become seconds\n");
    return 0;
}
