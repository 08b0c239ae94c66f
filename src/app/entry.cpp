#include "app/entry.h"

#include "core/log.h"

int RunRuntime(int, char**) {
  CreateLog(true, true);
  ReleaseLog();
  return 0;
}
