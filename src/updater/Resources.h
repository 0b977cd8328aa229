#pragma once

namespace flintrel {

// Registers the dialog templates and strings; once, before the first dialog.
void RegisterResources();

}  // namespace flintrel
