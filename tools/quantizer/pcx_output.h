// The PCX file of nuvekq: 8 bits in one plane with the 256-colour trailer
// for more than 16 colours, else four bit planes with the palette in the
// header. The file is written beside its final name and put in place only
// when complete, so a failed run leaves no file that looks like a result.
#pragma once

#include "tools/quantizer/file_outputs.h"

#include <memory>
#include <vector>

class PcxOutput final : public FileSink {
public:
    // handle: a file made by dos_create_replacing; the sink owns it.
    explicit PcxOutput(int handle) : handle_(handle) {}
    ~PcxOutput() override;

    int begin(const OutputPicture& picture) override;
    int put_row(int row, const std::uint8_t* indices, int count) override;
    int complete() override;
    int commit() override;
    void abandon() override;

private:
    // Encoded lines are gathered and written in blocks of about this size,
    // not one write a line.
    static constexpr std::size_t block_bytes = 64 * 1024;
    [[nodiscard]] int put_line(const std::uint8_t* line, std::size_t length);
    [[nodiscard]] int flush();

    int handle_;
    bool planar_ = false;
    std::size_t line_bytes_ = 0;
    const QuantizerPalette* palette_ = nullptr;
    int colours_ = 0;
    std::vector<std::uint8_t> plane_;
    std::vector<std::uint8_t> pending_;
};
