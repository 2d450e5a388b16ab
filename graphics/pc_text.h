// Host texts (UTF-8, as names are spelled on disk) in the fonts' character
// codes, for drawing.
#pragma once

#include <string>
#include <string_view>

// Each character the fonts hold becomes its PC code (code page 437 with the
// fonts' own marks: é is 82h, © FAh, ™ the two cells FCh FDh); any other
// character, a control character and every byte that is no part of a
// well-formed UTF-8 character becomes "?". ASCII stays as it is.
std::string gfx_text_from_utf8(std::string_view text);
