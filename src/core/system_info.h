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

// Linux: the distribution's PRETTY_NAME from /etc/os-release and the kernel.
bool GetOsName(std::string* out);
std::string GetCpuName();
CpuFeatures DetectCpuFeatures();

// The same answers from any CPUID source (the real instruction by default), so other
// processors can be described: fn fills eax, ebx, ecx, edx and is false without CPUID.
using CpuidFunction = bool (*)(std::uint32_t function, std::uint32_t regs[4]);
std::string GetCpuName(CpuidFunction fn);
CpuFeatures DetectCpuFeatures(CpuidFunction fn);
// ((bytes >> 20) + 1) with the lowest bit cleared.
int RoundedRamMb(std::uint64_t totalBytes);
// Processor name from vendor and signature when there is no brand string.
std::string CpuNameFromSignature(const std::string& vendor, std::uint32_t signature);
// The common lines of the report; the driver adds its own after them.
void LogSystemInfo(const CpuFeatures& features);
