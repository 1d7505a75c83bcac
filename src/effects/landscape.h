// The voxel landscape: a fractal height map flown over by ray marching.
#pragma once
#include <cstdint>

struct VoxelCamera {
    int32_t x;        // 16.16 map position across the columns
    int32_t y;        // 16.16 map position across the rows
    float heading;    // radians
    float speed;      // forward step a frame, 16.16 units
    int32_t altitude;
    int32_t view_distance;
};

extern uint8_t height_map[65536];
extern uint8_t shade_map[65536];
extern uint8_t voxel_view[64000];
extern int32_t column_top[320];
extern int32_t column_shade[320];
extern VoxelCamera voxel_camera;

int32_t clamp_byte(int32_t v);
void generate_landscape();
void init_landscape();
void render_landscape(int32_t x, int32_t y, float heading);
void render_slice(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t reference,
                  int32_t scale);
void update_landscape();
