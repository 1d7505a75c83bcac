// three-capture's --png: every presented frame as DIR/frame_00000.png, DIR/frame_00001.png, ...
// The files are written into a temporary folder inside DIR and moved into DIR only once the
// capture has ended well, so that a failed or interrupted capture leaves DIR as it was (and
// removes DIR itself when the capture made it).
#pragma once
#include <cstddef>
#include <cstdint>

// Makes DIR when it does not exist (its parent must), then the temporary folder inside it. False
// with a one-line reason in `error`; nothing is left behind then.
bool png_frames_open(const char* dir, char* error, std::size_t error_size);

// Writes the next frame, an RGB24 picture with rows top to bottom. False when it could not be
// written whole; every later frame is then refused too.
bool png_frames_write(const uint8_t* rgb, int32_t width, int32_t height);

// Moves every frame written into DIR and removes the temporary folder. A frame's name that is a
// symbolic link stays one: the file it leads to takes the frame. An earlier file under a frame's
// name keeps its mode. All or nothing: every frame is checked before any moves (a name that is a
// folder or may not be written fails it), and if one still fails on the way in, the frames moved
// before it are taken out and the earlier files given back. False with a one-line reason; then
// none of the new frames is left and every earlier file is as it was.
bool png_frames_commit(char* error, std::size_t error_size);

// Removes every frame written, the temporary folder, and DIR when it was made here. Nothing when
// no folder is open.
void png_frames_abandon();

// The same from a signal handler: only unlink and rmdir on names stored beforehand.
void png_frames_discard_now();
