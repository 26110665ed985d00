#!/usr/bin/env python3
"""Writes db/demo-data.sql, the demo content of the enterprise database.

    scripts/gen-demo-data.py [OUTPUT]     (default: db/demo-data.sql)

Beside OUTPUT it also writes demo-places.txt, the post offices the offline
stand-in for the geocoding service answers with.

Only needed to change the demo data; the generated file is committed and is
what the demo loads. The output is the same on every run (fixed seed).

What it makes: five centres with their customers in real Czech towns, open
dispatch orders (stavobj 5), lines being delivered (stavobj 6) with delivery
notes in every state, a few lines in other states, the postal-code cache with
most towns already located (some left for geocoding, one marked "chyba"), and
a few stored PDFs of orders and delivery notes.
"""

import random
import sys
from datetime import date, timedelta
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Post offices: postal code, name, approximate position, cache state
# ("y" located, "n" not yet in the cache, "chyba" known not to be locatable).
PLACES = {
    "67401": ("Třebíč", "49.2149,15.8817", "y"),
    "67522": ("Stařeč", "49.1976,15.8289", "y"),
    "67521": ("Okříšky", "49.2455,15.7696", "y"),
    "67555": ("Hrotovice", "49.1078,16.0604", "y"),
    "67551": ("Jaroměřice nad Rokytnou", "49.0940,15.8933", "y"),
    "67602": ("Moravské Budějovice", "49.0521,15.8087", "y"),
    "67571": ("Náměšť nad Oslavou", "49.2074,16.1585", "y"),
    "67531": ("Jemnice", "49.0190,15.5699", "n"),
    "59401": ("Velké Meziříčí", "49.3553,16.0123", "y"),
    "59501": ("Velká Bíteš", "49.2886,16.2259", "y"),
    "66491": ("Ivančice", "49.1015,16.3774", "n"),
    "67201": ("Moravský Krumlov", "49.0490,16.3117", "y"),
    "66902": ("Znojmo", "48.8555,16.0488", "y"),
    "60200": ("Brno 2", "49.1951,16.6068", "y"),
    "56201": ("Ústí nad Orlicí", "49.9739,16.3936", "y"),
    "56943": ("Jevíčko", "49.6322,16.7113", "y"),
    "57001": ("Litomyšl", "49.8682,16.3131", "y"),
    "56802": ("Svitavy", "49.7559,16.4683", "y"),
    "56401": ("Žamberk", "50.0860,16.4674", "y"),
    "56501": ("Choceň", "50.0016,16.2230", "y"),
    "56601": ("Vysoké Mýto", "49.9532,16.1617", "y"),
    "56002": ("Česká Třebová", "49.9019,16.4473", "y"),
    "56301": ("Lanškroun", "49.9122,16.6119", "n"),
    "57101": ("Moravská Třebová", "49.7580,16.6642", "y"),
    "51601": ("Rychnov nad Kněžnou", "50.1628,16.2749", "y"),
    "51741": ("Kostelec nad Orlicí", "50.1227,16.2132", "y"),
    "53002": ("Pardubice", "50.0343,15.7812", "y"),
    "53701": ("Chrudim", "49.9511,15.7956", "y"),
    "53821": ("Slatiňany", "49.9212,15.8138", "y"),
    "53803": ("Heřmanův Městec", "49.9470,15.6649", "y"),
    "53825": ("Nasavrky", "49.8444,15.8046", "n"),
    "53901": ("Hlinsko", "49.7622,15.9075", "y"),
    "53341": ("Lázně Bohdaneč", "50.0757,15.6798", "y"),
    "53501": ("Přelouč", "50.0398,15.5604", "y"),
    "50002": ("Hradec Králové", "50.2092,15.8328", "y"),
    "55101": ("Jaroměř", "50.3562,15.9214", "y"),
    "54701": ("Náchod", "50.4167,16.1629", "y"),
    "50351": ("Chlumec nad Cidlinou", "50.1544,15.4603", "y"),
    "50601": ("Jičín", "50.4372,15.3517", "n"),
    "28002": ("Kolín", "50.0281,15.2005", "y"),
    "28401": ("Kutná Hora", "49.9484,15.2682", "y"),
    "28601": ("Čáslav", "49.9110,15.3898", "y"),
    "76833": ("Morkovice-Slížany", "49.2497,17.2079", "y"),
    "77900": ("Olomouc", "49.5938,17.2509", "y"),
    "79601": ("Prostějov", "49.4719,17.1118", "y"),
    "75002": ("Přerov", "49.4551,17.4509", "y"),
    "78501": ("Šternberk", "49.7305,17.2989", "y"),
    "78901": ("Zábřeh", "49.8826,16.8722", "y"),
    "78701": ("Šumperk", "49.9653,16.9707", "y"),
    "78391": ("Uničov", "49.7709,17.1214", "n"),
    "68201": ("Vyškov", "49.2775,16.9990", "y"),
    "58001": ("Havlíčkův Brod", "49.6079,15.5807", "y"),
    "58601": ("Jihlava", "49.3961,15.5912", "y"),
    "59101": ("Žďár nad Sázavou", "49.5626,15.9392", "y"),
    "58291": ("Světlá nad Sázavou", "49.6681,15.4040", "y"),
    "58222": ("Přibyslav", "49.5768,15.7386", "y"),
    "58263": ("Ždírec nad Doubravou", "49.6956,15.8134", "y"),
    "58813": ("Polná", "49.4870,15.7188", "y"),
    "58856": ("Telč", "49.1842,15.4528", "y"),
    "58901": ("Třešť", "49.2910,15.4821", "n"),
    "59231": ("Nové Město na Moravě", "49.5615,16.0742", "y"),
    "58301": ("Chotěboř", "49.7207,15.6702", "y"),
    "58401": ("Ledeč nad Sázavou", "49.6952,15.2777", "y"),
    "39301": ("Pelhřimov", "49.4313,15.2233", "y"),
    "39470": ("Kamenice nad Lipou", "49.3030,15.0751", "n"),
    # A mistyped code the geocoding service could not place.
    "59999": ("Nová Ves", "", "chyba"),
    # A customer whose postal code was never filled in.
    "": ("Kněžice", "", "n"),
}

# Centres with their dealers and customers (firm, store, postal code).
CENTRES = {
    "12": (["D01", "D02", "D03"], [
        ("ZD Třebíč - Borovina", "sklad Borovina", "67401"),
        ("Osiva Třebíč s.r.o.", "sklad Hrotovická", "67401"),
        ("Zemědělské družstvo Stařeč", "středisko Stařeč", "67522"),
        ("Agro Okříšky s.r.o.", "sklad Okříšky", "67521"),
        ("ZD Hrotovice", "posklizňová linka", "67555"),
        ("Agropodnik Jaroměřice, a.s.", "sklad Ohrazenice", "67551"),
        ("ZOD Moravské Budějovice", "sklad Vesce", "67602"),
        ("Náměšťská zemědělská a.s.", "hlavní sklad", "67571"),
        ("Jemnická zemědělská, a.s.", "sklad Jemnice", "67531"),
        ("Agrospol Velké Meziříčí", "sklad Lhotky", "59401"),
        ("ZD Velká Bíteš", "hlavní sklad", "59501"),
        ("Agro Ivančice s.r.o.", "sklad Němčice", "66491"),
        ("ZD Moravský Krumlov", "hlavní sklad", "67201"),
        ("Znojemská zemědělská a.s.", "sklad Přímětice", "66902"),
        ("Osiva Brno s.r.o.", "prodejna Cejl", "60200"),
        ("Josef Dvořák, soukromý zemědělec", "dvůr", ""),
    ]),
    "15": (["D04", "D05", "D06"], [
        ("ZD Ústí nad Orlicí", "sklad Hylváty", "56201"),
        ("AGRO Jevíčko a.s.", "hlavní sklad", "56943"),
        ("Agrodružstvo Litomyšl", "sklad Nedošín", "57001"),
        ("ZD Svitavy", "sklad Lačnov", "56802"),
        ("Žamberská zemědělská a.s.", "hlavní sklad", "56401"),
        ("ZD Choceň", "sklad Dvořisko", "56501"),
        ("Agro Vysoké Mýto s.r.o.", "sklad Vanice", "56601"),
        ("ZOD Česká Třebová", "hlavní sklad", "56002"),
        ("Lanškrounská zemědělská, a.s.", "sklad Ostrov", "56301"),
        ("ZD Moravská Třebová", "hlavní sklad", "57101"),
        ("Agro Rychnov nad Kněžnou", "sklad Lipovka", "51601"),
        ("ZD Kostelec nad Orlicí", "hlavní sklad", "51741"),
    ]),
    "21": (["D07", "D08"], [
        ("Agrochov Pardubice", "sklad Svítkov", "53002"),
        ("Osiva Pardubice s.r.o.", "prodejna Palackého", "53002"),
        ("ZD Chrudim", "sklad Vestec", "53701"),
        ("Slatiňanská zemědělská a.s.", "hlavní sklad", "53821"),
        ("ZD Heřmanův Městec", "sklad Konopáč", "53803"),
        ("Agro Nasavrky", "hlavní sklad", "53825"),
        ("ZD Hlinsko", "sklad Blatno", "53901"),
        ("Bohdanečská zemědělská", "hlavní sklad", "53341"),
        ("ZD Přelouč", "sklad Lohenice", "53501"),
        ("Agro Hradec Králové", "sklad Plotiště", "50002"),
        ("ZD Jaroměř", "hlavní sklad", "55101"),
        ("Náchodská zemědělská", "sklad Běloves", "54701"),
        ("ZD Chlumec nad Cidlinou", "hlavní sklad", "50351"),
        ("Agro Jičín a.s.", "sklad Robousy", "50601"),
        ("Kolínská osiva s.r.o.", "hlavní sklad", "28002"),
        ("ZD Kutná Hora", "sklad Sedlec", "28401"),
        ("Agro Čáslav a.s.", "hlavní sklad", "28601"),
    ]),
    "30": (["D09", "D10"], [
        ("ZD Mořkovice", "hlavní sklad", "76833"),
        ("Agro Olomouc a.s.", "sklad Holice", "77900"),
        ("ZD Prostějov", "sklad Vrahovice", "79601"),
        ("Přerovská zemědělská a.s.", "hlavní sklad", "75002"),
        ("ZD Šternberk", "hlavní sklad", "78501"),
        ("Agro Zábřeh", "sklad Skalička", "78901"),
        ("ZD Šumperk", "hlavní sklad", "78701"),
        ("Uničovská zemědělská a.s.", "sklad Renoty", "78391"),
        ("ZD Vyškov", "hlavní sklad", "68201"),
    ]),
    "34": (["D11", "D12"], [
        ("ZD Havlíčkův Brod", "sklad Perknov", "58001"),
        ("Agro Jihlava s.r.o.", "sklad Pávov", "58601"),
        ("ZD Žďár nad Sázavou", "hlavní sklad", "59101"),
        ("ZD Světlá nad Sázavou", "hlavní sklad", "58291"),
        ("ZD Přibyslav", "sklad Hesov", "58222"),
        ("Agro Ždírec", "hlavní sklad", "58263"),
        ("ZOD Polná", "hlavní sklad", "58813"),
        ("Agro Telč a.s.", "sklad Studnice", "58856"),
        ("ZD Třešť", "hlavní sklad", "58901"),
        ("ZD Nové Město na Moravě", "hlavní sklad", "59231"),
        ("Agro Chotěboř", "sklad Počátky", "58301"),
        ("ZD Ledeč nad Sázavou", "hlavní sklad", "58401"),
        ("Agro Pelhřimov", "sklad Pražská", "39301"),
        ("ZD Kamenice nad Lipou", "hlavní sklad", "39470"),
        ("Zemědělské družstvo Nová Ves", "hlavní sklad", "59999"),
    ]),
}

# Items: crop code and name, variety code and name, generation, unit, seed name.
ITEMS = [
    (1, "Pšenice ozimá", 101, "Bohemia", "C1", "T"),
    (1, "Pšenice ozimá", 101, "Bohemia", "E", "T"),
    (1, "Pšenice ozimá", 102, "Julie", "C1", "T"),
    (1, "Pšenice ozimá", 103, "RGT Reform", "C1", "T"),
    (1, "Pšenice ozimá", 104, "Genius", "C2", "T"),
    (1, "Pšenice ozimá", 105, "Evina", "SE", "T"),
    (2, "Ječmen jarní", 201, "Bojos", "C1", "T"),
    (2, "Ječmen jarní", 201, "Bojos", "C2", "T"),
    (2, "Ječmen jarní", 202, "Laudis 550", "C1", "T"),
    (2, "Ječmen jarní", 203, "Francin", "E", "T"),
    (3, "Ječmen ozimý", 301, "KWS Meridian", "C1", "T"),
    (4, "Řepka ozimá", 401, "Sherpa", "F1", "VJ"),
    (4, "Řepka ozimá", 402, "DK Exstorm", "F1", "VJ"),
    (5, "Kukuřice", 501, "Ricardinio", "F1", "VJ"),
    (5, "Kukuřice", 502, "LG 31.272", "F1", "VJ"),
    (6, "Žito ozimé", 601, "KWS Serafino", "F1", "VJ"),
    (6, "Žito ozimé", 602, "Dukato", "C1", "T"),
    (7, "Oves setý", 701, "Vok", "C1", "T"),
    (7, "Oves setý", 702, "Raven", "C2", "T"),
    (8, "Hrách setý", 801, "Salamanca", "C1", "T"),
    (9, "Mák setý", 901, "Opál", "C1", "KG"),
    (9, "Mák setý", 902, "Gerlach", "E", "KG"),
    (10, "Tritikale", 1001, "Kitaro", "C1", "T"),
    (11, "Jetel luční", 1101, "Spurt", "C1", "KG"),
    (12, "Hořčice bílá", 1201, "Veronika", "C1", "KG"),
    (20, "Mořidla", 2001, "Vitavax 2000", "", "L"),
    (20, "Mořidla", 2002, "Celest Extra 050 FS", "", "L"),
    (21, "Obaly", 2101, "Big-bag vak 1 t", "", "KS"),
]


def seed_name(item):
    druh, naz_dru, _, naz_odru, gener, _ = item
    if druh == 20:
        return "Mořidlo " + naz_odru
    if druh == 21:
        return naz_odru
    return f"{naz_dru} {naz_odru} {gener}"


def quantity(rng, unit):
    if unit == "T":
        q = rng.choice([0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10, 12, 15, 20, 24.5])
        if rng.random() < 0.2:
            q += rng.randint(1, 999) / 1000
        return q
    if unit == "VJ":
        return rng.randint(2, 80)
    if unit == "KG":
        return rng.choice([5, 10, 20, 25, 50, 100, 150, 250, 400])
    if unit == "L":
        return rng.choice([5, 10, 20, 40])
    return rng.randint(1, 12)


def sql_text(value):
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        return f"{value:.3f}" if isinstance(value, float) else str(value)
    return "'" + str(value).replace("\\", "\\\\").replace("'", "''") + "'"


def insert(out, table, columns, rows, per_statement=60):
    for start in range(0, len(rows), per_statement):
        chunk = rows[start:start + per_statement]
        out.append(f"INSERT INTO {table} ({', '.join(columns)}) VALUES")
        for i, row in enumerate(chunk):
            end = ";" if i == len(chunk) - 1 else ","
            out.append("(" + ", ".join(sql_text(v) for v in row) + ")" + end)
        out.append("")


# --- minimal PDF -----------------------------------------------------------

# Czech letters of Windows-1250 by their glyph names, so that the standard
# Helvetica of every PDF viewer can show them without an embedded font.
CP1250_GLYPHS = {
    0x8A: "Scaron", 0x8D: "Tcaron", 0x8E: "Zcaron", 0x9A: "scaron", 0x9D: "tcaron",
    0x9E: "zcaron", 0xC1: "Aacute", 0xC8: "Ccaron", 0xC9: "Eacute", 0xCC: "Ecaron",
    0xCD: "Iacute", 0xCF: "Dcaron", 0xD2: "Ncaron", 0xD3: "Oacute", 0xD8: "Rcaron",
    0xD9: "Uring", 0xDA: "Uacute", 0xDD: "Yacute", 0xE1: "aacute", 0xE8: "ccaron",
    0xE9: "eacute", 0xEC: "ecaron", 0xED: "iacute", 0xEF: "dcaron", 0xF2: "ncaron",
    0xF3: "oacute", 0xF8: "rcaron", 0xF9: "uring", 0xFA: "uacute", 0xFD: "yacute",
}


def pdf_string(text):
    raw = text.encode("cp1250")
    return b"(" + raw.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def make_pdf(title, lines):
    content = [b"BT /F1 20 Tf 56 770 Td " + pdf_string(title) + b" Tj ET"]
    y = 735
    for line in lines:
        content.append(b"BT /F1 11 Tf 56 %d Td " % y + pdf_string(line) + b" Tj ET")
        y -= 16
    stream = b"\n".join(content) + b"\n"
    differences = b" ".join(b"%d /%s" % (code, name.encode()) for code, name in sorted(CP1250_GLYPHS.items()))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        b"/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [" + differences + b"] >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream",
    ]
    pdf = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n" % (len(objects) + 1)
    pdf += b"0000000000 65535 f \n"
    for offset in offsets:
        pdf += b"%010d 00000 n \n" % offset
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(pdf)


# --- the data ----------------------------------------------------------------

def psc_as_written(rng, psc):
    """Postal codes are typed by hand: sometimes with the blank, sometimes without."""
    if len(psc) == 5 and rng.random() < 0.4:
        return psc[:3] + " " + psc[3:]
    return psc


def generate():
    rng = random.Random(20240315)

    # Stock of each item per centre: mostly some, often none.
    stock = {}
    for centre in CENTRES:
        for n, item in enumerate(ITEMS):
            r = rng.random()
            if r < 0.2:
                stock[centre, n] = 0.0
            else:
                unit = item[5]
                stock[centre, n] = float({"T": rng.randint(5, 180), "VJ": rng.randint(20, 900),
                                          "KG": rng.randint(30, 2500), "L": rng.randint(40, 600),
                                          "KS": rng.randint(10, 200)}[unit])
                if unit == "T":
                    stock[centre, n] += rng.randint(0, 999) / 1000

    # Orders: one customer, a dealer, a disposition number and 1 to 4 lines.
    groups = []

    def new_group(centre, stavobj, first, last, customer=None):
        dealers, customers = CENTRES[centre]
        # The customers with a missing or a wrong postal code have just the one
        # open order every customer gets.
        customer = customer or rng.choice([c for c in customers if PLACES[c[2]][2] in ("y", "n") and c[2]])
        dealer = dealers[(customers.index(customer)) % len(dealers)]
        day = first + timedelta(days=rng.randint(0, (last - first).days))
        written = psc_as_written(rng, customer[2])
        items = rng.sample(range(len(ITEMS)), rng.choice([1, 1, 2, 2, 3, 4]))
        lines = [(n, quantity(rng, ITEMS[n][5])) for n in items]
        group = dict(date=day, centre=centre, stavobj=stavobj, dealer=dealer, customer=customer,
                     psc=written, lines=lines, numbered=True)
        groups.append(group)
        return group

    # Delivered first (February, March), then the open orders (March, April).
    delivered = []
    for centre, count in (("12", 14), ("15", 12), ("21", 12), ("30", 8), ("34", 10)):
        for _ in range(count):
            delivered.append(new_group(centre, 6, date(2024, 2, 12), date(2024, 3, 20)))
    for centre in CENTRES:
        for _ in range(3):
            new_group(centre, 9, date(2024, 2, 1), date(2024, 2, 28))
    orders = []
    for centre, count in (("12", 36), ("15", 30), ("21", 32), ("30", 20), ("34", 28)):
        customers = CENTRES[centre][1]
        for i in range(count):
            # every customer has at least one open order
            customer = customers[i] if i < len(customers) else None
            orders.append(new_group(centre, 5, date(2024, 3, 4), date(2024, 4, 19), customer))
    for centre in ("12", "21"):
        for _ in range(2):
            new_group(centre, 1, date(2024, 4, 15), date(2024, 4, 19))
    # A few order lines not yet given a disposition number.
    for group in rng.sample(orders, 4):
        group["numbered"] = False

    # Items a centre has never had in stock: their stock level is unknown.
    used = sorted({(g["centre"], n) for g in orders for n, _ in g["lines"]})
    for key in rng.sample(used, 4):
        stock[key] = None

    # Numbers and line ids in the order the documents were entered, with the
    # gaps of deleted ones.
    groups.sort(key=lambda g: g["date"])
    obj_rows = []
    identrad = 158300
    dispozice = 23870
    dokladd = 240100
    for g in groups:
        dokladd += rng.randint(1, 3)
        g["dokladd"] = str(dokladd)
        if g["numbered"]:
            dispozice += rng.randint(1, 4)
        g["dispozice"] = dispozice if g["numbered"] else 0
        g["ids"] = []
        for n, qty in g["lines"]:
            identrad += rng.choice([1, 1, 1, 2, 3])
            druh, naz_dru, odruda, naz_odru, gener, unit = ITEMS[n]
            customer = g["customer"]
            obj_rows.append((identrad, g["centre"], g["stavobj"], g["dispozice"], g["dokladd"],
                             g["date"].isoformat(), g["dealer"], druh, naz_dru, odruda, naz_odru, gener,
                             seed_name(ITEMS[n]), float(qty), unit, stock[g["centre"], n],
                             customer[0], customer[1], g["psc"], PLACES[customer[2]][0]))
            g["ids"].append((identrad, float(qty)))

    # Delivery notes: one per disposition in delivery, in every state; a few
    # dispositions have no note yet.
    plates = {"12": "1J", "15": "5E", "21": "3E", "30": "7M", "34": "2J"}
    states = [1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6]
    dl_rows, dlrad_rows = [], []
    cislodokla = 310040
    notes = []
    for g in sorted(delivered, key=lambda g: g["date"]):
        if rng.random() < 0.1:
            continue
        cislodokla += 1
        number = str(cislodokla)
        stav = rng.choice(states)
        spz = f"{plates[g['centre']]}{rng.randint(1, 9)} {rng.randint(1000, 9999)}"
        dl_rows.append((number, g["dispozice"], (g["date"] + timedelta(days=rng.randint(1, 6))).isoformat(),
                        stav, g["centre"], spz))
        notes.append((number, stav, g))
        for ident, qty in g["ids"]:
            r = rng.random()
            if r < 0.1:
                # delivered in two loads
                first = round(qty * 0.6, 3)
                dlrad_rows.append((number, ident, "", first))
                dlrad_rows.append((number, ident, "", round(qty - first, 3)))
            elif r < 0.2:
                dlrad_rows.append((number, ident, "", round(qty * 0.8, 3)))
            else:
                dlrad_rows.append((number, ident, "", qty))
        if rng.random() < 0.3:
            dlrad_rows.append((number, 0, "paleta EUR", float(rng.randint(1, 6))))
    # dlrad texts: the seed name of the delivered line
    names = {row[0]: row[12] for row in obj_rows}
    dlrad_rows = [(n, i, t or names[i], q) for n, i, t, q in dlrad_rows]

    # Postal-code cache as the program fills it: order codes without the blank,
    # delivery-note codes as written; towns marked "n" are left for geocoding.
    cache = []
    for psc, (_, gps, state) in PLACES.items():
        if state == "y":
            cache.append((psc, gps))
        elif state == "chyba":
            cache.append((psc, "chyba"))
    blanks = sorted({g["psc"] for g in delivered if " " in g["psc"]})
    for psc in blanks[::2]:
        _, gps, state = PLACES[psc.replace(" ", "")]
        if state == "y":
            cache.append((psc, gps))

    # Stored PDFs: a few orders and two printed delivery notes.
    doklady = []
    with_pdf = [next(g for g in orders if g["dispozice"] and g["centre"] == centre)
                for centre in ("12", "15", "21", "34")]
    for g in with_pdf:
        label = f"{g['dispozice']}/{g['dealer']}"
        body = [f"Středisko {g['centre']}, dealer {g['dealer']}, vystaveno {g['date']:%d.%m.%Y}",
                f"Odběratel: {g['customer'][0]}, {g['customer'][1]}",
                f"{g['psc']} {PLACES[g['customer'][2]][0]}", ""]
        for n, qty in g["lines"]:
            body.append(f"{seed_name(ITEMS[n])}   {qty:.3f} {ITEMS[n][5]}".replace(".", ","))
        doklady.append((label, 2, "příkaz k expedici", f"{g['date']} 08:15:00",
                        make_pdf(f"Příkaz {g['dispozice']}", body)))
    printed = [n for n in notes if n[1] == 3][:1] + [n for n in notes if n[1] == 4][:1]
    entered = [n for n in notes if n[1] == 1][:1]
    for number, stav, g in printed + entered:
        label = f"{number}/{g['dealer']}"
        body = [f"K dispozici {g['dispozice']}, středisko {g['centre']}",
                f"Odběratel: {g['customer'][0]}, {g['customer'][1]}",
                f"{g['psc']} {PLACES[g['customer'][2]][0]}", ""]
        for ident, qty in g["ids"]:
            body.append(f"{names[ident]}   {qty:.3f}".replace(".", ","))
        doklady.append((label, 4, f"dodací list stav {3 if stav != 1 else 1}", f"{g['date']} 14:40:00",
                        make_pdf(f"Dodací list {number}", body)))

    return obj_rows, dl_rows, dlrad_rows, cache, doklady


def write_places(target):
    """The table of the offline stand-in for the geocoding service: every demo
    post office with its position, the mistyped code answered as not found."""
    lines = ["# Demo post offices for trasovka-service-stub --places (psc<TAB>lat,lng<TAB>name).",
             "# Generated by scripts/gen-demo-data.py; change the generator, not this file."]
    for psc, (name, gps, state) in PLACES.items():
        if not psc:
            continue
        lines.append(f"{psc}\t{gps if gps else 'ZERO_RESULTS'}\t{name}")
    target.write_text("\n".join(lines) + "\n", encoding="utf-8")


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "db" / "demo-data.sql"
    write_places(target.parent / "demo-places.txt")
    obj_rows, dl_rows, dlrad_rows, cache, doklady = generate()
    out = [
        "-- Demo content of the enterprise database zemdat (load after db/schema.sql).",
        "-- Generated by scripts/gen-demo-data.py; change the generator, not this file.",
        "-- UTF-8 text: load it through a UTF-8 client connection (mariadb",
        "-- --default-character-set=utf8mb4), the server stores it as cp1250.",
        "",
        "START TRANSACTION;",
        "",
    ]
    insert(out, "obj", ["identrad", "ode_ico", "stavobj", "dispozice", "dokladd", "datum", "dealer",
                        "druh", "naz_dru", "odruda", "naz_odru", "gener", "nazevosiva", "mnozstvi", "mj",
                        "stavskladu", "odb_podnik", "odb_sklad", "odb_psc", "odb_posta"], obj_rows)
    insert(out, "dl", ["cislodokla", "dispozice", "datum", "stav", "ode_ico", "spz"], dl_rows)
    insert(out, "dlrad", ["cislodokla", "ident", "text", "hmotnostvn"], dlrad_rows)
    insert(out, "psc_gps", ["psc", "gps"], cache)
    for label, typ, popis, vlozeno, pdf in doklady:
        out.append("INSERT INTO doklady (cislodokladu, typ, popis, vlozeno, obsah) VALUES")
        out.append(f"({sql_text(label)}, {typ}, {sql_text(popis)}, {sql_text(vlozeno)}, X'{pdf.hex().upper()}');")
        out.append("")
    out.append("COMMIT;")
    target.write_text("\n".join(out) + "\n", encoding="utf-8")
    print(f"{target}: {len(obj_rows)} document lines, {len(dl_rows)} delivery notes, "
          f"{len(dlrad_rows)} note lines, {len(cache)} cached postal codes, {len(doklady)} PDFs")


if __name__ == "__main__":
    main()
