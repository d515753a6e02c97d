#!/usr/bin/env python3
"""The demo's Corvela source: a SQLite file holding the laboratory system's
"fatture" table (the column types of its SQL Server database), a few hundred
invoices of every shape (one with an impossible date): credit notes, pro-formas, paid and unpaid, empty and
NULL flags, names with apostrophes and accents, exact midnights, missing
print and mail dates. The import reads it over ODBC through Debian's SQLite
ODBC driver (BRIVONA_CORVELA_ODBC="Driver=SQLite3;Database=<file>").

Writes the file argv[1] (replaced). Python 3 standard library only; the
content is the same on every run."""

import datetime
import os
import random
import sqlite3
import sys

rnd = random.Random(54)

COLUMNS = """NumFat VARCHAR(20) PRIMARY KEY, NotaDiAccredito BIT, Eliminata BIT, Proforma BIT,
RegIva VARCHAR(10), AziendaOperativa VARCHAR(10), NumPrest VARCHAR(20), Data DATETIME, Ora DATETIME,
IdAnagrafica VARCHAR(36), RagSoc VARCHAR(50), Nome VARCHAR(40), NumeroUSL VARCHAR(16),
CodiceTEAM VARCHAR(30), CodFisc VARCHAR(16), Indirizzo VARCHAR(50), Cap VARCHAR(8), Citta VARCHAR(30),
Provincia VARCHAR(2), Telefono VARCHAR(50), TotaleEsamiPagamento DECIMAL(15,3),
TotaleEsamiConvenzione DECIMAL(15,3), TotaleQuotaFissa DECIMAL(15,3), Sconto DECIMAL(15,3),
MotivoSconto VARCHAR(50), Imponibile DECIMAL(15,3), Trasporto DECIMAL(15,3), ENPAB DECIMAL(15,3),
Bollo DECIMAL(15,3), TotaleFattura DECIMAL(15,3), ImportoIncassato DECIMAL(15,3), Flg_Pagato BIT,
Annotazioni VARCHAR(255), Demo BIT, ForzaEsportazione BIT, Operatore VARCHAR(25), PagataConPos BIT,
NonPagata BIT, ModalitaDiPagamento INT, TestoAssegno VARCHAR(100), DataStampa DATETIME,
OperatoreStampa VARCHAR(40), DataInvioMail DATETIME, OperatoreInvioMail VARCHAR(40),
NoBolloTicket BIT, DataPagamento DATETIME, IdConvenzione INT"""

SURNAMES = ["Rossi", "Bianchi", "dell'Orto", "D'Amico", "Esposito", "Ricci", "Marino", "Greco", "Bruno",
            "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi", "Moretti",
            "Barbieri", "Fontana", "Santoro", "Mariani", "Rinaldi", "Caruso", "Ferrara", "Galli", "Martini",
            "Leone", "Longo", "Gentile", "Martinelli", "Vitale", "Lombardo", "Serra", "Coppola", "D'Angelo"]
NAMES = ["Mario", "Lucia", "Giuseppe", "Anna", "Niccolò", "Chiara", "Francesco", "Giulia", "Luca", "Sara",
         "Andrea", "Elena", "Paolo", "Martina", "Stefano", "Valentina", "Pietro", "Noemi", "Giò"]
CITIES = [("Milano", "MI", "20100"), ("Torino", "TO", "10100"), ("Forlì", "FC", "47121"),
          ("Cantù", "CO", "22063"), ("Roma", "RM", "00100"), ("L'Aquila", "AQ", "67100"),
          ("Napoli", "NA", "80100"), ("Bologna", "BO", "40100"), ("Genova", "GE", "16100")]
OPERATORS = ["ANNA", "MARCO", "SEGRETERIA", "DR. NERI", None]


def money(x):
    return round(x, 3)


def flag(p_true=0.3, p_null=0.1):
    r = rnd.random()
    if r < p_null:
        return None
    return 1 if r < p_null + p_true else 0


def when(day, midnight=False):
    if midnight:
        return datetime.datetime.combine(day, datetime.time(0, 0, 0))
    return datetime.datetime.combine(day, datetime.time(rnd.randint(7, 19), rnd.randint(0, 59), rnd.randint(0, 59)))


def text(dt):
    return None if dt is None else dt.strftime("%Y-%m-%d %H:%M:%S")


def main():
    path = sys.argv[1]
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE fatture (%s)" % COLUMNS)
    start = datetime.date(2022, 1, 3)
    rows = []
    for n in range(1, 361):
        day = start + datetime.timedelta(days=n * 2)
        credit = n % 29 == 0
        proforma = None if n % 17 == 0 else (1 if n % 23 == 0 else 0)
        surname = SURNAMES[n % len(SURNAMES)]
        name = NAMES[n % len(NAMES)]
        city, prov, cap = CITIES[n % len(CITIES)]
        exams = money(rnd.uniform(15, 400))
        convention = money(rnd.uniform(0, 120)) if n % 3 else None
        ticket = money(rnd.choice([0, 10, 18.6, 36.15, 46.15])) if n % 5 else None
        discount = money(exams * 0.1) if n % 11 == 0 else None
        taxable = money(exams + (convention or 0) + (ticket or 0) - (discount or 0))
        stamp = 2.0 if taxable > 77.47 else 0.0
        total = money(taxable + stamp)
        if credit:
            total = -total
        paid = flag(0.6, 0.15)
        exact_midnight = n % 13 == 0
        printed = when(day + datetime.timedelta(days=1), n % 19 == 0) if n % 4 else None
        mailed = when(day + datetime.timedelta(days=2)) if n % 6 == 0 else None
        paid_on = when(day + datetime.timedelta(days=rnd.randint(0, 30))) if paid == 1 else None
        rows.append((
            "%d/%04d" % (day.year, n), 1 if credit else 0, 1 if n % 97 == 0 else 0, proforma,
            "V" if n % 2 else "VA", "LAB'1" if n % 41 == 0 else "LAB1", "P%05d" % (n * 3),
            text(when(day, True)), text(datetime.datetime(1899, 12, 30) if exact_midnight
                                        else when(datetime.date(1899, 12, 30))),
            None if n % 9 == 0 else "%08X-0000-4000-8000-%012X" % (n * 7919, n),
            surname + " " + name, name, "USL%03d" % (n % 40) if n % 3 == 0 else "", "T%06d" % n if n % 8 == 0 else "",
            ("RSS%03dM%02dF205X" % (n % 1000, n % 100))[:16], "Via dell'Artigianato, %d" % (n % 150 + 1),
            cap, city, prov, "+39 0%d %07d" % (n % 9 + 1, n * 1234 % 10000000),
            exams, convention, ticket, discount, "Convenzione aziendale" if discount else None, taxable,
            0.0 if n % 7 else 5.5, None, stamp, total, total if paid == 1 else (0.0 if paid == 0 else None), paid,
            "Referto ritirato dall'interessato" if n % 10 == 0 else None, 1 if n % 50 == 0 else 0,
            flag(0.05, 0.3), rnd.choice(OPERATORS), flag(0.4, 0.2), 0 if paid else 1,
            rnd.choice([1, 2, 3, None]), "Assegno n. %d" % (n * 11) if n % 33 == 0 else None,
            text(printed), rnd.choice(OPERATORS) if printed else None, text(mailed),
            rnd.choice(OPERATORS) if mailed else None, flag(0.1, 0.2), text(paid_on),
            n % 12 if n % 12 else None))
    # One invoice whose date the laboratory system holds in a form that is no
    # date at all: the import logs it and goes on.
    bad = list(rows[199])
    bad[7] = "31/02/2022"
    rows[199] = tuple(bad)
    db.executemany("INSERT INTO fatture VALUES (%s)" % ",".join("?" * 47), rows)
    db.commit()
    db.close()
    print("fatture: %d" % len(rows))


if __name__ == "__main__":
    main()
