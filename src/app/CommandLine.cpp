/*
 * Turns the arguments into a CommandLine in one pass from left to right. Problems are collected in
 * errors rather than ending the parse, so the caller can list them together and decide what to do.
 * When an option is repeated, the later value replaces the earlier one.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace Torvik {

const char* CommandLine::Usage() {
    return "usage: torvik [options]\n"
           "  --headless           no window and no sound device (tests, benchmarks)\n"
           "  --frames N           headless: run N frames at 1/60 s, then quit\n"
           "  --script FILE        follow a tap script (implies a fixed 1/60 s frame)\n"
           "  --data-dir DIR       keep all saved state in DIR\n"
           "  --log FILE           also write the log to FILE\n"
           "  --content DIR        load scenes and templates from DIR\n"
           "  --server URL         play against this server (ws:// or wss://)\n"
           "  --offline            no server: start in the gameplay scene\n"
           "  --scene NAME         start in this scene\n"
           "  --validate-content   load every scene and template and list each error\n";
}

CommandLine CommandLine::Parse(int argc, char** argv) {
    CommandLine c;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. The argument is taken whatever it looks like: "--data-dir --offline" sets the
        // directory to "--offline" and leaves offline false.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                c.errors.push_back(std::string(a) + " needs a value");
                return "";
            }
            return std::string(args[++i]);
        };
        if (a == "--headless") {
            c.headless = true;
        } else if (a == "--validate-content") {
            c.validateContent = true;
        } else if (a == "--offline") {
            c.offline = true;
        } else if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--frames") {
            const std::string v = value();
            int n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // The whole text must be a number: "60" passes, "60x" stops before the end, "-5"
            // parses but is negative, and a value too big for int sets ec. Zero is accepted. A
            // missing value arrives as empty text and fails here too, adding a second error.
            if (ec != std::errc() || p != v.data() + v.size() || n < 0) {
                c.errors.emplace_back("--frames needs a number of frames");
            } else {
                c.frames = n;
            }
        } else if (a == "--data-dir") {
            c.dataDir = value();
        } else if (a == "--log") {
            c.logFile = value();
        } else if (a == "--content") {
            c.contentDir = value();
        } else if (a == "--server") {
            c.server = value();
        } else if (a == "--script") {
            c.script = value();
        } else if (a == "--scene") {
            c.scene = value();
        } else {
            c.errors.push_back("unknown option " + std::string(a));
        }
    }
    return c;
}

}  // namespace Torvik
