// The sample product table that stands in for a product database in the
// demonstration: the names the product list shows, name to code for a
// dispensing, code to name for the pending list. The two directions do not
// agree with each other, on purpose of the sample data.
#pragma once

#include <QString>
#include <QStringList>

namespace dorvale {

// The thirteen names in list order (without the blank entry).
const QStringList& ProductNames();

// The code of a name, compared exactly; "650671" for any other name.
QString ObtenerCodigoProducto(const QString& vNombre);

// The name for the last digit of a code. A code that is empty or ends in
// anything but a digit raises platform error 13.
QString ObtenerNombreProducto(const QString& strCodigo);

}  // namespace dorvale
