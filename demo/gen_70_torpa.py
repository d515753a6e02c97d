#!/usr/bin/env python3
"""The archive of the dental practice system read by the Torpa page: patients
(standard\\CLIENTI), invoices with their rows (standard\\FATTURE,
standard\\FATTURE\\RIGHEF), executed treatments (standard\\ESEGUITO),
instalments (standard\\RATE), the list of services (standard\\PRESTAZ) and the
treatment plans with their rows (standard\\COMMESS, standard\\COMMESS\\RIGHEC).

The archive lives in the folder torpa\\ of the demo's legacy folder (the
user parameter "Directory di lavoro Torpa"). Some patients were born abroad
(one in a country CODICIPAESI does not list), some have a VAT number or a
tax code too short to read, some have no invoice; some invoice rows refer to
an earlier invoice ("FT N. ... E. amount"), some invoices carry a stamp duty
or an unconditional discount.

Writes make-paradox description files under argv[1]/torpa/standard/...
Python 3 standard library only; the output is the same on every run."""

import datetime
import random
import sys

from paradox_desc import num, day, flag
import paradox_desc as desc

OUT = sys.argv[1] if len(sys.argv) > 1 else "desc"
rnd = random.Random(70)
BASE = "torpa\\standard\\"

PATIENTS = 300
INVOICES = 400
PLANS = 150
EXECUTED = 1200
INSTALMENTS = 500

SURNAMES = ["Rossi", "Bianchi", "Esposito", "Ricci", "Marino", "Greco", "Bruno", "Gallo", "Conti", "D'Amico",
            "Costa", "Fontana", "Caruso", "Mancini", "Rizzo", "Lombardi", "Moretti", "Barbieri", "Ferrara"]
NAMES = ["Mario", "Luca", "Giulia", "Anna", "Marco", "Sara", "Paolo", "Elena", "Francesca", "Giorgio", "Chiara"]
TOWNS = [("Verona", "VR", "37100", "L781"), ("Padova", "PD", "35100", "G224"), ("Vicenza", "VI", "36100", "L840"),
         ("Trento", "TN", "38100", "L378"), ("Brescia", "BS", "25100", "B157")]
# Cadastral codes of foreign countries; Z999 is not in CODICIPAESI.
ABROAD = ["Z112", "Z133", "Z110", "Z999"]
SERVICES = [("VISITA", "Visita di controllo", 50), ("DETR", "Detartrasi", 80), ("OTTUR", "Otturazione", 120),
            ("DEVIT", "Devitalizzazione", 250), ("ESTR", "Estrazione", 100), ("IMPL", "Impianto", 1200),
            ("CORONA", "Corona in ceramica", 700), ("SBIANC", "Sbiancamento", 300), ("RX", "Radiografia", 30),
            ("ORTO", "Apparecchio ortodontico", 2500)]
START = datetime.date(2022, 1, 1)


def some_day(days=900):
    return START + datetime.timedelta(days=rnd.randint(0, days))


def tax_code(i, surname, name):
    kind = i % 25
    if kind == 3:
        return "%011d" % (1000000 + i)          # a VAT number: country IT
    if kind == 7:
        return "X%d" % (i % 10)                   # too short to read the birthplace
    place = rnd.choice(ABROAD) if kind in (11, 19) else rnd.choice(TOWNS)[3]
    letters = (surname.upper().replace("'", "") + "XXX")[:3] + (name.upper() + "XXX")[:3]
    return "%s%02dA%02d%s%s" % (letters, 50 + i % 40, 1 + i % 28, place, chr(65 + i % 26))


# --- Patients ---------------------------------------------------------------------
patients = []
for i in range(1, PATIENTS + 1):
    surname, name = rnd.choice(SURNAMES), rnd.choice(NAMES)
    town, prov, cap, _ = rnd.choice(TOWNS)
    minor = i % 9 == 0   # the payer is a parent
    patients.append({
        "Codice": str(i), "Cognome": surname, "Nome": name, "Indirizzo": "Via Roma %d" % (i % 120 + 1),
        "Cap": cap, "Localita": town, "Provincia": prov, "CodiceFiscale": tax_code(i, surname, name),
        "TelAb": "045 %06d" % (100000 + i), "TelCel": "33%d %07d" % (i % 10, 1000000 + i) if i % 3 else "",
        "TelFax": "", "Note": "Allergia alla penicillina" if i % 17 == 0 else "",
        "PCognome": surname if minor else "", "PNome": rnd.choice(NAMES) if minor else "",
        "PIndirizzo": "Via Roma %d" % (i % 120 + 1) if minor else "", "PCap": cap if minor else "",
        "PLocalita": town if minor else "", "PProvincia": prov if minor else "",
        "Mail": "%s.%s%d@example.it" % (name.lower(), surname.lower().replace("'", ""), i) if i % 4 else "",
    })
desc.write(OUT, BASE + "CLIENTI", "CLIENTI",
           [("Codice", "I"), ("Cognome", "A40"), ("Nome", "A40"), ("Indirizzo", "A60"), ("Cap", "A5"),
            ("Localita", "A40"), ("Provincia", "A2"), ("CodiceFiscale", "A16"), ("TelAb", "A20"),
            ("TelCel", "A20"), ("TelFax", "A20"), ("Note", "A120"), ("PCognome", "A40"), ("PNome", "A40"),
            ("PIndirizzo", "A60"), ("PCap", "A5"), ("PLocalita", "A40"), ("PProvincia", "A2"), ("Mail", "A60")],
           1, patients)

# Patients with invoices: two patients in three.
billed = [p for i, p in enumerate(patients) if i % 3 != 2]

# --- Invoices ---------------------------------------------------------------------
headers, rows = [], []
for n in range(1, INVOICES + 1):
    p = rnd.choice(billed)
    date = START + datetime.timedelta(days=n * 2)
    lines = []
    for r in range(1, rnd.randint(1, 4) + 1):
        code, text, price = rnd.choice(SERVICES)
        qty = rnd.choice([1, 1, 1, 2])
        lines.append((r, "" if r % 3 == 0 else num(qty), text, num(price), num(price * qty)))
    if n % 20 == 0 and n > 20:   # an earlier invoice settled on this one
        earlier = n - 20
        amount = rnd.randint(100, 3000) + 0.5
        lines.append((len(lines) + 1, "", "FT N. %d DEL %s E. %s" % (
            earlier, day(START + datetime.timedelta(days=earlier * 2)),
            "{:,.2f}".format(amount).replace(",", "X").replace(".", ",").replace("X", ".")), "", ""))
    if n % 50 == 0:  # a reference whose amount cannot be read: the invoice is not imported
        lines.append((len(lines) + 1, "", "FT N. %d DEL %s E. saldo" % (n - 1, day(date)), "", ""))
    taxable = sum(float(l[4].replace(",", ".")) for l in lines if l[4])
    discount = 20 if n % 15 == 0 else 0
    stamp = 2 if taxable > 77.47 and n % 4 == 0 else 0
    total = taxable - discount
    code = 1000 + n
    for r, qty, text, price, amount in lines:
        rows.append([str(code), str(r), qty, text, price, amount])
    headers.append({
        "DataDocumento": day(date), "NumeroDocumento": str(n), "CodiceInterno": str(code),
        "CodiceCliente": p["Codice"], "TotaleImponibile": num(total), "PercIva": "0", "TotaleImposta": "0",
        "Bollo": num(stamp) if stamp else "", "TotaleDocumento": num(total + stamp),
        "Note": "Pagamento in due rate" if n % 11 == 0 else "", "PercRitAcc": "", "TotaleRitAcc": "",
        "TotaleDaPagare": num(total + stamp), "Registrata": flag(n % 5 != 0), "Stampata": "True",
        "ScontoIncondiz": num(discount) if discount else "", "PCognome": p["PCognome"], "PNome": p["PNome"],
        "PIndirizzo": p["PIndirizzo"], "PCap": p["PCap"], "PLocalita": p["PLocalita"],
        "PProvincia": p["PProvincia"],
    })
desc.write(OUT, BASE + "FATTURE", "FATTURE",
           [("DataDocumento", "D"), ("NumeroDocumento", "I"), ("CodiceInterno", "I"), ("CodiceCliente", "I"),
            ("TotaleImponibile", "$"), ("PercIva", "N"), ("TotaleImposta", "$"), ("Bollo", "$"),
            ("TotaleDocumento", "$"), ("Note", "A120"), ("PercRitAcc", "N"), ("TotaleRitAcc", "$"),
            ("TotaleDaPagare", "$"), ("Registrata", "L"), ("Stampata", "L"), ("ScontoIncondiz", "$"),
            ("PCognome", "A40"), ("PNome", "A40"), ("PIndirizzo", "A60"), ("PCap", "A5"), ("PLocalita", "A40"),
            ("PProvincia", "A2")],
           3, headers)
desc.write(OUT, BASE + "FATTURE\\RIGHEF", "RIGHEF",
           [("CodiceInterno", "I"), ("NRiga", "S"), ("Quantita", "N"), ("Descrizione", "A60"),
            ("PrezzoUnitario", "$"), ("PrezzoTotale", "$")], 2, rows)

# --- Services -----------------------------------------------------------------------
desc.write(OUT, BASE + "PRESTAZ", "PRESTAZ",
           [("Codice", "A10"), ("DataUltimoAggiornamento", "D"), ("CodiceOperatorePrincipale", "A10"),
            ("GruppoPrestazione", "A10"), ("NomePrestazione", "A60"), ("NumeroSedute", "S"),
            ("NumeroOperazioni", "S"), ("PrezzoBase", "$"), ("Prezzo1", "$"), ("Prezzo2", "$"), ("Prezzo3", "$"),
            ("TempoTotPrestazPers", "S"), ("TempoTotPrestaz", "S"), ("OdoOrto", "A1"), ("Simbolo", "A10"),
            ("Ord", "S")],
           1, [[code, day(some_day()), "DR%d" % (k % 3 + 1), "G%d" % (k % 4), text, str(1 + k % 3), "1",
                num(price), num(price), num(price * 0.9), num(price * 0.8), str(30 + 10 * k), str(30 + 10 * k),
                "O" if code == "ORTO" else "", "", str(k + 1)]
               for k, (code, text, price) in enumerate(SERVICES)])

# --- Executed treatments ---------------------------------------------------------------
executed = []
for k in range(1, EXECUTED + 1):
    p = rnd.choice(patients)
    code, text, price = rnd.choice(SERVICES)
    when = some_day()
    start = datetime.time(8 + k % 10, 30 if k % 2 else 0)
    executed.append([str(k), p["Codice"], day(when), code, str(rnd.randint(11, 48)), num(price), "1", text,
                     "C%d" % (k % 40), str(1 + k % 3), day(when), start.strftime("%H:%M:%S"),
                     "", start.strftime("%H:%M:%S"), start.replace(minute=45).strftime("%H:%M:%S"),
                     str(1 + k % 3), "45", "30" if k % 2 else "", "DR%d" % (k % 3 + 1),
                     "Paziente ansioso" if k % 23 == 0 else "", flag(k % 23 == 0), "EUR"])
desc.write(OUT, BASE + "ESEGUITO", "ESEGUITO",
           [("Progressivo", "I"), ("CodicePaziente", "A10"), ("DataPrestazione", "D"), ("CodicePrestazione", "A10"),
            ("Dente", "A5"), ("PrezzoPrestazione", "$"), ("Quantita", "N"), ("NomePrestazione", "A60"),
            ("CicloDiCura", "A10"), ("LivelloTariffa", "A5"), ("DataAppuntamento", "D"), ("OraAppuntamento", "T"),
            ("CodicePreventivo", "A10"), ("OraInizio", "T"), ("OraFine", "T"), ("NPoltrona", "A5"),
            ("MinutiDottore", "S"), ("MinutiAssistente", "S"), ("CodiceOperatore", "A10"),
            ("NotePrestazione", "A120"), ("EsisteNota", "L"), ("Valuta", "A5")],
           1, executed)

# --- Instalments -------------------------------------------------------------------------
instalments = []
for k in range(1, INSTALMENTS + 1):
    p = rnd.choice(billed)
    instalments.append([str(k), p["Codice"], day(some_day()), str(1 + k % 6), "PP%d" % (k % 30), flag(k % 3 == 0),
                        str(1 + k % INVOICES), "Rata piano di cura", "C%d" % (k % 40),
                        "CHIUSO" if k % 3 == 0 else "APERTO", str(1000 + 1 + k % INVOICES), "MENSILE", ""])
desc.write(OUT, BASE + "RATE", "RATE",
           [("Progressivo", "I"), ("CodiceCliente", "A10"), ("DataRata", "D"), ("NumeroRata", "S"),
            ("PianoPagamento", "A10"), ("Pagato", "L"), ("NumeroParcella", "A10"), ("MotivoRata", "A60"),
            ("CicloDiCura", "A10"), ("StatoCicloDiCura", "A10"), ("CodiceInternoParcella", "A10"),
            ("TipoPiano", "A10"), ("Note", "A120")],
           1, instalments)

# --- Treatment plans ------------------------------------------------------------------------
plans, plan_rows = [], []
for n in range(1, PLANS + 1):
    p = rnd.choice(patients)
    code = 5000 + n
    total = 0
    for r in range(1, rnd.randint(1, 5) + 1):
        scode, text, price = rnd.choice(SERVICES)
        total += price
        plan_rows.append([str(code), str(r), "1", str(rnd.randint(11, 48)), scode, "DR%d" % (r % 3 + 1), text,
                          num(price), "1", num(price), num(price), "G%d" % (r % 4), flag(r == 1 and n % 10 == 0)])
    plans.append([day(START + datetime.timedelta(days=n * 5)), str(n), str(code), p["Codice"], num(total),
                  num(total), "ACCETTATO" if n % 3 else "PROPOSTO", "", str(1 + n % 12), str(6)])
desc.write(OUT, BASE + "COMMESS", "COMMESS",
           [("DataDocumento", "D"), ("NumeroDocumento", "I"), ("CodiceInterno", "I"), ("CodiceCliente", "A10"),
            ("TotalePrezzoBase", "$"), ("TotaleDocumento", "$"), ("StatoDocumento", "A10"), ("Note", "A120"),
            ("DurataPiano", "A10"), ("PeriodControlli", "A10")],
           3, plans)
desc.write(OUT, BASE + "COMMESS\\RIGHEC", "RIGHEC",
           [("CodiceInterno", "I"), ("NRiga", "S"), ("Quantita", "N"), ("Dente", "A5"), ("CodicePrestazione", "A10"),
            ("CodiceOperatore", "A10"), ("Descrizione", "A60"), ("PrezzoBase", "$"), ("LivelloTariffa", "A5"),
            ("PrezzoUnitario", "$"), ("PrezzoTotale", "$"), ("CodiceGruppo", "A10"), ("Urgente", "L")],
           2, plan_rows)
