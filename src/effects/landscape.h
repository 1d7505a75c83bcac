// The voxel landscape: a fractal height map flown over by ray marching.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

struct VoxelCamera {
    int32_t x;      // 16.16 map position across the columns
    int32_t y;      // 16.16 map position across the rows
    float heading;  // radians; the camera looks and moves along (cos, sin)
    float speed;    // forward step a frame, 16.16 units
    int32_t altitude;
    int32_t view_distance;
    bool operator==(const VoxelCamera&) const = default;
};
inline constexpr VoxelCamera& voxel_camera = show_record<VoxelCamera>;

// 256 x 256 cells, row-major, indices wrapping around in both directions; generated once at
// start-up.
struct LandscapeMaps {
    uint8_t height_map[65536];
    uint8_t shade_map[65536];
    bool operator==(const LandscapeMaps&) const = default;
};
inline constexpr LandscapeMaps& landscape_maps = show_record<LandscapeMaps>;
inline constexpr uint8_t (&height_map)[65536] = landscape_maps.height_map;
inline constexpr uint8_t (&shade_map)[65536] = landscape_maps.shade_map;

// The rendered view, 200 rows of 320; 255 marks a pixel with nothing drawn. With the two column
// tables it is scratch, not state: every render_landscape builds all three anew before reading.
extern uint8_t voxel_view[64000];
extern int32_t column_top[320];
extern int32_t column_shade[320];

int32_t clamp_byte(int32_t v);

// generate_landscape runs these three in order. Midpoint subdivision takes 65535 generator numbers.
void subdivide_height_map();
void smooth_height_map();
void shade_height_map();
void generate_landscape();
// Generates the maps and sets the camera's fixed values; x and y stay where they are.
void init_landscape();

// Bilinear sample of a 256 x 256 map at a 16.16 position: the map value times 65536.
int32_t sample_map(const uint8_t* map, int32_t x, int32_t y);

void render_landscape(int32_t x, int32_t y, float heading);
void render_slice(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t reference, int32_t scale);
// One frame: render, move the camera, copy the view into frame rows 40 to 239.
void update_landscape();
