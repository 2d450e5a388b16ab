// Settings of the simulated PC, read from the project's own environment
// variables (NUVEK_*). Every setting has a default, so nothing needs to be set;
// a setting that is set but can't be read is never taken for its default:
// the program says so in one line on standard error and ends with status 1.
// The modules read their settings once before main, so that happens before
// the program does any work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The text of a setting, or nothing when it is not set (or set to "").
std::optional<std::string> setting_text(const char* name);

// A byte count: a decimal number, then K, M or G (powers of 1024) in either
// case, with or without a B ("640K", "640kb", "256MB", "1g", "1000B"). A
// missing value gives the default.
std::int64_t setting_bytes(const char* name, std::int64_t default_value);

// A whole number 0 or more; a missing value gives the default.
std::int64_t setting_number(const char* name, std::int64_t default_value);

// A whole number 1 or more (a count of things, such as workers); a missing
// value gives the default.
std::int64_t setting_count(const char* name, std::int64_t default_value);

// Stops the program for a setting that is set but can't be read: one line
// on standard error, "NAME=VALUE cannot be read: " and what to give, then
// status 1. Each setting of its own form (a segment, a board, the drives)
// is refused this way.
[[noreturn]] void setting_refused(const char* name, const std::string& text, const char* expected);
