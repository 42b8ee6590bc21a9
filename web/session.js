// The session: one run of the program at a time, what it is handed (text,
// the end of the input, an interrupt) and what it reads of that, and what
// it writes, decoded and joined: what it writes to a stream before it next
// waits (or ends) is one piece, since a matrix and its sums come in four
// writes and are heard as one.  A run that another has replaced reads
// nothing more, and what it wrote and was not yet shown is dropped, here
// alone.
import { run as wasi } from './wasi.js';

const encoder = new TextEncoder();

// The run going on, until it ends: what it was handed, as chunks of bytes
// and null for the end of the input, read from the chunk at next on; what
// wakes its waiting read; and whether it was interrupted.
let current = null;
let anyEnded = false; // whether a run has ended since the last began

// 'running' while a run goes on, 'ended' once it has ended, and null
// before any.
export const state = () => (current ? 'running' : anyEnded ? 'ended' : null);

// Hands text to the run going on, or with none, the end of its input.
export function give(text) {
    if (!current) return;
    current.ready.push(text === undefined ? null : encoder.encode(text));
    current.wake?.();
}

// Stops the run, as Ctrl-C does.
export function interrupt(s = current) {
    if (!s) return;
    s.interrupted = true;
    s.wake?.();
}

// For the program's read: as many of the bytes handed over as fit in max,
// up to an end of the input, once some have come; an empty read for the
// end itself; null once the run is interrupted.
async function read(s, max) {
    while (s.next === s.ready.length && !s.interrupted)
        await new Promise((resolve) => {
            s.wake = resolve;
        });
    if (s.interrupted) return null;
    if (s.ready[s.next] === null) {
        s.ready[s.next++] = undefined;
        return new Uint8Array(0);
    }
    const pieces = [];
    let size = 0;
    while (size < max && s.ready[s.next]) {
        const chunk = s.ready[s.next];
        const take = Math.min(chunk.length, max - size);
        pieces.push(chunk.subarray(0, take));
        size += take;
        if (take < chunk.length) s.ready[s.next] = chunk.subarray(take);
        else s.ready[s.next++] = undefined; // read: let go
    }
    if (s.next > 1024 && s.next * 2 > s.ready.length) {
        s.ready = s.ready.slice(s.next);
        s.next = 0;
    }
    if (pieces.length === 1) return pieces[0];
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of pieces) {
        bytes.set(p, at);
        at += p.length;
    }
    return bytes;
}

// Runs program afresh, the run before it stopped, passing on each piece it
// writes as show(text, kind), kind 'stdout' or 'stderr'.  Resolves to its
// exit status, to null when it could not go on, or to undefined when
// another run has replaced it.
export async function run(program, show) {
    if (current) interrupt(current);
    const s = { ready: [], next: 0, wake: null, interrupted: false };
    current = s;
    anyEnded = false;
    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const pending = []; // written, not yet shown: { kind, text }
    const wrote = (fd, bytes) => {
        const kind = fd === 2 ? 'stderr' : 'stdout';
        const text = decoders[fd].decode(bytes, { stream: true });
        const last = pending[pending.length - 1];
        if (last && last.kind === kind) last.text += text;
        else pending.push({ kind, text });
        if (last) return; // its flush is on its way
        queueMicrotask(() => {
            const pieces = pending.splice(0);
            if (current === s) for (const p of pieces) show(p.text, p.kind);
        });
    };
    let code;
    try {
        code = await wasi(program, {
            read: (max) => read(s, max),
            write: wrote,
        });
    } catch {
        code = null;
    }
    // (What it wrote last was shown first: its flush came before this.)
    if (current !== s) return undefined; // run again before it ended
    current = null; // and what it was handed and never read, let go
    anyEnded = true;
    return code;
}
