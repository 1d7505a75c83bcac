// Median-cut palette choice followed by a few rounds of nearest-mean refinement. Everything is
// integer arithmetic with total orders, so the palette is the same on every run.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "image.hpp"

namespace datagen {

namespace {

struct Entry {
    uint32_t key;  // 0xRRGGBB
    uint32_t count;
};

int channel(uint32_t key, int c) {
    return int((key >> (16 - 8 * c)) & 255u);
}

struct Box {
    size_t begin;
    size_t end;
    int widest;  // channel with the largest spread
    int spread;
    uint64_t weight;
};

Box describe(const std::vector<Entry>& entries, size_t begin, size_t end) {
    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    uint64_t weight = 0;
    for (size_t i = begin; i < end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channel(entries[i].key, c));
            hi[c] = std::max(hi[c], channel(entries[i].key, c));
        }
        weight += entries[i].count;
    }
    Box box{begin, end, 0, hi[0] - lo[0], weight};
    for (int c = 1; c < 3; ++c) {
        if (hi[c] - lo[c] > box.spread) {
            box.spread = hi[c] - lo[c];
            box.widest = c;
        }
    }
    return box;
}

uint32_t distance(uint32_t a, const Rgb& p) {
    const int dr = channel(a, 0) - p.r;
    const int dg = channel(a, 1) - p.g;
    const int db = channel(a, 2) - p.b;
    // Green counts most for the eye, blue least.
    return uint32_t(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

uint8_t nearest(uint32_t key, const std::vector<Rgb>& palette) {
    uint32_t best = UINT32_MAX;
    size_t best_index = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t d = distance(key, palette[i]);
        if (d < best) {
            best = d;
            best_index = i;
        }
    }
    return uint8_t(best_index);
}

Rgb mean_of(uint64_t sum_r, uint64_t sum_g, uint64_t sum_b, uint64_t weight) {
    return {uint8_t((sum_r + weight / 2) / weight), uint8_t((sum_g + weight / 2) / weight),
            uint8_t((sum_b + weight / 2) / weight)};
}

std::vector<Rgb> median_cut(std::vector<Entry>& entries) {
    std::vector<Box> boxes{describe(entries, 0, entries.size())};
    while (boxes.size() < 256) {
        size_t pick = boxes.size();
        uint64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint64_t score = uint64_t(boxes[i].spread) * boxes[i].weight;
            if (boxes[i].end - boxes[i].begin > 1 && score > best) {
                best = score;
                pick = i;
            }
        }
        if (pick == boxes.size()) break;
        const Box box = boxes[pick];
        const int c = box.widest;
        std::sort(entries.begin() + long(box.begin), entries.begin() + long(box.end),
                  [c](const Entry& a, const Entry& b) {
                      const int va = channel(a.key, c);
                      const int vb = channel(b.key, c);
                      return va != vb ? va < vb : a.key < b.key;
                  });
        uint64_t running = 0;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            running += entries[i].count;
            cut = i + 1;
            if (running * 2 >= box.weight) break;
        }
        boxes[pick] = describe(entries, box.begin, cut);
        boxes.push_back(describe(entries, cut, box.end));
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        uint64_t s[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c)
                s[c] += uint64_t(channel(entries[i].key, c)) * entries[i].count;
        palette.push_back(mean_of(s[0], s[1], s[2], box.weight));
    }
    return palette;
}

void refine(const std::vector<Entry>& entries, std::vector<Rgb>& palette, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint64_t> sums(palette.size() * 4, 0);
        for (const Entry& e : entries) {
            const size_t i = nearest(e.key, palette);
            for (int c = 0; c < 3; ++c)
                sums[i * 4 + size_t(c)] += uint64_t(channel(e.key, c)) * e.count;
            sums[i * 4 + 3] += e.count;
        }
        for (size_t i = 0; i < palette.size(); ++i) {
            if (sums[i * 4 + 3] != 0)
                palette[i] =
                    mean_of(sums[i * 4], sums[i * 4 + 1], sums[i * 4 + 2], sums[i * 4 + 3]);
        }
    }
}

}  // namespace

IndexedImage quantize(const Canvas& picture) {
    std::vector<uint32_t> keys;
    keys.reserve(picture.pixels.size());
    for (const Rgb& p : picture.pixels)
        keys.push_back((uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b);
    std::vector<uint32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Entry> entries;
    for (uint32_t k : sorted) {
        if (entries.empty() || entries.back().key != k) {
            entries.push_back({k, 1});
        } else {
            ++entries.back().count;
        }
    }

    std::vector<Rgb> palette;
    std::vector<uint8_t> index_of(entries.size());
    if (entries.size() <= 256) {
        for (size_t i = 0; i < entries.size(); ++i) {
            palette.push_back({uint8_t(channel(entries[i].key, 0)),
                               uint8_t(channel(entries[i].key, 1)),
                               uint8_t(channel(entries[i].key, 2))});
            index_of[i] = uint8_t(i);
        }
    } else {
        std::vector<Entry> work = entries;
        palette = median_cut(work);
        refine(entries, palette, 3);
        for (size_t i = 0; i < entries.size(); ++i) index_of[i] = nearest(entries[i].key, palette);
    }

    IndexedImage out;
    out.width = picture.width;
    out.height = picture.height;
    std::copy(palette.begin(), palette.end(), out.palette.begin());  // the rest stays black
    out.indices.reserve(keys.size());
    for (uint32_t k : keys) {
        const size_t i =
            size_t(std::lower_bound(entries.begin(), entries.end(), k,
                                    [](const Entry& e, uint32_t v) { return e.key < v; }) -
                   entries.begin());
        out.indices.push_back(index_of[i]);
    }
    return out;
}

}  // namespace datagen
