"""Legacy-table descriptions for `brivona-tools make-paradox`, shared by the
demo generators: values in the description's text forms ("," as decimal
separator, dd/mm/yyyy, True/False, empty = null) and one description file per
table, in the folder the table has in the archive.
"""
import os


def num(x, decimals=2):
    """A number in the description's text form ("," as decimal separator)."""
    text = ("%." + str(decimals) + "f") % x
    text = text.rstrip("0").rstrip(".") if "." in text else text
    return text.replace(".", ",")


def day(d):
    return d.strftime("%d/%m/%Y") if d else ""


def flag(b):
    return "True" if b else "False"


def clean(value):
    return str(value).replace("\\", "\\\\").replace("|", "\\|").replace("\n", "\\n")


def write(out_dir, folder, name, fields, keys, rows, indexes=()):
    """<out_dir>/<folder>/<name>.txt; the first `keys` fields form the primary
    key; a row is a sequence of values in field order or a dict by field name."""
    path = os.path.join(out_dir, *folder.split("\\"))
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name + ".txt"), "w", encoding="utf-8") as out:
        out.write("table %s.DB\n" % name)
        for i, (field, kind) in enumerate(fields):
            out.write("field %s %s%s\n" % (field, kind, " key" if i < keys else ""))
        for index in indexes:
            out.write("index %s\n" % index)
        for row in rows:
            values = [row.get(f, "") for f, _ in fields] if isinstance(row, dict) else row
            out.write("row " + "|".join(clean(v) for v in values) + "\n")
