// Each member's floor: the lookup of its key type's module and the module's
// load, export lookup, call (query and answer, as the member makes them)
// and free, on whatever registry and loader the Floor is given: the
// in-memory registry natively, the real registry under Windows.
#pragma once
#include "floor.h"

namespace vt::bench {

int floorGetIDValue(Floor& f);
int floorGetMediaID(Floor& f);
int floorCheckDevice(Floor& f);
int floorCreatePKCS10(Floor& f);
int floorWritePKCS7(Floor& f);
int floorGetAllCertDN(Floor& f);
int floorGetPubKeySignValue(Floor& f);
// The walks over all key types: one listing, then each type's module.
int floorGetAllMediaID(Floor& f);
int floorGetAllMediaIDCounts(Floor& f);
int floorClearAllPinCache(Floor& f);

}  // namespace vt::bench
