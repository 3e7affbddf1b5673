// The key pairs of the software key: generation, sealing of private keys
// under the PIN's sealing key, public key forms, and signatures.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"

namespace softkey {

enum class KeyKind { Rsa2048, Rsa3072, Rsa4096, Ec256 };

const char* kindName(KeyKind kind);  // "RSA2048", ..., "EC256"
std::optional<KeyKind> kindFromName(std::string_view name);

EvpPkeyPtr generateKeyPair(KeyKind kind);  // null on failure

// AES-256-GCM with a random IV; `label` (the object's id) is bound in as
// additional data, so a sealed key cannot be moved to another object.
// Layout: IV (12) | tag (16) | ciphertext. Empty on failure.
Bytes sealPrivateKey(EVP_PKEY* key, const Secret& sealingKey, std::string_view label);
// Null when the sealing key is not the one, or the bytes were changed.
EvpPkeyPtr openPrivateKey(const Bytes& sealed, const Secret& sealingKey, std::string_view label);

Bytes publicKeyDer(EVP_PKEY* key);           // DER SubjectPublicKeyInfo
EvpPkeyPtr publicKeyFromDer(const Bytes& der);  // null when not one

// The key as the control lays it out in its public-key info: the RSA
// modulus, unsigned big-endian, minimal length; or the 64 bytes X | Y of an
// EC P-256 point. `ec` tells which.
std::optional<Bytes> keyInfoForm(EVP_PKEY* key, bool& ec);

// One signature record: a 2-byte big-endian length, then the signature.
// RSA: PKCS#1 v1.5 over SHA-256, as long as the modulus. EC: ECDSA over
// SHA-256 as r | s, 32 bytes each, so an EC record is 66 bytes starting
// 0x00 0x40. Empty on failure.
Bytes signRecord(EVP_PKEY* key, const Bytes& message);
std::size_t recordSize(EVP_PKEY* key);

// A DN as text: most specific name first (RFC 4514 order and escapes),
// UTF-8 kept, and '|' written as \7C so that a list joined by "||" splits
// back unambiguously.
std::string dnText(const X509_NAME* name);

}  // namespace softkey
