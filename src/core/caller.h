// Who is calling the control. A COM object placed in a page by a browser
// knows the page; an object without a site (cscript, a local script), the
// command-line host and tests are local code.
#pragma once
#include <string>

namespace vt {

class Caller {
 public:
  enum class Kind {
    Local,        // no page: local code, allowed
    Page,         // a page at the address given
    PageUnknown,  // a page whose address cannot be read
  };
  virtual ~Caller() = default;
  // `url` receives the page's address (as the host gives it) for Kind::Page.
  virtual Kind page(std::u16string& url) = 0;
};

}  // namespace vt
