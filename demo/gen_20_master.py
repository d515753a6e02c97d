#!/usr/bin/env python3
"""Master data of the demo archive in the layout of the product's earlier
edition: the article master ANAMAG (a few thousand articles of a plumbing and
hardware wholesaler, with the Mirtel and Belvoro3 attributes), the customers
CLIENTI, the suppliers FORNITO, the article classifications INITAB\\CLART1-4
and the agents by classification and zone INITAB\\CLZOAGE.

Codes agree with the other generators: customers C00001.., suppliers F0001..
(FORNITO keeps the fields Codice, RagioneSociale and Info8 that the
withholding data look up), zones and agents of the code tables, and the
articles the documents use.

Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import os
import random
import sys

from paradox_desc import num, day
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(20)
# A generator of its own for the previous year's quantities, so that the
# other values stay those of earlier versions of the archive.
prec = random.Random(21)
TODAY = datetime.date(2024, 6, 30)

ARTICOLI = 3000
CLIENTI = 400
FORNITORI = 150


def some_day(start_year=2005):
    start = datetime.date(start_year, 1, 1)
    return start + datetime.timedelta(days=rnd.randint(0, (TODAY - start).days))


def write(folder, name, fields, keys, rows):
    desc.write(OUT, folder, name, fields, keys, rows)


CITTA = [("Milano", "MI", "20121"), ("Torino", "TO", "10121"), ("Bologna", "BO", "40121"),
         ("Firenze", "FI", "50122"), ("Forlì", "FC", "47121"), ("Cantù", "CO", "22063"),
         ("L'Aquila", "AQ", "67100"), ("Sant'Agata Bolognese", "BO", "40019"), ("Napoli", "NA", "80133"),
         ("Verona", "VR", "37121"), ("Padova", "PD", "35122"), ("Bari", "BA", "70121"),
         ("Cesena", "FC", "47521"), ("Rimini", "RN", "47921"), ("Ravenna", "RA", "48121")]
COGNOMI = ["Rossi", "Bianchi", "D'Amico", "Esposito", "Colombo", "Ricci", "Marino", "Gallo", "Conti",
           "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi", "Moretti", "Barbieri", "Fontana",
           "Santoro", "Mariani", "Rinaldi", "Caruso", "Ferrara", "Galli", "Martini", "Leone", "Longo",
           "Gentile", "Martinelli", "Vitale", "Dell'Orto", "Nicolò", "Sant'Ambrogio", "Fabbri"]
FORME = ["S.r.l.", "S.p.A.", "S.n.c.", "S.a.s.", "& C.", "di %s" % "Rossi Mario"]
ATTIVITA = ["Idraulica", "Termoidraulica", "Impianti", "Edilizia", "Ferramenta", "Costruzioni",
            "Arredobagno", "Climatizzazione", "Forniture industriali", "L'Idraulico", "Ristrutturazioni"]
VIE = ["Via Roma", "Corso Italia", "Via Garibaldi", "Piazza dell'Unità", "Via Mazzini", "Viale Europa",
       "Via Sant'Antonio", "Via Cavour", "Via XX Settembre", "Via Dante", "Via dell'Artigianato"]
ZONE = ["Lombardia", "Piemonte", "Emilia-Romagna", "Toscana", "Veneto", "Campania", "Puglia", "Abruzzo",
        "Valle d'Aosta", "Friuli-Venezia Giulia", "Città di Milano", "Estero"]  # code tables Z01..Z12
AGENTI = ["A%03d" % i for i in range(1, 21)]                                 # code tables A001..A020
PAGAMENTI = ["RB30", "RB60", "RB3060", "BB30", "RD", "CONT"]

# Article classifications 1-4 (the import keeps the first 10 characters in
# DESCRIZIONE; the agents by class match those descriptions).
CLASSI = {
    1: ["Idraulica", "Termica", "Ferramenta", "Elettrico", "Arredobagno", "Utensili", "Sigillanti",
        "Giardino", "Riscaldamento a pavimento", "Trattamento acque", "Climatizzazione e ventilazione"],
    2: ["Rubinetti", "Tubi", "Raccordi", "Valvole", "Caldaie", "Guarnizioni", "Cavi", "Pompe",
        "Termostati", "Sanitari", "Accessori d'arredo", "  Minuteria varia da banco"],
    3: ["Cromato", "Ottone", "Acciaio inox", "PVC", "Multistrato", "Rame", "Ghisa", "Polipropilene"],
    4: ["Linea base", "Linea professionale", "Offerta", "Fine serie", "Su ordinazione", "Nuovo"],
}

FAMIGLIE = [
    ("RUB", "Rubinetto", ["miscelatore cromato", "monocomando lavabo", "per esterni 1/2\"", "d'arresto 3/4\"",
                          "termostatico doccia"], "PZ", 0, 0),
    ("TUB", "Tubo", ["multistrato 16x2", "multistrato 20x2", "rame 14x1", "PVC Ø 40", "PVC Ø 110"], "MT", 0, 1),
    ("RAC", "Raccordo", ["a pressare 12", "a pressare 16", "a gomito 90°", "a T 1/2\"", "d'ottone 3/4\""],
     "PZ", 0, 2),
    ("VAL", "Valvola", ["a sfera 1/2\"", "a sfera 3/4\"", "di non ritorno 1\"", "termostatica", "di sicurezza 3 bar"],
     "PZ", 0, 3),
    ("CAL", "Caldaia", ["a condensazione 24 kW", "a condensazione 35 kW", "murale a camera stagna"], "PZ", 1, 4),
    ("GUA", "Guarnizione", ["l'anello 1\"", "piana 3/4\"", "OR 20x2", "in fibra 1/2\""], "PZ", 0, 5),
    ("SIL", "Silicone", ["sigillante 300 ml", "acetico trasparente", "neutro bianco"], "PZ", 6, 11),
    ("CAV", "Cavo", ["FG7 2,5 mmq", "FG7 4 mmq", "unipolare 1,5 mmq"], "MT", 3, 6),
    ("TER", "Termostato", ["ambiente digitale", "ambiente settimanale", "a bulbo"], "PZ", 1, 8),
    ("POM", "Pompa", ["di circolazione 50 W", "sommersa 750 W", "autoclave 1 HP"], "PZ", 0, 7),
    ("VIT", "Vite", ["autofilettante 3,5x25", "truciolare 4x40", "3/4' legno", "TCEI M6x20", "inox A2 M8x30"],
     "PZ", 2, 11),
]
# The articles the legacy documents use.
ARTICOLI_DOCUMENTI = [("RUB-001", "Rubinetto miscelatore cromato", "PZ"), ("TUB-016", "Tubo multistrato 16x2", "MT"),
                      ("VAL-034", "Valvola a sfera 3/4\"", "PZ"), ("RAC-012", "Raccordo a pressare 12", "PZ"),
                      ("CAL-240", "Caldaia a condensazione 24 kW", "PZ"),
                      ("GUA-100", "Guarnizione l'anello 1\"", "PZ"),
                      ("SIL-300", "Silicone sigillante 300 ml", "PZ"), ("CAV-025", "Cavo FG7 2,5 mmq", "MT"),
                      ("TER-010", "Termostato ambiente digitale", "PZ"),
                      ("POM-050", "Pompa di circolazione 50 W", "PZ")]

ANAMAG_FIELDS = [
    ("Codice", "A20"), ("EstensioneCodice", "A5"), ("CodiceArticolo2", "A20"), ("TipoArticolo", "A5"),
    ("Descrizione", "A60"), ("Classificazione1", "A30"), ("Classificazione2", "A30"), ("Classificazione3", "A30"),
    ("Classificazione4", "A30"), ("UDM", "A3"), ("CodiceIva", "A3"), ("FornitorePrincipale", "A10"),
    ("PrezzoListinoFornitore", "N"), ("PercSconto1", "N"), ("PercSconto2", "N"), ("PercSconto3", "N"),
    ("PrezzoAcquistoNetto", "N"), ("PercOneri", "N"), ("NettoPiuOneri", "N"), ("PercRicaricoVendita", "N"),
    ("PrezzoVendita", "N"), ("CodicePrecedente", "A20"), ("EstCodicePrecedente", "A5"),
    ("CodiceSostituente", "A20"), ("EstCodiceSostituente", "A5"), ("Note", "A120"), ("Info1", "A30"),
    ("Info2", "A30"), ("Info3", "A30"), ("Info4", "A30"), ("DataCreazione", "D"),
    ("DataUltimoAggiornamento", "D"), ("Peso", "N"),
    ("GiacenzaIniziale", "N"), ("PrezzoMedioIniziale", "N"), ("ScortaMinima", "N"), ("QuantitaPresente", "N"),
    ("PrezzoMedio", "N"), ("OrdiniAFor", "N"), ("OrdiniDaCli", "N"), ("QAcquistata", "N"), ("QVenduta", "N"),
    ("QAltriCarichi", "N"), ("QAltriScarichi", "N"), ("DataUltimoAcquisto", "D"), ("UltimoPrezzoAcquisto", "N"),
    ("Ubicazione", "A15"),
    # price lists of the legacy article
    ("PrezzoConcessionari", "N"), ("PrezzoGrossisti", "N"), ("PrezzoExport", "N"), ("BigCust", "N"),
    ("PrezzoScaglione1", "N"), ("PrezzoScaglione2", "N"), ("PrezzoScaglione3", "N"),
    ("QuantitaScaglione1", "N"), ("QuantitaScaglione2", "N"), ("QuantitaScaglione3", "N"),
    # Mirtel packaging and delivery attributes
    ("PzPerImballo", "N"), ("NCtPerStrato", "N"), ("NStratiPerPallet", "N"), ("CtPerPallet", "N"),
    ("PesoImballo", "N"), ("DimensioniImballo", "A20"), ("AltezzaMaxPallet", "N"), ("TempiDiConsegna", "A20"),
    ("MinimoConsegnaValore", "N"), ("MinimoConsegnaMerce", "N"), ("ScontoFineAnno", "N"),
    ("ResoMerceScontoPerc", "N"), ("Immagine", "A40"),
    # Belvoro3 attributes
    ("PresidioSanitario", "A10"), ("ProdottoAntiparassitario", "A10"), ("GruppoMerceologico", "A20"),
    # the previous year's quantities (warehouse openings)
    ("QAcquistataAnnoPrec", "N"), ("QVendutaAnnoPrec", "N"), ("QAltriCarichiAnnoPrec", "N"),
    ("QAltriScarichiAnnoPrec", "N"),
]


def articolo(codice, estensione, descrizione, udm, c1, c2):
    listino = round(rnd.uniform(0.2, 1500), 2)
    s1, s2 = rnd.choice([0, 10, 20, 30, 33.5]), rnd.choice([0, 0, 5, 2.5])
    netto = round(listino * (100 - s1) / 100 * (100 - s2) / 100, 4)
    oneri = rnd.choice([0, 0, 2, 3.5])
    netto_oneri = round(netto * (100 + oneri) / 100, 4)
    ricarico = rnd.choice([25, 30, 35, 40, 50, 66.67])
    vendita = round(netto_oneri * (100 + ricarico) / 100, 2)
    giacenza = rnd.randint(0, 500)
    carichi, scarichi = rnd.randint(0, 400), rnd.randint(0, 400)
    creato = some_day()
    v = {
        "Codice": codice, "EstensioneCodice": estensione, "CodiceArticolo2": "EAN%010d" % rnd.randint(0, 10**9)
        if rnd.random() < 0.6 else "", "TipoArticolo": rnd.choice(["", "", "SERV", "KIT"]) if udm == "PZ" else "",
        "Descrizione": descrizione, "Classificazione1": CLASSI[1][c1 % len(CLASSI[1])],
        "Classificazione2": CLASSI[2][c2 % len(CLASSI[2])], "Classificazione3": rnd.choice(CLASSI[3] + [""]),
        "Classificazione4": rnd.choice(CLASSI[4] + ["", ""]), "UDM": udm, "CodiceIva": rnd.choice(["22", "22", "10", "4"]),
        "FornitorePrincipale": "F%04d" % rnd.randint(1, FORNITORI), "PrezzoListinoFornitore": num(listino),
        "PercSconto1": num(s1), "PercSconto2": num(s2), "PercSconto3": "",
        "PrezzoAcquistoNetto": num(netto, 4), "PercOneri": num(oneri), "NettoPiuOneri": num(netto_oneri, 4),
        "PercRicaricoVendita": num(ricarico), "PrezzoVendita": num(vendita),
        "Note": rnd.choice(["", "", "", "Articolo soggetto a disponibilità del fornitore",
                            "Non disponibile per l'estero", "Prezzo in revisione dal 01/01/2025"]),
        "Info1": rnd.choice(["", "Made in Italy", "Conforme UNI EN 817"]), "Info2": "", "Info3": "", "Info4": "",
        "DataCreazione": day(creato), "DataUltimoAggiornamento": day(max(creato, some_day(2020))),
        "Peso": num(rnd.uniform(0.01, 40), 3),
        "GiacenzaIniziale": str(giacenza), "PrezzoMedioIniziale": num(netto, 4),
        "ScortaMinima": str(rnd.choice([0, 5, 10, 20])), "QuantitaPresente": str(giacenza + carichi - scarichi),
        "PrezzoMedio": num(netto * rnd.uniform(0.95, 1.05), 4), "OrdiniAFor": str(rnd.choice([0, 0, 10, 50])),
        "OrdiniDaCli": str(rnd.choice([0, 0, 0, 5])), "QAcquistata": str(carichi), "QVenduta": str(scarichi),
        "QAltriCarichi": str(rnd.choice([0, 0, 1, 3])), "QAltriScarichi": str(rnd.choice([0, 0, 2])),
        "DataUltimoAcquisto": day(some_day(2022)) if carichi else "", "UltimoPrezzoAcquisto": num(netto, 4),
        "Ubicazione": "Scaff. %s%d" % (rnd.choice("ABCDEF"), rnd.randint(1, 30)),
        "PrezzoConcessionari": num(vendita * 0.85), "PrezzoGrossisti": num(vendita * 0.8),
        "PrezzoExport": num(vendita * 0.9) if rnd.random() < 0.3 else "", "BigCust": "",
        "PrezzoScaglione1": num(vendita * 0.97) if rnd.random() < 0.2 else "", "QuantitaScaglione1": "10",
        "PrezzoScaglione2": "", "QuantitaScaglione2": "", "PrezzoScaglione3": "", "QuantitaScaglione3": "",
        "PzPerImballo": str(rnd.choice([1, 6, 10, 12, 25, 50])), "NCtPerStrato": str(rnd.choice([4, 6, 8])),
        "NStratiPerPallet": str(rnd.choice([3, 4, 5])) if rnd.random() < 0.5 else "",
        "CtPerPallet": "", "PesoImballo": num(rnd.uniform(0.5, 20), 1) if rnd.random() < 0.5 else "",
        "DimensioniImballo": rnd.choice(["", "30x40x20", "60x40x40", "20x20x10 cm", "1/2 europallet"]),
        "AltezzaMaxPallet": "", "TempiDiConsegna": rnd.choice(["", "3-5 gg", "10 gg lavorativi", "su richiesta"]),
        "MinimoConsegnaValore": "", "MinimoConsegnaMerce": "", "ScontoFineAnno": num(rnd.choice([0, 2, 3])),
        "ResoMerceScontoPerc": "", "Immagine": "img\\%s.jpg" % codice.lower() if rnd.random() < 0.3 else "",
        "PresidioSanitario": rnd.choice(["", "", "", "PMC", "DM"]),
        "ProdottoAntiparassitario": rnd.choice(["", "", "SI"]),
        "GruppoMerceologico": rnd.choice(["", "ORTO", "GIARDINO", "CASA", "IDRO"]),
    }
    v["ScontoFineAnno"] = "" if v["ScontoFineAnno"] == "0" else v["ScontoFineAnno"]
    # About one article in four did not move in the previous year.
    mosso = prec.random() < 0.75
    v["QAcquistataAnnoPrec"] = str(prec.randint(0, 300)) if mosso else "0"
    v["QVendutaAnnoPrec"] = str(prec.randint(0, 300)) if mosso else "0"
    v["QAltriCarichiAnnoPrec"] = str(prec.choice([0, 0, 0, 2, 5])) if mosso else ""
    v["QAltriScarichiAnnoPrec"] = str(prec.choice([0, 0, 1, 3])) if mosso else ""
    return v


def anamag():
    rows = []
    for codice, descrizione, udm in ARTICOLI_DOCUMENTI:
        fam = next(f for f in FAMIGLIE if f[0] == codice[:3])
        rows.append(articolo(codice, "", descrizione, udm, fam[4], fam[5]))
    seen = {r["Codice"] for r in rows}
    n = 0
    while len(rows) < ARTICOLI:
        sigla, nome, varianti, udm, c1, c2 = rnd.choice(FAMIGLIE)
        n += 1
        codice = "%s-%04d" % (sigla, n)
        if codice in seen:
            continue
        seen.add(codice)
        descrizione = "%s %s" % (nome, rnd.choice(varianti))
        # Some articles come in finishes: one record per extension.
        estensioni = [""] if rnd.random() < 0.9 else rnd.sample(["CR", "BI", "NE", "OT", "XL"], 3)
        for e in estensioni:
            rows.append(articolo(codice, e, descrizione + (" (%s)" % e if e else ""), udm, c1, c2))
    rows.sort(key=lambda r: (r["Codice"], r["EstensioneCodice"]))
    write("ANAMAG", "ANAMAG", ANAMAG_FIELDS, 2, rows)


def ragione_sociale():
    if rnd.random() < 0.4:
        return "%s %s" % (rnd.choice(COGNOMI), rnd.choice(["Mario", "Luca", "Giulia", "Niccolò", "Andrea"]))
    return "%s %s %s" % (rnd.choice(ATTIVITA), rnd.choice(COGNOMI), rnd.choice(FORME))


def partita_iva():
    return "%011d" % rnd.randint(10**9, 10**11 - 1)


def anagrafica(codice, conto):
    citta, prov, cap = rnd.choice(CITTA)
    rs = ragione_sociale()
    dcitta, dprov, dcap = rnd.choice(CITTA)
    dest = rnd.random() < 0.3
    return {
        "Codice": codice, "Conto": conto, "RagSoc": rs, "DescrizioneSintetica": rs[:20],
        "NaturaGiuridica": rnd.choice(["SRL", "SPA", "SNC", "SAS", "DI"]),
        "Indirizzo": "%s %d" % (rnd.choice(VIE), rnd.randint(1, 180)), "Cap": cap, "Citta": citta, "Provincia": prov,
        "Nazione": "Italia", "CodicePaese": "IT", "TipoPaese": "I",
        "Telefono1": "0%d %d" % (rnd.randint(10, 99), rnd.randint(100000, 9999999)),
        "Telefono2": "", "Fax": "0%d %d" % (rnd.randint(10, 99), rnd.randint(100000, 9999999)) if rnd.random() < 0.4
        else "", "Pi": partita_iva(), "Cf": partita_iva(), "CodicePagamento": rnd.choice(PAGAMENTI),
        "CodiceBanca": "B%02d" % rnd.randint(1, 12), "AllegatoIva": "1", "NumeroFatture": str(rnd.choice([1, 1, 2])),
        "Saldo": num(rnd.uniform(-2000, 25000)), "ControPartitaAbituale": rnd.choice(["", "0401001", "0801002"]),
        "DataUltimoAggiornamento": day(some_day(2018)),
        "DescrizioneBanca": rnd.choice(["Banca Popolare dell'Emilia", "Cassa di Risparmio di Forlì", "Banca Sella",
                                        "Intesa Sanpaolo", "Banca d'Alba"]),
        "CodiceBancaABI": "%05d" % rnd.randint(1000, 9999), "CodiceSportelloCAB": "%05d" % rnd.randint(10000, 99999),
        "NContoCorrente": "%012d" % rnd.randint(0, 10**11), "Cin": rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
        "Classificazione1": rnd.choice(["", "GROSSISTA", "INSTALLATORE", "PRIVATO", "IMPRESA"]),
        "Classificazione2": rnd.choice(["", "A", "B", "C"]),
        "DRagSoc1": rs + " - Magazzino" if dest else "", "DIndirizzo1": "%s %d" % (rnd.choice(VIE), rnd.randint(1, 90))
        if dest else "", "DCap1": dcap if dest else "", "DCitta1": dcitta if dest else "",
        "DProvincia1": dprov if dest else "", "DNazione1": "Italia" if dest else "", "CodicePaese1": "IT" if dest else "",
        "DTipoPaese1": "I" if dest else "",
        "Note": rnd.choice(["", "", "Consegna solo al mattino", "Chiamare prima dell'arrivo", "Cliente storico"]),
        "EMail": "info@%s.it" % rs.split()[0].lower().replace("'", ""),
        "CodiceIBAN": "IT%02d%s" % (rnd.randint(10, 99), "X0542811101000000123456"),
        "MailFatturazione": "fatture@%s.it" % rs.split()[0].lower().replace("'", "") if rnd.random() < 0.5 else "",
        "MailOrdini": "",
    }


CLIENTI_FIELDS = [
    ("Codice", "A10"), ("Conto", "A11"), ("RagSoc", "A60"), ("DescrizioneSintetica", "A20"),
    ("NaturaGiuridica", "A5"), ("Indirizzo", "A60"), ("Cap", "A5"), ("Citta", "A40"), ("Provincia", "A2"),
    ("Nazione", "A30"), ("CodicePaese", "A3"), ("TipoPaese", "A1"), ("Telefono1", "A20"), ("Telefono2", "A20"),
    ("Fax", "A20"), ("Pi", "A16"), ("Cf", "A16"), ("PiEstera", "A20"), ("CodicePagamento", "A10"),
    ("CodiceBanca", "A10"), ("Agente", "A5"), ("TipoPrezzo", "A5"), ("PercSconto", "N"), ("AllegatoIva", "S"),
    ("Modello101", "S"), ("NumProtLettEsIva", "A10"), ("DataLettEsIva", "D"), ("NumProtIntLettEsIva", "A10"),
    ("DataRegLettEsIva", "D"), ("TipoIva", "A5"), ("CodIvaAbituale", "A5"), ("SpeseIncasso", "A5"), ("Note", "A120"),
    ("NumeroFatture", "S"), ("Saldo", "N"), ("ControPartitaAbituale", "A10"), ("DataUltimoAggiornamento", "D"),
    ("DescrizioneBanca", "A60"), ("CodiceBancaABI", "A5"), ("CodiceSportelloCAB", "A5"), ("NContoCorrente", "A20"),
    ("Classificazione1", "A30"), ("Classificazione2", "A30"), ("DRagSoc1", "A60"), ("DIndirizzo1", "A60"),
    ("DCap1", "A5"), ("DCitta1", "A40"), ("DProvincia1", "A2"), ("DNazione1", "A30"), ("CodicePaese1", "A3"),
    ("DTipoPaese1", "A1"), ("DRagSoc2", "A60"), ("DIndirizzo2", "A60"), ("DCap2", "A5"), ("DCitta2", "A40"),
    ("DProvincia2", "A2"), ("DNazione2", "A30"), ("CodicePaese2", "A3"), ("DTipoPaese2", "A1"),
    ("VettoreAbituale", "A30"), ("Info1", "A30"), ("Info2", "N"), ("Info3", "A30"), ("Info4", "A30"),
    ("Info5", "A30"), ("Info6", "N"), ("Info7", "N"), ("Info8", "N"), ("Info9", "A30"), ("Info10", "A30"),
    ("Info11", "A30"), ("Info12", "A30"), ("Info13", "A30"), ("Cin", "A1"), ("EMail", "A60"), ("CodiceIBAN", "A34"),
    ("MailFatturazione", "A60"), ("MailOrdini", "A60"),
]


def clienti():
    rows = []
    for i in range(1, CLIENTI + 1):
        v = anagrafica("C%05d" % i, "0401%04d" % i)
        esente = rnd.random() < 0.05
        v.update({
            "Agente": rnd.choice(AGENTI + [""]), "TipoPrezzo": rnd.choice(["", "1", "2"]),
            "PercSconto": num(rnd.choice([0, 0, 3, 5, 7.5])), "Modello101": "0",
            "NumProtLettEsIva": str(rnd.randint(1, 99)) if esente else "",
            "DataLettEsIva": day(some_day(2023)) if esente else "",
            "NumProtIntLettEsIva": str(rnd.randint(1, 99)) if esente else "",
            "DataRegLettEsIva": day(some_day(2023)) if esente else "",
            "TipoIva": "E" if esente else "", "CodIvaAbituale": "N8" if esente else "",
            "SpeseIncasso": rnd.choice(["", "RB"]), "VettoreAbituale": rnd.choice(["", "BRT", "GLS", "Mezzo proprio"]),
            "Info1": "", "Info2": num(rnd.uniform(0, 50000)) if rnd.random() < 0.3 else "",
            "Info6": "", "Info7": "", "Info8": "", "Info12": rnd.choice(ZONE),
        })
        rows.append(v)
    write("CLIENTI", "CLIENTI", CLIENTI_FIELDS, 1, rows)


# Suppliers are read by position: 0-23, 31 and 39-80 are imported.
FORNITO_FIELDS = [
    ("Codice", "A10"), ("Conto", "A11"), ("RagioneSociale", "A60"), ("DescrizioneSintetica", "A20"),
    ("NaturaGiuridica", "A5"), ("Indirizzo", "A60"), ("Cap", "A5"), ("Citta", "A40"), ("Provincia", "A2"),
    ("Nazione", "A30"), ("CodicePaese", "A3"), ("TipoPaese", "A1"), ("Telefono1", "A20"), ("Telefono2", "A20"),
    ("Fax", "A20"), ("Pi", "A16"), ("Cf", "A16"), ("PiEstera", "A20"), ("CodicePagamento", "A10"),
    ("CodiceBanca", "A10"), ("AllegatoIva", "S"), ("Modello102", "S"), ("CodIvaAbituale", "A5"),
    ("NumeroFatture", "S"),
    # 24-30: not imported
    ("ScontoFornitore", "N"), ("Listino", "A5"), ("GiorniConsegna", "S"), ("Fido", "N"), ("DataFido", "D"),
    ("ResaMerce", "A20"), ("Porto", "A10"),
    ("Saldo", "N"),  # 31
    # 32-38: not imported
    ("ValutaAcquisti", "A5"), ("SpeseIncasso", "A5"), ("MeseEscluso1", "S"), ("MeseEscluso2", "S"),
    ("GiornoFisso", "S"), ("Referente", "A40"), ("TelefonoReferente", "A20"),
    ("ControPartitaAbituale", "A10"), ("DataUltimoAggiornamento", "D"), ("DescrizioneBanca", "A60"),  # 39-41
    ("CodiceBancaABI", "A5"), ("CodiceSportelloCAB", "A5"), ("NContoCorrente", "A20"), ("EsisteRitenutaAcc", "S"),
    ("Classificazione1", "A30"), ("Classificazione2", "A30"), ("DRagSoc1", "A60"), ("DIndirizzo1", "A60"),
    ("DCap1", "A5"), ("DCitta1", "A40"), ("DProvincia1", "A2"), ("DNazione1", "A30"), ("CodicePaese1", "A3"),
    ("DTipoPaese1", "A1"), ("DRagSoc2", "A60"), ("DIndirizzo2", "A60"), ("DCap2", "A5"), ("DCitta2", "A40"),
    ("DProvincia2", "A2"), ("DNazione2", "A30"), ("CodicePaese2", "A3"), ("DTipoPaese2", "A1"), ("Note", "A120"),
    ("Info1", "A30"), ("Info2", "A30"), ("Info3", "A30"), ("Info4", "A30"), ("Info5", "A30"), ("Info6", "A30"),
    ("Info7", "A30"), ("Info8", "A40"), ("Info9", "A30"), ("Info10", "A30"), ("Info11", "A30"),
    ("Cin", "A1"), ("EMail", "A60"), ("CodiceIBAN", "A34"), ("MailFatturazione", "A60"),  # 76-79
    ("MailOrdini", "A60"),  # 80
]
assert len(FORNITO_FIELDS) == 81 and FORNITO_FIELDS[31][0] == "Saldo" and FORNITO_FIELDS[72][0] == "Info8"


def fornitori():
    causali = ["A - Lavoro autonomo", "M - Prestazione occasionale", "Q - Agente monomandatario",
               "R - Agente plurimandatario", "W - Contratto d'appalto"]
    rows = []
    for i in range(1, FORNITORI + 1):
        v = anagrafica("F%04d" % i, "0801%04d" % i)
        v["RagioneSociale"] = v.pop("RagSoc")
        ritenuta = i <= 40 and i % 4 != 0
        v.update({
            "Modello102": "0", "CodIvaAbituale": "", "EsisteRitenutaAcc": "1" if ritenuta else "0",
            "Info8": rnd.choice(causali) if ritenuta else "", "ScontoFornitore": num(rnd.choice([0, 5, 10])),
            "GiorniConsegna": str(rnd.choice([2, 5, 10, 15])), "Referente": "%s %s" % (
                rnd.choice(["Sig.", "Dott.", "Ing."]), rnd.choice(COGNOMI)),
            "MailOrdini": "ordini@%s.it" % v["RagioneSociale"].split()[0].lower().replace("'", ""),
        })
        rows.append(v)
    write("FORNITO", "FORNITO", FORNITO_FIELDS, 1, rows)


def classificazioni():
    for n, descrizioni in CLASSI.items():
        write("INITAB\\CLART%d" % n, "CLART%d" % n, [("Codice", "A5"), ("Descrizione", "A40")], 1,
              [("%02d" % i, d) for i, d in enumerate(descrizioni, 1)])
    righe = []
    for classe in CLASSI[1]:
        for zona in rnd.sample(ZONE, 5):
            righe.append((classe, zona, rnd.choice(AGENTI)))
    righe.append(("Idraulica", "Sardegna", "A001"))  # a zone the code tables do not have
    write("INITAB\\CLZOAGE", "CLZOAGE", [("Classe", "A40"), ("Zona", "A30"), ("Agente", "A5")], 2, righe)


anamag()
clienti()
fornitori()
classificazioni()
