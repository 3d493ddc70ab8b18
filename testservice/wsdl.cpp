/*
 * Builds the WSDL 1.1 description of the service as one string, for the address it is given. Small
 * helpers produce the schema fragments, Types joins them, and Wsdl adds messages, port type,
 * binding and service around them. The operations come from one table that is walked three times,
 * so the names that link these sections stay equal. The fragments use prefixes declared on the
 * root element and make sense only inside it. Names here must be kept in step with the code that
 * reads requests and writes answers.
 */
#include "testservice/wsdl.h"

#include <initializer_list>
#include <utility>

namespace testservice {
namespace {

// Takes pairs of element name and type and keeps their order. All elements are optional through
// minOccurs, so a message that omits some still fits the schema.
std::string Sequence(std::initializer_list<std::pair<const char*, const char*>> fields) {
  std::string out = "<xsd:sequence>";
  for (const auto& [name, type] : fields)
    out += std::string("<xsd:element name=\"") + name + "\" type=\"" + type + "\" minOccurs=\"0\"/>";
  return out + "</xsd:sequence>";
}

// Wraps content that is already XML, usually from Sequence, so nothing is escaped here.
std::string Complex(const char* name, const std::string& content) {
  return std::string("<xsd:complexType name=\"") + name + "\">" + content + "</xsd:complexType>";
}

// Describes a SOAP-encoded array by restricting SOAP-ENC:Array. The item type gets empty brackets,
// as in "xsd:string[]", which leaves the length open; the actual length is stated in each message.
std::string ArrayOf(const char* name, const char* itemType) {
  return std::string("<xsd:complexType name=\"") + name +
         "\"><xsd:complexContent><xsd:restriction base=\"SOAP-ENC:Array\">"
         "<xsd:attribute ref=\"SOAP-ENC:arrayType\" wsdl:arrayType=\"" + itemType +
         "[]\"/></xsd:restriction></xsd:complexContent></xsd:complexType>";
}

// Returns the whole types section. Types defined here are referred to with the tns prefix, so a
// renamed type must also be changed in the types that use it and in the operations table.
std::string Types() {
  const char* s = "xsd:string";
  // The imports cover the two foreign namespaces the array types draw on: SOAP-ENC for the base
  // type and wsdl for the arrayType attribute.
  std::string t = "<wsdl:types><xsd:schema targetNamespace=\"urn:velmora:receta\">"
                  "<xsd:import namespace=\"http://schemas.xmlsoap.org/soap/encoding/\"/>"
                  "<xsd:import namespace=\"http://schemas.xmlsoap.org/wsdl/\"/>";
  // Request for a single dispensing. ParseRequest lower-cases element names, so idPrescripcion
  // here is looked up as "idprescripcion" when answering.
  t += Complex("PeticionDispensacion",
               Sequence({{"importe", s}, {"importeAportacion", s}, {"codFarmacia", s}, {"fechaDispensacion", s},
                         {"idioma", s}, {"idUsuario", s}, {"idFarmaceutico", s}, {"claveUsuario", s},
                         {"envasesDispensados", s}, {"numeroReceta", s}, {"codProvincia", s},
                         {"codigoDispensado", s}, {"idPrescripcion", s}, {"codColegiadoPrescriptor", s},
                         {"fechaPrescripcion", s}, {"TIS", s}, {"nombreFormula", s}, {"regimenReceta", s},
                         {"tipoPrescripcion", s}}));
  // One line of a batch. It has the fields of the single request except the six that the batch
  // states once: pharmacy, language, user, pharmacist, password and province.
  t += Complex("R58ItemPeticionDispensacion",
               Sequence({{"importe", s}, {"importeAportacion", s}, {"fechaDispensacion", s},
                         {"envasesDispensados", s}, {"numeroReceta", s}, {"codigoDispensado", s},
                         {"idPrescripcion", s}, {"codColegiadoPrescriptor", s}, {"fechaPrescripcion", s},
                         {"TIS", s}, {"nombreFormula", s}, {"regimenReceta", s}, {"tipoPrescripcion", s}}));
  t += ArrayOf("ArrayOfR58ItemPeticionDispensacion", "tns:R58ItemPeticionDispensacion");
  // The dispensaciones element is the one ParseRequest expands into items; under another name the
  // batch would arrive empty.
  t += Complex("PeticionDispensacionMasiva",
               Sequence({{"codFarmacia", s}, {"idioma", s}, {"idUsuario", s}, {"idFarmaceutico", s},
                         {"claveUsuario", s}, {"codProvincia", s},
                         {"dispensaciones", "tns:ArrayOfR58ItemPeticionDispensacion"}}));
  t += ArrayOf("ArrayOfString", "xsd:string");
  // The elements stand in the order in which SingleAnswer writes them, so a change to either
  // belongs in both.
  t += Complex("RespuestaPeticion",
               Sequence({{"NMotivosRechazo", "xsd:int"}, {"NAvisos", "xsd:int"}, {"textoAviso", "tns:ArrayOfString"},
                         {"textoMotivosRechazo", "tns:ArrayOfString"}, {"codigoMotivosRechazo", "tns:ArrayOfString"},
                         {"codigoAviso", "tns:ArrayOfString"}}));
  // Matches the item element BatchAnswer writes, with four strings in the same order.
  t += Complex("R58ItemRespuestaPeticionDispensacion",
               Sequence({{"CodResp", s}, {"DescResp", s}, {"CodDisp", s}, {"TipResp", s}}));
  t += ArrayOf("ArrayOfR58ItemRespuestaPeticionDispensacion", "tns:R58ItemRespuestaPeticionDispensacion");
  // Respuestas is absent from an answer in which everything was accepted, which the optional
  // elements of Sequence allow.
  t += Complex("RespuestaPeticionMasiva",
               Sequence({{"ResultResp", s}, {"Respuestas", "tns:ArrayOfR58ItemRespuestaPeticionDispensacion"}}));
  // The credentials are called usuario and passwd here, unlike idUsuario and claveUsuario in the
  // dispensing requests, and Answer reads them under these names.
  t += Complex("r58PeticionConsultaPNDPorTIS",
               Sequence({{"usuario", s}, {"passwd", s}, {"idioma", "xsd:int"}, {"TIS", s}, {"fecha", s}}));
  // Same names and order as the fields QueryAnswer writes for each prescription.
  t += Complex("PRESCRIPCION", Sequence({{"IDPRESCRIPCION", s}, {"FECHAPRESCRIPCION", s}, {"CODPRODUCTO", s},
                                         {"ENVASESPRESCRITOS", s}, {"VISADO", s}, {"REGIMENRECETA", s}}));
  t += ArrayOf("ArrayOfPRESCRIPCION", "tns:PRESCRIPCION");
  // The error fields are part of the normal result: a refused query still returns this type, with
  // an empty list.
  t += Complex("r58RespuestaConsultaPNDPorTIS", Sequence({{"CODIGOERROR", s}, {"MENSAJEERROR", s},
                                                          {"PRESCRIPCIONES", "tns:ArrayOfPRESCRIPCION"}}));
  return t + "</xsd:schema></wsdl:types>";
}

// One operation with the name and type of its request part and its response part. The types carry
// their prefix, because they are copied into the document unchanged.
struct Op {
  const char* name;
  const char* inPart;
  const char* inType;
  const char* outPart;
  const char* outType;
};

// Each name must equal the one Answer compares with, or callers of the description get the
// unknown-operation fault. The single and batch operations use the same part names with different
// types, while the two queries share both.
constexpr Op kOperations[] = {
    {"SolicitudDispensacion", "PeticionDispensacion", "tns:PeticionDispensacion", "RespuestaPeticion",
     "tns:RespuestaPeticion"},
    {"SolicitudDispensacionMasiva", "PeticionDispensacion", "tns:PeticionDispensacionMasiva", "RespuestaPeticion",
     "tns:RespuestaPeticionMasiva"},
    {"consultaPrescripcionesNoDispensadasPorTis", "r58PeticionConsultaPNDPorTIS", "tns:r58PeticionConsultaPNDPorTIS",
     "r58RespuestaConsultaPNDPorTIS", "tns:r58RespuestaConsultaPNDPorTIS"},
    {"consultaPrescripcionesNoDispensadasPorTisFuturo", "r58PeticionConsultaPNDPorTIS",
     "tns:r58PeticionConsultaPNDPorTIS", "r58RespuestaConsultaPNDPorTIS", "tns:r58RespuestaConsultaPNDPorTIS"},
};

}  // namespace

// The result depends only on the endpoint, so it can be built once and served repeatedly. The
// endpoint is inserted as it stands and must contain nothing that XML requires to be escaped.
std::string Wsdl(const std::string& endpoint) {
  // Used for the input and the output of all operations, which therefore share one encoding and
  // namespace.
  const std::string body =
      "<soap:body use=\"encoded\" namespace=\"urn:velmora:receta\" "
      "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>";
  std::string w =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<wsdl:definitions name=\"RecetaElectronica\" targetNamespace=\"urn:velmora:receta\" "
      "xmlns:tns=\"urn:velmora:receta\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
      "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n";
  w += Types() + "\n";
  // Message names are the operation name plus Request or Response; the port type below builds the
  // same names to refer to them.
  for (const Op& op : kOperations) {
    w += std::string("<wsdl:message name=\"") + op.name + "Request\"><wsdl:part name=\"" + op.inPart +
         "\" type=\"" + op.inType + "\"/></wsdl:message>\n";
    w += std::string("<wsdl:message name=\"") + op.name + "Response\"><wsdl:part name=\"" + op.outPart +
         "\" type=\"" + op.outType + "\"/></wsdl:message>\n";
  }
  w += "<wsdl:portType name=\"RecetaElectronicaPortType\">\n";
  for (const Op& op : kOperations)
    w += std::string("<wsdl:operation name=\"") + op.name + "\"><wsdl:input message=\"tns:" + op.name +
         "Request\"/><wsdl:output message=\"tns:" + op.name + "Response\"/></wsdl:operation>\n";
  w += "</wsdl:portType>\n<wsdl:binding name=\"RecetaElectronicaBinding\" type=\"tns:RecetaElectronicaPortType\">"
       "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
  // The binding repeats the operation names of the port type, since WSDL matches the two by name.
  // The soapAction is the namespace, a hash sign and the operation name.
  for (const Op& op : kOperations)
    w += std::string("<wsdl:operation name=\"") + op.name + "\"><soap:operation soapAction=\"urn:velmora:receta#" +
         op.name + "\" style=\"rpc\"/><wsdl:input>" + body + "</wsdl:input><wsdl:output>" + body +
         "</wsdl:output></wsdl:operation>\n";
  // Ties the binding to the real address, the one place where the endpoint appears.
  w += "</wsdl:binding>\n<wsdl:service name=\"RecetaElectronica\"><wsdl:port name=\"RecetaElectronicaPort\" "
       "binding=\"tns:RecetaElectronicaBinding\"><soap:address location=\"" + endpoint +
       "\"/></wsdl:port></wsdl:service>\n</wsdl:definitions>\n";
  return w;
}

}  // namespace testservice
