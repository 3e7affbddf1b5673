#include "core/messages.h"

namespace vt {

namespace {
struct Entry {
  StatusCode code;
  const char16_t* text;
};
// Texts exactly as pages and support staff know them, misspellings included.
constexpr Entry kTable[] = {
    {-10006, u"The page is not allowed to use this control."},
    {-10003, u"The parameter is error."},
    {-10000, u"The system cannot find the file specified."},
    {-411, u"Funtion is not supported."},
    {-410, u"The error occurred when verify PKCS#7 package."},
    {-409, u"The error occurred when construting PKCS#7 package."},
    {-408, u"The error occurred when writing certificate to usbkey."},
    {-407, u"The error occurred when parsing the PKCS#7 pacage."},
    {-405, u"The certificate does not exist."},
    {-404, u"The error occurred when creating pkcs10."},
    {-403, u"The error occurred when Generating keypair."},
    {-359, u"Did not get the random!"},
    {-353, u"Do not write cert again."},
    {-352, u"The error occurred when writing objects."},
    {-351, u"The error occurred when exporting public key."},
    {-302, u"Read data error."},
    {-221, u"The UsbKey is locked."},
    {-200, u"The Pin verifed error."},
    {-105, u"An internal consistency timer has expired."},
    {-104, u"Not enough memory available to complete this command."},
    {-102, u"There is not any UsbKey."},
    {-101, u"There is not any UsbKey."},
};
constexpr const char16_t* kOther = u"Other error.";
}  // namespace

const char16_t* messageFor(StatusCode code) noexcept {
  for (const Entry& e : kTable)
    if (e.code == code) return e.text;
  return kOther;
}

const char16_t* callPathMessageFor(StatusCode code) noexcept {
  switch (code) {
    case status::kTypeNotConfigured: return u"Can not find Registry configure.";
    case status::kModuleNotLoadable: return u"Load DLL of registry configure failed.";
    case status::kExportMissing: return u"DLL Interface Error.";
    default: return nullptr;
  }
}

}  // namespace vt
