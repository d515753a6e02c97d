/*
 * Loads the document library with dlopen only from a path containing "/", looks up its entry point
 * and sets status_ to Loaded or NoEntryPoint, leaving Missing when loading fails; GeneraPDFDDT
 * calls through entry_, and release unloads once.
 */
#include "ExportVRL/document_library.h"

#include <dlfcn.h>

namespace brivona::exportvrl {

DocumentLibrary::DocumentLibrary(const std::string& path) {
    // A path with a separator is never looked up in the search path.
    handle_ = path.find('/') == std::string::npos ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A missing library keeps entry_ null, so GeneraPDFDDT returns false.
    if (!handle_) return;
    entry_ = reinterpret_cast<docf::GeneraPDFDDTFn>(::dlsym(handle_, docf::kEntryPoint));
    status_ = entry_ ? Status::Loaded : Status::NoEntryPoint;
}

DocumentLibrary::~DocumentLibrary() { release(); }

bool DocumentLibrary::GeneraPDFDDT(int user, const std::string& id, const std::string& folder) const {
    return entry_ && entry_(user, id.c_str(), folder.c_str()) == 0;
}

bool DocumentLibrary::release() {
    // Already released, or never loaded: nothing to unload, so the destructor's call succeeds.
    if (!handle_) return true;
    entry_ = nullptr;
    const int rc = ::dlclose(handle_);
    handle_ = nullptr;
    return rc == 0;
}

}  // namespace brivona::exportvrl
