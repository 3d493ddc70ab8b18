// The error list of a module and of each public request object: every error
// handled on the thread since the last main object was constructed.
#pragma once

#include <memory>

#include "common/error_item.h"
#include "platform/collection.h"

namespace common {

class CError : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::shared_ptr<platform::Collection> Errores();
  void AddError(const platform::Error& error);
  void AddError2(const CErrorItem& item);
  void ResetErrorsCollection();

  // Published form of AddError2 (the item is passed as an object).
  void AddError2Object(std::shared_ptr<CErrorItem> item);
  // Published form of AddError: any object that answers Number, Description,
  // Source, HelpFile and HelpContext, as the runtime's error object does.
  void AddErrorObject(platform::ObjectRef objError);

 private:
  std::shared_ptr<platform::Collection> errores_;
};

// The thread's error list in this module.
CError& objError();

// Records an error that a handler caught into the thread's list.
void RegisterError(const platform::Error& error);

// At the exit of a public request: the object's own list becomes a copy of
// the thread's list.
void HandOver(CError& own);

}  // namespace common
