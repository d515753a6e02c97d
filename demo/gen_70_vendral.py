#!/usr/bin/env python3
"""The Vendral demo archive: the legacy archive of a vehicle dealer, in its own
working folder VENDRAL\\ (the demo's second user works on it with a company
database of its own). The vehicle register VEICOLI, the series catalogue
INITAB\\LINEE with two invoice series and one the page does not configure,
quotes (prevent\\), receipts (RICEVUTE\\), VAT receipts (RIC-IVA\\), the article
table MAG and the warehouse movements MOVMAG.

Writes make-paradox description files under argv[1]/VENDRAL/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import random
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
ROOT = "VENDRAL\\"
rnd = random.Random(70)

MAKES = [("FIAT", ["PANDA", "TIPO", "500X"]), ("RENAULT", ["CLIO", "CAPTUR"]), ("VW", ["GOLF", "POLO"])]
ENGINES = ["BENZINA", "DIESEL", "IBRIDA", "GPL"]
CUSTOMERS = ["C%04d" % i for i in range(1, 121)]
RATES = [22, 22, 22, 10, 4]

# Header of every document table: the fields read by name, and by position
# 14-20 payment and bank, 48-50 totals, 54 printed, 56-57 registered and paid.
HEADER = (
    [("DataDocumento", "D"), ("NDocumento", "I"), ("Codice", "I"), ("CodiceCliente", "A10"),
     ("TipoDocumento", "A12"), ("Note", "A100"), ("TotaleMerce", "$"), ("ImportoScontoSuTot", "$"),
     ("ScontoPercSuTot", "N"), ("Sconto", "$"), ("AliquotaSconto", "N"), ("SpeseIncasso", "$"),
     ("BolloTratta", "$"), ("CodiceVeicolo", "A10"), ("Pagamento", "A10"), ("DecorrenzaPagamento", "A5"),
     ("CodiceBanca", "A10"), ("Banca", "A40"), ("CodiceBancaABI", "A5"), ("CodiceSportelloCAB", "A5"),
     ("NContoCorrente", "A20")]
    + [("Imponibile%d" % i, "$") for i in range(1, 6)] + [("Aliquota%d" % i, "N") for i in range(1, 6)]
    + [("Imposta%d" % i, "$") for i in range(1, 6)]
    + [("TrasportoACuraDel", "A20"), ("DataInizioTrasp", "D"), ("OraInizioTrasp", "T"), ("AspettoBeni", "A30"),
       ("NumeroColli", "S"), ("DataInizioGaranzia", "D"), ("NCommessa", "A10"), ("Marca", "A15"),
       ("Modello", "A15"), ("Versione", "A15"), ("Targa", "A15"), ("Telaio", "A20"), ("TotaleImponibile", "$"),
       ("TotaleIva", "$"), ("TotaleDocumento", "$"), ("TipoMotore", "A15"), ("Chilometri", "I"), ("Info", "A20"),
       ("Stampato", "L"), ("Riservato", "A5"), ("Registrato", "L"), ("Pagato", "L")]
)
assert HEADER[14][0] == "Pagamento" and HEADER[48][0] == "TotaleImponibile" and HEADER[54][0] == "Stampato"
ROWS = [("Codice", "I"), ("NRiga", "S"), ("Quantita", "N"), ("UDM", "A3"), ("CodiceArticolo", "A20"),
        ("CodiceArticoloCliFor", "A20"), ("Descrizione", "A60"), ("Prezzo", "$"), ("Sconto", "N"),
        ("Importo", "$"), ("Iva", "N")]

VEHICLE = [("CodiceVeicolo", "A10"), ("CodiceCliente", "A10"), ("RagSoc", "A40"), ("Marca", "A15"),
           ("Modello", "A15"), ("Versione", "A15"), ("Targa", "A15"), ("Telaio", "A20"),
           ("DataImmatricolazione", "D"), ("DataAcquisto", "D"), ("CodiceAssistenza", "A5"), ("Note", "M40"),
           ("TipoMotore", "A15"), ("Colore", "A15"), ("VetturaNuova", "L"), ("VetturaImportazione", "L"),
           ("CodiceContratto", "A10"), ("Garantita", "L"), ("DataInizioGaranzia", "D"), ("DurataGaranzia", "I"),
           ("UltimaFatt", "D"), ("UltimaRic", "D"), ("Info1", "A20"), ("Info2", "A20"), ("Info3", "A20"),
           ("Info4", "A20"), ("Info5", "A20"), ("PDFLibretto", "A80"), ("UltimaRevInt", "D"),
           ("UltimaRevEst", "D"), ("ScadRevMan", "D")]

MAG = [("CodiceInterno", "A10"), ("CodiceFornitore", "A20"), ("Descrizione", "A40"), ("UDM", "A3"),
       ("PrezzoListino", "$"), ("PrezzoAcquisto", "$"), ("Sconto", "N"), ("Fornitore", "A6"), ("Iva", "A3"),
       ("Classificazione", "A20"), ("Note", "A60"), ("NuovoCodiceFornitore", "A20"), ("ArticoloSostituito", "A20"),
       ("Quantita", "N"), ("ScortaMinima", "N"), ("PrezzoMedio", "$"), ("UltimoPrezzoAcquisto", "$"),
       ("UltimaDataAcquisto", "D"), ("PrezzoMedioIniziale", "$"), ("GiacenzaIniziale", "N")]
MOVMAG = [("CodiceInterno", "A10"), ("Causale", "A5"), ("Data", "D"), ("NomeOperazione", "A30"),
          ("CodiceFornitore", "A20"), ("Quantita", "N"), ("Prezzo", "$"), ("DataRegistrazione", "D")]

START = datetime.date(2024, 1, 2)


def date_of(i, n):
    return START + datetime.timedelta(days=int(i * 360 / n))


# --- Vehicles ---------------------------------------------------------------------
vehicles = []
for i in range(1, 301):
    make, models = rnd.choice(MAKES)
    reg = START - datetime.timedelta(days=rnd.randint(30, 3000))
    vehicles.append({
        "CodiceVeicolo": "V%05d" % i, "CodiceCliente": rnd.choice(CUSTOMERS),
        "RagSoc": rnd.choice(["Rossi Mario", "Bar dell'Angolo", "Autofficina Bianchi", "Verdi S.r.l."]),
        "Marca": make, "Modello": rnd.choice(models), "Versione": rnd.choice(["BASE", "PLUS", "SPORT"]),
        "Targa": "%s%03d%s" % (rnd.choice(["AB", "CD", "FG"]), i, rnd.choice(["XY", "ZK"])),
        "Telaio": "ZFA%014d" % (i * 7919), "DataImmatricolazione": day(reg), "DataAcquisto": day(reg),
        "Note": "Tagliando ogni 15000 km" if i % 4 == 0 else "", "TipoMotore": rnd.choice(ENGINES),
        "Colore": rnd.choice(["BIANCO", "NERO", "GRIGIO", "ROSSO"]), "VetturaNuova": flag(i % 3 == 0),
        "VetturaImportazione": flag(i % 17 == 0), "Garantita": flag(i % 2 == 0),
        "DataInizioGaranzia": day(reg) if i % 2 == 0 else "", "DurataGaranzia": "24" if i % 2 == 0 else "",
        "UltimaRevEst": day(reg + datetime.timedelta(days=730)) if i % 5 == 0 else "",
    })
desc.write(OUT, ROOT + "VEICOLI", "VEICOLI", VEHICLE, 1, vehicles)


# --- Documents ----------------------------------------------------------------------
def documents(n, types, first_code=1):
    """n headers with their rows; every fifth with a discount."""
    headers, rows = [], []
    for i in range(n):
        code = first_code + i
        v = rnd.choice(vehicles)
        lines, goods, taxable = [], 0.0, {}
        for r in range(1, rnd.randint(1, 5) + 1):
            if r == 2 and rnd.random() < 0.3:
                lines.append({"Codice": code, "NRiga": r, "Descrizione": "Lavori eseguiti sul veicolo"})
                continue
            qty = rnd.randint(1, 4)
            price = round(rnd.uniform(5, 300), 2)
            rate = rnd.choice(RATES)
            amount = round(qty * price, 2)
            goods += amount
            taxable[rate] = taxable.get(rate, 0) + amount
            lines.append({"Codice": code, "NRiga": r, "Quantita": qty, "UDM": "PZ",
                          "CodiceArticolo": "ART%04d" % rnd.randint(1, 400), "Descrizione": "Ricambio %d" % r,
                          "Prezzo": num(price), "Importo": num(amount), "Iva": rate})
        discount = 10 if i % 5 == 0 and goods > 20 else 0
        h = {"DataDocumento": day(date_of(i, n)), "NDocumento": i + 1, "Codice": code,
             "CodiceCliente": v["CodiceCliente"], "TipoDocumento": rnd.choice(types),
             "Note": "Intervento dell'officina" if i % 3 == 0 else "", "TotaleMerce": num(goods - discount),
             "ImportoScontoSuTot": num(discount) if discount else "", "Sconto": num(discount) if discount else "",
             "AliquotaSconto": 22 if discount else "", "CodiceVeicolo": v["CodiceVeicolo"],
             "Pagamento": rnd.choice(["RD", "BB30", "RB60"]), "Marca": v["Marca"], "Modello": v["Modello"],
             "Versione": v["Versione"], "Targa": v["Targa"], "Telaio": v["Telaio"], "TipoMotore": v["TipoMotore"],
             "DataInizioGaranzia": v["DataInizioGaranzia"], "Stampato": flag(True), "Registrato": flag(i % 2 == 0),
             "Pagato": flag(i % 4 == 0)}
        tax_total = 0.0
        for k, (rate, amount) in enumerate(sorted(taxable.items()), start=1):
            tax = round(amount * rate / 100, 2)
            tax_total += tax
            h["Imponibile%d" % k], h["Aliquota%d" % k], h["Imposta%d" % k] = num(amount), rate, num(tax)
        h["TotaleImponibile"] = num(goods - discount)
        h["TotaleIva"] = num(tax_total)
        h["TotaleDocumento"] = num(goods - discount + tax_total)
        headers.append(h)
        rows.extend(lines)
    return headers, rows


SERIES = [("FTVEN", "FATTURE\\FTVEN", 400, ["FATT.STD."] * 6 + ["FATT.AUT.", "NOTA ACCR.", "FATT.ACC."]),
          ("FTSERV", "FATTURE\\FTSERV", 200, ["FATT.STD."]),
          ("FTVECCHIE", "FATTURE\\FTVECCHIE", 20, ["FATT.STD."])]
desc.write(OUT, ROOT + "INITAB\\LINEE", "LINEE",
           [("Nome", "A10"), ("Tipo", "A5"), ("Path", "A60"), ("PathRighe", "A60"), ("NomeRighe", "A10")], 1,
           [[name, "FT", folder, folder + "\\RIGHE", "R" + name] for name, folder, _, _ in SERIES])
for name, folder, n, types in SERIES:
    headers, rows = documents(n, types)
    desc.write(OUT, ROOT + folder, name, HEADER, 3, headers, indexes=["NDocumento"])
    desc.write(OUT, ROOT + folder + "\\RIGHE", "R" + name, ROWS, 2, rows)

for folder, name, rows_folder, rows_name, n, types in [
        ("prevent", "prevent", "prevent\\RIGOC01", "RIGOC01", 150, ["PREV."]),
        ("RICEVUTE\\RICEVUTE", "RICEVUTE", "RICEVUTE\\RIGHE1", "RIGHE1", 250, ["RIC"]),
        ("RIC-IVA", "RIC-IVA", "RIC-IVA\\RIGHF", "RIGHF", 100, ["RIC"])]:
    headers, rows = documents(n, types)
    desc.write(OUT, ROOT + folder, name, HEADER, 3, headers, indexes=["NDocumento"])
    desc.write(OUT, ROOT + rows_folder, rows_name, ROWS, 2, rows)

# --- Articles and movements ------------------------------------------------------------
articles = []
for i in range(1, 401):
    price = round(rnd.uniform(2, 400), 2)
    articles.append({
        "CodiceInterno": str(1000 + i), "CodiceFornitore": "ART%04d" % i, "Descrizione": "Ricambio auto %d" % i,
        "UDM": "PZ", "PrezzoListino": num(price), "PrezzoAcquisto": num(price * 0.7), "Sconto": "30",
        "Fornitore": "F%03d" % rnd.randint(1, 20), "Iva": "22", "Classificazione": rnd.choice(["FRENI", "FILTRI", "OLIO"]),
        "Quantita": rnd.randint(0, 40), "ScortaMinima": rnd.randint(0, 5), "PrezzoMedio": num(price * 0.7),
        "UltimoPrezzoAcquisto": num(price * 0.7), "UltimaDataAcquisto": day(date_of(i, 400)),
        "GiacenzaIniziale": rnd.randint(0, 10),
    })
# One record without internal code: the database refuses its article, the run goes on.
articles.append({"CodiceFornitore": "SENZACODICE", "Descrizione": "Articolo senza codice interno"})
desc.write(OUT, ROOT + "MAG", "MAG", MAG, 0, articles)

movements = []
for i in range(1, 1501):
    a = rnd.choice(articles[:-1])
    load = rnd.random() < 0.4
    d = date_of(i, 1500)
    movements.append({
        "CodiceInterno": str(i), "Causale": "CAR" if load else "SCA", "Data": day(d),
        "NomeOperazione": "Carico da fornitore" if load else "Scarico per intervento",
        "CodiceFornitore": a["CodiceFornitore"], "Quantita": rnd.randint(1, 6), "Prezzo": a["PrezzoAcquisto"],
        "DataRegistrazione": day(d),
    })
desc.write(OUT, ROOT + "MOVMAG", "MOVMAG", MOVMAG, 0, movements)
