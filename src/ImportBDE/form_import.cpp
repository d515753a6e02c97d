/*
 * The Import BDE tool window: it builds fifteen pages with their shared fields and "?" help
 * buttons, lets each command group register its own controls, and then lays everything out from
 * the kDesign table. Construction follows a fixed order: createControls makes the pages, groups
 * and fields, registerCommands adds the commands into them, arrangePages positions what both
 * produced, and Inizializzazione binds the queries and loads the saved settings. The settings
 * listed by savedSettings are read from TABX when the window opens and written back when it
 * closes, except the Corvela password, which is only ever cleared. In Corvela mode the first seven
 * pages are removed, so the Corvela page becomes both first and active.
 */
#include "ImportBDE/form_import.h"

#include <stdexcept>

#include "ImportBDE/commands.h"
#include "ImportBDE/corvela.h"
#include "contract/value_forms.h"
#include "common/format.h"
#include "common/settings.h"
#include "session/location.h"

namespace brivona {

namespace {

// Pages in design order; the Corvela mode removes the first seven.
struct Page {
    // name is the page control's name, which other controls give as their container; caption is
    // the tab text.
    const char* name;
    const char* caption;
};
// The order matters: Inizializzazione removes pages from the front, so TabSheet4 sits third and
// TabSheet3 fourth here, and seven removals take TabSheet1 through TabSheet7 and leave TabSheet8,
// "Corvela", in front.
const Page kPages[] = {
    {"TabSheet1", "Pagina 1"},   {"TabSheet2", "Pagina 2"},      {"TabSheet4", "Pagina 3"},
    {"TabSheet3", "Tabelle"},    {"TabSheet5", "Kalvexord"},     {"TabSheet6", "Mirtel"},
    {"TabSheet7", "Idrena Lunde"}, {"TabSheet8", "Corvela"},     {"TabSheet9", "Altro"},
    {"TabSheet10", "La Sorvanta"}, {"TabSheet11", "Scad.-Contab."}, {"TabSheet12", "Tarvo"},
    {"TabSheet13", "Belvoro3"},  {"TabSheet14", "Vendral"},      {"TabSheet15", "Torpa"},
};
// Used as a count of front removals, not as a list of names, so it depends on the kPages order
// above.
constexpr int kPagesRemovedInCorvela = 7;

// The "?" buttons: each shows its text in a plain message box.
struct HelpButton {
    // button is the control name and page its container; createControls turns beside into the
    // button's hint and shows text through ui().information().
    const char* button;
    const char* page;
    const char* beside;  // the command (or fields) the button stands beside
    const char* text;
};
// Shared by Button4 and Button5, the help buttons of the two catalogue imports on the first page.
const char* const kListinoPXHelp = "Impostare parametro \"Directory listino PX\" nel brivouser.";
// Every button listed here also appears in a kDesign row, which is what places it next to its
// command.
const HelpButton kHelpButtons[] = {
    {"Button1", "TabSheet1", "Import Anamag FENDOR",
     "Import Anamag Fendor: se articolo esiste già lo aggiorno senza perdere codice3.Controllare generatore "
     "IDANAMAGCOUNTER prima avviare."},
    {"Button2", "TabSheet1", "*** Progmag FENDOR", "Import Progmag Fendor: Importa tutto progmag (azzerare prima)."},
    {"Button3", "TabSheet1", "Import coll. articoli FENDOR",
     "Import collegamento articoli Fendor: Crea articolo collegato per gli articoli carcassa. Necessario aver già "
     "importato prima anamag."},
    {"Button4", "TabSheet1", "Import Listone FENDOR", kListinoPXHelp},
    {"Button5", "TabSheet1", "Import Listone", kListinoPXHelp},
    {"Button6", "TabSheet1", "Correggi Tipo Doc. FENDOR",
     "Aggiorna tipo documento per la linea RESI: CLIENTE -> RCLI, FORNITORE -> RFOR"},
    {"Button7", "TabSheet1", "Crea apertura mag", "Crea apertura su giacenza iniziale e prezzo medio iniziale"},
    {"Button8", "TabSheet1", "Import Listone PX", "Azzerare prima listino"},
    {"Button9", "TabSheet2", "Import CodPersona MOVORD",
     "Aggiorna i record esistenti di MOVORD integrando CODCLIENTE e CODFORNITORE dove manca"},
    {"Button10", "TabSheet2", "Import CodPersona MOVMAG",
     "Aggiorna i record esistenti di MOVMAG integrando CODCLIENTE e CODFORNITORE dove manca"},
    {"Button17", "TabSheet2", "Import Listone KVD",
     "Aprire prima form Listino da Magf per aggiungere automaticamente nuovo campo DESCRIZIONE1. Impostare "
     "parametro \"Directory listino PX\" nel brivouser."},
    {"Button18", "TabSheet1", "Date documenti",
     "Le date funzionano solo per: azzera DDT, fatture fendor, DDT fendor, ordini clienti fendor, azzera ordini "
     "clienti, azzera ordini fornitori, azzera fatture, import PDF Fatture Fendor, DDT brivona, Fatture brivona, "
     "Ordini clienti brivona, Ordini fornitori brivona, Ordini fornitori FENDOR, Import Movord FENDOR, azzera "
     "Movord, fatture kalvexord, ddt kalvexord, ordini clienti kalvexord, ordini fornitori kalvexord, movmag "
     "kalvexord, azzera movmag"},
    {"Button19", "TabSheet1", "Numeri documenti",
     "I numeri doc. funzionano solo per: azzera DDT, azzera Fatture, Fatture fendor, DDT fendor, ordini clienti "
     "fendor, import PDF Fatture Fendor, DDT brivona, Fatture brivona, Ordini clienti brivona, Ordini fornitori "
     "brivona, Ordini fornitori FENDOR, fatture kalvexord, ddt kalvexord, ordini clienti kalvexord, ordini "
     "fornitori kalvexord"},
};

// The sections of "Pagina 1", in the order of the page's command families;
// a command of the page that kDesign does not name is registered in one of them.
struct Section {
    // name is the group control created on TabSheet1; kDesign rows and the registered commands use
    // it as their container.
    const char* name;
    const char* caption;
};
// createControls adds these groups to TabSheet1 in this order, before any command is registered.
const Section kPage1Sections[] = {
    {"GroupMasterData", "Articoli, clienti e fornitori"},
    {"GroupDocuments", "Documenti"},
    {"GroupMovements", "Movimenti di magazzino"},
    {"GroupClassifications", "Classificazioni e zone"},
    {"GroupPriceLists", "Listone"},
    {"GroupOpening", "Apertura magazzino"},
    {"GroupFendorArticles", "FENDOR: articoli e listini"},
    {"GroupFendorDocuments", "FENDOR: documenti e movimenti"},
    {"GroupKvd", "KVD"},
    {"GroupSalvon", "SALVON"},
};

// The page design: where the controls registered by the command groups (and
// the fields and help buttons above) stand. Each row names its first control
// and the ones beside it, left to right; the rows come in this order, before
// any row the design does not name. A control not registered (yet) is
// skipped, and what stands beside it is not shown until it is.
struct DesignRow {
    // container is a page or group name; controls must hold at least one name because arrangePages
    // reads front() unconditionally.
    const char* container;
    std::vector<const char*> controls;
};
// Rows are applied top to bottom, so within a container the rows listed first are placed first,
// e.g. the five shared-field rows of TabSheet1 come before any section row.
const DesignRow kDesign[] = {
    // Pagina 1: the shared fields and options, then the sections.
    {"TabSheet1", {"EditDataInizioDoc", "EditDataFineDoc", "Button18"}},
    {"TabSheet1", {"EditNumInizioDoc", "EditNumFineDoc", "Button19"}},
    {"TabSheet1", {"EditIDClienti", "EditIDForn"}},
    {"TabSheet1", {"CheckClientiInfo12Zona", "CheckClientiClass1Segnalazione"}},
    {"TabSheet1", {"EditDataListini", "EditDataApe"}},
    {"GroupMasterData", {"ButtonImportAnamag", "ButtonAzzeraAnamag"}},
    {"GroupMasterData", {"ButtonImportClienti", "ButtonAzzeraClienti"}},
    {"GroupMasterData", {"ButtonFornitori", "ButtonAzzeraFornitori"}},
    {"GroupDocuments", {"ButtonImportDDT", "ButtonAzzeraDDT"}},
    {"GroupDocuments", {"ButtonImportFatture", "ButtonAzzeraFatture"}},
    {"GroupDocuments", {"ButtonImportOClienti", "ButtonAzzeraOClienti"}},
    {"GroupDocuments", {"ButtonImportOFornitori", "ButtonAzzeraOFornitori"}},
    {"GroupMovements", {"ButtonMovMag", "AzzeraMovmag"}},
    {"GroupMovements", {"ButtonImportCauMag1", "ButtonAzzCauMag1"}},
    {"GroupMovements", {"ButtonAzzMovOrd"}},
    {"GroupClassifications", {"ButtonImportClassificazioni1", "ButtonAzzeraClassificazioni1"}},
    {"GroupClassifications", {"ButtonImportClassificazioni2", "ButtonAzzeraClassificazioni2"}},
    {"GroupClassifications", {"ButtonImportClassificazioni3", "ButtonAzzeraClassificazioni3"}},
    {"GroupClassifications", {"ButtonImportClassificazioni4", "ButtonAzzeraClassificazioni4"}},
    {"GroupClassifications", {"ButtonImportZone", "ButtonAzzeratZone"}},
    {"GroupClassifications", {"ButtonImportClassZonaAge", "ButtonAzzeraClassZonaAge"}},
    {"GroupPriceLists", {"ButtonImpListone", "Button5"}},
    {"GroupPriceLists", {"ButtonImportListonePX", "Button8"}},
    {"GroupPriceLists", {"ButtonAzzListino"}},
    {"GroupOpening", {"ButtonCreaApe", "Button7"}},
    {"GroupFendorArticles", {"ButtonImportAnamagFendor", "Button1"}},
    {"GroupFendorArticles", {"ButtonProgMagFendor", "Button2"}},
    {"GroupFendorArticles", {"ButtonImportArtCollFendor", "Button3"}},
    {"GroupFendorArticles", {"ButtonEccFendor", "ButtonAzzEcc"}},
    {"GroupFendorArticles", {"ButtonImportClassificazioni1Fendor", "ButtonAzzeraClassificazioni1Fendor"}},
    {"GroupFendorArticles", {"ButtonImportClassificazioni2Fendor", "ButtonAzzeraClassificazioni2Fendor"}},
    {"GroupFendorArticles", {"ButtonListiniFendor", "ButtonAzzeraListini"}},
    {"GroupFendorArticles", {"ButtonFasceFendor", "ButtonAzzeraFasce"}},
    {"GroupFendorArticles", {"ButtonImpListiniFendor", "Button4"}},
    {"GroupFendorDocuments", {"ButtonDdtFendor"}},
    {"GroupFendorDocuments", {"ButtonFattureFendor"}},
    {"GroupFendorDocuments", {"ButtonOrdCliFendor"}},
    {"GroupFendorDocuments", {"ButtonOrdFornFendor"}},
    {"GroupFendorDocuments", {"ButtonMovMagFendor"}},
    {"GroupFendorDocuments", {"ButtonMovOrdFendor"}},
    {"GroupFendorDocuments", {"ButtonCorrTipDocFendor", "Button6"}},
    {"GroupKvd", {"ButtonImpDTTKVD"}},
    {"GroupKvd", {"ButtonImportFattureKVD"}},
    {"GroupKvd", {"ButtonImpOrdCliKVD"}},
    {"GroupSalvon", {"ButtonFattureSalvon"}},
    {"GroupSalvon", {"ButtonImpFT02Salvon"}},
    // Pagina 2: the CodPersona completion under its date range, then the
    // other commands; the groups follow.
    {"TabSheet2", {"EditDataInizio", "EditDataFine", "LabelCodPersona"}},
    {"TabSheet2", {"ButtonImportCodPersonaMovOrd", "Button9"}},
    {"TabSheet2", {"ButtonImportCodPersonaMovMag", "Button10"}},
    {"TabSheet2", {"EditIDPercorsoBase", "ButtonImportPDFFatture"}},
    {"TabSheet2", {"Button16", "Button17"}},
    {"TabSheet2", {"ButtonScadCli"}},
    {"GroupConsolidaAperture", {"Button11"}},
    {"GroupStatFtFendor", {"EditAnnoStatFt", "EditMeseInizioStatFt", "EditMeseFineStatFt"}},
    {"GroupStatFtFendor", {"ButtonAzzeraStatVen", "ButtonGiraStatFt"}},
    {"GroupStatFtFendor", {"LabelArcstStatFt"}},
    {"GroupStatFtFendor", {"LabelArchivioStatFt"}},
    // Kalvexord: articles, the two movement imports beside the index each
    // needs, then the documents.
    {"TabSheet5", {"ButtonImportAnamagKalvexord"}},
    {"TabSheet5", {"ButtonMovMagKalvexord", "EditMOVMAGIndexKalvexord"}},
    {"TabSheet5", {"ButtonMovOrdKalvexord", "EditMOVORDIndexKalvexord"}},
    {"TabSheet5", {"Button12", "Button13"}},
    {"TabSheet5", {"Button14", "Button15"}},
    // Torpa: the range of invoices and treatment plans, the invoices' series
    // and type, then the commands.
    {"TabSheet15", {"EditDataInizioDocTorpa", "EditDataFineDocTorpa"}},
    {"TabSheet15", {"EditNumInizioDocTorpa", "EditNumFineDocTorpa"}},
    {"TabSheet15", {"EditLineaFBFattureTorpa", "EditTipoDocFBFattureTorpa"}},
    {"TabSheet15", {"ButtonTorpaImportClienti", "Button36"}},
    {"TabSheet15", {"ButtonTorpaImportEseguito", "ButtonTorpaImportRate", "ButtonTorpaImportPrestazioni"}},
    {"TabSheet15", {"ButtonTorpaImportCommesse"}},
    // Altro: the warning above the widths, then the two conversions.
    {"TabSheet9", {"LabelBackupAltro"}},
    {"TabSheet9", {"SpinNRiempCarCorrente", "SpinNRiempCarNuovo"}},
    {"TabSheet9", {"ButtonConvertiCodCli", "Button33"}},
    // La Sorvanta.
    {"TabSheet10", {"EditLineaOrdCSorv", "EditTipoDocOrdCSorv"}},
    {"TabSheet10", {"ButtonImportOrdCSorvanta"}},
    // Scad.-Contab.
    {"TabSheet11", {"ButtonImportScadCli", "ButtonImportScadFor", "ButtonImportPConti"}},
    // Vendral: the range, the VAT codes, the two invoice series, the vehicle
    // data; then the commands, each with the settings it reads.
    {"TabSheet14", {"EditDataInizioDocVendral", "EditDataFineDocVendral"}},
    {"TabSheet14", {"EditNumInizioDocVendral", "EditNumFineDocVendral"}},
    {"TabSheet14", {"EditIva1Vendral", "EditCodIva1Vendral"}},
    {"TabSheet14", {"EditIva2Vendral", "EditCodIva2Vendral"}},
    {"TabSheet14", {"EditIva3Vendral", "EditCodIva3Vendral"}},
    {"TabSheet14", {"EditLinea1Vendral", "EditLinea1FBVendral", "EditTipoDocFtStandardVendral"}},
    {"TabSheet14", {"EditTipoDocFtDettAutoVendral", "EditTipoDocNotaCreditoVendral", "EditTipoDocFtAccVendral"}},
    {"TabSheet14", {"EditLinea2Vendral", "EditLinea2FBVendral", "EditTipoDocFtStandard2Vendral"}},
    {"TabSheet14", {"EditTipoDocFtDettAuto2Vendral", "EditTipoDocNotaCredito2Vendral", "EditTipoDocFtAcc2Vendral"}},
    {"TabSheet14", {"MemoDatiVeicoloDaPassareVendral"}},
    {"TabSheet14", {"ButtonDatiVeicoloDaPassareProponi"}},
    {"TabSheet14", {"ButtonVendralImportVeicoli"}},
    {"TabSheet14", {"ButtonImportFattureVendral", "ButtonRibaltaCodVeicoloFattVendral"}},
    {"TabSheet14", {"ButtonImportPreventiviVendral", "EditLineaFBPreventivi", "EditTipoDocFBPreventivi", "Button35"}},
    {"TabSheet14", {"ButtonImportRicevuteVendral", "EditLineaFBRicevute", "EditTipoDocFBRicevute"}},
    {"TabSheet14", {"ButtonImportRicIvaVendral", "EditLineaFBRicIva", "EditTipoDocFBRicIva"}},
    {"TabSheet14", {"ButtonImportAnamagVendral"}},
    {"TabSheet14", {"ButtonImportMovmagVendral"}},
};

// Places the first control of each row directly in its container and each later one beside the one
// before it, so a row "A, B, C" puts B beside A and C beside B; reordering names inside a row
// changes their left-to-right order. It must run after createControls and registerCommands,
// because the rows name controls from both.
void arrangePages(Controls& c) {
    for (const auto& row : kDesign) {
        const std::string first = row.controls.front();
        c.place(first, row.container);
        for (size_t i = 1; i < row.controls.size(); ++i)
            c.place(row.controls[i], beside(row.controls[i - 1], row.container));
    }
}

// The SQL Server password of the Corvela page is a secret: it is never
// written to TABX (company values are plain text readable by every user of
// the company database). The operator types it in each session; saving
// removes a clear copy that an earlier version may have left under its key.
constexpr const char* kPasswordKey = "CORVELADBPWD";

}  // namespace

// The statement runs on the transaction the query was bound to in Inizializzazione, so
// QueryListino prepares on IBTransaction2 and QueryFBStat on IBTransactionFBStat; a query never
// bound throws logic_error instead of dereferencing its transaction.
fb::Statement TQueryFB::prepare(const std::string& sql) const {
    if (!bound()) throw std::logic_error("Componente SQL non collegato a un database");
    return fb::Statement(*Transaction, sql);
}

// Each pair links a TABX key to the control whose text it holds; both CaricaParametri and
// SalvaParametri walk it in this order.
const std::vector<TFormImport::SavedSetting>& TFormImport::savedSettings() {
    // Built once on first call as a function-local static, so the returned reference stays valid
    // for the program's life. The password key is listed only so SalvaParametri can clear a stored
    // copy; CaricaParametri skips it.
    static const std::vector<SavedSetting> p = {
        {"CORVELASERVERNAME", "EditCorvelaServerName"},
        {"CORVELADBNAME", "EditCorvelaDBName"},
        {"CORVELADBUSER", "EditCorvelaUser"},
        {kPasswordKey, "EditCorvelaPassword"},
        {"VENDRALIVA1", "EditIva1Vendral"},
        {"VENDRALCODIVA1", "EditCodIva1Vendral"},
        {"VENDRALIVA2", "EditIva2Vendral"},
        {"VENDRALCODIVA2", "EditCodIva2Vendral"},
        {"VENDRALIVA3", "EditIva3Vendral"},
        {"VENDRALCODIVA3", "EditCodIva3Vendral"},
        {"VENDRALLINEA1", "EditLinea1Vendral"},
        {"VENDRALLINEA1FB", "EditLinea1FBVendral"},
        {"VENDRALLINEA1TIPODOCFTSTD", "EditTipoDocFtStandardVendral"},
        {"VENDRALLINEA1TIPODOCFTDETT", "EditTipoDocFtDettAutoVendral"},
        {"VENDRALLINEA1TIPODOCNOTACR", "EditTipoDocNotaCreditoVendral"},
        {"VENDRALLINEA1TIPODOCFTACC", "EditTipoDocFtAccVendral"},
        {"VENDRALLINEA2", "EditLinea2Vendral"},
        {"VENDRALLINEA2FB", "EditLinea2FBVendral"},
        {"VENDRALLINEA2TIPODOCFTSTD", "EditTipoDocFtStandard2Vendral"},
        {"VENDRALLINEA2TIPODOCFTDETT", "EditTipoDocFtDettAuto2Vendral"},
        {"VENDRALLINEA2TIPODOCNOTACR", "EditTipoDocNotaCredito2Vendral"},
        {"VENDRALLINEA2TIPODOCFTACC", "EditTipoDocFtAcc2Vendral"},
        {"VENDRALDATIVEICOLO", "MemoDatiVeicoloDaPassareVendral"},
        {"VENDRALLINEAFBPREVENTIVI", "EditLineaFBPreventivi"},
        {"VENDRALTIPODOCFBPREVENTIVI", "EditTipoDocFBPreventivi"},
        {"VENDRALLINEAFBRICEVUTE", "EditLineaFBRicevute"},
        {"VENDRALTIPODOCFBRICEVUTE", "EditTipoDocFBRicevute"},
        {"VENDRALLINEAFBRICIVA", "EditLineaFBRicIva"},
        {"VENDRALTIPODOCFBRICIVA", "EditTipoDocFBRicIva"},
        // The Torpa invoice line and type, under keys that speak of quotes.
        {"TORPALINEAFBPREVENTIVI", "EditLineaFBFattureTorpa"},
        {"TORPATIPODOCFBPREVENTIVI", "EditTipoDocFBFattureTorpa"},
    };
    return p;
}

TFormImport::TFormImport(const std::string& mode, TDataModuleListiniF& linkModule)
    : TToolWindow(linkModule.Sessione().ui(), "Import BDE"),
      ModuloListini(linkModule),
      Sessione(linkModule.Sessione()),
      ModoApertura(mode),
      IBTransactionFBStat(IBDatabaseFBStat) {
    // Window size and the close button are set before any control is created; closeButton names
    // the ButtonClose that createControls adds.
    width = 1071;
    height = 757;
    closeButton = "ButtonClose";
    // The statistics database gets the default credentials here, and connectStatistics passes the
    // same defaults again when it opens the file.
    const Credentials credentials = defaultCredentials();
    IBDatabaseFBStat.setCredentials(credentials.user, credentials.password);
    // The order of these three calls is required: commands register into the pages and groups
    // created first, and the layout can only place controls that already exist.
    createControls();
    registerCommands();
    arrangePages(controls());
    // An empty MagazzinoCorrente parameter falls back to "1".
    MagazzinoCorrente = Sessione.CaricaParametro("MagazzinoCorrente");
    if (MagazzinoCorrente.empty()) MagazzinoCorrente = "1";
    // Last, because it sets control texts and removes pages, all of which must already exist.
    Inizializzazione();
}

TFormImport::~TFormImport() = default;

// Pages come first, then the groups, then the controls inside them, because every control names an
// existing page or group as its container.
void TFormImport::createControls() {
    auto& c = controls();
    c.addPageControl("PageControl1");
    // Pages are added in kPages order, which the Corvela removal count relies on.
    for (const auto& p : kPages) c.addPage(p.name, p.caption, "PageControl1");

    // Pagina 1: the shared range and option fields.
    c.addDateEdit("EditDataInizioDoc", "Data inizio doc. (opzionale):", "TabSheet1");
    c.addDateEdit("EditDataFineDoc", "Data fine doc. (opzionale):", "TabSheet1");
    c.addEdit("EditNumInizioDoc", "Num. inizio doc. (opzionale):", "TabSheet1");
    c.addEdit("EditNumFineDoc", "Num. fine doc. (opzionale):", "TabSheet1");
    c.addDateEdit("EditDataListini", "Data decorrenza listini", "TabSheet1");
    c.addEdit("EditIDClienti", "Importa clienti a partire dal codice", "TabSheet1");
    c.addEdit("EditIDForn", "Importa fornitori a partire dal codice", "TabSheet1");
    c.addCheckBox("CheckClientiInfo12Zona", "Riversa INFO12 su ZONA", "TabSheet1");
    c.addCheckBox("CheckClientiClass1Segnalazione", "Riversa CLASSIFICAZIONE1 in TESTOSEGNALAZIONE", "TabSheet1");
    c.addDateEdit("EditDataApe", "Data apertura", "TabSheet1");
    // The section groups must exist before registerCommands places commands into them and before
    // arrangePages lays them out.
    for (const auto& section : kPage1Sections) c.addGroup(section.name, section.caption, "TabSheet1");

    // Pagina 2.
    c.addDateEdit("EditDataInizio", "Data inizio:", "TabSheet2");
    c.addDateEdit("EditDataFine", "Data fine:", "TabSheet2");
    c.addLabel("LabelCodPersona", "(solo per import CodPersona MOVORD, MOVMAG)", "TabSheet2");
    c.addEdit("EditIDPercorsoBase", "ID percorso base:", "TabSheet2", "5");
    c.addGroup("GroupConsolidaAperture", "Consolida aperture", "TabSheet2");
    c.addEdit("EditMagazzino", "Magazzino:", "GroupConsolidaAperture", "1");
    c.addEdit("EditIDApertura", "ID apertura:", "GroupConsolidaAperture", "99");
    c.addDateEdit("EditDataApertura", "Data apertura:", "GroupConsolidaAperture");
    c.addDateEdit("EditDataChiusura", "Data chiusura riferimento:", "GroupConsolidaAperture");
    c.addGroup("GroupStatFtFendor", "STATFT fendor ", "TabSheet2");

    // Pagina 3.
    c.addGroup("GroupImportKit", "Import per kit", "TabSheet4");

    // Corvela: the connection fields (saved settings).
    c.addGroup("GroupParametriConnessione", "Parametri connessione ", "TabSheet8");
    c.addEdit("EditCorvelaServerName", "Server name", "GroupParametriConnessione");
    c.addEdit("EditCorvelaDBName", "DB name", "GroupParametriConnessione");
    c.addEdit("EditCorvelaUser", "User", "GroupParametriConnessione");
    // Masked input; its value is never loaded from TABX, so it starts empty in every session.
    Control& password = c.addEdit("EditCorvelaPassword", "Password", "GroupParametriConnessione");
    password.hint = "Non viene salvata: va inserita a ogni apertura";
    password.password = true;
    c.addButton("ButtonConnettiPentrix", "Connetti pentrix", "TabSheet8", [this] { ButtonConnettiPentrixClick(); });
    c.addButton("ButtonCorvelaImportFatture", "Importa fatture", "TabSheet8",
                [this] { ButtonCorvelaImportFattureClick(); });
    // The label is placed with beside() at creation instead of through a kDesign row.
    c.addLabel("LabelCorvelaImportFatture", "Crea (se manca) e importa i dati nella tabella FTPENTRIX",
               beside("ButtonCorvelaImportFatture"));

    // Altro.
    c.addSpinEdit("SpinNRiempCarCorrente", "N° riempimento caratteri corrente:", "TabSheet9", 4, 10, 4);
    c.addSpinEdit("SpinNRiempCarNuovo", "N° riempimento caratteri nuovo:", "TabSheet9", 4, 10, 4);

    // Vendral: the saved settings.
    const char* const vendral[][2] = {
        {"EditIva1Vendral", "IVA1"},
        {"EditCodIva1Vendral", "CODIVA1"},
        {"EditIva2Vendral", "IVA2"},
        {"EditCodIva2Vendral", "CODIVA2"},
        {"EditIva3Vendral", "IVA3"},
        {"EditCodIva3Vendral", "CODIVA3"},
        {"EditLinea1Vendral", "Linea 1 Vendral"},
        {"EditLinea1FBVendral", "Linea 1 BrivonaFB"},
        {"EditTipoDocFtStandardVendral", "TIPODOC_FTSTANDARD"},
        {"EditTipoDocFtDettAutoVendral", "TIPODOC_FTDETTAUTO"},
        {"EditTipoDocNotaCreditoVendral", "TIPODOC_NOTACRED"},
        {"EditTipoDocFtAccVendral", "TIPODOC_FTACC"},
        {"EditLinea2Vendral", "Linea 2 Vendral"},
        {"EditLinea2FBVendral", "Linea 2 BrivonaFB"},
        {"EditTipoDocFtStandard2Vendral", "TIPODOC_FTSTANDARD"},
        {"EditTipoDocFtDettAuto2Vendral", "TIPODOC_FTDETTAUTO"},
        {"EditTipoDocNotaCredito2Vendral", "TIPODOC_NOTACRED"},
        {"EditTipoDocFtAcc2Vendral", "TIPODOC_FTACC"},
        {"EditLineaFBPreventivi", "Linea FB preventivi"},
        {"EditTipoDocFBPreventivi", "Tipo doc FB preventivi"},
        {"EditLineaFBRicevute", "Linea FB ricevute"},
        {"EditTipoDocFBRicevute", "Tipo doc FB ricevute"},
        {"EditLineaFBRicIva", "Linea FB ric-iva"},
        {"EditTipoDocFBRicIva", "Tipo doc FB ric-iva"},
    };
    for (const auto& v : vendral) c.addEdit(v[0], v[1], "TabSheet14");
    c.addMemo("MemoDatiVeicoloDaPassareVendral", "Dati veicolo da passare", "TabSheet14");

    // Torpa.
    c.addGroup("GroupPercorsiRiferimento", "Percorsi di riferimento", "TabSheet15");
    // Read-only: Inizializzazione fills these three from session values, and the user cannot edit
    // them here.
    c.addEdit("EditTorpaDirectoryLavoroTorpa", "Directory di lavoro Torpa", "GroupPercorsiRiferimento").readOnly = true;
    c.addEdit("EditTorpaArchivio", "Archivio", "GroupPercorsiRiferimento").readOnly = true;
    c.addEdit("EditTorpaArchivioVastrel", "Archivio Vastrel", "GroupPercorsiRiferimento").readOnly = true;
    c.addEdit("EditLineaFBFattureTorpa", "Linea FB fatture", "TabSheet15");
    c.addEdit("EditTipoDocFBFattureTorpa", "Tipo doc FB fatture", "TabSheet15");

    // Help buttons.
    for (const auto& h : kHelpButtons) {
        // The message is copied into a std::string captured by value, so each button's lambda
        // holds its own text.
        const std::string text = h.text;
        c.addButton(h.button, "?", h.page, [this, text] { ui().information(text); }).hint = h.beside;
    }

    c.addProgressBar("ProgressDati", "", "");
    // MemoLog is the target of logAppend, for example the LINEE open failure in Inizializzazione.
    c.addMemo("MemoLog", "", "", true);
    c.addButton("ButtonClose", "Chiudi", "", [this] { ButtonCloseClick(); });
}

// Every group registers its commands on this window; arrangePages runs only after all of them have
// finished.
void TFormImport::registerCommands() {
    importbde::registerCodeTableCommands(*this);
    importbde::registerMasterDataCommands(*this);
    importbde::registerDocumentCommands(*this);
    importbde::registerFendorCommands(*this);
    importbde::registerCsvCommands(*this);
    importbde::registerTorpaCommands(*this);
    importbde::registerPriceListCommands(*this);
    importbde::registerProductionCommands(*this);
    importbde::registerScheduleCommands(*this);
    importbde::registerMaintenanceCommands(*this);
    importbde::registerSorvantaCommands(*this);
    importbde::registerVendralCommands(*this);
    importbde::registerMovementCommands(*this);
}

void TFormImport::Inizializzazione() {
    setCaption("Import anamag BDE - Utente: " + Sessione.GetNomeUser() + " - Ditta: " + Sessione.Ditta());
    ApertaDaIngresso = false;

    // Queries are spread over session databases 1 to 4: QueryListino on 2 and QueryListinoFendor
    // on 3 are the priceList and catalogue that importSupplierCatalogue receives; QueryFBStat uses
    // the window's own statistics database, which connectStatistics opens.
    QueryFB1.bind(Sessione.IBDatabase1, Sessione.IBTransaction1);
    IBSQL1.bind(Sessione.IBDatabase1, Sessione.IBTransaction1);
    QueryFB2.bind(Sessione.IBDatabase1, Sessione.IBTransaction1);
    QueryFB4.bind(Sessione.IBDatabase4, Sessione.IBTransaction4);
    QueryListino.bind(Sessione.IBDatabase2, Sessione.IBTransaction2);
    QueryListinoFendor.bind(Sessione.IBDatabase3, Sessione.IBTransaction3);
    QueryFBStat.bind(IBDatabaseFBStat, IBTransactionFBStat);

    // A failure to open LINEE is logged instead of thrown, so the window still opens.
    // legacy::Error is caught first for the detailed message and any other exception gets a
    // generic one; both paths leave the query closed.
    const std::string lineeFolder = contract::legacyFolder(Sessione, "INITAB\\LINEE");
    try {
        QueryLinee.close();
        QueryLinee.open(lineeFolder, "SELECT * FROM LINEE.DB");
    } catch (const legacy::Error& e) {
        QueryLinee.close();
        TToolWindow::logAppend("MemoLog", contract::legacyOpenFailure(e, "LINEE", lineeFolder, "LINEE.DB"));
    } catch (const std::exception&) {
        QueryLinee.close();
        TToolWindow::logAppend("MemoLog", "La tabella LINEE non è stata trovata");
    }

    // EditDataListini starts at today's date; its text is the validFrom that the Fendor list and
    // band generation read.
    controls().setText("EditDataListini", dateToText(Date::today()));

    if (ModoApertura == "Corvela") {
        // The page list is read again on each pass because removing the front page changes it; the
        // loop stops early if fewer than seven pages remain.
        for (int i = 0; i < kPagesRemovedInCorvela; ++i) {
            const auto pages = controls().pages("PageControl1");
            if (pages.empty()) break;
            controls().remove(pages.front());
        }
    }

    // Runs after the page removal; the Corvela connection fields live on TabSheet8, which is kept,
    // so they still receive their values.
    CaricaParametri();

    // The current client-code fill width comes from TABX: a text of "6" gives 6, while an empty or
    // non-numeric value (no number from textToInt) or an exception keeps 4.
    int fillWidth = 4;
    try {
        if (auto n = textToInt(Sessione.ValoreTabX("CaratteriRiempimentoClienti", false))) fillWidth = int(*n);
    } catch (const std::exception&) {
        fillWidth = 4;
    }
    // Both spins start at the current width, so the new width equals the old one until the user
    // changes it.
    controls().setNumber("SpinNRiempCarCorrente", fillWidth);
    controls().setNumber("SpinNRiempCarNuovo", fillWidth);

    // These values fill the three read-only Torpa path fields.
    controls().setText("EditTorpaDirectoryLavoroTorpa", Sessione.GetV("Directory di lavoro Torpa"));
    controls().setText("EditTorpaArchivio", Sessione.GetV("Archivio"));
    controls().setText("EditTorpaArchivioVastrel", Sessione.GetV("Archivio Vastrel"));
}

void TFormImport::CaricaParametri() {
    for (const auto& p : savedSettings()) {
        // The password is never read back, which keeps its edit empty at every opening.
        if (std::string(p.key) == kPasswordKey) continue;
        std::string value;
        try {
            // A key that cannot be read leaves its control empty instead of keeping earlier text.
            value = Sessione.ValoreTabX(p.key, false);
        } catch (const std::exception&) {
            value.clear();
        }
        controls().setText(p.control, value);
    }
}

void TFormImport::SalvaParametri() {
    for (const auto& p : savedSettings()) {
        // Each key has its own try, so one value that fails to write does not stop the rest from
        // being saved.
        try {
            if (std::string(p.key) == kPasswordKey) {
                // The password key is written only when a value is already stored, and then only
                // as an empty string; when nothing is stored, nothing is written.
                if (!Sessione.ValoreTabX(p.key, false).empty()) Sessione.SettaValoreTabX(p.key, "", false);
                continue;
            }
            // Every other key is overwritten with the control's current text, even when that text
            // is empty.
            Sessione.SettaValoreTabX(p.key, controls().text(p.control), false);
        } catch (const std::exception&) {
            // A value that cannot be written is not worth stopping the close.
        }
    }
}

// Disconnects first, then splits ArchivioStat at its last backslash, slash or colon:
// "C:\dati\stat.fdb" gives folder "C:\dati\" and file "stat.fdb", "C:stat.fdb" gives "C:" and
// "stat.fdb", and a bare "stat.fdb" gives an empty folder and the whole text as file. Returns
// whatever ApriDatabase reports.
bool TFormImport::connectStatistics() {
    IBDatabaseFBStat.disconnect();
    const std::string database = Sessione.GetV("ArchivioStat");
    const auto sep = database.find_last_of("\\/:");
    const std::string folder = sep == std::string::npos ? std::string{} : database.substr(0, sep + 1);
    const std::string file = sep == std::string::npos ? database : database.substr(sep + 1);
    const Credentials credentials = defaultCredentials();
    return ApriDatabase(IBDatabaseFBStat, folder, file, credentials.user, credentials.password, ui());
}

void TFormImport::ButtonConnettiPentrixClick() { importbde::ConnettiPentrix(*this); }

void TFormImport::ButtonCorvelaImportFattureClick() { importbde::ImportaFattureCorvela(*this); }

void TFormImport::FormShow() {
    // Page 0 active (in Corvela mode, the Corvela page).
    auto pages = controls().pages("PageControl1");
    if (!pages.empty()) controls().setActivePage(pages.front());
}

// Settings are saved on every close, whatever the mode or the active page.
void TFormImport::FormClose() { SalvaParametri(); }

}  // namespace brivona
