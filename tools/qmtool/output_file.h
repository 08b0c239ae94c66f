// Every file qmtool writes goes through here, so a full disk or a read-only folder
// fails the command with the system's reason instead of leaving a short file behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// False after printing "<who>: cannot write <path> (<reason>)" to stderr.
bool WriteOutputFile(const char* who, const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteOutputFile(const char* who, const std::string& path, std::string_view text);
