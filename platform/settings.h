// Settings of the simulated PC, read from the project's own environment
// variables (NUVEK_*). Every setting has a default, so nothing needs to be set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The text of a setting, or nothing when it is not set (or set to "").
std::optional<std::string> setting_text(const char* name);

// A byte count: a decimal number with an optional K, M or G suffix (powers of
// 1024). A missing or unreadable value gives the default.
std::int64_t setting_bytes(const char* name, std::int64_t default_value);

// A plain decimal number; a missing or unreadable value gives the default.
std::int64_t setting_number(const char* name, std::int64_t default_value);
