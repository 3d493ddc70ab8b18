// Reed-Solomon error correction over GF(929).
#include "pdf/barcode/pdf417_internal.h"

namespace barcode::pdf417 {
namespace {

constexpr int kLevels = 9;
constexpr int kMaxK = 2 << (kLevels - 1);  // 512 codewords at level 8

// Level s uses k = 2^(s+1) codewords and the generator g(x) = (x - 3)(x - 3^2)...(x - 3^k).
struct Generators {
  std::array<std::array<int, kMaxK>, kLevels> coefficients{};
};

Generators BuildGenerators() {
  Generators g;
  for (int level = 0; level < kLevels; ++level) {
    const int k = 2 << level;
    std::array<int, kMaxK + 1> poly{};
    poly[0] = 1;
    int root = 1;
    for (int i = 1; i <= k; ++i) {
      root = root * 3 % kModulus;
      // poly *= (x - root), lowest order first
      for (int j = i; j >= 1; --j) poly[j] = (poly[j - 1] + kModulus - poly[j] * root % kModulus) % kModulus;
      poly[0] = (kModulus - poly[0] * root % kModulus) % kModulus;
    }
    for (int j = 0; j < k; ++j) g.coefficients[level][j] = poly[j];
  }
  return g;
}

// Built once, at first use: some compilers refuse the half-million steps
// that building it at compile time takes.
const Generators& TheGenerators() {
  static const Generators generators = BuildGenerators();
  return generators;
}

}  // namespace

std::span<const int> GeneratorCoefficients(int level) {
  return std::span<const int>(TheGenerators().coefficients.at(level).data(), std::size_t{2} << level);
}

std::vector<int> ErrorCorrection(std::span<const int> data, int level) {
  std::span<const int> a = GeneratorCoefficients(level);
  const std::size_t k = a.size();
  std::vector<int> c(k, 0);
  for (int d : data) {
    const int t = (d + c[k - 1]) % kModulus;
    for (std::size_t j = k - 1; j >= 1; --j) c[j] = (c[j - 1] + kModulus - t * a[j] % kModulus) % kModulus;
    c[0] = (kModulus - t * a[0] % kModulus) % kModulus;
  }
  std::vector<int> out;
  out.reserve(k);
  for (std::size_t j = k; j-- > 0;) out.push_back(c[j] ? kModulus - c[j] : 0);
  return out;
}

}  // namespace barcode::pdf417
