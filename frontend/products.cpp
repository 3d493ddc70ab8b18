/*
 * Translates between sample product names and codes through two separate tables: a name is
 * searched row by row, a code is judged by its last digit alone. A round trip need not end where
 * it began: Nolotil gives 999011, whose final 1 gives Diazepan.
 */
#include "frontend/products.h"

#include <array>
#include <utility>

#include "platform/error.h"

namespace dorvale {
namespace {

constexpr const char* kDefaultCode = "650671";

// "Aspirina" has no row here: it takes the default code, like any unknown name.
constexpr std::array<std::pair<const char*, const char*>, 12> kCodeOfName{{
    {"Diazepan", "650671"},
    {"Clamoxil", "493270"},
    {"Triptizol", "987800"},
    {"Nolotil", "999011"},
    {"Transilium", "998526"},
    {"Amoxicilina", "913517"},
    {"Cefonidid", "908558"},
    {"Serc", "493148"},
    {"Kurgan", "685081"},
    {"Alergil", "669028"},
    {"NoVale", "919191"},
    {"No existente", "123456"},
}};

// Indexed by the last digit of a code.
constexpr std::array<const char*, 10> kNameOfDigit{
    "Clamoxil", "Diazepan", "Triptizol", "Nolotil", "Transilium",
    "Amoxicilina", "Aspirina", "Cefonidid", "Serc", "Kurgan",
};

}  // namespace

const QStringList& ProductNames() {
  // Built at the first call and kept until the program ends, so the returned reference stays good.
  static const QStringList names{
      QStringLiteral("Diazepan"), QStringLiteral("Clamoxil"),  QStringLiteral("Triptizol"),
      QStringLiteral("Nolotil"),  QStringLiteral("Transilium"), QStringLiteral("Amoxicilina"),
      QStringLiteral("Aspirina"), QStringLiteral("Cefonidid"), QStringLiteral("Serc"),
      QStringLiteral("Kurgan"),   QStringLiteral("Alergil"),   QStringLiteral("NoVale"),
      QStringLiteral("No existente"),
  };
  return names;
}

QString ObtenerCodigoProducto(const QString& vNombre) {
  // Case counts: "serc" matches no row and falls through to the default code.
  for (const auto& [name, code] : kCodeOfName)
    if (vNombre == QLatin1String(name)) return QLatin1String(code);
  return QLatin1String(kDefaultCode);
}

QString ObtenerNombreProducto(const QString& strCodigo) {
  if (strCodigo.isEmpty()) platform::Raise(platform::err::kTypeMismatch);
  QChar last = strCodigo.back();
  // Keeps the index within the ten names: "998526" ends in 6 and gives Aspirina. The empty check
  // comes first because back() needs at least one character.
  if (last < u'0' || last > u'9') platform::Raise(platform::err::kTypeMismatch);
  return QLatin1String(kNameOfDigit[last.unicode() - u'0']);
}

}  // namespace dorvale
