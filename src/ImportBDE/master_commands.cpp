// Commands of the import workspace: articles, customers and suppliers, classifications and zones.
#include <functional>
#include <string>
#include <vector>

#include "ImportBDE/articles.h"
#include "ImportBDE/classifications.h"
#include "ImportBDE/customers_suppliers.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"

namespace brivona::importbde {
using namespace brivona::contract;

// Collects the master-data commands as button name, page, caption and handler, then adds one
// button for each. Every handler captures the form by reference, so the form must outlive the
// buttons it owns.
void registerMasterDataCommands(TFormImport& form) {
    struct Command {
        std::string button, page, caption;
        std::function<void()> handler;
    };
    TFormImport& f = form;
    std::vector<Command> commands = {
        {"ButtonImportAnamag", "TabSheet1", "Import Anamag",
         [&f] { importArticles(f, f.MagazzinoCorrente, ArticleProfile::Base); }},
        {"ButtonAzzeraAnamag", "TabSheet1", "Azzera Anamag", [&f] { resetArticles(f); }},
        {"ButtonImportClienti", "TabSheet1", "Import Clienti",
         [&f] {
             // The customer import reads EditIDClienti and the two check boxes when the button is
             // clicked, not when it is registered, so it uses whatever is set at that moment.
             importCustomers(f, {f.controlText("EditIDClienti"), f.controls().checked("CheckClientiInfo12Zona"),
                                 f.controls().checked("CheckClientiClass1Segnalazione")});
         }},
        {"ButtonAzzeraClienti", "TabSheet1", "Azzera Clienti", [&f] { resetCustomers(f); }},
        {"ButtonFornitori", "TabSheet1", "Import Fornitori", [&f] { importSuppliers(f, f.controlText("EditIDForn")); }},
        {"ButtonAzzeraFornitori", "TabSheet1", "Azzera Fornitori", [&f] { resetSuppliers(f); }},
    };
    // Adds a pair of buttons for each n from 1 to 4, for example ButtonImportClassificazioni2 and
    // ButtonAzzeraClassificazioni2. n is captured by value, so each handler keeps its own level.
    for (int n = 1; n <= 4; ++n) {
        const std::string digit = std::to_string(n);
        commands.push_back({"ButtonImportClassificazioni" + digit, "TabSheet1", "Import Classif. " + digit,
                            [&f, n] { importClassification(f, n); }});
        commands.push_back({"ButtonAzzeraClassificazioni" + digit, "TabSheet1", "Azzera",
                            [&f, n] { resetClassification(f, n); }});
    }
    // The remaining commands are appended after the classification pairs. The four article imports
    // differ only in the ArticleProfile they pass along with MagazzinoCorrente.
    commands.insert(commands.end(), {
        {"ButtonImportZone", "TabSheet1", "Import Zone", [&f] { importZones(f); }},
        {"ButtonAzzeratZone", "TabSheet1", "Azzera", [&f] { resetZones(f); }},
        {"ButtonImportClassZonaAge", "TabSheet1", "Import agenti class. zona", [&f] { importClassZoneAgents(f); }},
        {"ButtonAzzeraClassZonaAge", "TabSheet1", "Azzera", [&f] { resetClassZoneAgents(f); }},
        {"ButtonImportAnamagMirtel", "TabSheet6", "Import Anamag",
         [&f] { importArticles(f, f.MagazzinoCorrente, ArticleProfile::Mirtel); }},
        {"ButtonImportAnamagBelvoro3", "TabSheet13", "Import Anamag",
         [&f] { importArticles(f, f.MagazzinoCorrente, ArticleProfile::Belvoro3); }},
        {"Button34", "TabSheet13", "Aggiorna classificazione5 anamag", [&f] { updateClassification5(f); }},
        {"ButtonImportAnamagKalvexord", "TabSheet5", "Import Anamag KALVEXORD",
         [&f] { importArticles(f, f.MagazzinoCorrente, ArticleProfile::Kalvexord); }},
    });
    // Each handler is moved into its button, which leaves the entries of the local list empty. The
    // list is dropped when the function returns.
    for (auto& c : commands) form.controls().addButton(c.button, c.caption, c.page, std::move(c.handler));
}

}  // namespace brivona::importbde
