/*
 * Gives each card test its own module folder, with settings and a store, and runs single card
 * reads there. The constructor redirects the module folder before the settings are written, and
 * each read starts from a stale error so that a test can see what the reader does with it.
 */
#include "card_fixture.h"

#include <filesystem>

#include "common/error_list.h"
#include "initiator/card.h"
#include "platform/module.h"

namespace cardtest {

// Items count from 1, so Count() is the last one.
std::string LastListedSource() {
  const auto list = common::objError().Errores();
  if (list->Count() == 0) return "(nothing listed)";
  return list->Item(list->Count()).As<common::CErrorItem>()->Source();
}

// Store() needs folder_, which is declared before keys_ and so already built.
CardFolder::CardFolder() : keys_(CardKeys(Store(), SoftHsm::Module())) {
  platform::OverrideModuleFolder(folder_.Path());
  std::filesystem::create_directory(Store());
  SetKeys(keys_);
}

CardFolder::~CardFolder() = default;

void CardFolder::Drop(const std::string& certificate, const std::string& name) const {
  std::filesystem::copy_file(certificate, StoreFile(name), std::filesystem::copy_options::overwrite_existing);
}

CardFolder::Read CardFolder::ReadCard() {
  Read read;
  read.argument = std::make_shared<initiator::CArgument>();
  read.error = std::make_shared<common::CErrorItem>();
  read.error->SetNumber(99);
  read.error->SetDescription("older error");
  platform::Variant argument(read.argument), error(read.error);
  initiator::CCard card;
  read.result = card.GetCardData(argument, error);
  return read;
}

}  // namespace cardtest
