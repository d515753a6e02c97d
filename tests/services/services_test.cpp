// The business services on a real company database (schema/company.sql with
// its price procedures), reached through the session of an integrations
// window launched as the entry point does.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/scripted_ui.h"
#include "entry/launch.h"
#include "services/data_modules.h"
#include "support/fbtest.h"

using namespace brivona;
using namespace brivona::test;

namespace {

class Services : public ::testing::Test {
protected:
    void TearDown() override {
        doc.reset();
        if (window) window->close();
    }
    void company(const std::string& sql, const fb::Params& params = {}) { execSql(host.companyDb(), sql, params); }
    void tabx(const std::string& name, const std::string& value) {
        company("INSERT INTO TABX (CODICE,NOME,TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1),?,?)", {name, value});
    }
    // A condition of the price list.
    void condition(const std::string& fields, const std::string& values) {
        company("INSERT INTO PREZZICONDIZIONI (ID," + fields + ") VALUES (GEN_ID(IDPREZZICONDIZIONICOUNTER,1)," +
                values + ")");
    }
    // The document module of a run, on the session of a freshly launched window.
    TDataModuleDocF& module() {
        if (!doc) {
            TTabXForm* session = nullptr;
            window = launchTool(ToolKind::Integrazioni, 1, 0, ui, nullptr, &session);
            if (!window) throw std::runtime_error("launch failed");
            doc = std::make_unique<TDataModuleDocF>(*session);
        }
        return *doc;
    }
    TDataModuleMagF& mag() { return module().DataModuleMag(); }
    TArticolo article(const std::string& code, const std::string& ext = "") {
        TArticolo a;
        a.Codice = code;
        a.Estensione = ext;
        return a;
    }

    TestHost host;
    ScriptedUi ui;
    std::unique_ptr<TToolWindow> window;
    std::unique_ptr<TDataModuleDocF> doc;
};

// A priced company: customers with bands, an agent, conditions by band,
// customer, agent and quantity.
class Pricing : public Services {
protected:
    void SetUp() override {
        tabx("DocAbilitaFasce", "1");
        company("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C1', '2', NULL)");
        company("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C2', '0', 'C3')");
        company("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C3', '3', NULL)");
        company("INSERT INTO CLIENTI (CODICE, TIPOPREZZO, INTESTATARIOFATTURA) VALUES ('C4', NULL, NULL)");
        condition("ARTICOLO, FASCIA, PREZZO, SCONTO1, SCONTO2", "'ART', '2', 10, 10, 5");
        condition("ARTICOLO, FASCIA, PREZZO", "'ART', '3', 30");
        condition("ARTICOLO, FASCIA, QUANTITAMINIMA, PREZZO", "'ART', '2', 5, 8");
        condition("ARTICOLO, CLIENTE, PREZZO, OMA_SOGLIA, OMA_CODICE, OMA_QUANTITA",
                  "'ART', 'C1', 12.3456, 10, 'OMA', 1");
        condition("ARTICOLO, FASCIA, AGENTE, PREZZO, PROVVIGIONE", "'ART', '2', 'A1', 9.5, 7");
        condition("ARTICOLO, ESTENSIONE, FASCIA, PREZZO", "'ART', 'XL', '2', 11");
        condition("ARTICOLO, PREZZO", "'GEN', 4");
        condition("ARTICOLO, QUANTITAMINIMA, PREZZO", "'GEN', 1, 3");
    }
    bool price(TArticolo& a, const std::string& cliente, const std::string& qty = "1", const std::string& agent = "") {
        return mag().PrezzoArticolo(cliente, "15/03/2024", qty, agent, a);
    }
};

TEST_F(Pricing, AgentProcedureByBandWithoutPromotions) {
    TArticolo a = article("ART");
    ASSERT_TRUE(price(a, "C1"));
    EXPECT_EQ(mag().ProceduraPrezzi(), "TROVAPREZZICONSCONTIAGE");
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 10);
    EXPECT_DOUBLE_EQ(a.Sconto1, 10);
    EXPECT_DOUBLE_EQ(a.Sconto2, 5);
    EXPECT_DOUBLE_EQ(a.Provvigione, 0);
    EXPECT_EQ(a.OmaSoglia, -1);  // the band's condition has no free goods

    // The agent's own condition, with its commission; an empty agent is -1.
    TArticolo b = article("ART");
    ASSERT_TRUE(price(b, "C1", "1", "A1"));
    EXPECT_DOUBLE_EQ(b.PrezzoVendita, 9.5);
    EXPECT_DOUBLE_EQ(b.Provvigione, 7);

    // Quantity threshold; the invoice holder's band when the customer has "0".
    TArticolo c = article("ART");
    ASSERT_TRUE(price(c, "C1", "6"));
    EXPECT_DOUBLE_EQ(c.PrezzoVendita, 8);
    TArticolo d = article("ART");
    ASSERT_TRUE(price(d, "C2"));
    EXPECT_DOUBLE_EQ(d.PrezzoVendita, 30);
    // An extension's own condition.
    TArticolo e = article("ART", "XL");
    ASSERT_TRUE(price(e, "C1"));
    EXPECT_DOUBLE_EQ(e.PrezzoVendita, 11);
}

TEST_F(Pricing, QuickPromotionsPriceByCustomerRoundedToDecimals) {
    tabx("DocAbilitaFascePromoVeloci", "1");
    tabx("Decimali", "3");
    TArticolo a = article("ART");
    ASSERT_TRUE(price(a, "C1"));
    EXPECT_EQ(mag().ProceduraPrezzi(), "TROVAPREZZICONSCONTIAGEPV");
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 12.346);
    EXPECT_EQ(a.OmaSoglia, 10);
    EXPECT_EQ(a.OmaCodice, "OMA");
    EXPECT_EQ(a.OmaQuantita, 1);
    EXPECT_EQ(a.OmaMultipli, -1);  // null in the condition: left at -1
}

TEST_F(Pricing, NetPriceRoundedToTwoDecimalsByDefault) {
    tabx("DocAbilitaFascePromoVeloci", "1");
    TArticolo a = article("ART");
    ASSERT_TRUE(price(a, "C1"));
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 12.35);
}

TEST_F(Pricing, QuantityZeroEmptyOrNotANumberCountsAsOne) {
    // GEN: 4 from 0 pieces, 3 from 1 piece.
    for (const char* qty : {"0", "", "abc", "1"}) {
        TArticolo a = article("GEN");
        ASSERT_TRUE(price(a, "C4", qty)) << qty;
        EXPECT_DOUBLE_EQ(a.PrezzoVendita, 3) << "'" << qty << "'";
    }
    TArticolo half = article("GEN");
    ASSERT_TRUE(price(half, "C4", "0,5"));
    EXPECT_DOUBLE_EQ(half.PrezzoVendita, 4);
}

TEST_F(Pricing, DisabledOrWithoutCustomerLeavesTheRecordAlone) {
    company("UPDATE TABX SET TESTO='' WHERE NOME='DocAbilitaFasce'");
    TArticolo a = article("ART");
    a.PrezzoVendita = 99;
    a.Sconto1 = 1;
    a.Provvigione = 2;
    a.OmaSoglia = 5;
    EXPECT_FALSE(price(a, "C1"));
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 99);
    EXPECT_DOUBLE_EQ(a.Sconto1, 1);
    EXPECT_DOUBLE_EQ(a.Provvigione, 2);
    EXPECT_EQ(a.OmaSoglia, -1);  // the free-goods fields are always reset
}

TEST_F(Pricing, BandProcedureWhenTheAgentOneIsMissing) {
    company("DROP PROCEDURE TROVAPREZZICONSCONTIAGE");
    TArticolo a = article("ART");
    ASSERT_TRUE(price(a, "C1", "1", "A1"));
    EXPECT_EQ(mag().ProceduraPrezzi(), "TROVAPREZZICONSCONTI");
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 10);  // no agent input: the band's price
    EXPECT_EQ(a.OmaSoglia, -1);
    EXPECT_EQ(a.OmaCodice, "");
}

TEST_F(Pricing, MissingProcedureAnswersFalse) {
    company("DROP PROCEDURE TROVAPREZZICONSCONTIAGE");
    company("DROP PROCEDURE TROVAPREZZICONSCONTI");
    TArticolo a = article("ART");
    a.PrezzoVendita = 5;
    EXPECT_FALSE(price(a, "C1"));
    EXPECT_FALSE(price(a, "C1"));
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 5);
    EXPECT_FALSE(ui.errorShown());
}

TEST_F(Services, LineAmountsCascadeTheDiscounts) {
    struct Case {
        double p, q, s1, s2, s3, amount;
    };
    for (const Case& c : std::vector<Case>{{10, 3, 10, 5, 0, 25.65},
                                           {10, 3, 100, 50, 20, 0},
                                           {2.345, 1, 0, 0, 0, 2.35},
                                           {7, 0, 10, 0, 0, 0}}) {
        EXPECT_DOUBLE_EQ(module().ImportoRigaDDT(c.p, c.q, c.s1, c.s2, c.s3), c.amount) << c.p << " x " << c.q;
        EXPECT_DOUBLE_EQ(module().ImportoRigaOrdC(c.p, c.q, c.s1, c.s2, c.s3), c.amount);
    }
}

TEST_F(Services, LineAmountsFollowDecimali) {
    tabx("Decimali", "3");
    EXPECT_DOUBLE_EQ(module().ImportoRigaDDT(1.2345, 1, 0, 0, 0), 1.235);
}

TEST_F(Services, ArticleLookUpMatchesExtensionAndStock) {
    host.setParam(1, "MagazzinoCorrente", "1");
    tabx("ControlloTestoDoc1", "1");
    company("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, CODIVA, PREZZOVENDITA, SCONTO1, STATUS) "
            "VALUES (1, 'A', NULL, 'Senza estensione', '22', 12.5, 3, 1)");
    company("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1, PREZZOVENDITA) VALUES (2, 'A', 'XL', 'XL', 20)");
    company("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) "
            "VALUES (1, 1, 0, 'A', NULL, 7)");
    company("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE) "
            "VALUES (2, 2, 0, 'A', 'XL', 9)");
    std::string message;
    TArticolo a = article("A");
    ASSERT_TRUE(module().DecodificaArticolo(a, message));
    EXPECT_EQ(a.Descrizione1, "Senza estensione");
    EXPECT_EQ(a.CodIva, 22);
    EXPECT_DOUBLE_EQ(a.PrezzoVendita, 12.5);
    EXPECT_DOUBLE_EQ(a.Sconto1, 3);
    EXPECT_TRUE(a.Bloccato);
    EXPECT_DOUBLE_EQ(a.QuantitaPresente, 7);

    TArticolo xl = article("A", "XL");
    ASSERT_TRUE(module().DecodificaArticolo(xl, message));
    EXPECT_EQ(xl.Descrizione1, "XL");
    EXPECT_DOUBLE_EQ(xl.QuantitaPresente, 0);  // its stock is in another warehouse

    TArticolo none = article("B");
    EXPECT_FALSE(module().DecodificaArticolo(none, message));
    EXPECT_EQ(message, "Articolo inesistente");
}

TEST_F(Services, AgentByClassificationAndZone) {
    tabx("ClassificazionePerZonaAgente", "3");
    company("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE) VALUES ('K1', 'Freni')");
    company("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE) VALUES ('K3', 'Ricambi')");
    company("INSERT INTO ANAMAG (ID, CODICE, CLASSIFICAZIONE1, CLASSIFICAZIONE3) VALUES (1, 'A', 'Freni', 'Ricambi')");
    company("INSERT INTO ZONE (CODICE, DESCRIZIONE) VALUES ('Z1', 'Nord')");
    company("INSERT INTO CLIENTI (CODICE, ZONA) VALUES ('C1', 'Nord')");
    company("INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE, ZONA, AGENTE) VALUES ('K1', 'Z1', 'AG1')");
    company("INSERT INTO CLASSZONAAGE (CLASSIFICAZIONE, ZONA, AGENTE) VALUES ('K3', 'Z1', 'AG3')");
    std::string agent = "x";
    module().RicavaAgenteZona("A", "", "C1", agent);
    EXPECT_EQ(agent, "AG3");
    module().RicavaAgenteZona("A", "", "NESSUNO", agent);
    EXPECT_EQ(agent, "");
}

TEST_F(Services, RandomCodesAreUniqueAndRegistered) {
    std::set<std::string> codes;
    for (int i = 0; i < 20; ++i) codes.insert(mag().GeneraCodiceRandom(5));
    EXPECT_EQ(codes.size(), 20u);
    for (const auto& c : codes) {
        EXPECT_EQ(c.size(), 5u);
        EXPECT_EQ(c.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    }
    EXPECT_EQ(querySql(host.companyDb(), "SELECT COUNT(DISTINCT CODICE) FROM RANDOMCODE"), "20");
}

TEST_F(Services, RandomCodesOfAFullSpaceEndWithAClearError) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        company("INSERT INTO RANDOMCODE (ID, CODICE) VALUES (?, ?)", {std::to_string(i + 1), alphabet.substr(i, 1)});
    try {
        mag().GeneraCodiceRandom(1);
        FAIL() << "no error";
    } catch (const CodiciEsauritiError& e) {
        EXPECT_NE(std::string(e.what()).find("Impossibile generare un codice univoco di 1 caratteri"),
                  std::string::npos);
    }
}

TEST_F(Services, ThirdCodeOnlyForItsModelAndKeptWhenPresent) {
    company("INSERT INTO ANAMAG (ID, CODICE, CODICE3) VALUES (1, 'A', 'K3X9Z')");
    company("INSERT INTO ANAMAG (ID, CODICE) VALUES (2, 'B')");
    EXPECT_FALSE(mag().GeneraCodice3RandomDaCodice1("A").has_value());
    EXPECT_TRUE(ui.shown("Attenzione: personalizzazione GeneraCodice3Random non trovata"));
}

TEST_F(Services, ThirdCodeOfTheVesk2012Model) {
    tabx("ModelloPersonalizzazioni", "VESK2012");
    company("INSERT INTO ANAMAG (ID, CODICE, CODICE3) VALUES (1, 'A', 'K3X9Z')");
    EXPECT_EQ(mag().GeneraCodice3RandomDaCodice1("A"), "K3X9Z");
    EXPECT_EQ(querySql(host.companyDb(), "SELECT COUNT(*) FROM RANDOMCODE"), "0");
    const auto code = mag().GeneraCodice3RandomDaCodice1("B");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->size(), 5u);
    EXPECT_EQ(querySql(host.companyDb(), "SELECT CODICE FROM RANDOMCODE"), *code);
}

TEST_F(Services, DecimaliThatIsNotANumberFailsTheModule) {
    tabx("Decimali", "due");
    EXPECT_THROW(module(), std::runtime_error);
}

}  // namespace
