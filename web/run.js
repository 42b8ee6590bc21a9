// A run of the program: what it is handed (lines, the end of the input, an
// interrupt) and what it reads of them, and where each byte it writes goes
// (the log).  One run at a time; a run that another has replaced reads
// nothing and shows nothing more.
import { show } from './log.js';
import { offerOffline } from './offline.js';
import { tell } from './status.js';
import { run as wasi } from './wasi.js';

const encoder = new TextEncoder();

// A paste of more lines than this is not read out line by line.
const SPOKEN_LINES = 10;

// The run going on: what it was handed and not yet read (bytes, or null for
// the end of the input), what wakes its waiting read, whether it was
// interrupted, and whether it was handed Persian digits.
let session = null;

export const running = () => session !== null;

// Hands bytes to the program, or null for the end of the input.
function hand(bytes) {
    session.ready.push(bytes);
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

// Hands over lines as typed, each with its line end, and echoes them as one
// piece.  A large paste is echoed without being read out, and the status
// says what it was instead.
export function submit(lines) {
    const text = lines.map((l) => `${l}\n`).join('');
    const heard = lines.length <= SPOKEN_LINES;
    show(text, 'typed', heard);
    const parts = [];
    if (!heard) parts.push(['pasted', lines.length]);
    // A Persian keyboard's digits, which rowsums does not read as digits:
    // told now, and again with the run's end.
    if (/[\u06f0-\u06f9\u0660-\u0669]/.test(text)) {
        parts.push(['digits']);
        session.digits = true;
    }
    if (parts.length) tell(...parts);
    for (const l of lines) hand(encoder.encode(`${l}\n`));
}

// Hands over a partial line, shown as it was typed, or with none, the end
// of the input.
export function endInput(partial) {
    if (partial) {
        show(partial, 'typed');
        hand(encoder.encode(partial));
    } else {
        hand(null);
    }
}

// Stops the run, as Ctrl-C does.
export function interrupt(s = session) {
    s.interrupted = true;
    if (s.wake) s.wake();
}

// Runs program afresh, the run before it stopped.  Resolves to what the
// status is to tell of its end, or to null when another run has replaced
// it.
export async function run(program) {
    if (session) interrupt(session);
    const s = { ready: [], wake: null, interrupted: false };
    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const pending = []; // output not yet shown: { kind, text }
    session = s;
    let ending;
    try {
        const code = await wasi(program, {
            read: (max) => read(s, max),
            write: (fd, bytes) => {
                if (session !== s) return;
                // What the program writes before it next waits (or ends)
                // is one piece to a stream: a matrix and its sums come in
                // four writes, and are heard as one.
                const kind = fd === 2 ? 'stderr' : 'stdout';
                const text = decoders[fd].decode(bytes, { stream: true });
                const last = pending[pending.length - 1];
                if (last && last.kind === kind) last.text += text;
                else pending.push({ kind, text });
                if (last) return; // its flush is on its way
                queueMicrotask(() => {
                    for (const p of pending.splice(0))
                        if (session === s) show(p.text, p.kind);
                    offerOffline();
                });
            },
        });
        ending = ['ended', code];
    } catch {
        ending = ['stopped'];
    }
    if (session !== s) return null; // run again before it ended
    return [ending, ...(s.digits ? [['digits']] : [])];
}
