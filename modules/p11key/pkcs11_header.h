// The PKCS#11 header: p11-kit's (libp11-kit-dev), which needs no macros of
// ours and packs its structures to 1 byte on Windows, as that ABI wants.
#pragma once
#include <p11-kit/pkcs11.h>
