#include "frontend/startup.h"

#include <QDir>
#include <QStandardPaths>

#include <optional>
#include <utility>

#include "frontend/message_service.h"
#include "frontend/settings.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/files.h"

namespace dorvale {

QString InstanceLock::Path() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists())
    folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder + QStringLiteral("/dorvale.lock");
}

// Whatever handle the platform gives for a lock it holds.
struct InstanceLock::Held {
  decltype(platform::TryLockFile({})) descriptor;
};

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

bool InstanceLock::Acquire() {
  if (held_) return true;
  try {
    auto descriptor = platform::TryLockFile(Path().toStdString());
    if (!descriptor) return false;
    held_ = std::make_unique<Held>(Held{std::move(descriptor)});
    return true;
  } catch (const platform::Error&) {
    return true;  // no place for a lock must not stop the program
  }
}

bool PassStartUpChecks(InstanceLock& lock) {
  if (!lock.Acquire()) {
    msg::Critical(QStringLiteral("Ya se está ejecutando la aplicación"));
    return false;
  }
  // Dorvale.ini holds the service password, and the modules beside it decide
  // what runs: a folder others can write would make both theirs.
  const QString folder = ProgramFolder();
  try {
    if (const std::optional<unsigned> closed = platform::RequireFolderClosedToOthers(folder.toStdString()))
      qInfo("Dorvale: %s", platform::FolderClosedText(folder.toStdString(), *closed).c_str());
  } catch (const platform::Error& e) {
    msg::Critical(QStringLiteral("No se puede usar la aplicación: ") + QString::fromStdString(e.Description) +
                  QStringLiteral(". Instálela en una carpeta que solo pueda modificar su usuario."));
    return false;
  }
  const QString settings = SettingsFile();
  if (!platform::FileExists(settings.toStdString())) {
    msg::Critical(QStringLiteral("No se encuentra el archivo de configuración ") + settings);
    return false;
  }
  KeepSettingsToOwner();
  return true;
}

}  // namespace dorvale
