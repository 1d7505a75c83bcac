// The pictures drawn over the backdrop: the glitch overlay on white, the fly-in planet and the
// fly-out tunnel.
#include <cmath>

#include "detmath.hpp"
#include "font.hpp"
#include "pictures.hpp"

namespace datagen {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kNearWhite{255, 255, 254};  // not the key colour: shows as a bright bar

// ---- disturb3: the jittered overlay -------------------------------------------------------------

// A large "3" split into cyan, magenta and yellow copies that multiply where they overlap, as a
// misaligned printer or a broken colour signal would draw it.
void split_numeral(Canvas& c) {
    constexpr int kScale = 22;
    const int x0 = (c.width - kGlyphWidth * kScale) / 2;
    const int y0 = (c.height - kGlyphHeight * kScale) / 2;
    struct Layer {
        int dx, dy;
        Rgb ink;
    };
    const Layer layers[3] = {
        {-7, 0, {0, 230, 255}}, {6, 2, {255, 20, 200}}, {1, -4, {255, 235, 0}}};
    for (const Layer& l : layers) {
        draw_text("3", x0 + l.dx, y0 + l.dy, kScale, [&](int x, int y) {
            if (!c.inside(x, y)) return;
            Rgb& p = c.at(x, y);
            p = {uint8_t(p.r * l.ink.r / 255), uint8_t(p.g * l.ink.g / 255),
                 uint8_t(p.b * l.ink.b / 255)};
        });
    }
}

// Shifts bands of rows sideways, wrapping around, as a signal that lost its line sync.
void tear(Canvas& c, Rng& rng) {
    for (int i = 0; i < 16; ++i) {
        const int y0 = rng.below(c.height);
        const int h = 2 + rng.below(11);
        const int shift = rng.below(81) - 40;
        for (int y = y0; y < y0 + h && y < c.height; ++y) {
            std::vector<Rgb> row(c.pixels.begin() + long(y) * c.width,
                                 c.pixels.begin() + long(y + 1) * c.width);
            for (int x = 0; x < c.width; ++x)
                c.at(x, y) = row[size_t(((x - shift) % c.width + c.width) % c.width)];
        }
    }
}

void noise_bands(Canvas& c, Rng& rng) {
    static constexpr Rgb kInks[6] = {{255, 0, 80},  {0, 255, 200}, {40, 60, 255},
                                     {255, 210, 0}, {20, 20, 20},  {160, 0, 255}};
    for (int i = 0; i < 9; ++i) {
        const int y0 = rng.below(c.height);
        const int h = 1 + rng.below(4);
        const int x0 = rng.below(c.width / 2);
        const int x1 = x0 + c.width / 3 + rng.below(c.width / 2);
        for (int y = y0; y < y0 + h && y < c.height; ++y)
            for (int x = x0; x < x1 && x < c.width; ++x)
                if (rng.below(100) < 55) c.at(x, y) = kInks[rng.below(6)];
    }
}

// Drop-outs: lines and blocks of near-white that the colour key must keep.
void dropouts(Canvas& c, Rng& rng) {
    for (int y = 40; y < 200; y += 9 + rng.below(6)) {
        for (int x = 0; x < c.width; ++x)
            if (!(c.at(x, y) == kWhite)) c.at(x, y) = kNearWhite;
    }
    for (int i = 0; i < 5; ++i) {
        const int x0 = 90 + rng.below(140);
        const int y0 = 50 + rng.below(140);
        // Drawn one at a time: the order of a call's arguments is the compiler's choice. The
        // height comes first, as the files were first generated.
        const int h = 3 + rng.below(6);
        const int w = 6 + rng.below(18);
        c.fill_rect(x0, y0, w, h, kNearWhite);
    }
}

void on_screen_display(Canvas& c) {
    const Rgb red{230, 20, 30};
    const Rgb green{30, 220, 60};
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            if ((x - 14.5) * (x - 14.5) + (y - 14.5) * (y - 14.5) < 22.0) c.at(x, y) = red;
    draw_text("REC", 24, 11, 1, [&](int x, int y) { c.set(x, y, red); });
    draw_text("CH 03", 270, 11, 1, [&](int x, int y) { c.set(x, y, green); });
    draw_text("00:03:19", 10, 222, 1, [&](int x, int y) { c.set(x, y, green); });
    draw_text("TRACKING", 262, 222, 1, [&](int x, int y) { c.set(x, y, {20, 20, 20}); });
}

// ---- drimsel: ringed planet ---------------------------------------------------------------------

Col space(int x, int y) {
    Col c = mix(hex(0x02030F), hex(0x0B1030), double(y) / 240.0);
    const double n = fractal_noise(x * 0.018, y * 0.018, 5, 9u);
    const double m = fractal_noise(x * 0.03 + 7.0, y * 0.03, 4, 10u);
    const double cloud = smoothstep(0.42, 0.82, n);
    c = c + mix(hex(0x1A6A8A), hex(0x8A1A78), m) * (cloud * 0.55);
    return c;
}

struct Planet {
    double cx = 100.0;
    double cy = 132.0;
    double radius = 46.0;
    double tilt = -0.38;   // ring plane, radians
    double flatten = 0.3;  // ring ellipse height over width
};

// Ring coverage at screen offset (dx, dy): 0 outside, else its opacity; sets `front` when this part
// of the ring passes in front of the planet.
double ring_at(const Planet& pl, double dx, double dy, bool& front) {
    const double cs = det_cos(pl.tilt);
    const double sn = det_sin(pl.tilt);
    const double u = dx * cs + dy * sn;
    const double v = (-dx * sn + dy * cs) / pl.flatten;
    const double r = std::sqrt(u * u + v * v) / pl.radius;
    front = v > 0.0;
    if (r < 1.3 || r > 2.05) return 0.0;
    if (r > 1.72 && r < 1.78) return 0.08;  // the gap
    const double bands = 0.55 + 0.3 * det_sin(r * 40.0) + 0.15 * det_sin(r * 97.0);
    const double edge = smoothstep(1.3, 1.36, r) * (1.0 - smoothstep(1.98, 2.05, r));
    return clamp01(bands) * edge * 0.9;
}

Col planet_surface(const Planet& pl, double dx, double dy, double& cover) {
    const double nx = dx / pl.radius;
    const double ny = dy / pl.radius;
    const double d2 = nx * nx + ny * ny;
    cover = clamp01((1.0 - std::sqrt(d2)) * pl.radius + 0.5);
    if (d2 >= 1.0) return {};
    const double nz = std::sqrt(1.0 - d2);
    const double lx = -0.55, ly = -0.5, lz = 0.67;
    const double diffuse = std::fmax(0.0, nx * lx + ny * ly + nz * lz);
    const double lat = ny * det_cos(pl.tilt) - nx * det_sin(pl.tilt);
    const double swirl = fractal_noise(nx * 3.0 + 4.0, lat * 9.0, 4, 21u);
    const double band = det_sin(lat * 16.0 + swirl * 3.0);
    Col surface = band > 0.0 ? mix(hex(0xF2D9A8), hex(0xC8773A), band)
                             : mix(hex(0xF2D9A8), hex(0x6E3A24), -band);
    Col lit = surface * (0.06 + 1.05 * diffuse);
    // Thin blue atmosphere at the lit rim.
    const double rim = (1.0 - nz) * (1.0 - nz) * (1.0 - nz);
    lit = lit + hex(0x6FA8FF) * (rim * 0.9 * (0.2 + diffuse));
    return lit;
}

// ---- vurtek: the tunnel -------------------------------------------------------------------------

Col tunnel(double x, double y) {
    const double dx = x - 100.0;
    const double dy = y - 134.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double angle = det_atan2(dy, dx);
    const double depth = 60.0 / (r + 1.0);
    const double u = depth * 3.0;
    const double v = angle / (2.0 * kPi) * 12.0 + depth * 2.0;
    const bool check = ((int(std::floor(u)) + int(std::floor(v))) & 1) != 0;
    const double t = clamp01(depth / 2.5);
    Col a = mix(hex(0x3A0B8A), hex(0xFF3A8A), t);
    Col b = mix(hex(0x06041C), hex(0x20C0FF), t * t);
    Col wall = check ? a : b;
    // Bright centre: the tunnel opens into light.
    const double glow = det_exp(-r / 14.0);
    const double fog = smoothstep(4.0, 40.0, r);
    wall = mix(hex(0xFFF6E0), wall, fog);
    return wall + hex(0xFFD0A0) * (glow * 0.6);
}

}  // namespace

Canvas make_disturb() {
    Canvas c(320, 240, kWhite);
    Rng rng{0xD157u};
    split_numeral(c);
    tear(c, rng);
    noise_bands(c, rng);
    dropouts(c, rng);
    on_screen_display(c);
    return c;
}

Canvas make_drimsel() {
    Canvas c(200, 240);
    const Planet pl;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            Col p = space(x, y);
            const double dx = x + 0.5 - pl.cx;
            const double dy = y + 0.5 - pl.cy;
            bool front = false;
            const double ring = ring_at(pl, dx, dy, front);
            double cover = 0.0;
            const Col surface = planet_surface(pl, dx, dy, cover);
            const Col ring_col = mix(hex(0x8A7A60), hex(0xF0E2C0), ring);
            if (!front) p = mix(p, ring_col, ring);
            p = mix(p, surface, cover);
            if (front) {
                // The planet's shadow falls on the near ring below it.
                const double shade =
                    (dx > -pl.radius * 0.2 && dx < pl.radius * 1.1 && dy > 0.0) ? 0.45 : 1.0;
                p = mix(p, ring_col * shade, ring);
            }
            c.at(x, y) = to_rgb(p);
        }
    }
    Rng rng{0xD12u};
    for (int i = 0; i < 140; ++i) {
        const int x = rng.below(c.width);
        const int y = rng.below(c.height);
        const double dx = x - pl.cx;
        const double dy = y - pl.cy;
        if (dx * dx + dy * dy < (pl.radius + 3.0) * (pl.radius + 3.0)) continue;
        c.blend(x, y, hex(0xFFFFFF), 0.3 + 0.7 * rng.unit());
    }
    draw_sparkle(c, 30, 70, 5, hex(0xDDEEFF));
    draw_sparkle(c, 170, 206, 4, hex(0xFFFFFF));

    Mask title(c.width, c.height);
    const int tw = text_width("THREE", 3);
    draw_text_joined("THREE", (c.width - tw) / 2, 14, 3, [&](int x, int y) { title.set(x, y); });
    draw_title(
        c, title, 14, kGlyphHeight * 3,
        {hex(0xFFFFFF), hex(0xA8F0FF), hex(0x40B8FF), hex(0x2040C0), hex(0x000008), 2, 2, 0.6});
    return c;
}

Canvas make_vurtek() {
    Canvas c(200, 240);
    constexpr int kSub = 3;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            Col sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    sum = sum + tunnel(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
            c.at(x, y) = to_rgb(sum * (1.0 / (kSub * kSub)));
        }
    }
    // The last frame of the fly-out shows this corner at full size.
    Mask end(c.width, c.height);
    draw_text_joined("END", 5, 8, 3, [&](int x, int y) { end.set(x, y); });
    draw_title(
        c, end, 8, kGlyphHeight * 3,
        {hex(0xFFFFFF), hex(0xFFE070), hex(0xFF9A20), hex(0xD02040), hex(0x080008), 2, 2, 0.6});
    Mask thanks(c.width, c.height);
    const char* line = "THANKS FOR WATCHING";
    draw_text(line, (c.width - text_width(line, 1)) / 2, 226, 1,
              [&](int x, int y) { thanks.set(x, y); });
    draw_title(
        c, thanks, 226, kGlyphHeight,
        {hex(0xFFFFFF), hex(0xE0E0FF), hex(0xB0B0FF), hex(0x8080E0), hex(0x000000), 1, 1, 0.5});
    return c;
}

}  // namespace datagen
