#!/usr/bin/env python3
"""Writes the plant project of station PLC_1 (PLC_1.pro and PLC_1.tre, Windows-1251, CR LF) from the plant tag
tables, so that the real-time monitor shows every channel of the site.

    tools/site-project/make_site_project.py [TAG_TABLES.tsv] [OUTPUT_FOLDER]

Defaults: resources/tags/tag_tables.tsv and site/System/Project of the repository. Run it again whenever the tag
tables change; the test program of the monitor checks that the files in site/ are what it writes.

Tree: the project, the station, under it one branch per plant item, under that one branch per kind of channel,
under that the channels (their captions are their descriptions). A signal is one node: a plant item's list mostly
repeats the item's channels under shorter names, and adds only those the item does not hold, so that an alarm bit
has one alarm line.

Names: the site's Options.ini names nodes from below the station level (SPINLEVEL=1) with the project's visibility
(FULLNAME=0): the plant item branches are protected, so they enter every name, and the kind branches are not, so
that an alarm reads "Контур №1\Предупреждение чиллера". Every alarm channel of the site has a name of its own; the
monitor's test of the site checks it.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PROJECT = "PLC_1"
ROOT_CAPTION = "Система охлаждения"
STATION_CAPTION = "PLC_1"

TITLES = {
    "CJ": "Системные слова PLC",
    "SystemALL": "Установка в целом",
    "ByPass": "Байпас",
    "Contur_K1": "Контур №1",
    "Contur_K2": "Контур №2",
    "Contur_K3": "Контур №3",
    "Contur_K4": "Контур №4",
    "Contur_K0": "Внешний контур",
    "Contur_5_ALL": "Контур №5",
    "Drycooler_1": "Драйкулер №1",
    "Drycooler_2": "Драйкулер №2",
    "Drycooler_3": "Драйкулер №3",
    "Drycooler_4": "Драйкулер №4",
    "TH_1": "Теплообменник №1",
    "TH_2": "Теплообменник №2",
    "Smardt": "Чиллер Smardt",
    "Smardt_Mdb": "Чиллер Smardt (Modbus)",
    "GlikolStancion": "Гликолевая станция",
    "Pumps_Ev": "Насосы испарителей",
    "CT_M230_1": "Счетчик М230 №1",
    "CT_M230_2": "Счетчик М230 №2",
    "UPS": "ИБП",
    "Sys_Fire": "Пожарная сигнализация",
    "Sys_H2O": "Водоснабжение",
}

# Kinds in the order their branches appear, with the branch caption.
KIND_BRANCHES = [
    ("Авария", "Аварии"),
    ("Флаг", "Флаги"),
    ("Команда", "Команды"),
    ("Параметр", "Параметры"),
    ("T_In", "Температуры"),
    ("Уставка", "Уставки"),
    ("Word", "Слова"),
]

STATION_ICON = 1
TABLE_ICON = 1
KIND_ICON = 2


def item_caption(item):
    return TITLES.get(item, item)


def read_tables(path):
    tables = []  # (name, [channel fields])
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) < 17:
                raise SystemExit(f"{path}: a line of {len(cols)} columns: {line!r}")
            if not tables or tables[-1][0] != cols[0]:
                tables.append((cols[0], []))
            tables[-1][1].append(cols)
    return tables


def channel_keys(c):
    (table, pos, name, addr, kind, fmt, unit, scale, access, cmin, cmax, flags, icon, cid, cid2, server,
     desc) = c[:17]
    return [
        ("ImagIndex", icon), ("ChenOK", "1"), ("Protect", "0"), ("Name", name), ("Hint", desc),
        ("Index", cid), ("IndexTree", cid2), ("TypeCh", kind), ("Format", fmt), ("ValType", unit),
        ("Ins", "0"), ("Mul", scale), ("PLCDamp", server), ("AdrDampPLC", addr), ("AdrInDev", ""),
        ("TimeMin", "1"), ("TimeMax", "1"), ("Prior", access), ("Funct", "-"),
        ("VisiOK", "1" if "V" in flags else "0"), ("SaveOK", "1" if "R" in flags else "0"),
        ("ComparOK", "1" if "C" in flags else "0"), ("CompMax", cmax), ("CompMin", cmin), ("Modified", "0"),
    ]


def branch_keys(caption, icon, protect):
    return [("ImagIndex", str(icon)), ("ChenOK", "0"), ("Protect", "1" if protect else "0"),
            ("Name", caption), ("Hint", caption)]


def signal(c):
    """What makes two channels one: the PLC bit or word they read and their kind."""
    return (c[3], c[4])


def placed_channels(tables):
    """The branches of the tree, one a plant item, with their channels: every channel of a plant item, and those of
    its list that the item does not hold (a list without its item is a branch of its own)."""
    held = {signal(c) for table, channels in tables if not table.endswith("_List") for c in channels}
    placed = {}
    for table, channels in tables:
        base = table[: -len("_List")] if table.endswith("_List") else table
        if table != base:
            channels = [c for c in channels if signal(c) not in held]
        if channels or table == base:
            placed.setdefault(base, []).extend(channels)
    return list(placed.items())


def build(tables):
    """Tree lines (level, caption) after the root, and the [Item_i] keys of each."""
    nodes = [(1, STATION_CAPTION, branch_keys(STATION_CAPTION, STATION_ICON, True))]
    for item, channels in placed_channels(tables):
        caption = item_caption(item)
        nodes.append((2, caption, branch_keys(caption, TABLE_ICON, True)))
        known = [k for k, _ in KIND_BRANCHES]
        order = KIND_BRANCHES + [(k, k) for k in sorted({c[4] for c in channels} - set(known))]
        for kind, caption in order:
            group = [c for c in channels if c[4] == kind]
            if not group:
                continue
            nodes.append((3, caption, branch_keys(caption, KIND_ICON, False)))
            for c in group:
                nodes.append((4, c[16] or c[2], channel_keys(c)))
    return nodes


def write(out, nodes):
    pro = ["[RootPro]", f"Name={PROJECT}", f"Caption={ROOT_CAPTION}", "Protect=0", "IPRO=1", "ServerCount=1",
           f"ItemsCount={len(nodes)}", "IndxDumpSCADA=0", "ServerName=PLC_1", "StateIndex=-1", "ImageIndex=0",
           "SelectedIndex=0"]
    tre = [ROOT_CAPTION]
    for i, (level, caption, keys) in enumerate(nodes, start=1):
        tre.append("\t" * level + caption)
        pro.append(f"[Item_{i}]")
        pro.extend(f"{k}={v}" for k, v in keys)
    for name, lines in ((f"{PROJECT}.pro", pro), (f"{PROJECT}.tre", tre)):
        data = ("\r\n".join(lines) + "\r\n").encode("cp1251")
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    tsv = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "tags", "tag_tables.tsv")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "site", "System", "Project")
    nodes = build(read_tables(tsv))
    write(out, nodes)
    channels = sum(1 for n in nodes if n[0] == 4)
    print(f"{PROJECT}: {len(nodes)} nodes, {channels} channels -> {out}")


if __name__ == "__main__":
    main()
