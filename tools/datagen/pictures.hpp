// The show's five pictures, drawn from code.
#pragma once

#include "image.hpp"

namespace datagen {

Canvas make_logo();      // 320 x 240 backdrop of every frame
Canvas make_disturb();   // 320 x 240 glitch overlay on white, which the show keys out
Canvas make_drimsel();   // 200 x 240 fly-in picture
Canvas make_testcard();  // 320 x 240 test card
Canvas make_vurtek();    // 200 x 240 fly-out picture

// Shared drawing helpers.

// Lights a text mask like a bevelled, outlined metal plate with a drop shadow.
struct TitleStyle {
    Col top;      // fill at the top of the letters
    Col middle;   // just above the bright line
    Col bright;   // just below it
    Col bottom;   // at the foot of the letters
    Col outline;  // ring around the letters
    int shadow_dx = 4;
    int shadow_dy = 4;
    double shadow = 0.55;  // how much the drop shadow darkens
};
void draw_title(Canvas& c, const Mask& letters, int top, int height, const TitleStyle& style);

// A four-armed sparkle of the given radius.
void draw_sparkle(Canvas& c, int x, int y, int radius, Col colour);

}  // namespace datagen
