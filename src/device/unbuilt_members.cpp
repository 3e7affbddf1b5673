// Device members not built yet: E_NOTIMPL.
#include "core/control.h"

namespace vt {

HResult Control::checkDriverEdition(BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::checkDriver(BstrIn, int32_t*) noexcept { return kENotImpl; }
HResult Control::checkCSP(BstrIn, int32_t*) noexcept { return kENotImpl; }
HResult Control::checkDevice(BstrIn, int32_t*) noexcept { return kENotImpl; }
HResult Control::getMediaID(BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::getAllMediaID(Bstr*) noexcept { return kENotImpl; }
HResult Control::getMediaIDCounts(BstrIn, int32_t*) noexcept { return kENotImpl; }
HResult Control::getAllMediaIDCounts(int32_t*) noexcept { return kENotImpl; }
HResult Control::CSPName(BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::initCardWithMediaID(BstrIn, BstrIn, BstrIn) noexcept { return kENotImpl; }
HResult Control::initCard(BstrIn, BstrIn) noexcept { return kENotImpl; }
HResult Control::getDeviceID(BstrIn, BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::getCSPName(BstrIn, BstrIn, Bstr*) noexcept { return kENotImpl; }
HResult Control::getDevicePID(Bstr*) noexcept { return kENotImpl; }
HResult Control::clearAllPinCache(int32_t*) noexcept { return kENotImpl; }
HResult Control::clearPinCache(BstrIn, BstrIn, int32_t*) noexcept { return kENotImpl; }

}  // namespace vt
