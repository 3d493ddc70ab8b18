/*
 * Creates the runtime's errors and translates other failures into them. Raising by number looks up
 * the default text and throws, and system failures are first mapped from errno to such a number
 * and then take the same path. In the other direction, a handler can turn whatever exception is in
 * flight into a runtime error value. The table of texts is the only shared data, and it is not
 * changed once built.
 */
#include "platform/error.h"

#include <cerrno>
#include <new>
#include <unordered_map>

namespace platform {

// The base class is initialised first, so it copies the description before the member takes the
// string by move; swapping the two would leave what() without its text.
Error::Error(std::int32_t number, std::string description, std::string source, std::string helpFile,
             std::int32_t helpContext)
    : std::runtime_error(description),
      Number(number),
      Description(std::move(description)),
      Source(std::move(source)),
      HelpFile(std::move(helpFile)),
      HelpContext(helpContext) {}

// The table is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const std::string& ErrorText(std::int32_t number) {
  // The runtime's own texts, in Spanish like every text the user sees.
  static const std::unordered_map<std::int32_t, std::string> texts = {
      {3, "Return sin GoSub"},
      {5, "Llamada a procedimiento o argumento no válidos"},
      {6, "Desbordamiento"},
      {7, "Memoria insuficiente"},
      {9, "El subíndice está fuera del intervalo"},
      {11, "División por cero"},
      {13, "No coinciden los tipos"},
      {28, "Espacio de pila insuficiente"},
      {48, "Error al cargar la DLL"},
      {51, "Error interno"},
      {52, "Nombre o número de archivo incorrecto"},
      {53, "No se ha encontrado el archivo"},
      {54, "Modo de archivo incorrecto"},
      {55, "El archivo ya está abierto"},
      {57, "Error de E/S de dispositivo"},
      {58, "El archivo ya existe"},
      {61, "Disco lleno"},
      {62, "La entrada sobrepasa el final del archivo"},
      {67, "Demasiados archivos"},
      {68, "Dispositivo no disponible"},
      {70, "Permiso denegado"},
      {71, "El disco no está preparado"},
      {74, "No se puede cambiar el nombre con una unidad diferente"},
      {75, "Error de acceso a ruta o archivo"},
      {76, "No se ha encontrado la ruta de acceso"},
      {91, "Variable de objeto o bloque With no establecido"},
      {94, "Uso no válido de Null"},
      {424, "Se requiere un objeto"},
      {429, "No se puede crear el objeto"},
      {438, "El objeto no acepta esta propiedad o método"},
      {440, "Error de automatización"},
      {449, "El argumento no es opcional"},
      {450, "Número de argumentos erróneo o asignación de propiedad no válida"},
      {457, "Esta clave ya está asociada a un elemento de esta colección"},
  };
  static const std::string unknown = "Error definido por la aplicación o el objeto";
  // A number without an entry, such as 380, gets the general text and adds nothing to the table.
  auto it = texts.find(number);
  return it == texts.end() ? unknown : it->second;
}

// Rethrows the exception in flight to learn its type, so it must run while one is being handled;
// otherwise the bare throw ends the program. Specific types must come before std::exception, from
// which Error and bad_alloc derive.
Error CurrentError() {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Error(err::kOutOfMemory, ErrorText(err::kOutOfMemory));
  } catch (const std::exception& e) {
    return Error(err::kInternalError, ErrorText(err::kInternalError) + ": " + e.what());
  } catch (...) {
    return Error(err::kInternalError, ErrorText(err::kInternalError));
  }
}

void Raise(std::int32_t number, std::string source, std::string description) {
  // The default text must be in place before the throw: Raise(53) carries "No se ha encontrado el
  // archivo".
  if (description.empty()) description = ErrorText(number);
  throw Error(number, std::move(description), std::move(source));
}

std::int32_t ErrnoToNumber(int e) {
  switch (e) {
    case ENOENT: return err::kFileNotFound;
    // Here a part of the path that should be a folder is something else, so it counts as a missing
    // path, 76.
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY: return err::kPermissionDenied;
    case EEXIST:
    case ENOTEMPTY: return err::kFileAlreadyExists;
    case ENOSPC:
    case EDQUOT: return err::kDiskFull;
    case EMFILE:
    case ENFILE: return err::kTooManyFiles;
    case ENAMETOOLONG: return err::kBadFileNameOrNumber;
    case EIO: return err::kDeviceIoError;
    // EISDIR ends here too, which is how FileReplacement reports a folder at its target as 75.
    default: return err::kPathFileAccess;
  }
}

void RaiseErrno(int e, std::string source, bool missingFolder) {
  std::int32_t number = ErrnoToNumber(e);
  // The flag matters for ENOENT alone: it turns 53 into 76, while EACCES stays 70 with or without
  // it.
  if (number == err::kFileNotFound && missingFolder) number = err::kPathNotFound;
  Raise(number, std::move(source));
}

}  // namespace platform
