// Writing a whole block to a descriptor (a pipe takes a large block in several parts).
#pragma once
#include <cstddef>
#include <cstdint>

// Writes all `size` bytes, again after a signal cut a write short. False on the first error
// (errno tells which; EPIPE when a pipe's reader has gone).
bool write_all(int fd, const uint8_t* bytes, std::size_t size);
