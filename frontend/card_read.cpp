/*
 * Reads the card through two library objects that live as long as this one; the error item
 * receives what goes wrong.
 */
#include "frontend/card_read.h"

#include "frontend/library_call.h"
#include "frontend/library_objects.h"

namespace dorvale {

LecturaTarjeta::LecturaTarjeta()
    : errorItem_(Crear("Initiator.CErrorItem")), card_(Crear("Initiator.CCard")) {}

bool LecturaTarjeta::Leer(const platform::ObjectRef& argument) {
  LibraryCallScope call;
  return card_->Call("GetCardData", argument, errorItem_).ToBool();
}

std::int32_t LecturaTarjeta::NumeroError() const { return errorItem_->Get("Number").ToLong(); }

// Qualified because the member Leer hides the free function.
QString LecturaTarjeta::DescripcionError() const { return dorvale::Leer(errorItem_, "Description"); }

}  // namespace dorvale
