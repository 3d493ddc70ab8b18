// Text routines of the card readers: the settings of section [Tarjeta], the
// card number (TIS) cut out of a certificate subject, and the checks that keep
// card text that is not plain text out of the argument, the logs and requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace initiator {

struct CardSettings {
  std::int16_t insercionTarjetaTimeOut = 0;
  std::int16_t intervaloComprobacion = 0;
  bool quitarCeros = false;
  std::string certIssuerSimpleName;
  std::string certIssuerSimpleName4;
  std::string identificadorTIS;
  std::string grupoCertificado;
  std::string almacenCertificados;  // empty: the user's default store
};

// The INI file beside the module.
std::string CardIniFile();
// Whether the INI file is there as a normal file (not hidden, not system).
bool CardIniPresent();

// Key `ModuloPKCS11` of section [Tarjeta]; empty gives the default module.
std::string Pkcs11ModulePath();
// The seven keys of section [Tarjeta] in their order, then `AlmacenCertificados`.
// A missing or non-numeric number or Boolean is error 13.
CardSettings ReadCardSettings();
// `QuitarCeros` alone (for the stripe reader).
bool ReadQuitarCeros();

// The runtime's Boolean from text: "True"/"False" in any case, or a number
// (0 False); anything else is error 13.
bool BooleanFromText(std::string_view text);

// The TIS as the settings want it: with `quitarCeros` turned into a 32-bit
// number and back (13 not a number, 6 too large), else unchanged.
std::string ApplyQuitarCeros(const std::string& tis, bool quitarCeros);

// Every TIS the subject's comma-separated parts yield, first part first, as
// it stands (ApplyQuitarCeros comes after). A part holding `grupo` yields the
// word after `identificador` in the first dash-separated piece of its value
// that holds `identificador`. Error 9 when such a part has no "=", or that
// piece has no second word.
std::vector<std::string> ExtractTis(const std::string& subject, const std::string& grupo,
                                    const std::string& identificador);

// True when the UTF-8 text holds a control character (C0, DEL or C1) or is not
// valid UTF-8: such card text is never taken.
bool HasControlCharacter(std::string_view text);

// The token's bytes, one character per byte in Windows-1252, as UTF-8. A
// byte that code page leaves undefined becomes U+0081 style C1, which
// HasControlCharacter refuses.
std::string BytesToText(std::string_view bytes);

}  // namespace initiator
