// CInitiator's connection routine: the service address, the thread's
// namespace text and the proxy settings, read once per object.
#include "common/handler.h"
#include "common/log.h"
#include "initiator/initiator.h"
#include "initiator/namespace_text.h"
#include "common/xml_text.h"
#include "platform/convert.h"

namespace initiator {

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
      const bool proxy = platform::ToInteger(std::string_view(Ini("Proxy", "UtilizarProxy"))) != 0;
      log.Writeln(std::string("ConectarServicio:: Conexion Proxy: ") + common::BooleanText(proxy));
      if (NamespaceText().empty()) SetNamespaceText(BuiltInNamespaces());
      log.Writeln(std::string("ConectarServicio:: fin cargando propiedades. Conexion Proxy: ") +
                  common::BooleanText(proxy));
      if (!client_) platform::Raise(platform::err::kObjectVariableNotSet, kName);

      if (proxy) {
        const std::string servidor = Ini("Proxy", "Servidor");
        const std::string puerto = Ini("Proxy", "Puerto");
        const std::string usuario = Ini("Proxy", "Usuario");
        const std::string password = Ini("Proxy", "Password");  // to the connector only, never logged
        const std::string timeout = Ini("Proxy", "TimeOut");
        const std::string usarProxy = Ini("Proxy", "UsarProxy");
        client_->ConnectorProperty("UseProxy", platform::Variant(platform::ToInteger(std::string_view(usarProxy)) != 0));
        client_->ConnectorProperty("ProxyPort", platform::Variant(platform::ToLong(std::string_view(puerto))));
        client_->ConnectorProperty("ProxyServer", platform::Variant(servidor));
        client_->ConnectorProperty("ProxyUser", platform::Variant(usuario));
        client_->ConnectorProperty("ProxyPassword", platform::Variant(password));
        if (platform::IsNumeric(timeout))
          client_->ConnectorProperty("Timeout", platform::Variant(platform::ToLong(std::string_view(timeout))));
        // The description comes through the same proxy as the calls.
        client_->mssoapinit(servicio);
      } else {
        log.Writeln("ConectarServicio:: No se usa Proxy");
        log.Writeln("ConectarServicio:: mssopinit");
        client_->mssoapinit(servicio);
        log.Writeln(std::string(kName) + ": " + servicio);
      }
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
