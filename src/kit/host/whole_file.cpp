#include "kit/host/whole_file.h"

#include <cstdlib>

WholeFile read_whole_file(std::FILE* file, std::size_t limit) {
    // Grown by doubling; one byte beyond the limit shows a file that is too long.
    std::size_t capacity = limit < 65536 ? limit + 1 : 65536;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity));
    std::size_t used = 0;
    while (bytes != nullptr) {
        if (used == capacity) {
            if (capacity > limit) break;
            const std::size_t grown = capacity <= limit / 2 ? capacity * 2 : limit + 1;
            uint8_t* larger = static_cast<uint8_t*>(std::realloc(bytes, grown));
            if (larger == nullptr) break;
            bytes = larger;
            capacity = grown;
        }
        const std::size_t got = std::fread(bytes + used, 1, capacity - used, file);
        used += got;
        if (got == 0) {
            if (std::ferror(file) != 0) break;
            return WholeFile{bytes, used};
        }
    }
    std::free(bytes);
    return WholeFile{nullptr, 0};
}
