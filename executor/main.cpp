// executor IDPres=<identifier> [MD]
//
// Sends Enviados/<identifier>.xml (a batch with MD) through CExecutor and
// leaves the answer in Recibidos/. The program carries the Interface module's
// dispensing classes itself, without the PDF and barcode writer, so a
// dispensing loads no font, image or PDF library; it lies in the app folder,
// so its folder is the module's folder, where every exchange file lives.
// Output goes nowhere: the module's log tells what happened. Exit status 0
// when the answer was written, 1 when the request failed, 2 for a bad command
// line.
#include <signal.h>

#include <string>
#include <string_view>

#include "interface/config.h"
#include "interface/exchange.h"
#include "interface/file_admin.h"
#include "interface/identifier.h"
#include "interface/sender.h"
#include "platform/module.h"

// The code is the Interface module's: its logs, INI file and banner are the module's.
VELMORA_PROGRAM("Interface", 2, 1)

namespace {

constexpr std::string_view kIdArgument = "IDPres=";
constexpr std::string_view kBatchArgument = "MD";

struct CommandLine {
  std::string id;
  bool batch = false;
  bool valid = false;
};

CommandLine Parse(int argc, char** argv) {
  CommandLine line;
  bool haveId = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!haveId && arg.starts_with(kIdArgument)) {
      line.id = arg.substr(kIdArgument.size());
      haveId = true;
    } else if (!line.batch && arg == kBatchArgument) {
      line.batch = true;
    } else {
      return line;
    }
  }
  // The same check as the facade's: the identifier names files and must not
  // reach outside the exchange folders.
  line.valid = haveId && dispensing::IsValidIdentifier(line.id);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = Parse(argc, argv);
  if (!line.valid) return 2;
  // The facade may be gone when we tell it we are done.
  ::signal(SIGPIPE, SIG_IGN);
  dispensing::ExecutorExchange exchange = dispensing::ExecutorExchange::FromEnvironment();
  bool sent = false;
  try {
    auto executor = std::make_shared<dispensing::CExecutor>();
    executor->SetIDPrescripcion(line.id);
    sent = line.batch ? executor->SolicitudDispensaciones(line.id) : executor->SolicitudDispensacion(line.id);
  } catch (...) {
    sent = false;
  }
  // A facade that gave up waiting left the request file to us.
  exchange.Finish(dispensing::ExchangeLockFile(line.id), [&] {
    if (dispensing::objConfig().EliminarXMLPeticion() != 0) dispensing::CFileAdmin().DeleteFromSended(line.id);
  });
  return sent ? 0 : 1;
}
