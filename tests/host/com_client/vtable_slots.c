/* Where IWebBrowser2::get_LocationURL and IHTMLDocument2::get_URL sit in
   their vtables, from the system headers' C declarations, so that the fake
   browser and document of the site tests need only those slots. */
#include <stddef.h>

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

const int vtBrowserSlots = sizeof(IWebBrowser2Vtbl) / sizeof(void*);
const int vtBrowserLocationUrlSlot = offsetof(IWebBrowser2Vtbl, get_LocationURL) / sizeof(void*);
const int vtDocumentSlots = sizeof(IHTMLDocument2Vtbl) / sizeof(void*);
const int vtDocumentUrlSlot = offsetof(IHTMLDocument2Vtbl, get_URL) / sizeof(void*);
