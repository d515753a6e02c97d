#!/usr/bin/env python3
"""Code tables of the demo archive (INITAB\\<TABLE> and the suppliers'
withholding data FORNRA) in the layout of the product's earlier edition: a
few hundred rows in all, Italian data with accents and apostrophes.

The series catalogue INITAB\\LINEE is written by the documents generator,
the suppliers FORNITO (whose Info8 FORNRA looks up, codes F0001...) by the
master data generator.

Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import os
import random
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(10)


def write(folder, name, fields, keys, rows):
    desc.write(OUT, folder, name, fields, keys, rows)


def initab(name, fields, rows, keys=1):
    write("INITAB\\" + name, name, fields, keys, rows)


CODE_DESC = [("Codice", "A10"), ("Descrizione", "A40")]

CITTA = [("Milano", "MI", "20121"), ("Torino", "TO", "10121"), ("Bologna", "BO", "40121"),
         ("Firenze", "FI", "50122"), ("Forlì", "FC", "47121"), ("Cantù", "CO", "22063"),
         ("L'Aquila", "AQ", "67100"), ("Sant'Agata Bolognese", "BO", "40019"), ("Napoli", "NA", "80133"),
         ("Verona", "VR", "37121"), ("Padova", "PD", "35122"), ("Bari", "BA", "70121")]
COGNOMI = ["Rossi", "Bianchi", "D'Amico", "Esposito", "Colombo", "Ricci", "Marino", "Gallo", "Conti",
           "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi", "Moretti", "Barbieri", "Fontana",
           "Santoro", "Mariani", "Rinaldi", "Caruso", "Ferrara", "Galli", "Martini", "Leone", "Longo",
           "Gentile", "Martinelli", "Vitale", "Dell'Orto", "Nicolò"]
NOMI = ["Mario", "Luca", "Giulia", "Francesca", "Niccolò", "Andrea", "Chiara", "Paolo", "Elena", "Simone"]
VIE = ["Via Roma", "Corso Italia", "Via Garibaldi", "Piazza dell'Unità", "Via Mazzini", "Viale Europa",
       "Via Sant'Antonio", "Via Cavour", "Via XX Settembre", "Via Dante"]


def indirizzo():
    return "%s %d" % (rnd.choice(VIE), rnd.randint(1, 180))


def main():
    zone = [("Z%02d" % i, d) for i, d in enumerate(
        ["Lombardia", "Piemonte", "Emilia-Romagna", "Toscana", "Veneto", "Campania", "Puglia", "Abruzzo",
         "Valle d'Aosta", "Friuli-Venezia Giulia", "Città di Milano", "Estero"], 1)]

    agenti = []
    for i in range(1, 21):
        citta, prov, cap = rnd.choice(CITTA)
        nome = "%s %s" % (rnd.choice(NOMI), rnd.choice(COGNOMI))
        z = rnd.sample(zone, 3)
        agenti.append(("A%03d" % i, nome, nome + " Rappresentanze", indirizzo(), cap, citta, prov,
                       num(rnd.choice([3, 4, 5, 5.5, 6, 7.25, 8])), z[0][0], z[1][0], "" if i % 4 else z[2][0],
                       "R%d" % (i % 3 + 1)))
    initab("AGENTI", CODE_DESC + [("RagSoc", "A40"), ("Indirizzo", "A40"), ("Cap", "A5"), ("Citta", "A30"),
                                  ("Provincia", "A2"), ("Provvigione", "N"), ("Zona1", "A5"), ("Zona2", "A5"),
                                  ("Zona3", "A5"), ("Raggruppamento", "A5")], agenti)

    initab("ZONE", CODE_DESC + [("Agente", "A5")],
           [(c, d, "A%03d" % rnd.randint(1, 20) if i % 3 else "") for i, (c, d) in enumerate(zone)])

    initab("ASPETTO", CODE_DESC, [("%02d" % i, d) for i, d in enumerate(
        ["Scatola", "Cartone", "Bancale", "Busta", "Sfuso", "Collo unico", "A vista", "Fusto",
         "Rotolo", "Cassa in legno", "Pacco d'archivio"], 1)])

    banche = []
    istituti = ["Banca Popolare dell'Emilia", "Credito Valtellinese", "Cassa di Risparmio di Forlì",
                "Banca Sella", "Intesa Sanpaolo", "UniCredit", "Banca d'Alba", "BPER Banca",
                "Banco BPM", "Credem", "Banca Monte dei Paschi", "Banca di Cantù"]
    for i, ist in enumerate(istituti, 1):
        citta, prov, cap = rnd.choice(CITTA)
        abi = "%05d" % rnd.randint(1000, 9999)
        cab = "%05d" % rnd.randint(10000, 99999)
        conto = "%012d" % rnd.randint(10 ** 9, 10 ** 11)
        banche.append(("B%02d" % i, ist, "10.%02d.%03d" % (i, rnd.randint(1, 999)), flag(i % 2 == 0), abi, cab,
                       "Ag. %d di %s" % (rnd.randint(1, 30), citta), "%05d" % rnd.randint(1, 99999),
                       "%07d" % rnd.randint(1, 9999999), "30000", prov, "AUT%04d" % i,
                       day(datetime.date(2015 + i % 8, i % 12 + 1, 10 + i)), flag(i <= 4), conto,
                       num(i) if i % 3 == 0 else "", chr(ord("A") + i), ist + " — filiale di " + citta,
                       "IT%02dX%s%s%s" % (rnd.randint(10, 99), abi, cab, conto)))
    initab("BANCHE", CODE_DESC + [("Conto", "A20"), ("EmissioneRiBa", "L"), ("CodiceBancaABI", "A5"),
                                  ("CodiceSportelloCAB", "A5"), ("Agenzia", "A40"),
                                  ("ChiaveAziendaDiSupporto", "A5"), ("CodiceIndividuale", "A10"),
                                  ("CausaleRiBa", "A5"), ("Provincia", "A2"), ("NumeroAutorizzazione", "A10"),
                                  ("DataAutorizzazione", "D"), ("NSBanca", "L"), ("NSNumContoCorrente", "A20"),
                                  ("CodiceNSBancaColl", "N"), ("CodiceCIN", "A1"), ("DescrizioneEstesa", "A80"),
                                  ("IBAN", "A27")], banche)

    initab("CAUORD", CODE_DESC + [("IncOrdCliConQOrd", "N"), ("IncOrdForConQOrd", "N"), ("DecOrdCliConQEv", "N"),
                                  ("DecOrdForConQEv", "N"), ("ProponiPrezzoAcqVend", "A1"), ("Persona", "A1")],
           [("OC", "Ordine cliente", "1", "0", "0", "0", "V", "C"),
            ("OF", "Ordine fornitore", "0", "1", "0", "0", "A", "F"),
            ("EC", "Evasione ordine cliente", "0", "0", "1", "0", "V", "C"),
            ("EF", "Evasione ordine fornitore", "0", "0", "0", "1", "A", "F"),
            ("AN", "Annullamento d'ordine", "-1", "-1", "0", "0", "", ""),
            ("RC", "Reso su ordine cliente", "0", "0", "-1", "0", "V", "C")])

    initab("CAUTRAS", CODE_DESC + [("CauMag", "A5")] + [(f, "L") for f in (
        "CausaleDaNonFatturare", "OmettiPrezziInStampa", "DisabilitaRicStampaPrez", "ScaricaMagDopoStampa",
        "ConfermaScaricoMag", "AttivaAssUltimoPrAcq", "AmmazzaPrezzi", "CaricoAcquisto")],
           [(c, d, m) + tuple(flag(rnd.random() < 0.3) for _ in range(8)) for c, d, m in [
               ("VEN", "Vendita", "V01"), ("CV", "Conto visione", "CV1"), ("CD", "Conto deposito", "CD1"),
               ("RES", "Reso a fornitore", "R01"), ("RIP", "Riparazione", "RP1"), ("OMA", "Omaggio", "OM1"),
               ("LAV", "Conto lavorazione", "LV1"), ("TRA", "Trasferimento tra magazzini", "T01"),
               ("SOS", "Sostituzione in garanzia", "SG1"), ("CAM", "Campionatura d'esposizione", "CA1")]])

    classi1 = ["Ferramenta", "Utensileria", "Elettricità", "Idraulica", "Giardinaggio", "Vernici",
               "Colle e sigillanti", "Antinfortunistica", "Minuteria", "Articoli per l'edilizia"]
    initab("CLASSIF1", CODE_DESC, [("C1%02d" % i, d) for i, d in enumerate(classi1, 1)])
    initab("CLASSIF2", CODE_DESC, [("C2%02d" % i, d) for i, d in enumerate(
        ["Prima scelta", "Seconda scelta", "Fine serie", "Novità", "Promozione", "Su ordinazione",
         "Prodotto d'importazione", "Made in Italy"], 1)])
    initab("CLASSFF1", CODE_DESC, [("F1%02d" % i, d) for i, d in enumerate(
        ["Produttore", "Grossista", "Importatore", "Artigiano", "Servizi", "Trasporti", "Consulenza",
         "Fornitore d'energia"], 1)])
    initab("CLASSFF2", CODE_DESC, [("F2%02d" % i, d) for i, d in enumerate(
        ["Nazionale", "Comunitario", "Extra UE", "Locale", "Strategico", "Occasionale"], 1)])

    initab("CODIVA", [("Codice", "A5"), ("TipoIva", "A2"), ("Aliquota", "N"), ("DescrizioneRidotta", "A20"),
                      ("DescrizioneEstesa", "A60"), ("PercIndetraibilita", "N"), ("CodiceIvaVentilazione", "A5"),
                      ("GestionePlafond", "L"), ("EsportazioneCEE", "L")],
           [("22", "IM", "22", "IVA 22%", "Imponibile aliquota ordinaria 22%", "0", "", "False", "False"),
            ("10", "IM", "10", "IVA 10%", "Imponibile aliquota ridotta 10%", "0", "", "False", "False"),
            ("5", "IM", "5", "IVA 5%", "Imponibile aliquota 5%", "0", "", "False", "False"),
            ("4", "IM", "4", "IVA 4%", "Imponibile aliquota minima 4%", "0", "", "False", "False"),
            ("22I", "IM", "22", "IVA 22% indetr.", "IVA 22% indetraibile al 40%", "40", "", "False", "False"),
            ("N1", "ES", "0", "Escl. art.15", "Escluso art. 15 D.P.R. 633/72", "0", "", "False", "False"),
            ("N2", "NS", "0", "Non sogg.", "Non soggetto art. 7 D.P.R. 633/72", "0", "", "False", "False"),
            ("N3", "NI", "0", "N.I. art.8", "Non imponibile art. 8 c.1 lett. a) - esportazione", "0", "",
             "True", "True"),
            ("N4", "ES", "0", "Esente art.10", "Esente art. 10 D.P.R. 633/72", "0", "", "False", "False"),
            ("N6", "RC", "0", "Rev. charge", "Inversione contabile art. 17 c.6 - settore edile", "0", "",
             "False", "False"),
            ("V22", "VE", "22", "Ventilazione", "Corrispettivi in ventilazione all'aliquota 22%", "0", "22",
             "False", "False"),
            ("CEE", "NI", "0", "Cessione UE", "Cessione intracomunitaria art. 41 D.L. 331/93", "0", "",
             "False", "True")])

    initab("DIVISE", CODE_DESC + [("Cambio", "N"), ("DataUltimoAggiornamento", "D"), ("Cambio2", "N")],
           [("EUR", "Euro", "1", day(datetime.date(2024, 6, 28)), "1936,27"),
            ("USD", "Dollaro statunitense", "1,0713", day(datetime.date(2024, 6, 28)), ""),
            ("GBP", "Sterlina britannica", "0,84638", day(datetime.date(2024, 6, 28)), ""),
            ("CHF", "Franco svizzero", "0,9634", day(datetime.date(2024, 6, 27)), ""),
            ("JPY", "Yen giapponese", "171,94", day(datetime.date(2024, 6, 27)), ""),
            ("SEK", "Corona svedese", "11,3595", day(datetime.date(2024, 5, 31)), ""),
            ("ITL", "Lira italiana (storica)", "1936,27", day(datetime.date(2001, 12, 31)), "1")])

    initab("NATGIU", CODE_DESC + [("TipoPersona", "A1")],
           [("SRL", "Società a responsabilità limitata", "G"), ("SPA", "Società per azioni", "G"),
            ("SNC", "Società in nome collettivo", "G"), ("SAS", "Società in accomandita semplice", "G"),
            ("DI", "Ditta individuale", "F"), ("PF", "Persona fisica", "F"), ("COOP", "Società cooperativa", "G"),
            ("ASS", "Associazione", "G"), ("ENTE", "Ente pubblico", "G"), ("STP", "Studio professionale", "F")])

    initab("OPERATOR", CODE_DESC, [("OP%02d" % i, "%s %s" % (n, c)) for i, (n, c) in enumerate(
        zip(NOMI, ["Rossi", "D'Angelo", "Bianchi", "Sant'Elia", "Conti", "Galli", "Nicolò", "Ferri",
                   "Lo Russo", "Amato"]), 1)])

    pagamenti = []
    schemi = [("RD", "Rimessa diretta", 0, 1, 0), ("BB30", "Bonifico bancario 30 gg d.f.", 0, 1, 30),
              ("BB60", "Bonifico bancario 60 gg d.f.f.m.", 0, 1, 60),
              ("RB30", "Ri.Ba. 30 gg f.m.", 0, 1, 30), ("RB3060", "Ri.Ba. 30/60 gg f.m.", 0, 2, 30),
              ("RB306090", "Ri.Ba. 30/60/90 gg f.m.", 0, 3, 30), ("RDS2", "Rimessa diretta sconto 2%", 2, 1, 0),
              ("CONTR", "Contrassegno", 0, 1, 0), ("ACC50", "Acconto 50% all'ordine, saldo a 30 gg", 0, 2, 30),
              ("RB120", "Ri.Ba. 120 gg d.f.", 0, 1, 120), ("CARTA", "Carta di credito", 1.5, 1, 0),
              ("RIM", "Rimessa diretta 10 gg con sconto 12,5‰", 12.5, 1, 10)]
    for i, (cod, desc, sconto, rate, gg) in enumerate(schemi):
        fm = "FM" if "f.m." in desc else "DF"
        pagamenti.append((cod, desc, num(sconto) if sconto else "", "RB" if cod.startswith("RB") else "RD",
                          flag(cod == "RD"), flag(cod.startswith("ACC")), fm, "" if fm == "DF" else "10", rate,
                          flag(i % 5 == 0), "False", flag(i % 2 == 0), num(1 if i % 3 else 0.5),
                          gg, 1 if rate > 1 else "", num(50 * (i % 4)) if i % 4 else "",
                          8 if i % 3 == 0 else "", "P" if i % 3 == 0 else "", 10 if i % 3 == 0 else "",
                          12 if i % 6 == 0 else "", "P" if i % 6 == 0 else "", 10 if i % 6 == 0 else "",
                          "", "", "", num(rnd.choice([0, 2.5, 3, 4.5])), flag(cod.startswith("BB"))))
    initab("PAGAMENT", CODE_DESC + [("PercScontoSulPagamento", "N"), ("TipoPagamento", "A2"),
                                    ("IncassoAutomaticoFattura", "L"), ("PagamentoAcconto", "L"),
                                    ("Decorrenza", "A2"), ("GiornoDecorrenza", "S"), ("NumeroRate", "S"),
                                    ("IvaSuPrimaRata", "L"), ("PrimaRataSoloIva", "L"), ("RottiSuPrimaRata", "L"),
                                    ("ArrotondamentoRateALire", "N"), ("DiffGgRata1DaDecorr", "S"),
                                    ("IntervalloMesiTraRate", "S"), ("ValoreMinimoRata", "$"),
                                    ("MeseEscluso1", "S"), ("TipoEsclusione1", "A1"), ("GiornoPosticipo1", "S"),
                                    ("MeseEscluso2", "S"), ("TipoEsclusione2", "A1"), ("GiornoPosticipo2", "S"),
                                    ("MeseEscluso3", "S"), ("TipoEsclusione3", "A1"), ("GiornoPosticipo3", "S"),
                                    ("SpeseBancarie", "$"), ("RichiedeNContoCorrente", "L")], pagamenti)

    initab("PARTENZ", CODE_DESC + [("Indirizzo", "A40"), ("Localita", "A40")],
           [("P%02d" % i, "Magazzino di " + c, indirizzo(), "%s %s (%s)" % (cap, c, p))
            for i, (c, p, cap) in enumerate(CITTA[:8], 1)])

    initab("PORTO", CODE_DESC + [("TipoDocumento", "A10")],
           [("FR", "Franco destino", "DDT"), ("AS", "Porto assegnato", "DDT"), ("FF", "Franco fabbrica", "DDT"),
            ("FA", "Franco con addebito in fattura", "FT"), ("EXW", "Ex works (franco partenza)", ""),
            ("DAP", "Reso al luogo d'arrivo", "")])

    initab("SPESEIN", CODE_DESC, [("S%02d" % i, d) for i, d in enumerate(
        ["Spese d'incasso Ri.Ba.", "Spese bancarie bonifico", "Commissione contrassegno",
         "Spese di bollo", "Spese d'insoluto", "Spese di sollecito"], 1)])

    tipidoc = []
    for cod, desc, nc in [("FT", "Fattura immediata", "F"), ("FD", "Fattura differita", "F"),
                          ("NC", "Nota di credito", "N"), ("FA", "Fattura d'acconto", "F"),
                          ("ND", "Nota di debito", "F"), ("AU", "Autofattura", "F"),
                          ("FTR", "Fattura reverse charge", "F"), ("FTE", "Fattura d'esportazione", "F")]:
        tipidoc.append((cod, desc, nc, "V" + cod, "F", "40.10.001", "F", "40.10.002", "F", "40.10.003",
                        "", "", "", "", "C" if cod == "FT" else "", "25.05.010" if cod == "FT" else "",
                        "GC", "Giroconto effetti dell'esercizio", "True", "/", "True", "-", "False",
                        "VEN" if nc == "F" else "RES", "F", "40.20.001"))
    initab("TIPIDOC", [("TipoDocumento", "A5"), ("Descrizione", "A40"), ("FatturaNotaCredito", "A1"),
                       ("CausaleContabilizzazione", "A5"), ("SpeseBancarieDa", "A1"), ("SpeseBancarieConto", "A12"),
                       ("SpeseTrasportoDa", "A1"), ("SpeseTrasportoConto", "A12"), ("SpeseImballoDa", "A1"),
                       ("SpeseImballoConto", "A12"), ("Articolo15ADa", "A1"), ("Articolo15AConto", "A12"),
                       ("Articolo15BDa", "A1"), ("Articolo15BConto", "A12"), ("RitenutaDAccDA", "A1"),
                       ("RitenutaDAccConto", "A12"), ("CausaleGiroCassaEffetti", "A5"),
                       ("DescrizionegiroCassaEff", "A40"), ("AutoNDoc", "L"), ("AutoSeparatoreNumData", "A1"),
                       ("AutoDataDoc", "L"), ("AutoSeparatoreDataScad", "A1"), ("AutoDataScad", "L"),
                       ("CauMag", "A5"), ("ScSuTotMerceDa", "A1"), ("ScSuTotMerceConto", "A12")], tipidoc)

    initab("TIPIIVA", CODE_DESC, [("IM", "Imponibile"), ("ES", "Esente"), ("NI", "Non imponibile"),
                                  ("NS", "Non soggetto"), ("RC", "Reverse charge"), ("VE", "Ventilazione"),
                                  ("SP", "Scissione dei pagamenti (split payment)"), ("FC", "Fuori campo d'IVA")])
    initab("TIPIPR", CODE_DESC, [("L1", "Listino al pubblico"), ("L2", "Listino rivenditori"),
                                 ("L3", "Listino grossisti"), ("PA", "Prezzo d'acquisto"),
                                 ("PM", "Prezzo medio ponderato"), ("UC", "Ultimo costo")])
    initab("TIPIPAG", CODE_DESC + [("TipoDocumento", "A10"), ("Regole", "A60")],
           [("RD", "Rimessa diretta", "FT", "Scadenza alla data fattura"),
            ("RB", "Ricevuta bancaria", "FT", "Scadenze a fine mese, effetti all'incasso"),
            ("BB", "Bonifico bancario", "FT", "Indicare l'IBAN del beneficiario"),
            ("CO", "Contrassegno", "DDT", "Incasso alla consegna"),
            ("CC", "Carta di credito", "", ""), ("MAV", "Pagamento mediante avviso", "FT", "")])

    vettori = []
    for i, (n, d1) in enumerate([("Bartolini", "Corriere espresso"), ("SDA Express", "Corriere nazionale"),
                                 ("Autotrasporti Dell'Acqua", "Padroncino"), ("GLS Italy", "Corriere"),
                                 ("TNT", "Corriere internazionale"), ("Trasporti Nicolò & figli", "Groupage"),
                                 ("Mezzo proprio", ""), ("Poste Italiane", "Pacco ordinario")], 1):
        citta, prov, cap = rnd.choice(CITTA)
        vettori.append(("V%02d" % i, n, d1, "%s, %s %s (%s)" % (indirizzo(), cap, citta, prov),
                        num(rnd.choice([0, 7.5, 9.9, 12, 15.5]))))
    initab("VETTORI", CODE_DESC + [("Descrizione1", "A40"), ("Descrizione2", "A60"), ("ImportoSpese", "$")],
           vettori)

    marche = ["Bosch", "Makita", "Würth", "Fischer", "Stanley", "Beta Utensili", "Usag", "DeWalt",
              "L'Artigiano", "Ferramenta Dell'Orto", "Saratoga", "Mapei"]
    case = sorted({("F%04d" % rnd.randint(1, 40), m) for m in marche for _ in range(2)})
    initab("CASE", [("CODICEFORNITORE", "A10"), ("Casa", "A40")], case, keys=2)

    initab("FRASI", [("Codice", "A10"), ("Titolo", "A30"), ("MemoFrasi", "M40")],
           [("F%02d" % i, t, x) for i, (t, x) in enumerate([
               ("Consegna", "Merce consegnata franco nostro magazzino salvo accordi diversi."),
               ("Garanzia", "Garanzia di 24 mesi dalla data d'acquisto per difetti di fabbricazione."),
               ("Privacy", "I dati sono trattati ai sensi del Regolamento UE 2016/679 (GDPR)."),
               ("Reso", "Non si accettano resi senza l'autorizzazione scritta dell'ufficio commerciale."),
               ("Esenzione", "Operazione non imponibile ai sensi dell'art. 8 c.1 lett. c) D.P.R. 633/72, "
                             "dichiarazione d'intento n. 12 del 15/01/2024."),
               ("Saluti", "Cordiali saluti e buon lavoro."),
               ("Pagamento", "In caso di ritardato pagamento saranno addebitati gli interessi di mora."),
               ("Imballo", "Imballo a perdere, già compreso nel prezzo.")], 1)])

    initab("FRASIN", [("Codice", "S"), ("Titolo", "A10"), ("Testo", "M60")],
           [(i, t, x) for i, (t, x) in enumerate([
               ("Intestaz.", "Spett.le Ditta, con la presente Vi comunichiamo quanto segue."),
               ("Offerta", "Facendo seguito alla Vostra richiesta, Vi sottoponiamo la nostra migliore offerta."),
               ("Validità", "L'offerta è valida 30 giorni dalla data d'emissione."),
               ("Sollecito", "Dai nostri controlli risultano ancora insolute le seguenti fatture."),
               ("Chiusura", "Restando a disposizione per ogni chiarimento, porgiamo distinti saluti.")], 1)])

    # Suppliers' withholding data.
    fornra = []
    for i in range(1, 41):
        citta, prov, cap = rnd.choice(CITTA)
        if i % 2:
            ncitta, nprov, _ = rnd.choice(CITTA)
            nato = datetime.date(1950 + rnd.randint(0, 45), rnd.randint(1, 12), rnd.randint(1, 28))
            fornra.append(("F%04d" % i, day(nato), rnd.choice("MF"), ncitta, nprov, indirizzo(), cap, citta, prov,
                           num(rnd.choice([100, 50, 20, 78, 12.5]))))
    # Two withholding records of suppliers the supplier table does not have.
    fornra += [("F0901", day(datetime.date(1968, 2, 29)), "M", "Forlì", "FC", "Via dell'Artigianato 4",
                "47122", "Forlì", "FC", "20"),
               ("F0902", "", "F", "", "", "", "", "", "", "")]
    write("FORNRA", "FORNRA", [("Codice", "A10"), ("DataDiNascita", "D"), ("Sesso", "A1"),
                               ("CittaDiNascita", "A30"), ("ProvinciaDiNascita", "A2"),
                               ("IndirizzoDomFisc", "A40"), ("CapDomFisc", "A5"), ("CittaDomFisc", "A30"),
                               ("ProvinciaDomFisc", "A2"), ("PercImponibile", "N")], 1, fornra)


main()
