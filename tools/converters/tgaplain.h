// tgaplain: a run-length encoded TARGA file expanded to the same picture
// without compression. Arguments: infile outfile. Returns the exit status.
#pragma once

#include "formats/targa.h"
#include "tools/common/console.h"
#include "tools/converters/tool_files.h"

#include <cstdint>

#include <string>
#include <vector>

int tgaplain_main(const std::vector<std::string>& arguments, Console& console);

// The reading half of the expansion, apart from the files, each giving the
// message of its failure or null: the header of a packed file with its pixel
// size; the ID field and colour map copied (count bytes); the packets of
// every pixel expanded, where packets may run across rows and one that runs
// past the last pixel is cut. A failed write is "Could not write output file.".
const char* tgaplain_read_header(ToolInput& in, TargaHeader& header, int& pixel_bytes);
const char* tgaplain_copy_bytes(ToolInput& in, ToolOutput& out, std::uint64_t count);
const char* tgaplain_expand_packets(ToolInput& in, ToolOutput& out, const TargaHeader& header, int pixel_bytes);
