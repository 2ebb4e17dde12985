"""The time stamps of a PE (Windows) program: its COFF header's and those of its export,
resource and debug directories, as (name, seconds since 1970) pairs."""
import struct


def _u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def _u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def _sections(data, header):
    """(virtual address, virtual size, file offset) of each section."""
    count = _u16(data, header + 2)
    table = header + 20 + _u16(data, header + 16)
    for i in range(count):
        entry = table + 40 * i
        yield _u32(data, entry + 12), _u32(data, entry + 8), _u32(data, entry + 20)


def _file_offset(data, header, rva):
    for address, size, offset in _sections(data, header):
        if address <= rva < address + size:
            return offset + rva - address
    raise ValueError(f"address {rva:#x} is in no section")


def _directories(data, header):
    """(rva, size) of each data directory of the optional header, which follows the COFF
    header (20 bytes at `header`)."""
    optional = header + 20
    pe32_plus = _u16(data, optional) == 0x20B
    first = optional + (112 if pe32_plus else 96)
    count = _u32(data, first - 4)
    return [struct.unpack_from("<II", data, first + 8 * i) for i in range(count)]


def _resource_tables(data, start, offset=0):
    """The file offsets of the resource directory tables, the root's first."""
    yield start + offset
    entries = _u16(data, start + offset + 12) + _u16(data, start + offset + 14)
    for i in range(entries):
        target = _u32(data, start + offset + 16 + 8 * i + 4)
        if target & 0x80000000:
            yield from _resource_tables(data, start, target & 0x7FFFFFFF)


def time_stamps(data):
    if data[:2] != b"MZ":
        raise ValueError("not a PE program")
    header = _u32(data, 0x3C)
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    header += 4
    yield "COFF header", _u32(data, header + 4)
    directories = _directories(data, header)
    export, resource, debug = (directories[i] if i < len(directories) else (0, 0) for i in (0, 2, 6))
    if export[0]:
        yield "export directory", _u32(data, _file_offset(data, header, export[0]) + 4)
    if resource[0]:
        start = _file_offset(data, header, resource[0])
        for table in _resource_tables(data, start):
            yield f"resource directory at {table:#x}", _u32(data, table + 4)
    if debug[0]:
        start = _file_offset(data, header, debug[0])
        for entry in range(start, start + debug[1], 28):
            yield f"debug directory entry at {entry:#x}", _u32(data, entry + 4)
