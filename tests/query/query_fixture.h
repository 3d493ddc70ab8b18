// The prescription query as a caller sees it: a fresh app folder with both
// modules registered, its own Interface.ini pointing at a local test
// service, and the Initiator classes created by ProgID and called by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "temp_app.h"
#include "testservice_process.h"

namespace querytest {

// Keys of Interface.ini as section -> key -> value; a key set to nullopt is left out.
using IniKeys = std::map<std::string, std::map<std::string, std::optional<std::string>>>;

// The settings the query reads, with a working default for each.
IniKeys DefaultKeys(const std::string& servicio);
std::string IniText(const IniKeys& keys);

struct Prescription {
  std::string id, fecha, producto;
  int envases = 0, visado = 0, regimen = 0;
  bool operator==(const Prescription&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Prescription& p);

struct ErrorEntry {
  std::int32_t number = 0;
  std::string description, source;
};

// What one RecuperarPrescripciones gave back.
struct Outcome {
  bool valid = false;
  std::int32_t code = 0;
  std::string description;
  std::vector<Prescription> rows;
  std::vector<ErrorEntry> errors;  // the query object's Errores afterwards
  std::vector<std::int32_t> ErrorNumbers() const;
};

class QueryApp {
 public:
  // Starts a service playing `scenario` and writes an INI pointing at it.
  explicit QueryApp(const std::string& scenario);

  testsupport::TempApp& App() { return app_; }
  testsupport::TestServiceProcess& Service() { return *service_; }
  void WriteIni(const IniKeys& keys);
  IniKeys Keys() const { return DefaultKeys(service_->WsdlUrl()); }

  platform::ObjectRef NewInitiator() { return platform::CreateObject("Initiator.CInitiator"); }
  platform::ObjectRef NewArgument(const std::string& tis, const std::string& password = "s3cr3t");

  // One query on `initiator` (a new one when null); blnCronico left out when nullopt.
  Outcome Query(const std::string& tis, std::optional<bool> cronico = std::nullopt,
                platform::ObjectRef initiator = nullptr);
  Outcome Query(platform::ObjectRef initiator, platform::ObjectRef argument, std::optional<bool> cronico);

  std::string Log() const;  // Initiator.log
  std::string Copy() const;  // Initiator.xml, "" when missing
  bool CopyExists() const;
  // Operations the service was asked for, in order.
  std::vector<std::string> Operations() const;

 private:
  testsupport::TempApp app_;
  std::unique_ptr<testsupport::TestServiceProcess> service_;
};

using testsupport::ModeOf;

}  // namespace querytest
