// One descriptor row per tool: adding a tool is adding a row here (and its
// exported name in entry_points.cpp and exports.map).
#include <memory>

#include "CliNum/cli_num_form.h"
#include "ConfrontaListino/confronta_listino_form.h"
#include "ExportVRL/export_vrl_form.h"
#include "ImportBDE/form_import.h"
#include "ImportCatalogo/import_catalogo_form.h"
#include "IntegrazioniImportBDE/integr_import_bde_form.h"
#include "entry/launch.h"

namespace brivona {

namespace {

// Shared by the BDE and Corvela rows. "Directory di lavoro" is copied twice, under two session
// names. All parameters are copied before any connection, and database 4 is tried twice: first
// ArchivioArcst, then Archivio Vastrel, which takes its place whenever that parameter is not
// empty.
const LaunchRecipe kImportBDE{
    .parameters = {{"Archivio", "Archivio"},
                   {"Directory di lavoro", "DirectoryDiLavoro"},
                   {"Directory di lavoro", "LavoroDir"},
                   {"Directory listino", "DirectoryListino"},
                   {"Directory listino PX", "DirectoryListinoPX"},
                   {"Archivio arcst", "ArchivioArcst"},
                   {"ArchivioStat", "ArchivioStat"},
                   {"Archivio Vastrel", "Archivio Vastrel"},
                   {"Directory di lavoro Torpa", "Directory di lavoro Torpa"}},
    .connections = {{1, "Archivio", true},
                    {2, "DirectoryListino", false},
                    {3, "DirectoryListinoPX", false},
                    {4, "ArchivioArcst", false},
                    {4, "Archivio Vastrel", false}},
};

// Both connections are required, so the source catalogue is attempted even when its parameter is
// empty.
const LaunchRecipe kImportCatalogo{
    .parameters = {{"Archivio", "Archivio"}, {"Catalogo Origine", "CatalogoOld"}},
    .connections = {{1, "Archivio", true}, {2, "CatalogoOld", true}},
};

// Only the company database is required; the two price-list databases open only when their
// parameters are set.
const LaunchRecipe kConfrontaListino{
    .parameters = {{"Archivio", "Archivio"},
                   {"Directory di lavoro", "DirectoryDiLavoro"},
                   {"Directory listino", "DirectoryListino"},
                   {"Directory listino FENDOR", "DirectoryListinoFENDOR"}},
    .connections = {{1, "Archivio", true}, {2, "DirectoryListino", false}, {3, "DirectoryListinoFENDOR", false}},
};

// Has the BDE connections without Vastrel, plus one company-wide value,
// ClassificazionePerZonaAgente, copied into the session as kind TBX after the link module exists.
const LaunchRecipe kIntegrazioni{
    .parameters = {{"Archivio", "Archivio"},
                   {"Directory di lavoro", "DirectoryDiLavoro"},
                   {"Directory listino", "DirectoryListino"},
                   {"Directory listino PX", "DirectoryListinoPX"},
                   {"Archivio arcst", "ArchivioArcst"}},
    .connections = {{1, "Archivio", true},
                    {2, "DirectoryListino", false},
                    {3, "DirectoryListinoPX", false},
                    {4, "ArchivioArcst", false}},
    .companyValues = {"ClassificazionePerZonaAgente"},
};

// No link module is created: this tool's factory builds its window from the session alone.
const LaunchRecipe kExportVRL{
    .parameters = {{"Archivio", "Archivio"}},
    .connections = {{1, "Archivio", true}},
    .linkModule = false,
};

// The remapping opens the company database between its two parameters.
const LaunchRecipe kCliNum{
    .parameters = {{"Archivio", "Archivio"}, {"Directory di lavoro", "LavoroDir"}},
    .connections = {{1, "Archivio", true}},
    .parametersBeforeConnections = 1,
    .linkModule = false,
    .icon = "Grafica\\QUELDRAX.ICO",
};

// Makes each factory lambda return the common TToolWindow pointer, whatever concrete window it
// builds.
template <class Window, class... Args>
std::unique_ptr<TToolWindow> make(Args&&... args) {
    return std::make_unique<Window>(std::forward<Args>(args)...);
}

}  // namespace

// Built once, on the first call, and never changed afterwards. Its order is the runner's help
// order, and toolInfo falls back to its first row. The BDE, Corvela, catalogue, comparison and
// integration factories dereference the link module, so their recipes must keep linkModule true.
// The Corvela row differs from the BDE row only in the text passed to TFormImport.
const std::vector<ToolDescriptor>& tools() {
    static const std::vector<ToolDescriptor> list = {
        {ToolKind::ImportBDE, "import-bde", "ShowImportBDEFormX", "importazione archivio BDE", &kImportBDE,
         [](TTabXForm&, TDataModuleListiniF* m) { return make<TFormImport>("", *m); }, true},
        {ToolKind::ImportCorvela, "import-corvela", "ShowImportCorvelaFormX", "importazione in modalita' Corvela",
         &kImportBDE, [](TTabXForm&, TDataModuleListiniF* m) { return make<TFormImport>("Corvela", *m); }, true},
        {ToolKind::ImportCatalogo, "import-catalogo", "ShowImportCatalogoFormX", "importazione catalogo",
         &kImportCatalogo, [](TTabXForm&, TDataModuleListiniF* m) { return make<TImportCatalogoForm>(*m); }, true},
        {ToolKind::ConfrontaListino, "confronta-listino", "ShowConfrontaListinoFormX",
         "confronto anagrafica / listino", &kConfrontaListino,
         [](TTabXForm&, TDataModuleListiniF* m) { return make<TConfrontaListinoForm>(*m); }, true},
        {ToolKind::Integrazioni, "integrazioni", "ShowIntegrImportBDEFormX", "integrazioni import BDE",
         &kIntegrazioni, [](TTabXForm&, TDataModuleListiniF* m) { return make<TIntegrImportBDEForm>(*m); }, true},
        {ToolKind::ExportVRL, "export-vrl", "ShowExportVRLFormX", "esportazione DDT VRL", &kExportVRL,
         [](TTabXForm& s, TDataModuleListiniF*) { return make<TExportVRLForm>(s); }, false},
        {ToolKind::CliNum, "cli-num", "ShowCliNumFormX", "rimappatura codici clienti", &kCliNum,
         [](TTabXForm& s, TDataModuleListiniF*) { return make<TCliNumForm>(s); }, false},
    };
    return list;
}

}  // namespace brivona
