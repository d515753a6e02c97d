#!/usr/bin/env python3
"""Payment schedules and Sorvanta quotes of the demo archive, in the layout of
the product's earlier edition:

- SCADCLI (customer schedules, with CodiceIBAN and CodicePersonaAlternativo)
  and SCADFOR (supplier schedules, an older layout without CodiceIBAN): two to
  four instalments per invoice for the customers C00001.. and suppliers
  F0001.. of gen_20_master.py; among them a few records the checked import
  skips (no internal code, no document date, no person, an instalment listed
  twice under two internal codes) and notes with apostrophes;
- STAMPE\\INTSCAC and STAMPE\\INTSCAF, the saved print selections (one
  without a title, one title listed twice);
- PREVENT and PREVENT\\RIGPREV, the quotes of the Sorvanta page: one to five
  rows each, some quotes without rows.

The chart of accounts PCONTI comes from gen_40_accounting.py.
Writes make-paradox description files under argv[1]/<FOLDER>/<FILE>.txt.
Python 3 standard library only; the output is the same on every run."""

import datetime
import random
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(70)

CUSTOMERS, SUPPLIERS = 400, 150
NOTES = ["", "", "", "Sollecitato dall'ufficio", "Promessa di pagamento dell'intestatario", "RiBa ritirata"]
BANKS = [("B01", "Banca Popolare dell'Emilia", "05387", "23901"), ("B02", "Cassa di Risparmio", "06270", "13200"),
         ("B03", "Credito Romagnolo", "03069", "24100")]

SCHEDULE_FIELDS = [
    ("CodiceInterno", "I"), ("DataDocumento", "D"), ("NumeroDocumento", "A10"), ("NumeroRata", "S"),
    ("CodicePersona", "A10"), ("TotaleRate", "S"), ("DataScadenza", "D"), ("CodicePagamento", "A10"),
    ("TipoPagamento", "A5"), ("ImportoRata", "N"), ("ImportoDocumento", "N"), ("CodiceBancaAppoggio", "A5"),
    ("DescrizioneBanca", "A40"), ("CodiceBancaABI", "A5"), ("CodiceSportelloCAB", "A5"), ("NContoCorrente", "A20"),
    ("Note", "A60"), ("EmessaRichiestaPagamento", "L"), ("Pagato", "L"), ("CodiceNsBanca", "A5"),
    ("Contabilizzato", "L"), ("TipoDoc", "S"), ("Raggruppato", "L"), ("CodiceIntRaggrupp", "I"), ("Cin", "A1"),
]

SELECTION_FIELDS = [
    ("Titolo", "A40"), ("DataStampa", "D"), ("DataScadenzaIniziale", "D"), ("DataScadenzaFinale", "D"),
    ("CodiceBanca", "A5"), ("CodiceCliFor", "A10"), ("CodicePagamento", "A10"), ("CodiceTipoPagamento", "A5"),
    ("TipoReport", "S"), ("CodiceNsBanca", "A5"), ("Selezione", "S"), ("Selezione1", "S"),
    ("DataDocumentoIniziale", "D"), ("DataDocumentoFinale", "D"), ("Ordinamento", "S"),
]


def schedules(person, invoices, start_code, customers):
    rows, code = [], start_code
    for n in range(1, invoices + 1):
        who = person(rnd.randint(1, CUSTOMERS if customers else SUPPLIERS))
        when = datetime.date(2024, 1, 1) + datetime.timedelta(days=rnd.randint(0, 300))
        total = round(rnd.uniform(100, 8000), 2)
        count = rnd.choice([1, 2, 3, 3, 4])
        bank = rnd.choice(BANKS)
        for k in range(1, count + 1):
            code += 1
            due = when + datetime.timedelta(days=30 * k)
            paid = due < datetime.date(2024, 9, 1)
            row = {
                "CodiceInterno": str(code), "DataDocumento": day(when), "NumeroDocumento": str(n),
                "NumeroRata": str(k), "CodicePersona": who, "TotaleRate": str(count), "DataScadenza": day(due),
                "CodicePagamento": rnd.choice(["RB30", "RB60", "BB30", "RD"]), "TipoPagamento": rnd.choice(["RB", "BB"]),
                "ImportoRata": num(total / count), "ImportoDocumento": num(total), "CodiceBancaAppoggio": bank[0],
                "DescrizioneBanca": bank[1], "CodiceBancaABI": bank[2], "CodiceSportelloCAB": bank[3],
                "Note": rnd.choice(NOTES), "EmessaRichiestaPagamento": flag(paid) if rnd.random() < 0.8 else "",
                "Pagato": flag(paid) if rnd.random() < 0.9 else "", "CodiceNsBanca": rnd.choice(["", "NS1"]),
                "Contabilizzato": flag(paid), "TipoDoc": rnd.choice(["", "1", "2"]), "Raggruppato": "",
                "Cin": rnd.choice("ABCX"),
            }
            if customers:
                row["CodiceIBAN"] = "IT%02dX%s%s%012d" % (rnd.randint(10, 99), bank[2], bank[3], rnd.randint(1, 10**9))
                row["CodicePersonaAlternativo"] = person(rnd.randint(1, CUSTOMERS)) if rnd.random() < 0.05 else ""
            rows.append(row)
    # What the checked import leaves out: no internal code, no document date,
    # the same instalment once more under a new code, no person.
    extra = [dict(rows[0], CodiceInterno=""), dict(rows[1], CodiceInterno=str(code + 1), DataDocumento=""),
             dict(rows[2], CodiceInterno=str(code + 2))]
    if not customers:
        extra.append(dict(rows[3], CodiceInterno=str(code + 3), NumeroDocumento="X1", CodicePersona=""))
    return rows + extra


def selections(prefix):
    rows = [{"Titolo": "%s %s" % (prefix, m), "DataStampa": day(datetime.date(2024, i, 28)),
             "DataScadenzaIniziale": day(datetime.date(2024, i, 1)), "DataScadenzaFinale": day(datetime.date(2024, i, 28)),
             "TipoReport": str(i % 2), "Selezione": "1", "Ordinamento": str(i % 3)}
            for i, m in enumerate(["gennaio", "febbraio", "marzo", "aprile"], 1)]
    return rows + [{"Titolo": "", "Selezione": "2"}, dict(rows[0])]


QUOTE_FIELDS = [
    ("Codice", "I"), ("DataDocumento", "D"), ("NDocumento", "A10"), ("CodiceCliente", "A10"), ("RagSocDest", "A60"),
    ("IndirizzoDest", "A60"), ("CapDest", "A5"), ("CittaDest", "A40"), ("ProvinciaDest", "A2"),
    ("CausaleTrasporto", "A30"), ("Porto", "A20"), ("Peso", "N"), ("Colli", "N"), ("Note", "A120"),
    ("Fatturato", "L"), ("Stampato", "L"), ("CodicePagamento", "A10"), ("Agente", "A5"), ("Divisa", "A3"),
    ("Cambio", "N"), ("TotaleImponibile", "N"), ("DataConsegna", "D"), ("Operatore", "A20"),
    ("Linea", "A10"), ("TipoDocumento", "A10"),
]
QUOTE_ROW_FIELDS = [
    ("CodicePreventivo", "I"), ("NRiga", "S"), ("CodiceArticolo", "A20"), ("EstensioneCodice", "A5"),
    ("Descrizione", "A60"), ("Udm", "A3"), ("QuantitaInCifre", "N"), ("PrezzoUnitario", "N"), ("Sconto", "N"),
    ("Importo", "N"), ("CodIva", "A5"),
]
ARTICLES = [("VT%04d" % i, d) for i, d in enumerate(
    ["Vite testa esagonale", "Dado autobloccante", "Rondella piana", "Bullone M8", "Tassello nylon",
     "Staffa zincata", "Cerniera d'acciaio", "Guarnizione"], 1)]


def quotes():
    headers, lines = [], []
    for q in range(1, 61):
        when = datetime.date(2024, 2, 1) + datetime.timedelta(days=rnd.randint(0, 200))
        count = rnd.choice([0, 1, 2, 3, 3, 4, 5])
        total = 0.0
        for r in range(1, count + 1):
            code, text = rnd.choice(ARTICLES)
            qty, price = rnd.randint(1, 200), round(rnd.uniform(0.05, 30), 3)
            discount = rnd.choice([0, 0, 5, 10])
            amount = round(qty * price * (1 - discount / 100), 2)
            total += amount
            lines.append([q, r, code, "", text, "PZ", num(qty), num(price, 3), num(discount) if discount else "",
                          num(amount), "22"])
        headers.append({"Codice": str(q), "DataDocumento": day(when), "NDocumento": "P%03d" % q,
                        "CodiceCliente": "C%05d" % rnd.randint(1, CUSTOMERS), "RagSocDest": "",
                        "CausaleTrasporto": "Vendita", "Porto": rnd.choice(["Franco", "Assegnato"]),
                        "Peso": num(rnd.uniform(1, 80)), "Colli": str(rnd.randint(1, 6)),
                        "Note": rnd.choice(["", "Consegna all'ingresso merci", "Preventivo valido 30 giorni"]),
                        "Fatturato": flag(False), "Stampato": flag(rnd.random() < 0.5),
                        "CodicePagamento": rnd.choice(["RB30", "RD"]), "Divisa": "EUR", "Cambio": "1",
                        "TotaleImponibile": num(total), "DataConsegna": day(when + datetime.timedelta(days=20)),
                        "Operatore": "Ufficio vendite", "Linea": "PREV", "TipoDocumento": "PREV"})
    return headers, lines


def main():
    desc.write(OUT, "SCADCLI", "SCADCLI",
               SCHEDULE_FIELDS + [("CodiceIBAN", "A34"), ("CodicePersonaAlternativo", "A10")], 0,
               schedules(lambda i: "C%05d" % i, 350, 0, True))
    desc.write(OUT, "SCADFOR", "SCADFOR", SCHEDULE_FIELDS, 0, schedules(lambda i: "F%04d" % i, 150, 0, False))
    desc.write(OUT, "STAMPE\\INTSCAC", "INTSCAC", SELECTION_FIELDS, 0, selections("Scadenze clienti"))
    desc.write(OUT, "STAMPE\\INTSCAF", "INTSCAF", SELECTION_FIELDS, 0, selections("Scadenze fornitori"))
    headers, lines = quotes()
    desc.write(OUT, "PREVENT", "PREVENT", QUOTE_FIELDS, 1, headers)
    desc.write(OUT, "PREVENT\\RIGPREV", "RIGPREV", QUOTE_ROW_FIELDS, 2, lines)


main()
