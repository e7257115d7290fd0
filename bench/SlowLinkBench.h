// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class DovecotServer;

// Checks of a 10,000-letter maildrop over a slow link: through a DelayProxy
// (bench/DelayProxy.h) that delays every chunk 25 ms, then 75 ms, each way, to
// the plain server given and to a TLS one of its own (TlsBenchServer):
//
// - the first check (letter "0"): ours (a fresh TPOP3 per run) next to
//   Python's poplib asking for the whole list (poplib_check.py ... list),
//   alternating;
// - the check that finds three new letters (the stored letter is the 4th
//   newest id): by a session that checked this server before (as the
//   program's checks after its first), and by a fresh session (its first
//   check asks for the capabilities first); set against the fewest round
//   trips such a check takes.
//
// Prints per case the medians over `runs` runs of the wall time, the bytes
// each way and the round trips (the relay's turns), and the ratios; with
// `trace`, the chunks of each case's last run as the relay read them.
void CompareOverSlowLink(DovecotServer &plainServer, int runs, bool trace);
