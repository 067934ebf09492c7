#!/usr/bin/env python3
"""A scripted SQL Server stand-in for tests: speaks enough TDS 7.4 on a
loopback port for the FreeTDS driver to log in and run statements.

    tds_listener.py --script SCRIPT.json --log LOG.jsonl

It prints the port it listens on as the first line of its output. Every
request is appended to LOG as one JSON object per line:

    {"kind": "login", "user", "password", "database", "server", "app", "host",
     "packet_size"}
    {"kind": "batch", "text"}
    {"kind": "rpc", "proc", "text", "declaration", "params": [{"name", "type", "value"}]}
    {"kind": "attention"}

"text" of an RPC is the statement of sp_executesql (its parameters follow it
in "params"), else the procedure's name and arguments ("sp_pkeys @table_name=T").
A batch or RPC sent inside a transaction also has "transaction": the hex of
the transaction descriptor the driver sent with it.
"declaration" is sp_executesql's declaration of the parameters
("@P1 NVARCHAR(40),@P2 INT"), on which SQL Server keys its plan together
with the statement; "" for other requests.

The script (JSON, read again whenever the file changes) answers them:

    {"database": "MARDON",                      (optional, default "master")
     "collation": "SQL_Latin1_General_CP1_CI_AS",(the server's, optional)
     "login_error": {"number": 18456, "message": "Login failed"},  (optional)
     "log_values": false,                       (optional: the log leaves out
                                                 the parameters' values)
     "rules": [{"match": "REGEX", "times": N, "reply": [ITEM, ...]}, ...]}

The first rule whose regular expression is found in a request's text (case
ignored) answers it; "times" (optional) uses a rule up to N times; "with"
(optional, a regular expression) must also be found in the text of one of
the request's parameter values (a table name passed to a catalogue query). A request
without a rule gets an empty success (the driver's catalogue calls sp_pkeys,
sp_tables, sp_statistics and sp_columns an empty result with their columns). ITEMs, answered in order:

    {"rows": {"columns": [COLUMN, ...], "rows": [[value, ...], ...]}}
    {"count": N}                  a statement that changed N rows
    {"done": true}                a statement without a count
    {"error": {"number", "message", "class" (16), "state" (1)}}
    {"delay": SECONDS}            waits; a cancel from the driver cuts it short
    {"end_transaction": true}     the server rolls the connection's transaction
                                  back (as it does with a deadlock's error)

Where no rule answers them, each connection's transaction statements are
answered as a server does: BEGIN TRAN[SACTION] (with a transaction
descriptor of its own, announced to the driver), COMMIT [TRAN[SACTION]],
[IF @@TRANCOUNT > 0] ROLLBACK [TRAN[SACTION]] (a COMMIT or ROLLBACK without
a transaction fails) and SELECT @@TRANCOUNT. The tables below are not rolled
back.

A script may also hold tables, which then answer the program's own
statements on them (when no rule does) as a server holding their rows would:

    "tables": {"T": {"columns": [COLUMN + {"key": bool, "default": value}, ...],
                     "rows": [[value, ...], ...]}}

the catalogue query on sys.columns and sp_pkeys for T; SELECT of "*", of
columns and of DATALENGTH(column) AS name, WHERE of "[c] = @Pn", "[c] IS
NULL" and "(SELECT COUNT(*) FROM T WHERE ...) = 1" joined by AND; INSERT
(defaults fill the columns not given) and UPDATE, each with the SELECTs of
its batch. Rows are found by the key through an index. Large values that
are the same are kept once, so many rows with one picture take little room.

"rows" and "count" take "inproc": true for a statement run inside another
(a trigger's), answered with DONEINPROC. COLUMN:

    {"name", "type", "size", "scale", "collation", "identity": bool}

type: tinyint smallint int bigint bit float real datetime smalldatetime date
time datetime2 nvarchar nchar varchar char ntext text varbinary image.
size counts characters (bytes for varbinary), scale is the fractional digits
of time and datetime2 (default 7). Values: numbers, text, null; dates as
"YYYY-MM-DD[ HH:MM:SS[.fffffff]]", times as "HH:MM:SS[.fffffff]", binaries as
hex text. char and nchar values are padded with blanks to their size, as a
server returns them.
"""

import argparse
import datetime
import itertools
import json
import re
import select
import socket
import struct
import threading
import time

# Packet types
BATCH, RPC, REPLY, ATTENTION, LOGIN7, PRELOGIN = 0x01, 0x03, 0x04, 0x06, 0x10, 0x12

# Tokens
COLMETADATA, ROW, DONE, DONEPROC, DONEINPROC = 0x81, 0xD1, 0xFD, 0xFE, 0xFF
ERROR, INFO, LOGINACK, ENVCHANGE, RETURNSTATUS = 0xAA, 0xAB, 0xAD, 0xE3, 0x79

DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20

PACKET_SIZE = 4096

DESCRIPTORS = itertools.count(1)   # transaction descriptors the server gives out


class Dropped(Exception):
    pass


# ---------------------------------------------------------------------------
# Collations

# name prefix -> (LCID, code page)
LOCALES = [
    ("SQL_Latin1_General_CP1", 0x409, "cp1252"),
    ("Latin1_General", 0x409, "cp1252"),
    ("Chinese_PRC", 0x804, "cp936"),
    ("Chinese_Simplified", 0x804, "cp936"),
    ("Chinese_Taiwan", 0x404, "cp950"),
    ("Chinese_Traditional", 0x404, "cp950"),
    ("Japanese", 0x411, "cp932"),
    ("Korean", 0x412, "cp949"),
    ("Cyrillic_General", 0x419, "cp1251"),
]

# SQL_Latin1_General_CP1 sort orders
SQL_SORT_IDS = {"CI_AS": 52, "CS_AS": 51, "CI_AI": 54}


class Collation:
    def __init__(self, name):
        self.name = name or "SQL_Latin1_General_CP1_CI_AS"
        lcid, self.codepage = 0x409, "cp1252"
        for prefix, l, cp in LOCALES:
            if self.name.startswith(prefix):
                lcid, self.codepage = l, cp
                break
        upper = self.name.upper()
        flags = 0
        if "_CI" in upper:
            flags |= 1 << 20
        if "_AI" in upper:
            flags |= 1 << 21
        if "_KS" not in upper:
            flags |= 1 << 22
        if "_WS" not in upper:
            flags |= 1 << 23
        if upper.endswith("_BIN"):
            flags = 1 << 24
        if upper.endswith("_BIN2"):
            flags = 1 << 25
        if "_UTF8" in upper:
            flags |= 1 << 26
            self.codepage = "utf-8"
        version = 2 if "_140_" in upper else 1 if ("_100_" in upper or "_90_" in upper) else 0
        sort_id = 0
        if self.name.startswith("SQL_"):
            sort_id = SQL_SORT_IDS.get(upper[-5:], 52)
        self.bytes = struct.pack("<IB", lcid | flags | (version << 28), sort_id)


# ---------------------------------------------------------------------------
# Writing

def b_varchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def done_token(token, status, curcmd=0xC1, count=0):
    return struct.pack("<BHHQ", token, status, curcmd, count)


def message_token(token, m):
    body = (struct.pack("<IBB", int(m.get("number", 50000)), int(m.get("state", 1)),
                        int(m.get("class", 16 if token == ERROR else 0)))
            + us_varchar(m.get("message", "")) + b_varchar(m.get("server", "V2MLISTENER"))
            + b_varchar(m.get("proc", "")) + struct.pack("<I", int(m.get("line", 1))))
    return struct.pack("<BH", token, len(body)) + body


def envchange(kind, new, old=b""):
    body = bytes([kind]) + new + old
    return struct.pack("<BH", ENVCHANGE, len(body)) + body


DAY0_1900 = datetime.date(1900, 1, 1)
DAY0_0001 = datetime.date(1, 1, 1)


def parse_when(text):
    """(date or None, seconds since midnight as a fraction in 1e-7 units)."""
    text = text.strip()
    date = None
    m = re.match(r"(\d{4})-(\d{2})-(\d{2})[ T]?(.*)$", text)
    if m:
        date = datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
        text = m.group(4)
    ticks = 0
    m = re.match(r"(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?$", text)
    if m:
        frac = (m.group(4) or "").ljust(7, "0")
        ticks = ((int(m.group(1)) * 60 + int(m.group(2))) * 60 + int(m.group(3) or 0)) * 10**7 + int(frac)
    return date, ticks


def time_length(scale):
    return 3 if scale <= 2 else 4 if scale <= 4 else 5


class Column:
    FIXED_N = {  # type: (TDS type, length)
        "tinyint": (0x26, 1), "smallint": (0x26, 2), "int": (0x26, 4), "bigint": (0x26, 8),
        "bit": (0x68, 1), "float": (0x6D, 8), "real": (0x6D, 4),
        "datetime": (0x6F, 8), "smalldatetime": (0x6F, 4),
    }

    def __init__(self, spec, default_collation):
        self.name = spec["name"]
        self.type = spec.get("type", "int").lower()
        self.size = int(spec.get("size", 0))
        self.scale = int(spec.get("scale", 7))
        self.collation = Collation(spec.get("collation") or default_collation)
        self.identity = bool(spec.get("identity", False))

    def metadata(self):
        flags = 0x01 | (1 << 2) | (0x10 if self.identity else 0)   # nullable, updatable
        if self.identity:
            flags &= ~(3 << 2)
        out = struct.pack("<IH", 0, flags)
        t = self.type
        if t in self.FIXED_N:
            code, length = self.FIXED_N[t]
            out += bytes([code, length])
        elif t == "date":
            out += bytes([0x28])
        elif t == "time":
            out += bytes([0x29, self.scale])
        elif t == "datetime2":
            out += bytes([0x2A, self.scale])
        elif t in ("nvarchar", "nchar"):
            out += bytes([0xE7 if t == "nvarchar" else 0xEF]) + struct.pack("<H", self.max_bytes())
            out += self.collation.bytes
        elif t in ("varchar", "char"):
            out += bytes([0xA7 if t == "varchar" else 0xAF]) + struct.pack("<H", self.max_bytes())
            out += self.collation.bytes
        elif t == "varbinary":
            out += bytes([0xA5]) + struct.pack("<H", self.max_bytes())
        elif t in ("ntext", "text", "image"):
            out += bytes([{"ntext": 0x63, "text": 0x23, "image": 0x22}[t]]) + struct.pack("<I", 0x7FFFFFFF)
            if t != "image":
                out += self.collation.bytes
            out += bytes([1]) + us_varchar("T")
        else:
            raise ValueError("column type not known to the listener: " + t)
        return out + b_varchar(self.name)

    def max_bytes(self):
        n = self.size or 1
        return min(8000, n * 2) if self.type in ("nvarchar", "nchar") else min(8000, n)

    def value(self, v):
        t = self.type
        if t in ("ntext", "text", "image"):
            if v is None:
                return b"\x00"
            data = self.encode(v)
            return bytes([16]) + b"\x00" * 16 + b"\x00" * 8 + struct.pack("<I", len(data)) + data
        if t in ("nvarchar", "nchar", "varchar", "char", "varbinary"):
            if v is None:
                return b"\xff\xff"
            data = self.encode(v)
            return struct.pack("<H", len(data)) + data
        if v is None:
            return b"\x00"
        if t in ("tinyint", "smallint", "int", "bigint"):
            length = self.FIXED_N[t][1]
            return bytes([length]) + int(v).to_bytes(length, "little", signed=(t != "tinyint"))
        if t == "bit":
            return b"\x01" + bytes([1 if v else 0])
        if t == "float":
            return b"\x08" + struct.pack("<d", float(v))
        if t == "real":
            return b"\x04" + struct.pack("<f", float(v))
        date, ticks = parse_when(str(v))
        if t == "datetime":
            days = (date - DAY0_1900).days
            return b"\x08" + struct.pack("<iI", days, round(ticks * 300 / 10**7))
        if t == "smalldatetime":
            days = (date - DAY0_1900).days
            return b"\x04" + struct.pack("<HH", days, round(ticks / (60 * 10**7)))
        date_bytes = (date - DAY0_0001).days.to_bytes(3, "little") if date else b""
        if t == "date":
            return b"\x03" + date_bytes
        length = time_length(self.scale)
        time_bytes = (ticks // 10 ** (7 - self.scale)).to_bytes(length, "little")
        if t == "time":
            return bytes([length]) + time_bytes
        if t == "datetime2":
            return bytes([length + 3]) + time_bytes + date_bytes
        raise ValueError("no value form for " + t)

    def encode(self, v):
        t = self.type
        if t in ("varbinary", "image"):
            return bytes.fromhex(v)
        text = str(v)
        if t in ("nchar", "char"):
            text = text.ljust(self.size)
        if t in ("nvarchar", "nchar", "ntext"):
            return text.encode("utf-16-le")
        return text.encode(self.collation.codepage, errors="replace")


# ---------------------------------------------------------------------------
# Reading what the driver sends

class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        out = self.data[self.pos:self.pos + n]
        if len(out) < n:
            raise ValueError("request ends early")
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def ucs2(self, chars):
        return self.take(chars * 2).decode("utf-16-le", errors="replace")


def transaction_of(data):
    """The hex of the transaction descriptor in a request's ALL_HEADERS;
    "" when none is sent or it is all zeros (outside a transaction)."""
    total = skip_all_headers(data)
    pos = 4
    while pos + 6 <= total:
        length, kind = struct.unpack("<IH", data[pos:pos + 6])
        if kind == 2 and length >= 18:
            descriptor = data[pos + 6:pos + 14]
            return descriptor.hex() if any(descriptor) else ""
        if length < 6:
            break
        pos += length
    return ""


def skip_all_headers(data):
    if len(data) >= 4:
        total = struct.unpack("<I", data[:4])[0]
        if 4 <= total <= len(data) and total >= 22:
            return total
    return 0


TYPE_NAMES = {
    0x1F: "null", 0x30: "tinyint", 0x32: "bit", 0x34: "smallint", 0x38: "int", 0x3A: "smalldatetime",
    0x3B: "real", 0x3C: "money", 0x3D: "datetime", 0x3E: "float", 0x7A: "smallmoney", 0x7F: "bigint",
    0x24: "uniqueidentifier", 0x26: "intn", 0x68: "bitn", 0x6D: "floatn", 0x6E: "moneyn", 0x6F: "datetimen",
    0x6A: "decimal", 0x6C: "numeric", 0x28: "date", 0x29: "time", 0x2A: "datetime2", 0x2B: "datetimeoffset",
    0xA5: "varbinary", 0xA7: "varchar", 0xAD: "binary", 0xAF: "char", 0xE7: "nvarchar", 0xEF: "nchar",
    0x23: "text", 0x63: "ntext", 0x22: "image",
}
FIXED_LENGTHS = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3A: 4, 0x3B: 4, 0x3C: 8, 0x3D: 8,
                 0x3E: 8, 0x7A: 4, 0x7F: 8}


def read_datetime(days, ticks_300):
    when = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days)
    ms = round(ticks_300 * 1000 / 300)
    return (when + datetime.timedelta(milliseconds=ms)).strftime("%Y-%m-%d %H:%M:%S.%f")[:-3]


def read_time(raw, scale):
    units = int.from_bytes(raw, "little") * 10 ** (7 - scale)
    seconds, frac = divmod(units, 10**7)
    h, rest = divmod(seconds, 3600)
    m, s = divmod(rest, 60)
    text = "%02d:%02d:%02d" % (h, m, s)
    return text + ("." + ("%07d" % frac)[:scale] if scale else "")


def read_date(raw):
    return (DAY0_0001 + datetime.timedelta(days=int.from_bytes(raw, "little"))).isoformat()


def read_param(r):
    """One RPC parameter: (name, type text, value as JSON)."""
    name = r.ucs2(r.u8())
    r.u8()  # status flags
    code = r.u8()
    tname = TYPE_NAMES.get(code, "0x%02x" % code)
    info = {}
    if code in FIXED_LENGTHS:
        raw = r.take(FIXED_LENGTHS[code])
        return name, tname, decode_fixed(code, raw)
    if code in (0x24, 0x26, 0x68, 0x6D, 0x6E, 0x6F):
        info["max"] = r.u8()
    elif code in (0x6A, 0x6C):
        info["max"], info["precision"], info["scale"] = r.u8(), r.u8(), r.u8()
    elif code in (0x29, 0x2A, 0x2B):
        info["scale"] = r.u8()
    elif code in (0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF):
        info["max"] = r.u16()
        if code in (0xA7, 0xAF, 0xE7, 0xEF):
            info["collation"] = r.take(5).hex()
    elif code in (0x23, 0x63, 0x22):
        info["max"] = r.u32()
        if code != 0x22:
            info["collation"] = r.take(5).hex()
    elif code != 0x28:
        raise ValueError("parameter type not known to the listener: 0x%02x" % code)

    # The type as a declaration names it.
    if code == 0x26:
        tname = {1: "tinyint", 2: "smallint", 4: "int", 8: "bigint"}.get(info["max"], tname)
    elif code == 0x68:
        tname = "bit"
    elif code == 0x6D:
        tname = "float" if info["max"] == 8 else "real"
    elif code == 0x6F:
        tname = "datetime" if info["max"] == 8 else "smalldatetime"
    elif code in (0x29, 0x2A, 0x2B):
        tname += "(%d)" % info["scale"]
    elif code in (0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF):
        unit = 2 if code in (0xE7, 0xEF) else 1
        tname += "(max)" if info["max"] == 0xFFFF else "(%d)" % (info["max"] // unit)

    # The value.
    if code in (0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF) and info["max"] == 0xFFFF:
        total = struct.unpack("<Q", r.take(8))[0]
        if total == 0xFFFFFFFFFFFFFFFF:
            return name, tname, None
        raw = b""
        while True:
            n = r.u32()
            if n == 0:
                break
            raw += r.take(n)
    elif code in (0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF):
        n = r.u16()
        if n == 0xFFFF:
            return name, tname, None
        raw = r.take(n)
    elif code in (0x23, 0x63, 0x22):
        n = r.u32()
        if n == 0xFFFFFFFF:
            return name, tname, None
        raw = r.take(n)
    else:
        n = r.u8()
        if n == 0:
            return name, tname, None
        raw = r.take(n)

    if code in (0xE7, 0xEF, 0x63):
        return name, tname, raw.decode("utf-16-le", errors="replace")
    if code in (0xA7, 0xAF, 0x23):
        codepage = "cp1252"
        lcid = struct.unpack("<I", bytes.fromhex(info["collation"])[:4])[0] & 0xFFFFF
        for _, l, cp in LOCALES:
            if l == lcid:
                codepage = cp
                break
        return name, tname, {"text": raw.decode(codepage, errors="replace"), "hex": raw.hex()}
    if code in (0xA5, 0xAD, 0x22):
        return name, tname, raw.hex()
    if code == 0x26:
        return name, tname, int.from_bytes(raw, "little", signed=len(raw) != 1)
    if code == 0x68:
        return name, tname, bool(raw[0])
    if code == 0x6D:
        return name, tname, struct.unpack("<d" if len(raw) == 8 else "<f", raw)[0]
    if code == 0x6F:
        if len(raw) == 8:
            return name, tname, read_datetime(*struct.unpack("<iI", raw))
        days, minutes = struct.unpack("<HH", raw)
        return name, tname, read_datetime(days, minutes * 60 * 300)[:16]
    if code == 0x28:
        return name, tname, read_date(raw)
    if code == 0x29:
        return name, tname, read_time(raw, info["scale"])
    if code == 0x2A:
        return name, tname, read_date(raw[-3:]) + " " + read_time(raw[:-3], info["scale"])
    return name, tname, raw.hex()


def decode_fixed(code, raw):
    if code in (0x30, 0x34, 0x38, 0x7F):
        return int.from_bytes(raw, "little", signed=code != 0x30)
    if code == 0x32:
        return bool(raw[0])
    if code == 0x3E:
        return struct.unpack("<d", raw)[0]
    if code == 0x3B:
        return struct.unpack("<f", raw)[0]
    if code == 0x3D:
        return read_datetime(*struct.unpack("<iI", raw))
    return raw.hex() if raw else None


def parse_rpc(data):
    r = Reader(data, skip_all_headers(data))
    n = r.u16()
    if n == 0xFFFF:
        proc_id = r.u16()
        proc = "sp_executesql" if proc_id == 10 else "proc%d" % proc_id
    else:
        proc = r.ucs2(n)
    r.u16()  # option flags
    params = []
    while r.pos < len(r.data):
        if r.data[r.pos] in (0x80, 0xFF):  # batch separators
            break
        name, tname, value = read_param(r)
        params.append({"name": name, "type": tname, "value": value})
    # Other procedures (the driver's catalogue calls) read as their name and
    # arguments: "sp_pkeys @table_name=T".
    text = " ".join([proc] + ["%s=%s" % (p["name"], p["value"]) for p in params if p["value"] is not None])
    declaration = ""
    if proc == "sp_executesql":
        texts = [p["value"] for p in params[:2]
                 if isinstance(p["value"], str) and p["type"].startswith(("nvarchar", "ntext", "nchar"))]
        if texts:
            text = texts[0]
        if len(texts) > 1:
            declaration = texts[1]
    return {"kind": "rpc", "proc": proc, "text": text, "declaration": declaration, "params": params}


def parse_login(data):
    fields = {}
    version, packet_size = struct.unpack("<II", data[4:12])
    names = ["host", "user", "password", "app", "server", "extension", "library", "language", "database"]
    for i, name in enumerate(names):
        offset, count = struct.unpack("<HH", data[36 + 4 * i:40 + 4 * i])
        if name == "extension":
            continue
        raw = data[offset:offset + count * 2]
        if name == "password":
            raw = bytes((((b ^ 0xA5) << 4) & 0xF0) | ((b ^ 0xA5) >> 4) for b in raw)
        fields[name] = raw.decode("utf-16-le", errors="replace")
    fields["kind"] = "login"
    fields["packet_size"] = packet_size
    fields["tds_version"] = "%08x" % version
    return fields


# ---------------------------------------------------------------------------
# Tables held by the listener

class Tables:
    """The script's tables, answering the program's own statements on them."""

    NAME = r"\[?(\w+)\]?"
    TEXT = ("nvarchar", "nchar", "varchar", "char", "ntext", "text")

    def __init__(self):
        self.source = None
        self.tables = {}
        self.lock = threading.Lock()
        self.shared = {}   # large values kept once

    def load(self, spec):
        if spec is self.source:
            return
        self.source = spec
        self.tables = {}
        for name, table in (spec or {}).items():
            columns = table["columns"]
            t = {"name": name, "columns": columns,
                 "index": {c["name"].lower(): i for i, c in enumerate(columns)},
                 "key": [i for i, c in enumerate(columns) if c.get("key")],
                 "rows": [], "by_key": {}}
            for row in table.get("rows", []):
                self.add(t, list(row))
            self.tables[name.lower()] = t

    def keep(self, v):
        if isinstance(v, str) and len(v) > 2048:
            return self.shared.setdefault(v, v)
        return v

    @staticmethod
    def same(column, a, b):
        if a is None or b is None:
            return False
        if column.get("type", "int") in Tables.TEXT:
            return str(a).rstrip(" ").lower() == str(b).rstrip(" ").lower()
        if column.get("type") == "bit":
            return bool(a) == bool(b)
        return a == b

    def key_of(self, t, row):
        return tuple(str(row[i]).rstrip(" ").lower() for i in t["key"])

    def add(self, t, row):
        t["rows"].append(row)
        if t["key"]:
            t["by_key"][self.key_of(t, row)] = row

    def answer(self, request, params):
        """The reply items for a request on a table held; None when it names none."""
        with self.lock:
            text = request.get("text", "")
            if request.get("proc") == "sp_pkeys":
                t = self.tables.get(str(params[0]).lower()) if params else None
                return None if t is None else [self.keys(t)]
            if "sys.columns" in text:
                t = self.tables.get(str(params[0] if params else "").strip("[]").lower())
                return None if t is None else [self.catalogue(t)]
            items, state = [], {"count": 0}
            for piece in text.split("\n;"):
                out = self.statement(piece.strip(), params, state)
                if out is None:
                    return None if not items else items
                items += out
            return items

    def keys(self, t):
        columns = names("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME")
        rows = [["MARDON", "dbo", t["name"], t["columns"][i]["name"], n + 1, "PK"] for n, i in enumerate(t["key"])]
        return {"rows": {"columns": columns, "rows": rows}}

    def catalogue(self, t):
        columns = [{"name": "name", "type": "nvarchar", "size": 128}, {"name": "t", "type": "nvarchar", "size": 128},
                   {"name": "c", "type": "nvarchar", "size": 128}] + [{"name": n, "type": "int"} for n in
                                                                     ("cp", "dbcp", "adds", "triggers", "bytes")]
        rows = []
        for c in t["columns"]:
            kind = c.get("type", "int")
            text = kind in self.TEXT
            size = 16 if kind in ("image", "text", "ntext") else int(c.get("size", 4)) * (2 if kind[0] == "n" else 1)
            rows.append([c["name"], kind, "SQL_Latin1_General_CP1_CI_AS" if text else None, 1252 if text else None,
                         1252, 1 if ("default" in c or c.get("identity")) else 0, 0, size])
        return {"rows": {"columns": columns, "rows": rows}}

    @staticmethod
    def value(params, marker):
        v = params[int(marker[2:]) - 1]
        return v["text"] if isinstance(v, dict) else v

    def where(self, t, text, params):
        """The rows of t that meet a WHERE text; None when it is not understood."""
        conditions, exactly_one = [], []
        rest = text.strip()
        while rest:
            m = re.match(r"\(SELECT COUNT\(\*\) FROM " + self.NAME + r" WHERE (.*?)\) = 1(?: AND |$)", rest, re.S)
            if m:
                exactly_one.append(m.group(2))
            else:
                m = re.match(self.NAME + r" (= (@P\d+)|IS NULL)(?: AND |$)", rest)
                if not m or m.group(1).lower() not in t["index"]:
                    return None
                i = t["index"][m.group(1).lower()]
                conditions.append((i, None if m.group(3) is None else self.value(params, m.group(3))))
            rest = rest[m.end():]
        if t["key"] and sorted(i for i, v in conditions if v is not None) == sorted(t["key"]) and \
                len(conditions) == len(t["key"]):
            row = t["by_key"].get(self.key_of(t, dict(conditions)))
            rows = [row] if row is not None else []
        else:
            rows = [r for r in t["rows"] if all(
                r[i] is None if v is None else self.same(t["columns"][i], r[i], v) for i, v in conditions)]
        for inner in exactly_one:
            if len(self.where(t, inner, params) or []) != 1:
                return []
        return rows

    def select(self, t, items, rows):
        if items.strip() == "*":
            return {"rows": {"columns": t["columns"], "rows": rows}}
        columns, picks = [], []
        for item in re.split(r",\s*", items.strip()):
            m = re.match(r"DATALENGTH\(" + self.NAME + r"\) AS " + self.NAME + "$", item, re.I)
            if m:
                i = t["index"][m.group(1).lower()]
                columns.append({"name": t["columns"][i]["name"], "type": "int"})
                picks.append((i, True))
                continue
            m = re.match(self.NAME + "$", item)
            i = t["index"][m.group(1).lower()]
            columns.append(t["columns"][i])
            picks.append((i, False))
        out = []
        for r in rows:
            out.append([self.length(t["columns"][i], r[i]) if size else r[i] for i, size in picks])
        return {"rows": {"columns": columns, "rows": out}}

    @staticmethod
    def length(column, v):
        if v is None:
            return None
        kind = column.get("type", "int")
        if kind in ("image", "varbinary"):
            return len(v) // 2
        return len(str(v)) * (2 if kind[0] == "n" else 1)

    def statement(self, text, params, state):
        m = re.match(r"SELECT CAST\(SCOPE_IDENTITY\(\) AS BIGINT\), CAST\(@@ROWCOUNT AS BIGINT\)$", text)
        if m:
            return [{"rows": {"columns": [{"name": "", "type": "bigint"}] * 2, "rows": [[None, state["count"]]]}}]
        if re.match(r"SELECT CAST\(@@ROWCOUNT AS BIGINT\)$", text):
            return [{"rows": {"columns": [{"name": "", "type": "bigint"}], "rows": [[state["count"]]]}}]
        m = re.match(r"SELECT (.*?) FROM " + self.NAME + r"(?: WHERE (.*?))?\s*(?:ORDER BY .*)?$", text, re.S)
        if m:
            t = self.tables.get(m.group(2).lower())
            if t is None:
                return None
            rows = t["rows"] if m.group(3) is None else self.where(t, m.group(3), params)
            return None if rows is None else [self.select(t, m.group(1), rows)]
        m = re.match(r"INSERT INTO " + self.NAME + r" \((.*)\) VALUES \((.*)\)$", text, re.S)
        if m:
            t = self.tables.get(m.group(1).lower())
            if t is None:
                return None
            row = [c.get("default") for c in t["columns"]]
            for name, marker in zip(re.split(r",\s*", m.group(2)), re.split(r",\s*", m.group(3))):
                row[t["index"][name.strip("[]").lower()]] = self.keep(self.value(params, marker))
            self.add(t, row)
            state["count"] = 1
            return [{"count": 1}]
        m = re.match(r"UPDATE " + self.NAME + r" SET (.*?) WHERE (.*)$", text, re.S)
        if m:
            t = self.tables.get(m.group(1).lower())
            rows = None if t is None else self.where(t, m.group(3), params)
            if rows is None:
                return None
            for r in rows:
                for part in re.split(r",\s*(?=\[)", m.group(2)):
                    name, marker = re.match(self.NAME + r" = (@P\d+)$", part.strip()).groups()
                    r[t["index"][name.lower()]] = self.keep(self.value(params, marker))
            state["count"] = len(rows)
            return [{"count": len(rows)}]
        return None


# ---------------------------------------------------------------------------
# The server

class Script:
    def __init__(self, path):
        self.path = path
        self.text = None
        self.data = {}
        self.used = {}
        self.lock = threading.Lock()

    def current(self):
        with self.lock:
            try:
                with open(self.path, encoding="utf-8") as f:
                    text = f.read()
            except OSError:
                return self.data
            if text != self.text:
                self.data = json.loads(text) if text.strip() else {}
                self.text = text
                self.used = {}
            return self.data

    def rule_for(self, text, values=()):
        data = self.current()
        with self.lock:
            for i, rule in enumerate(data.get("rules", [])):
                if not re.search(rule.get("match", ""), text, re.IGNORECASE | re.DOTALL):
                    continue
                if "with" in rule and not any(re.search(rule["with"], v, re.IGNORECASE) for v in values):
                    continue
                times = rule.get("times")
                if times is not None and self.used.get(i, 0) >= times:
                    continue
                self.used[i] = self.used.get(i, 0) + 1
                return rule
        return None


def names(*columns):
    return [{"name": n, "type": "smallint" if n in SMALL else "nvarchar", "size": 128} for n in columns]


SMALL = {"KEY_SEQ", "NON_UNIQUE", "TYPE", "SEQ_IN_INDEX", "DATA_TYPE", "NULLABLE"}

# What the driver's catalogue calls get when no rule answers them: an empty
# result with the columns a server returns.
CATALOGUE = {
    "sp_pkeys": names("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"),
    "sp_tables": names("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"),
    "sp_statistics": names("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "NON_UNIQUE", "INDEX_QUALIFIER",
                           "INDEX_NAME", "TYPE", "SEQ_IN_INDEX", "COLUMN_NAME", "COLLATION"),
    "sp_columns": names("TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME"),
}


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")
        self.lock = threading.Lock()

    def write(self, entry):
        with self.lock:
            self.file.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.file.flush()


class Connection:
    def __init__(self, sock, script, log, tables):
        self.sock, self.script, self.log, self.tables = sock, script, log, tables
        self.pending = b""          # bytes read but not yet used
        self.attention = False
        self.trancount = 0          # @@TRANCOUNT of the connection
        self.descriptor = b""       # of its transaction, while one is open

    # Packets --------------------------------------------------------------

    def recv_exact(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Dropped()
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def read_message(self):
        """(packet type, payload) of one whole message."""
        payload = b""
        while True:
            header = self.recv_exact(8)
            kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            payload += self.recv_exact(length - 8)
            if status & 0x01:
                return kind, payload

    def send(self, kind, payload, whole=True):
        """Sends a message as packets; with whole=False the last packet does
        not end the message either (part of a reply, the rest follows)."""
        room = PACKET_SIZE - 8
        chunks = [payload[i:i + room] for i in range(0, len(payload), room)] or [b""]
        for i, chunk in enumerate(chunks):
            last = whole and i == len(chunks) - 1
            header = struct.pack(">BBHHBB", kind, 1 if last else 0, len(chunk) + 8, 0, (i + 1) % 256, 0)
            self.sock.sendall(header + chunk)

    def wait(self, seconds):
        """Sleeps; returns early, True, when the driver cancels the request."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return False
            readable, _, _ = select.select([self.sock], [], [], left)
            if readable:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise Dropped()
                self.pending += chunk
                if len(self.pending) >= 8 and self.pending[0] == ATTENTION:
                    self.read_message()
                    self.log.write({"kind": "attention"})
                    return True

    # Conversation ---------------------------------------------------------

    def serve(self):
        try:
            while True:
                kind, payload = self.read_message()
                if kind == PRELOGIN:
                    self.prelogin()
                elif kind == LOGIN7:
                    if not self.login(payload):
                        return
                elif kind == BATCH:
                    start = skip_all_headers(payload)
                    text = payload[start:].decode("utf-16-le", errors="replace")
                    self.answer(self.in_transaction({"kind": "batch", "text": text}, payload), rpc=False)
                elif kind == RPC:
                    self.answer(self.in_transaction(parse_rpc(payload), payload), rpc=True)
                elif kind == ATTENTION:
                    self.log.write({"kind": "attention"})
                    self.send(REPLY, done_token(DONE, DONE_ATTN))
                else:
                    self.send(REPLY, message_token(ERROR, {"number": 0, "message": "not supported"})
                              + done_token(DONE, DONE_ERROR))
        except (Dropped, ConnectionError, OSError):
            pass
        finally:
            self.sock.close()

    def prelogin(self):
        options = [(0x00, bytes([16, 0, 0x10, 0x2F, 0, 0])),   # version 16.0.4143
                   (0x01, bytes([0x02])),                      # encryption not supported
                   (0x02, b"\x00"),                            # instance
                   (0x03, b""),                                # thread id
                   (0x04, b"\x00")]                            # MARS off
        head_length = 5 * len(options) + 1
        head, body = b"", b""
        for token, data in options:
            head += struct.pack(">BHH", token, head_length + len(body), len(data))
            body += data
        self.send(REPLY, head + b"\xff" + body)

    def login(self, payload):
        fields = parse_login(payload)
        self.log.write(fields)
        script = self.script.current()
        failure = script.get("login_error")
        if failure:
            self.send(REPLY, message_token(ERROR, {"class": 14, **failure}) + done_token(DONE, DONE_ERROR))
            return False
        database = script.get("database") or fields.get("database") or "master"
        collation = Collation(script.get("collation"))
        out = envchange(1, b_varchar(database), b_varchar("master"))
        out += message_token(INFO, {"number": 5701, "class": 0,
                                    "message": "Changed database context to '%s'." % database})
        out += envchange(7, bytes([5]) + collation.bytes, b"\x00")
        out += envchange(2, b_varchar("us_english"), b_varchar(""))
        prog = "Microsoft SQL Server"
        ack = bytes([1]) + bytes([0x74, 0, 0, 4]) + b_varchar(prog) + bytes([16, 0, 0x10, 0x2F])
        out += struct.pack("<BH", LOGINACK, len(ack)) + ack
        out += envchange(4, b_varchar(str(PACKET_SIZE)), b_varchar(str(PACKET_SIZE)))
        out += done_token(DONE, 0, 0)
        self.send(REPLY, out)
        return True

    @staticmethod
    def in_transaction(request, payload):
        descriptor = transaction_of(payload)
        if descriptor:
            request["transaction"] = descriptor
        return request

    def end_transaction(self, kind):
        """The ENVCHANGE that ends the connection's transaction (9 commit, 10 rollback)."""
        old = bytes([8]) + self.descriptor
        self.trancount, self.descriptor = 0, b""
        return {"env": envchange(kind, b"\x00", old)}

    def transaction(self, text):
        """The reply items of a transaction statement; None for another statement."""
        t = text.strip().upper()
        if re.match(r"BEGIN\s+TRAN(SACTION)?$", t):
            self.trancount += 1
            if self.trancount > 1:
                return [{"done": True}]
            self.descriptor = struct.pack("<Q", next(DESCRIPTORS))
            return [{"env": envchange(8, bytes([8]) + self.descriptor, b"\x00")}, {"done": True}]
        if re.match(r"COMMIT(\s+TRAN(SACTION)?)?$", t):
            if self.trancount == 0:
                return [{"error": {"number": 3902, "message": "The COMMIT TRANSACTION request has no "
                                                             "corresponding BEGIN TRANSACTION."}}]
            self.trancount -= 1
            return [self.end_transaction(9), {"done": True}] if self.trancount == 0 else [{"done": True}]
        m = re.match(r"(IF\s+@@TRANCOUNT\s*>\s*0\s+)?ROLLBACK(\s+TRAN(SACTION)?)?$", t)
        if m:
            if self.trancount == 0:
                return [{"done": True}] if m.group(1) else [{"error": {
                    "number": 3903, "message": "The ROLLBACK TRANSACTION request has no "
                                               "corresponding BEGIN TRANSACTION."}}]
            return [self.end_transaction(10), {"done": True}]
        if re.match(r"SELECT\s+@@TRANCOUNT$", t):
            return [{"rows": {"columns": [{"name": "", "type": "int"}], "rows": [[self.trancount]]}}]
        return None

    def answer(self, request, rpc):
        if self.script.current().get("log_values", True):
            self.log.write(request)
        else:
            self.log.write({k: v for k, v in request.items() if k != "params"})
        params = request.get("params", [])
        if request.get("proc") == "sp_executesql":
            params = params[2:]   # past the statement and its declaration
        values = [p["value"] if isinstance(p["value"], str) else json.dumps(p["value"], ensure_ascii=False)
                  for p in params]
        rule = self.script.rule_for(request["text"], values)
        items = rule.get("reply", []) if rule else []
        held = None if rule or request["kind"] != "batch" else self.transaction(request["text"])
        if held is not None:
            items = held
        elif not rule:
            self.tables.load(self.script.current().get("tables"))
            held = self.tables.answer(request, [p["value"] for p in params])
            if held is not None:
                items = held
            elif request.get("proc") in CATALOGUE:
                items = [{"rows": {"columns": CATALOGUE[request["proc"]], "rows": []}}]
        collation = self.script.current().get("collation")
        out = bytearray()   # grows in place: a reply of many large rows is not copied for each row
        cancelled = False
        errored = False
        last_done = None   # index in `out` of the last DONE's status
        for item in items:
            if "delay" in item:
                # What is ready goes out before the wait, as a server streams it.
                if out:
                    self.send(REPLY, out, whole=False)
                    out, last_done = bytearray(), None
                if self.wait(float(item["delay"])):
                    cancelled = True
                    break
                continue
            if item.get("end_transaction") and self.trancount > 0:
                item = self.end_transaction(10)
            if "env" in item:
                out += item["env"]
                continue
            inner = rpc or item.get("inproc", False)
            token = DONEINPROC if inner else DONE
            if "rows" in item:
                table = item["rows"]
                columns = [Column(c, collation) for c in table["columns"]]
                out += struct.pack("<BH", COLMETADATA, len(columns))
                out += b"".join(c.metadata() for c in columns)
                for row in table.get("rows", []):
                    out += bytes([ROW]) + b"".join(c.value(v) for c, v in zip(columns, row))
                last_done = len(out) + 1
                out += done_token(token, DONE_MORE | DONE_COUNT, 0xC1, len(table.get("rows", [])))
            elif "count" in item:
                last_done = len(out) + 1
                out += done_token(token, DONE_MORE | DONE_COUNT, 0xC3, int(item["count"]))
            elif "done" in item:
                last_done = len(out) + 1
                out += done_token(token, DONE_MORE, 0xC1)
            elif "error" in item:
                out += message_token(ERROR, item["error"])
                errored = True
                last_done = len(out) + 1
                out += done_token(token, DONE_MORE | DONE_ERROR, 0xC1)
        if cancelled:
            out = done_token(DONE, DONE_ATTN)
        elif rpc:
            out += struct.pack("<Bi", RETURNSTATUS, 1 if errored else 0)
            out += done_token(DONEPROC, DONE_ERROR if errored else 0, 0xE0)
        elif last_done is not None and out[last_done - 1] == DONE:
            # The last statement's DONE ends the reply.
            status = struct.unpack("<H", out[last_done:last_done + 2])[0] & ~DONE_MORE
            out = out[:last_done] + struct.pack("<H", status) + out[last_done + 2:]
        else:
            out += done_token(DONE, DONE_ERROR if errored else 0)
        self.send(REPLY, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    script = Script(args.script)
    log = Log(args.log)
    tables = Tables()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        sock, _ = server.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=Connection(sock, script, log, tables).serve, daemon=True).start()


if __name__ == "__main__":
    main()
