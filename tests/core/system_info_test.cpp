/*
 * Checks how the memory size, the processor's name and its features are worked out and logged. The
 * detection functions take the CPUID query as a function pointer, so most tests describe a
 * processor in the shared gCpu and pass FakeCpuid, which answers from it. Each of these tests
 * resets gCpu first, since it keeps what the test before left there. The last two tests run on the
 * real machine and so compare only what holds on any supported one.
 */
#include "core/system_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core_test_support.h"

namespace {

TEST(SystemInfo, RamRounding) {
  constexpr std::uint64_t kMiB = 1u << 20;
  struct Case {
    std::uint64_t bytes;
    int shown;
  };
  // An odd MiB count goes up to the next even one: 1023 gives 1024 and 511 MiB plus 5 bytes gives
  // 512, while 1022 stays. The last case is 2^42 MiB, too much for an int, and is held at
  // 0x7FFFFFFE, the largest even int.
  const Case cases[] = {
      {1022 * kMiB, 1022}, {1023 * kMiB, 1024},           {4095 * kMiB + kMiB / 2, 4096},
      {4096 * kMiB, 4096}, {4096 * kMiB - 1, 4096},       {0, 0},
      {511 * kMiB + 5, 512}, {(std::uint64_t(1) << 62), 0x7FFFFFFE},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundedRamMb(c.bytes), c.shown) << c.bytes;
}

// A processor described by its CPUID answers; functions it lacks answer zeros.
struct FakeCpu {
  bool hasCpuid = true;
  std::uint32_t maxBasic = 1;
  // At 0, FakeCpuid leaves every register zero for the extended functions, as on a processor
  // without them.
  std::uint32_t maxExtended = 0;
  std::string vendor = "GenuineIntel";
  std::uint32_t signature = 0;
  std::uint32_t extendedSignature = 0;
  std::uint32_t edx1 = 0;
  std::uint32_t edxExt1 = 0;
  std::string brand;  // 48 bytes when maxExtended >= 0x80000004
};
// A plain function pointer carries no state of its own, so FakeCpuid has to find its answers in a
// global.
FakeCpu gCpu;

// The registers are in the order EAX, EBX, ECX, EDX. They are cleared first, so a function that no
// branch handles answers zeros.
bool FakeCpuid(std::uint32_t function, std::uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  if (!gCpu.hasCpuid) return false;
  if (function == 0) {
    regs[0] = gCpu.maxBasic;
    // CPUID spreads the vendor over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel". Twelve
    // bytes are copied, so the vendor must have at least twelve characters.
    std::memcpy(&regs[1], gCpu.vendor.data(), 4);
    std::memcpy(&regs[3], gCpu.vendor.data() + 4, 4);
    std::memcpy(&regs[2], gCpu.vendor.data() + 8, 4);
  } else if (function == 1) {
    regs[0] = gCpu.signature;
    regs[3] = gCpu.edx1;
  } else if (function == 0x80000000u) {
    regs[0] = gCpu.maxExtended;
  } else if (function <= gCpu.maxExtended && function == 0x80000001u) {
    regs[0] = gCpu.extendedSignature;
    regs[3] = gCpu.edxExt1;
  } else if (function <= gCpu.maxExtended && function >= 0x80000002u && function <= 0x80000004u) {
    std::string brand = gCpu.brand;
    // Padding to 48 bytes keeps the copy in range for a short brand. Each of the three functions
    // returns 16 bytes: 0x80000003 gives bytes 16 to 31.
    brand.resize(48, '\0');
    std::memcpy(regs, brand.data() + (function - 0x80000002u) * 16, 16);
  }
  return true;
}

// Signature(6, 3) is 0x630. Nothing is masked, so a model above 15 would spill into the family
// bits.
std::uint32_t Signature(unsigned family, unsigned model) { return (family << 8) | (model << 4); }

TEST(SystemInfo, BrandStringLosesLeadingSpaces) {
  gCpu = {};
  gCpu.maxExtended = 0x80000004u;
  gCpu.brand = "       Intel(R) Xeon(R) CPU @ 2.20GHz";
  EXPECT_EQ(GetCpuName(&FakeCpuid), "Intel(R) Xeon(R) CPU @ 2.20GHz");
}

TEST(SystemInfo, NamesFromVendorAndSignature) {
  struct Case {
    const char* vendor;
    unsigned family, model;
    const char* name;
  };
  // A family and model without a name of their own give the vendor string back, as Intel 6/9 and
  // AMD 5/10 do, and so does a vendor without a table.
  const Case cases[] = {
      {"GenuineIntel", 4, 9, "Intel 486"},           {"GenuineIntel", 5, 4, "Intel Pentium MMX"},
      {"GenuineIntel", 5, 2, "Intel Pentium"},       {"GenuineIntel", 6, 1, "Intel Pentium Pro"},
      {"GenuineIntel", 6, 5, "Intel Pentium II"},    {"GenuineIntel", 6, 6, "Intel Celeron"},
      {"GenuineIntel", 6, 8, "Intel Pentium III"},   {"GenuineIntel", 6, 10, "Intel Pentium III Xeon"},
      {"GenuineIntel", 6, 9, "GenuineIntel"},        {"GenuineIntel", 15, 2, "Intel Pentium 4"},
      {"AuthenticAMD", 4, 0, "AMD 486"},             {"AuthenticAMD", 5, 3, "AMD K5"},
      {"AuthenticAMD", 5, 7, "AMD K6"},              {"AMD ISBETTER", 5, 8, "AMD K6 2"},
      {"AuthenticAMD", 5, 13, "AMD K6 III"},         {"AuthenticAMD", 5, 10, "AuthenticAMD"},
      {"AuthenticAMD", 6, 3, "AMD Duron"},           {"AuthenticAMD", 6, 4, "AMD Athlon"},
      {"CyrixInstead", 5, 4, "CyrixInstead"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CpuNameFromSignature(c.vendor, Signature(c.family, c.model)), c.name)
        << c.vendor << " " << c.family << "/" << c.model;
  }
}

TEST(SystemInfo, SignatureComesFromTheExtendedFunctionWhenItAnswers) {
  gCpu = {};
  gCpu.vendor = "AuthenticAMD";
  gCpu.signature = Signature(5, 0);
  EXPECT_EQ(GetCpuName(&FakeCpuid), "AMD K5");  // no extended functions at all
  gCpu.maxExtended = 0x80000001u;
  gCpu.extendedSignature = Signature(6, 3);
  EXPECT_EQ(GetCpuName(&FakeCpuid), "AMD Duron");
  gCpu.extendedSignature = 0;  // answers zero: back to function 1
  EXPECT_EQ(GetCpuName(&FakeCpuid), "AMD K5");
}

TEST(SystemInfo, Features) {
  gCpu = {};
  // SSE must be reported although its bit 25 is clear, because SSE2 implies it.
  gCpu.edx1 = (1u << 23) | (1u << 26);  // MMX and SSE2, SSE bit clear
  CpuFeatures f = DetectCpuFeatures(&FakeCpuid);
  EXPECT_TRUE(f.mmx);
  EXPECT_TRUE(f.sse);
  EXPECT_TRUE(f.sse2);
  EXPECT_FALSE(f.amd3dNow);  // no extended functions

  gCpu.maxExtended = 0x80000001u;
  gCpu.edxExt1 = 1u << 31;
  gCpu.edx1 = 1u << 25;
  f = DetectCpuFeatures(&FakeCpuid);
  EXPECT_FALSE(f.mmx);
  EXPECT_TRUE(f.sse);
  EXPECT_FALSE(f.sse2);
  EXPECT_TRUE(f.amd3dNow);

  // Bit 31 is still set in edxExt1 from the step above, so only the lower maxExtended can turn
  // 3DNow! off.
  gCpu.maxExtended = 0x80000000u;  // only the query itself: no 3DNow! bit to read
  EXPECT_FALSE(DetectCpuFeatures(&FakeCpuid).amd3dNow);

  gCpu.hasCpuid = false;
  f = DetectCpuFeatures(&FakeCpuid);
  EXPECT_FALSE(f.mmx || f.sse || f.sse2 || f.amd3dNow);
  EXPECT_EQ(GetCpuName(&FakeCpuid), "");
}

TEST(SystemInfo, ThisMachine) {
  std::string os;
  ASSERT_TRUE(GetOsName(&os));
  EXPECT_NE(os.find("Linux"), std::string::npos) << os;
  EXPECT_FALSE(GetCpuName().empty());
  EXPECT_NE(GetCpuName()[0], ' ');
#if defined(__x86_64__)
  CpuFeatures f = DetectCpuFeatures();
  EXPECT_TRUE(f.mmx && f.sse && f.sse2);  // every x86-64 processor has them
#endif
}

TEST(SystemInfo, ReportLines) {
  ScratchDir dir;
  CreateLog(true, true);
  CpuFeatures f;
  f.mmx = true;
  // SSE2 without SSE is a mix that detection does not give; the report prints the flags as they
  // are and infers nothing.
  f.sse2 = true;
  LogSystemInfo(f);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 7u);
  std::string os;
  GetOsName(&os);
  EXPECT_EQ(lines[0], "[SYSTEM]: Operating System Info: " + os);
  // The amount depends on the machine, so only the text before and after it is compared.
  EXPECT_EQ(lines[1].rfind("[SYSTEM]:   RAM:    ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " MB");
  EXPECT_EQ(lines[2], "[SYSTEM]: CPU Info: " + GetCpuName());
  EXPECT_EQ(lines[3], "[SYSTEM]:   MMX:    Available");
  EXPECT_EQ(lines[4], "[SYSTEM]:   SSE:    Not available");
  EXPECT_EQ(lines[5], "[SYSTEM]:   SSE2:   Available");
  EXPECT_EQ(lines[6], "[SYSTEM]:   3DNow!: Not available");
}

}  // namespace
