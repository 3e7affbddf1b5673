// Windows keeps the person's answers in the person's own registry hive.
#include "platform/consent_store.h"
#include "platform/registry.h"

namespace vt {

ConsentStore& systemConsentStore() {
  static RegistryConsentStore store(systemRegistry());
  return store;
}

}  // namespace vt
