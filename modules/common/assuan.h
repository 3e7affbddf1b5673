// The Assuan pieces the PIN prompt speaks to pinentry with live beside the
// codecs (codec/assuan.h), shared with the control's consent question.
#pragma once
#include "codec/assuan.h"

namespace vtmod {
namespace assuan = ::vt::assuan;
}  // namespace vtmod
