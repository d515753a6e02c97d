#!/usr/bin/env python3
"""Warehouse and order movements of the demo archive: the warehouse movement
reasons INITAB\\CAUMAG1, the warehouse movements MOVMAG (a few thousand, their
operation texts in every form the desk wrote: "DDT 12", "FT 1234/2004",
"ORD.C 15", "ORD.F 3", "Carico iniziale", free notes) and the order
movements MOVORD, in the layout of the product's earlier edition.

Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

import random

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(35)

MOVIMENTI = 6000
ORDINI = 1500
CLIENTI = 400
FORNITORI = 150
ARTICOLI = ["RUB-001", "TUB-016", "VAL-034", "RAC-012", "CAL-240", "GUA-100", "SIL-300", "CAV-025", "TER-010",
            "POM-050"]

# code, description, present, bought, sold, other loads, other unloads, price proposal, person
CAUSALI = [
    ("V", "Vendita", -1, 0, 1, 0, 0, "V", "C"),
    ("A", "Acquisto", 1, 1, 0, 0, 0, "A", "F"),
    ("RC", "Reso da cliente", 1, 0, -1, 0, 0, "V", "C"),
    ("RF", "Reso a fornitore", -1, -1, 0, 0, 0, "A", "F"),
    ("CI", "Carico iniziale", 1, 0, 0, 1, 0, "", ""),
    ("SI", "Scarico interno", -1, 0, 0, 0, 1, "", ""),
    ("CL", "Conto lavoro", -1, 0, 0, 0, 1, "", "X"),
    # the reasons of the Kalvexord profile
    ("CA", "Carico da fornitore", 1, 1, 0, 0, 0, "A", "F"),
    ("SV", "Scarico per vendita", -1, 0, 1, 0, 0, "V", "C"),
]

MOVMAG_FIELDS = [
    ("Causale", "A10"), ("Data", "D"), ("NomeOperazione", "A40"), ("Magazzino", "S"), ("CodicePersona", "A10"),
    ("CodiceArticolo", "A20"), ("EstensioneCodiceArt", "A5"), ("Quantita", "N"), ("Prezzo", "N"),
    ("DataRegistrazione", "D"), ("CodiceValuta", "A5"), ("CambioAdottato", "N"), ("PrezzoAcquisto", "N"),
    ("PercOneri", "N"), ("MovInValuta", "L"), ("Agente", "A10"), ("ScontoApplicato", "N"),
    ("NumeroSeriale", "A20"),
]
MOVORD_FIELDS = [
    ("Causale", "A10"), ("Data", "D"), ("NomeOperazione", "A40"), ("Magazzino", "S"), ("CodicePersona", "A10"),
    ("CodiceArticolo", "A20"), ("EstensioneCodiceArt", "A5"), ("QuantitaOrdinata", "N"), ("QuantitaEvasa", "N"),
    ("Prezzo", "N"), ("DataRegistrazione", "D"), ("CodiceValuta", "A5"), ("CambioAdottato", "N"),
    ("PrezzoAcquisto", "N"), ("PercOneri", "N"), ("MovInValuta", "L"), ("DataConsegna", "D"), ("Evaso", "L"),
    ("RifRiga", "A10"), ("Agente", "A10"),
]


def some_day():
    start = datetime.date(2022, 1, 1)
    return start + datetime.timedelta(days=rnd.randint(0, 3 * 365 - 1))


def articolo():
    if rnd.random() < 0.5:
        return rnd.choice(ARTICOLI), ""
    return "%s-%04d" % (rnd.choice(["RUB", "TUB", "VAL", "RAC", "CAL"]), rnd.randint(1, 600)), ""


def operazione(causale, data):
    """The operation text of a movement, as the desk typed it."""
    n = rnd.randint(1, 2500)
    if causale in ("V", "RC"):
        return rnd.choice(["DDT %d" % n, "DDT %d" % n, "FT %d/%d" % (n, data.year), "Reso dell'ordine %d" % n])
    if causale in ("A", "RF"):
        return rnd.choice(["DDT %d" % n, "FT %d/%d" % (n, data.year), "FT 2010/0000000%05d" % n])
    if causale == "CI":
        return "Carico iniziale"
    if causale == "CA":  # written by hand, in several styles
        return rnd.choice(["DDT %d del %s" % (n, day(data)), "FATT. %d DEL %d.%d.%02d" % (n, data.day, data.month,
                                                                                             data.year % 100),
                           "PACKING LIST %d %s" % (n, data.strftime("%d-%m-%Y")),
                           "INV %d/%d del %s" % (n, data.year, day(data)), "DOC. %d del %s" % (n, day(data.replace(
                               year=1990)))])
    if causale == "SV":
        return rnd.choice(["DDT %d" % n, "Fattura %d" % n, "ft %d" % n])
    return rnd.choice(["Rettifica inventario", "Scarico interno %d" % n, "Campionatura"])


def persona(causale):
    person = next(c[8] for c in CAUSALI if c[0] == causale)
    if person == "C" or (person in ("", "X") and rnd.random() < 0.3):
        return "C%05d" % rnd.randint(1, CLIENTI)
    if person == "F":
        return "F%04d" % rnd.randint(1, FORNITORI)
    return ""


def movmag():
    rows = []
    for _ in range(MOVIMENTI):
        causale = rnd.choice(["V", "V", "V", "A", "A", "RC", "RF", "CI", "SI", "CL", "XX", "CA", "SV"])
        data = some_day()
        codice, est = articolo()
        quantita = rnd.choice([1, 1, 2, 5, 10, 0.5, 12.5, 100])
        prezzo = round(rnd.uniform(0.5, 900), 2)
        rows.append({
            "Causale": causale, "Data": day(data), "NomeOperazione": operazione(causale, data),
            "Magazzino": str(rnd.choice([1, 1, 1, 2])), "CodicePersona": persona(causale) if causale != "XX" else
            "C%05d" % rnd.randint(1, CLIENTI), "CodiceArticolo": codice, "EstensioneCodiceArt": est,
            "Quantita": num(quantita), "Prezzo": num(prezzo),
            "DataRegistrazione": day(data + datetime.timedelta(days=rnd.randint(0, 3))),
            "CodiceValuta": "EUR", "CambioAdottato": "1", "PrezzoAcquisto": num(prezzo * 0.7),
            "PercOneri": num(rnd.choice([0, 0, 2])), "MovInValuta": flag(False),
            "Agente": rnd.choice(["", "", "AG01", "AG02"]), "ScontoApplicato": num(rnd.choice([0, 0, 5, 10])),
            "NumeroSeriale": "SN%06d" % rnd.randint(1, 999999) if rnd.random() < 0.05 else "",
        })
    # The index "Data" the Kalvexord profile reads the movements through.
    desc.write(OUT, "MOVMAG", "MOVMAG", MOVMAG_FIELDS, 0, rows, indexes=["Data"])


def movord():
    rows = []
    for _ in range(ORDINI):
        causale = rnd.choice(["OC", "OC", "EC", "OF", "EF", "AN"])
        data = some_day()
        n = rnd.randint(1, 900)
        cliente = causale in ("OC", "EC")
        codice, est = articolo()
        ordinata = rnd.choice([1, 2, 5, 10, 20])
        rows.append({
            "Causale": causale, "Data": day(data),
            "NomeOperazione": ("ORD.C %d" if cliente else "ORD.F %d") % n, "Magazzino": "1",
            "CodicePersona": ("C%05d" % rnd.randint(1, CLIENTI)) if cliente else ("F%04d" % rnd.randint(1, FORNITORI)),
            "CodiceArticolo": codice, "EstensioneCodiceArt": est, "QuantitaOrdinata": str(ordinata),
            "QuantitaEvasa": str(ordinata if causale in ("EC", "EF") else 0), "Prezzo": num(rnd.uniform(1, 500)),
            "DataRegistrazione": day(data), "CodiceValuta": "EUR", "CambioAdottato": "1",
            "PrezzoAcquisto": "", "PercOneri": "", "MovInValuta": flag(False),
            "DataConsegna": day(data + datetime.timedelta(days=rnd.randint(5, 40))), "Evaso": flag(causale[0] == "E"),
            "RifRiga": "", "Agente": rnd.choice(["", "AG01"]),
        })
    desc.write(OUT, "MOVORD", "MOVORD", MOVORD_FIELDS, 0, rows, indexes=["Data"])


def caumag1():
    fields = [("Codice", "A5"), ("Descrizione", "A40"), ("MovimentaQPresente", "S"), ("MovimentaQAcquistata", "S"),
              ("MovimentaQVenduta", "S"), ("MovimentaQAltriCarichi", "S"), ("MovimentaQAltriScarichi", "S"),
              ("ProponiPrezzoAcqVend", "A1"), ("AggiornaPrezzoMedio", "L"), ("AggiornaUltimoPAcq", "L"),
              ("AggiornaDataUltimoAcq", "L"), ("AggiornaDataUltimaVend", "L"), ("Persona", "A1")]
    rows = []
    for codice, descrizione, pres, acq, ven, car, sca, prop, pers in sorted(CAUSALI):
        rows.append([codice, descrizione, str(pres), str(acq), str(ven), str(car), str(sca), prop,
                     flag(acq > 0), flag(acq > 0), flag(acq > 0), flag(ven > 0), pers])
    desc.write(OUT, "INITAB\\CAUMAG1", "CAUMAG1", fields, 1, rows)


caumag1()
movmag()
movord()
