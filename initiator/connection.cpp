// CInitiator's connection routine: the service address, the thread's
// namespace text and the proxy settings, read once per object.
#include "common/handler.h"
#include "common/log.h"
#include "common/soap_connection.h"
#include "common/xml_text.h"
#include "initiator/initiator.h"
#include "initiator/namespace_text.h"

namespace initiator {

// Once conectado_ is set, further calls return true without reading the settings again. Otherwise
// an exception from any step in the try block ends in the catch-all, which logs and registers it,
// and the method returns false. conectado_ is then still false, so the next call repeats every
// step from the start.
bool CInitiator::ConectarServicio() {
  constexpr const char* kName = "CInitiator.ConectarServicio";
  common::CLog& log = common::objLog();
  bool result = false;
  log.Writeln("ConectarServicio:: inicio ConectarServicio()");
  if (conectado_) {
    log.Writeln(std::string(kName) + ":El servicio ya está conectado");
    result = true;
  } else {
    try {
      log.Writeln("ConectarServicio:: cargando propiedades ");
      const std::string servicio = Ini("Configuracion", "Servicio");
      SetNamespaceText(Ini("Configuracion", "EsquemaXML"));
      log.Writeln("ConectarServicio:: antes de coger las propiedades del proxy: ");
      const bool proxy = common::ProxyWanted(iniFile_);
      log.Writeln(std::string("ConectarServicio:: Conexion Proxy: ") + common::BooleanText(proxy));
      // The built-in text steps in when the EsquemaXML setting leaves the namespace text empty.
      if (NamespaceText().empty()) SetNamespaceText(BuiltInNamespaces());
      log.Writeln(std::string("ConectarServicio:: fin cargando propiedades. Conexion Proxy: ") +
                  common::BooleanText(proxy));
      // client_ has to be set before this point, since it is dereferenced below; without it the
      // raise lands in the catch here and the call returns false.
      if (!client_) platform::Raise(platform::err::kObjectVariableNotSet, kName);

      if (!proxy) {
        log.Writeln("ConectarServicio:: No se usa Proxy");
        log.Writeln("ConectarServicio:: mssopinit");
      }
      common::ConnectSoapClient(*client_, servicio, iniFile_, proxy);
      if (!proxy) log.Writeln(std::string(kName) + ": " + servicio);
      conectado_ = true;
      result = true;
    } catch (...) {
      const platform::Error error = common::CurrentError();
      log.Writeln(std::string(kName) + ":(" + error.Source + ")" + error.Description + " y algo mas " + error.HelpFile);
      common::RegisterError(error);
    }
  }
  common::objTrace().Trace(false, kName, common::BooleanText(result));
  return result;
}

}  // namespace initiator
