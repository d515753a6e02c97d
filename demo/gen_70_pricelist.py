#!/usr/bin/env python3
"""Price list and production data of the demo archive in the layout of the
product's earlier edition: the supplier price list LISTINO (copied by
"Import Listone PX"), the work cycles DISTLAV with their components DISTART,
the processes LAVORAZ and cost centres CDCOSTO, the bills of materials
DISTINT and the production history STOPRODUZ with its rows RSTOPRODUZ (a few
rows of which belong to no production). Italian data with apostrophes.

Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import random
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(70)

PARTI = ["VITE", "DADO", "RONDELLA", "RACCORDO", "TUBO", "VALVOLA", "GUARNIZIONE", "FLANGIA", "MANICOTTO", "TAPPO"]
QUALITA = ["INOX", "OTTONE", "ZINCATO", "PVC", "GHISA", "RAME", "D'ACCIAIO", "CROMATO"]
FORNITORI = ["F%04d" % n for n in range(1, 13)]

# LISTINO: codes, the two description parts, the prices (the currency code
# is a text), notes; read by position.
LISTINO = [("Codice", "A20"), ("CodiceFornitore", "A10"), ("CodiceArticolo2", "A20"), ("Descrizione1", "A40"),
           ("Descrizione2", "A40"), ("PrezzoInValuta", "N"), ("CodiceValuta", "A3"), ("Cambio", "N"),
           ("PrezzoListino", "N"), ("Sconto1", "N"), ("Sconto2", "N"), ("Sconto3", "N"), ("PrezzoAcqNetto", "N"),
           ("PercOneri", "N"), ("NettoPiuOneri", "N"), ("PercRicarico", "N"), ("PrezzoVendita", "N"),
           ("Note", "A120")]
rows = []
for n in range(1, 801):
    prezzo = rnd.uniform(0.2, 180)
    s1 = rnd.choice([0, 10, 20, 30])
    netto = prezzo * (100 - s1) / 100
    oneri = rnd.choice([0, 2, 5])
    valuta = n % 9 == 0
    rows.append([
        "L%05d" % n, FORNITORI[n % len(FORNITORI)], "ALT%05d" % n if n % 4 == 0 else "",
        rnd.choice(PARTI) + (" %d" % rnd.randint(3, 40) if n % 3 else ""),
        rnd.choice(QUALITA) + (" per impianti d'acqua calda e fredda, serie professionale" if n % 50 == 0 else ""),
        num(prezzo * 1.1, 3) if valuta else "", "USD" if valuta else "", num(1.1, 3) if valuta else "",
        num(prezzo, 3), num(s1) if s1 else "", "", "", num(netto, 3), num(oneri) if oneri else "",
        num(netto * (100 + oneri) / 100, 3), num(40), num(netto * 1.4, 2),
        "fornitura dell'anno" if n % 25 == 0 else ""])
desc.write(OUT, "LISTINO", "LISTINO", LISTINO, 0, rows)

# Processes and cost centres.
CENTRI = ["Officina", "Saldatura", "Verniciatura", "Montaggio", "Collaudo", "Magazzino dell'officina"]
desc.write(OUT, "INITAB\\CDCOSTO", "CDCOSTO", [("Codice", "I"), ("Descrizione", "A40")], 1,
           [[n, c] for n, c in enumerate(CENTRI, 1)])
LAVORAZIONI = ["Taglio", "Tornitura", "Fresatura", "Filettatura", "Saldatura a filo", "Sbavatura",
               "Verniciatura a polvere", "Montaggio finale", "Collaudo dell'impianto", "Imballo"]
desc.write(OUT, "INITAB\\LAVORAZ", "LAVORAZ", [("Codice", "I"), ("Descrizione", "A40"), ("CentroDiCosto", "I")], 1,
           [[n, l, (n - 1) % len(CENTRI) + 1] for n, l in enumerate(LAVORAZIONI, 1)])

# Work cycles of 60 articles, 2 to 4 phases each, and their components.
cicli, componenti = [], []
interno = 0
for a in range(1, 61):
    for fase in range(1, rnd.randint(2, 4) + 1):
        interno += 1
        cicli.append([interno, "ART%04d" % a, "" if a % 5 else "XL", fase * 10, rnd.randint(1, len(LAVORAZIONI)),
                      "fase %d dell'articolo" % fase if fase == 1 else "", "chiave %d" % rnd.randint(8, 24),
                      flag(fase > 2)])
        for seq in range(1, rnd.randint(1, 3) + 1):
            componenti.append([interno, seq, "COMP%03d" % rnd.randint(1, 200), "", num(rnd.choice([1, 2, 2.5, 4, 0.75]))])
desc.write(OUT, "ANAMAG\\DISTLAV", "DISTLAV",
           [("CodiceInterno", "I"), ("CodiceArticolo", "A20"), ("EstensioneCodice", "A5"), ("Sequenza", "S"),
            ("CodiceLavorazione", "I"), ("Note", "A60"), ("Utensili", "A60"), ("CheckFine", "L")], 1, cicli)
desc.write(OUT, "ANAMAG\\DISTLAV\\DISTART", "DISTART",
           [("CodiceLavorazione", "I"), ("Sequenza", "S"), ("CodiceComponente", "A20"),
            ("EstensioneCodiceComp", "A5"), ("Quantita", "N")], 2, componenti)

# Bills of materials of 40 articles; one in five has no extension.
distinte = []
for a in range(1, 41):
    for riga in range(1, rnd.randint(2, 6) + 1):
        distinte.append(["KIT%03d" % a, "" if a % 5 == 0 else "00", riga, "COMP%03d" % rnd.randint(1, 200), "",
                         num(rnd.choice([1, 2, 2.5, 3, 0.5])), rnd.choice(PARTI).capitalize() + " d'assemblaggio",
                         num(rnd.uniform(0.1, 30), 2)])
desc.write(OUT, "ANAMAG\\DISTINT", "DISTINT",
           [("CodiceArticolo", "A20"), ("EstensioneCodice", "A5"), ("NRiga", "S"), ("CodiceComponente", "A20"),
            ("EstensioneCodiceComp", "A5"), ("QuantitaComponente", "N"), ("DescrizioneComponente", "A40"),
            ("Prezzo", "N")], 0, distinte)

# Production history: 50 productions of 1 to 5 rows, plus rows of productions
# that do not exist (left out by the import).
produzioni, righe = [], []
inizio = datetime.date(2007, 1, 8)
for p in range(1, 51):
    produzioni.append([p, day(inizio + datetime.timedelta(days=3 * p)), "Produzione lotto %d dell'anno" % p,
                       "C" if p < 45 else "A"])
    for r in range(1, rnd.randint(1, 5) + 1):
        richiesta = rnd.choice([1, 2, 2.5, 10, 12.5])
        righe.append([p, r, "KIT%03d" % rnd.randint(1, 40), "", num(richiesta), num(richiesta if p < 45 else 0)])
for p in (90, 91):
    righe.append([p, 1, "ORFANO", "", num(1), num(1)])
desc.write(OUT, "STOPRODUZ", "STOPRODUZ", [("Codice", "I"), ("Data", "D"), ("Titolo", "A60"), ("Status", "A5")], 1,
           produzioni)
desc.write(OUT, "STOPRODUZ\\RSTOPRODUZ", "RSTOPRODUZ",
           [("CodiceProduz", "I"), ("NRiga", "S"), ("Articolo", "A20"), ("Estensione", "A5"),
            ("QuantitaRichiesta", "N"), ("QuantitaProdotta", "N")], 2, righe)
