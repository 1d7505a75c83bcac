// Pictures as the generator draws them, before they are encoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A colour with double channels on the 0..255 scale, for shading before it is stored.
struct Col {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

inline Col operator+(Col a, Col b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Col operator-(Col a, Col b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Col operator*(Col a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Col operator*(Col a, Col b) {
    return {a.r * b.r / 255.0, a.g * b.g / 255.0, a.b * b.b / 255.0};
}
inline Col mix(Col a, Col b, double t) {
    return a + (b - a) * t;
}
inline Col col(Rgb c) {
    return {double(c.r), double(c.g), double(c.b)};
}
inline Col hex(uint32_t v) {
    return {double((v >> 16) & 255u), double((v >> 8) & 255u), double(v & 255u)};
}
Rgb to_rgb(Col c);  // clamps and rounds to nearest

// Rows top first, as a viewer sees the picture.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Canvas(int w, int h, Rgb fill = {})
        : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) at(x, y) = c;
    }
    // Moves the pixel toward c by amount (0..1).
    void blend(int x, int y, Col c, double amount);
    void fill_rect(int x, int y, int w, int h, Rgb c);
};

// A palette picture: every pixel an index into 256 colours.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::array<Rgb, 256> palette{};
    std::vector<uint8_t> indices;  // rows top first
};

// Chooses a 256-colour palette for the picture and maps every pixel to its nearest entry. A picture
// of at most 256 distinct colours keeps them exactly.
IndexedImage quantize(const Canvas& picture);

// A yes/no map of the same size as a picture, for shapes that are shaded after they are drawn.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    Mask(int w, int h) : width(w), height(h), bits(size_t(w) * size_t(h), 0) {}
    bool get(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               bits[size_t(y) * size_t(width) + size_t(x)] != 0;
    }
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            bits[size_t(y) * size_t(width) + size_t(x)] = 1;
    }
};

}  // namespace datagen
