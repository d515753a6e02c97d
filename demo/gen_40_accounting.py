#!/usr/bin/env python3
"""The legacy accounting archive of the demo, for the customer code remapping:
the chart of accounts PCONTI, the journal headers PNOTA and the journal lines
PNOTA\\PNOTAMOV (index Conto), in the layout of the product's earlier edition.

The customer master of gen_20_master.py (CLIENTI, codes C00001.., six
characters) gains a few hundred customers whose codes have every other length
from 1 to 10 characters, as an older archive grown over the years holds them:
short numeric codes (some of whose zero-padded forms are taken by existing
customers), long codes, codes with letters, a few customers without a ledger
account. Every customer with an account has it in PCONTI and two or three
journal registrations whose lines use it.

Run after gen_20_master.py (it appends to the customer description that one
writes). Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import os
import random
import sys

from paradox_desc import num, day, clean
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(40)

PER_LENGTH = 35  # new customers per code length (1 to 5 and 7 to 10 characters)
REVENUE, VAT, BANK, CASH = "06010000001", "08010000001", "02010000001", "02020000001"
COGNOMI = ["Ferri", "Bassi", "Orlando", "Grasso", "Pellegrini", "Valentini", "Sala", "Farina", "D'Angelo",
           "Monti", "Cattaneo", "Villa", "Sartori", "Morelli", "Bellini", "Testa", "Guerra", "Palumbo"]


def read_table(path):
    """Field names and rows (lists of raw, still escaped values) of a description."""
    fields, rows = [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("field "):
                fields.append(line.split()[1])
            elif line.startswith("row "):
                values, cur, i, text = [], "", 0, line[4:]
                while i < len(text):
                    if text[i] == "\\" and i + 1 < len(text):
                        cur += text[i:i + 2]
                        i += 2
                        continue
                    if text[i] == "|":
                        values.append(cur)
                        cur = ""
                    else:
                        cur += text[i]
                    i += 1
                values.append(cur)
                rows.append(values)
    return fields, rows


def new_customers():
    """(code, account) of the customers with codes of the other lengths."""
    out = []
    for length in (1, 2, 3, 4, 5, 7, 8, 9, 10):
        codes = set()
        while len(codes) < min(PER_LENGTH, 9 * 10 ** (length - 1)):
            first = 10 ** (length - 1)
            code = str(rnd.randint(first, 10 * first - 1))
            if length >= 8 and rnd.random() < 0.3:  # codes with letters
                code = "CL" + code[2:]
            codes.add(code)
        out.extend(sorted(codes))
    # Customers whose six-character codes are the padded form of short ones.
    taken = ["%06d" % int(c) for c in out if len(c) <= 5 and c.isdigit()][::7]
    customers = []
    for i, code in enumerate(out + taken, 1):
        account = "" if i % 23 == 0 else "04020%06d" % i
        customers.append((code, account))
    return customers


def main():
    clienti_txt = os.path.join(OUT, "CLIENTI", "CLIENTI.txt")
    fields, rows = read_table(clienti_txt)
    index = {f: n for n, f in enumerate(fields)}
    added = new_customers()
    with open(clienti_txt, "a", encoding="utf-8") as out:
        for code, account in added:
            values = [""] * len(fields)
            values[index["Codice"]] = code
            values[index["Conto"]] = account
            values[index["RagSoc"]] = "%s %s" % (rnd.choice(["Ditta", "Impresa", "Studio"]), rnd.choice(COGNOMI))
            values[index["Citta"]] = rnd.choice(["Forlì", "Cesena", "Rimini", "Ravenna"])
            values[index["Nazione"]] = "Italia"
            out.write("row " + "|".join(clean(v) for v in values) + "\n")

    customers = [(r[index["Codice"]], r[index["Conto"]]) for r in rows] + added

    # Chart of accounts: every customer account, the ledger's own accounts, and
    # one account that makes a planned new account of the ledger 04020 taken.
    def account_row(code, description):
        return [code, code[:2], code[2:5], code[5:], description, "A", "C", day(datetime.date(2023, 12, 31)),
                num(rnd.uniform(0, 50000)), num(rnd.uniform(0, 50000))]
    chart = [account_row(a, "Cliente " + c) for c, a in customers if a]
    chart += [account_row(REVENUE, "Ricavi vendite"), account_row(VAT, "IVA su vendite"),
              account_row(BANK, "Banca c/c"), account_row(CASH, "Cassa"),
              account_row("04020100003", "Conto di appoggio")]
    desc.write(OUT, "PCONTI", "PCONTI",
               [("Codice", "A11"), ("Mastro", "A2"), ("Conto", "A3"), ("SottoConto", "A6"), ("Descrizione", "A40"),
                ("Natura", "A1"), ("Tipo", "A1"), ("DataUltimoAggiornamento", "D"), ("ProgrDare", "N"),
                ("ProgrAvere", "N")], 1, chart)

    # Journal: two or three registrations per customer (invoice, payment),
    # five lines each; customers without account use the cash account.
    headers, lines = [], []
    n = 0
    for code, account in customers:
        own = account or CASH
        for _ in range(rnd.choice([2, 2, 3])):
            n += 1
            total = round(rnd.uniform(50, 5000), 2)
            taxable = round(total / 1.22, 2)
            when = datetime.date(2024, 1, 1) + datetime.timedelta(days=rnd.randint(0, 180))
            headers.append([n, day(when), "FV", "Fattura di vendita n. %d" % n, code, "", num(total)])
            for r, (acct, dare, avere) in enumerate([(own, total, 0), (REVENUE, 0, taxable), (VAT, 0, total - taxable),
                                                     (own, 0, total), (BANK, total, 0)], 1):
                lines.append([n, r, acct, num(dare) if dare else "", num(avere) if avere else "", "Registrazione %d" % n])
    desc.write(OUT, "PNOTA", "PNOTA",
               [("NumeroRegistrazione", "I"), ("DataRegistrazione", "D"), ("Causale", "A5"), ("Descrizione", "A40"),
                ("CodiceCliente", "A10"), ("CodiceFornitore", "A10"), ("Totale", "N")], 1, headers,
               indexes=["DataRegistrazione"])
    desc.write(OUT, "PNOTA\\PNOTAMOV", "PNOTAMOV",
               [("NumeroRegistrazione", "I"), ("Riga", "S"), ("Conto", "A11"), ("Dare", "N"), ("Avere", "N"),
                ("Descrizione", "A40")], 2, lines, indexes=["Conto"])


main()
