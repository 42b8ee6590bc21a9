// A run of the program: what it is handed (bytes, the end of the input, an
// interrupt) and what it reads of them, and each write it makes, passed on
// as it comes.  One run at a time; a run that another has replaced reads
// nothing and writes nothing more.
import { run as wasi } from './wasi.js';

const encoder = new TextEncoder();

// The run going on: what it was handed and not yet read (bytes, or null
// for the end of the input), what wakes its waiting read, and whether it
// was interrupted.
let session = null;

export const running = () => session !== null;

// Hands text to the program, or with none, the end of the input.
export function give(text) {
    session.ready.push(text === undefined ? null : encoder.encode(text));
    if (session.wake) session.wake();
}

// At most max bytes for the program's read, once it has been handed some.
async function read(s, max) {
    while (!s.ready.length && !s.interrupted)
        await new Promise((resolve) => {
            s.wake = resolve;
        });
    if (s.interrupted) return null;
    const chunk = s.ready[0];
    if (chunk === null) {
        s.ready.shift();
        return new Uint8Array(0);
    }
    if (chunk.length > max) {
        s.ready[0] = chunk.subarray(max);
        return chunk.subarray(0, max);
    }
    s.ready.shift();
    return chunk;
}

// Stops the run, as Ctrl-C does.
export function interrupt(s = session) {
    s.interrupted = true;
    if (s.wake) s.wake();
}

// Runs program afresh, the run before it stopped, passing each write on
// to wrote(fd, bytes).  Resolves to its exit status, to null when it could
// not go on, or to undefined when another run has replaced it.
export async function run(program, wrote) {
    if (session) interrupt(session);
    const s = { ready: [], wake: null, interrupted: false };
    session = s;
    let code;
    try {
        code = await wasi(program, {
            read: (max) => read(s, max),
            write: (fd, bytes) => {
                if (session === s) wrote(fd, bytes);
            },
        });
    } catch {
        code = null;
    }
    if (session !== s) return undefined; // run again before it ended
    return code;
}
