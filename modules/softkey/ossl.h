// Owners for the OpenSSL objects the software key uses.
#pragma once
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace softkey {

// Stateless deleter whose free function is a template argument, so with an empty-class-optimising
// unique_ptr the owner is no larger than a raw pointer.
template <class T, void (*Free)(T*)>
struct OsslDeleter {
  // Runs only for a non-null pointer, because unique_ptr skips its deleter when it is empty.
  void operator()(T* p) const { Free(p); }
};
// Owning is exclusive: a pointer handed to OpenSSL for keeps must be released first, or it is
// freed twice.
template <class T, void (*Free)(T*)>
using OsslPtr = std::unique_ptr<T, OsslDeleter<T, Free>>;

// BIO_free_all returns void and frees a whole chain, while BIO_free returns int and would not fit
// the Free parameter.
inline void freeBio(BIO* b) { BIO_free_all(b); }

using PkeyPtr = OsslPtr<EVP_PKEY, EVP_PKEY_free>;
using PkeyCtxPtr = OsslPtr<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtxPtr = OsslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using CipherCtxPtr = OsslPtr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using ReqPtr = OsslPtr<X509_REQ, X509_REQ_free>;
using X509Ptr = OsslPtr<X509, X509_free>;
using NamePtr = OsslPtr<X509_NAME, X509_NAME_free>;
using BioPtr = OsslPtr<BIO, freeBio>;
using BnPtr = OsslPtr<BIGNUM, BN_free>;
using EcdsaSigPtr = OsslPtr<ECDSA_SIG, ECDSA_SIG_free>;

}  // namespace softkey
