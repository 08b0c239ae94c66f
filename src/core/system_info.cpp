/*
 * Describes the machine for the log: operating system, memory, processor name and the instruction
 * sets it reports. Processor facts come through a CpuidFunction, with platform::Cpuid behind the
 * overloads without a parameter. GetCpuName prefers the brand string and otherwise hands vendor
 * and signature to CpuNameFromSignature. LogSystemInfo gathers name, memory and system itself but
 * takes the features from its caller, so detection has to run first.
 */
#include "core/system_info.h"

#include <cstring>

#include "core/log.h"
#include "platform/system.h"

namespace {

constexpr std::uint32_t kExtendedBase = 0x80000000u;
constexpr std::uint32_t kExtendedSignature = 0x80000001u;
constexpr std::uint32_t kBrandFirst = 0x80000002u;
constexpr std::uint32_t kBrandLast = 0x80000004u;

constexpr std::uint32_t kEdxMmx = 1u << 23;
constexpr std::uint32_t kEdxSse = 1u << 25;
constexpr std::uint32_t kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEdx3dNow = 1u << 31;

// Indexes into regs, in the order a CpuidFunction fills them.
enum { kEax, kEbx, kEcx, kEdx };

// The base function answers with the highest extended function in eax. Callers compare that with
// the function they need before asking for it; 0 without CPUID fails each such comparison.
std::uint32_t HighestExtended(CpuidFunction fn) {
  std::uint32_t regs[4] = {};
  if (!fn(kExtendedBase, regs)) return 0;
  return regs[kEax];
}

const char* Availability(bool present) { return present ? "Available" : "Not available"; }

}  // namespace

bool GetOsName(std::string* out) {
  platform::OsVersion version;
  // On failure out is left as it was.
  if (!platform::QueryOsVersion(&version)) return false;
  if (version.prettyName.empty()) {
    *out = version.kernel;
  } else {
    *out = version.prettyName + ", " + version.kernel;
  }
  return true;
}

CpuFeatures DetectCpuFeatures(CpuidFunction fn) {
  CpuFeatures features;
  std::uint32_t regs[4] = {};
  if (!fn(1, regs)) return features;
  features.mmx = (regs[kEdx] & kEdxMmx) != 0;
  features.sse = (regs[kEdx] & (kEdxSse | kEdxSse2)) != 0;  // SSE2 implies SSE
  features.sse2 = (regs[kEdx] & kEdxSse2) != 0;
  // Above the base means that 0x80000001, which holds the 3DNow! bit, can be asked for.
  if (HighestExtended(fn) > kExtendedBase) {
    std::uint32_t ext[4] = {};
    fn(kExtendedSignature, ext);
    features.amd3dNow = (ext[kEdx] & kEdx3dNow) != 0;
  }
  return features;
}

CpuFeatures DetectCpuFeatures() { return DetectCpuFeatures(&platform::Cpuid); }

// Family is bits 8 to 11 and model bits 4 to 7: 0x673 gives family 6, model 7, "Intel Pentium
// III". A pair not listed falls through to the plain vendor text.
std::string CpuNameFromSignature(const std::string& vendor, std::uint32_t signature) {
  unsigned family = (signature >> 8) & 0xF;
  unsigned model = (signature >> 4) & 0xF;
  if (vendor == "GenuineIntel") {
    switch (family) {
      case 4:
        return "Intel 486";
      case 5:
        return (model == 4 || model == 8) ? "Intel Pentium MMX" : "Intel Pentium";
      case 6:
        switch (model) {
          case 0:
          case 1:
            return "Intel Pentium Pro";
          case 3:
          case 5:
            return "Intel Pentium II";
          case 6:
            return "Intel Celeron";
          case 7:
          case 8:
            return "Intel Pentium III";
          case 10:
            return "Intel Pentium III Xeon";
        }
        break;
      case 15:
        return "Intel Pentium 4";
    }
  } else if (vendor == "AuthenticAMD" || vendor == "AMD ISBETTER") {
    switch (family) {
      case 4:
        return "AMD 486";
      case 5:
        if (model <= 3) return "AMD K5";
        if (model <= 7) return "AMD K6";
        if (model == 8) return "AMD K6 2";
        if (model == 9 || model == 13) return "AMD K6 III";
        break;
      case 6:
        return model == 3 ? "AMD Duron" : "AMD Athlon";
    }
  }
  return vendor;
}

std::string GetCpuName(CpuidFunction fn) {
  std::uint32_t regs[4] = {};
  if (!fn(0, regs)) return {};
  std::uint32_t highest = HighestExtended(fn);
  if (highest >= kBrandLast) {
    // Three functions of 16 bytes each fill 48; the 49th stays zero and ends the text even when
    // the brand uses them all.
    char brand[49] = {};
    for (std::uint32_t f = kBrandFirst; f <= kBrandLast; ++f) {
      std::uint32_t part[4] = {};
      fn(f, part);
      std::memcpy(brand + (f - kBrandFirst) * 16, part, 16);
    }
    std::string name(brand);  // stops at the first NUL of the 48 bytes
    // Leading blanks pad some brand strings. For a name of blanks alone the search gives npos, and
    // erase then empties it.
    name.erase(0, name.find_first_not_of(' '));
    return name;
  }
  // Function 0 spells the vendor's twelve letters in the order ebx, edx, ecx, not in register
  // order. regs still holds that answer, since HighestExtended works on its own array.
  char vendor[13] = {};
  std::memcpy(vendor, &regs[kEbx], 4);
  std::memcpy(vendor + 4, &regs[kEdx], 4);
  std::memcpy(vendor + 8, &regs[kEcx], 4);
  std::uint32_t signature = 0;
  if (highest >= kExtendedSignature) {
    std::uint32_t ext[4] = {};
    fn(kExtendedSignature, ext);
    signature = ext[kEax];
  }
  // Zero means that the extended function was out of range or gave no signature; function 1 then
  // supplies it.
  if (signature == 0) {
    std::uint32_t basic[4] = {};
    fn(1, basic);
    signature = basic[kEax];
  }
  return CpuNameFromSignature(vendor, signature);
}

std::string GetCpuName() { return GetCpuName(&platform::Cpuid); }

int RoundedRamMb(std::uint64_t totalBytes) {
  // Rounds an odd count up to the next even one: 2047 becomes 2048, while 2048 stays. The cap
  // below is the largest even int.
  std::uint64_t mb = ((totalBytes >> 20) + 1) & ~std::uint64_t(1);
  return mb > 0x7FFFFFFE ? 0x7FFFFFFE : static_cast<int>(mb);
}

void LogSystemInfo(const CpuFeatures& features) {
  std::string os;
  // The result can be ignored: on failure os stays empty and the line is still written.
  GetOsName(&os);
  WriteLogTextA("SYSTEM", "Operating System Info: " + os);
  WriteLogTextA("SYSTEM", "  RAM:    " + std::to_string(RoundedRamMb(platform::TotalPhysicalMemory())) + " MB");
  WriteLogTextA("SYSTEM", "CPU Info: " + GetCpuName());
  WriteLogTextA("SYSTEM", std::string("  MMX:    ") + Availability(features.mmx));
  WriteLogTextA("SYSTEM", std::string("  SSE:    ") + Availability(features.sse));
  WriteLogTextA("SYSTEM", std::string("  SSE2:   ") + Availability(features.sse2));
  WriteLogTextA("SYSTEM", std::string("  3DNow!: ") + Availability(features.amd3dNow));
}
