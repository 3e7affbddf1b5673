// The server's fixed identifiers. Written once; never change them: pages,
// installers and registered type libraries depend on them.
#pragma once
#include "platform/error_info.h"

namespace vt {

// {CLSID} of the Vartok class: {6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}
constexpr Guid kClsidVartok = {0x4E, 0x2C, 0x0B, 0x6F, 0x51, 0x8A, 0x7B, 0x4D,
                               0x9E, 0x3C, 0x52, 0xA1, 0xD0, 0xF7, 0xB3, 0x18};
constexpr const char16_t* kClsidVartokText = u"{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}";
// {IID} of IVartok: {A3D5E7F1-2B46-4C8D-8F19-7E6C5B4A3D21}
constexpr const char16_t* kIidVartokText = u"{A3D5E7F1-2B46-4C8D-8F19-7E6C5B4A3D21}";
// {LIBID} of ArdelComLib: {C8E1F2A3-5D67-4B89-A0B1-C2D3E4F50617}
constexpr const char16_t* kLibidText = u"{C8E1F2A3-5D67-4B89-A0B1-C2D3E4F50617}";
// {AppID}: {D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}
constexpr const char16_t* kAppidText = u"{D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}";

constexpr const char16_t* kProgIdVersioned = u"Vartok.Vartok.1";
constexpr const char16_t* kProgId = u"Vartok.Vartok";

}  // namespace vt
