// What the standard streams' service makes of its own calls, the same on every system.
#include "os/std_streams.h"

std::FILE* std_output_stream_copy() {
    const int fd = std_output_copy();
    std::FILE* stream = fd >= 0 ? descriptor_stream(fd) : nullptr;
    if (stream == nullptr && fd >= 0) descriptor_close(fd);
    return stream;
}
