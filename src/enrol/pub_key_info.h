// SelfDefPubKeyInfo: the public keys of one to three PKCS#10 requests in the
// control's own byte layout, for the module to sign over.
//   EC (64-byte key):   00 20 | X (32) | 00 20 | Y (32)            68 bytes
//   RSA (n-byte modulus): n (2 bytes) | modulus | 00 03 | 01 00 01  n + 7
// Items in the order of the requests, joined by "||"; 1,000 bytes at most.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vt {

class ModuleLoader;

constexpr std::size_t kPubKeyInfoLimit = 1000;
constexpr std::size_t kPubKeyBuffer = 2048;

// The public key of one request (PEM or bare base64 of its DER): a 65-byte
// key bit string as the 64 bytes after its first (an uncompressed EC point),
// any other key as its RSA modulus, big-endian, minimal length, at most
// 2,048 bytes. `exponent`: 65537 for an RSA key (whatever the request holds),
// 0 for a 64-byte key.
bool ReadRequestPubKey(ModuleLoader& loader, std::u16string_view request, std::vector<uint8_t>& key,
                       uint32_t& exponent);

// Appends the item of one request to `out` when it fits in `spaceLeft`
// bytes; nothing is appended on failure.
bool BuildPubKeyItem(ModuleLoader& loader, std::u16string_view request, std::vector<uint8_t>& out,
                     std::size_t spaceLeft);

// The items of the requests in `text` ("||"-joined, at most three). False
// when a request is empty, cannot be read, or the whole exceeds 1,000 bytes.
bool GetSelfDefPubKeyInfo(ModuleLoader& loader, std::u16string_view text, std::vector<uint8_t>& info);

}  // namespace vt
