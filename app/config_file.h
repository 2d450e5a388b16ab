// The layout of NUVEK.CFG: 322 bytes, little-endian, written by nvsetup and
// read (and rewritten by Update Default Options) by nuvek.
#pragma once

#include "engine/color_types.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

constexpr int config_file_bytes = 322;
constexpr std::string_view config_signature = "NUVEK(tm) Configuration File";
constexpr std::string_view config_file_name = "NUVEK.CFG";

// NUVEK.CFG in a directory (NUVEKCFG's value): joined with "/" unless the
// directory already ends in "/" or "\"; with no directory, the current one.
inline std::string config_file_in(const std::optional<std::string>& directory)
{
    std::string path = directory.value_or("");
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + std::string(config_file_name);
}

constexpr int config_signature_offset = 0;
constexpr int config_signature_bytes = 30;
constexpr int config_load_directory_offset = 30;
constexpr int config_save_directory_offset = 130;
constexpr int config_directory_bytes = 100;
constexpr int config_swap_drive_offset = 230;
constexpr int config_allow_disk_image_offset = 232;
constexpr int config_options_normal_offset = 234;
constexpr int config_options_16_offset = 260;
constexpr int config_options_2_offset = 286;
constexpr int config_mode_2_offset = 312;
constexpr int config_mode_16_offset = 314;
constexpr int config_mode_normal_offset = 316;
constexpr int config_use_ems_offset = 318;
constexpr int config_frame_buffer_offset = 320;
// The padding byte after the swap drive holds the Fine Colours switch of
// each profile: bit 0 the normal one, bit 1 the 16-colour, bit 2 the
// 2-colour profile. Its other bits stay as they are.
constexpr int config_fine_colors_offset = 231;

// The three display profiles: the normal one, /1 (16 colours), /2 (2 colours).
enum class DisplayProfile { normal, colors_16, colors_2 };

constexpr int config_options_offset(DisplayProfile profile)
{
    return profile == DisplayProfile::colors_16  ? config_options_16_offset
           : profile == DisplayProfile::colors_2 ? config_options_2_offset
                                                 : config_options_normal_offset;
}
constexpr std::uint8_t config_fine_colors_bit(DisplayProfile profile)
{
    return profile == DisplayProfile::colors_16 ? 2 : profile == DisplayProfile::colors_2 ? 4 : 1;
}
constexpr int config_mode_offset(DisplayProfile profile)
{
    return profile == DisplayProfile::colors_16  ? config_mode_16_offset
           : profile == DisplayProfile::colors_2 ? config_mode_2_offset
                                                 : config_mode_normal_offset;
}

// The record as it stands in the file; fields are read and written through
// the accessors so that the bytes themselves stay exactly as read.
struct ConfigRecord {
    std::array<std::uint8_t, config_file_bytes> bytes{};

    std::int16_t word(int offset) const
    {
        return static_cast<std::int16_t>(bytes[static_cast<std::size_t>(offset)] |
                                         bytes[static_cast<std::size_t>(offset) + 1] << 8);
    }
    void set_word(int offset, std::int16_t value)
    {
        const auto bits = static_cast<std::uint16_t>(value);
        bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(bits & 0xFF);
        bytes[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    OptionSet options(DisplayProfile profile) const
    {
        return read_option_set(bytes.data() + config_options_offset(profile));
    }
    void set_options(DisplayProfile profile, const OptionSet& options)
    {
        write_option_set(options, bytes.data() + config_options_offset(profile));
    }
    bool fine_colors(DisplayProfile profile) const
    {
        return (bytes[config_fine_colors_offset] & config_fine_colors_bit(profile)) != 0;
    }
    void set_fine_colors(DisplayProfile profile, bool on)
    {
        std::uint8_t& byte = bytes[config_fine_colors_offset];
        byte = static_cast<std::uint8_t>(on ? byte | config_fine_colors_bit(profile)
                                            : byte & ~config_fine_colors_bit(profile));
    }
    std::int16_t mode(DisplayProfile profile) const { return word(config_mode_offset(profile)); }
    char swap_drive() const { return static_cast<char>(bytes[config_swap_drive_offset]); }
    std::int16_t allow_disk_image() const { return word(config_allow_disk_image_offset); }
    std::int16_t use_ems() const { return word(config_use_ems_offset); }
    std::int16_t frame_buffer() const { return word(config_frame_buffer_offset); }
    // A directory field up to its NUL, or its whole 100 bytes when it has none.
    std::string_view directory(int offset) const
    {
        const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
        const void* nul = std::memchr(text, 0, config_directory_bytes);
        return {text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                          : static_cast<std::size_t>(config_directory_bytes)};
    }
    bool signature_ok() const
    {
        const char* text = reinterpret_cast<const char*>(bytes.data());
        return std::memcmp(text, config_signature.data(), config_signature.size()) == 0 &&
               text[config_signature.size()] == 0;
    }
};
