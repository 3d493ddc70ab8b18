// The published Code 128 encoder: the module-width string of a text, drawing it
// on a surface of the caller, and the barcode font helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/barcode/col_c128.h"
#include "platform/automation.h"

namespace barcode {

class Code128TableIndex;

// Code sets A, B, C (published enumeration).
enum eTipoDeCodigo128 : std::int32_t { cC128_A = 1, cC128_B = 2, cC128_C = 3 };

// GenerarBarras draws on any object that answers these members by name:
//   DrawWidth (put), CurrentX and CurrentY (get and put), FontName and FontSize (put),
//   Line(X1, Y1, X2, Y2, Color), TextWidth(Text) -> number, Print(Text).
class BarCode128 : public platform::Object {
 public:
  // Builds the 107-entry table.
  BarCode128();
  const platform::ClassInfo& Class() const override;

  // Draws the symbol of `texto` on `dc`, one line per module, `densidad` apart,
  // after a quiet zone of ten modules. X or Y of -1 (Y also left out) takes the
  // surface's CurrentX / CurrentY; a given Y of -1 receives it. True once drawn.
  bool GenerarBarras(std::string texto, platform::ObjectRef dc, std::optional<eTipoDeCodigo128> codificacion,
                     std::optional<double> x, platform::Variant* y, std::optional<double> densidad,
                     std::optional<double> alto, std::optional<bool> imprimirTexto,
                     std::optional<std::string> fuente, std::optional<std::int16_t> tamano);
  // The platform's printer object has no counterpart here: raises 482 saying so.
  bool GenerarBarrasImpresora(std::string texto, std::optional<eTipoDeCodigo128> codificacion,
                              std::optional<double> x, std::optional<double> y, std::optional<double> densidad,
                              std::optional<double> alto, std::optional<bool> imprimirTexto,
                              std::optional<std::string> fuente, std::optional<std::int16_t> tamano);
  // The module-width string, read through Tabla.
  std::string Barras(std::string texto, std::optional<eTipoDeCodigo128> codificacion);
  // Sets `objeto`'s FontName to the barcode font when `objeto` lists that font
  // among Fonts(0 .. FontCount - 1). False when it does not or on any error.
  bool PonerFuente(platform::ObjectRef objeto);
  // Takes `fuente` as the barcode font when it is an installed font family.
  bool AsignarFuente(std::string fuente);
  std::string fuente() const { return fuente_; }
  // The symbol as characters of a barcode font (start 203-205, data, check, 106).
  std::string Texto(std::string frase, std::optional<eTipoDeCodigo128> clase);
  // Appends the 107 entries, value order.
  void InicializarTabla();
  std::shared_ptr<colC128> Tabla() const { return tabla_; }
  void SetTabla(std::shared_ptr<colC128> tabla) { tabla_ = std::move(tabla); }

 private:
  int ValorDeCodigo(const std::string& codigo) const;
  std::string PatronDeCodigo(const std::string& codigo) const;
  const colC128& Table() const;
  // The table as the encoders read it, rebuilt after any change to it.
  const Code128TableIndex& Index() const;

  std::shared_ptr<colC128> tabla_;
  mutable std::shared_ptr<const Code128TableIndex> index_;
  std::string fuente_ = "PF_C128.ttf";
};

}  // namespace barcode
