#!/usr/bin/env python3
"""Writes the seeds of the binary-protocol fuzz targets (devsim wire frames, simulator requests,
command replies, bus datagrams) into corpus/<target>/. Run again after changing a layout."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


# ---- devsim wire -------------------------------------------------------------------------------
MAGIC, VERSION = 0x4D495344, 1
HELLO, ENUMERATE, OPEN, CLOSE, WRITE, SET_OUTPUT, SET_FEATURE, GET_FEATURE, GET_INPUT = range(1, 10)
INPUT_REPORT, ARRIVED, REMOVED, REPLY = 0x40, 0x41, 0x42, 0x80
# A vendor collection with report id 4: 64-byte input, output and feature reports.
DESCRIPTOR = bytes.fromhex('0600ff0901a101' '8504' '1500 26ff00 7508 953f'
                           '0901 8102' '0901 9102' '0901 b102' 'c0')


def frame(kind, seq, payload=b''):
    return struct.pack('<IHHI', len(payload), kind, 0, seq) + payload


def reply(seq, status=0, payload=b''):
    return frame(REPLY, seq, struct.pack('<I', status) + payload)


def record(device, iface, vid=0x1234, pid=0x5678, desc=DESCRIPTOR, product=b'Mouse', serial=b'S1'):
    return struct.pack('<IHHHBBHBB', device, vid, pid, 0x0100, iface, 0, len(desc), len(product),
                       len(serial)) + desc + product + serial


def parts(*chunks):
    return b''.join(struct.pack('<H', len(c)) + c for c in chunks)


HELLO_REPLY = reply(1, 0, struct.pack('<IHH', MAGIC, VERSION, 0))
feature = bytes([4]) + bytes(range(1, 64))


def wire_seed(mode, *chunks):
    return bytes([mode]) + parts(*chunks)


# Listing: the first list, an arrival that asks for another, the second list.
LISTING = [HELLO_REPLY,
           frame(ARRIVED, 0, struct.pack('<I', 2)) + reply(2, 0, struct.pack('<I', 2) + record(1, 0) + record(1, 1)),
           reply(3, 0, struct.pack('<I', 3) + record(1, 0) + record(1, 1) + record(2, 0, pid=0x9999, serial=b''))]
# An opened interface: hello, open with a report waiting, then one reply per request.
OPENED = [HELLO_REPLY,
          reply(2, 0, struct.pack('<I', 7)) + frame(INPUT_REPORT, 0, struct.pack('<I', 7) + feature),
          reply(2, 0, feature),
          frame(INPUT_REPORT, 0, struct.pack('<I', 7) + bytes([4, 1])) + reply(3, 0, bytes([4, 9])),
          reply(4, 0, struct.pack('<I', 64)),
          reply(5, 0, struct.pack('<I', 9)),
          reply(6, 0, struct.pack('<I', 2)) + frame(REMOVED, 0, struct.pack('<I', 1))]
put('devsim_wire', 'listing', wire_seed(1, *LISTING))
put('devsim_wire', 'opened', wire_seed(2, *OPENED))
put('devsim_wire', 'listing_then_opened', wire_seed(3, *LISTING, *OPENED))
put('devsim_wire', 'errors', wire_seed(3,
    HELLO_REPLY, reply(2, 0, struct.pack('<I', 1) + record(3, 0, desc=DESCRIPTOR[:7])),
    reply(1, 71),
    HELLO_REPLY, reply(2, 0, struct.pack('<I', 1)),
    frame(INPUT_REPORT, 0, struct.pack('<I', 1)) + reply(2, 110),
    reply(3, 0, bytes([4, 1, 2, 3, 4])),
    reply(4, 19),
    reply(5, 32)))
put('devsim_wire', 'wrong_version', wire_seed(3, reply(1, 0, struct.pack('<IHH', MAGIC, 2, 0))))
# The listing's reply short of its last byte, then that byte and a frame whose header promises
# more than follows: the backend waits for the rest of the frame, not with a request.
LISTED = reply(2, 0, struct.pack('<I', 1) + record(1, 0))
put('devsim_wire', 'reply_split_then_half_frame', wire_seed(3,
    HELLO_REPLY, LISTED[:-1], LISTED[-1:] + frame(INPUT_REPORT, 0, bytes(64))[:20]))


# ---- simulator host requests -------------------------------------------------------------------
def request(kind, seq, payload=b''):
    return frame(kind, seq, payload)


def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def command(cmd, length=0, offset=0, data=b'', crc=False):
    r = bytearray(64)
    r[0], r[3], r[4], r[5], r[6] = 4, cmd, length, offset & 0xFF, (offset >> 8) & 0xFF
    r[8:8 + len(data)] = data
    check = crc16_modbus(r[3:32]) if crc else sum(r[3:64])
    r[1], r[2] = check & 0xFF, (check >> 8) & 0xFF
    return bytes(r)


HELLO_REQUEST = request(HELLO, 1, struct.pack('<IHH', MAGIC, VERSION, 0))


def session(device_index, iface, reports, crc=False):
    """Hello, enumerate, open (device given by index), the reports written, features, close."""
    out = HELLO_REQUEST + request(ENUMERATE, 2) + request(OPEN, 3, struct.pack('<IB3x', device_index, iface))
    seq = 4
    for r in reports:
        out += request(WRITE, seq, struct.pack('<I', 1) + r)
        seq += 1
    for rid in (0, 4, 5):
        out += request(GET_FEATURE, seq, struct.pack('<IHBB', 1, 65, rid, 0))
        out += request(GET_INPUT, seq + 1, struct.pack('<IHBB', 1, 65, rid, 0))
        seq += 2
    out += request(SET_FEATURE, seq, struct.pack('<I', 1) + bytes([5, 1, 2, 3]))
    out += request(CLOSE, seq + 1, struct.pack('<I', 1))
    return out


def commands(crc):
    return [command(0x01, crc=crc), command(0x03, 34, 0, crc=crc), command(0x05, 24, 0x10, crc=crc),
            command(0x06, 4, 0x20, b'\x01\x02\x03\x04', crc=crc), command(0x1A, 8, crc=crc),
            command(0xAA, crc=crc), command(0x02, crc=crc)]


# Device indexes follow the plugging order: the six models by name, then the updater's receiver
# in application mode and in boot mode.
for index, name in enumerate(['mouse', 'receiver', 'keyboard', 'keyboard-receiver', 'mousepad', 'headset']):
    crc = 'receiver' in name
    put('sim_host', name, session(index, 0 if crc else 1, commands(crc), crc))
jump = bytes([0, 0x06, 0x55, 0xAA]) + bytes(61)
put('sim_host', 'updater_receiver_jump',
    HELLO_REQUEST + request(OPEN, 2, struct.pack('<IB3x', 6, 2)) +
    request(SET_FEATURE, 3, struct.pack('<I', 1) + jump))
iap = b''.join(request(WRITE, 3 + i, struct.pack('<I', 1) + (bytes([0]) + p).ljust(513, b'\0'))
               for i, p in enumerate([bytes([0x81, 2, 0, 0]), bytes([0x80, 4, 0, 0, 1, 2, 3, 4]),
                                      bytes([0x82, 4, 0, 0, 1, 2, 3, 4]), bytes([0x83]), bytes([0x84])]))
put('sim_host', 'updater_boot_mode', HELLO_REQUEST + request(OPEN, 2, struct.pack('<IB3x', 7, 0)) + iap)
put('sim_host', 'before_hello', request(ENUMERATE, 1) + request(0x7777, 2) + HELLO_REQUEST +
    request(OPEN, 3, b'\x01') + request(WRITE, 4, struct.pack('<I', 9) + b'\x04'))


# ---- command replies ---------------------------------------------------------------------------
def reply_record(replies, echo=True, fix=True):
    control = len(replies) | (0x40 if echo else 0) | (0x80 if fix else 0)
    return bytes([control]) + b''.join(bytes([len(r)]) + r for r in replies)


def reply64(cmd=0, status=0, data=b'', crc=False):
    r = bytearray(64)
    r[0], r[3], r[7] = 4, cmd, status
    r[8:8 + len(data)] = data
    check = crc16_modbus(r[3:32]) if crc else sum(r[3:64])
    r[1], r[2] = check & 0xFF, (check >> 8) & 0xFF
    return bytes(r)


filled = bytes(range(1, 57))
SUM, CRC = b'\x00', b'\x01'  # the first byte picks the channel: cable (sum) or receiver (CRC)
records = {
    'good_replies_with_data': b''.join(reply_record([reply64(data=filled)]) for _ in range(40)),
    'foreign_first': b''.join(
        reply_record([reply64(0x99, data=filled)], echo=False) + reply_record([reply64(data=filled)])
        for _ in range(20)),
    'status_errors': b''.join(reply_record([reply64(status=s)]) for s in (0xFF, 0xFE, 0x00) * 10),
    'odd_lengths': b''.join(
        reply_record([bytes([4]) * n], echo=False, fix=False) for n in (1, 10, 63, 64, 65, 0) * 6),
    'three_replies_each': reply_record([reply64(), reply64(), reply64(data=filled)]) * 30,
}
for name, body in records.items():
    put('transport_reply', name, SUM + body)
    put('transport_reply', name + '_crc', CRC + body)
put('transport_reply', 'crc_send_again_and_link', CRC +
    reply_record([reply64(0x50, crc=True)], echo=False, fix=False) * 3 +
    reply_record([reply64(0xAA, data=b'\xff', crc=True)], echo=False, fix=False) +
    reply_record([reply64(0xAA, data=b'\x00', crc=True)], echo=False, fix=False) * 30)


# ---- bus datagrams -----------------------------------------------------------------------------
def datagram(kind, msg=0xC000, wparam=1, lparam=0, data=b'', flags=0, status=0, seq=1, target=0,
             tag=0, size=None):
    header = struct.pack('<IHHQQQqQIIqII', 0x53425643, 1, kind, seq, target, wparam, lparam, tag, msg,
                         len(data) if size is None else size, 0, status, flags)
    return header + data


POST, SEND, BUS_REPLY, QUERY, QUERY_REPLY = 1, 2, 3, 4, 5
put('bus_datagram', 'post', datagram(POST))
put('bus_datagram', 'post_app_message', datagram(POST, msg=0x0401, wparam=7, lparam=-1))
put('bus_datagram', 'post_unadmitted', datagram(POST, msg=0xC123))
put('bus_datagram', 'send', datagram(SEND, status=1000))
put('bus_datagram', 'send_copydata', datagram(SEND, msg=0x4A, data=b'profile changed\0', flags=1, status=1000, tag=3))
put('bus_datagram', 'send_copydata_without_flag', datagram(SEND, msg=0x4A, data=b'abc', status=1000))
put('bus_datagram', 'query', datagram(QUERY, msg=0))
put('bus_datagram', 'reply_unknown_seq', datagram(BUS_REPLY, seq=99, data=b'x', flags=1))
put('bus_datagram', 'query_reply', datagram(QUERY_REPLY, seq=5, data=b'10001\tMain\tTitle\n'))
put('bus_datagram', 'size_mismatch', datagram(POST, size=4))
put('bus_datagram', 'short', datagram(POST)[:40])


# ---- mouse replies -----------------------------------------------------------------------------
# u8 (1: through the receiver), then info, keys, settings, screen, version, status regions.
put('mouse_replies', 'model_defaults_cable', b'\x00' + parts(b'', b'', b'', b'', b'', b''))
put('mouse_replies', 'model_defaults_receiver', b'\x01' + parts(b'', b'', b'', b'', b'', b''))
put('mouse_replies', 'too_many_positions', b'\x00' + parts(bytes([2, 1, 5, 0, 0, 171, 32, 8]), b'', b'', b'', b'', b''))
put('mouse_replies', 'key_table_all_buttons_first',
    b'\x00' + parts(bytes([2, 1, 5, 0, 0, 3, 1, 8]), bytes([0x10, 0x10, 0, 0x10, 0x01, 0, 0x10, 0x04, 0]), b'', b'', b'', b''))
put('mouse_replies', 'slot_past_the_region', b'\x01' + parts(b'', b'', b'\xff', b'', b'', b''))
put('mouse_replies', 'settings_odd_bytes',
    b'\x01' + parts(b'', b'', bytes([0, 0x40, 9, 9, 9, 9]) + bytes(80) + bytes([0x2C, 0x02]), bytes([0xFF] * 13),
                    b'\xff\xff', bytes([200, 7, 7, 7, 7, 7])))


# ---- pad and headset replies -------------------------------------------------------------------
# u8 (1: the headset), u8 slot written, then the settings and status regions.
put('pad_headset_replies', 'pad_defaults', b'\x00\x00' + parts(b'', b''))
put('pad_headset_replies', 'headset_defaults', b'\x01\x00' + parts(b'', b''))
put('pad_headset_replies', 'pad_profile_3_unknown_code_fast', b'\x00\x03' + parts(bytes([3]) + bytes(191) + bytes([3, 0x77, 4, 9]), b''))
put('pad_headset_replies', 'headset_profile_past_the_region', b'\x01\xff' + parts(b'\xff', bytes([100, 0, 0, 1, 100, 0])))
