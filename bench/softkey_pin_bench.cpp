// What one PIN try costs on the software key: the derivation a guess must
// pay, whoever makes it (the module, or someone holding a copy of the
// store's file). scrypt at the cost new PINs get, beside the PBKDF2 of the
// stores an earlier module wrote.
#include <benchmark/benchmark.h>

#include "pin_guard.h"

namespace {

softkey::TokenState keyWith(softkey::PinKdf kdf) {
  softkey::TokenState s;
  s.pinKdf = kdf;
  s.pinSalt = softkey::Bytes(16, 0x5A);
  s.scrypt = softkey::kScryptCost;
  s.pinIterations = 100000;  // what the earlier module used
  return s;
}

void tryPin(benchmark::State& st, softkey::PinKdf kdf) {
  const softkey::TokenState key = keyWith(kdf);
  for (auto _ : st) {
    auto derived = softkey::derivePin("246810", key);
    benchmark::DoNotOptimize(derived.first.data());
  }
  st.SetLabel(kdf == softkey::PinKdf::Scrypt ? "N=2^16 r=8 p=1 (64 MiB)" : "100,000 rounds");
}

}  // namespace

BENCHMARK_CAPTURE(tryPin, scrypt, softkey::PinKdf::Scrypt)->Name("softkey/pin_try/scrypt")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(tryPin, pbkdf2, softkey::PinKdf::Pbkdf2)->Name("softkey/pin_try/pbkdf2_earlier_stores")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
