// Definitions of the type library's GUIDs (IID_IVartok, CLSID_Vartok,
// LIBID_ArdelComLib), declared by the header that widl writes from the IDL.
#include <initguid.h>

#include "vartok_idl.h"
