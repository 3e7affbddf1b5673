// IObjectWithSite and the page the site belongs to: the origin policy's
// view of who calls a sited object.
#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>
#include <shlguid.h>

#include "host/com/vartok_object.h"

namespace vt::com {

namespace {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  void** out() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A BSTR out value, taken only from a call that succeeded.
class BstrOut {
 public:
  ~BstrOut() { SysFreeString(b_); }
  BSTR* out() { return &b_; }
  std::u16string text() const { return std::u16string(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_)); }
  bool empty() const { return SysStringLen(b_) == 0; }

 private:
  BSTR b_ = nullptr;
};

// What a site tells of the page: nothing (it is no browser's), the
// address, or a browser or document whose address cannot be read.
enum class Found { Nothing, Address, Unreadable };

Found fromAddress(BstrOut& address, std::u16string& url) {
  if (address.empty()) return Found::Unreadable;
  url = address.text();
  return Found::Address;
}

// What the browser's window shows in its address bar: the top-level page.
Found browserLocation(IUnknown* site, std::u16string& url) {
  ComRef<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, services.out())) || !services) return Found::Nothing;
  ComRef<IWebBrowser2> browser;
  if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.out())) || !browser)
    return Found::Nothing;
  BstrOut location;
  if (FAILED(browser->get_LocationURL(location.out()))) return Found::Unreadable;
  return fromAddress(location, url);
}

// The document that holds the object: in a frame, the frame's own page.
Found documentUrl(IUnknown* site, std::u16string& url) {
  ComRef<IOleClientSite> client;
  if (FAILED(site->QueryInterface(IID_IOleClientSite, client.out())) || !client) return Found::Nothing;
  ComRef<IOleContainer> container;
  if (FAILED(client->GetContainer(reinterpret_cast<IOleContainer**>(container.out()))) || !container)
    return Found::Nothing;
  ComRef<IHTMLDocument2> document;
  if (FAILED(container->QueryInterface(IID_IHTMLDocument2, document.out())) || !document) return Found::Nothing;
  BstrOut address;
  if (FAILED(document->get_URL(address.out()))) return Found::Unreadable;
  return fromAddress(address, url);
}

}  // namespace

// Both addresses are asked for where the host offers them, and both must be
// allowed: the window's alone would let a foreign frame inside an allowed
// page use the control. A site that is neither a browser's nor an HTML
// document's is a script host's (cscript sites what VBScript and JScript
// create): local code, like an object without a site. A browser or document
// whose address cannot be read is a page that cannot be checked.
Caller::Kind CVartok::SiteCaller::page(std::vector<std::u16string>& urls) {
  urls.clear();
  IUnknown* site = self_.site_;
  if (!site) return Kind::Local;
  std::u16string url;
  const Found browser = browserLocation(site, url);
  if (browser == Found::Address) urls.push_back(url);
  const Found document = documentUrl(site, url);
  if (document == Found::Address) urls.push_back(url);
  if (browser == Found::Nothing && document == Found::Nothing) return Kind::Local;
  if (browser == Found::Unreadable || document == Found::Unreadable) return Kind::PageUnknown;
  return Kind::Page;
}

STDMETHODIMP CVartok::SetSite(IUnknown* site) noexcept {
  if (site) site->AddRef();  // before the release: the same site may be set again
  if (site_) site_->Release();
  site_ = site;
  return S_OK;
}

STDMETHODIMP CVartok::GetSite(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!site_) return E_FAIL;  // no site yet, as IObjectWithSite says
  return site_->QueryInterface(riid, ppv);
}

}  // namespace vt::com
