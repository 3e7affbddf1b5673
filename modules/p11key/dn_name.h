// A DN text as a name, for comparing with X509_NAME_cmp rather than as
// text: "/C=CN/O=Bank/CN=Alice" (most significant first) or the RFC 4514
// text getAllCertDN gives ("CN=Alice,O=Bank,C=CN", most specific first;
// '\' escapes of a character or two hex digits, '+' joining the attributes
// of one RDN). Attribute names are OpenSSL's short or long names or dotted
// OIDs; "E" is the e-mail address. Values are UTF-8.
#pragma once
#include <string_view>

#include "codec/openssl_owners.h"

namespace p11key {

// Null when the text is not a DN of that form.
vt::X509NamePtr parseDn(std::string_view text);

}  // namespace p11key
