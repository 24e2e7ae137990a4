// Compares a screenshot of the program's window, pixel for pixel, with the
// frame it should show: the background everywhere except a white vertical
// line and white text cells as the kit's font table draws them.
//
// Usage: duet_frame_check shot.ppm [--size W H] [--line X]
//                         [--text X BASELINE STRING]... [--scale N]
// Sizes and positions are the program's (logical) pixels; with --scale N
// the shot holds N x N of its own pixels for each of them (a screen scaled
// N: the window W x H logical pixels is N W x N H), and each line and font
// pixel must be a whole N x N block.
// Exit status 0 when every pixel is as expected; 3 when nothing is drawn yet
// (not one background pixel: the window is mapped but has not had a frame);
// otherwise 1 with a summary.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ofBitmapFont.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

const Rgb background{200, 200, 200};
const Rgb white{255, 255, 255};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

// Skips white space and the comment lines a PPM header may hold.
void skipToNextField(std::istream& in) {
    while (in && (std::isspace(in.peek()) || in.peek() == '#')) {
        if (in.get() == '#')
            while (in && in.get() != '\n') {
            }
    }
}

// A binary PPM (P6) with 8-bit samples, as ImageMagick writes it.
bool readPpm(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic;
    skipToNextField(in);
    in >> image.width;
    skipToNextField(in);
    in >> image.height;
    skipToNextField(in);
    in >> maxValue;
    if (!in || magic != "P6" || maxValue != 255) return false;
    in.get();
    image.rgb.resize(size_t(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return bool(in);
}

struct Text {
    int x, baseline;
    std::string text;
};

// Whether the text's glyphs light pixel (px, py): cells of 8 x 14 that
// start 11 rows above the baseline, one every 8 pixels.
bool textCovers(const Text& t, int px, int py) {
    int row = py - (t.baseline - ofBitmapFontAscent);
    if (row < 0 || row >= ofBitmapFontGlyphHeight || px < t.x) return false;
    size_t index = size_t(px - t.x) / ofBitmapFontAdvance;
    int column = (px - t.x) % ofBitmapFontAdvance;
    if (index >= t.text.size() || column >= ofBitmapFontGlyphWidth) return false;
    const unsigned char* glyph = ofBitmapFontGlyph(t.text[index]);
    return glyph && (glyph[row] & (0x80 >> column));
}

struct Expectation {
    int width = -1, height = -1;
    int lineX = -1;
    int scale = 1;
    std::vector<Text> texts;
};

// At a pixel of the shot.
Rgb expectedAt(const Expectation& e, int shotX, int shotY) {
    const int x = shotX / e.scale, y = shotY / e.scale;
    if (x == e.lineX) return white;
    for (const Text& t : e.texts)
        if (textCovers(t, x, y)) return white;
    return background;
}

bool parse(int argc, char** argv, Expectation& e) {
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--size" && i + 2 < argc) {
            e.width = std::atoi(argv[++i]);
            e.height = std::atoi(argv[++i]);
        } else if (option == "--scale" && i + 1 < argc) {
            e.scale = std::atoi(argv[++i]);
            if (e.scale < 1) return false;
        } else if (option == "--line" && i + 1 < argc) {
            e.lineX = std::atoi(argv[++i]);
        } else if (option == "--text" && i + 3 < argc) {
            int x = std::atoi(argv[++i]);
            int baseline = std::atoi(argv[++i]);
            e.texts.push_back({x, baseline, argv[++i]});
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Expectation expected;
    Image image;
    if (argc < 2 || !parse(argc, argv, expected)) {
        std::cerr
            << "usage: duet_frame_check shot.ppm [--size W H] [--line X] [--text X BASELINE STRING]... [--scale N]\n";
        return 2;
    }
    if (!readPpm(argv[1], image)) {
        std::cerr << argv[1] << ": not an 8-bit binary PPM\n";
        return 2;
    }
    const int wide = expected.width * expected.scale, high = expected.height * expected.scale;
    if (expected.width >= 0 && (image.width != wide || image.height != high)) {
        std::cout << "size " << image.width << "x" << image.height << ", expected " << wide << "x" << high << "\n";
        return 1;
    }
    bool drawn = false;
    for (int y = 0; y < image.height && !drawn; ++y)
        for (int x = 0; x < image.width && !drawn; ++x) drawn = image.at(x, y) == background;
    if (!drawn) {
        std::cout << "nothing drawn yet\n";
        return 3;
    }
    long wrong = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb want = expectedAt(expected, x, y), got = image.at(x, y);
            if (got == want) continue;
            if (++wrong <= 10)
                std::cout << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
                          << ", expected " << want.r << "," << want.g << "," << want.b << "\n";
        }
    if (wrong > 0) std::cout << wrong << " pixels differ\n";
    return wrong == 0 ? 0 : 1;
}
