/* Vartok key-type module interface.

   A key-type module is a DLL (a shared object on Linux) that the Vartok
   control loads by the path its key type names, for one call: it looks up
   one export by its name, calls it, and frees the module again. A module
   keeps nothing it needs between calls unless it keeps itself loaded.

   Rules for every export:
   - C calling convention (cdecl: the caller removes the arguments), on x86
     too, and undecorated names ("GetIDValue", not "_GetIDValue@12").
   - Text is 8-bit text in the system ANSI code page, NUL-terminated; "int"
     is signed 32-bit.
   - The return value is a status: 0 success; any other value is the
     failure, passed on to the page unchanged as errorNo. VT_BUFFER_TOO_SMALL
     (-1101) means the buffer offered was too small, with the size needed
     left in the size variable.
   - Output buffers belong to the control and are zero-filled before the
     call. A module writes at most *size bytes (the size offered) and never
     past them; a text output ends in a NUL within those bytes.
   - Two ways a variable-length answer is fetched:
     * Size query (GetIDValue, GetPubKeySignValue, getAllCertDN): a first
       call with out == NULL and *size == 0; the module answers 0 and sets
       *size to the bytes it needs. Then a second call with a zeroed buffer
       of exactly that size; the module answers 0 and sets *size to the
       bytes of its answer, at most the size offered (a text's NUL is
       written but not counted: a text of n characters asks for n + 1
       bytes and answers n). A size below 0, a size
       above VT_MAX_OUTPUT_SIZE, or a second answer larger than the size
       offered is refused by the control with -10004.
     * Fixed buffer with one retry (GetMediaID, CSPName, GetDeviceSN,
       GetCSPName): the control offers a buffer; a module needing more
       answers -1101 and sets *size to what it needs (the text and its
       NUL). The control then calls once more with a buffer of that size
       (plus one spare byte) and *size as the module left it. A second
       -1101 is the answer: there is no third call.
   - The input pointers are valid only during the call: copy what you keep.
   - An export is called from any thread; several may run at once.

   vartok-modcheck checks a module against these rules. */
#ifndef VARTOK_KEY_MODULE_H
#define VARTOK_KEY_MODULE_H

#ifdef __cplusplus
#define VT_EXTERN_C extern "C"
#else
#define VT_EXTERN_C
#endif

#ifndef VT_CDECL
#if defined(_WIN32)
#define VT_CDECL __cdecl
#else
#define VT_CDECL
#endif
#endif

/* Put before an export's definition: exported, undecorated, C linkage. */
#ifndef VT_MODULE_EXPORT
#if defined(_WIN32)
#define VT_MODULE_EXPORT VT_EXTERN_C __declspec(dllexport)
#else
#define VT_MODULE_EXPORT VT_EXTERN_C __attribute__((visibility("default")))
#endif
#endif

/* Statuses that mean something to the control. */
#define VT_OK 0
#define VT_BUFFER_TOO_SMALL (-1101)
/* The largest size a module may ask for or report: above it the control
   refuses the answer with -10004 without allocating. */
#define VT_MAX_OUTPUT_SIZE (16 * 1024 * 1024)

/* Buffer sizes the control uses. A key serial number (media ID) arrives in
   a 128-byte buffer: at most 127 bytes and its NUL. A DN arrives as at most
   2,600 bytes with its NUL. */
#define VT_SERIAL_BUFFER_SIZE 128
#define VT_DN_BUFFER_SIZE 2600
#define VT_CHECK_BUFFER_SIZE 1024        /* CheckDriver, CheckCSP, CheckDevice */
#define VT_MEDIA_ID_BUFFER_SIZE 2600     /* GetMediaID: 2,600 bytes, *size 2600 */
#define VT_CSP_NAME_BUFFER_SIZE 260      /* CSPName, GetDeviceSN, GetCSPName: 260 bytes */
#define VT_CSP_NAME_OFFERED_SIZE 259     /*   ... with *size 259 */
#define VT_REQUEST_BUFFER_SIZE 4096      /* CreatePKCS10 */

#ifdef __cplusplus
extern "C" {
#endif

/* "GetIDValue": the key's identity value for the media ID.
   mediaId in: the key's serial number. out: the value's bytes (size query). */
typedef int(VT_CDECL* VtGetIDValueFn)(const char* mediaId, unsigned char* out, int* size);

/* "GetPubKeySignValue": a signature with the key's private key.
   random4 in: 4 bytes. keySerial in. keyInfo in: keyInfoLength bytes
   (the public-key information the control built). out: the signature's
   bytes (size query). */
typedef int(VT_CDECL* VtGetPubKeySignValueFn)(const unsigned char* random4, const char* keySerial,
                                              const unsigned char* keyInfo, int keyInfoLength, unsigned char* out,
                                              int* size);

/* "getAllCertDN": the DNs of the certificates on the key, as text (size
   query). */
typedef int(VT_CDECL* VtGetAllCertDNFn)(const char* keySerial, char* out, int* size);

/* "GetMediaID": the media IDs of the plugged-in keys, joined by "|".
   out: 2,600 bytes offered with *size 2600; -1101 with a larger *size gets
   one retry. */
typedef int(VT_CDECL* VtGetMediaIDFn)(char* out, int* size);

/* "CSPName": the name of the key type's CSP. out: 260 bytes offered with
   *size 259; -1101 with *size 260 or more gets one retry. */
typedef int(VT_CDECL* VtCSPNameFn)(char* out, int* size);

/* "GetDeviceSN" (the media ID of the key holding the certificate of that
   DN) and "GetCSPName" (the CSP name for it): dn in, out as CSPName. */
typedef int(VT_CDECL* VtLookupByDnFn)(const char* dn, char* out, int* size);

/* "GetListNum": no arguments; the return value is the number of keys
   plugged in (not a status). */
typedef int(VT_CDECL* VtGetListNumFn)(void);

/* "CheckDriver", "CheckCSP", "CheckDevice": buffer1024 is a zeroed
   1,024-byte buffer the module may fill with a NUL-terminated text. The
   return value is an answer, not a status: non-zero yes, 0 no. */
typedef int(VT_CDECL* VtCheckFn)(char* buffer1024);

/* "InitCard": initialises the key of that media ID with the PIN; the PIN
   text comes twice, the same text. Never log or keep the PIN. */
typedef int(VT_CDECL* VtInitCardFn)(const char* mediaId, const char* pin, const char* pinAgain);

/* "clearAllPinCache": forget every PIN the module keeps. */
typedef int(VT_CDECL* VtClearAllPinCacheFn)(void);

/* "clearPinCache": forget the PIN kept for that key. */
typedef int(VT_CDECL* VtClearPinCacheFn)(const char* keySerial);

/* "deleteTempKeyOrCert": removes the temporary key or certificate of that
   DN (dnLength bytes without the NUL) from the key. *result is read on
   success only. */
typedef int(VT_CDECL* VtDeleteTempKeyOrCertFn)(const char* dn, int dnLength, const char* keySerial, int* result);

/* "CreatePKCS10": a key pair and a PKCS#10 request for it.
   request in: requestLength bytes of the page's request parameters.
   out: 4,096 bytes offered with *size 4096; on 0 *size holds the length
   of the request text, its NUL not counted (a counted NUL would reach the
   page as a NUL character). */
typedef int(VT_CDECL* VtCreatePKCS10Fn)(const char* request, int requestLength, const char* keySerial,
                                        unsigned char* out, int* size);

/* "WritePKCS7": writes the certificates (base64 texts joined by "||",
   length bytes) onto the key. */
typedef int(VT_CDECL* VtWritePKCS7Fn)(const char* keySerial, const char* certificates, int length);

/* Optional: what the control tells a module of the caller before a
   member's module calls. A module without this export is called as before. */
typedef struct VtCallerContext {
  unsigned int size;         /* sizeof(VtCallerContext): later fields go after these */
  const char* origin;        /* UTF-8 serialised origin of the page ("https://bank.example"),
                                NULL for local code (a local script, vartok-cli without --origin) */
  const char* keyTypeName;   /* UTF-8 name of the key type as the control knows it; may be NULL */
  void* ownerWindow;         /* Windows: the browser window (HWND) a dialog should be owned by; NULL when none */
} VtCallerContext;
/* cdecl, undecorated. Called once after the module is loaded for a call, before
   the member's first other export. Returns 0; any other value is ignored by the
   control. The pointers are valid only during the call: copy what you keep. */
typedef int (VT_CDECL* VtSetCallerContextFn)(const VtCallerContext* context);
/* export name: "VtSetCallerContext" */

#ifdef __cplusplus
}
#endif

/* A module that defines VT_KEY_MODULE_PROTOTYPES before including this
   header gets the exports declared, so that the compiler checks its
   definitions against them. */
#ifdef VT_KEY_MODULE_PROTOTYPES
VT_MODULE_EXPORT int VT_CDECL GetIDValue(const char* mediaId, unsigned char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL GetPubKeySignValue(const unsigned char* random4, const char* keySerial,
                                                 const unsigned char* keyInfo, int keyInfoLength,
                                                 unsigned char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL getAllCertDN(const char* keySerial, char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL GetMediaID(char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL CSPName(char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL GetDeviceSN(const char* dn, char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL GetCSPName(const char* dn, char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL GetListNum(void);
VT_MODULE_EXPORT int VT_CDECL CheckDriver(char* buffer1024);
VT_MODULE_EXPORT int VT_CDECL CheckCSP(char* buffer1024);
VT_MODULE_EXPORT int VT_CDECL CheckDevice(char* buffer1024);
VT_MODULE_EXPORT int VT_CDECL InitCard(const char* mediaId, const char* pin, const char* pinAgain);
VT_MODULE_EXPORT int VT_CDECL clearAllPinCache(void);
VT_MODULE_EXPORT int VT_CDECL clearPinCache(const char* keySerial);
VT_MODULE_EXPORT int VT_CDECL deleteTempKeyOrCert(const char* dn, int dnLength, const char* keySerial, int* result);
VT_MODULE_EXPORT int VT_CDECL CreatePKCS10(const char* request, int requestLength, const char* keySerial,
                                           unsigned char* out, int* size);
VT_MODULE_EXPORT int VT_CDECL WritePKCS7(const char* keySerial, const char* certificates, int length);
VT_MODULE_EXPORT int VT_CDECL VtSetCallerContext(const VtCallerContext* context);
#endif

#endif /* VARTOK_KEY_MODULE_H */
