/*
 * Publishes the record's fields by name for late-bound callers; the table is built once, on the
 * first call, and OffSet alone is 32 bits wide, since byte positions soon pass 32767.
 */
#include "pdf/writer/cobjeto.h"

namespace pdf {

const platform::ClassInfo& cObjeto::Class() const {
  static const auto info = platform::ClassInfo::Of<cObjeto>("cObjeto")
                               .Property("pdfObj", &cObjeto::pdfObj, &cObjeto::SetpdfObj)
                               .Property("OffSet", &cObjeto::OffSet, &cObjeto::SetOffSet)
                               .Property("Name", &cObjeto::Name, &cObjeto::SetName)
                               .Property("Height", &cObjeto::Height, &cObjeto::SetHeight)
                               .Property("Width", &cObjeto::Width, &cObjeto::SetWidth);
  return info;
}

}  // namespace pdf
