// Commands of the import workspace: the Fendor profile (article master,
// price lists and bands, auxiliary data, sales statistics) and the KVD
// catalogue copy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImportBDE/commands.h"
#include "ImportBDE/fendor_articles.h"
#include "ImportBDE/fendor_auxiliary.h"
#include "ImportBDE/fendor_pricelists.h"
#include "ImportBDE/form_import.h"

namespace brivona::importbde {
using namespace brivona::contract;

// Builds the command table and hands each entry to the form's controls. Every handler captures the
// form by reference, so the form has to outlive the buttons it registers.
void registerFendorCommands(TFormImport& form) {
    struct Command {
        std::string button, page, caption;
        std::function<void()> handler;
    };
    TFormImport& f = form;
    // The window's price-list counter: the next identifier of a discount list
    // created by the bands (reset to 10 by every band generation).
    auto counter = std::make_shared<int>(10);
    // The counter is captured by value only in the band handler, so it lives as long as that
    // handler and keeps its value between clicks. generateFendorBands still sets it back to 10 at
    // the start of every run.
    std::vector<Command> commands = {
        {"ButtonImportAnamagFendor", "TabSheet1", "Import Anamag FENDOR",
         [&f] { importFendorArticles(f, f.MagazzinoCorrente); }},
        {"ButtonProgMagFendor", "TabSheet1", "*** Progmag FENDOR",
         [&f] { importFendorProgress(f, f.MagazzinoCorrente); }},
        {"ButtonImportArtCollFendor", "TabSheet1", "Import coll. articoli FENDOR", [&f] { linkFendorCarcasses(f); }},
        {"ButtonEccFendor", "TabSheet1", "Import Ecc. FENDOR", [&f] { importFendorExceptions(f); }},
        {"ButtonAzzEcc", "TabSheet1", "Azzera", [&f] { resetFendorExceptions(f); }},
        {"ButtonListiniFendor", "TabSheet1", "Genera listini FENDOR",
         [&f] { generateFendorLists(f, f.controlText("EditDataListini")); }},
        {"ButtonAzzeraListini", "TabSheet1", "Azzera Listini", [&f] { resetFendorLists(f); }},
        {"ButtonFasceFendor", "TabSheet1", "Genera fasce FENDOR",
         [&f, counter] { generateFendorBands(f, f.controlText("EditDataListini"), *counter); }},
        {"ButtonAzzeraFasce", "TabSheet1", "Azzera Fasce", [&f] { resetFendorBands(f); }},
        {"ButtonImpListiniFendor", "TabSheet1", "Import Listone FENDOR",
         [&f] { importSupplierCatalogue(f, f.QueryListinoFendor, f.QueryListino, CatalogueDescriptions::Joined); }},
        {"Button16", "TabSheet2", "Import Listone KVD",
         [&f] { importSupplierCatalogue(f, f.QueryListinoFendor, f.QueryListino, CatalogueDescriptions::Apart); }},
        {"ButtonAzzeraStatVen", "GroupStatFtFendor", "Azzera statven", [&f] { resetSalesStatistics(f); }},
        {"ButtonGiraStatFt", "GroupStatFtFendor", "Importa da statft", [&f] { copySalesStatistics(f); }},
    };
    // The classification pairs are appended after the fixed buttons, and each handler captures its
    // own n. For example, n=2 gives "ButtonImportClassificazioni2Fendor", captioned "Import
    // Classif. 2 FENDOR".
    for (int n = 1; n <= 2; ++n) {
        const std::string digit = std::to_string(n);
        commands.push_back({"ButtonImportClassificazioni" + digit + "Fendor", "TabSheet1",
                            "Import Classif. " + digit + " FENDOR", [&f, n] { importFendorClassification(f, n); }});
        commands.push_back({"ButtonAzzeraClassificazioni" + digit + "Fendor", "TabSheet1", "Azzera",
                            [&f, n] { resetFendorClassification(f, n); }});
    }
    auto& c = form.controls();
    // Buttons are registered in the vector's order. Each handler is moved out of its entry; the
    // vector is discarded when the function ends.
    for (auto& command : commands) c.addButton(command.button, command.caption, command.page, std::move(command.handler));

    // The fields of the statistics group, and what locates its two archives.
    c.addEdit("EditAnnoStatFt", "Anno:", "GroupStatFtFendor");
    // The three edits are read by resetSalesStatistics and copySalesStatistics as the year and the
    // first and last month.
    c.addEdit("EditMeseInizioStatFt", "Mese inizio:", "GroupStatFtFendor");
    c.addEdit("EditMeseFineStatFt", "Mese fine:", "GroupStatFtFendor");
    // These labels only tell the user which brivouser parameters locate the arcst archive and the
    // statistics database.
    c.addLabel("LabelArcstStatFt", "Controllare parametro \"Archivio arcst\" nel brivouser", "GroupStatFtFendor");
    c.addLabel("LabelArchivioStatFt", "Controllare parametro \"ArchivioStat\" nel brivouser", "GroupStatFtFendor");
}

}  // namespace brivona::importbde
