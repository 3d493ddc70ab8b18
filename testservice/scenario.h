// The scenario the test service plays: who the patients are, what each
// dispensing gets back, and which answers misbehave. See README.md.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testservice {

// How an answer is delivered.
enum class AnswerKind { Normal, Fault, Empty, Malformed, File };

// How values travel in an answer: inline, or every value, array and item as
// an href to a multi-reference element, written as Apache Axis does
// (`<multiRef id="id1">`) or as typed elements (`<SOAP-ENC:string id="_1">`).
enum class ReferenceForm { Inline, Axis, Typed };

struct Misbehaviour {
  AnswerKind kind = AnswerKind::Normal;
  int delayMs = 0;
  std::string faultString;
  std::string faultDetail;
  std::optional<ReferenceForm> references;
  std::optional<bool> referencesFirst;  // multi-references before the response element
  int oversizeMb = 0;                   // pad the answer past this many MiB
  std::string answerFile;               // AnswerKind::File: the whole message, as it stands
};

struct Prescription {
  std::string id, date, product, packages, approval, regime;
};

struct Patient {
  std::string error;    // CODIGOERROR text; empty for none
  std::string message;  // MENSAJEERROR text
  std::optional<bool> multiref;
  std::vector<Prescription> current;
  std::vector<Prescription> future;
  Misbehaviour answer;
};

struct Coded {
  std::string code, text;
};

struct Dispensing {
  std::vector<Coded> warnings;
  std::vector<Coded> rejections;
  Misbehaviour answer;
};

struct Scenario {
  std::string user, password;  // when user is set, other credentials are refused
  std::string okCode = "DISP_OK";
  std::string okText = "Dispensación realizada correctamente";
  bool multiref = false;
  Misbehaviour answer;  // applies to every operation
  std::map<std::string, Patient> patients;         // by TIS; "*" for any other
  std::map<std::string, Dispensing> byPrescription;  // by idPrescripcion; "*" for any other
  std::map<std::string, Dispensing> byProduct;       // by codigoDispensado
};

// Reads a scenario file; throws std::runtime_error naming the bad line.
Scenario LoadScenario(const std::string& path);

}  // namespace testservice
