// The front end's own settings: section Datos of Dorvale.ini beside the
// program, read afresh at every use and never written.
#pragma once

#include <QString>

namespace dorvale {

// The program's folder, without a trailing "/".
QString ProgramFolder();
// Tests that are not the program point it at an app folder of their own.
void OverrideProgramFolder(const QString& folder);

// The settings file's full path, built anew at each call.
QString SettingsFile();

// Closes the settings file to others (it holds the service password) when
// it is found open, saying so on standard error. Done once at start-up.
void KeepSettingsToOwner();

// A key of section Datos: section and key names match without regard to
// case, the value comes trimmed, without one pair of surrounding quotes and
// cut at 254 characters; a missing file, section or key reads as "". A file
// that is not valid UTF-8 is read as Windows-1252.
QString ReadSetting(const QString& key);

// The same for any file and section.
QString LeerIni(const QString& strFichero, const QString& strSeccion, const QString& strClave);

}  // namespace dorvale
