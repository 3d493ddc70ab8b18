// What every front-end test stands on: a fresh app folder with the real
// modules registered in a registry of its own, the local test service with
// Interface.ini pointed at it, Dorvale.ini with the sample user and pharmacy,
// private runtime and data folders, and every box answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "certificate_maker.h"
#include "frontend/message_service.h"
#include "soft_hsm.h"
#include "temp_app.h"
#include "testservice_process.h"

namespace dorvale::testing {

// Answers every box instead of showing it and keeps what it saw.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  // The answers for the next boxes, in order ("Aceptar"/"Sí" is true); once
  // they are used up every box is answered true. For an input box, the text.
  void Answer(bool answer) { answers_.push_back({answer, {}}); }
  void AnswerInput(const QString& typed) { answers_.push_back({true, typed}); }
  // Called for each box before it is answered (e.g. to look at the window then).
  std::function<void(const msg::Box&)> onBox;

  const std::vector<msg::Box>& Boxes() const { return boxes_; }
  std::vector<QString> Texts() const;
  void Clear() { boxes_.clear(); }

 private:
  struct Reply {
    bool answer;
    QString typed;
  };
  std::deque<Reply> answers_;
  std::vector<msg::Box> boxes_;
  msg::Responder previous_;
};

// SoftHSM2 in a private folder: a token in slot 0 that can hold a card's
// public "VURN-PUB" object.
class SoftToken : public testsupport::SoftHsm {
 public:
  // Writes the card's public object: six bytes of header, then the TIS.
  void WriteCard(const std::string& tis) { WriteObject("VURN-PUB", "VURN01" + tis); }
};

class FrontendEnvironment {
 public:
  // `scenario`: the test service's scenario text; empty plays its default.
  explicit FrontendEnvironment(const std::string& scenario = {});
  ~FrontendEnvironment();

  testsupport::TempApp& App() { return *app_; }
  testsupport::TestServiceProcess& Service() { return *service_; }
  std::string AppFile(const std::string& name) const { return *app_ / name; }

  // Keys of section Datos of Dorvale.ini; std::nullopt removes the key.
  void SetSetting(const std::string& key, std::optional<std::string> value);
  void SetInterfaceSetting(const std::string& section, const std::string& key, const std::string& value);

  // The user's personal certificate store folder (where a card's certificate shows up).
  std::string CertificateStore() const;
  // A card certificate made with openssl for a holder and TIS, issued by a
  // CA whose name the card reader accepts; its path (outside the store).
  std::string MakeCardCertificate(const std::string& holder, const std::string& tis);

  // The software token in slot 0 that Interface.ini names; it holds no card until a test writes one.
  SoftToken& Token();

 private:
  testsupport::TempFolder home_;
  std::unique_ptr<testsupport::TempApp> app_;
  std::unique_ptr<testsupport::TestServiceProcess> service_;
  std::unique_ptr<SoftToken> token_;
  testsupport::CertificateMaker certificates_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

class FrontendTest : public ::testing::Test {
 protected:
  FrontendEnvironment env;
  BoxRecorder boxes;
};

// Runs the event loop until `done` holds; false when it still does not after
// `timeoutMs`, a limit only a broken program reaches.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 120000);

}  // namespace dorvale::testing

// Failure messages show a text as text, not as its bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
