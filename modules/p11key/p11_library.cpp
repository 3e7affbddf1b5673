#include "p11_library.h"

#include "ck_rv_codes.h"
#include "p11key_status.h"

namespace p11key {

int Library::open(const std::filesystem::path& path, const std::string& initArgs, std::unique_ptr<Library>& out) {
  std::unique_ptr<Library> l(new Library());
  l->path_ = path;
  l->initArgs_ = initArgs;
  l->lib_ = vtmod::os::SharedLibrary::open(path);
  if (!l->lib_) return code::kNoLibrary;
  const auto getList = reinterpret_cast<CK_C_GetFunctionList>(l->lib_->symbol("C_GetFunctionList"));
  CK_FUNCTION_LIST* fn = nullptr;
  if (!getList || getList(&fn) != CKR_OK || !fn || !fn->C_Initialize || !fn->C_Finalize) return code::kNoLibrary;
  CK_C_INITIALIZE_ARGS args = {};
  args.flags = CKF_OS_LOCKING_OK;
  if (!l->initArgs_.empty()) args.pReserved = l->initArgs_.data();
  const CK_RV rv = fn->C_Initialize(&args);
  if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return code::kNoLibrary;
  l->fn_ = fn;
  // Initialised by another part of this process: finalising would pull it
  // from under that part.
  l->finalize_ = rv == CKR_OK;
  out = std::move(l);
  return code::kOk;
}

Library::~Library() {
  if (fn_ && finalize_) fn_->C_Finalize(nullptr);
}

int Session::open(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, Session& out) {
  CK_SESSION_HANDLE h = 0;
  const CK_RV rv = fn->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &h);
  if (rv != CKR_OK) return codeForRv(rv);
  out = Session(fn, h);
  return code::kOk;
}

void Session::close() noexcept {
  if (fn_) fn_->C_CloseSession(h_);
  fn_ = nullptr;
}

}  // namespace p11key
