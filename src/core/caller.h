// Who is calling the control. A COM object placed in a page by a browser
// knows the page; an object without a site (cscript, a local script), the
// command-line host and tests are local code.
#pragma once
#include <string>
#include <vector>

namespace vt {

class Caller {
 public:
  enum class Kind {
    Local,        // no page (no site, or a script host's): local code, allowed
    Page,         // a page at the addresses given
    PageUnknown,  // a page whose address cannot be read
  };
  virtual ~Caller() = default;
  // For Kind::Page, `urls` receives every address the host tells of the
  // page (the document's own, the top-level window's); all must be allowed.
  virtual Kind page(std::vector<std::u16string>& urls) = 0;
};

}  // namespace vt
