// The mapping table: each colour of the picture to its nearest entry.
#include "tools/quantizer/mapping.h"

#include "tools/quantizer/nearest.h"

#include <algorithm>

// Overwrites the pixel count of each listed colour with the number of its nearest palette entry,
// so that a pixel's key then leads straight to its entry. The counts are lost, so the colour list
// has to be built first.
void build_mapping_table(const ColorList& list, ColorTable& table, const QuantizerPalette& palette, int colours,
                         Console& console)
{
    const int n = std::clamp(colours, 1, 256);
    console.text("Calculating color mapping table...     ");
    for (int i = 0; i < list.size; ++i) {
        const ColorNode& node = list.nodes[static_cast<std::size_t>(i)];
        table.cell(node.key) = static_cast<ColorCell>(nearest_entry(palette, 0, n, node.red, node.green, node.blue));
        if ((i + 1) % 100 == 0)
            console.print("\b\b\b\b\b%5d", i + 1);
    }
}
