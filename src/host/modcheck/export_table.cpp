#include "export_table.h"

#include "vartok/key_module.h"

namespace vt::modcheck {
namespace {

constexpr Input kSerial[] = {Input::Serial};
constexpr Input kDn[] = {Input::Dn};
constexpr Input kSign[] = {Input::Random4, Input::Serial, Input::KeyInfo};
constexpr Input kInit[] = {Input::Serial, Input::Pin, Input::Pin};
constexpr Input kDelete[] = {Input::DnWithLength, Input::Serial, Input::ResultOut};
constexpr Input kRequest[] = {Input::RequestText, Input::Serial};
constexpr Input kWrite[] = {Input::Serial, Input::Certificates};

constexpr int kCheck = VT_CHECK_BUFFER_SIZE;
constexpr int kCspBytes = VT_CSP_NAME_BUFFER_SIZE;
constexpr int kCspSize = VT_CSP_NAME_OFFERED_SIZE;

// In the order they are checked: GetMediaID gives the serial number and
// getAllCertDN the DN that later exports take.
const ExportEntry kTable[] = {
    {"GetMediaID", Shape::Fixed, {}, false, VT_MEDIA_ID_BUFFER_SIZE, VT_MEDIA_ID_BUFFER_SIZE, VT_MEDIA_ID_BUFFER_SIZE},
    {"GetListNum", Shape::Count, {}},
    {"CheckDriver", Shape::Check, {}, false, kCheck, kCheck},
    {"CheckCSP", Shape::Check, {}, false, kCheck, kCheck},
    {"CheckDevice", Shape::Check, {}, false, kCheck, kCheck},
    {"CSPName", Shape::Fixed, {}, false, kCspBytes, kCspSize, kCspSize},
    {"GetIDValue", Shape::Query, kSerial, true},
    {"getAllCertDN", Shape::Query, kSerial},
    {"GetDeviceSN", Shape::Fixed, kDn, false, kCspBytes, kCspSize, kCspSize},
    {"GetCSPName", Shape::Fixed, kDn, false, kCspBytes, kCspSize, kCspSize},
    {"GetPubKeySignValue", Shape::Query, kSign, true},
    {"clearPinCache", Shape::Status, kSerial},
    {"clearAllPinCache", Shape::Status, {}},
    {"CreatePKCS10", Shape::Request, kRequest, false, VT_REQUEST_BUFFER_SIZE, VT_REQUEST_BUFFER_SIZE, 0, true},
    {"WritePKCS7", Shape::Status, kWrite, false, 0, 0, 0, true},
    {"deleteTempKeyOrCert", Shape::Status, kDelete, false, 0, 0, 0, true},
    {"InitCard", Shape::Status, kInit, false, 0, 0, 0, true},
};

}  // namespace

std::span<const ExportEntry> exportTable() { return kTable; }

const ExportEntry* findExport(std::string_view name) {
  for (const ExportEntry& e : kTable)
    if (name == e.name) return &e;
  return nullptr;
}

}  // namespace vt::modcheck
