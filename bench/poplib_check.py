#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One mailbox check with Python's standard poplib, as the benchmark's yardstick.

Sends USER, PASS, STAT, UIDL n for every letter from the newest down to 1,
QUIT; or, with "list", USER, PASS, STAT, one UIDL for the whole list, QUIT.

    poplib_check.py HOST PORT USER PASSWORD [plain|tls] [list]

With "tls" it speaks POP3 over TLS from the first byte (poplib.POP3_SSL), with
the certificate verified against the trusted authorities (SSL_CERT_FILE when
set) and the host name, as the program does.

Prints one line: letters, ids received (one per UIDL n, or the lines of the
list), wall seconds, CPU seconds of this process, measured from the connect to
the end of QUIT (interpreter start-up and imports not counted).
"""

import poplib
import ssl
import sys
import time


def main(argv):
    host, port, user, password = argv[1], int(argv[2]), argv[3], argv[4]
    tls = len(argv) > 5 and argv[5] == "tls"
    whole_list = len(argv) > 6 and argv[6] == "list"
    wall_start = time.perf_counter()
    cpu_start = time.process_time()

    if tls:
        context = ssl.create_default_context()
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        session = poplib.POP3_SSL(host, port, timeout=30, context=context)
    else:
        session = poplib.POP3(host, port, timeout=30)
    session.user(user)
    session.pass_(password)
    letters, _size = session.stat()
    if whole_list:
        _reply, lines, _octets = session.uidl()
        ids = len(lines)
    else:
        ids = 0
        for number in range(letters, 0, -1):
            session.uidl(number)
            ids += 1
    session.quit()

    wall = time.perf_counter() - wall_start
    cpu = time.process_time() - cpu_start
    print("%d %d %.9f %.9f" % (letters, ids, wall, cpu))


if __name__ == "__main__":
    main(sys.argv)
