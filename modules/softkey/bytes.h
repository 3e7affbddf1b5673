// Byte strings, the codecs and OpenSSL owners the software key shares with
// the control, and its wiping type for key material.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/base64.h"
#include "codec/der.h"
#include "codec/hex.h"
#include "codec/openssl_owners.h"
#include "codec/pem.h"
#include "codec/split.h"
#include "platform/secret.h"

namespace softkey {

using Bytes = std::vector<uint8_t>;

// Secret bytes (sealing keys, private key DER): never copied, wiped when they go.
using Secret = vt::SecretBytes;

using vt::DecodeBase64Strict;
using vt::DecodePemOrBase64;
using vt::EncodeBase64;
using vt::EncodeBase64Line;
using vt::derInto;
using vt::derOf;
using vt::fromHex;
using vt::splitJoined;
using vt::toHex;

using vt::BignumPtr;
using vt::BioPtr;
using vt::EcdsaSigPtr;
using vt::EvpCipherCtxPtr;
using vt::EvpMdCtxPtr;
using vt::EvpPkeyCtxPtr;
using vt::EvpPkeyPtr;
using vt::Pkcs7Ptr;
using vt::X509NamePtr;
using vt::X509Ptr;
using vt::X509ReqPtr;

Bytes randomBytes(std::size_t n);  // RAND_bytes; throws std::runtime_error on failure

}  // namespace softkey
