// Core code that calls a member: the members' layer defines it, so with
// only the core linked the link fails on its name.
#include "core/control.h"

int main(int argc, char**) {
  vt::Control* control = nullptr;
  vt::Bstr id = nullptr;
  if (argc > 99) return static_cast<int>(control->getMediaID(u"", &id));
  return 0;
}
