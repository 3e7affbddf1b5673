// Where the origin policy may come from: the machine only. Windows: HKLM as
// it is, nothing to load. Linux: /etc/vartok/vartok.reg, taken only when it
// is a plain file owned by root that neither group nor others may write, in
// a folder that no one else may change either; the policy key of whatever
// else was loaded (VARTOK_CONFIG's key types, vartok-cli's --reg files) is
// dropped first, so that no per-user file ever names a policy.
//
// VARTOK_MACHINE_CONFIG names another file in place of /etc/vartok/vartok.reg
// (tests run with a policy of their own). It is held to the same rules, so
// it can only name a file that root wrote and only root can change: it
// gives no user a policy of their own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vt {

struct MachinePolicyStatus {
  bool bad = false;    // the file is there but not the machine's, or malformed: no page is allowed
  std::string detail;  // why, naming the file
};

// Replaces the policy key `policyKey` of HKLM in `registry` by the machine
// file's (none when the file is missing).
MachinePolicyStatus loadMachinePolicy(Registry& registry, std::u16string_view policyKey);

// Linux only: the file loadMachinePolicy reads (VARTOK_MACHINE_CONFIG, else
// /etc/vartok/vartok.reg), for whoever watches it for a change.
std::string machinePolicyFile();

// The facts of a file and of its folder that decide whether it is the
// machine's, and the rule on them (pure, so that it is tested directly).
struct FileFacts {
  bool plainFile = false;
  uint32_t owner = 0;
  uint32_t mode = 0;  // permission bits, with S_ISVTX for a folder
};
// `trustedOwner` is root's id in the product; tests name their own.
bool isMachineFile(const FileFacts& file, const FileFacts& folder, uint32_t trustedOwner);

// Copies the values of `key` (HKLM) from `from` into `to`, after deleting
// the key in `to`.
RegStatus replaceKey(Registry& from, Registry& to, std::u16string_view key);

}  // namespace vt
