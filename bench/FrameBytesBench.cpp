// The bytes of each built-in screen's first whole frame, as the terminal writer sends it, in
// each colour depth and character set (and with repeats, for a terminal that takes REP): what
// a caller's line carries to show a screen at once.
#include <cstdio>
#include <string>

#include "presenters/terminal/FrameSource.h"
#include "presenters/terminal/FrameWriter.h"
#include "presenters/testmachine/TestMachine.h"
#include "program/screens/ScreenImages.h"

namespace {

using namespace presenters::terminal;

const char* const kNames[8] = {"music prompt", "intro", "menu", "member form", "site form", "request form",
                               "closing", "information"};

std::size_t FirstFrameBytes(const Frame& frame, ColourMode colours, Charset charset, bool repeats) {
    TerminalTraits traits;
    traits.colours = colours;
    traits.charset = charset;
    FrameWriter writer(traits);
    WriterOptions options;
    options.repeats = repeats;
    writer.SetOptions(options);
    std::string out;
    writer.Render(frame, out);
    return out.size();
}

}  // namespace

int main() {
    presenters::testmachine::TestMachine test;
    pc::Machine& machine = test.machine();
    FrameSource source(machine);
    const struct {
        ColourMode colours;
        const char* name;
    } depths[] = {{ColourMode::TrueColour, "truecolour"}, {ColourMode::Colour256, "256"}, {ColourMode::Colour16, "16"}};
    std::printf("%-14s", "screen");
    for (const auto& d : depths) std::printf(" %11s-utf8 %10s-cp437 %9s-rep", d.name, d.name, d.name);
    std::printf("\n");
    for (int image = 0; image < 8; ++image) {
        for (int i = 0; i < 2000; ++i) {
            machine.text.Put(i % 80, i / 80, ScreenImages[image].bytes[2 * i], ScreenImages[image].bytes[2 * i + 1]);
        }
        Frame frame;
        source.Take(frame);
        std::printf("%-14s", kNames[image]);
        for (const auto& d : depths) {
            std::printf(" %16zu %16zu %13zu", FirstFrameBytes(frame, d.colours, Charset::Utf8, false),
                        FirstFrameBytes(frame, d.colours, Charset::Cp437, false),
                        FirstFrameBytes(frame, d.colours, Charset::Utf8, true));
        }
        std::printf("\n");
    }
    return 0;
}
