#!/usr/bin/env python3
"""Writes data/demo-family.ged: a fictional family of about 300 people over 16 generations,
from about 1600 to today, with what real trees hold: approximate and missing dates, living
people, a marriage of first cousins, a placeholder "*UNKNOWN" person, surname particles,
suffixes, accented and long names, and references. Person 1 (the first INDI) is the root:
the youngest generation's first child, whose ancestor chart is the richest.
Run from the repository root: python3 tools/gen_demo_family.py"""
import random

rng = random.Random(1848)

SURNAMES = [  # (surname, place) by line of the family
    ("van der Berg", "Leiden, Zuid-Holland, Netherlands"),
    ("de Vries", "Haarlem, Noord-Holland, Netherlands"),
    ("Müller", "Köln, Nordrhein-Westfalen, Germany"),
    ("Dubois", "Lyon, Rhône, France"),
    ("de la Croix", "Rouen, Normandie, France"),
    ("Smith", "York, Yorkshire, England"),
    ("Schäfer", "Münster, Westfalen, Germany"),
    ("Wałęsa", "Gdańsk, Pomorskie, Poland"),
    ("Kowalski", "Kraków, Małopolskie, Poland"),
    ("Johansson", "Göteborg, Västra Götaland, Sweden"),
    ("O'Brien", "Cork, County Cork, Ireland"),
    ("von Stein", "Nassau, Rheinland-Pfalz, Germany"),
    ("García", "Sevilla, Andalucía, Spain"),
    ("Janssen", "Groningen, Groningen, Netherlands"),
    ("Brown", "Norwich, Norfolk, England"),
    ("Lefèvre", "Reims, Champagne, France"),
]
MALE = ["Jan", "Pieter", "Willem", "Hendrik", "Johann", "Friedrich", "François", "Jean",
        "Thomas", "William", "John", "José", "Björn", "Lars", "Stanisław", "Patrick", "Karl",
        "Matthäus", "Émile", "Andrés", "Cornelis", "Dirk"]
FEMALE = ["Maria", "Anna", "Catharina", "Elisabeth", "Margaretha", "Johanna", "Zoë", "Renée",
          "Hélène", "Mary", "Sarah", "Jane", "Ingrid", "Agnieszka", "Brigid", "Greta", "Sophie",
          "Dolores", "Geertruida", "Cécile", "Wilhelmina", "Thérèse"]
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]

people = []    # dicts: id, given, surname, suffix, sex, birth, chr, death, buri, place, refn, famc, fams
families = []  # dicts: id, husb, wife, chil, marr, place


def new_person(given, surname, sex, year, place, suffix=""):
    p = {"id": len(people) + 1, "given": given, "surname": surname, "suffix": suffix, "sex": sex,
         "year": year, "place": place, "birth": None, "chr": None, "death": None, "buri": None,
         "refn": None, "famc": None, "fams": []}
    people.append(p)
    return p


def new_family(husb, wife, year, place):
    f = {"id": len(families) + 1, "husb": husb, "wife": wife, "chil": [], "marr": year,
         "place": place}
    families.append(f)
    if husb:
        husb["fams"].append(f)
    if wife:
        wife["fams"].append(f)
    return f


def date_forms(year, living_ok=True):
    """A birth date as real trees hold it: exact for recent people, looser further back."""
    r = rng.random()
    day, month = rng.randint(1, 28), rng.choice(MONTHS)
    if year > 1900:
        return f"{day} {month} {year}"
    if year > 1800:
        return f"{day} {month} {year}" if r < 0.7 else (f"ABT {year}" if r < 0.85 else f"{month} {year}")
    if year > 1700:
        if r < 0.35:
            return f"{day} {month} {year}"
        if r < 0.55:
            return f"ABT {year}"
        if r < 0.65:
            return f"CAL {year}"
        if r < 0.8 and year < 1752:
            # Between 1 January and 25 March the old year was still counted.
            return f"{day} {rng.choice(MONTHS[:3])} {year - 1}/{year % 100:02d}"
        return f"{year}"
    if r < 0.25:
        return f"ABT {year}"
    if r < 0.4:
        return f"EST {year}"
    if r < 0.5:
        return f"BET {year - 3} AND {year + 2}"
    if r < 0.6:
        return f"BEF {year + 1}"
    if r < 0.7:
        return f"@#DJULIAN@ {day} {month} {year}"
    return f"{year}"


def fill_dates(p, now=2025):
    y = p["year"]
    r = rng.random()
    if r < 0.12 and y < 1850:
        p["chr"] = date_forms(y)           # only a christening survives
    elif r < 0.17 and y < 1800:
        pass                               # no birth date at all
    else:
        p["birth"] = date_forms(y)
        if rng.random() < 0.2:
            p["chr"] = f"{rng.randint(1, 28)} {rng.choice(MONTHS)} {y}"
    age = rng.randint(45, 92) if y < 1900 else rng.randint(60, 98)
    dy = y + age
    if dy >= now or (y > 1935 and rng.random() < 0.7):
        return                             # living
    r = rng.random()
    if r < 0.1 and y < 1850:
        p["buri"] = f"{rng.randint(1, 28)} {rng.choice(MONTHS)} {dy}"
    elif r < 0.2:
        p["death"] = f"AFT {dy}" if y < 1850 else f"{dy}"
    elif r < 0.25 and y < 1800:
        pass                               # death unknown
    else:
        p["death"] = date_forms(dy)


# Generation 0: the root and the youngest generation, born about 2000.
GEN_YEARS = 25
line_of = {}  # person id -> index into SURNAMES for the paternal line


def ancestors(child, gen, line, max_gen, next_line, direct=False):
    """Gives the child parents up the tree; returns the number of the next free line."""
    keep = 1.0 if gen < 3 else 0.55 if gen < 8 else 0.45
    # The root's own surname line (direct) goes back to about 1600.
    if gen >= max_gen or (not direct and rng.random() > keep):
        return next_line
    year = child["year"] - rng.randint(GEN_YEARS - 4, GEN_YEARS + 6)
    surname, place = SURNAMES[line]
    father = new_person(rng.choice(MALE), surname, "M", year, place)
    mline = next_line % len(SURNAMES)
    next_line += 1
    msurname, mplace = SURNAMES[mline]
    mother = new_person(rng.choice(FEMALE), msurname, "F", year + rng.randint(-3, 4), mplace)
    fam = new_family(father, mother, year + 24, place)
    fam["chil"].append(child)
    child["famc"] = fam
    # Siblings of the ancestor, now and then.
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3]) if gen < 9 else 0):
        sib_sex = rng.choice("MF")
        sib = new_person(rng.choice(MALE if sib_sex == "M" else FEMALE), surname, sib_sex,
                         child["year"] + rng.randint(-6, 8), place)
        sib["famc"] = fam
        fam["chil"].append(sib)
    next_line = ancestors(father, gen + 1, line, max_gen, next_line, direct)
    next_line = ancestors(mother, gen + 1, mline, max_gen, next_line)
    return next_line


root = new_person("Emma", "van der Berg", "F", 2001, SURNAMES[0][1])
root["given"] = "Emma Zoë"
brother = new_person("Lucas", "van der Berg", "M", 2004, SURNAMES[0][1])
ancestors(root, 0, 0, 16, 1, True)
parents_family = root["famc"]
brother["famc"] = parents_family
parents_family["chil"].append(brother)
# A cousin of the youngest generation: the father's sister's son.
aunt = next((c for c in root["famc"]["husb"]["famc"]["chil"] if c["sex"] == "F"), None)
if aunt is None:
    aunt = new_person("Sophie", "van der Berg", "F", 1975, SURNAMES[0][1])
    aunt["famc"] = root["famc"]["husb"]["famc"]
    aunt["famc"]["chil"].append(aunt)
uncle_in_law = new_person("Thomas", "Smith", "M", 1972, SURNAMES[5][1])
cousin_fam = new_family(uncle_in_law, aunt, 1998, SURNAMES[5][1])
cousin = new_person("Thomas", "Smith", "M", 2000, SURNAMES[5][1], suffix="Jr.")
cousin["famc"] = cousin_fam
cousin_fam["chil"].append(cousin)

# The cousin marriage: in generation 5 a husband and wife whose father and mother were
# brother and sister, so the couple above them is reached along two lines.
def at_generation(p, g):
    out = []
    def walk(x, d):
        if d == g:
            out.append(x)
            return
        if x["famc"]:
            for par in (x["famc"]["husb"], x["famc"]["wife"]):
                if par:
                    walk(par, d + 1)
    walk(p, 0)
    return out

gen5 = [p for p in at_generation(root, 5) if p["famc"] and p["famc"]["husb"]["famc"] and p["famc"]["wife"]["famc"]]
couple_child = gen5[0]
husband, wife = couple_child["famc"]["husb"], couple_child["famc"]["wife"]
shared = husband["famc"]["husb"]["famc"]   # the husband's paternal grandparents
if shared is not None and wife["famc"]["wife"]["famc"] is not None:
    wifes_mother = wife["famc"]["wife"]
    old = wifes_mother["famc"]
    old["chil"].remove(wifes_mother)
    wifes_mother["famc"] = shared
    wifes_mother["surname"] = husband["famc"]["husb"]["surname"]
    shared["chil"].append(wifes_mother)

# The placeholder of an unknown wife, far back on the direct line.
line_men = [root]
while line_men[-1]["famc"]:
    line_men.append(line_men[-1]["famc"]["husb"])
placeholder = new_person("*UNKNOWN", "", "F", 0, "")
placeholder["given"] = "*UNKNOWN"
far = line_men[11]["famc"]
if far is not None:
    far["wife"]["fams"].remove(far)
    far["wife"] = placeholder
    placeholder["fams"].append(far)

# A long name, a suffix and a noble particle on the mother's side.
mother_line = root["famc"]["wife"]
gm = mother_line["famc"]["wife"] if mother_line["famc"] else mother_line
gm["given"] = "Maria Anna Theresia Josepha Walburga"
gm["surname"] = "von Hohenzollern-Sigmaringen"
root["famc"]["husb"]["suffix"] = "Jr."
root["famc"]["husb"]["famc"]["husb"]["given"] = root["famc"]["husb"]["given"]

for p in people:
    if p["given"] != "*UNKNOWN":
        fill_dates(p)
for p in (root, brother, cousin):
    p["death"] = p["buri"] = p["chr"] = None
root["birth"], brother["birth"], cousin["birth"] = "14 FEB 2001", "3 SEP 2004", "22 JUN 2000"
for k, p in enumerate(people):
    if p["given"] != "*UNKNOWN" and rng.random() < 0.4:
        p["refn"] = f"VDB-{p['id']:03d}"
root["refn"] = "ROOT"

sources = ["Doop-, trouw- en begraafboeken, Leiden", "Kirchenbuch St. Kolumba, Köln",
           "Registres paroissiaux de Lyon", "Parish registers of St Michael le Belfrey, York",
           "Family bible of the van der Berg family"]

out = []
w = out.append
w("0 HEAD")
w("1 SOUR ZT_DEMO")
w("2 NAME Demo family generator")
w("1 GEDC")
w("2 VERS 5.5.1")
w("2 FORM LINEAGE-LINKED")
w("1 CHAR UTF-8")
w("1 SUBM @SUBM1@")
w("0 @SUBM1@ SUBM")
w("1 NAME Anna de Vries")
w("1 ADDR Herengracht 12")
w("2 CONT 2312 AB Leiden")
w("2 CONT Netherlands")
for p in people:
    w(f"0 @I{p['id']}@ INDI")
    if p["given"] == "*UNKNOWN":
        w("1 NAME *UNKNOWN")
    else:
        name = f"{p['given']} /{p['surname']}/"
        if p["suffix"]:
            name += " " + p["suffix"]
        w(f"1 NAME {name}")
        w(f"2 GIVN {p['given']}")
        w(f"2 SURN {p['surname']}")
        if p["suffix"]:
            w(f"2 NSFX {p['suffix']}")
    w(f"1 SEX {p['sex']}")
    if p["refn"]:
        w(f"1 REFN {p['refn']}")
    for tag, key in (("BIRT", "birth"), ("CHR", "chr"), ("DEAT", "death"), ("BURI", "buri")):
        if p[key]:
            w(f"1 {tag}")
            w(f"2 DATE {p[key]}")
            if p["place"] and tag in ("BIRT", "CHR"):
                w(f"2 PLAC {p['place']}")
    if p["birth"] and p["year"] < 1800 and rng.random() < 0.3:
        w(f"1 SOUR @S{rng.randint(1, len(sources))}@")
    if p["famc"]:
        w(f"1 FAMC @F{p['famc']['id']}@")
    for f in p["fams"]:
        w(f"1 FAMS @F{f['id']}@")
for f in families:
    w(f"0 @F{f['id']}@ FAM")
    if f["husb"]:
        w(f"1 HUSB @I{f['husb']['id']}@")
    if f["wife"]:
        w(f"1 WIFE @I{f['wife']['id']}@")
    for c in f["chil"]:
        w(f"1 CHIL @I{c['id']}@")
    w("1 MARR")
    w(f"2 DATE {date_forms(f['marr'])}")
    if f["place"]:
        w(f"2 PLAC {f['place']}")
for i, s in enumerate(sources, 1):
    w(f"0 @S{i}@ SOUR")
    w(f"1 TITL {s}")
w("0 TRLR")

with open("data/demo-family.ged", "w", encoding="utf-8", newline="\r\n") as fh:
    fh.write("\n".join(out) + "\n")
print(len(people), "people,", len(families), "families")
