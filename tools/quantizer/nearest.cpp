// The nearest palette entry of a colour.
#include "tools/quantizer/nearest.h"

#include <climits>

// Searches the range in order and drops an entry as soon as its partial sum reaches the best
// distance, since further squares can only add to it. With n at 0 or below the result is 0.
int nearest_entry(const QuantizerPalette& palette, int first, int n, int red, int green, int blue)
{
    int best = 0;
    int best_distance = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const RgbTriple& p = palette[static_cast<std::size_t>(first + i)];
        int d = (red - p.red) * (red - p.red);
        if (d >= best_distance)
            continue;
        d += (green - p.green) * (green - p.green);
        if (d >= best_distance)
            continue;
        d += (blue - p.blue) * (blue - p.blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}
