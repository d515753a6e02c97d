#!/usr/bin/env python3
"""Partners' CSV files of the demo: the supplier orders exported by the Tarvo
accounting package (one line per order row, a few hundred ";"-separated
fields per line) and the Lunde article file (models, variants and sizes of a
clothing and footwear supplier). Both in Windows-1252 with CRLF line ends,
with accents, apostrophes and double quotes inside descriptions, as the
partners send them.

Called like the other generators with the folder of the description files
(argv[1], "<host>/.desc"); the CSV files go to the "csv" folder beside it
("<host>/csv"). Python 3 standard library only; the output is the same on
every run."""

import os
import random
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "desc")), "csv")
rnd = random.Random(75)


def write(name, lines):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


# --- Tarvo supplier orders ------------------------------------------------------
FIELDS = 210
PAYMENTS = ["BO01", "BO03", "RB01", "RB30", "RD", "RD01", "PAG", "COMP", "SP30", "SP60", "AB15", "RB3f", "XYZ", "NULL"]
VAT = ["2200", "2200", "2200", "1000", "XX17", "0400"]
ITEMS = [
    ("Caffè in grani", "miscela \"Oro\" 1 kg"),
    ("Vite autofilettante", "testa svasata \"TSP\" 4x30"),
    ("Guarnizione", "per rubinetto d'acqua"),
    ("Cartone ondulato", "NULL"),
    ("Nastro adesivo", "avana 50 mm - città"),
    ("Olio lubrificante", "perché \"extra\" 1 l"),
    ("Tubo in PVC", "ø 32 mm, barra 3 m"),
    ("Etichetta", "bianca 100x50 \"termica\""),
    ("Guanti da lavoro", "taglia 9 – nitrile"),
    ("Detergente", "pH neutro, 5 l (più resa)"),
]
UDM = ["PZ", "KG", "MT", "NR", "CF", "NULL"]


def thousandths(value, decimals):
    """A number as the package writes it: scaled, thousands grouped by "."."""
    scaled = int(round(value * 10 ** decimals))
    return f"{scaled:,}".replace(",", ".")


def tarvo():
    header = ";".join(f"COL{i}" for i in range(1, FIELDS + 1))
    lines = [header]
    order = 0
    while len(lines) < 3200:
        order += 1
        key = f"{2024000 + order}"
        number = f"{order}/24"
        day = f"2024-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d} 00:00:00"
        supplier = f"F{rnd.randint(1, 250):05d}"
        payment = rnd.choice(PAYMENTS)
        carriage = rnd.choice(["1", "0", ""])
        for row in range(rnd.randint(1, 8)):
            name, detail = rnd.choice(ITEMS)
            qty = rnd.choice([1, 2, 5, 10, 12.5, 0.75, 100])
            price = round(rnd.uniform(0.2, 300), 2)
            discount = rnd.choice(["0.00", "NULL", "5.00", "10.00"])
            discount2 = rnd.choice(["NULL", "-10", "-5", "0"])
            amount = round(qty * price, 2)
            f = [""] * (FIELDS + 1)
            f[1], f[6], f[15], f[17], f[30], f[31], f[33] = key, "OFT", number, day, supplier, carriage, payment
            f[41], f[202] = discount, discount2
            f[184] = f"ART{rnd.randint(1, 900):04d}"
            f[186], f[188], f[190] = name, rnd.choice(UDM), detail
            f[199] = thousandths(qty, 3)
            f[201] = thousandths(price, 5)
            f[207] = rnd.choice(VAT)
            f[208] = thousandths(amount, 4) if amount >= 1 else f"{amount:.2f}"
            for i in range(2, FIELDS + 1):
                if not f[i] and rnd.random() < 0.05:
                    f[i] = "NULL"
            lines.append(";".join(f[1:]))
        if order % 97 == 0:
            lines.append("")
    write("tarvo_ordini.csv", lines)


# --- Lunde articles ---------------------------------------------------------------
MODELS = [
    ("MAR", "Giacca", "Giacca in lana cotta"),
    ("MAR", "Gilet", "Gilet trapuntato"),
    ("LUN", "Camicia", "Camicia in popeline di cotone"),
    ("LUN", "Blusa", "Blusa in seta con fiocco"),
    ("SOL", "Pantalone", "Pantalone chino all'inglese"),
    ("SOL", "Gonna", "Gonna a pieghe \"scozzese\""),
    ("VEN", "Maglia", "Maglia girocollo in cashmere"),
    ("VEN", "Cardigan", "Cardigan a coste perché caldo"),
    ("NET", "Cappotto", "Cappotto doppiopetto città"),
    ("NET", "Piumino", "Piumino leggero d'oca"),
]
SHOES = [("SCA", "Stivale", "Stivale in pelle dell'alpino"), ("SCA", "Mocassino", "Mocassino \"college\""),
         ("SCA", "Sneaker", "Sneaker in tela écru")]
SEASONS = ["-SS15", "-I14", "-VNTG"]
COLOURS = ["ROSSO", "BLU", "NERO", "BIANCO", "VERDE", "BEIGE", "GRIGIO", "CAMMELLO", "BORDEAUX", "ÉCRU", "ORO"]
SIZES = ["XS", "S", "M", "L", "XL", "XXL"]


def lunde():
    lines = ["codice;modello;descrizione;taglia;prezzo;categoria"]
    n = 0
    for part, model, description in MODELS:
        for season in SEASONS:
            for colour in COLOURS:
                for size in SIZES:
                    n += 1
                    code = f"A{part}{n % 10000:04d}{season}-{colour}"
                    price = f"{rnd.uniform(19, 390):.2f}"
                    lines.append(f"{code};{model};{description};{size};{price};abbigliamento donna")
    # Footwear has no season marker: its variant is the size alone, one line
    # per model and size.
    for part, model, description in SHOES:
        for number in range(36, 47):
            n += 1
            colour = rnd.choice(COLOURS).lower()
            lines.append(f"B{part}{n % 10000:04d};{model};{description} {colour};{number};"
                         f"{rnd.uniform(49, 290):.2f};Scarpe uomo")
    for k in range(25):
        lines.append(f"CXYZ{k:04d};Cintura;Cintura in cuoio;TU;25.00;accessori")
    body = lines[1:]
    rnd.shuffle(body)
    write("lunde_articoli.csv", [lines[0]] + body)


tarvo()
lunde()
