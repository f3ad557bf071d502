// Run by the build: renders the glyph file that is installed with the
// program, so that no run of it renders fonts.
//   zorvelt_build_glyphs OUTPUT

#include "display/glyph_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvelt_build_glyphs OUTPUT\n");
        return 2;
    }
    std::string problem;
    if (!terminal::display::write_font_glyphs(argv[1], problem)) {
        std::fprintf(stderr, "zorvelt_build_glyphs: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
