#include "entry/launch.h"

#include <exception>
#include <utility>

#include "CliNum/cli_num_form.h"
#include "ConfrontaListino/confronta_listino_form.h"
#include "ExportVRL/export_vrl_form.h"
#include "ImportBDE/form_import.h"
#include "ImportCatalogo/import_catalogo_form.h"
#include "IntegrazioniImportBDE/integr_import_bde_form.h"
#include "common/format.h"
#include "common/paths.h"
#include "session/db_errors.h"
#include "session/listini.h"
#include "session/tabx.h"

namespace brivona {

const std::vector<ToolInfo>& tools() {
    static const std::vector<ToolInfo> list = {
        {ToolKind::ImportBDE, "import-bde", "ShowImportBDEFormX"},
        {ToolKind::ImportCorvela, "import-corvela", "ShowImportCorvelaFormX"},
        {ToolKind::ImportCatalogo, "import-catalogo", "ShowImportCatalogoFormX"},
        {ToolKind::ConfrontaListino, "confronta-listino", "ShowConfrontaListinoFormX"},
        {ToolKind::Integrazioni, "integrazioni", "ShowIntegrImportBDEFormX"},
        {ToolKind::ExportVRL, "export-vrl", "ShowExportVRLFormX"},
        {ToolKind::CliNum, "cli-num", "ShowCliNumFormX"},
    };
    return list;
}

std::optional<ToolKind> toolByCommand(std::string_view command) {
    for (const auto& t : tools())
        if (command == t.command) return t.kind;
    return std::nullopt;
}

std::optional<ToolKind> toolByEntryPoint(std::string_view entryPoint) {
    for (const auto& t : tools())
        if (entryPoint == t.entryPoint) return t.kind;
    return std::nullopt;
}

const ToolInfo& toolInfo(ToolKind kind) {
    for (const auto& t : tools())
        if (t.kind == kind) return t;
    return tools().front();
}

namespace {

struct Parametro {
    const char* sorgente;  // user parameter
    const char* sessione;  // name in the session
};

struct Connessione {
    int numero;
    const char* parametro;  // session name
    bool sempre;            // opened whatever the value
};

struct Ricetta {
    std::vector<Parametro> parametri;
    std::vector<Connessione> connessioni;
    bool moduloDati;
    const char* icona;
};

const Ricetta& ricetta(ToolKind kind) {
    static const Ricetta importBde{
        {{"Archivio", "Archivio"},
         {"Directory di lavoro", "DirectoryDiLavoro"},
         {"Directory di lavoro", "LavoroDir"},
         {"Directory listino", "DirectoryListino"},
         {"Directory listino PX", "DirectoryListinoPX"},
         {"Archivio arcst", "ArchivioArcst"},
         {"ArchivioStat", "ArchivioStat"},
         {"Archivio Vastrel", "Archivio Vastrel"},
         {"Directory di lavoro Torpa", "Directory di lavoro Torpa"}},
        {{1, "Archivio", true},
         {2, "DirectoryListino", false},
         {3, "DirectoryListinoPX", false},
         {4, "ArchivioArcst", false},
         {4, "Archivio Vastrel", false}},
        true,
        "Grafica\\ZODOVEVI.ICO"};
    static const Ricetta catalogo{{{"Archivio", "Archivio"}, {"Catalogo Origine", "CatalogoOld"}},
                                  {{1, "Archivio", true}, {2, "CatalogoOld", true}},
                                  true,
                                  "Grafica\\ZODOVEVI.ICO"};
    static const Ricetta confronta{{{"Archivio", "Archivio"},
                                    {"Directory di lavoro", "DirectoryDiLavoro"},
                                    {"Directory listino", "DirectoryListino"},
                                    {"Directory listino FENDOR", "DirectoryListinoFENDOR"}},
                                   {{1, "Archivio", true}, {2, "DirectoryListino", false}, {3, "DirectoryListinoFENDOR", false}},
                                   true,
                                   "Grafica\\ZODOVEVI.ICO"};
    static const Ricetta integrazioni{{{"Archivio", "Archivio"},
                                       {"Directory di lavoro", "DirectoryDiLavoro"},
                                       {"Directory listino", "DirectoryListino"},
                                       {"Directory listino PX", "DirectoryListinoPX"},
                                       {"Archivio arcst", "ArchivioArcst"}},
                                      {{1, "Archivio", true},
                                       {2, "DirectoryListino", false},
                                       {3, "DirectoryListinoPX", false},
                                       {4, "ArchivioArcst", false}},
                                      true,
                                      "Grafica\\ZODOVEVI.ICO"};
    static const Ricetta exportVrl{{{"Archivio", "Archivio"}}, {{1, "Archivio", true}}, false, "Grafica\\ZODOVEVI.ICO"};
    static const Ricetta cliNum{{{"Archivio", "Archivio"}, {"Directory di lavoro", "LavoroDir"}},
                                {{1, "Archivio", true}},
                                false,
                                "Grafica\\QUELDRAX.ICO"};
    switch (kind) {
        case ToolKind::ImportBDE:
        case ToolKind::ImportCorvela: return importBde;
        case ToolKind::ImportCatalogo: return catalogo;
        case ToolKind::ConfrontaListino: return confronta;
        case ToolKind::Integrazioni: return integrazioni;
        case ToolKind::ExportVRL: return exportVrl;
        case ToolKind::CliNum: return cliNum;
    }
    return importBde;
}

void copiaParametro(TTabXForm& s, const Parametro& p, const std::string& utente) {
    s.Inserisci("SFT", p.sessione, "", s.CaricaParametro(p.sorgente), "", "", "", "", utente);
}

void apriConnessione(TTabXForm& s, const Connessione& c) {
    if (!c.sempre && s.GetV(c.parametro).empty()) return;
    s.database(c.numero).disconnect();
    switch (c.numero) {
        case 1: s.ConnettiDatabase1(c.parametro); break;
        case 2: s.ConnettiDatabase2(c.parametro); break;
        case 3: s.ConnettiDatabase3(c.parametro); break;
        case 4: s.ConnettiDatabase4(c.parametro); break;
        default: break;
    }
}

std::unique_ptr<TToolWindow> creaFinestra(ToolKind kind, TTabXForm& sessione, TDataModuleListiniF* modulo) {
    switch (kind) {
        case ToolKind::ImportBDE: return std::make_unique<TFormImport>("", *modulo);
        case ToolKind::ImportCorvela: return std::make_unique<TFormImport>("Corvela", *modulo);
        case ToolKind::ImportCatalogo: return std::make_unique<TImportCatalogoForm>(*modulo);
        case ToolKind::ConfrontaListino: return std::make_unique<TConfrontaListinoForm>(*modulo);
        case ToolKind::Integrazioni: return std::make_unique<TIntegrImportBDEForm>(*modulo);
        case ToolKind::ExportVRL: return std::make_unique<TExportVRLForm>(sessione);
        case ToolKind::CliNum: return std::make_unique<TCliNumForm>(sessione);
    }
    return nullptr;
}

// The launch proper; throws on the failures that abandon it.
std::unique_ptr<TToolWindow> lancia(ToolKind kind, int user, Ui& ui, TTabXForm*& sessioneFinestra) {
    const Ricetta& r = ricetta(kind);
    const std::string cartellaHost = hostFolder();

    // The objects of the launch, freed in reverse order if it is abandoned.
    auto sessione = std::make_unique<TTabXForm>(ui, 0);
    sessione->SetUserPerNum(user);
    const std::string utente = std::to_string(user);

    if (kind == ToolKind::CliNum) {
        // The remapping opens the company database between its two parameters.
        copiaParametro(*sessione, r.parametri[0], utente);
        apriConnessione(*sessione, r.connessioni[0]);
        copiaParametro(*sessione, r.parametri[1], utente);
    } else {
        for (const auto& p : r.parametri) copiaParametro(*sessione, p, utente);
        for (const auto& c : r.connessioni) apriConnessione(*sessione, c);
    }
    // Nothing of a tool works without the company database; its failure was
    // already reported ("Errore apertura archivio").
    if (!sessione->IBDatabase1.connected()) return nullptr;

    std::unique_ptr<TDataModuleListiniF> modulo;
    if (r.moduloDati) modulo = std::make_unique<TDataModuleListiniF>(*sessione);

    if (kind == ToolKind::Integrazioni)
        sessione->Inserisci("TBX", "ClassificazionePerZonaAgente", "",
                            sessione->ValoreTabX("ClassificazionePerZonaAgente", false), "", "", "", "",
                            std::to_string(sessione->GetNumUser()));

    std::unique_ptr<TToolWindow> finestra = creaFinestra(kind, *sessione, modulo.get());
    sessioneFinestra = sessione.get();
    // The window owns the session and the link module from now on; the link
    // module is freed first.
    finestra->adopt(std::move(sessione));
    if (modulo) finestra->adopt(std::move(modulo));
    return finestra;
}

// The window's own steps of the launch: open-window log, icon, flag, show.
void completa(ToolKind kind, TToolWindow& finestra, TTabXForm& sessione, int windowId, WindowPresenter* presenter) {
    const long long handle = presenter ? presenter->nativeHandle(finestra) : finestra.nativeHandle();
    finestra.setNativeHandle(handle);
    try {
        sessione.ScritturaHandleDiApertura(windowId, handle);
    } catch (...) {
        // The log is the host's business: its failure is not looked at.
    }
    const std::string icona = resolvePath(hostFolder() + ricetta(kind).icona);
    if (fileExists(icona)) {
        if (!presenter || presenter->setIcon(finestra, icona)) finestra.iconFile = icona;
    }
    if (kind != ToolKind::ExportVRL && kind != ToolKind::CliNum) finestra.ApertaDaIngresso = true;
    if (presenter)
        presenter->show(finestra);
    else
        finestra.show();
}

}  // namespace

std::unique_ptr<TToolWindow> launchTool(ToolKind kind, int user, int windowId, Ui& ui, WindowPresenter* presenter,
                                        TTabXForm** session) {
    std::unique_ptr<TToolWindow> finestra;
    try {
        applyLibraryFormatSettings();
        TTabXForm* sessione = nullptr;  // owned by the window once built
        finestra = lancia(kind, user, ui, sessione);
        if (!finestra) return nullptr;
        completa(kind, *finestra, *sessione, windowId, presenter);
        if (session) *session = sessione;
        return finestra;
    } catch (const std::exception& e) {
        if (finestra && presenter) presenter->discard(*finestra);
        finestra.reset();
        try {
            ui.error(messaggioLancioAbbandonato(e));
        } catch (...) {
        }
    } catch (...) {
        if (finestra && presenter) presenter->discard(*finestra);
        finestra.reset();
    }
    return nullptr;
}

}  // namespace brivona
