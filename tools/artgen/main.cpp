// Writes every picture, icon and cursor of the program: kelvor-artgen <artdir> [<icondir>]
#include "ArtWriter.h"
#include "ControlArt.h"
#include "PanelArt.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Draws and saves the whole set in one fixed pass. A failed save is reported and clears the
// result, but the pass goes on, so one run names every file that could not be written.
bool writeAll(const std::filesystem::path& artDir, const std::filesystem::path& iconDir) {
    bool ok = true;
    const auto save = [&](const std::filesystem::path& dir, const std::string& name,
                          const ArtWriter::Bytes& bytes) {
        if (!ArtWriter::writeFile((dir / name).string(), bytes)) {
            std::fprintf(stderr, "kelvor-artgen: cannot write %s\n", (dir / name).c_str());
            ok = false;
        }
    };
    // The panel pictures pass their own palette; the other bitmaps fall back on the standard one.
    const auto bmp = [&](const std::string& name, const Canvas& canvas,
                         const Palette& palette = standardPalette) {
        save(artDir, name + ".bmp", ArtWriter::bmp(canvas, palette));
    };

    bmp("BITMAP_YELLOW_BULB_ON", ControlArt::bulb(true));
    bmp("BITMAP_YELLOW_BULB_OFF", ControlArt::bulb(false));
    bmp("KNOB_SMALL_BASE", ControlArt::smallTrack());
    bmp("KNOB_LARGE_BASE", ControlArt::largeTrack());
    for (int step = 0; step < 8; ++step) {
        char name[16];
        // Zero padding keeps the names three digits long: step 1 gives BITMAP_045 and step 7 gives
        // BITMAP_315, which fits the buffer with its terminator.
        std::snprintf(name, sizeof name, "BITMAP_%03d", step * 45);
        bmp(name, ControlArt::lever(step));
    }
    bmp("SMALLSWITCHON", ControlArt::smallSwitch(true));
    bmp("SMALLSWITCHOFF", ControlArt::smallSwitch(false));
    for (int panel = 1; panel <= 6; ++panel)
        bmp("PICTURE_PANEL" + std::to_string(panel), PanelArt::picture(panel), panelPalette);
    bmp("GLYPH_GOLEFT", ControlArt::glyphGoLeft());
    bmp("GLYPH_PRINT", ControlArt::glyphPrint());
    bmp("GLYPH_EXIT", ControlArt::glyphExit());
    bmp("GLYPH_GORIGHT", ControlArt::glyphGoRight());

    // Drawn once and kept, because the icon file and the three PNGs below all come from this
    // canvas.
    const Canvas mainIcon = ControlArt::mainIcon();
    save(artDir, "MAINICON.ico", ArtWriter::ico(mainIcon, standardPalette));
    save(artDir, "PANELICON.ico", ArtWriter::ico(ControlArt::panelIcon(), standardPalette));
    save(artDir, "CURSOR_HAND.cur",
         ArtWriter::cur(ControlArt::handCursor(), ControlArt::cursorHotX, ControlArt::cursorHotY));

    save(iconDir, "kelvor-console.png", ArtWriter::png(mainIcon, standardPalette, 1));
    save(iconDir, "kelvor-console-64.png", ArtWriter::png(mainIcon, standardPalette, 2));
    save(iconDir, "kelvor-console-128.png", ArtWriter::png(mainIcon, standardPalette, 4));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kelvor-artgen <artdir> [<icondir>]\n");
        return 2;
    }
    const std::filesystem::path artDir = argv[1];
    // With a single argument the PNGs land beside the bitmaps.
    const std::filesystem::path iconDir = argc == 3 ? argv[2] : argv[1];
    // Passing an error_code keeps create_directories from throwing. Its value is not looked at:
    // the exit status rests on the saves alone.
    std::error_code error;
    std::filesystem::create_directories(artDir, error);
    std::filesystem::create_directories(iconDir, error);
    // Exit status 1 means at least one save failed; 2 is kept for a wrong number of arguments.
    return writeAll(artDir, iconDir) ? 0 : 1;
}
