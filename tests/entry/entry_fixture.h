// A host folder with users for launching tools, run from inside the folder so
// that the bare "archivio.fdb" of an empty database parameter lands there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliNum/cli_num_form.h"
#include "ConfrontaListino/confronta_listino_form.h"
#include "ExportVRL/export_vrl_form.h"
#include "ImportBDE/form_import.h"
#include "ImportCatalogo/import_catalogo_form.h"
#include "IntegrazioniImportBDE/integr_import_bde_form.h"
#include "support/fbtest.h"

namespace brivona::test {

inline constexpr const char* kUnreachable = "/nonexistent-brivona-folder/archivio.fdb";

class EntryHost {
public:
    explicit EntryHost(const std::vector<HostUser>& users = {{1, "MARIO", "DITTA1", {}}})
        : host_(users), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(host_.dir());
    }
    ~EntryHost() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    TestHost& host() { return host_; }

private:
    TestHost host_;
    std::filesystem::path previous_;
};

// The session of a window built by a launch.
inline TTabXForm& sessionOf(TToolWindow& w) {
    if (auto* f = dynamic_cast<TFormImport*>(&w)) return f->Sessione;
    if (auto* f = dynamic_cast<TImportCatalogoForm*>(&w)) return f->Sessione;
    if (auto* f = dynamic_cast<TConfrontaListinoForm*>(&w)) return f->Sessione;
    if (auto* f = dynamic_cast<TIntegrImportBDEForm*>(&w)) return f->Sessione;
    if (auto* f = dynamic_cast<TExportVRLForm*>(&w)) return f->Sessione;
    return dynamic_cast<TCliNumForm&>(w).Sessione;
}

}  // namespace brivona::test
