// The interface of the document library (libDocF.so here, "DocF.dll" of the
// host product on Windows) as the delivery-note export loads it at run time.
//
//   int GeneraPDFDDT(int user, const char* id, const char* folder);
//
// Writes the PDF of delivery note `id` (DDT.ID as text) of the company
// database of `user` (the user's parameter "Archivio") into `folder` (text
// ending with a separator), named as ddtPdfFileName says. Returns 0 when the
// file was written, another number when it was not (the library has no
// window: it reports the reason on the standard error stream).
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#define BRIVONA_DOCF_CALL __stdcall
#else
#define BRIVONA_DOCF_CALL
#endif

namespace brivona::docf {

using GeneraPDFDDTFn = int(BRIVONA_DOCF_CALL*)(int user, const char* id, const char* folder);

inline constexpr const char* kEntryPoint = "GeneraPDFDDT";
#ifdef _WIN32
inline constexpr const char* kLibraryFile = "DocF.dll";
#else
inline constexpr const char* kLibraryFile = "libDocF.so";
#endif

// "DDT" + year + "_" + NDOCUMENTO + ".pdf", every character a file name
// cannot hold (path separators, < > : " | ? *, control characters) replaced
// by "_": the name the library writes and the export looks for.
inline std::string ddtPdfFileName(int year, std::string_view ndocumento) {
    std::string name = "DDT" + std::to_string(year) + "_";
    for (char c : ndocumento) {
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' ||
                            c == '"' || c == '|' || c == '?' || c == '*';
        name += unsafe ? '_' : c;
    }
    return name + ".pdf";
}

}  // namespace brivona::docf
