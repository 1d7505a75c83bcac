// The player's texts over the picture: the overlay (top left), the help (in the middle) and the
// last message (bottom left), each a box of its own texture, drawn with the show's 8 x 16 font
// table (read only; nothing of the show draws them, so its frames never hold them).
#include <cstring>

#include "hosts/window/sdl_host.h"
#include "hosts/window/sdl_layout.h"
#include "kit/player/player.h"
#include "text/text.h"

namespace {

constexpr int32_t kGlyphW = 8, kGlyphH = 16, kPad = 4;
constexpr int32_t kMaxColumns = 64, kMaxLines = 16;
constexpr int32_t kBoxW = kMaxColumns * kGlyphW + 2 * kPad;
constexpr int32_t kBoxH = kMaxLines * kGlyphH + 2 * kPad;
constexpr uint32_t kInk = 0xFFFFFFFFu;    // white
constexpr uint32_t kPaper = 0xB0000000u;  // black, partly see-through

enum Box { kOverlay, kHelp, kMessage, kBoxes };

SDL_Texture* textures[kBoxes] = {};
uint32_t pixels[kBoxW * kBoxH];

// Lays out the text in the pixel buffer; returns its box's size.
void render(const char* text, int32_t* box_w, int32_t* box_h) {
    int32_t columns = 0, lines = 1, column = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            ++lines;
            column = 0;
        } else if (++column > columns) {
            columns = column;
        }
    }
    if (columns > kMaxColumns) columns = kMaxColumns;
    if (lines > kMaxLines) lines = kMaxLines;
    *box_w = columns * kGlyphW + 2 * kPad;
    *box_h = lines * kGlyphH + 2 * kPad;
    for (int32_t i = 0; i < *box_w * *box_h; ++i) pixels[i] = kPaper;
    int32_t x = 0, y = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            x = 0;
            ++y;
            continue;
        }
        if (x >= columns || y >= lines) {
            ++x;
            continue;
        }
        const uint8_t* glyph = small_font + kGlyphH * static_cast<uint8_t>(*c);
        for (int32_t row = 0; row < kGlyphH; ++row) {
            uint32_t* out = pixels + (kPad + y * kGlyphH + row) * *box_w + kPad + x * kGlyphW;
            for (int32_t bit = 0; bit < kGlyphW; ++bit) {
                if ((glyph[row] & (0x80 >> bit)) != 0) out[bit] = kInk;
            }
        }
        ++x;
    }
}

// Draws one box with its top-left corner at (x, y), `scale` output pixels a font pixel; x or y
// below 0 centres it that way in the view.
void draw_box(SDL_Renderer* renderer, Box box, const char* text, const ViewRect& view, int32_t x,
              int32_t y, int32_t scale, bool from_bottom) {
    if (textures[box] == nullptr) {
        textures[box] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, kBoxW, kBoxH);
        if (textures[box] == nullptr) return;
        SDL_SetTextureBlendMode(textures[box], SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(textures[box], SDL_ScaleModeNearest);
    }
    int32_t w = 0, h = 0;
    render(text, &w, &h);
    const SDL_Rect area{0, 0, w, h};
    SDL_UpdateTexture(textures[box], &area, pixels, w * static_cast<int>(sizeof(uint32_t)));
    const int32_t out_w = w * scale, out_h = h * scale;
    SDL_Rect target{x < 0 ? view.x + (view.w - out_w) / 2 : view.x + x,
                    y < 0 ? view.y + (view.h - out_h) / 2 : view.y + y, out_w, out_h};
    if (from_bottom) target.y = view.y + view.h - y - out_h;
    SDL_RenderCopy(renderer, textures[box], &area, &target);
}

}  // namespace

void sdl_texts_draw(SDL_Renderer* renderer, const ViewRect& view, int64_t now_us) {
    // A font pixel is one output pixel up to a picture of 480 rows, then larger by whole steps.
    const int32_t scale = view.h >= 960 ? view.h / 480 : 1;
    const int32_t margin = 8 * scale;
    if (player_overlay_on()) {
        char text[512];
        player_overlay_text(text, sizeof text);
        draw_box(renderer, kOverlay, text, view, margin, margin, scale, false);
    }
    if (player_help_on()) draw_box(renderer, kHelp, player_help_text(), view, -1, -1, scale, false);
    if (const char* message = player_current_message(now_us))
        draw_box(renderer, kMessage, message, view, margin, margin, scale, true);
}

bool sdl_texts_visible(int64_t now_us) {
    return player_overlay_on() || player_help_on() || player_current_message(now_us) != nullptr;
}

void sdl_texts_release() {
    for (SDL_Texture*& texture : textures) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}
