// Giving back the memory a page has let go of, inside the page's own process. The page asks
// after an opening (the project's bundle is garbage then, as big as the project) and when it
// goes home (a whole project is garbage then). Left alone, JavaScriptCore keeps such garbage
// for as long as the page stays quiet, which on the home screen can be for hours.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace tolami {

// Has the page's heap collected on the next idle turn of the main loop and the freed memory
// handed back to the system; with `again`, once more a few seconds later, when a first
// collection has given back only part of it. Asks that come meanwhile add nothing to the
// first and move the second.
void release_page_memory(WebKitWebExtension* extension, guint64 page_id, bool again);

}  // namespace tolami
