/*
 * Collects handled errors in one list per thread and copies that list into a request object's own
 * list when the request ends. Runtime errors and published error objects both pass through
 * AddError, while AddError2 duplicates an existing item.
 */
#include "common/error_list.h"

#include "common/routines.h"
#include "platform/module.h"

namespace common {

const platform::ClassInfo& CError::Class() const {
  static const auto info = platform::ClassInfo::Of<CError>("CError")
                               .Get("Errores", &CError::Errores)
                               .Method("AddError", &CError::AddErrorObject)
                               .Method("AddError2", &CError::AddError2Object)
                               .Method("ResetErrorsCollection", &CError::ResetErrorsCollection);
  return info;
}

std::shared_ptr<platform::Collection> CError::Errores() {
  // Created on first use, so callers never get a null collection.
  if (!errores_) errores_ = std::make_shared<platform::Collection>();
  return errores_;
}

void CError::AddError(const platform::Error& error) {
  auto item = std::make_shared<CErrorItem>();
  item->CopyFrom(error);
  try {
    Errores()->Add(item);
  } catch (...) {  // an item that cannot be appended is lost
  }
}

void CError::AddError2(const CErrorItem& from) {
  // A failure while copying or appending drops the item instead of throwing into the caller.
  try {
    auto item = std::make_shared<CErrorItem>();
    item->SetNumber(from.Number());
    item->SetDescription(from.Description());
    item->SetHelpContext(from.HelpContext());
    item->SetHelpFile(from.HelpFile());
    item->SetSource(from.Source());
    Errores()->Add(item);
  } catch (...) {
  }
}

void CError::AddError2Object(std::shared_ptr<CErrorItem> item) {
  if (item) AddError2(*item);
}

void CError::AddErrorObject(platform::ObjectRef objError) {
  if (!objError) platform::Raise(platform::err::kObjectVariableNotSet);
  const std::string description = objError->Get("Description").ToString();
  // All five properties are read before AddError is called, so a failed read or conversion adds
  // nothing to the list.
  const std::int32_t helpContext = objError->Get("HelpContext").ToLong();
  std::string helpFile = objError->Get("HelpFile").ToString();
  const std::int32_t number = objError->Get("Number").ToLong();
  std::string source = objError->Get("Source").ToString();
  AddError(platform::Error(number, description, std::move(source), std::move(helpFile), helpContext));
}

void CError::ResetErrorsCollection() { ClearCollection(*Errores()); }

CError& objError() {
  // One list for each thread, so errors of parallel requests do not mix.
  thread_local auto list = std::make_shared<CError>();
  return *list;
}

void RegisterError(const platform::Error& error) { objError().AddError(error); }

void HandOver(CError& own) {
  // Emptying first makes the result a copy, not an accumulation. own must not be the thread's list
  // itself, which would be cleared before it is read.
  own.ResetErrorsCollection();
  for (const platform::Variant& entry : *objError().Errores())
    if (auto item = entry.As<CErrorItem>()) own.AddError2(*item);
}

}  // namespace common
