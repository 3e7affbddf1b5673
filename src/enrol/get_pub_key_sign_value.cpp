// GetPubKeySignValue: the key's signature over a random number and the
// public keys of one to three PKCS#10 requests, as hexadecimal text.
#include <vector>

#include "core/control.h"
#include "core/error_no.h"
#include "core/error_publication.h"
#include "core/member_edge.h"
#include "core/module_call.h"
#include "core/module_calls.h"
#include "vartok/key_module.h"
#include "enrol/big_endian.h"
#include "enrol/pub_key_info.h"
#include "enrol/sign_value_text.h"

namespace vt {

HResult Control::GetPubKeySignValue(BstrIn bstrType, uint32_t nRandom, BstrIn bstrCertRequest, BstrIn bstrShellNum,
                                    Bstr* bstrSign) noexcept {
  if (!bstrSign) return kEPointer;
  return memberEdge(env_, MemberId::GetPubKeySignValue, [&]() -> HResult {
    const std::u16string type = bstrWhole(bstrType);
    const std::u16string keySerial = bstrWhole(bstrShellNum);
    const std::u16string requests = bstrWhole(bstrCertRequest);
    std::vector<uint8_t> output;
    const StatusCode code = withExport<VtGetPubKeySignValueFn>(
        env_, type, ModuleFile::Hard, "GetPubKeySignValue", [&](VtGetPubKeySignValueFn sign) -> StatusCode {
          uint8_t random[4];
          PutBigEndian(nRandom, 4, random);
          std::vector<uint8_t> info;
          SerialText serial;
          // The requests are read before the serial number is fitted; either
          // failure means the module is not called.
          if (!GetSelfDefPubKeyInfo(env_.modules, requests, info)) return status::kNoSignValue;
          const StatusCode fitted = serial.fit(keySerial);
          if (fitted != status::kOk) return fitted;
          int calls = 0;
          StatusCode second = status::kOk;
          const StatusCode r = queryThenCall(
              [&](uint8_t* out, int* size) {
                const StatusCode c =
                    sign(random, serial.c_str(), info.data(), static_cast<int>(info.size()), out, size);
                if (++calls == 2) second = c;
                return c;
              },
              output);
          // A failing size query passes its code on; a failing second call
          // is -1201, the module's code not kept.
          return second != status::kOk ? status::kNoSignValue : r;
        });
    if (code != status::kOk) return publishError(code);
    putBstr(bstrSign, SignValueText(output));
    setErrorNo(status::kOk);
    return kSOk;
  });
}

}  // namespace vt
