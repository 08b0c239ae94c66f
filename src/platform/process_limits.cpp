/*
 * Sets the calling process's soft address-space limit through getrlimit and setrlimit, or refuses
 * outright in sanitizer builds.
 */
#include "platform/process_limits.h"

#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_SANITIZED 1
#endif

namespace platform {

bool LimitAddressSpace(std::uint64_t bytes) {
#ifdef QM_SANITIZED
  (void)bytes;
  return false;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  // setrlimit rejects a soft limit above the hard one, so a larger request is cut to it.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

}  // namespace platform
