#include "frontend/settings.h"

#include <QCoreApplication>

#include "platform/profile.h"

namespace dorvale {

namespace {

QString& FolderOverride() {
  static QString folder;
  return folder;
}

}  // namespace

QString ProgramFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return QCoreApplication::applicationDirPath();
}

void OverrideProgramFolder(const QString& folder) { FolderOverride() = folder; }

QString SettingsFile() {
  // The name is fixed, whatever the executable is called: Linux tells
  // Dorvale.ini from dorvale.ini.
  return ProgramFolder() + QStringLiteral("/Dorvale.ini");
}

QString LeerIni(const QString& strFichero, const QString& strSeccion, const QString& strClave) {
  try {
    return QString::fromStdString(platform::GetProfileString(strFichero.toStdString(), strSeccion.toStdString(),
                                                             strClave.toStdString(), {}, 255));
  } catch (...) {
    return {};
  }
}

QString ReadSetting(const QString& key) { return LeerIni(SettingsFile(), QStringLiteral("Datos"), key); }

}  // namespace dorvale
