#include "frontend/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "frontend/message_service.h"
#include "frontend/settings.h"

namespace dorvale {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

QString InstanceLock::Path() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists())
    folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder + QStringLiteral("/dorvale.lock");
}

bool InstanceLock::Acquire() {
  if (fd_ >= 0) return true;
  QByteArray path = Path().toLocal8Bit();
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no place for a lock must not stop the program
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool PassStartUpChecks(InstanceLock& lock) {
  if (!lock.Acquire()) {
    msg::Critical(QStringLiteral("Ya se está ejecutando la aplicación"));
    return false;
  }
  const QString settings = SettingsFile();
  struct stat st {};
  QByteArray path = settings.toLocal8Bit();
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    msg::Critical(QStringLiteral("No se encuentra el archivo de configuración ") + settings);
    return false;
  }
  return true;
}

}  // namespace dorvale
