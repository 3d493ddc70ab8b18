// One dispensing road per test: a fresh app folder with its own Interface.ini,
// the real test service, the facade created by ProgID and called by name, and
// the real executor program it starts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/hooks.h"
#include "temp_app.h"
#include "testservice_process.h"

namespace roadtest {

// The user's password in every request: no log, trace, audit file or saved
// copy may ever hold it.
inline const std::string kPassword = "Cl4ve-Secreta-9z";
inline const std::string kProxyPassword = "Pr0xy-Secreta-7q";

// A line for a scenario's section: the service holds its answers until the
// test stops it, and stopping it sends every held answer at once. A row whose
// subject is one of our time limits makes the service this slow, so that the
// limit runs out first however slow the machine is.
inline const std::string kHeldUntilStopped = "delay_ms = 3600000\n";

// Interface.ini keys a row changes, as "Section/Key" -> value.
using IniChanges = std::map<std::string, std::string>;

std::string IniText(const std::string& wsdlUrl, const IniChanges& changes);

class RoadApp {
 public:
  // Service with `scenario`; `changes` over the row's defaults (short timeouts).
  explicit RoadApp(const std::string& scenario = {}, const IniChanges& changes = {});
  ~RoadApp();

  testsupport::TempApp& App() { return app_; }
  testsupport::TestServiceProcess& Service() { return *service_; }
  std::string operator/(const std::string& name) const { return app_ / name; }

  // Writes Interface.ini again (before Facade()).
  void WriteIni(const IniChanges& changes);
  // A new facade (Interface.CInterface) whose events are recorded.
  platform::ObjectRef Facade();
  // Interface.CPeticionDispensacion with every field a single request needs.
  platform::ObjectRef Request(const std::string& id, const std::string& product = "650671");
  // Interface.CListadoDispensaciones holding the requests.
  platform::ObjectRef List(const std::vector<platform::ObjectRef>& requests);

  platform::ObjectRef Single(const platform::ObjectRef& request);
  platform::ObjectRef Batch(const platform::ObjectRef& list, std::optional<bool> print = std::nullopt);

  // The events the facade raised, "Name(arg,arg)".
  const std::vector<std::string>& Events() const { return events_; }
  // Numbers of the facade's Errores.
  std::vector<std::int32_t> ErrorNumbers() const;
  std::string ErrorText(std::int32_t number) const;

  std::string Audit(const std::string& id, const std::string& key) const;
  std::string MessageLog() const;
  // Files in one exchange folder (empty when the folder does not exist).
  std::vector<std::string> FilesIn(const std::string& folder) const;
  // The executors of this app folder that run now.
  std::vector<pid_t> RunningExecutors() const;
  // Waits until no executor of this app folder runs any more.
  void WaitForExecutors() const;
  // Waits until the file exists; false after `seconds`.
  bool WaitForFile(const std::string& path, int seconds) const;
  // Waits until the service has received `count` requests (false when it
  // has not within two minutes).
  bool WaitForServiceRequests(std::size_t count) const;
  // Once the service holds `count` requests, stops it: the answers it held
  // (kHeldUntilStopped) go out at once, after whatever the row waited for.
  void SendHeldAnswers(std::size_t count);

 private:
  testsupport::TempApp app_;
  std::unique_ptr<testsupport::TestServiceProcess> service_;
  platform::ObjectRef facade_;
  std::vector<std::string> events_;
};

// Makes `pump` the message pump of the Interface module on this thread for
// the life of the object: the facade runs it on every pass of its waits.
// Made after RoadApp::Facade(), which names the module's registry.
class FacadePump {
 public:
  explicit FacadePump(platform::MessagePump pump);
  ~FacadePump();
  FacadePump(const FacadePump&) = delete;
  FacadePump& operator=(const FacadePump&) = delete;
};

// Texts of a collection of texts.
std::vector<std::string> Texts(const platform::Variant& collection);

// Every file of the folder (recursively) that holds `secret`, leaving out the
// request files of Enviados/, which carry the password to the executor, and
// Interface.ini, which holds the proxy password as entered.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& secret);

// An answer file as the sender writes it, for rows that plant one.
std::string AnswerFileText(const std::string& warningCode, const std::string& rejectionCode);

// The text of the first element `name` of an XML text, "" when absent.
std::string ElementText(const std::string& xml, const std::string& name);

}  // namespace roadtest
