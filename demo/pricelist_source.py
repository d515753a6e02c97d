#!/usr/bin/env python3
"""The demo's secondary databases of the price lists and kits:

- px.sql: the PX price list merged by "Import Listone" (300 entries, the first
  hundred of which the legacy price list also has: those are updated) and the
  kit tables ANASERMAG, MOVSERMAG, STOKIT that "Import per kit" copies; the
  database holds schema/company.sql and schema/pricelist.sql;
- fendor.sql: the Fendor price list of the comparison tool (schema/pricelist.sql);
- fendor-desc/ANAMAG/ANAMAG.txt: the Fendor article master (make-paradox
  description) whose supplier articles are compared with it.

Writes into the folder argv[1]. isql scripts in UTF-8 (`isql-fb -ch UTF8 -i`).
Python 3 standard library only; the output is the same on every run."""

import datetime
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from paradox_desc import num  # noqa: E402
import paradox_desc as desc  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
rnd = random.Random(71)
FORNITORI = ["F%04d" % n for n in range(1, 13)]


def sql(value):
    if value is None or value == "":
        return "NULL"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, datetime.date):
        return "'%s'" % value.isoformat()
    return "'" + str(value).replace("'", "''") + "'"


def insert(out, table, columns, rows):
    head = "INSERT INTO %s (%s) VALUES (" % (table, ", ".join(columns))
    for row in rows:
        out.write(head + ", ".join(sql(v) for v in row) + ");\n")


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "px.sql"), "w", encoding="utf-8") as out:
    rows = []
    for i, n in enumerate(range(701, 1001), 1):
        prezzo = round(rnd.uniform(0.5, 200), 3)
        rows.append([i, "L%05d" % n, FORNITORI[n % len(FORNITORI)], "PX%05d" % n if n % 3 == 0 else None,
                     "Articolo PX %d dell'anno" % n, prezzo, rnd.choice([0, 10, 15]), round(prezzo * 0.9, 3), 5,
                     round(prezzo * 0.945, 3), 35, round(prezzo * 1.3, 2), "listino 2008" if n % 10 == 0 else None,
                     "Idraulica", "OTTONE" if n % 2 else "INOX"])
    insert(out, "LISTINO", ["ID", "CODICE", "CODICEFORN", "CODICEART3", "DESCRIZIONE", "PRLISTINO", "SCONTO1",
                            "PRACQNETTO", "PERCONERI", "NETPIUONER", "PERCRICVEN", "PREZZOVEN", "NOTE",
                            "CLASSIFICAZIONE1", "CLASSIFICAZIONE2"], rows)
    out.write("SET GENERATOR CONTATOREIDLISTINO TO %d;\n" % len(rows))
    inizio = datetime.date(2008, 1, 7)
    seriali = []
    for s in range(1, 151):
        seriali.append([s, "KIT%03d" % rnd.randint(1, 40), None, "A" if s % 7 else "S", "P'" if s % 20 == 0 else "P",
                        inizio + datetime.timedelta(days=s), "K", "S", "K%02d" % (s % 12 + 1),
                        round(rnd.uniform(5, 90), 2), s // 10 + 1, None, "Produzione %d" % (s // 10 + 1), None])
    insert(out, "ANASERMAG", ["CODICESERIALE", "CODICEARTICOLO", "ESTENSIONECODICE", "STATUS", "TIPOCREAZIONE",
                              "DATACREAZIONE", "TIPOARTICOLO", "PRESENTE", "CODICEKIT", "PREZZOACQUISTO",
                              "CODICEELABCREAZ", "CODICEELABSCAR", "RIFLCREAZIONE", "RIFLSCARICAMENTO"], seriali)
    movimenti = []
    for m in range(1, 301):
        movimenti.append([m, (m - 1) // 2 + 1, "CAR" if m % 2 else "SCA", inizio + datetime.timedelta(days=m // 2),
                          "Kit dell'officina" if m % 2 else "Vendita", "C%04d" % rnd.randint(1, 50),
                          round(rnd.uniform(5, 120), 2), None])
    insert(out, "MOVSERMAG", ["CODICEMOVIMENTO", "CODICESERIALE", "CAUSALE", "DATA", "NOMEOPERAZIONE",
                              "CODICEPERSONA", "IMPORTO", "CODMOVAGGREGATO"], movimenti)
    kit = [[k, inizio + datetime.timedelta(days=10 * k), "K", inizio + datetime.timedelta(days=10 * k + 1), "C",
            10, 10, 12, "N"] for k in range(1, 16)]
    insert(out, "STOKIT", ["CODICE", "DATA", "TIPO", "DATASERGIAC", "STATUS", "TOTCOMPCREATI", "TOTKITCREATI",
                           "TOTCOMPMOVIMENTATI", "CORREGGIIMPORTI"], kit)
    out.write("COMMIT;\n")

# The Fendor article master: 60 articles of supplier FEN01 (and some of
# others); the Fendor price list has a third of them.
articoli = []
for a in range(1, 81):
    fornitore = "FEN01" if a <= 60 else "FEN02"
    articoli.append({"Codice": "FA%04d" % a, "CodiceArticolo2": "OEM%04d" % a if a % 2 else "",
                     "FornitorePrincipale": fornitore, "PrimaDescrizione": "Pompa sommersa %d" % a,
                     "SecondaDescrizione": "per pozzi d'acqua" if a % 4 == 0 else "",
                     "PercOneri": num(rnd.choice([0, 3, 5])), "PrezzoAcquistoNetto": num(rnd.uniform(20, 400), 3)})
desc.write(os.path.join(OUT, "fendor-desc"), "ANAMAG", "ANAMAG",
           [("Codice", "A20"), ("CodiceArticolo2", "A20"), ("FornitorePrincipale", "A6"),
            ("PrimaDescrizione", "A40"), ("SecondaDescrizione", "A40"), ("PercOneri", "N"),
            ("PrezzoAcquistoNetto", "N")], 1, articoli)
with open(os.path.join(OUT, "fendor.sql"), "w", encoding="utf-8") as out:
    presenti = [[a, "FA%04d" % a, "FEN01" if a % 2 else "FEN02", "Pompa sommersa %d" % a]
                for a in range(1, 61, 3)]
    insert(out, "LISTINO", ["ID", "CODICE", "CODICEFORN", "PRIMADESCRIZIONE"], presenti)
    out.write("SET GENERATOR CONTATOREIDLISTINO TO 100;\nCOMMIT;\n")
