// Commands of the import workspace: articles, customers and suppliers, classifications and zones.
#include <functional>
#include <string>
#include <vector>

#include "ImportBDE/anagrafiche.h"
#include "ImportBDE/classificazioni.h"
#include "ImportBDE/clienti_fornitori.h"
#include "ImportBDE/commands.h"
#include "ImportBDE/form_import.h"

namespace brivona::importbde {

void registerMasterDataCommands(TFormImport& form) {
    struct Comando {
        std::string bottone, pagina, titolo;
        std::function<void()> gestore;
    };
    TFormImport& f = form;
    std::vector<Comando> comandi = {
        {"ButtonImportAnamag", "TabSheet1", "Import Anamag",
         [&f] { ImportaAnamag(f, f.MagazzinoCorrente, ProfiloAnamag::Base); }},
        {"ButtonAzzeraAnamag", "TabSheet1", "Azzera Anamag", [&f] { AzzeraAnamag(f); }},
        {"ButtonImportClienti", "TabSheet1", "Import Clienti",
         [&f] {
             ImportaClienti(f, {f.Testo("EditIDClienti"), f.controls().checked("CheckClientiInfo12Zona"),
                                f.controls().checked("CheckClientiClass1Segnalazione")});
         }},
        {"ButtonAzzeraClienti", "TabSheet1", "Azzera Clienti", [&f] { AzzeraClienti(f); }},
        {"ButtonFornitori", "TabSheet1", "Import Fornitori", [&f] { ImportaFornitori(f, f.Testo("EditIDForn")); }},
        {"ButtonAzzeraFornitori", "TabSheet1", "Azzera Fornitori", [&f] { AzzeraFornitori(f); }},
    };
    for (int n = 1; n <= 4; ++n) {
        const std::string cifra = std::to_string(n);
        comandi.push_back({"ButtonImportClassificazioni" + cifra, "TabSheet1", "Import Classif. " + cifra,
                           [&f, n] { ImportaClassificazione(f, n); }});
        comandi.push_back({"ButtonAzzeraClassificazioni" + cifra, "TabSheet1", "Azzera",
                           [&f, n] { AzzeraClassificazione(f, n); }});
    }
    comandi.insert(comandi.end(), {
        {"ButtonImportZone", "TabSheet1", "Import Zone", [&f] { ImportaZone(f); }},
        {"ButtonAzzeratZone", "TabSheet1", "Azzera", [&f] { AzzeraZone(f); }},
        {"ButtonImportClassZonaAge", "TabSheet1", "Import agenti class. zona", [&f] { ImportaClassZonaAge(f); }},
        {"ButtonAzzeraClassZonaAge", "TabSheet1", "Azzera", [&f] { AzzeraClassZonaAge(f); }},
        {"ButtonImportAnamagMirtel", "TabSheet6", "Import Anamag",
         [&f] { ImportaAnamag(f, f.MagazzinoCorrente, ProfiloAnamag::Mirtel); }},
        {"ButtonImportAnamagBelvoro3", "TabSheet13", "Import Anamag",
         [&f] { ImportaAnamag(f, f.MagazzinoCorrente, ProfiloAnamag::Belvoro3); }},
        {"Button34", "TabSheet13", "Aggiorna classificazione5 anamag", [&f] { AggiornaClassificazione5(f); }},
    });
    for (auto& c : comandi) form.controls().addButton(c.bottone, c.titolo, c.pagina, std::move(c.gestore));
}

}  // namespace brivona::importbde
