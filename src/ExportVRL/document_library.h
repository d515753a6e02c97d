// The document library loaded for the length of the PDF stage of the export:
// by full path from the host folder, never through the search path.
#pragma once

#include <memory>
#include <string>

#include "docf/docf_api.h"

namespace brivona::exportvrl {

class DocumentLibrary {
public:
    enum class Status { Loaded, Missing, NoEntryPoint };

    // Loads `path`; status() says whether it and its entry point were found.
    explicit DocumentLibrary(const std::string& path);
    ~DocumentLibrary();  // releases the library when still loaded
    DocumentLibrary(const DocumentLibrary&) = delete;
    DocumentLibrary& operator=(const DocumentLibrary&) = delete;

    Status status() const { return status_; }

    // GeneraPDFDDT; true when the library reports the PDF written.
    bool GeneraPDFDDT(int user, const std::string& id, const std::string& folder) const;

    // Unloads the library; false when the system reports an error.
    bool release();

private:
    void* handle_ = nullptr;
    docf::GeneraPDFDDTFn entry_ = nullptr;
    Status status_ = Status::Missing;
};

}  // namespace brivona::exportvrl
