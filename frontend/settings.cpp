#include "frontend/settings.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include "platform/files.h"
#include "platform/profile.h"

namespace dorvale {

namespace {

QString& FolderOverride() {
  static QString folder;
  return folder;
}

// A settings file that is not valid UTF-8 is taken as Windows-1252, the
// single-byte code page such a file is written in, so a user name with "ñ"
// reaches the service as the user wrote it.
bool IsUtf8File(const std::string& path) {
  try {
    if (!platform::RegularFileSize(path)) return true;
    const std::string bytes = platform::ReadAllText(path);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
  } catch (...) {
    return true;
  }
}

QString FromSettingsFile(const std::string& value, const std::string& path) {
  if (IsUtf8File(path)) return QString::fromStdString(value);
  QStringDecoder windows1252("windows-1252");
  if (!windows1252.isValid()) return QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
  return windows1252(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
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
    const std::string path = strFichero.toStdString();
    return FromSettingsFile(
        platform::GetProfileString(path, strSeccion.toStdString(), strClave.toStdString(), {}, 255), path);
  } catch (...) {
    return {};
  }
}

void KeepSettingsToOwner() {
  const QString file = SettingsFile();
  // The file holds the service password: found open to others, it is
  // closed to its owner, and the user is told, as the modules log theirs.
  switch (platform::MakeOwnerOnly(file.toStdString())) {
    case platform::OwnerOnly::Tightened:
      qInfo("Dorvale: permisos abiertos a otros usuarios, restringidos al propietario: %s", qUtf8Printable(file));
      break;
    case platform::OwnerOnly::TightenedInPlace:
      qInfo("Dorvale: %s%s", platform::kTightenedInPlaceText, qUtf8Printable(file));
      break;
    case platform::OwnerOnly::Already:
    case platform::OwnerOnly::Refused: break;
  }
}

QString ReadSetting(const QString& key) { return LeerIni(SettingsFile(), QStringLiteral("Datos"), key); }

}  // namespace dorvale
