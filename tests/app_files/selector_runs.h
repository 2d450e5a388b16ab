// Scripted nuvek runs that choose their files through the file selector by
// keys, with the options a run needs, and what the trace of a run tells.
#pragma once

#include "tests/app/nuvek_runs.h"

#include <string>

// Keys of the file selector. A load selector starts on the file list, a
// save selector on its Save button; the type list is one field before the
// button and one after the list, the name field the one before the list.
// The type list starts on the type chosen last: type_steps moves down from
// there, and from_top first goes up to the list's first type.
inline std::string choose(const std::string& command_key, bool load, int type_steps, const std::string& name,
                          bool from_top = false)
{
    std::string keys = "key " + command_key + "\n";
    keys += load ? "key Tab\n" : "key Shift-Tab\n";
    if (from_top)
        for (int i = 0; i < 16; ++i)
            keys += "key Up\n";
    for (int i = 0; i < type_steps; ++i)
        keys += "key Down\n";
    keys += "key Shift-Tab\nkey Shift-Tab\n";
    keys += "type " + name + "\nkey Enter\n";
    return keys;
}

// The configuration with the options a run needs.
inline void configure(const testkit::TempDir& dir, int save_type, int rotate_type, int mode = 8)
{
    ConfigRecord record = standard_config(mode);
    OptionSet options = record.options(DisplayProfile::normal);
    options.save_type = static_cast<std::int16_t>(save_type);
    options.rotate_type = static_cast<std::int16_t>(rotate_type);
    record.set_options(DisplayProfile::normal, options);
    write_config_file(dir, record);
}

inline bool has_error(const NuvekRun& run)
{
    for (const std::string& line : run.trace)
        if (line.rfind("error window: ", 0) == 0)
            return true;
    return false;
}

inline std::string trace_text(const NuvekRun& run)
{
    std::string text;
    for (const std::string& line : run.trace)
        text += line + "\n";
    return text + run.result.errors;
}
