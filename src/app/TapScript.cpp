/*
 * Turns the text of a tap script into a list of commands sorted by frame, plus a list of messages
 * for the lines it could not read. Load reads the file and hands its text to Parse, which splits
 * each line into words and checks them against the command named by the third. A command is stored
 * only after all its checks pass, so a bad line leaves a message and no partial command. LastFrame
 * relies on the sorted order.
 */
#include "app/TapScript.h"

#include "platform/engine/ParseFloat.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace Torvik {

namespace {
bool ParseNumber(const std::string& s, float& out) {
    return Engine::ParseFloat(s, out);
}
// The whole word must be a non-negative decimal number: "12" passes, while "12a", "-1" and "+5" do
// not.
bool ParseFrame(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}
}  // namespace

TapScript TapScript::Parse(const std::string& text) {
    TapScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        script.lineErrors.push_back("line " + std::to_string(number) + ": " + why + ": " + line);
    };
    while (std::getline(in, line)) {
        ++number;
        // getline strips only the line feed, so files with CRLF endings would otherwise leave a
        // carriage return on the last word.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> w;
        // Only "type" needs this, to take its text from the raw line: in "at 3 type  hi" the third
        // word ends at 9, so the text starts at 10 and is " hi".
        std::vector<size_t> ends;  // where each word ends in the line
        for (size_t at = line.find_first_not_of(" \t"); at != std::string::npos;
             at = line.find_first_not_of(" \t", at)) {
            // The last word has no blank after it, and min turns the resulting npos into the
            // line's length.
            const size_t end = std::min(line.find_first_of(" \t", at), line.size());
            w.push_back(line.substr(at, end - at));
            ends.push_back(end);
            at = end;
        }
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        TapCommand c;
        c.line = number;
        // The length test comes first because it guards the reads of w[1] here and w[2] below.
        if (w.size() < 3 || w[0] != "at" || !ParseFrame(w[1], c.frame)) {
            fail("expected \"at FRAME command\"");
            continue;
        }
        const std::string& cmd = w[2];
        if (cmd == "tap" || cmd == "tapworld") {
            c.kind = cmd == "tap" ? TapCommand::Tap : TapCommand::TapWorld;
            if (w.size() != 5 || !ParseNumber(w[3], c.x) || !ParseNumber(w[4], c.y)) {
                fail("expected \"" + cmd + " X Y\"");
                continue;
            }
        } else if (cmd == "type") {
            c.kind = TapCommand::Type;
            // The text keeps its inner blanks: everything after the one blank past "type".
            c.file = ends[2] + 1 < line.size() ? line.substr(ends[2] + 1) : std::string();
            if (c.file.empty()) {
                fail("expected \"type TEXT\"");
                continue;
            }
        } else if (cmd == "shot") {
            c.kind = TapCommand::Shot;
            // Exactly four words, so a shot's file name cannot contain blanks.
            if (w.size() != 4) {
                fail("expected \"shot FILE.png\"");
                continue;
            }
            c.file = w[3];
        } else if (cmd == "quit") {
            c.kind = TapCommand::Quit;
            if (w.size() != 3) {
                fail("expected \"quit\"");
                continue;
            }
        } else {
            fail("unknown command \"" + cmd + "\"");
            continue;
        }
        script.commands.push_back(c);
    }
    // Stable, so commands sharing a frame keep their file order. GameLoop::RunScript walks the
    // list once with a moving index and depends on this sort.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const TapCommand& a, const TapCommand& b) { return a.frame < b.frame; });
    return script;
}

Engine::Result<TapScript> TapScript::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return Engine::Result<TapScript>::Fail(path + ": cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    return Engine::Result<TapScript>::Ok(Parse(text.str()));
}

// The first quit wins even if later commands exist: with a quit at 30 and a shot at 40 the result
// is 30. An empty script gives 0, so the script loop still runs one frame.
long TapScript::LastFrame() const {
    long last = 0;
    for (const TapCommand& c : commands) {
        if (c.kind == TapCommand::Quit) {
            return c.frame;
        }
        last = std::max(last, c.frame);
    }
    return last;
}

std::vector<TapCommand> TapScript::At(long frame) const {
    std::vector<TapCommand> out;
    for (const TapCommand& c : commands) {
        if (c.frame == frame) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Torvik
