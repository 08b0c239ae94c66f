// The machine description a render driver logs under "SYSTEM" when it starts.
#pragma once

#include <cstdint>
#include <string>

struct CpuFeatures {
  bool mmx = false;
  bool sse = false;
  bool sse2 = false;
  bool amd3dNow = false;
};

bool GetOsName(std::string* out);
std::string GetCpuName();
CpuFeatures DetectCpuFeatures();
// ((bytes >> 20) + 1) with the lowest bit cleared.
int RoundedRamMb(std::uint64_t totalBytes);
// Processor name from vendor and signature when there is no brand string.
std::string CpuNameFromSignature(const std::string& vendor, std::uint32_t signature);
// The common lines of the report; the driver adds its own after them.
void LogSystemInfo(const CpuFeatures& features);
