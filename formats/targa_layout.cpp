// The TARGA header read and written field by field.
#include "formats/targa.h"

// Moves the 18 header bytes between a byte stream and TargaHeader, one call per field in file
// order. The two functions are mirror images, so a field moved or widened in one must change in
// the other. The reader's error state is tested once, at the end; after false the fields are not
// to be used.
bool read_targa_header_fields(ByteReader& reader, TargaHeader& header)
{
    header.id_length = reader.u8();
    header.color_map_type = reader.u8();
    header.image_type = reader.u8();
    header.color_map_first = reader.u16();
    header.color_map_length = reader.u16();
    header.color_map_entry_bits = reader.u8();
    header.x_origin = reader.u16();
    header.y_origin = reader.u16();
    header.width = reader.u16();
    header.height = reader.u16();
    header.pixel_depth = reader.u8();
    header.descriptor = reader.u8();
    return !reader.failed();
}

void write_targa_header_fields(ByteWriter& writer, const TargaHeader& header)
{
    writer.u8(header.id_length);
    writer.u8(header.color_map_type);
    writer.u8(header.image_type);
    writer.u16(header.color_map_first);
    writer.u16(header.color_map_length);
    writer.u8(header.color_map_entry_bits);
    writer.u16(header.x_origin);
    writer.u16(header.y_origin);
    writer.u16(header.width);
    writer.u16(header.height);
    writer.u8(header.pixel_depth);
    writer.u8(header.descriptor);
}
