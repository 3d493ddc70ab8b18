// The card classes linked into the test program, with a module folder of
// their own holding Interface.ini and a certificate store, and a SoftHSM2
// token without the card's public object.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "card_peers.h"
#include "common/error_item.h"
#include "initiator/argument.h"

namespace cardtest {

// The source of the last error in the thread's error list, where the card
// readers' handler registers what it also copies into the caller's item.
std::string LastListedSource();

// A module folder of its own for the card classes linked into the test, with
// a certificate store folder inside it.
class CardFolder : public ::testing::Test {
 protected:
  CardFolder();
  ~CardFolder() override;

  std::string Store() const { return folder_ / "store"; }
  std::string StoreFile(const std::string& name) const { return Store() + "/" + name; }
  void Drop(const std::string& certificate, const std::string& name) const;
  void SetKeys(const Keys& keys) { WriteIni(folder_.Path(), keys); }

  struct Read {
    bool result = false;
    std::shared_ptr<initiator::CArgument> argument;
    std::shared_ptr<common::CErrorItem> error;
  };
  // One GetCardData on a fresh argument and an error item holding an old error.
  Read ReadCard();

  testsupport::TempFolder folder_;
  SoftHsm token_;  // a card without the public object: reads go on to the store
  CertificateMaker maker_;
  Keys keys_;
};

}  // namespace cardtest
