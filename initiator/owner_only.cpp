#include "initiator/owner_only.h"

#include <sys/stat.h>

namespace initiator {

void KeepOwnerOnly(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  constexpr mode_t kOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  if ((info.st_mode & kOthers) != 0) ::chmod(path.c_str(), info.st_mode & 07777 & ~kOthers);
}

}  // namespace initiator
