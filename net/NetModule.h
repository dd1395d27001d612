#pragma once

#include "net/HttpGet.h"

#include <QString>
#include <memory>

// Where the HTTP client comes from. On Linux it is the module lorvena-net.so,
// loaded once at the first request from one fixed place: beside the program
// in the build tree, else the private folder chosen when the program was
// built (never the current directory, never a path from the environment: a
// module from a writable place would run as the program). On Windows the
// same code is linked into the program.
namespace NetModule {

// Never null. When the module cannot be loaded, a client whose every request
// fails as if there were no network (the reason is logged once).
std::unique_ptr<HttpGet> createHttpGet();

// The module's file; setPath() points elsewhere (tests), an empty path
// restores the built-in place.
QString path();
void setPath(const QString& path);

} // namespace NetModule
