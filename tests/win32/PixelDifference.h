// The rasteriser tests' comparison of two pictures, pixel by pixel.
#ifndef CORVALEN_PIXEL_DIFFERENCE_H
#define CORVALEN_PIXEL_DIFFERENCE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The first pixel where two pictures of width x height pixels differ, with how many differ,
// or an empty text when none does.
inline std::string FirstPixelDifference(const std::vector<uint32_t>& got,
                                        const std::vector<uint32_t>& want, int width, int height)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const size_t i = (size_t)y * width + x;
            if (got[i] == want[i])
                continue;
            if (count++ == 0) {
                char text[96];
                snprintf(text, sizeof text, "pixel %d,%d is %08x, not %08x", x, y, got[i],
                         want[i]);
                first = text;
            }
        }
    return count ? first + " (" + std::to_string(count) + " pixels differ)" : std::string();
}

#endif
