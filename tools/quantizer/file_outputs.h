// The files of nuvekq: the PCX file (/Z), the palette PNG (/N), or both
// from one rendering. Each is written beside its final name and put in
// place only when complete; with two files, both are completed before
// either is put in place, so a failed run leaves neither.
#pragma once

#include "tools/quantizer/row_sink.h"

#include <memory>
#include <vector>

// One output file: complete() writes what follows the rows and keeps the
// file open, commit() puts it in place.
class FileSink : public RowSink {
public:
    ScreenGeometry limits() const override { return {65535, 65535}; }
    int finish() override;
    [[nodiscard]] virtual int complete() = 0;
    [[nodiscard]] virtual int commit() = 0;
};

// The palette PNG: the bit depth the indices need (1, 2, 4 or 8), a PLTE of
// the entries the rendering can write, each 6-bit value multiplied by 4.
std::unique_ptr<FileSink> make_png_output(int handle);

// Several files fed with the same rows.
class FileOutputs final : public RowSink {
public:
    explicit FileOutputs(std::vector<std::unique_ptr<FileSink>> files) : files_(std::move(files)) {}
    ScreenGeometry limits() const override { return {65535, 65535}; }
    int begin(const OutputPicture& picture) override;
    int put_row(int row, const std::uint8_t* indices, int count) override;
    int finish() override;
    void abandon() override;

private:
    std::vector<std::unique_ptr<FileSink>> files_;
};
