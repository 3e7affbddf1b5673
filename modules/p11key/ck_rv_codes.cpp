#include "ck_rv_codes.h"

#include <algorithm>

#include "p11key_status.h"

namespace p11key {
namespace {

// Why some rows say what they say:
//  - removal shows as DEVICE_REMOVED, TOKEN_NOT_PRESENT or, for a session
//    held across calls, SESSION_HANDLE_INVALID / SESSION_CLOSED: all -101;
//  - a cancelled PIN pad or a person rejecting the operation: -200, the
//    "no PIN" answer;
//  - codes that only a fault of ours can cause (bad arguments, operation
//    state, data we built) are -1103;
//  - BUFFER_TOO_SMALL after we offered the size the library asked for is
//    the library contradicting itself: -302.
constexpr RvCode kTable[] = {
    {CKR_OK, code::kOk, "CKR_OK"},
    {CKR_CANCEL, code::kPin, "CKR_CANCEL"},
    {CKR_HOST_MEMORY, code::kNoMemory, "CKR_HOST_MEMORY"},
    {CKR_SLOT_ID_INVALID, code::kNoToken, "CKR_SLOT_ID_INVALID"},
    {CKR_GENERAL_ERROR, code::kTokenFailed, "CKR_GENERAL_ERROR"},
    {CKR_FUNCTION_FAILED, code::kTokenFailed, "CKR_FUNCTION_FAILED"},
    {CKR_ARGUMENTS_BAD, code::kInternal, "CKR_ARGUMENTS_BAD"},
    {CKR_NO_EVENT, code::kTokenFailed, "CKR_NO_EVENT"},
    {CKR_NEED_TO_CREATE_THREADS, code::kNoLibrary, "CKR_NEED_TO_CREATE_THREADS"},
    {CKR_CANT_LOCK, code::kNoLibrary, "CKR_CANT_LOCK"},
    {CKR_ATTRIBUTE_READ_ONLY, code::kUnsupported, "CKR_ATTRIBUTE_READ_ONLY"},
    {CKR_ATTRIBUTE_SENSITIVE, code::kInternal, "CKR_ATTRIBUTE_SENSITIVE"},
    {CKR_ATTRIBUTE_TYPE_INVALID, code::kUnsupported, "CKR_ATTRIBUTE_TYPE_INVALID"},
    {CKR_ATTRIBUTE_VALUE_INVALID, code::kUnsupported, "CKR_ATTRIBUTE_VALUE_INVALID"},
    {CKR_ACTION_PROHIBITED, code::kUnsupported, "CKR_ACTION_PROHIBITED"},
    {CKR_DATA_INVALID, code::kInternal, "CKR_DATA_INVALID"},
    {CKR_DATA_LEN_RANGE, code::kInternal, "CKR_DATA_LEN_RANGE"},
    {CKR_DEVICE_ERROR, code::kTokenFailed, "CKR_DEVICE_ERROR"},
    {CKR_DEVICE_MEMORY, code::kStoreWrite, "CKR_DEVICE_MEMORY"},
    {CKR_DEVICE_REMOVED, code::kNoToken, "CKR_DEVICE_REMOVED"},
    {CKR_ENCRYPTED_DATA_INVALID, code::kInternal, "CKR_ENCRYPTED_DATA_INVALID"},
    {CKR_ENCRYPTED_DATA_LEN_RANGE, code::kInternal, "CKR_ENCRYPTED_DATA_LEN_RANGE"},
    {CKR_FUNCTION_CANCELED, code::kPin, "CKR_FUNCTION_CANCELED"},
    {CKR_FUNCTION_NOT_PARALLEL, code::kInternal, "CKR_FUNCTION_NOT_PARALLEL"},
    {CKR_FUNCTION_NOT_SUPPORTED, code::kUnsupported, "CKR_FUNCTION_NOT_SUPPORTED"},
    {CKR_KEY_HANDLE_INVALID, code::kNotFound, "CKR_KEY_HANDLE_INVALID"},
    {CKR_KEY_SIZE_RANGE, code::kUnsupported, "CKR_KEY_SIZE_RANGE"},
    {CKR_KEY_TYPE_INCONSISTENT, code::kUnsupported, "CKR_KEY_TYPE_INCONSISTENT"},
    {CKR_KEY_NOT_NEEDED, code::kInternal, "CKR_KEY_NOT_NEEDED"},
    {CKR_KEY_CHANGED, code::kInternal, "CKR_KEY_CHANGED"},
    {CKR_KEY_NEEDED, code::kInternal, "CKR_KEY_NEEDED"},
    {CKR_KEY_INDIGESTIBLE, code::kInternal, "CKR_KEY_INDIGESTIBLE"},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, code::kUnsupported, "CKR_KEY_FUNCTION_NOT_PERMITTED"},
    {CKR_KEY_NOT_WRAPPABLE, code::kInternal, "CKR_KEY_NOT_WRAPPABLE"},
    {CKR_KEY_UNEXTRACTABLE, code::kInternal, "CKR_KEY_UNEXTRACTABLE"},
    {CKR_MECHANISM_INVALID, code::kUnsupported, "CKR_MECHANISM_INVALID"},
    {CKR_MECHANISM_PARAM_INVALID, code::kUnsupported, "CKR_MECHANISM_PARAM_INVALID"},
    {CKR_OBJECT_HANDLE_INVALID, code::kNotFound, "CKR_OBJECT_HANDLE_INVALID"},
    {CKR_OPERATION_ACTIVE, code::kInternal, "CKR_OPERATION_ACTIVE"},
    {CKR_OPERATION_NOT_INITIALIZED, code::kInternal, "CKR_OPERATION_NOT_INITIALIZED"},
    {CKR_PIN_INCORRECT, code::kPin, "CKR_PIN_INCORRECT"},
    {CKR_PIN_INVALID, code::kPin, "CKR_PIN_INVALID"},
    {CKR_PIN_LEN_RANGE, code::kPin, "CKR_PIN_LEN_RANGE"},
    {CKR_PIN_EXPIRED, code::kPinExpired, "CKR_PIN_EXPIRED"},
    {CKR_PIN_LOCKED, code::kLocked, "CKR_PIN_LOCKED"},
    {CKR_SESSION_CLOSED, code::kNoToken, "CKR_SESSION_CLOSED"},
    {CKR_SESSION_COUNT, code::kTokenBusy, "CKR_SESSION_COUNT"},
    {CKR_SESSION_HANDLE_INVALID, code::kNoToken, "CKR_SESSION_HANDLE_INVALID"},
    {CKR_SESSION_PARALLEL_NOT_SUPPORTED, code::kInternal, "CKR_SESSION_PARALLEL_NOT_SUPPORTED"},
    {CKR_SESSION_READ_ONLY, code::kStoreWrite, "CKR_SESSION_READ_ONLY"},
    {CKR_SESSION_EXISTS, code::kTokenBusy, "CKR_SESSION_EXISTS"},
    {CKR_SESSION_READ_ONLY_EXISTS, code::kTokenBusy, "CKR_SESSION_READ_ONLY_EXISTS"},
    {CKR_SESSION_READ_WRITE_SO_EXISTS, code::kTokenBusy, "CKR_SESSION_READ_WRITE_SO_EXISTS"},
    {CKR_SIGNATURE_INVALID, code::kInternal, "CKR_SIGNATURE_INVALID"},
    {CKR_SIGNATURE_LEN_RANGE, code::kInternal, "CKR_SIGNATURE_LEN_RANGE"},
    {CKR_TEMPLATE_INCOMPLETE, code::kUnsupported, "CKR_TEMPLATE_INCOMPLETE"},
    {CKR_TEMPLATE_INCONSISTENT, code::kUnsupported, "CKR_TEMPLATE_INCONSISTENT"},
    {CKR_TOKEN_NOT_PRESENT, code::kNoToken, "CKR_TOKEN_NOT_PRESENT"},
    {CKR_TOKEN_NOT_RECOGNIZED, code::kNoToken, "CKR_TOKEN_NOT_RECOGNIZED"},
    {CKR_TOKEN_WRITE_PROTECTED, code::kStoreWrite, "CKR_TOKEN_WRITE_PROTECTED"},
    {CKR_UNWRAPPING_KEY_SIZE_RANGE, code::kInternal, "CKR_UNWRAPPING_KEY_SIZE_RANGE"},
    {CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT, code::kInternal, "CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT"},
    {CKR_USER_ALREADY_LOGGED_IN, code::kInternal, "CKR_USER_ALREADY_LOGGED_IN"},
    {CKR_USER_NOT_LOGGED_IN, code::kPin, "CKR_USER_NOT_LOGGED_IN"},
    {CKR_USER_PIN_NOT_INITIALIZED, code::kPin, "CKR_USER_PIN_NOT_INITIALIZED"},
    {CKR_USER_TYPE_INVALID, code::kInternal, "CKR_USER_TYPE_INVALID"},
    {CKR_USER_ANOTHER_ALREADY_LOGGED_IN, code::kTokenBusy, "CKR_USER_ANOTHER_ALREADY_LOGGED_IN"},
    {CKR_USER_TOO_MANY_TYPES, code::kTokenBusy, "CKR_USER_TOO_MANY_TYPES"},
    {CKR_WRAPPED_KEY_INVALID, code::kInternal, "CKR_WRAPPED_KEY_INVALID"},
    {CKR_WRAPPED_KEY_LEN_RANGE, code::kInternal, "CKR_WRAPPED_KEY_LEN_RANGE"},
    {CKR_WRAPPING_KEY_HANDLE_INVALID, code::kInternal, "CKR_WRAPPING_KEY_HANDLE_INVALID"},
    {CKR_WRAPPING_KEY_SIZE_RANGE, code::kInternal, "CKR_WRAPPING_KEY_SIZE_RANGE"},
    {CKR_WRAPPING_KEY_TYPE_INCONSISTENT, code::kInternal, "CKR_WRAPPING_KEY_TYPE_INCONSISTENT"},
    {CKR_RANDOM_SEED_NOT_SUPPORTED, code::kUnsupported, "CKR_RANDOM_SEED_NOT_SUPPORTED"},
    {CKR_RANDOM_NO_RNG, code::kUnsupported, "CKR_RANDOM_NO_RNG"},
    {CKR_DOMAIN_PARAMS_INVALID, code::kUnsupported, "CKR_DOMAIN_PARAMS_INVALID"},
    {CKR_CURVE_NOT_SUPPORTED, code::kUnsupported, "CKR_CURVE_NOT_SUPPORTED"},
    {CKR_BUFFER_TOO_SMALL, code::kNonsense, "CKR_BUFFER_TOO_SMALL"},
    {CKR_SAVED_STATE_INVALID, code::kInternal, "CKR_SAVED_STATE_INVALID"},
    {CKR_INFORMATION_SENSITIVE, code::kInternal, "CKR_INFORMATION_SENSITIVE"},
    {CKR_STATE_UNSAVEABLE, code::kInternal, "CKR_STATE_UNSAVEABLE"},
    {CKR_CRYPTOKI_NOT_INITIALIZED, code::kNoLibrary, "CKR_CRYPTOKI_NOT_INITIALIZED"},
    {CKR_CRYPTOKI_ALREADY_INITIALIZED, code::kNoLibrary, "CKR_CRYPTOKI_ALREADY_INITIALIZED"},
    {CKR_MUTEX_BAD, code::kInternal, "CKR_MUTEX_BAD"},
    {CKR_MUTEX_NOT_LOCKED, code::kInternal, "CKR_MUTEX_NOT_LOCKED"},
    {CKR_NEW_PIN_MODE, code::kUnsupported, "CKR_NEW_PIN_MODE"},
    {CKR_NEXT_OTP, code::kUnsupported, "CKR_NEXT_OTP"},
    {CKR_EXCEEDED_MAX_ITERATIONS, code::kInternal, "CKR_EXCEEDED_MAX_ITERATIONS"},
    {CKR_FIPS_SELF_TEST_FAILED, code::kNoLibrary, "CKR_FIPS_SELF_TEST_FAILED"},
    {CKR_LIBRARY_LOAD_FAILED, code::kNoLibrary, "CKR_LIBRARY_LOAD_FAILED"},
    {CKR_PIN_TOO_WEAK, code::kPin, "CKR_PIN_TOO_WEAK"},
    {CKR_PUBLIC_KEY_INVALID, code::kUnsupported, "CKR_PUBLIC_KEY_INVALID"},
    {CKR_FUNCTION_REJECTED, code::kPin, "CKR_FUNCTION_REJECTED"},
};

}  // namespace

const RvCode* rvTable(std::size_t& count) {
  count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

int codeForRv(CK_RV rv) {
  const auto* end = kTable + sizeof kTable / sizeof kTable[0];
  const auto* it = std::lower_bound(kTable, end, rv, [](const RvCode& r, CK_RV v) { return r.rv < v; });
  return it != end && it->rv == rv ? it->code : code::kTokenFailed;
}

}  // namespace p11key
