// The two module steps behind the media ID and key count members; initCard
// lists its keys with the first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/env.h"
#include "core/key_type_registry.h"
#include "core/status.h"

namespace vt {

struct ShellNumAnswer {
  StatusCode code = status::kOk;
  std::u16string mediaIds;  // the module's "|"-separated list; set only when code is 0
};

// _getShellNum: "GetMediaID" of the type's hardCtrlPath module, with its log
// records. Does not touch errorNo.
ShellNumAnswer getShellNum(const Env& env, const KeyTypeRef& type);

struct ListNumAnswer {
  int32_t count = 0;  // 0 when the export was never called
  StatusCode code = status::kOk;
};

// _getListNum: "GetListNum", whose return is the count, with its log records.
// Does not touch errorNo.
ListNumAnswer getListNum(const Env& env, const KeyTypeRef& type);

}  // namespace vt
